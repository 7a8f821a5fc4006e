// Reformatting a class, namespace or interface script: script-level lines
// indented by their nesting depth, each function in it (between dels, or a
// dfn over several lines) laid out as the function display lays it out.
#pragma once
#include <string>
#include <vector>

// A function's canonical lines from its text (header first); false when the
// text does not define a function.
using script_function_format = bool (*)(const std::vector<std::u32string>& text, std::vector<std::u32string>* out);

// The script's lines reformatted: as many lines, in the same order; a
// function that does not define is left as it was.
std::vector<std::u32string> format_script(const std::vector<std::u32string>& lines, long tab_stops,
                                          script_function_format function_format);
