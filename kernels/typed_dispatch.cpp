// The typed dispatch of + − ×: picks the element kernel for the exact pair of
// argument types and the way they extend, builds the result in the narrowest
// type, and tries once more one type wider when the kernel overflows.
#include "kernels.h"
#include <xmmintrin.h>
#include "arith.h"
#include "arith_direct.h"
#include "heap.h"
#include "parallel.h"
#include "root.h"

namespace {

constexpr uint32_t MXCSR_OVERFLOW = 8;

// A worker's slice runs the kernel of the table entry in the parameter word.
// The kernel clears the overflow flag on entry and reports it by its answer:
// the flag is raised again, together with one an earlier slice of the same
// thread left, so the run hands it to the caller.
void kernel_slice(parallel_job* job) {
    uint32_t before = _mm_getcsr() & MXCSR_OVERFLOW;
    uint32_t status = kernel_descriptor_table[job->parameter].kernel(job->count, job->left, job->right, job->result);
    if (status | before) _mm_setcsr(_mm_getcsr() | MXCSR_OVERFLOW);
}

// Two arrays with a float64 side (so a float64 result, tested by the
// overflow flag alone) go to the workers from the same size as the direct
// loops; integer slots stop at their first overflow and stay here.
uint32_t run_kernel(unsigned index, unsigned form, unsigned lt, unsigned rt, uint64_t n, const void* l,
                    const void* r, void* z) {
    const kernel_descriptor& k = kernel_descriptor_table[index];
    if (form != KF_VV || n < parallel_threshold || (lt != ET_FLOAT64 && rt != ET_FLOAT64))
        return k.kernel(n, l, r, z);
    auto bits = [](unsigned t) { return uint64_t(element_type_table[t].bytes) * 8; };
    parallel_job job{kernel_slice, l, bits(lt), r, bits(rt), z, 64, n, index, 0, 0, 0};
    _mm_setcsr(_mm_getcsr() & ~MXCSR_OVERFLOW);
    parallel_run(&job);
    uint32_t csr = _mm_getcsr();
    if (!(csr & MXCSR_OVERFLOW)) return 0;
    _mm_setcsr(csr & ~MXCSR_OVERFLOW);
    return MXCSR_OVERFLOW;
}

}  // namespace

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
        unsigned index = kernel_table_index(code, form, attempt, lt, rt);
        const kernel_descriptor& k = kernel_descriptor_table[index];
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
        if (run_kernel(index, form, lt, rt, n, l, r, pocket_data(z)) == 0) return 1;
        release_register(Rslt);
    }
    signal_error(ERR_DOMAIN, 0, 0, "arith_su", 416);
}
