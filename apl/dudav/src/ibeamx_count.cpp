// Tuning kernels on int32 vectors: the open-addressing hash (9062), the
// counting sort and grade (9086, 9087), the histogram (9032), the count of
// equal positions (9120-9135) and the census of item types (9052).
#include "ibeamx_args.h"
#include "ibeamx.h"
#include "bitcount.h"
#include "heap.h"
#include "ibeam.h"
#include "match.h"
#include "util.h"

namespace {

// A scratch vector on the temporaries stack; its pocket is re-read after any
// allocation, since the heap may move it.
struct scratch {
    temps_node node;
    scratch(unsigned type, uint64_t n) { temps_push(&node, pocket_alloc(type, 1, n)); }
    pocket* p() const { return as_pocket(node.pocket); }
    void drop() {
        temps_pop(&node);
        release_slot(&node.pocket);
    }
};

// The table size of the hash kernels: 256 slots up to 128 elements, then
// between 2c and 4c, always a power of two.
uint64_t hash_slots(uint64_t c) {
    uint64_t x = (c - 1) | 64;
    unsigned lg = 63 - unsigned(__builtin_clzll(x));
    return uint64_t(1) << (lg + 2);
}
inline uint32_t hash_of(int32_t v) { return uint32_t(v) * 0xA92D9B4Fu; }

}  // namespace

// 9062: modes 0-3 and 10-13 (the two differ only in how an empty slot is told).
void kx_hash_int32() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_scalar(l)) kx_fail(ERR_RANK, __LINE__);
    if (!kx_is(l, ET_INT8)) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (!kx_is(r, ET_INT32)) kx_fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(r) != 1) kx_fail(ERR_RANK, __LINE__);
    uint64_t c = r->w[0];
    uint64_t slots = hash_slots(c);
    scratch table(ET_INT32, slots);
    memset(pocket_data(table.p()), 0xFF, slots * 4);
    int mode = *kx_data<int8_t>(kx_left());
    if ((mode < 0 || mode > 3) && (mode < 10 || mode > 13)) kx_fail(ERR_DOMAIN, __LINE__);
    mode %= 10;
    static const unsigned result_type[4] = {ET_INT32, ET_BOOLEAN, ET_INT32, ET_INT32};
    if (mode != 2) kx_result_vector(result_type[mode], c);
    const int32_t* v = kx_data<int32_t>(kx_right());
    int32_t* t = kx_data<int32_t>(table.p());
    uint32_t mask = uint32_t(slots - 1);
    void* out = mode == 2 ? nullptr : pocket_data(as_pocket(Rslt.pocket));
    uint64_t distinct = 0;
    for (uint64_t j = 0; j < c; j++) {
        int32_t x = v[j];
        uint32_t h = hash_of(x) & mask;
        int32_t k;
        while ((k = t[h]) >= 0 && v[k] != x) h = (h + 1) & mask;
        bool first = k < 0;
        if (first) t[h] = int32_t(j), k = int32_t(j);
        switch (mode) {
        case 0: static_cast<int32_t*>(out)[j] = k; break;
        case 1: if (first) kx_set_bit(static_cast<uint8_t*>(out), j, 1); break;
        case 3: if (first) static_cast<int32_t*>(out)[distinct] = x; break;
        }
        distinct += first;
    }
    if (mode == 3) pocket_shrink_to(as_pocket(Rslt.pocket), distinct);
    table.drop();
    if (mode == 2) kx_set_result(unsigned_to_scalar(distinct));
}

namespace {

// The int32 right argument of 9086 and 9087, with its range in *lo, *hi; false
// when it is empty.
bool sort_argument(int32_t* lo, int32_t* hi) {
    kx_monadic(__LINE__);
    pocket* r = kx_right();
    if (!kx_array(r) || pocket_rank(r) != 1) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    if (r->w[0] == 0) return false;
    vector_max_min(ET_INT32, r->w[0], pocket_data(r), lo, hi);
    return true;
}

// The count table of the argument's values, lo at index 0.
void count_values(scratch& counts, int32_t lo) {
    pocket* r = kx_right();
    uint64_t n = r->w[0];
    const int32_t* v = kx_data<int32_t>(r);
    uint32_t* cnt = kx_data<uint32_t>(counts.p());
    memset(cnt, 0, counts.p()->w[0] * 4);
    for (uint64_t i = 0; i < n; i++) cnt[uint32_t(v[i]) - uint32_t(lo)]++;
}

}  // namespace

// 9086: counting sort.
void kx_counting_sort() {
    int32_t lo, hi;
    if (!sort_argument(&lo, &hi)) {
        kx_result_vector(ET_INT32, 0);
        return;
    }
    uint64_t range = uint64_t(int64_t(hi) - lo) + 1;
    scratch counts(ET_INT32, range);
    count_values(counts, lo);
    uint64_t n = kx_right()->w[0];
    kx_result_vector(ET_INT32, n);
    int32_t* out = kx_data<int32_t>(as_pocket(Rslt.pocket));
    const uint32_t* cnt = kx_data<uint32_t>(counts.p());
    for (uint64_t k = 0; k < range; k++) {
        uint32_t m = cnt[k];
        int32_t x = int32_t(uint32_t(lo) + uint32_t(k));
        for (uint32_t i = 0; i < m; i++) out[i] = x;
        out += m;
    }
    counts.drop();
}

// 9087: counting grade, stable, in the index origin.
void kx_counting_grade() {
    int32_t lo, hi;
    if (!sort_argument(&lo, &hi)) {
        kx_result_vector(ET_INT32, 0);
        return;
    }
    uint64_t range = uint64_t(int64_t(hi) - lo) + 1;
    scratch counts(ET_INT32, range);
    count_values(counts, lo);
    uint64_t n = kx_right()->w[0];
    if (n > 2147483647u) kx_fail(ERR_LIMIT, __LINE__);
    kx_result_vector(ET_INT32, n);
    uint32_t* pos = kx_data<uint32_t>(counts.p());
    uint32_t s = 0;
    for (uint64_t k = 0; k < range; k++) {
        uint32_t m = pos[k];
        pos[k] = s;
        s += m;
    }
    int32_t* out = kx_data<int32_t>(as_pocket(Rslt.pocket));
    const int32_t* v = kx_data<int32_t>(kx_right());
    int32_t io = index_origin();
    for (uint64_t i = 0; i < n; i++) out[pos[uint32_t(v[i]) - uint32_t(lo)]++] = int32_t(i) + io;
    counts.drop();
}

// 9032: how often each value ⎕IO to ⎕IO+b-1 occurs.
void kx_histogram() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_scalar(l)) kx_fail(ERR_RANK, __LINE__);
    if (!kx_array(l) || !kx_int_type(kx_type(l))) kx_fail(ERR_DOMAIN, __LINE__);
    int64_t b = kx_int_at(l, 0);
    pocket* r = kx_right();
    if (!kx_array(r) || !kx_int_type(kx_type(r))) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t n = pocket_element_count(r);
    if (b < 0) kx_fail(ERR_DOMAIN, __LINE__);
    if (b == 0 && n) kx_fail(ERR_INDEX, __LINE__);
    if (n >= (uint64_t(1) << 31)) kx_fail(ERR_NONCE, __LINE__);
    int64_t io = index_origin();
    pocket* res = kx_result_vector(ET_INT32, uint64_t(b));
    int32_t* cnt = kx_data<int32_t>(res);
    memset(cnt, 0, uint64_t(b) * 4);
    if (!n) return;
    r = kx_right();
    unsigned t = pocket_type(r);
    if (t == ET_BOOLEAN) {
        uint64_t d = bits_count(static_cast<const uint64_t*>(pocket_data(r)), 0, n);
        bool zero = d < n, one = d > 0;
        if ((zero && (0 < io || 0 >= io + b)) || (one && (1 < io || 1 >= io + b))) kx_fail(ERR_INDEX, __LINE__);
        if (one) cnt[1 - io] = int32_t(d);
        if (zero) cnt[0 - io] = int32_t(n - d);
        return;
    }
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (uint64_t i = 0; i < n; i++) {
        int64_t x = kx_int_at(r, i);
        if (x < lo) lo = x;
        if (x > hi) hi = x;
    }
    if (lo < io || hi >= io + b) kx_fail(ERR_INDEX, __LINE__);
    auto count = [&](auto* v) {
        for (uint64_t i = 0; i < n; i++) cnt[v[i] - io]++;
    };
    switch (t) {
    case ET_INT8: count(kx_data<int8_t>(r)); break;
    case ET_INT16: count(kx_data<int16_t>(r)); break;
    default: count(kx_data<int32_t>(r)); break;
    }
}

// 9120-9125 (conditional increment) and 9130-9135 (additive): equal positions.
void kx_equal_positions(int additive) {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_vector(l) || !kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (l->w[0] != r->w[0]) kx_fail(ERR_LENGTH, __LINE__);
    if (l->w[0] > 2147483647u) kx_fail(ERR_LIMIT, __LINE__);
    if (kx_type(l) != ET_INT32 || kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    const int32_t* a = kx_data<int32_t>(l);
    const int32_t* b = kx_data<int32_t>(r);
    uint64_t n = l->w[0], k = 0;
    if (additive)
        for (uint64_t i = 0; i < n; i++) k += a[i] == b[i];
    else
        for (uint64_t i = 0; i < n; i++)
            if (a[i] == b[i]) k++;
    kx_set_result(scalar_int_array(int32_t(k)));
}

// 9052: which element types the items of a nested array have.
void kx_type_census() {
    pocket* l = kx_left();
    pocket* r = kx_right();
    if (l != shared_zero() && l != shared_one()) kx_fail(ERR_NONCE, __LINE__);
    if (!kx_array(r) || pocket_kind_of(r) != KIND_NESTED_ARRAY) kx_fail(ERR_NONCE, __LINE__);
    uint32_t seen = 0;
    uint64_t n = pocket_element_count(r);
    const word* items = kx_data<word>(r);
    for (uint64_t i = 0; i < n; i++) {
        if (!is_pocket_word(items[i]) || !pocket_is_array(as_pocket(items[i]))) kx_fail(ERR_NONCE, __LINE__);
        seen |= 1u << kx_type(as_pocket(items[i]));
    }
    if (l == shared_one()) {
        kx_set_result(scalar_int_array(int32_t(seen)));
        return;
    }
    pocket* res = kx_result_vector(ET_INT8, 16);
    int8_t* d = kx_data<int8_t>(res);
    for (unsigned t = 0; t < 16; t++) d[t] = int8_t((seen >> t) & 1);
}
