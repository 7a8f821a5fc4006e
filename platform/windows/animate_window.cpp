// AnimateWindow without a screen: the end state at once, the request kept.
#include "animate_window.h"

namespace {

animation_record last{0, 0, 0};
bool tooltip_animation = true, tooltip_fade = true;   // the system's defaults
bool snap_to_default = false;
bool menu_font_set = false;
LOGFONTW menu_font{};

// The caller's cbSize is saved first because the reset below zeroes the whole structure, and is
// then put back.
void fill_metrics(NONCLIENTMETRICSW* m) {
    unsigned size = m->cbSize;
    *m = NONCLIENTMETRICSW{};
    m->cbSize = size;
    m->iBorderWidth = 1;
    m->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    m->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
    m->iCaptionWidth = m->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION);
    m->iMenuWidth = m->iMenuHeight = GetSystemMetrics(SM_CYMENU);
    LOGFONTW gui{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
    m->lfCaptionFont = m->lfSmCaptionFont = m->lfStatusFont = m->lfMessageFont = gui;
    // The override reaches the menu font alone; the other four fonts stay the stock GUI font.
    m->lfMenuFont = menu_font_set ? menu_font : gui;
}

}  // namespace

// A refused request returns 0 before the record is touched, so the last animation kept is one that
// was carried out.
int AnimateWindow(HWND w, uint32_t time, uint32_t flags) {
    if (!IsWindow(w)) return 0;
    bool hide = flags & AW_HIDE;
    bool directed = flags & (AW_HOR_POSITIVE | AW_HOR_NEGATIVE | AW_VER_POSITIVE | AW_VER_NEGATIVE);
    if ((flags & AW_BLEND) && directed) return 0;
    // Hiding needs a visible window and showing a hidden one: with AW_HIDE on a hidden window,
    // false != true, so it returns 0.
    if (bool(IsWindowVisible(w)) != hide) return 0;   // nothing to animate
    last = animation_record{w, time, flags};
    if (hide) ShowWindow(w, SW_HIDE);
    else ShowWindow(w, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
    return 1;
}

int SystemParametersInfoW(unsigned action, unsigned, void* out, unsigned) {
    if (!out) return 0;
    switch (action) {
        // Writes a whole int, 0 or 1, so out must point to an int and not to a bool.
        case SPI_GETTOOLTIPANIMATION: *static_cast<int*>(out) = tooltip_animation; return 1;
        case SPI_GETTOOLTIPFADE: *static_cast<int*>(out) = tooltip_fade; return 1;
        case SPI_GETSNAPTODEFBUTTON: *static_cast<int*>(out) = snap_to_default; return 1;
        case SPI_GETNONCLIENTMETRICS: {
            auto* m = static_cast<NONCLIENTMETRICSW*>(out);
            // Any other size is refused before a write, since filling assigns the full structure.
            if (m->cbSize != sizeof(NONCLIENTMETRICSW)) return 0;
            fill_metrics(m);
            return 1;
        }
        default: return 0;
    }
}

const animation_record& platform_last_animation() { return last; }

void platform_set_tooltip_animation(bool animate, bool fade) {
    tooltip_animation = animate;
    tooltip_fade = fade;
}

void platform_set_snap_to_default_button(bool on) { snap_to_default = on; }

// The font is copied, so the caller's need not outlive the call; null brings the stock GUI font
// back for menus.
void platform_set_menu_font(const LOGFONTW* font) {
    menu_font_set = font != nullptr;
    if (font) menu_font = *font;
}
