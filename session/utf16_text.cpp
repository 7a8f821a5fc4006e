// 32-bit texts to UTF-16.
#include "utf16_text.h"

std::u16string utf16_of(const char32_t* s, size_t n) {
    std::u16string out;
    for (size_t i = 0; s && i < n && s[i]; i++) {
        char32_t c = s[i];
        if (c < 0x10000) {
            out += char16_t(c);
        } else {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        }
    }
    return out;
}

std::u16string utf16_of(const char32_t* s) { return utf16_of(s, s ? std::char_traits<char32_t>::length(s) : 0); }
