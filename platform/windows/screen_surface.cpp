// The screen's own surface on the layer: feedback drawn over the whole
// screen (drag outlines, rubber bands) lands here, where tests read it.
#include "screen_surface.h"

#include "../gdi/gdi.h"

namespace {

std::vector<uint32_t> pixels;
int surface_w = 0, surface_h = 0;

void fit() {
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    if (w == surface_w && h == surface_h && !pixels.empty()) return;
    surface_w = w, surface_h = h;
    pixels.assign(size_t(w) * size_t(h), 0xFFFFFFu);
}

}  // namespace

HDC screen_surface_dc() {
    fit();
    return gdi_dc_on_surface(&pixels, surface_w, surface_h, RECT{0, 0, surface_w, surface_h}, 0, 0);
}

const std::vector<uint32_t>* platform_screen_pixels(int* width, int* height) {
    fit();
    *width = surface_w, *height = surface_h;
    return &pixels;
}

void platform_screen_clear() {
    pixels.clear();
    fit();
}
