// B/⍳N and B/⍳⍴V with a Boolean B: the positions of B's ones read straight
// from its bits, in the narrowest integer type, without ⍳N or a replicate.
#include <cmath>
#include <cstring>
#include "idiom.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "tokens.h"
#include "util.h"

namespace {

// B as a Boolean scalar, one-element vector or vector: 0 not Boolean.
bool boolean_b(word b) {
    if (!is_pocket_word(b)) return false;
    pocket* p = as_pocket(b);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_type(p) == ET_BOOLEAN && pocket_rank(p) <= 1;
}

// Rarg as a count: -1 when it is no usable non-negative integer.
int64_t count_scalar() {
    word v = Rarg.pocket;
    if (!is_pocket_word(v)) return -1;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_element_count(p) != 1 || pocket_rank(p) > 1) return -1;
    const void* d = pocket_data(p);
    int64_t n;
    switch (pocket_type(p)) {
    case ET_BOOLEAN: n = *static_cast<const uint8_t*>(d) >> 7; break;
    case ET_INT8: n = *static_cast<const int8_t*>(d); break;
    case ET_INT16: { int16_t x; memcpy(&x, d, 2); n = x; break; }
    case ET_INT32: { int32_t x; memcpy(&x, d, 4); n = x; break; }
    case ET_FLOAT64: {
        double x;
        memcpy(&x, d, 8);
        if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0) || x != std::floor(x)) return -1;
        n = int64_t(x);
        break;
    }
    default: return -1;
    }
    return n < 0 ? -1 : n;
}

// The general path: ⍳ (after ⍴), then replicate, or a monadic / where the
// phrase has no left argument.
void general(bool shape_first) {
    if (shape_first) idiom_apply_monadic(TK_RHO);
    idiom_apply_monadic(TK_IOTA);
    idiom_apply(TK_SLASH);
    idiom_result_from_rarg();
}

inline uint64_t load_word(const uint8_t* d) {
    uint64_t x;
    memcpy(&x, d, 8);
    return __builtin_bswap64(x);  // the first element in the top bit
}

void result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
    Rslt.accessor = 0;
}

// The positions (plus origin) of the c ones among the first n bits.
template <class T> void fill_positions(T* out, const uint8_t* d, uint64_t n, int64_t io) {
    uint64_t full = n / 64;
    for (uint64_t w = 0; w < full; w++) {
        uint64_t x = load_word(d + 8 * w);
        int64_t base = int64_t(w * 64) + io;
        if (x == ~0ull) {
            for (int b = 0; b < 64; b++) *out++ = T(base + b);
            continue;
        }
        while (x) {
            int b = __builtin_clzll(x);
            *out++ = T(base + b);
            x &= ~(0x8000000000000000ull >> b);
        }
    }
    for (uint64_t p = full * 64; p < n; p++)
        if ((d[p >> 3] >> (7 - (p & 7))) & 1) *out++ = T(int64_t(p) + io);
}

uint64_t count_ones(const uint8_t* d, uint64_t n, uint64_t* last) {
    uint64_t c = 0, full = n / 64;
    *last = 0;
    for (uint64_t w = 0; w < full; w++) {
        uint64_t x = load_word(d + 8 * w);
        if (x) {
            c += uint64_t(__builtin_popcountll(x));
            *last = w * 64 + 63 - uint64_t(__builtin_ctzll(x));
        }
    }
    for (uint64_t p = full * 64; p < n; p++)
        if ((d[p >> 3] >> (7 - (p & 7))) & 1) c++, *last = p;
    return c;
}

void where() {
    pocket* b = as_pocket(Larg.pocket);
    uint64_t n = b->w[0], last;
    int64_t io = index_origin();
    uint64_t c = count_ones(static_cast<const uint8_t*>(pocket_data(b)), n, &last);
    if (c == 0) {
        result(add_ref(shared_empty_numeric()));
        return;
    }
    uint64_t top = last + uint64_t(io);
    unsigned type = top <= 127 ? ET_INT8 : top <= 32767 ? ET_INT16 : top <= 2147483647u ? ET_INT32 : ET_FLOAT64;
    pocket* z = pocket_alloc(type, 1, c);
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(as_pocket(Larg.pocket)));
    void* o = pocket_data(z);
    switch (type) {
    case ET_INT8: fill_positions(static_cast<int8_t*>(o), d, n, io); break;
    case ET_INT16: fill_positions(static_cast<int16_t*>(o), d, n, io); break;
    case ET_INT32: fill_positions(static_cast<int32_t*>(o), d, n, io); break;
    default: fill_positions(static_cast<double*>(o), d, n, io); break;
    }
    result(z);
}

// false: the general path must run
bool compress_iota(uint64_t n) {
    pocket* b = as_pocket(Larg.pocket);
    int64_t io = index_origin();
    if (pocket_rank(b) == 1 && b->w[0] != 1) {
        uint64_t d = b->w[0];
        if (n == d) return where(), true;
        // the phrase's own error: ⍳ may fail before the replicate does
        if (n != 1) return false;
        // the single index extends to every one
        uint64_t last;
        uint64_t c = count_ones(static_cast<const uint8_t*>(pocket_data(b)), d, &last);
        pocket* z = pocket_alloc(ET_BOOLEAN, 1, c);
        memset(pocket_data(z), io ? 0xFF : 0, (c + 7) / 8);
        if (c % 8) static_cast<uint8_t*>(pocket_data(z))[c / 8] &= uint8_t(0xFF00 >> (c % 8));
        result(z);
        return true;
    }
    if (!(*static_cast<const uint8_t*>(pocket_data(b)) & 0x80)) {
        result(add_ref(shared_empty_numeric()));
        return true;
    }
    uint64_t top = n + uint64_t(io);
    unsigned type = top <= 128 ? ET_INT8 : top <= 32768 ? ET_INT16 : top <= 2147483648u ? ET_INT32 : ET_FLOAT64;
    pocket* z = pocket_alloc(type, 1, n);
    void* o = pocket_data(z);
    for (uint64_t i = 0; i < n; i++) {
        int64_t v = int64_t(i) + io;
        switch (type) {
        case ET_INT8: static_cast<int8_t*>(o)[i] = int8_t(v); break;
        case ET_INT16: static_cast<int16_t*>(o)[i] = int16_t(v); break;
        case ET_INT32: static_cast<int32_t*>(o)[i] = int32_t(v); break;
        default: static_cast<double*>(o)[i] = double(v); break;
        }
    }
    result(z);
    return true;
}

}  // namespace

int idiom_slash_iota(int query) {
    // f/⍳N: the function on the left takes / as its operator
    if (query) return idiom_default_accept() && !idiom_left_function();
    int64_t n;
    if (!(boolean_b(Larg.pocket) && (n = count_scalar()) >= 0 && compress_iota(uint64_t(n)))) general(false);
    return 0;
}

int idiom_slash_iota_rho(int query) {
    if (query) return idiom_default_accept() && !idiom_left_function();
    if (!(boolean_b(Larg.pocket) && idiom_is_array(Rarg.pocket) && pocket_rank(as_pocket(Rarg.pocket)) == 1 &&
          compress_iota(as_pocket(Rarg.pocket)->w[0])))
        general(true);
    return 0;
}
