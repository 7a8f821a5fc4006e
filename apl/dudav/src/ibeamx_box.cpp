// Tuning kernels on bits and words: the first position of a bit (9006,
// 9007), whether a bit occurs (9027), Boolean not (9013), a bit-field copy
// (9004), elements boxed in 64-bit words and back (9010, 9011) and the
// million-element test vector (9012).
#include <cmath>
#include <cstdlib>
#include "heap.h"
#include "ibeam.h"
#include "ibeamx.h"
#include "ibeamx_args.h"
#include "util.h"

namespace {

// The tag in the high 32 bits of a boxed word of element type t (0-9).
constexpr uint32_t box_tag(unsigned t) { return t == 0 ? 0x7FF080EFu : 0x7FF0BEEFu + t * 0x10000u; }
constexpr uint64_t NESTED_MARK = 0xFFF0000000000000ull;
constexpr uint64_t ADDRESS_BITS = 0x000FFFFFFFFFFFFFull;

// The position of the first bit equal to b among n bits, n when none.
uint64_t first_bit_words(const uint8_t* d, uint64_t n, unsigned b) {
    uint64_t bytes = (n + 7) / 8, i = 0;
    uint64_t skip = b ? 0 : ~uint64_t(0);
    for (; i + 8 <= bytes; i += 8) {
        uint64_t w;
        memcpy(&w, d + i, 8);
        if (w != skip) break;
    }
    for (; i < bytes; i++) {
        uint8_t x = b ? d[i] : uint8_t(~d[i]);
        if (x) {
            uint64_t p = i * 8 + unsigned(__builtin_clz(x) - 24);
            return p < n ? p : n;
        }
    }
    return n;
}

uint64_t first_bit_bytes(const uint8_t* d, uint64_t n, unsigned b) {
    uint64_t bytes = (n + 7) / 8;
    for (uint64_t i = 0; i < bytes; i++) {
        uint8_t x = b ? d[i] : uint8_t(~d[i]);
        if (x) {
            unsigned lead = 0;
            while (!(x & (0x80 >> lead))) lead++;
            uint64_t p = i * 8 + lead;
            return p < n ? p : n;
        }
    }
    return n;
}

}  // namespace

// 9006 (by words) and 9007 (by bytes): ⎕IO + the first position of bit b.
void kx_first_bit(int bytewise) {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_array(l) || pocket_rank(l) != 1) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(l) != ET_BOOLEAN) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (r != shared_zero() && r != shared_one()) kx_fail(ERR_DOMAIN, __LINE__);
    unsigned b = r == shared_one();
    uint64_t n = l->w[0];
    const uint8_t* d = kx_data<uint8_t>(l);
    uint64_t p = bytewise ? first_bit_bytes(d, n, b) : first_bit_words(d, n, b);
    kx_set_result(unsigned_to_scalar(p + uint64_t(index_origin())));
}

// 9027: whether a Boolean vector holds the bit b.
void kx_bool_contains() {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_array(r) || pocket_rank(r) != 1) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(r) != ET_BOOLEAN) kx_fail(ERR_DOMAIN, __LINE__);
    if (!kx_scalar(l)) kx_fail(ERR_RANK, __LINE__);
    if (!kx_is(l, ET_INT8)) kx_fail(ERR_DOMAIN, __LINE__);
    int b = *kx_data<int8_t>(l);
    if (b != 0 && b != 1) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t n = r->w[0];
    bool found = first_bit_words(kx_data<uint8_t>(r), n, unsigned(b)) < n;
    kx_shared_result(found ? shared_one() : shared_zero());
}

// 9013: ~R, into R itself when a left argument other than the shared 0 asks
// for it and nothing else holds R (otherwise into a copy).
void kx_bool_not() {
    pocket* r = kx_right();
    if (!kx_is(r, ET_BOOLEAN)) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* l = kx_left();
    uint64_t n = pocket_element_count(r);
    uint8_t* d;
    if (l && l != shared_zero() && kx_private(r)) {
        move_register_to_result(Rarg);
        d = kx_data<uint8_t>(as_pocket(Rslt.pocket));
    } else {
        pocket* res = kx_result(ET_BOOLEAN, pocket_rank(r), r->w);
        d = kx_data<uint8_t>(res);
        memcpy(d, pocket_data(kx_right()), (n + 7) / 8);
    }
    for (uint64_t i = 0; i < (n + 7) / 8; i++) d[i] = uint8_t(~d[i]);
    kx_clear_tail_bits(d, n);
}

// 9004: T with n bits from bit g of S copied to bit h.
void kx_bit_field_copy() {
    if (kx_left()) kx_fail(ERR_SYNTAX, 431);
    pocket* r = kx_right();
    if (!kx_array(r) || kx_type(r) != ET_NESTED) kx_fail(ERR_DOMAIN, 432);
    if (pocket_rank(r) != 1) kx_fail(ERR_RANK, 433);
    if (r->w[0] != 3) kx_fail(ERR_LENGTH, 434);
    const word* it = kx_data<word>(r);
    auto item = [](word w) { return is_pocket_word(w) ? as_pocket(w) : nullptr; };
    pocket* t = item(it[0]);
    pocket* s = item(it[1]);
    pocket* nn = item(it[2]);
    if (!kx_is(t, ET_BOOLEAN)) kx_fail(ERR_DOMAIN, 436);
    if (pocket_rank(t) != 1) kx_fail(ERR_RANK, 437);
    if (!kx_is(s, ET_BOOLEAN)) kx_fail(ERR_DOMAIN, 438);
    if (pocket_rank(s) != 1) kx_fail(ERR_RANK, 439);
    if (!kx_array(nn) || pocket_rank(nn) != 1) kx_fail(ERR_RANK, 440);
    if (nn->w[0] != 3) kx_fail(ERR_LENGTH, 441);
    unsigned nt = kx_type(nn);
    if (!kx_int_type(nt) && nt != ET_FLOAT64) kx_fail(ERR_DOMAIN, 445);
    uint64_t v[3];
    bool negative = false;
    for (int k = 0; k < 3; k++) {
        if (nt == ET_FLOAT64) {
            double x = kx_data<double>(nn)[k];
            if (!(x >= 0 && x < 18446744073709551616.0) || x != std::floor(x)) kx_fail(ERR_DOMAIN, 453 + k);
            v[k] = uint64_t(x);
        } else {
            int64_t x = kx_int_at(nn, uint64_t(k));
            negative |= x < 0;
            v[k] = uint64_t(x);
        }
    }
    uint64_t h = v[0], g = v[1], n = v[2];
    if (negative || h > t->w[0] || n > t->w[0] - h || g > s->w[0] || n > s->w[0] - g) kx_fail(ERR_INDEX, 461);
    uint64_t tn = t->w[0];
    pocket* res = kx_result_vector(ET_BOOLEAN, tn);
    it = kx_data<word>(kx_right());
    t = as_pocket(it[0]);
    s = as_pocket(it[1]);
    memcpy(pocket_data(res), pocket_data(t), (tn + 7) / 8);
    uint8_t* o = kx_data<uint8_t>(res);
    const uint8_t* sd = kx_data<uint8_t>(s);
    for (uint64_t i = 0; i < n; i++) kx_set_bit(o, h + i, kx_bit(sd, g + i));
}

// 9010: every element as its boxed word, as float64 (left 1) or as 64 bits.
void kx_box_values() {
    pocket* l = kx_left();
    if (l && l != shared_zero() && l != shared_one()) kx_fail(ERR_DOMAIN, 756);
    bool as_float = l == shared_one();
    pocket* r = kx_right();
    if (!kx_array(r)) kx_fail(ERR_DOMAIN, __LINE__);
    unsigned rank = pocket_rank(r);
    uint64_t n = pocket_element_count(r);
    if (!as_float && rank > 14) kx_fail(ERR_RANK, 759);
    if (!as_float && n > (uint64_t(1) << 58) - 1) kx_fail(ERR_LIMIT, 760);
    unsigned t = kx_type(r);
    if (t > ET_WCHAR32)
        kx_fail(ERR_NONCE, 795);
    uint64_t shape[15];
    for (unsigned k = 0; k < rank; k++) shape[k] = r->w[k];
    shape[rank] = 64;
    pocket* res = as_float ? kx_result(ET_FLOAT64, rank, shape) : kx_result(ET_BOOLEAN, rank + 1, shape);
    r = kx_right();
    uint64_t* o = kx_data<uint64_t>(res);
    const void* d = pocket_data(r);
    for (uint64_t i = 0; i < n; i++) {
        uint64_t w;
        switch (t) {
        case ET_FLOAT64: memcpy(&w, static_cast<const double*>(d) + i, 8); break;
        case ET_NESTED: w = NESTED_MARK | (static_cast<const word*>(d)[i] & ADDRESS_BITS); break;
        case ET_BOOLEAN: w = uint64_t(box_tag(t)) << 32 | kx_bit(static_cast<const uint8_t*>(d), i); break;
        case ET_CHAR8: case ET_INT8: case ET_WCHAR8:
            w = uint64_t(box_tag(t)) << 32 | static_cast<const uint8_t*>(d)[i]; break;
        case ET_INT16: case ET_WCHAR16:
            w = uint64_t(box_tag(t)) << 32 | static_cast<const uint16_t*>(d)[i]; break;
        default: w = uint64_t(box_tag(t)) << 32 | static_cast<const uint32_t*>(d)[i]; break;
        }
        o[i] = w;
    }
}

namespace {

// The addresses that boxed words name, checked against the live pockets of
// the workspace heap (a crafted word must not reach arbitrary memory).
struct address_check {
    uint64_t* sorted;
    uint8_t* found;
    uint64_t count;
};

int compare_u64(const void* a, const void* b) {
    uint64_t x = *static_cast<const uint64_t*>(a), y = *static_cast<const uint64_t*>(b);
    return x < y ? -1 : x > y;
}

void mark_live(pocket* p, void* arg) {
    auto* c = static_cast<address_check*>(arg);
    uint64_t a = as_word(p);
    uint64_t lo = 0, hi = c->count;
    while (lo < hi) {
        uint64_t mid = (lo + hi) / 2;
        if (c->sorted[mid] < a) lo = mid + 1;
        else hi = mid;
    }
    for (; lo < c->count && c->sorted[lo] == a; lo++) c->found[lo] = 1;
}

bool addresses_live(const uint64_t* words, uint64_t n) {
    address_check c{static_cast<uint64_t*>(malloc(n * 8 + 8)), static_cast<uint8_t*>(calloc(n + 1, 1)), n};
    if (!c.sorted || !c.found) {
        free(c.sorted);
        free(c.found);
        return false;
    }
    for (uint64_t i = 0; i < n; i++) c.sorted[i] = words[i] & ADDRESS_BITS;
    qsort(c.sorted, n, 8, compare_u64);
    heap_for_each_pocket(mark_live, &c);
    bool ok = true;
    for (uint64_t i = 0; i < n && ok; i++) ok = c.found[i] && in_workspace_heap(reinterpret_cast<void*>(c.sorted[i]));
    free(c.sorted);
    free(c.found);
    return ok;
}

inline bool is_nan_word(uint64_t w) { return (w & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (w << 12); }

}  // namespace

// 9011: the array that boxed words stand for. Every word must box an element
// of the first word's type; nested words must name live pockets.
void kx_unbox_values() {
    if (kx_left()) kx_fail(ERR_SYNTAX, 845);
    pocket* r = kx_right();
    if (!kx_array(r)) kx_fail(ERR_DOMAIN, 854);
    unsigned rt = kx_type(r), rank = pocket_rank(r);
    if (rt == ET_BOOLEAN) {
        if (rank == 0) kx_fail(ERR_RANK, 850);
        if (r->w[rank - 1] != 64) kx_fail(ERR_LENGTH, 851);
        rank--;
    } else if (rt != ET_FLOAT64) {
        kx_fail(ERR_DOMAIN, 854);
    }
    uint64_t n = 1;
    for (unsigned k = 0; k < rank; k++) n *= r->w[k];
    if (n == 0) kx_fail(ERR_DOMAIN, __LINE__);
    const uint64_t* words = kx_data<uint64_t>(r);
    uint64_t first = words[0];
    unsigned t;
    if (!is_nan_word(first)) t = ET_FLOAT64;
    else if (first >> 63) t = ET_NESTED;
    else {
        t = unsigned((first >> 48) & 0xF);
        if (t > 9) kx_fail(ERR_DOMAIN, 863);
    }
    static const uint64_t low_limit[10] = {255, 1, 255, 65535, 0xFFFFFFFF, 0, 0, 255, 65535, 0xFFFFFFFF};
    for (uint64_t i = 0; i < n; i++) {
        uint64_t w = words[i];
        bool ok;
        if (t == ET_FLOAT64) ok = !is_nan_word(w);
        else if (t == ET_NESTED) ok = (w & NESTED_MARK) == NESTED_MARK;
        else ok = uint32_t(w >> 32) == box_tag(t) && (w & 0xFFFFFFFF) <= low_limit[t];
        if (!ok) kx_fail(ERR_DOMAIN, __LINE__);
    }
    uint64_t shape[15];
    for (unsigned k = 0; k < rank; k++) shape[k] = r->w[k];
    pocket* res = kx_result(t, rank, shape);
    words = kx_data<uint64_t>(kx_right());
    // after the result is made: the heap no longer moves until the copy ends
    if (t == ET_NESTED && !addresses_live(words, n)) kx_fail(ERR_DOMAIN, __LINE__);
    void* d = pocket_data(res);
    for (uint64_t i = 0; i < n; i++) {
        uint64_t w = words[i];
        switch (t) {
        case ET_FLOAT64: memcpy(static_cast<double*>(d) + i, &w, 8); break;
        case ET_NESTED: {
            pocket* item = reinterpret_cast<pocket*>(w & ADDRESS_BITS);
            static_cast<word*>(d)[i] = as_word(add_ref(item));
            break;
        }
        case ET_BOOLEAN: kx_set_bit(static_cast<uint8_t*>(d), i, unsigned(w & 1)); break;
        case ET_CHAR8: case ET_INT8: case ET_WCHAR8: static_cast<uint8_t*>(d)[i] = uint8_t(w); break;
        case ET_INT16: case ET_WCHAR16: static_cast<uint16_t*>(d)[i] = uint16_t(w); break;
        default: static_cast<uint32_t*>(d)[i] = uint32_t(w); break;
        }
    }
}

// 9012: a float64 vector of 1,000,000 elements: the first million eight-byte
// elements of R, or 3.14159 everywhere for a scalar whose first byte is 0.
// A vector too short or of another width is refused, and no NaN is stored.
void kx_million_floats() {
    constexpr uint64_t N = 1000000;
    pocket* r = kx_right();
    if (!kx_array(r)) kx_fail(ERR_DOMAIN, __LINE__);
    bool scalar = pocket_rank(r) == 0;
    if (!scalar) {
        if (pocket_element_count(r) < N) kx_fail(ERR_LENGTH, __LINE__);
        if (kx_type(r) != ET_FLOAT64) kx_fail(ERR_DOMAIN, __LINE__);
    } else if (*kx_data<uint8_t>(r) != 0) {
        kx_fail(ERR_DOMAIN, __LINE__);
    }
    pocket* res = kx_result_vector(ET_FLOAT64, N);
    double* o = kx_data<double>(res);
    if (scalar) {
        uint64_t bits = 0x400921F9F01B866Eull;
        double x;
        memcpy(&x, &bits, 8);
        for (uint64_t i = 0; i < N; i++) o[i] = x;
    } else {
        memcpy(o, pocket_data(kx_right()), N * 8);
    }
}
