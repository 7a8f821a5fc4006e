// The GUI layer's option word: bits 1, 2 and 4 that the session's menu
// items 1101, 1102 and 1104 flip and show checked.
#pragma once
#include <cstdint>

uint32_t gui_option_bits();
// Flips bit 1, 2 or 4; any other value changes nothing.
void gui_option_toggle(uint32_t bit);
