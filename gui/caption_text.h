// The caption a control shows, wherever it is kept: a Label's in its record
// (its window carries none unless accessibility asks), any other's in its window.
#pragma once
#include <vector>
#include "../platform/windows/winapi.h"

// The units, NUL-terminated.
std::vector<char16_t> gui_caption_units(int n, HWND w);
