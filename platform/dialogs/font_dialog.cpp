// The font dialog without a display: scripted choices, else cancelled.
#include "font_dialog.h"

#include <deque>
#include <string>

#include "questions.h"

namespace {

struct choice {
    LOGFONTW lf;
    int point_tenths;
    COLORREF colour;
};
std::deque<choice> script;
std::vector<font_dialog_record> transcript;

}  // namespace

int ChooseFontW(CHOOSEFONTW* cf) {
    if (!cf || !cf->lpLogFont) return 0;
    font_dialog_record r{cf->hwndOwner, cf->Flags, {}, cf->rgbColors, false};
    if (cf->Flags & CF_INITTOLOGFONTSTRUCT) r.initial = *cf->lpLogFont;
    if (script.empty()) {
        // asked as two questions: a terminal answers them, a run without
        // anyone to ask cancels
        std::u16string face = cf->lpLogFont->lfFaceName;
        long points = cf->iPointSize > 0 ? cf->iPointSize / 10 : 12;
        if (ask_text(cf->hwndOwner, u"Font", u"Font name", &face) != IDOK || face.empty() ||
            ask_number(cf->hwndOwner, u"Font", u"Size (points)", &points) != IDOK || points <= 0 || points > 1638) {
            transcript.push_back(r);
            return 0;
        }
        LOGFONTW lf = (cf->Flags & CF_INITTOLOGFONTSTRUCT) ? *cf->lpLogFont : LOGFONTW{};
        size_t n = face.size() < LF_FACESIZE - 1 ? face.size() : LF_FACESIZE - 1;
        for (size_t i = 0; i < LF_FACESIZE; i++) lf.lfFaceName[i] = i < n ? face[i] : 0;
        lf.lfHeight = -int(points * 96 / 72);
        *cf->lpLogFont = lf;
        cf->iPointSize = int(points * 10);
        r.chosen = true;
        transcript.push_back(r);
        return 1;
    }
    choice c = script.front();
    script.pop_front();
    *cf->lpLogFont = c.lf;
    cf->iPointSize = c.point_tenths;
    if (cf->Flags & CF_EFFECTS) cf->rgbColors = c.colour;
    r.chosen = true;
    transcript.push_back(r);
    return 1;
}

void font_dialog_script(const LOGFONTW& lf, int point_tenths, COLORREF colour) {
    script.push_back(choice{lf, point_tenths, colour});
}

const std::vector<font_dialog_record>& font_dialog_transcript() { return transcript; }

void font_dialog_reset() {
    script.clear();
    transcript.clear();
}
