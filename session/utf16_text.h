// The session's 32-bit texts as the UTF-16 the window layer takes: astral
// characters become surrogate pairs.
#pragma once
#include <cstddef>
#include <string>

// At most n characters, stopping at a 0.
std::u16string utf16_of(const char32_t* s, size_t n);
std::u16string utf16_of(const char32_t* s);   // up to its 0; empty for null
inline std::u16string utf16_of(const std::u32string& s) { return utf16_of(s.data(), s.size()); }
