// Element-type squeezing: giving a simple array, in place, the narrowest
// element type that holds every element exactly, and returning the words freed.
#include <cstring>
#include "pocket.h"
#include "heap.h"
#include "root.h"
#include "decquad.h"

// Elements tested together before the one branch that asks whether any of
// them needs a wider type: long enough for the range tests to run as vector
// code, short enough that a change of candidate re-reads little. (tuned)
constexpr uint64_t SCAN_BLOCK = 64;

// ---- candidates ----
//
// A scan starts with the narrowest candidate and steps up only when an element
// needs it. Numbers: 0 boolean, 1 int8, 2 int16, 3 int32, 4 float64, 5 cmpx.
// Characters: 0 wchar8, 1 wchar16, 2 wchar32.
static const unsigned number_type[6] = {ET_BOOLEAN, ET_INT8, ET_INT16, ET_INT32, ET_FLOAT64, ET_CMPX};
static const unsigned char_type[3] = {ET_WCHAR8, ET_WCHAR16, ET_WCHAR32};

static inline unsigned int_level(int64_t v) {
    if (uint64_t(v) <= 1) return 0;
    if (v >= -128 && v <= 127) return 1;
    if (v >= -32768 && v <= 32767) return 2;
    return 3;
}

// Whole numbers in the 32-bit range take the integer levels; anything else
// (fractions, infinities, NaN) is float64. -0 is the integer 0.
static inline unsigned float_level(double x) {
    if (!(x >= -2147483648.0 && x <= 2147483647.0)) return 4;
    int32_t k = int32_t(x);
    if (double(k) != x) return 4;
    return int_level(k);
}

static inline bool int_fits(int64_t v, unsigned level) {
    switch (level) {
    case 0: return uint64_t(v) <= 1;
    case 1: return uint64_t(v + 128) <= 255;
    default: return uint64_t(v + 32768) <= 65535;
    }
}

// ---- squeezers: element type, data, count -> narrowest element type ----

using squeezer_fn = unsigned (*)(unsigned t, const void* data, uint64_t n);

static unsigned squeeze_none(unsigned t, const void*, uint64_t) { return t; }

// Integers of type T whose widest candidate is `top`.
template <typename T>
static unsigned narrowest_int(const T* d, uint64_t n, unsigned top) {
    unsigned level = 0;
    for (uint64_t i = 0; i < n;) {
        uint64_t m = n - i < SCAN_BLOCK ? n - i : SCAN_BLOCK;
        const T* b = d + i;
        bool bad = false;
        // branch-free within the block so that it vectorises
        switch (level) {
        case 0:
            for (uint64_t j = 0; j < m; j++) bad |= uint64_t(int64_t(b[j])) > 1;
            break;
        case 1:
            for (uint64_t j = 0; j < m; j++) bad |= uint64_t(int64_t(b[j]) + 128) > 255;
            break;
        default:
            for (uint64_t j = 0; j < m; j++) bad |= uint64_t(int64_t(b[j]) + 32768) > 65535;
            break;
        }
        if (!bad) {
            i += m;
            continue;
        }
        // the block needs a wider candidate: find the widest it needs, once
        for (uint64_t j = 0; j < m; j++) {
            unsigned l = int_level(b[j]);
            if (l > level) level = l;
        }
        if (level >= top) return number_type[top];
        i += m;
    }
    return number_type[level];
}

static unsigned squeeze_int8(unsigned, const void* d, uint64_t n) {
    return narrowest_int(static_cast<const int8_t*>(d), n, 1);
}
static unsigned squeeze_int16(unsigned, const void* d, uint64_t n) {
    return narrowest_int(static_cast<const int16_t*>(d), n, 2);
}
static unsigned squeeze_int32(unsigned, const void* d, uint64_t n) {
    return narrowest_int(static_cast<const int32_t*>(d), n, 3);
}

// Real numbers every `stride` doubles; with stride 2 the odd doubles are
// imaginary parts, and any that is not 0 keeps the array complex.
static unsigned narrowest_real(const double* d, uint64_t n, unsigned stride) {
    unsigned level = 0;
    for (uint64_t i = 0; i < n;) {
        uint64_t m = n - i < SCAN_BLOCK ? n - i : SCAN_BLOCK;
        const double* b = d + i * stride;
        bool bad = false;
        if (stride == 2)
            for (uint64_t j = 0; j < m; j++) bad |= !(b[2 * j + 1] == 0.0);
        if (level == 0) {
            for (uint64_t j = 0; j < m; j++) {
                double x = b[j * stride];
                bad |= !(x == 0.0) & !(x == 1.0);
            }
        } else {
            double lo = level == 1 ? -128.0 : level == 2 ? -32768.0 : -2147483648.0;
            double hi = level == 1 ? 127.0 : level == 2 ? 32767.0 : 2147483647.0;
            for (uint64_t j = 0; j < m; j++) {
                double x = b[j * stride];
                bool in = (x >= lo) & (x <= hi);
                int32_t k = in ? int32_t(x) : 0;
                bad |= !in | (double(k) != x);
            }
        }
        if (!bad) {
            i += m;
            continue;
        }
        for (uint64_t j = 0; j < m; j++) {
            if (stride == 2 && !(b[2 * j + 1] == 0.0)) return ET_CMPX;
            unsigned l = float_level(b[j * stride]);
            if (l > level) level = l;
        }
        if (level >= 4) {
            // float64 is final for real data; complex data still needs every
            // imaginary part looked at
            if (stride == 1) return ET_FLOAT64;
            for (uint64_t j = i + m; j < n; j++)
                if (!(d[2 * j + 1] == 0.0)) return ET_CMPX;
            return ET_FLOAT64;
        }
        i += m;
    }
    return number_type[level];
}

static unsigned squeeze_float64(unsigned, const void* d, uint64_t n) {
    return narrowest_real(static_cast<const double*>(d), n, 1);
}
static unsigned squeeze_cmpx(unsigned, const void* d, uint64_t n) {
    return narrowest_real(static_cast<const double*>(d), n, 2);
}

// Decimals: 0 and 1 exactly give boolean, whole 32-bit values the integer
// types; anything else (fractions, large values, NaN, infinities) stays.
static unsigned decf_level(const decQuad& v) {
    if (dq_is_zero(v)) return 0;
    int32_t k;
    if (!dq_is_whole32(v, &k)) return 4;
    return int_level(k);
}

static unsigned squeeze_decf(unsigned, const void* d, uint64_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(d);
    unsigned level = 0;
    for (uint64_t i = 0; i < n; i++) {
        decQuad v;
        memcpy(&v, b + 16 * i, 16);
        unsigned l = decf_level(v);
        if (l > level) {
            if (l >= 4) return ET_DECF_DPD;
            level = l;
        }
    }
    return number_type[level];
}

template <typename T>
static unsigned narrowest_char(const T* d, uint64_t n, unsigned top) {
    unsigned level = 0;
    for (uint64_t i = 0; i < n;) {
        uint64_t m = n - i < SCAN_BLOCK ? n - i : SCAN_BLOCK;
        const T* b = d + i;
        uint64_t high = 0;  // the bits above the candidate's width, gathered
        uint64_t mask = level == 0 ? ~uint64_t(0xFF) : ~uint64_t(0xFFFF);
        for (uint64_t j = 0; j < m; j++) high |= uint64_t(b[j]);
        if ((high & mask) == 0) {
            i += m;
            continue;
        }
        level = (high >> 16) ? 2 : 1;
        if (level >= top) return char_type[top];
        i += m;
    }
    return char_type[level];
}

static unsigned squeeze_wchar16(unsigned, const void* d, uint64_t n) {
    return narrowest_char(static_cast<const uint16_t*>(d), n, 1);
}
static unsigned squeeze_wchar32(unsigned, const void* d, uint64_t n) {
    return narrowest_char(static_cast<const uint32_t*>(d), n, 2);
}

static const squeezer_fn squeezer[14] = {
    squeeze_none,     // char8
    squeeze_none,     // boolean
    squeeze_int8,     // int8
    squeeze_int16,    // int16
    squeeze_int32,    // int32
    squeeze_float64,  // float64
    squeeze_none,     // nested
    squeeze_none,     // wchar8
    squeeze_wchar16,  // wchar16
    squeeze_wchar32,  // wchar32
    squeeze_cmpx,     // cmpx
    squeeze_none,     // rats
    squeeze_decf,     // decf_dpd
    squeeze_none,     // int64
};

// ---- conversion in place ----
//
// Element i of the new type is written after element i of the old one is
// read, and never lies further on, so the write never overtakes the read.
// Loads and stores go through memcpy: the two types share the same bytes.

template <typename T>
static inline T load(const uint8_t* p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Element i of the old data (type S) as a whole number; the squeezer has
// vouched that it is one.
template <unsigned S>
static inline int64_t whole_at(const uint8_t* d, uint64_t i) {
    if constexpr (S == ET_INT8) return int8_t(d[i]);
    else if constexpr (S == ET_INT16) return load<int16_t>(d + 2 * i);
    else if constexpr (S == ET_INT32) return load<int32_t>(d + 4 * i);
    else if constexpr (S == ET_FLOAT64) return int32_t(load<double>(d + 8 * i));
    else if constexpr (S == ET_CMPX) return int32_t(load<double>(d + 16 * i));
    else {  // decf_dpd
        decQuad v;
        memcpy(&v, d + 16 * i, 16);
        int32_t k = 0;
        if (!dq_is_zero(v)) dq_is_whole32(v, &k);
        return k;
    }
}

template <unsigned S, typename O>
static void to_ints(uint8_t* d, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        O v = O(whole_at<S>(d, i));
        memcpy(d + sizeof(O) * i, &v, sizeof v);
    }
}

// Boolean output, first element in the most significant bit.
template <unsigned S>
static void to_booleans(uint8_t* d, uint64_t n) {
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        unsigned byte = 0;
        for (unsigned j = 0; j < 8; j++) byte = byte << 1 | unsigned(whole_at<S>(d, i + j) & 1);
        d[i >> 3] = uint8_t(byte);
    }
    if (i < n) {
        unsigned byte = 0;
        for (unsigned j = 0; j < 8; j++) byte = byte << 1 | (i + j < n ? unsigned(whole_at<S>(d, i + j) & 1) : 0u);
        d[i >> 3] = uint8_t(byte);
    }
}

template <unsigned S>
static void numbers_to(unsigned to, uint8_t* d, uint64_t n) {
    switch (to) {
    case ET_BOOLEAN: to_booleans<S>(d, n); break;
    case ET_INT8: to_ints<S, int8_t>(d, n); break;
    case ET_INT16: to_ints<S, int16_t>(d, n); break;
    case ET_INT32: to_ints<S, int32_t>(d, n); break;
    case ET_FLOAT64:  // only from cmpx: the real parts
        for (uint64_t i = 0; i < n; i++) memmove(d + 8 * i, d + 16 * i, 8);
        break;
    default: break;
    }
}

template <typename O, typename I>
static void narrow_chars(uint8_t* d, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        O v = O(load<I>(d + sizeof(I) * i));
        memcpy(d + sizeof(O) * i, &v, sizeof v);
    }
}

static void convert(unsigned t, unsigned to, uint8_t* d, uint64_t n) {
    switch (t) {
    case ET_INT8: numbers_to<ET_INT8>(to, d, n); break;
    case ET_INT16: numbers_to<ET_INT16>(to, d, n); break;
    case ET_INT32: numbers_to<ET_INT32>(to, d, n); break;
    case ET_FLOAT64: numbers_to<ET_FLOAT64>(to, d, n); break;
    case ET_CMPX: numbers_to<ET_CMPX>(to, d, n); break;
    case ET_DECF_DPD: numbers_to<ET_DECF_DPD>(to, d, n); break;
    case ET_WCHAR16: narrow_chars<uint8_t, uint16_t>(d, n); break;
    case ET_WCHAR32:
        if (to == ET_WCHAR8) narrow_chars<uint8_t, uint32_t>(d, n);
        else narrow_chars<uint16_t, uint32_t>(d, n);
        break;
    default: break;
    }
}

// An array whose data a register or a temporaries node is walking with a
// cursor must keep its layout until that walk is over; so must an array the
// pre-compaction pass has marked held (a register, a temporaries node or a
// frame keeps it).
static bool cursor_held(pocket* p) {
    if (p->flags & FLAG_HELD) return true;
    word a = as_word(p);
    for (int i = 1; i <= 11; i++)
        if (reg(i).pocket == a && reg(i).cursor) return true;
    for (temps_node* t = g_temps_head; t; t = t->link)
        if (t->pocket == a && t->cursor) return true;
    return false;
}

int squeeze_array(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return 0;
    // an array in a mapped file view is not the heap's to rewrite or shorten
    if (p->flags & (FLAG_NO_SQUEEZE | FLAG_SQUEEZED | FLAG_MAPPED)) return 0;
    if (cursor_held(p)) return 0;
    unsigned t = pocket_type(p);
    if (t > ET_INT64) return 0;
    unsigned rank = pocket_rank(p);
    uint64_t n = shape_product_checked(rank, p->w);
    // a shape that claims more than the block holds is damage: leave it to the check
    if (n / 64 >= pocket_block_words(p) || pocket_size_words(t, rank, n) > pocket_block_words(p)) return 0;
    p->flags |= FLAG_SQUEEZED;
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    unsigned to = squeezer[t](t, d, n);
    if (to == t) return 0;
    // single elements and empty arrays are never given type boolean
    if (to == ET_BOOLEAN && n <= 1) {
        to = ET_INT8;
        if (to == t) return 0;
    }
    convert(t, to, d, n);
    p->flags = (p->flags & ~uint64_t(0xF00)) | uint64_t(to) << 8;
    // the bytes after the new last element up to the word's end carry old
    // data: clear them, then give back the words no longer needed
    uint64_t words = pocket_size_words(to, rank, n);
    uint8_t* end = reinterpret_cast<uint8_t*>(pw(p) + words);
    uint64_t used = to == ET_BOOLEAN ? (n + 7) >> 3 : n * element_type_table[to].bytes;
    if (d + used < end) memset(d + used, 0, size_t(end - (d + used)));
    pocket_truncate_words(pw(p), words);
    return 1;
}
