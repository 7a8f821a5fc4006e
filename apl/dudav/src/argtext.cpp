// Conversion of command-line words and file paths between the UTF-8 of the
// operating system and the UTF-16 text the start-up code works in. The way is
// lossless in both directions so that any path the system gave us opens again.
#include "startup.h"
#include "utf8form.h"

size_t u16_length(const char16_t* s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

// Bytes that do not form valid UTF-8 are kept as U+DC80 + byte (a lone low
// surrogate, which valid UTF-8 can never produce).
size_t utf8_to_utf16_lossless(const char* in, size_t n, char16_t* out, size_t cap) {
    size_t o = 0;
    if (cap == 0) return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(in);
    size_t i = 0;
    while (i < n) {
        unsigned c = s[i];
        uint32_t cp = 0;
        size_t len = 0;
        if (c < 0x80) { cp = c; len = 1; }
        else if (c >= 0xC2 && c <= 0xDF) { cp = c & 0x1F; len = 2; }
        else if (c >= 0xE0 && c <= 0xEF) { cp = c & 0x0F; len = 3; }
        else if (c >= 0xF0 && c <= 0xF4) { cp = c & 0x07; len = 4; }
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; k++) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else cp = cp << 6 | (s[i + k] & 0x3F);
        }
        // reject overlong forms, surrogates and values above U+10FFFF
        if (ok && len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok && len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ok = false;
        if (!ok) { cp = 0xDC00 + c; len = 1; }
        if (o + utf16_length(cp) >= cap) break;
        o += utf16_encode_char(cp, out + o);
        i += len;
    }
    out[o] = 0;
    return o;
}

long utf16_to_utf8_lossless(const char16_t* in, char* out, size_t cap) {
    size_t o = 0;
    for (size_t i = 0; in[i]; i++) {
        uint32_t c = in[i];
        char buf[4];
        size_t len;
        if (c >= 0xDC80 && c <= 0xDCFF) { buf[0] = char(c - 0xDC00); len = 1; }
        else {
            if (utf16_high(c) && utf16_low(in[i + 1])) c = utf16_join(c, in[++i]);
            len = utf8_encode_char(c, buf);
        }
        if (o + len >= cap) return -1;
        for (size_t k = 0; k < len; k++) out[o++] = buf[k];
    }
    if (o >= cap) return -1;
    out[o] = 0;
    return long(o);
}
