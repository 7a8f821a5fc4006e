// Result and argument helpers of the tuning kernels.
#include "ibeamx_args.h"
#include "elemread.h"
#include "names.h"

pocket* kx_result(unsigned type, unsigned rank, const uint64_t* shape) {
    pocket* p = pocket_alloc_shaped(type, rank, shape);
    kx_set_result(p);
    if (type == ET_BOOLEAN) {
        uint64_t n = pocket_element_count(p);
        memset(pocket_data(p), 0, (n + 7) / 8);
    }
    return p;
}

pocket* kx_result_vector(unsigned type, uint64_t n) {
    uint64_t s[1] = {n};
    return kx_result(type, 1, s);
}

void kx_set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

void kx_shared_result(pocket* p) { kx_set_result(add_ref(p)); }

int64_t kx_int_at(pocket* p, uint64_t i) {
    unsigned t = pocket_type(p);
    if (!is_integer_type(t) || t == ET_INT64) kx_fail(ERR_DOMAIN, __LINE__);
    return element_int(pocket_data(p), t, i);
}

void kx_clear_tail_bits(uint8_t* d, uint64_t n) {
    if (n & 7) d[n >> 3] &= uint8_t(0xFF00 >> (n & 7));
}

// One reference is the register's own; a second may be the variable whose
// value is being changed, found among the current namespace's names. A
// function's constant, a value of two names or any other holder is refused.
bool kx_private(pocket* p) {
    if (p->flags & (FLAG_NO_SQUEEZE | FLAG_MAPPED | FLAG_HELD)) return false;
    if (p == shared_zero() || p == shared_one() || p == shared_empty_numeric()) return false;
    if (p->ref_count == 1) return true;
    if (p->ref_count != 2) return false;
    for (pocket* n = symtree_next(nullptr); n; n = symtree_next(n))
        if (sn_class(n) == NC_VARIABLE && sn_value(n) == as_word(p)) return true;
    return false;
}
