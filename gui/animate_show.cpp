// Tooltip-style showing through AnimateWindow, ShowWindow when it cannot.
#include "animate_show.h"
#include "../platform/windows/animate_window.h"

namespace {

constexpr uint32_t ANIMATION_MS = 200;   // tuned: as long as the system's tooltips take

bool setting(unsigned action) {
    int on = 0;
    return SystemParametersInfoW(action, 0, &on, 0) && on;
}

}  // namespace

void animate_show(HWND w, int show_command) {
    if (setting(SPI_GETTOOLTIPANIMATION)) {
        uint32_t flags = setting(SPI_GETTOOLTIPFADE) ? AW_BLEND : AW_SLIDE | AW_VER_POSITIVE;
        if (show_command == SW_HIDE) flags |= AW_HIDE;
        if (AnimateWindow(w, ANIMATION_MS, flags)) return;
    }
    ShowWindow(w, show_command);
}
