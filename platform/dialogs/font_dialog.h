// The font dialog without a display: it answers the next scripted choice,
// else it is cancelled. Every request is recorded for tests.
#pragma once
#include <cstdint>
#include <vector>

#include "../gdi/gdi.h"

typedef uintptr_t HWND;
typedef intptr_t (*LPCFHOOKPROC)(HWND, unsigned, uintptr_t, intptr_t);

constexpr uint32_t CF_SCREENFONTS = 0x1, CF_PRINTERFONTS = 0x2, CF_BOTH = 0x3, CF_INITTOLOGFONTSTRUCT = 0x40,
                   CF_EFFECTS = 0x100, CF_ENABLEHOOK = 0x8, CF_TTONLY = 0x40000, CF_FIXEDPITCHONLY = 0x4000;

struct CHOOSEFONTW {
    uint32_t lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONTW* lpLogFont;
    int iPointSize;          // tenths of a point, set on success
    uint32_t Flags;
    COLORREF rgbColors;
    intptr_t lCustData;
    LPCFHOOKPROC lpfnHook;
};

// Nonzero when a font was chosen: *lpLogFont, iPointSize and rgbColors then hold it.
int ChooseFontW(CHOOSEFONTW* cf);

// ---- tests ----
// The next dialog chooses this font (face, style and weight from lf) at
// point_tenths, in that colour.
void font_dialog_script(const LOGFONTW& lf, int point_tenths, COLORREF colour);
struct font_dialog_record {
    HWND owner;
    uint32_t flags;
    LOGFONTW initial;   // as given (zero without CF_INITTOLOGFONTSTRUCT)
    COLORREF colour;
    bool chosen;
};
const std::vector<font_dialog_record>& font_dialog_transcript();
void font_dialog_reset();
