// AnimateWindow and the system settings the GUI reads: whether tooltips
// animate, whether the cursor snaps to a dialog's default button, and the
// non-client fonts. The layer has no screen to animate on: the window takes
// its end state at once, and the last animation asked for is kept for tests.
#pragma once
#include "winapi.h"
#include "../gdi/gdi.h"

constexpr uint32_t AW_HOR_POSITIVE = 0x1, AW_HOR_NEGATIVE = 0x2, AW_VER_POSITIVE = 0x4, AW_VER_NEGATIVE = 0x8,
                   AW_CENTER = 0x10, AW_HIDE = 0x10000, AW_ACTIVATE = 0x20000, AW_SLIDE = 0x40000,
                   AW_BLEND = 0x80000;
// Shows (or with AW_HIDE hides) the window; 0 when it already is so, or the
// flags ask for a blend together with a direction.
int AnimateWindow(HWND w, uint32_t time, uint32_t flags);

constexpr unsigned SPI_GETTOOLTIPANIMATION = 0x1016, SPI_GETTOOLTIPFADE = 0x1018, SPI_GETSNAPTODEFBUTTON = 0x005F,
                   SPI_GETNONCLIENTMETRICS = 0x0029;
struct NONCLIENTMETRICSW {
    unsigned cbSize;
    int iBorderWidth, iScrollWidth, iScrollHeight, iCaptionWidth, iCaptionHeight;
    LOGFONTW lfCaptionFont;
    int iSmCaptionWidth, iSmCaptionHeight;
    LOGFONTW lfSmCaptionFont;
    int iMenuWidth, iMenuHeight;
    LOGFONTW lfMenuFont, lfStatusFont, lfMessageFont;
};
// The tooltip and snap settings (a BOOL written to out), and the non-client
// metrics (cbSize must be set); 0 for anything else.
int SystemParametersInfoW(unsigned action, unsigned param, void* out, unsigned ini);

struct animation_record {
    HWND window;
    uint32_t time, flags;
};
const animation_record& platform_last_animation();
void platform_set_tooltip_animation(bool animate, bool fade);
// Tests: the snap-to-default-button setting (off by default) and the menu
// font the metrics give (null: the default GUI font again).
void platform_set_snap_to_default_button(bool on);
void platform_set_menu_font(const LOGFONTW* font);
