// The font dialog without a display: scripted choices, else cancelled.
#include "font_dialog.h"

#include <deque>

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
        transcript.push_back(r);
        return 0;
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
