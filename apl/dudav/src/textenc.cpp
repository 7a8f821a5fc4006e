// The text encodings: byte-order marks, one-character decoders and encoders,
// the encoding-name table, and the guess of a BOM-less file's encoding.
#include "textenc.h"
#include <cstring>
#include "heap.h"
#include "root.h"
#include "utf8form.h"

// Turns bytes into code points and back for seven encodings, and settles which encoding a text has
// by its mark, by a name or by its content. A code passed between these functions is an encoding
// id in the low four bits, plus ENC_BOM when a mark goes with it. The guess runs the same decoder
// that reads the file, so what decode_char refuses shapes the answer. In the table UTF-32LE stands
// before UTF-16LE, because the mark FF FE 00 00 also begins with the shorter mark FF FE.
const text_encoding text_encoding_table[7] = {
    {ENC_UTF8, 3, {0xEF, 0xBB, 0xBF, 0}, 4, true},
    {ENC_UTF32LE, 4, {0xFF, 0xFE, 0, 0}, 4, true},
    {ENC_UTF32BE, 4, {0, 0, 0xFE, 0xFF}, 4, true},
    {ENC_UTF16LE, 2, {0xFF, 0xFE, 0, 0}, 4, true},
    {ENC_UTF16BE, 2, {0xFE, 0xFF, 0, 0}, 4, true},
    {ENC_ASCII, 0, {0, 0, 0, 0}, 1, false},
    {ENC_1252, 0, {0, 0, 0, 0}, 1, false},
};

int encoding_of_bom(const uint8_t* bytes, uint64_t length, uint64_t* start) {
    *start = 0;
    for (const text_encoding& e : text_encoding_table) {
        // An encoding without a mark is skipped, since comparing 0 bytes would match whatever the
        // text holds. The length test keeps the comparison inside the buffer.
        if (!e.bom_length || length < uint64_t(e.bom_length)) continue;
        if (memcmp(bytes, e.bom, size_t(e.bom_length)) == 0) {
            *start = uint64_t(e.bom_length);
            // For UTF-8 this is 3 | 16 = 19, the code that UTF-8-BOM has in the name table.
            return e.id | ENC_BOM;
        }
    }
    return 0;
}

// Gives null for an id outside the table. The id must come without the ENC_BOM bit, so a code is
// masked with 15 first.
const text_encoding* encoding_find(int id) {
    for (const text_encoding& e : text_encoding_table)
        if (e.id == id) return &e;
    return nullptr;
}

namespace {

// Windows-1252 bytes 128-159; 0 where the byte is undefined.
const uint16_t cp1252_high[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Needs p < end, which decode_char has checked; *cp is written on success only. Surrogates D800 to
// DFFF pass here, and valid_as refuses them when an encoding is guessed.
int utf8_decode(const uint8_t* p, const uint8_t* end, uint32_t* cp) {
    uint8_t b = p[0];
    if (b < 0x80) { *cp = b; return 1; }
    int n;
    uint32_t v, least;
    // The lead byte gives the length, the first payload bits and the least value that length may
    // carry. For E2 82 AC, v starts at 2, becomes 0x82 and then 0x20AC, which is not below 0x800.
    if ((b & 0xE0) == 0xC0) { n = 2; v = b & 0x1F; least = 0x80; }
    else if ((b & 0xF0) == 0xE0) { n = 3; v = b & 0x0F; least = 0x800; }
    else if ((b & 0xF8) == 0xF0) { n = 4; v = b & 0x07; least = 0x10000; }
    else return 0;
    if (end - p < n) return 0;
    for (int k = 1; k < n; k++) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (p[k] & 0x3F);
    }
    // A value below least was written in more bytes than it needs: C0 80 would give 0 and is
    // refused.
    if (v < least || v > 0x10FFFF) return 0;
    *cp = v;
    return n;
}

}  // namespace

int decode_char(int id, const uint8_t* p, const uint8_t* end, uint32_t* cp) {
    if (p >= end) return 0;
    switch (id) {
        case ENC_UTF8: return utf8_decode(p, end, cp);
        case ENC_ASCII:
            if (p[0] >= 128) return 0;
            *cp = p[0];
            return 1;
        case ENC_1252:
            if (p[0] >= 128 && p[0] < 160) {
                // The five undefined bytes hold 0 in the table, so they fail here instead of
                // decoding to U+0000.
                if (!cp1252_high[p[0] - 128]) return 0;
                *cp = cp1252_high[p[0] - 128];
            } else {
                *cp = p[0];
            }
            return 1;
        case ENC_UTF16LE:
        case ENC_UTF16BE: {
            if (end - p < 2) return 0;
            auto unit = [&](int k) {
                return id == ENC_UTF16LE ? uint32_t(p[k] | (p[k + 1] << 8)) : uint32_t((p[k] << 8) | p[k + 1]);
            };
            uint32_t u = unit(0);
            // A low surrogate on its own is not a high one and comes back as it stands. The pair
            // D83D DE00 goes on below and gives U+1F600 from four bytes.
            if (!utf16_high(u)) { *cp = u; return 2; }
            // a high surrogate stands only before a low one: it never takes
            // another unit as its partner
            if (end - p < 4) return 0;
            uint32_t low = unit(2);
            if (!utf16_low(low)) return 0;
            *cp = utf16_join(u, low);
            return 4;
        }
        case ENC_UTF32LE:
        case ENC_UTF32BE: {
            if (end - p < 4) return 0;
            // Each byte is widened before the shift: a top byte of 0x80 or more shifted by 24
            // would not fit an int.
            uint32_t c = id == ENC_UTF32LE ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                                           : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
            // a unit beyond the code space (or negative) is no character
            if (c > 0x10FFFF) return 0;
            *cp = c;
            return 4;
        }
        default: return 0;
    }
}

int encode_char(int id, uint32_t c, uint8_t* o) {
    switch (id) {
        case ENC_UTF8:
            if (c < 0x800) return int(utf8_encode_char(c, o));
            // a surrogate or a value past U+10FFFF has no UTF-8 another program reads
            if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) return 0;
            return int(utf8_encode_char(c, o));
        case ENC_ASCII:
            if (c >= 128) return 0;
            o[0] = uint8_t(c);
            return 1;
        case ENC_1252:
            if (c < 128 || (c >= 160 && c < 256)) { o[0] = uint8_t(c); return 1; }
            // U+20AC sits at index 0 and gives byte 128. A code point from 128 to 159 has no
            // entry, so it is not encodable.
            for (int k = 0; k < 32; k++)
                if (cp1252_high[k] && cp1252_high[k] == c) { o[0] = uint8_t(128 + k); return 1; }
            return 0;
        case ENC_UTF16LE:
        case ENC_UTF16BE: {
            if (c > 0x10FFFF) return 0;
            uint16_t u[2];
            int n = int(utf16_encode_char(c, u));
            for (int k = 0; k < n; k++) {
                if (id == ENC_UTF16LE) { o[2 * k] = uint8_t(u[k]); o[2 * k + 1] = uint8_t(u[k] >> 8); }
                else { o[2 * k] = uint8_t(u[k] >> 8); o[2 * k + 1] = uint8_t(u[k]); }
            }
            // The count is in bytes, not units: 2 for a single unit, 4 for a surrogate pair.
            return 2 * n;
        }
        case ENC_UTF32LE: o[0] = uint8_t(c); o[1] = uint8_t(c >> 8); o[2] = uint8_t(c >> 16); o[3] = uint8_t(c >> 24); return 4;
        case ENC_UTF32BE: o[3] = uint8_t(c); o[2] = uint8_t(c >> 8); o[1] = uint8_t(c >> 16); o[0] = uint8_t(c >> 24); return 4;
        default: return 0;
    }
}

namespace {

// One accepted spelling and its code. A bare UTF-16 or UTF-32 name means little-endian with a
// mark, while bare UTF-8 means no mark.
struct name_row {
    const char* name;
    int code;
};
const name_row encoding_names[] = {
    {"Implied", 0}, {"UTF-8", 3}, {"UTF-8-BOM", 19}, {"UTF-8-NOBOM", 3}, {"UTF-16LE", 20}, {"UTF-16LE-BOM", 20},
    {"UTF-16LE-NOBOM", 4}, {"UTF-16BE", 21}, {"UTF-16BE-BOM", 21}, {"UTF-16BE-NOBOM", 5}, {"UTF-16", 20},
    {"UTF-16-BOM", 20}, {"UTF-16-NOBOM", 4}, {"UTF-32LE", 22}, {"UTF-32LE-BOM", 22}, {"UTF-32LE-NOBOM", 6},
    {"UTF-32BE", 23}, {"UTF-32BE-BOM", 23}, {"UTF-32BE-NOBOM", 7}, {"UTF-32", 22}, {"UTF-32-BOM", 22},
    {"UTF-32-NOBOM", 6}, {"ASCII", 1}, {"Windows-1252", 2}, {"ANSI", 2}, {"UTF8", 3}, {"UTF8-BOM", 19},
    {"UTF16LE", 20}, {"UTF16LE-BOM", 20}, {"UTF16BE", 21}, {"UTF16BE-BOM", 21},
};

}  // namespace

// Compares lengths first, then characters at the width the array stores them in, so U+0141 does
// not pass for A. The result 0 belongs to a real row, Implied, so a caller that needs a definite
// encoding must refuse it as well as ENC_NOT_A_NAME.
int encoding_code_of(pocket* p) {
    uint64_t n = pocket_element_count(p);
    const void* d = pocket_data(p);
    for (const name_row& r : encoding_names) {
        if (strlen(r.name) != n) continue;
        uint64_t k = 0;
        for (; k < n; k++) {
            uint32_t c;
            switch (pocket_type(p)) {
                case ET_WCHAR16: c = static_cast<const uint16_t*>(d)[k]; break;
                case ET_WCHAR32: c = static_cast<const uint32_t*>(d)[k]; break;
                default: c = static_cast<const uint8_t*>(d)[k]; break;
            }
            if (c != uint8_t(r.name[k])) break;
        }
        if (k == n) return r.code;
    }
    return ENC_NOT_A_NAME;
}

// Rebuilds the name from id and mark bit: 20 is id 4 with ENC_BOM and gives UTF-16LE-BOM. ASCII
// and Windows-1252 have no mark and get no suffix.
pocket* encoding_name_vector(int code) {
    static const char* const names[8] = {"?", "ASCII", "Windows-1252", "UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"};
    int id = code & 15;
    char text[32];
    if (id < 1 || id > 7) return narrow_string_array("?");
    strcpy(text, names[id]);
    if (id >= 3) strcat(text, (code & ENC_BOM) ? "-BOM" : "-NOBOM");
    return narrow_string_array(text);
}

pocket* newline_vector(int kind) {
    int32_t v[2];
    int n = 0;
    switch (kind) {
        case LE_CR: v[n++] = 13; break;
        case LE_LF: v[n++] = 10; break;
        case LE_CRLF: v[n++] = 13; v[n++] = 10; break;
        case LE_NEL: v[n++] = 133; break;
        default: break;
    }
    // The shared vector gets a reference of its own, so the caller can release it like a newly
    // allocated one.
    if (n == 0) return add_ref(shared_empty_numeric());
    pocket* p = pocket_alloc(ET_INT32, 1, uint64_t(n));
    memcpy(pocket_data(p), v, sizeof(int32_t) * uint64_t(n));
    squeeze_array(p);
    return p;
}

namespace {

// Bit 0 ASCII text, bit 1 possible Windows-1252, bit 2 possible UTF-8.
uint8_t byte_class(unsigned b) {
    bool text = (b >= 7 && b <= 13) || b == 27 || (b >= 32 && b <= 126);
    if (text) return 7;
    uint8_t c = 0;
    // The five bytes left out are the zero slots of cp1252_high; the two lists must agree.
    if (b >= 128 && b != 129 && b != 141 && b != 143 && b != 144 && b != 157) c |= 2;
    // C0, C1 and F5 upwards do not occur in well-formed UTF-8, so a single one of them rules it
    // out for the whole text.
    if (b >= 128 && b != 192 && b != 193 && b < 245) c |= 4;
    return c;
}

// Refusing 0 and most other controls is what exposes a wrong unit width or byte order, since such
// a reading tends to produce them.
bool allowed_char(uint32_t c) {
    if (c >= 256) return c <= 0x10FFFF;
    return (c >= 7 && c <= 13) || c == 27 || (c >= 32 && c <= 126) || c == 133 || c >= 160;
}

// Every character of the bytes decodes by id, is allowed, and the count of
// line ends and blanks.
bool valid_as(int id, const uint8_t* p, uint64_t n, uint64_t* marks) {
    const uint8_t* end = p + n;
    *marks = 0;
    while (p < end) {
        uint32_t c;
        int used = decode_char(id, p, end, &c);
        if (!used || !allowed_char(c)) return false;
        if (id == ENC_UTF8 && c >= 0xD800 && c <= 0xDFFF) return false;
        // The count serves to choose between two byte orders that both decode. It is incomplete
        // when the function returns false.
        if (c == 10 || c == 13 || c == 32 || c == 133) (*marks)++;
        p += used;
    }
    return true;
}

}  // namespace

int encoding_guess(const uint8_t* bytes, uint64_t n) {
    static uint8_t classes[256];
    static bool ready = false;
    if (!ready) {
        for (unsigned b = 0; b < 256; b++) classes[b] = byte_class(b);
        ready = true;
    }
    // A bit survives if every byte has it. Bytes 41 E9 give 7 & 6 = 6: not plain ASCII, the UTF-8
    // check fails on the lone E9, and Windows-1252 is the answer. An empty text keeps 7 and counts
    // as UTF-8.
    uint8_t all = 7;
    uint64_t k = 0;
    // whole blocks at a time: the test for "nothing left" is taken per block
    for (; k + 64 <= n && all; k += 64) {
        uint8_t a = 7;
        for (int q = 0; q < 64; q++) a &= classes[bytes[k + q]];
        all &= a;
    }
    for (; k < n && all; k++) all &= classes[bytes[k]];
    uint64_t m1, m2;
    if (all & 1) return ENC_UTF8;
    // UTF-8 must be tried before Windows-1252, because the bytes of é in UTF-8, C3 A9, are also
    // two defined Windows-1252 characters.
    if ((all & 4) && valid_as(ENC_UTF8, bytes, n, &m1)) return ENC_UTF8;
    if (all & 2) return ENC_1252;
    if (n % 2 == 0) {
        bool le = valid_as(ENC_UTF16LE, bytes, n, &m1), be = valid_as(ENC_UTF16BE, bytes, n, &m2);
        // Bytes 00 41 00 20 read as U+4100 U+2000 in little-endian and as A and a blank in
        // big-endian. Both are allowed, but the marks are 0 against 1, so big-endian wins; a tie
        // goes to little-endian.
        if (le && be) return m2 > m1 ? ENC_UTF16BE : ENC_UTF16LE;
        if (le) return ENC_UTF16LE;
        if (be) return ENC_UTF16BE;
    }
    // UTF-32 text gets this far because a character below U+10000 leaves a zero unit when read as
    // UTF-16, and allowed_char refuses it.
    if (n % 4 == 0) {
        if (valid_as(ENC_UTF32LE, bytes, n, &m1)) return ENC_UTF32LE;
        if (valid_as(ENC_UTF32BE, bytes, n, &m1)) return ENC_UTF32BE;
    }
    // This is a default and not a finding: a text of odd length with a zero byte ends here, and
    // decoding may still fail on it.
    return ENC_UTF8;
}
