// 32-bit texts to UTF-16.
#include "utf16_text.h"
#include "utf8form.h"

// Appends one character at a time through utf16_append, stopping at n or a 0; null gives empty
// text.
std::u16string utf16_of(const char32_t* s, size_t n) {
    std::u16string out;
    for (size_t i = 0; s && i < n && s[i]; i++) utf16_append(out, s[i]);
    return out;
}

std::u16string utf16_of(const char32_t* s) { return utf16_of(s, s ? std::char_traits<char32_t>::length(s) : 0); }
