// Results of the single-element kernels: the value in its narrowest element
// type, a shared small integer where one exists, else an argument pocket that
// nobody else holds, and only failing both a new scalar.
#include <cstring>
#include "heap.h"
#include "single.h"

static inline bool may_donate(unsigned arg_type, unsigned type) {
    return arg_type == type || (type == ET_INT8 && arg_type == ET_BOOLEAN);
}

// A pocket written in place must belong to the register alone; an array in a
// mapped file view is never written.
static inline bool sole_holder(word w) {
    if (w < SMALL_VALUE_LIMIT) return false;
    pocket* p = as_pocket(w);
    return p->ref_count == 1 && !(p->flags & FLAG_MAPPED);
}

static inline void write_value(pocket* p, unsigned type, const void* value) {
    switch (type) {
    case ET_INT8: p->w[0] = uint8_t(*static_cast<const int32_t*>(value)); break;
    case ET_INT16: p->w[0] = uint16_t(*static_cast<const int32_t*>(value)); break;
    case ET_INT32: p->w[0] = uint32_t(*static_cast<const int32_t*>(value)); break;
    case ET_FLOAT64: memcpy(p->w, value, 8); break;
    default: memcpy(p->w, value, 16); break;  // cmpx, decf_dpd
    }
}

static inline void take_donor(reg_slot& r, unsigned type, const void* value) {
    pocket* p = as_pocket(r.pocket);
    r.pocket = 0;
    r.cursor = 0;
    r.accessor = 0;
    if (type == ET_INT8 && pocket_type(p) == ET_BOOLEAN) p->flags = (p->flags & ~uint64_t(0xF00)) | (ET_INT8 << 8);
    write_value(p, type, value);
    Rslt.pocket = as_word(p);
    Rslt.accessor = 0;
}

void store_scalar_result(unsigned type, const void* value, unsigned lt, unsigned rt) {
    if (may_donate(rt, type) && sole_holder(Rarg.pocket)) return take_donor(Rarg, type, value);
    if (may_donate(lt, type) && sole_holder(Larg.pocket)) return take_donor(Larg, type, value);
    // The value is a copy on this frame: the allocation may move every pocket.
    uint8_t copy[16];
    memcpy(copy, value, type == ET_CMPX || type == ET_DECF_DPD ? 16 : type == ET_FLOAT64 ? 8 : 4);
    pocket* p = pocket_alloc(type, 0, 1);
    p->w[0] = 0;
    write_value(p, type, copy);
    Rslt.pocket = as_word(p);
    Rslt.accessor = 0;
}

void scalar_result_small_int(int32_t v, unsigned lt, unsigned rt) {
    word cache = g_root[RW_INT_CACHE];
    if (cache >= SMALL_VALUE_LIMIT && v >= g_heap.cache_lo && v <= g_heap.cache_hi) {
        pocket* c = as_pocket(cache);
        uint64_t i = uint64_t(int64_t(v) - g_heap.cache_lo);
        if (i < c->w[0] && c->w[1 + i] >= SMALL_VALUE_LIMIT) {
            Rslt.pocket = as_word(add_ref(as_pocket(c->w[1 + i])));
            Rslt.accessor = 0;
            return;
        }
    }
    store_scalar_result(ET_INT8, &v, lt, rt);
}

void scalar_result_from_decimal(const decQuad& v, unsigned lt, unsigned rt) {
    int32_t i;
    if (dq_is_whole32(v, &i)) return scalar_result_from_int(i, lt, rt);
    decQuad copy = v;
    store_scalar_result(ET_DECF_DPD, &copy, lt, rt);
}
