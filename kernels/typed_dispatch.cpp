// The typed dispatch of + − ×: picks the element kernel for the exact pair of
// argument types and the way they extend, builds the result in the narrowest
// type, and tries once more one type wider when the kernel overflows.
#include "kernels.h"
#include "arith.h"
#include "heap.h"
#include "root.h"

int typed_kernel_dispatch(unsigned code) {
    unsigned lt = left_accessor.source_type, rt = right_accessor.source_type;
    if (lt < ET_INT8 || lt > ET_FLOAT64 || rt < ET_INT8 || rt > ET_FLOAT64) return 0;
    if (!is_pocket_word(Larg.pocket) || !is_pocket_word(Rarg.pocket)) return 0;
    if (pocket_kind_of(as_pocket(Larg.pocket)) != KIND_SIMPLE_ARRAY ||
        pocket_kind_of(as_pocket(Rarg.pocket)) != KIND_SIMPLE_ARRAY)
        return 0;
    unsigned form;
    const accessor* donor;
    if (left_accessor.count == 1 && right_accessor.count != 1) {
        form = KF_SV;
        donor = &right_accessor;
    } else if (right_accessor.count == 1 && left_accessor.count != 1) {
        form = KF_VS;
        donor = &left_accessor;
    } else {
        form = KF_VV;
        donor = right_accessor.rank > left_accessor.rank ? &right_accessor : &left_accessor;
    }
    for (unsigned attempt = 0; attempt < 2; attempt++) {
        const kernel_descriptor& k = kernel_descriptor_table[kernel_table_index(code, form, attempt, lt, rt)];
        // Under ⎕FR 1287 these functions give decimals, never float64.
        if (k.result_type == ET_FLOAT64 && float_representation == 1287) return 0;
        if (!k.kernel) continue;
        release_register(Rslt);
        uint64_t n = donor->count;
        unsigned rank = donor->rank;
        pocket* z = pocket_alloc(unsigned(k.result_type), rank, n);
        for (unsigned a = 0; a < rank; a++) z->w[a] = donor->shape[a];
        Rslt.pocket = as_word(z);
        // The allocation may have moved the arguments: their addresses come after it.
        const void* l = pocket_data(as_pocket(Larg.pocket));
        const void* r = pocket_data(as_pocket(Rarg.pocket));
        if (k.kernel(n, l, r, pocket_data(z)) == 0) return 1;
        release_register(Rslt);
    }
    signal_error(ERR_DOMAIN, 0, 0, "arith_su", 416);
}
