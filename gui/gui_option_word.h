// The GUI option word: bits 1, 2 and 4 that the session's menu items 1101,
// 1102 and 1104 flip and show checked (⎕WX of ⎕SE, PropertyExposeRoot, ⎕WX
// of #).
#pragma once
#include <cstdint>

uint32_t gui_option_bits();
// Flips bit 1, 2 or 4; any other value changes nothing. Needs a workspace
// for bits 1 and 4; without a session namespace bit 1 stays as it is.
void gui_option_toggle(uint32_t bit);
