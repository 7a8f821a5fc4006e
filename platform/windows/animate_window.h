// AnimateWindow and the system settings that say whether tooltips animate.
// The layer has no screen to animate on: the window takes its end state at
// once, and the last animation asked for is kept for tests.
#pragma once
#include "winapi.h"

constexpr uint32_t AW_HOR_POSITIVE = 0x1, AW_HOR_NEGATIVE = 0x2, AW_VER_POSITIVE = 0x4, AW_VER_NEGATIVE = 0x8,
                   AW_CENTER = 0x10, AW_HIDE = 0x10000, AW_ACTIVATE = 0x20000, AW_SLIDE = 0x40000,
                   AW_BLEND = 0x80000;
// Shows (or with AW_HIDE hides) the window; 0 when it already is so, or the
// flags ask for a blend together with a direction.
int AnimateWindow(HWND w, uint32_t time, uint32_t flags);

constexpr unsigned SPI_GETTOOLTIPANIMATION = 0x1016, SPI_GETTOOLTIPFADE = 0x1018;
// The two tooltip settings (a BOOL written to out); 0 for anything else.
int SystemParametersInfoW(unsigned action, unsigned param, void* out, unsigned ini);

struct animation_record {
    HWND window;
    uint32_t time, flags;
};
const animation_record& platform_last_animation();
void platform_set_tooltip_animation(bool animate, bool fade);
