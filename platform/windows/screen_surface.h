// The screen's own surface on the layer (what the device context of no
// window draws on) and the virtual screen's metrics.
#pragma once
#include <cstdint>
#include <vector>

#include "winapi.h"

constexpr int SM_XVIRTUALSCREEN = 76, SM_YVIRTUALSCREEN = 77, SM_CXVIRTUALSCREEN = 78, SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CXFRAME = SM_CXSIZEFRAME, SM_CYFRAME = SM_CYSIZEFRAME;

// A device context over the whole screen, in screen coordinates.
HDC screen_surface_dc();
// Tests: the screen's pixels (made white on first use), and a fresh white screen.
const std::vector<uint32_t>* platform_screen_pixels(int* width, int* height);
void platform_screen_clear();
