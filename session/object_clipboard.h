// The session's commands that move a variable's value to and from the
// clipboard: the value offered in every clipboard format, and a variable
// given what the clipboard holds.
#pragma once
#include <cstddef>

// Offers the value of the variable so named (dotted names are read in their
// namespace): 0, or the error number (VALUE ERROR when it names no variable).
int object_value_to_clipboard(const char32_t* name, size_t n);
// Replaces the value of the variable so named by the clipboard's contents:
// 0; VALUE ERROR when it names no variable; NONCE ERROR when the clipboard
// holds nothing that reads as an array (the variable keeps its value).
int object_value_from_clipboard(const char32_t* name, size_t n);
