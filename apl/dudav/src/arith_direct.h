// The direct path of the dyadic scalar functions: the direct-loop registers,
// the shared shapes of the typed loops (extension cases, walk order, worker
// hand-off, Boolean packing) and the conversions that lay arguments out.
#pragma once
#include <cstdint>
#include <cstring>
#include "arith.h"
#include "parallel.h"

// ---- direct-loop registers (interpreter thread; read by every direct kernel) ----
// The data addresses point into the heap: they are filled after the last
// allocation of a call and are dead once the kernel returns, so the compactor
// never needs to see them.
struct direct_operand {
    uint32_t is_array;          // 1: one element per result element; 0: one element for all
    uint32_t needs_conversion;  // 1: a converted copy is made
    uint64_t converted_bytes;
    uint64_t converted_words;
    void* data;                 // element 0 in the record's conversion type
};
extern direct_operand left_operand, right_operand;
extern uint64_t result_offset;  // element (bit) offset into the result
extern uint64_t direct_count;   // result elements of this call
extern uint64_t left_offset;    // element (bit) offset into the left argument
// From this many elements, work on two arrays goes to the worker threads
// ("APL_MIN_PARALLEL"; tuned default 32768).
extern uint64_t parallel_threshold;
constexpr uint64_t PARALLEL_THRESHOLD_DEFAULT = 32768;

// The least result size that takes the direct path (tuned).
constexpr uint64_t DIRECT_PATH_MIN_COUNT = 8;

inline uint8_t* direct_result_data() { return result_accessor.data; }

// ---- the direct path (arith_direct.cpp) ----
// Whether the driver takes the direct path for this record and these arguments.
bool direct_path_applies(const scalar_kernel_record* record);
// Result in Rslt; the argument accessors have the record's conversion type and
// result_accessor its count, rank and shape.
void direct_path(const scalar_kernel_record* record);
uint64_t operand_prepare(accessor* a, direct_operand* o, word* slot);
void operands_prepare();  // both arguments, sharing one prepared array
// The result of a direct loop (words of data, of type rt, in the result
// accessor's shape) made Rslt, with room behind its data for the converted
// operands; each operand is pointed at its data, converted where needed.
// Returns the result's data. Nothing allocates after it until the loop ends.
uint8_t* direct_result_and_operands(unsigned rt, uint64_t words);
uint64_t direct_result_bytes(const accessor* a);

// Bulk conversions: all elements of the accessor's array into dst, last to first.
using bulk_convert_fn = void (*)(void* dst, accessor* a);
extern const bulk_convert_fn bulk_convert_table[ACC_TYPES][ACC_TYPES];
extern const bulk_convert_fn to_boolean_table[ACC_TYPES];

// Attaches the direct kernels to the records of both ⎕FR sets (scalar_tables_init).
void direct_kernels_install();
// One (accessor loop, direct kernel) pair: every record whose kernel is `loop` gets `direct`.
struct direct_binding {
    scalar_kernel_fn loop;
    direct_kernel_fn direct;
};
void direct_kernels_bind(const direct_binding* bindings, unsigned count);

// ---- hand-off to the worker threads ----
// The job record of parallel_run itself, so a worker is called through a
// pointer of its own type; the parameter word holds a Boolean result's
// complement mask (0 or 255).
using parallel_work = parallel_job;
// Runs w over its slices and returns when all are done (errors and overflow
// restarts of a worker reach the caller).
void direct_parallel_run(parallel_work* w);

// ---- shapes of the element-wise loops ----
// An element rule is a stateless functor type: Out operator()(L, R) const.
// It reads the tolerance registers itself when it needs them.

// Worker of an element-wise rule: its slice, walked forward.
template <class L, class R, class Out, class Op> void direct_map_worker(parallel_work* w) {
    const L* l = static_cast<const L*>(w->left);
    const R* r = static_cast<const R*>(w->right);
    Out* z = static_cast<Out*>(w->result);
    Op op;
    for (uint64_t i = 0, n = w->count; i < n; i++) z[i] = op(l[i], r[i]);
}

// The three extension cases over n elements, walked from the last to the
// first, so a result that starts where an operand no wider than it starts is
// still right.
template <class L, class R, class Out, class Op>
inline void direct_map_range(const L* l, uint32_t la, const R* r, uint32_t ra, Out* z, uint64_t n) {
    Op op;
    if (la == ra) {
        for (uint64_t i = n; i-- > 0;) z[i] = op(l[i], r[i]);
    } else if (ra) {
        const L a = l[0];
        for (uint64_t i = n; i-- > 0;) z[i] = op(a, r[i]);
    } else {
        const R b = r[0];
        for (uint64_t i = n; i-- > 0;) z[i] = op(l[i], b);
    }
}

// A whole direct kernel of an element-wise rule; with `may_split`, two arrays
// of at least parallel_threshold elements go to the workers.
template <class L, class R, class Out, class Op> inline void direct_map(bool may_split) {
    const L* l = static_cast<const L*>(left_operand.data) + (left_operand.is_array ? left_offset : 0);
    const R* r = static_cast<const R*>(right_operand.data);
    Out* z = reinterpret_cast<Out*>(direct_result_data()) + result_offset;
    uint64_t n = direct_count;
    if (may_split && left_operand.is_array && right_operand.is_array && n >= parallel_threshold) {
        parallel_work w{direct_map_worker<L, R, Out, Op>, l, sizeof(L) * 8, r, sizeof(R) * 8, z,
                        sizeof(Out) * 8, n, 0, 0, 0, 0};
        direct_parallel_run(&w);
        return;
    }
    direct_map_range<L, R, Out, Op>(l, left_operand.is_array, r, right_operand.is_array, z, n);
}

// ---- Boolean results packed from element tests ----
// A test is a stateless functor type: bool operator()(T, T) const. Bytes are
// stored as mask XOR bits, first element in the most significant bit; the
// bits after the last element of a call are always 0.

template <class T, class Test> void direct_compare_worker(parallel_work* w) {
    const T* l = static_cast<const T*>(w->left);
    const T* r = static_cast<const T*>(w->right);
    uint8_t* z = static_cast<uint8_t*>(w->result);
    const uint8_t mask = uint8_t(w->parameter);
    Test t;
    for (uint64_t i = 0, n = w->count / 8; i < n; i++, l += 8, r += 8) {
        unsigned b = 0;
        for (int k = 0; k < 8; k++) b = (b << 1) | unsigned(t(l[k], r[k]));
        z[i] = uint8_t(mask ^ b);
    }
}

template <class T, class Test> inline void direct_compare(uint8_t mask, bool may_split) {
    const uint32_t la = left_operand.is_array, ra = right_operand.is_array;
    const T* l = static_cast<const T*>(left_operand.data) + left_offset;
    const T* r = static_cast<const T*>(right_operand.data);
    uint8_t* z = direct_result_data() + result_offset / 8;
    uint64_t n = direct_count;
    Test t;
    if (n == 0) return;
    unsigned used = unsigned(result_offset % 8);
    if (used) {
        // Complete the byte an earlier call began; its leading bits stay.
        unsigned acc = unsigned(uint8_t(z[0] ^ mask) >> (8 - used));
        unsigned k = 8 - used;
        if (n < k) k = unsigned(n);
        for (unsigned j = 0; j < k; j++, r += ra) acc = (acc << 1) | unsigned(t(*l, *r));
        l += la * k;
        n -= k;
        unsigned filled = used + k;
        *z = uint8_t((mask ^ acc) << (8 - filled));
        if (filled < 8) return;
        z++;
    }
    if (may_split && la && ra && n >= parallel_threshold) {
        uint64_t whole = n & ~uint64_t(7);
        parallel_work w{direct_compare_worker<T, Test>, l, sizeof(T) * 8, r, sizeof(T) * 8, z, 1, whole, mask,
                        0, 0, 0};
        direct_parallel_run(&w);
        l += whole;
        r += whole;
        z += whole / 8;
        n -= whole;
    }
    if (la && ra) {
        for (; n >= 8; n -= 8, l += 8, r += 8) {
            unsigned b = 0;
            for (int k = 0; k < 8; k++) b = (b << 1) | unsigned(t(l[k], r[k]));
            *z++ = uint8_t(mask ^ b);
        }
    } else if (ra) {
        const T a = *l;
        for (; n >= 8; n -= 8, r += 8) {
            unsigned b = 0;
            for (int k = 0; k < 8; k++) b = (b << 1) | unsigned(t(a, r[k]));
            *z++ = uint8_t(mask ^ b);
        }
    } else {
        const T c = *r;
        for (; n >= 8; n -= 8, l += 8) {
            unsigned b = 0;
            for (int k = 0; k < 8; k++) b = (b << 1) | unsigned(t(l[k], c));
            *z++ = uint8_t(mask ^ b);
        }
    }
    if (n) {
        unsigned b = 0;
        for (unsigned k = 0; k < n; k++, l += la, r += ra) b = (b << 1) | unsigned(t(*l, *r));
        *z = uint8_t((mask ^ b) << (8 - n));
    }
}

// ---- the direct kernels of this family (arith_direct_add/bool/cmp.cpp) ----
#define DIRECT_ADD_KERNELS(X)                                                                          \
    X(plus_i8) X(plus_i16) X(plus_i32) X(plus_i32_f64) X(plus_f64) X(plus_cmpx) X(plus_dec)            \
    X(minus_i8) X(minus_i16) X(minus_i32) X(minus_i32_f64) X(minus_f64) X(minus_cmpx) X(minus_dec)     \
    X(times_i8) X(times_i16) X(times_i32) X(times_i32_f64) X(times_f64) X(times_cmpx) X(times_dec)     \
    X(max_i8) X(max_i16) X(max_i32) X(max_f64) X(max_dec)                                              \
    X(min_i8) X(min_i16) X(min_i32) X(min_f64) X(min_dec)
#define DIRECT_BOOL_KERNELS(X)                                                                         \
    X(and_bool) X(or_bool) X(nand_bool) X(nor_bool) X(less_bool) X(le_bool) X(eq_bool) X(ge_bool)      \
    X(gt_bool) X(ne_bool)
#define DIRECT_CMP_KERNELS(X)                                                                          \
    X(eq_i8) X(eq_i16) X(eq_i32) X(eq_f64) X(eq_cmpx) X(eq_dec)                                        \
    X(ne_i8) X(ne_i16) X(ne_i32) X(ne_f64) X(ne_cmpx) X(ne_dec)                                        \
    X(le_i8) X(le_i16) X(le_i32) X(le_f64) X(le_dec) X(gt_i8) X(gt_i16) X(gt_i32) X(gt_f64) X(gt_dec)  \
    X(ge_i8) X(ge_i16) X(ge_i32) X(ge_f64) X(ge_dec) X(less_i8) X(less_i16) X(less_i32) X(less_f64)    \
    X(less_dec)
#define DIRECT_KERNEL_DECLARE(name) void direct_##name();
DIRECT_ADD_KERNELS(DIRECT_KERNEL_DECLARE)
DIRECT_BOOL_KERNELS(DIRECT_KERNEL_DECLARE)
DIRECT_CMP_KERNELS(DIRECT_KERNEL_DECLARE)
#undef DIRECT_KERNEL_DECLARE
