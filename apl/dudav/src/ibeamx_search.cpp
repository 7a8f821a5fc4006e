// Tuning kernels of search and set work on small integers and characters:
// presence maps, range maps, the merge of sorted vectors, the lazy hash, the
// view of a hash table, histograms of int8 and the nub sieve.
#include "heap.h"
#include "ibeam.h"
#include "ibeamx.h"
#include "ibeamx_args.h"
#include "match.h"
#include "util.h"

namespace {

// A temporary array registered through its own node, which lives inside the struct, so a scratch
// must stay where it was built. There is no destructor: the kernel has to call drop when its work
// is done, and with two of them the later one goes first, as in kx_partners. Data addresses are
// asked for through the node each time. The kernels take such pointers again after a later
// allocation rather than keep the ones they had, and changes here should hold to that order.
struct scratch {
    temps_node node;
    scratch(unsigned type, uint64_t n) { temps_push(&node, pocket_alloc(type, 1, n)); }
    pocket* p() const { return as_pocket(node.pocket); }
    template <class T> T* data() const { return kx_data<T>(p()); }
    void drop() {
        temps_pop(&node);
        release_slot(&node.pocket);
    }
};

// Values of one- and two-byte types as unsigned map indices.
inline uint32_t map_index(pocket* p, uint64_t i) {
    switch (kx_bytes(pocket_type(p))) {
    // Signed elements are read by bit pattern, so int8 -1 becomes index 255 and int16 -1 becomes
    // 65535. No index is negative, and each fits the size given by map_size.
    case 1: return kx_data<uint8_t>(p)[i];
    case 2: return kx_data<uint16_t>(p)[i];
    default: return kx_bit(kx_data<uint8_t>(p), i);
    }
}
// One- or two-byte elements (Boolean counts as one byte wide here).
inline bool narrow_type(unsigned t) {
    return t == ET_BOOLEAN || t == ET_CHAR8 || t == ET_INT8 || t == ET_WCHAR8 || t == ET_INT16 || t == ET_WCHAR16;
}
inline uint64_t map_size(unsigned t) { return kx_bytes(t) == 2 ? 65536 : 256; }

// Rounds up to a power of two that is at least twice c, with 256 as the floor, so a probe in a
// table of c values meets an empty slot and stops. For c = 100, x is 99, its top bit is bit 6, and
// the result is 1 << 8 = 256; for c = 129 the top bit is bit 7 and the result is 512.
uint64_t hash_slots(uint64_t c) {
    uint64_t x = (c - 1) | 64;
    return uint64_t(1) << (63 - unsigned(__builtin_clzll(x)) + 2);
}
// The unsigned multiply wraps modulo 2^32 instead of overflowing. As the factor is odd, two values
// that differ in the low bits kept by a power-of-two mask start at different slots.
inline uint32_t hash_of(int32_t v) { return uint32_t(v) * 0xA92D9B4Fu; }

// The fixed table of 9015, outside the workspace.
uint8_t int16_member_table[65536];

}  // namespace

// 9015: left ∊ right on int16 arrays.
void kx_member_int16() {
    pocket* l = kx_left();
    if (!l || !kx_is(l, ET_INT16)) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (!kx_is(r, ET_INT16)) kx_fail(ERR_DOMAIN, __LINE__);
    // The table outlives the call, so the marks left by the previous right argument must be
    // cleared first, or they would count as members now.
    memset(int16_member_table, 0, sizeof int16_member_table);
    uint64_t c = pocket_element_count(r);
    // Marking and testing both read the elements as unsigned 16-bit, so -5 marks and later tests
    // the same cell, 65531.
    for (uint64_t i = 0; i < c; i++) int16_member_table[kx_data<uint16_t>(r)[i]] = 1;
    pocket* res = kx_result(ET_BOOLEAN, pocket_rank(l), l->w);
    l = kx_left();
    uint64_t n = pocket_element_count(l);
    uint8_t* o = kx_data<uint8_t>(res);
    for (uint64_t i = 0; i < n; i++)
        if (int16_member_table[kx_data<uint16_t>(l)[i]]) kx_set_bit(o, i, 1);
}

// 9018: index-of by merging two ascending vectors; an argument out of order
// is refused rather than answered wrongly.
void kx_sorted_index_of() {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_vector(l) || !kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(l) != kx_type(r)) kx_fail(ERR_DOMAIN, __LINE__);
    // Both an index and the miss value, which is the left length itself, must fit an int32 result.
    if (l->w[0] > 2147483647u) kx_fail(ERR_LIMIT, __LINE__);
    unsigned t = kx_type(l);
    if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t nl = l->w[0], nr = r->w[0];
    // Only a strict descent is refused; equal neighbours are allowed on both sides.
    for (uint64_t i = 1; i < nl; i++)
        if (kx_int_at(l, i) < kx_int_at(l, i - 1)) kx_fail(ERR_DOMAIN, __LINE__);
    for (uint64_t i = 1; i < nr; i++)
        if (kx_int_at(r, i) < kx_int_at(r, i - 1)) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* res = kx_result_vector(ET_INT32, nr);
    l = kx_left();
    r = kx_right();
    int32_t* o = kx_data<int32_t>(res);
    // p moves forward only, which is right because the right side ascends too: whatever was passed
    // for one value is also too small for the next. It stops at the first of equal left elements.
    // With left 2 4 4 7 and right 1 4 4 8 the answers are 4 1 1 4, where 4 is the length and means
    // not found, whatever the index origin.
    uint64_t p = 0;
    for (uint64_t j = 0; j < nr; j++) {
        int64_t x = kx_int_at(r, j);
        while (p < nl && kx_int_at(l, p) < x) p++;
        o[j] = int32_t(p < nl && kx_int_at(l, p) == x ? p : nl);
    }
}

// 9029, 9030, 9031: left ⍳ right through a table of the narrow values.
void kx_small_index_of(int) {
    pocket* l = kx_left();
    pocket* r = kx_right();
    if (!l || !r) kx_fail(ERR_SYNTAX, __LINE__);
    if (!kx_vector(l)) kx_fail(ERR_RANK, __LINE__);
    if (!narrow_type(kx_type(l))) kx_fail(ERR_DOMAIN, __LINE__);
    if (!kx_array(r) || !narrow_type(kx_type(r))) kx_fail(ERR_DOMAIN, __LINE__);
    // Characters and numbers would share table cells, a character of code 65 and the number 65 for
    // instance, so a mix of the two is refused before the table is built.
    bool lc = element_type_table[kx_type(l)].class_bits & ETC_CHAR;
    bool rc = element_type_table[kx_type(r)].class_bits & ETC_CHAR;
    if (lc != rc) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t nl = l->w[0];
    int64_t io = index_origin();
    int64_t miss = int64_t(nl) + io;
    // The miss value is the largest result possible, so it alone picks the narrowest type. With
    // origin 1, a left side of 126 elements has miss value 127 and gives int8, while 127 elements
    // give 128 and so int16.
    unsigned t = miss < 128 ? ET_INT8 : miss < 32768 ? ET_INT16 : ET_INT32;
    scratch table(ET_INT32, 65536);
    int32_t* tab = table.data<int32_t>();
    // Each cell starts as the miss value, so the lookup below needs no separate test for absent
    // keys.
    for (uint64_t i = 0; i < 65536; i++) tab[i] = int32_t(miss);
    pocket* res = kx_result(t, pocket_rank(kx_right()), kx_right()->w);
    l = kx_left();
    r = kx_right();
    tab = table.data<int32_t>();
    // signed numbers index by value, so -1 in int8 and int16 is the same key
    auto key = [](pocket* p, uint64_t i) -> uint32_t {
        unsigned ty = pocket_type(p);
        if (ty == ET_INT8) return uint16_t(int16_t(kx_data<int8_t>(p)[i]));
        return map_index(p, i);
    };
    // Runs backwards so that the earliest of equal elements is written last and stays. For left 5
    // 7 5 with origin 1, the cell of 5 gets 3 and then 1.
    for (uint64_t i = nl; i-- > 0;) tab[key(l, i)] = int32_t(i + uint64_t(io));
    uint64_t n = pocket_element_count(r);
    for (uint64_t i = 0; i < n; i++) {
        int32_t v = tab[key(r, i)];
        if (t == ET_INT8) kx_data<int8_t>(res)[i] = int8_t(v);
        else if (t == ET_INT16) kx_data<int16_t>(res)[i] = int16_t(v);
        else kx_data<int32_t>(res)[i] = v;
    }
    table.drop();
}

// 9034: ∪ of one- or two-byte elements through a presence map.
void kx_unique_presence() {
    kx_monadic(__LINE__);
    pocket* r = kx_right();
    if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    unsigned t = kx_type(r);
    if (!narrow_type(t) || t == ET_BOOLEAN) kx_fail(ERR_NONCE, __LINE__);
    uint64_t n = r->w[0];
    scratch map(ET_INT8, map_size(t));
    memset(map.data<uint8_t>(), 1, map_size(t));
    // The result is allocated for the case that all elements differ and is cut to the k kept ones
    // at the end. Elements are kept in order of first appearance.
    pocket* res = kx_result_vector(t, n);
    r = kx_right();
    uint8_t* m = map.data<uint8_t>();
    uint64_t k = 0, size = kx_bytes(t);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t x = map_index(r, i);
        if (m[x]) {
            m[x] = 0;
            memcpy(kx_data<char>(res) + k * size, kx_data<char>(r) + i * size, size);
            k++;
        }
    }
    pocket_shrink_to(res, k);
    map.drop();
}

// 9053, 9054: per distinct key, the number of distinct partners.
void kx_partners(int) {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_vector(l) || !kx_vector(r)) kx_fail(ERR_NONCE, __LINE__);
    if (l->w[0] != r->w[0]) kx_fail(ERR_LENGTH, __LINE__);
    unsigned lt = kx_type(l), rt = kx_type(r);
    // One side may have two-byte elements but not both, which bounds the pair map at 65536 * 256
    // cells, one byte each.
    if ((lt != ET_INT8 && lt != ET_INT16) || !narrow_type(rt) || rt == ET_BOOLEAN ||
        (kx_bytes(lt) == 2 && kx_bytes(rt) == 2))
        kx_fail(ERR_NONCE, __LINE__);
    uint64_t n = l->w[0], keys = map_size(lt), vals = map_size(rt);
    scratch pairs(ET_INT8, keys * vals);
    memset(pairs.data<uint8_t>(), 0, keys * vals);
    scratch seen(ET_INT32, keys);
    int32_t* order = seen.data<int32_t>();
    pocket* res_tmp = pocket_alloc_matrix(ET_INT32, n, 2);
    // Made the current result at once; from here on the matrix is reached through Rslt.
    kx_set_result(res_tmp);
    l = kx_left();
    r = kx_right();
    uint8_t* pm = pairs.data<uint8_t>();
    order = seen.data<int32_t>();
    // All bytes 0xFF make each int32 -1, the sign that a key has no row yet.
    memset(order, 0xFF, keys * 4);
    int32_t* o = kx_data<int32_t>(as_pocket(Rslt.pocket));
    uint64_t k = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t key = map_index(l, i), v = map_index(r, i);
        if (order[key] < 0) {
            order[key] = int32_t(k);
            // The key is written as its map index, so int8 -1 appears as 255. Rows follow the
            // first appearance of their keys.
            o[2 * k] = int32_t(key);
            o[2 * k + 1] = 0;
            k++;
        }
        uint8_t& cell = pm[uint64_t(key) * vals + v];
        // A pair raises the count of its key only when its cell is first marked. Keys 1 1 1 2 with
        // partners 5 5 6 5 give the rows 1 2 and 2 1.
        if (!cell) cell = 1, o[2 * order[key] + 1]++;
    }
    pocket_shrink_rows(as_pocket(Rslt.pocket), k);
    seen.drop();
    pairs.drop();
}

// 9104: left ∊ right on int32 vectors through a map of the value range.
void kx_member_range() {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_vector(l) || !kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(l) != ET_INT32 || kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t nl = l->w[0], nr = r->w[0];
    pocket* res = kx_result_vector(ET_BOOLEAN, nl);
    // With an empty side there is no range to measure, so the result goes back just as it was
    // allocated. The loop at the end writes only 1 bits and likewise leaves the others as they
    // came.
    if (!nl || !nr) return;
    int32_t lo = 0, hi = 0, lo2, hi2;
    vector_max_min(ET_INT32, nr, pocket_data(kx_right()), &lo, &hi);
    vector_max_min(ET_INT32, nl, pocket_data(kx_left()), &lo2, &hi2);
    // The map must cover both vectors, because left values index it without a bounds test.
    lo = lo2 < lo ? lo2 : lo;
    hi = hi2 > hi ? hi2 : hi;
    // The difference is taken in 64 bits since hi - lo can exceed int32. The full int32 span gives
    // 2^32 cells, so memory grows with the spread of the values and not with their number.
    uint64_t range = uint64_t(int64_t(hi) - lo) + 1;
    scratch map(ET_INT8, range);
    uint8_t* m = map.data<uint8_t>();
    memset(m, 0, range);
    res = as_pocket(Rslt.pocket);
    const int32_t* a = kx_data<int32_t>(kx_left());
    const int32_t* b = kx_data<int32_t>(kx_right());
    // Unsigned subtraction gives the right offset even when the signed one would overflow: with lo
    // = -5, the value 3 goes to cell 8.
    for (uint64_t i = 0; i < nr; i++) m[uint32_t(b[i]) - uint32_t(lo)] = 1;
    uint8_t* o = kx_data<uint8_t>(res);
    for (uint64_t i = 0; i < nl; i++)
        if (m[uint32_t(a[i]) - uint32_t(lo)]) kx_set_bit(o, i, 1);
    map.drop();
}

// 9110: ⍳⍨ (origin 0) through a map of the value range, by method 0, 1 or 2.
void kx_first_occurrence() {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_scalar(l) || !kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (!kx_is(l, ET_INT8) || kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    int method = *kx_data<int8_t>(l);
    if (method < 0 || method > 2) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t n = r->w[0];
    pocket* res = kx_result_vector(ET_INT32, n);
    if (!n) return;
    int32_t lo, hi;
    vector_max_min(ET_INT32, n, pocket_data(kx_right()), &lo, &hi);
    uint64_t range = uint64_t(int64_t(hi) - lo) + 1;
    scratch map(ET_INT32, range);
    int32_t* m = map.data<int32_t>();
    res = as_pocket(Rslt.pocket);
    const int32_t* v = kx_data<int32_t>(kx_right());
    int32_t* o = kx_data<int32_t>(res);
    if (method == 0) {
        // The map is not cleared here. That works because the second loop reads only cells this
        // one has written, both going over the same vector. Going backwards leaves the first
        // index: 7 9 7 has lo 7, cell 0 gets 2 and then 0, and the result is 0 1 0.
        for (uint64_t i = n; i-- > 0;) m[uint32_t(v[i]) - uint32_t(lo)] = int32_t(i);
        for (uint64_t i = 0; i < n; i++) o[i] = m[uint32_t(v[i]) - uint32_t(lo)];
    } else {
        // Methods 1 and 2 share this path: one forward pass over a map of -1, where a value's
        // first index is stored and then repeated for later equals.
        memset(m, 0xFF, range * 4);
        for (uint64_t i = 0; i < n; i++) {
            int32_t& e = m[uint32_t(v[i]) - uint32_t(lo)];
            if (e < 0) e = int32_t(i);
            o[i] = e;
        }
    }
    map.drop();
}

// 9111: the hash table of an int32 vector, of the default size or of s slots
// (refused when it cannot hold the distinct values, which would probe for ever).
void kx_hash_view() {
    pocket* r = kx_right();
    if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* l = kx_left();
    uint64_t slots;
    bool modulo = false;
    if (l) {
        if (!kx_scalar(l)) kx_fail(ERR_RANK, __LINE__);
        unsigned t = kx_type(l);
        if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
        int64_t s = kx_int_at(l, 0);
        if (s <= 0) kx_fail(ERR_DOMAIN, __LINE__);
        slots = uint64_t(s);
        // A given size need not be a power of two, so the start slot is found by remainder instead
        // of by mask.
        modulo = true;
    } else {
        slots = hash_slots(r->w[0]);
    }
    uint64_t n = r->w[0];
    pocket* res = kx_result_vector(ET_INT32, slots);
    int32_t* t = kx_data<int32_t>(res);
    // An empty slot holds -1; a used one holds the index in the right argument where its value
    // first occurs.
    memset(t, 0xFF, slots * 4);
    const int32_t* v = kx_data<int32_t>(kx_right());
    uint64_t used = 0;
    for (uint64_t j = 0; j < n; j++) {
        if (used == slots) {
            // a full table takes no new value and a probe for one would not end
            bool found = false;
            // Repeats of stored values still pass when the table is full. With 2 slots, 5 6 5
            // succeeds and 5 6 7 ends in the length error.
            for (uint64_t z = 0; z < slots && !found; z++) found = v[t[z]] == v[j];
            if (!found) kx_fail(ERR_LENGTH, __LINE__);
            continue;
        }
        uint32_t h = hash_of(v[j]);
        uint64_t s = modulo ? h % slots : h & (slots - 1);
        while (t[s] >= 0 && v[t[s]] != v[j]) s = s + 1 == slots ? 0 : s + 1;
        if (t[s] < 0) t[s] = int32_t(j), used++;
    }
}

// 9112: counts of the 256 int8 values.
void kx_histogram_int8() {
    pocket* r = kx_right();
    if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(r) != ET_INT8) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* l = kx_left();
    if (l) {
        if (!kx_scalar(l)) kx_fail(ERR_RANK, __LINE__);
        if (!kx_is(l, ET_INT8)) kx_fail(ERR_DOMAIN, __LINE__);
        int m = *kx_data<int8_t>(l);
        if (m < 0 || m > 2) kx_fail(ERR_DOMAIN, __LINE__);
    }
    pocket* res = kx_result_vector(ET_INT32, 256);
    int32_t* o = kx_data<int32_t>(res);
    memset(o, 0, 1024);
    r = kx_right();
    // Adding 128 moves -128..127 to 0..255, so the counts are in ascending order of value, the
    // layout kx_unhistogram reads.
    for (uint64_t i = 0; i < r->w[0]; i++) o[kx_data<int8_t>(r)[i] + 128]++;
}

// 9113: sorted int8 values from their 256 counts.
void kx_unhistogram() {
    kx_monadic(__LINE__);
    pocket* r = kx_right();
    if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    if (r->w[0] != 256) kx_fail(ERR_LENGTH, __LINE__);
    uint64_t total = 0;
    for (int i = 0; i < 256; i++) {
        int32_t c = kx_data<int32_t>(r)[i];
        // A negative count must be stopped here: as an unsigned length in the memset below it
        // would be enormous. With all counts checked, the sum of 256 of them cannot overflow 64
        // bits.
        if (c < 0) kx_fail(ERR_DOMAIN, __LINE__);
        total += uint64_t(c);
    }
    pocket* res = kx_result_vector(ET_INT8, total);
    int8_t* o = kx_data<int8_t>(res);
    r = kx_right();
    for (int i = 0; i < 256; i++) {
        int32_t c = kx_data<int32_t>(r)[i];
        // Cell i stands for the value i - 128, so going up through the cells writes the values
        // already sorted. A zero count writes nothing.
        memset(o, i - 128, uint64_t(c));
        o += c;
    }
}

// 9114: an int32 vector without its elements equal to a value.
void kx_without_value() {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_vector(l) || !kx_array(r) || pocket_rank(r) != 0) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(l) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    if (!kx_int_type(kx_type(r))) kx_fail(ERR_DOMAIN, __LINE__);
    // Held in 64 bits and compared at that width, so a value outside the int32 range equals no
    // element and is not cut down to one that might.
    int64_t v = kx_int_at(r, 0);
    uint64_t n = l->w[0], k = 0;
    pocket* res = kx_result_vector(ET_INT32, n);
    const int32_t* a = kx_data<int32_t>(kx_left());
    int32_t* o = kx_data<int32_t>(res);
    for (uint64_t i = 0; i < n; i++)
        if (a[i] != v) o[k++] = a[i];
    pocket_shrink_to(res, k);
}

// 9115: left ∊ right, hashing the right argument only as far as needed.
void kx_member_lazy() {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_vector(l) || !kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(l) != ET_INT32 || kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t nl = l->w[0], nr = r->w[0];
    // hash_slots subtracts one from an unsigned count, so an empty right side is passed as 1.
    uint64_t slots = hash_slots(nr ? nr : 1);
    scratch table(ET_INT32, slots);
    memset(table.data<int32_t>(), 0xFF, slots * 4);
    pocket* res = kx_result_vector(ET_BOOLEAN, nl);
    int32_t* t = table.data<int32_t>();
    const int32_t* a = kx_data<int32_t>(kx_left());
    const int32_t* b = kx_data<int32_t>(kx_right());
    uint8_t* o = kx_data<uint8_t>(res);
    uint32_t mask = uint32_t(slots - 1);
    // The table holds the distinct values of b[0] up to b[inserted - 1], and this carries over
    // from one left element to the next. An element is looked up first; only on a miss are more
    // right values inserted, until one equals it or none are left. For left 4 4 9 and right 1 4 7,
    // the first 4 inserts 1 and 4, the second is found at once, and 9 inserts 7 and fails.
    uint64_t inserted = 0;
    for (uint64_t i = 0; i < nl; i++) {
        int32_t e = a[i];
        uint32_t h = hash_of(e) & mask;
        while (t[h] >= 0 && b[t[h]] != e) h = (h + 1) & mask;
        bool found = t[h] >= 0;
        while (!found && inserted < nr) {
            int32_t x = b[inserted];
            uint32_t g = hash_of(x) & mask;
            while (t[g] >= 0 && b[t[g]] != x) g = (g + 1) & mask;
            // A repeated right value finds its earlier slot and takes no new one, but it still
            // counts as inserted.
            if (t[g] < 0) t[g] = int32_t(inserted);
            inserted++;
            found = x == e;
        }
        if (found) kx_set_bit(o, i, 1);
    }
    table.drop();
}

// 9116: the nub sieve of int8 or int16 values.
void kx_nub_sieve() {
    pocket* r = kx_right();
    if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    unsigned t = kx_type(r);
    if (t != ET_INT8 && t != ET_INT16) kx_fail(ERR_NONCE, __LINE__);
    uint64_t n = r->w[0];
    scratch map(ET_INT8, map_size(t));
    memset(map.data<uint8_t>(), 1, map_size(t));
    pocket* res = kx_result_vector(ET_BOOLEAN, n);
    r = kx_right();
    uint8_t* m = map.data<uint8_t>();
    uint8_t* o = kx_data<uint8_t>(res);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t x = map_index(r, i);
        // The cell is cleared on first sight, so only the first of equal values gets a bit: 5 3 5
        // gives 1 1 0.
        if (m[x]) m[x] = 0, kx_set_bit(o, i, 1);
    }
    map.drop();
}
