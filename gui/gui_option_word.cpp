// The GUI option word, kept for the run.
#include "gui_option_word.h"

namespace {
uint32_t option_word = 0;
}

uint32_t gui_option_bits() { return option_word; }

void gui_option_toggle(uint32_t bit) {
    if (bit == 1 || bit == 2 || bit == 4) option_word ^= bit;
}
