// Display of values: the entry the session and formatting call, and the
// host's text helpers that go with it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "display.h"

// Pushes the display context for the value being shown; 0 when there is nothing to show.
int display_frame_push();
// Renders backspace overstrikes, tab stops of 8 and line ends of text (element
// type 7, 8 or 9, length characters) into out; at most capacity characters;
// returns the count.
size_t render_overstrike_line(char32_t* out, const void* text, unsigned type, size_t length,
                              size_t capacity);
