// ⎕UCS: the encoding name of the left argument, and the six converters
// (code points, UTF-16 and UTF-8, each way) chosen by it and by whether the
// right argument holds characters.
#include "quaducs.h"
#include <cstring>
#include <type_traits>
#include "accessor.h"
#include "error.h"
#include "heap.h"
#include "interrupt_poll.h"
#include "root.h"
#include "ucslanes.h"
#include "utf8form.h"

namespace {

const char SRC[] = "quaducs";
constexpr int32_t MSG_INVALID_UTF8 = 68;
constexpr uint32_t LARGEST_CODE_POINT = 0x10FFFF;
// tuned: elements taken one by one after a block that is not all ASCII
constexpr uint64_t SCALAR_STRETCH = 64;

const char16_t* const ucs_encoding_names[] = {u"UTF-32", u"UTF-16", u"UTF-8", nullptr};

bool is_char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }

[[noreturn]] void domain(int line, int32_t message = 0) { signal_error(ERR_DOMAIN, message, 0, SRC, line); }

int ucs_encoding_index() {
    if (!is_pocket_word(Larg.pocket)) return 0;
    pocket* l = as_pocket(Larg.pocket);
    if (!pocket_is_array(l) || !is_char_type(pocket_type(l))) domain(__LINE__);
    acc_init_target(&left_accessor, &Larg.pocket, ET_WCHAR32);
    uint64_t n = left_accessor.count;
    uint32_t text[8];
    if (n < 8)
        for (uint64_t i = 0; i < n; i++) {
            left_accessor.routine(&left_accessor);
            text[i] = left_accessor.value.u32;
        }
    for (int k = 0; ucs_encoding_names[k]; k++) {
        const char16_t* name = ucs_encoding_names[k];
        uint64_t len = 0;
        while (name[len]) len++;
        if (len != n) continue;
        uint64_t i = 0;
        while (i < n && text[i] == name[i]) i++;
        if (i == n) return k;
    }
    domain(__LINE__);
}

// The right argument's first element, read after every allocation: the
// register is where the compactor leaves it.
template <class T> const T* right_data() { return static_cast<const T*>(pocket_data(as_pocket(Rarg.pocket))); }

// A result vector of n elements in Rslt; its data.
template <class T> T* result_vector(unsigned type, uint64_t n) {
    release_register(Rslt);
    pocket* p = pocket_alloc(type, 1, n);
    p->w[0] = n;
    Rslt.pocket = as_word(p);
    return static_cast<T*>(pocket_data(p));
}

// Shortens a result vector in place to the count produced.
void ucs_finish_vector(uint64_t count) {
    pocket* p = as_pocket(Rslt.pocket);
    if (count < p->w[0]) pocket_shrink_to(p, count);
}

// Result of the right argument's shape for converters 0 and 1.
template <class T> T* shaped_result(unsigned type) {
    result_accessor.source_type = type;
    result_accessor.target_type = type;
    result_accessor.rank = right_accessor.rank;
    result_accessor.count = right_accessor.count;
    for (unsigned k = 0; k < right_accessor.rank; k++) result_accessor.shape[k] = right_accessor.shape[k];
    acc_build_result_register();
    return reinterpret_cast<T*>(result_accessor.data);
}

// f(i, s[i]) for the n elements of the right argument's data as T, a block
// at a time with an interrupt check between blocks. The results are plain
// numbers or characters: a result may be left half written.
template <class T, class F> void each_element(uint64_t n, F f) {
    polled_blocks(n, SRC, __LINE__, [&](uint64_t b, uint64_t e) {
        const T* s = right_data<T>();
        for (uint64_t i = b; i < e; i++) f(i, s[i]);
    });
}

// Calls f(code) for each character of the right argument, a wide
// character array (the accessor has refused every other kind).
template <class F> void each_char(F f) {
    uint64_t n = right_accessor.count;
    switch (pocket_type(as_pocket(Rarg.pocket))) {
    case ET_WCHAR8: each_element<uint8_t>(n, [&](uint64_t, uint8_t c) { f(uint32_t(c)); }); break;
    case ET_WCHAR16: each_element<uint16_t>(n, [&](uint64_t, uint16_t c) { f(uint32_t(c)); }); break;
    case ET_WCHAR32: each_element<uint32_t>(n, [&](uint64_t, uint32_t c) { f(c); }); break;
    default:
        for (uint64_t i = 0; i < n; i++) {
            interrupt_poll_every(i + 1, SRC, __LINE__);
            right_accessor.routine(&right_accessor);
            f(right_accessor.value.u32);
        }
    }
}

// Entry 0: code points to characters, shape kept.
void ucs_codes_to_chars() {
    acc_init_target(&right_accessor, &Rarg.pocket, ET_INT32);
    uint32_t* out = shaped_result<uint32_t>(ET_WCHAR32);
    uint64_t n = right_accessor.count;
    auto put = [&](uint64_t i, int32_t v) {
        if (uint32_t(v) > LARGEST_CODE_POINT) domain(__LINE__);
        out[i] = uint32_t(v);
    };
    switch (n > 1 ? pocket_type(as_pocket(Rarg.pocket)) : ET_NESTED) {
    case ET_INT8: each_element<int8_t>(n, put); break;
    case ET_INT16: each_element<int16_t>(n, put); break;
    case ET_INT32: each_element<int32_t>(n, put); break;
    default:
        for (uint64_t i = 0; i < n; i++) {
            interrupt_poll_every(i + 1, SRC, __LINE__);
            right_accessor.routine(&right_accessor);
            put(i, right_accessor.value.i32);
        }
    }
}

// Entry 1: characters to code points, shape kept.
void ucs_chars_to_codes() {
    acc_init_target(&right_accessor, &Rarg.pocket, ET_WCHAR32);
    int32_t* out = shaped_result<int32_t>(ET_INT32);
    each_char([&](uint32_t c) { *out++ = int32_t(c); });
}

// Entry 3: characters to UTF-16 units. The count of units comes first, so the
// result is exactly as long as it must be.
void ucs_utf16_encode() {
    acc_init_target(&right_accessor, &Rarg.pocket, ET_WCHAR32);
    uint64_t units = 0;
    // A code point above the Unicode range has no surrogate pair: its bits
    // would be cut and another character encoded in its place.
    each_char([&](uint32_t c) {
        if (c > LARGEST_CODE_POINT) domain(__LINE__);
        units += 1 + (c >= 0x10000);
    });
    acc_set_target(&right_accessor, &Rarg.pocket, ET_WCHAR32, 0);
    int32_t* out = result_vector<int32_t>(ET_INT32, units);
    // the count above refused what is out of range; a unit is stored here,
    // as a count back from the shared writer cost a character one more step
    each_char([&](uint32_t c) {
        if (c <= 0xFFFF) *out++ = int32_t(c);
        else out += utf16_encode_in_range(c, out);
    });
}

// Entry 5: characters to UTF-8 bytes. Sized by the bytes each character
// really takes, up to six; ~0 when a character has no UTF-8 form.
template <class T> uint64_t utf8_size(const T* s, uint64_t n) {
    uint64_t bytes = 0;
    if constexpr (sizeof(T) <= 2) {
        polled_blocks(n, SRC, __LINE__, [&](uint64_t b, uint64_t e) { bytes += ucs_lanes::utf8_extra(s + b, e - b); });
        return n + bytes;
    } else {
        for (uint64_t i = 0; i < n; i++) {
            interrupt_poll_every(i + 1, SRC, __LINE__);
            unsigned k = utf8_length(s[i]);
            if (!k) return ~uint64_t(0);
            bytes += k;
        }
        return bytes;
    }
}

template <class T> int16_t* utf8_encode_run(const T* s, uint64_t n, int16_t* d) {
    using namespace ucs_lanes;
    uint64_t i = 0, turns = 0;
    while (i < n) {
        interrupt_poll_every(++turns, SRC, __LINE__);  // each turn takes at most one stretch
        if (i + LANES <= n && !any_beyond_ascii(s + i)) {
            convert(s + i, d);
            d += LANES, i += LANES;
            continue;
        }
        // after a block with other characters a stretch goes one by one; written
        // out by width, as utf8_encode_char here took a quarter longer on mixed text
        for (uint64_t end = n - i < SCALAR_STRETCH ? n : i + SCALAR_STRETCH; i < end; i++) {
            uint32_t c = s[i];
            if (c < 0x80) {
                *d++ = int16_t(c);
            } else if (sizeof(T) == 1 || c < 0x800) {
                d[0] = int16_t(0xC0 | (c >> 6));
                d[1] = int16_t(0x80 | (c & 0x3F));
                d += 2;
            } else if (sizeof(T) == 2 || c < 0x10000) {
                d[0] = int16_t(0xE0 | (c >> 12));
                d[1] = int16_t(0x80 | ((c >> 6) & 0x3F));
                d[2] = int16_t(0x80 | (c & 0x3F));
                d += 3;
            } else {
                d += utf8_encode_char(c, d);
            }
        }
    }
    return d;
}

// Characters of 8 and 16 bits take at most two and three bytes: their result
// is made that long and shortened. Wider ones are counted first, since six
// bytes a character would waste too much.
template <class T> void utf8_encode_typed() {
    uint64_t n = right_accessor.count;
    uint64_t bytes = sizeof(T) == 1 ? 2 * n : sizeof(T) == 2 ? 3 * n : utf8_size(right_data<T>(), n);
    if (bytes == ~uint64_t(0)) domain(__LINE__);
    int16_t* out = result_vector<int16_t>(ET_INT16, bytes);
    ucs_finish_vector(uint64_t(utf8_encode_run(right_data<T>(), n, out) - out));
}

void ucs_utf8_encode() {
    acc_init_target(&right_accessor, &Rarg.pocket, ET_WCHAR32);
    switch (pocket_type(as_pocket(Rarg.pocket))) {
    case ET_WCHAR8: utf8_encode_typed<uint8_t>(); break;
    case ET_WCHAR16: utf8_encode_typed<uint16_t>(); break;
    case ET_WCHAR32: utf8_encode_typed<uint32_t>(); break;
    default: domain(__LINE__);  // the accessor refuses other types first
    }
}

// Entry 2: UTF-16 units to characters.
template <class T> uint64_t utf16_decode_run(const T* s, uint64_t n, uint32_t* out) {
    uint64_t k = 0;
    for (uint64_t i = 0; i < n; i++) {
        interrupt_poll_every(k + 1, SRC, __LINE__);
        int32_t u = s[i];
        if (u < 0) domain(__LINE__);
        // a surrogate must be the first half of a pair
        if (utf16_high(uint32_t(u))) {
            if (i + 1 >= n || s[i + 1] < 0 || !utf16_low(uint32_t(s[i + 1]))) domain(__LINE__);
            u = int32_t(utf16_join(uint32_t(u), uint32_t(s[++i])));
        }
        out[k++] = uint32_t(u);
    }
    return k;
}

void ucs_utf16_decode() {
    acc_init_target(&right_accessor, &Rarg.pocket, ET_INT32);
    uint64_t n = right_accessor.count;
    uint32_t* out = result_vector<uint32_t>(ET_WCHAR32, n);
    uint64_t k;
    switch (n > 1 ? pocket_type(as_pocket(Rarg.pocket)) : ET_NESTED) {
    case ET_INT8: k = utf16_decode_run(right_data<int8_t>(), n, out); break;
    case ET_INT16: k = utf16_decode_run(right_data<int16_t>(), n, out); break;
    case ET_INT32: k = utf16_decode_run(right_data<int32_t>(), n, out); break;
    default: {
        // one element read at a time, each exactly once, in order
        auto read = [] {
            right_accessor.routine(&right_accessor);
            return right_accessor.value.i32;
        };
        uint64_t i = 0;
        k = 0;
        int32_t next = n ? read() : 0;
        while (i < n) {
            interrupt_poll_every(k + 1, SRC, __LINE__);
            int32_t u = next;
            i++;
            if (i < n) next = read();
            if (u < 0) domain(__LINE__);
            if (utf16_high(uint32_t(u))) {
                if (i >= n || next < 0 || !utf16_low(uint32_t(next))) domain(__LINE__);
                u = int32_t(utf16_join(uint32_t(u), uint32_t(next)));
                i++;
                if (i < n) next = read();
            }
            out[k++] = uint32_t(u);
        }
    }
    }
    ucs_finish_vector(k);
}

// Entry 4: UTF-8 bytes to characters. Every element must be a byte; one out
// of range that lies within six elements of a malformed sequence is reported
// as such, without the sequence message. The result is as wide as the lead
// bytes say its characters can be.
// CHECKED: some element may lie outside 0-255.
template <bool CHECKED, class T, class D> uint64_t utf8_decode_run(const T* s, uint64_t n, D* out) {
    using namespace ucs_lanes;
    uint64_t p = 0, k = 0, turns = 0;
    while (p < n) {
        interrupt_poll_every(++turns, SRC, __LINE__);  // each turn takes at most one stretch
        if (p + LANES <= n && !any_beyond_ascii(s + p)) {
            convert(s + p, out + k);
            p += LANES, k += LANES;
            continue;
        }
        // after a block with other bytes a stretch goes sequence by sequence
        for (uint64_t end = n - p < SCALAR_STRETCH ? n : p + SCALAR_STRETCH; p < end;) {
            uint32_t b = uint32_t(int32_t(s[p]));
            if (b < 0x80) {
                out[k++] = D(b);
                p++;
                continue;
            }
            if (!CHECKED) {
                // the common two- and three-byte forms first
                if (b - 0xC2 < 0x1E && p + 1 < n) {
                    uint32_t b1 = uint32_t(s[p + 1]);
                    if ((b1 & 0xC0) == 0x80) {
                        out[k++] = D(((b & 0x1F) << 6) | (b1 & 0x3F));
                        p += 2;
                        continue;
                    }
                } else if (b - 0xE0 < 0x10 && p + 2 < n) {
                    uint32_t b1 = uint32_t(s[p + 1]), b2 = uint32_t(s[p + 2]);
                    uint32_t c = ((b & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
                    if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80 && c >= 0x800) {
                        out[k++] = D(c);
                        p += 3;
                        continue;
                    }
                }
            }
            uint64_t window = n - p < 6 ? n - p : 6;
            if (CHECKED)
                for (uint64_t j = 0; j < window; j++)
                    if (uint32_t(int32_t(s[p + j])) > 0xFF) domain(__LINE__);
            uint32_t c;
            unsigned used = utf8_decode_char(s + p, window, &c);
            if (!used) domain(__LINE__, MSG_INVALID_UTF8);
            out[k++] = D(c);
            p += used;
        }
    }
    return k;
}

template <class T> uint64_t utf8_decode_typed(uint64_t n) {
    using namespace ucs_lanes;
    // Most text is ASCII: it is tried first as 8-bit characters in one pass.
    uint8_t* narrow = result_vector<uint8_t>(ET_WCHAR8, n);
    const T* s = right_data<T>();
    uint64_t p = 0;
    while (p + LANES <= n && !any_beyond_ascii(s + p)) {
        interrupt_poll_every(p / LANES + 1, SRC, __LINE__);
        convert(s + p, narrow + p);
        p += LANES;
    }
    while (p < n && uint32_t(int32_t(s[p])) < 0x80 && n - p < LANES) {
        narrow[p] = uint8_t(s[p]);
        p++;
    }
    if (p == n) return n;
    // Otherwise the lead bytes tell how wide the characters can be.
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    polled_blocks(n - p, SRC, __LINE__, [&](uint64_t b, uint64_t e) {
        int32_t l, h;
        bounds(s + p + b, e - b, &l, &h);
        if (l < lo) lo = l;
        if (h > hi) hi = h;
    });
    // Each result is made before the argument's data is taken: the
    // allocation may move the argument.
    if (lo >= 0 && hi < 0x80) {
        uint8_t* out = result_vector<uint8_t>(ET_WCHAR8, n);
        return utf8_decode_run<false>(right_data<T>(), n, out);
    }
    if (lo >= 0 && hi < 0xF0) {  // no lead byte of four or more bytes
        uint16_t* out = result_vector<uint16_t>(ET_WCHAR16, n);
        return utf8_decode_run<false>(right_data<T>(), n, out);
    }
    uint32_t* out = result_vector<uint32_t>(ET_WCHAR32, n);
    if (lo >= 0 && hi <= 0xFF) return utf8_decode_run<false>(right_data<T>(), n, out);
    return utf8_decode_run<true>(right_data<T>(), n, out);
}

void ucs_utf8_decode() {
    acc_init_target(&right_accessor, &Rarg.pocket, ET_INT16);
    uint64_t n = right_accessor.count;
    uint64_t k = 0;
    switch (n > 1 ? pocket_type(as_pocket(Rarg.pocket)) : ET_NESTED) {
    case ET_INT8: k = utf8_decode_typed<int8_t>(n); break;
    case ET_INT16: k = utf8_decode_typed<int16_t>(n); break;
    default: {
        // a window of up to six elements, each read once through the accessor
        uint32_t* out = result_vector<uint32_t>(ET_WCHAR32, n);
        int16_t window[6];
        uint64_t have = 0, p = 0;
        while (p < n) {
            interrupt_poll_every(k + 1, SRC, __LINE__);
            while (have < 6 && p + have < n) {
                right_accessor.routine(&right_accessor);
                int16_t b = right_accessor.value.i16;
                if (uint16_t(b) > 0xFF) domain(__LINE__);
                window[have++] = b;
            }
            uint32_t c;
            unsigned used = utf8_decode_char(window, have, &c);
            if (!used) domain(__LINE__, MSG_INVALID_UTF8);
            out[k++] = c;
            p += used;
            have -= used;
            memmove(window, window + used, have * sizeof window[0]);
        }
    }
    }
    ucs_finish_vector(k);
}

using ucs_converter = void (*)();
const ucs_converter ucs_converter_table[6] = {
    ucs_codes_to_chars, ucs_chars_to_codes, ucs_utf16_decode, ucs_utf16_encode, ucs_utf8_decode, ucs_utf8_encode,
};

}  // namespace

void quad_ucs() {
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(as_pocket(Rarg.pocket))) domain(__LINE__);
    int index = ucs_encoding_index();
    if (is_pocket_word(Larg.pocket) && pocket_rank(as_pocket(Rarg.pocket)) >= 2) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    int chars = is_char_type(pocket_type(as_pocket(Rarg.pocket)));
    ucs_converter_table[2 * index + chars]();
    release_register(Larg);
    release_register(Rarg);
}
