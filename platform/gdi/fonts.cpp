// Fonts of the drawing layer: making them from a LOGFONTW, their metrics,
// the face a font was given, and the installed faces. Without a display the
// faces all share one shape; what tells them apart is their name and pitch.
#include <cstring>

#include "font_rec.h"

namespace {

// Turns a LOGFONTW into a font record behind a handle and answers questions about it from the
// small table of faces. The record keeps the request as it was given; chosen_face works out the
// face anew whenever metrics or a face name are asked for. Metrics come from the cell height alone
// through the helpers of font_rec.h, so measuring agrees with the cells text is painted in.
// Enumeration builds a passing record for a face and goes through the same metrics code.
struct face {
    const char16_t* name;
    uint8_t pitch;
};
// The installed faces, in enumeration order; the first of each pitch is the
// one a font gets when its face is not installed.
const face FACES[] = {
    {u"Tavrel Sans", VARIABLE_PITCH},
    {u"Tavrel Mono", FIXED_PITCH},
    {u"Tavrel Serif", VARIABLE_PITCH},
};

char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// Compares without regard to case for the letters a to z; other characters must match exactly. The
// loop stops at the shorter name, so the last test is what tells a name from its own beginning.
bool same_face(const char16_t* a, const char16_t* b) {
    for (; *a && *b; a++, b++)
        if (fold(*a) != fold(*b)) return false;
    return *a == *b;
}

const face* installed(const char16_t* name) {
    if (!name || !name[0]) return nullptr;
    for (const face& f : FACES)
        if (same_face(f.name, name)) return &f;
    return nullptr;
}

// The face a font is made with: its own when installed, else the default of its pitch.
const face* chosen_face(const LOGFONTW& lf) {
    if (const face* f = installed(lf.lfFaceName)) return f;
    // The low two bits hold the pitch and the rest the family. A request with no pitch set
    // therefore counts as not fixed and gets the first variable face.
    bool fixed = (lf.lfPitchAndFamily & 3) == FIXED_PITCH;
    for (const face& f : FACES)
        if ((f.pitch == FIXED_PITCH) == fixed) return &f;
    return &FACES[0];
}

font_rec* font_of(HGDIOBJ h) { return static_cast<font_rec*>(handle_record(h, HK_FONT)); }

void metrics_of(const font_rec& f, TEXTMETRICW* tm) {
    int h = f.height;
    *tm = TEXTMETRICW{};
    tm->tmHeight = h;
    tm->tmAscent = font_ascent(h);
    // The descent is what the ascent leaves, so the two add up to the height: 16 gives 13 and 3.
    tm->tmDescent = h - font_ascent(h);
    tm->tmAveCharWidth = tm->tmMaxCharWidth = font_cell_width(h);
    tm->tmWeight = f.lf.lfWeight ? f.lf.lfWeight : FW_NORMAL;
    tm->tmItalic = f.lf.lfItalic ? 1 : 0;
    tm->tmUnderlined = f.lf.lfUnderline ? 1 : 0;
    tm->tmStruckOut = f.lf.lfStrikeOut ? 1 : 0;
    bool fixed = chosen_face(f.lf)->pitch == FIXED_PITCH;
    // The flag's name reads backwards: in TEXTMETRICW a set TMPF_FIXED_PITCH bit means a variable
    // pitch font.
    tm->tmPitchAndFamily = fixed ? 0 : TMPF_FIXED_PITCH;
    tm->tmCharSet = f.lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : f.lf.lfCharSet;
}

LOGFONTW face_logfont(const face& f) {
    LOGFONTW lf{};
    lf.lfHeight = 16;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfPitchAndFamily = f.pitch;
    for (int i = 0; f.name[i] && i < LF_FACESIZE - 1; i++) lf.lfFaceName[i] = f.name[i];
    return lf;
}

bool metrics_zeroed = false;  // tests: fonts that report no usable size

}  // namespace

void gdi_test_zero_metrics(bool on) { metrics_zeroed = on; }

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) return 0;
    // A height of 0 becomes 16, and a negative one loses its sign, so -12 gives cells 12 high. The
    // LOGFONTW inside the record keeps the height as asked.
    auto* f = new font_rec{lf->lfHeight == 0 ? 16 : lf->lfHeight < 0 ? -lf->lfHeight : lf->lfHeight, *lf};
    // The caller's name may fill the whole array; the forced terminator is what lets same_face
    // stop.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    HFONT h = handle_new(HK_FONT, f);
    if (!h) delete f;
    return h;
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, uint32_t italic,
                  uint32_t underline, uint32_t strike, uint32_t charset, uint32_t out_precision,
                  uint32_t clip_precision, uint32_t quality, uint32_t pitch, const char16_t* face) {
    LOGFONTW lf{height,
                width,
                escapement,
                orientation,
                weight,
                uint8_t(italic),
                uint8_t(underline),
                uint8_t(strike),
                uint8_t(charset),
                uint8_t(out_precision),
                uint8_t(clip_precision),
                uint8_t(quality),
                uint8_t(pitch),
                {}};
    for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; i++) lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
}

int GetTextMetricsW(HDC dc, TEXTMETRICW* tm) {
    if (!tm || !handle_record(dc, HK_DC)) return 0;
    font_rec* f = font_of(GetCurrentObject(dc, OBJ_FONT));
    font_rec plain{16};
    metrics_of(f ? *f : plain, tm);
    if (metrics_zeroed) tm->tmHeight = tm->tmAscent = tm->tmDescent = tm->tmAveCharWidth = tm->tmMaxCharWidth = 0;
    return 1;
}

int GetTextFaceW(HDC dc, int count, char16_t* out) {
    if (!handle_record(dc, HK_DC)) return 0;
    font_rec* f = font_of(GetCurrentObject(dc, OBJ_FONT));
    const char16_t* name = f ? chosen_face(f->lf)->name : FACES[0].name;
    int n = 0;
    while (name[n]) n++;
    if (!out || count <= 0) return n + 1;
    // count includes the terminator: with 5, "Tavrel Sans" is cut to "Tavr" and 4 is returned.
    int k = n < count - 1 ? n : count - 1;
    memcpy(out, name, size_t(k) * sizeof(char16_t));
    out[k] = 0;
    return k;
}

int GetObjectW(HGDIOBJ obj, int size, void* out) {
    font_rec* f = font_of(obj);
    if (!f) return gdi_bitmap_object(obj, size, out);
    if (!out) return int(sizeof(LOGFONTW));
    // A smaller buffer gets just the leading bytes of the LOGFONTW, and the count copied is
    // returned.
    int n = size < int(sizeof(LOGFONTW)) ? size : int(sizeof(LOGFONTW));
    if (n <= 0) return 0;
    memcpy(out, &f->lf, size_t(n));
    return n;
}

int EnumFontsW(HDC, const char16_t* name, FONTENUMPROCW fn, intptr_t data) {
    // Stays 1 when no face has the name; otherwise it is the callback's last answer, and a 0 ends
    // the enumeration.
    int answer = 1;
    for (const face& f : FACES) {
        if (name && !same_face(f.name, name)) continue;
        LOGFONTW lf = face_logfont(f);
        font_rec r{16, lf};
        TEXTMETRICW tm;
        metrics_of(r, &tm);
        answer = fn(&lf, &tm, TRUETYPE_FONTTYPE, data);
        if (!answer) break;
    }
    return answer;
}
