// The text of a value tip: the lines a view of a name shows, read in the
// current namespace, as the pointer's tip and the client's request show it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The view's lines of the name into lines: the first max_height of them
// (all when negative), each cut to max_width characters (uncut when
// negative). The name's class; 0 when it has none, and then no lines.
int value_tip_lines(const char32_t* name, size_t n, long max_width, long max_height,
                    std::vector<std::u32string>* lines);
