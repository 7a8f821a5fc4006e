// UTF-8 sequences of one to six bytes (the original, wider definition that
// reaches 0x7FFFFFFF): the sequence table, one-character encoding, the test
// for what other programs read, a decoder over a plain byte buffer, and
// UTF-16 a character at a time each way.
#pragma once
#include <cstdint>

struct utf8_sequence_row {
    uint32_t lead_mask, lead_bits, shift, largest, smallest;
};
// One row per sequence length 1-6, ended by a row of zeros.
extern const utf8_sequence_row utf8_sequence_table[7];

// Bytes that code takes: 1 to 6, or 0 above 0x7FFFFFFF.
inline unsigned utf8_length(uint32_t code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : code < 0x200000 ? 4
         : code < 0x4000000 ? 5 : code < 0x80000000u ? 6 : 0;
}

// Writes the bytes of code (at most 0x7FFFFFFF) to out; returns their number.
template <class T> inline unsigned utf8_encode_char(uint32_t code, T* out) {
    // the lengths text meets are written straight; the rest by the table
    if (code < 0x80) {
        out[0] = T(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = T(0xC0 | code >> 6), out[1] = T(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = T(0xE0 | code >> 12), out[1] = T(0x80 | ((code >> 6) & 0x3F)), out[2] = T(0x80 | (code & 0x3F));
        return 3;
    }
    if (code < 0x200000) {
        out[0] = T(0xF0 | code >> 18), out[1] = T(0x80 | ((code >> 12) & 0x3F));
        out[2] = T(0x80 | ((code >> 6) & 0x3F)), out[3] = T(0x80 | (code & 0x3F));
        return 4;
    }
    unsigned n = utf8_length(code);
    const utf8_sequence_row& row = utf8_sequence_table[n - 1];
    out[0] = T((code >> row.shift) | row.lead_bits);
    for (unsigned k = 1; k < n; k++) out[k] = T(((code >> (row.shift - 6 * k)) & 0x3F) | 0x80);
    return n;
}

// A Unicode scalar value: at most 0x10FFFF and no surrogate. Only these have
// a UTF-8 form that other programs read; the wider sequences stay inside.
inline bool utf8_scalar(uint32_t code) { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

// Writes code as UTF-8, or U+FFFD in its place when it is no scalar value:
// at most four bytes.
template <class T> inline unsigned utf8_encode_scalar(uint32_t code, T* out) {
    return utf8_encode_char(utf8_scalar(code) ? code : 0xFFFDu, out);
}

// UTF-16 surrogates: the halves of a pair and the character they make.
inline bool utf16_high(uint32_t unit) { return unit - 0xD800u < 0x400u; }
inline bool utf16_low(uint32_t unit) { return unit - 0xDC00u < 0x400u; }
inline uint32_t utf16_join(uint32_t high, uint32_t low) { return 0x10000u + ((high & 0x3FFu) << 10) + (low & 0x3FFu); }

// The character at s[*i] of n UTF-16 units, a surrogate pair joined; *i
// moves past the units taken. A lone surrogate is itself (no scalar value).
template <class T> inline uint32_t utf16_next(const T* s, uint64_t n, uint64_t* i) {
    uint32_t c = uint32_t(s[(*i)++]) & 0xFFFF;
    if (utf16_high(c) && *i < n) {
        uint32_t low = uint32_t(s[*i]) & 0xFFFF;
        if (utf16_low(low)) {
            (*i)++;
            c = utf16_join(c, low);
        }
    }
    return c;
}

// Units code takes in UTF-16, as utf16_encode_char writes it.
inline unsigned utf16_length(uint32_t code) { return code > 0xFFFF && code <= 0x10FFFF ? 2 : 1; }
// Writes a code already known to be at most U+10FFFF in UTF-16: one unit up
// to U+FFFF (a lone surrogate stays itself, as utf16_next reads it back), a
// pair above. Returns the units written.
template <class T> inline unsigned utf16_encode_in_range(uint32_t code, T* out) {
    if (code <= 0xFFFF) {
        out[0] = T(code);
        return 1;
    }
    code -= 0x10000;
    out[0] = T(0xD800 + (code >> 10));
    out[1] = T(0xDC00 + (code & 0x3FF));
    return 2;
}
// As utf16_encode_in_range, with U+FFFD for a code beyond U+10FFFF, which
// UTF-16 cannot hold.
template <class T> inline unsigned utf16_encode_char(uint32_t code, T* out) {
    return utf16_encode_in_range(code > 0x10FFFF ? 0xFFFDu : code, out);
}

// Appends code's UTF-16 units to a string of 16-bit characters.
template <class S> inline void utf16_append(S& s, uint32_t code) {
    typename S::value_type u[2];
    s.append(u, utf16_encode_char(code, u));
}

// Decodes one sequence from the `avail` values at in (each already known to
// be 0-255). Returns its length and sets *code, or 0 when the sequence is
// malformed, overlong or cut short.
template <class T> inline unsigned utf8_decode_char(const T* in, uint64_t avail, uint32_t* code) {
    uint32_t lead = uint32_t(in[0]) & 0xFF;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    unsigned n = lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4
               : lead < 0xFC ? 5 : lead < 0xFE ? 6 : 0;
    if (n == 0 || n > avail) return 0;
    uint32_t v = lead;
    for (unsigned k = 1; k < n; k++) {
        uint32_t b = uint32_t(in[k]) & 0xFF;
        if ((b & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b & 0x3F);
    }
    const utf8_sequence_row& row = utf8_sequence_table[n - 1];
    v &= row.largest;
    if (v < row.smallest) return 0;
    *code = v;
    return n;
}
