// The int32 kernels of + − × that give up on the first signed overflow and
// restart the scalar function one type wider: the array kernels of the int32
// element routines and the single-value operations of the generic loops;
// eight lanes at a time where the processor has AVX2.
#include "kernels.h"
#include "arith.h"
#include "int32_lanes.h"

namespace {

enum op_kind { OP_ADD, OP_SUB, OP_MUL };

template <op_kind O> inline bool overflows(int32_t a, int32_t b, int32_t* z) {
    if constexpr (O == OP_ADD) return __builtin_add_overflow(a, b, z);
    if constexpr (O == OP_SUB) return __builtin_sub_overflow(a, b, z);
    return __builtin_mul_overflow(a, b, z);
}

// The wrapped value is stored before the restart, as the element routines expect.
template <op_kind O> inline void step(int32_t a, int32_t b, int32_t* z) {
    if (__builtin_expect(overflows<O>(a, b, z), 0)) scalar_overflow_restart();
}

// Elements count−1 down to 0: whole passes of eight, then the rest by falling
// into the same unrolled sequence at the step that leaves exactly k.
template <op_kind O, class GetA, class GetB>
inline void run_down(uint64_t count, GetA a, GetB b, int32_t* z) {
    uint64_t k = count;
    while (k >= 8) {
        k--; step<O>(a(k), b(k), &z[k]);
        k--; step<O>(a(k), b(k), &z[k]);
        k--; step<O>(a(k), b(k), &z[k]);
        k--; step<O>(a(k), b(k), &z[k]);
        k--; step<O>(a(k), b(k), &z[k]);
        k--; step<O>(a(k), b(k), &z[k]);
        k--; step<O>(a(k), b(k), &z[k]);
        k--; step<O>(a(k), b(k), &z[k]);
    }
    switch (k) {
    case 7: k--; step<O>(a(k), b(k), &z[k]); [[fallthrough]];
    case 6: k--; step<O>(a(k), b(k), &z[k]); [[fallthrough]];
    case 5: k--; step<O>(a(k), b(k), &z[k]); [[fallthrough]];
    case 4: k--; step<O>(a(k), b(k), &z[k]); [[fallthrough]];
    case 3: k--; step<O>(a(k), b(k), &z[k]); [[fallthrough]];
    case 2: k--; step<O>(a(k), b(k), &z[k]); [[fallthrough]];
    case 1: k--; step<O>(a(k), b(k), &z[k]); [[fallthrough]];
    default: break;
    }
}

// The AVX2 blocks first, then the element loop over the tail.
template <op_kind O, int32_lanes::form F>
inline bool lanes_first(uint64_t count, const int32_t* l, const int32_t* r, int32_t* z) {
    if (count < int32_lanes::FROM || !int32_lanes::available()) return false;
    constexpr int32_lanes::op L = O == OP_ADD ? int32_lanes::ADD : O == OP_SUB ? int32_lanes::SUB : int32_lanes::MUL;
    uint64_t done = 0;
    if (int32_lanes::run<L, F>(count, l, r, z, &done)) scalar_overflow_restart();
    for (uint64_t i = done; i < count; i++) step<O>(F == int32_lanes::LEFT_SINGLE ? *l : l[i],
                                                    F == int32_lanes::RIGHT_SINGLE ? *r : r[i], &z[i]);
    return true;
}

}  // namespace

void int32_add_arrays(uint64_t count, const int32_t* left, const int32_t* right, int32_t* result) {
    if (lanes_first<OP_ADD, int32_lanes::BOTH>(count, left, right, result)) return;
    run_down<OP_ADD>(count, [left](uint64_t i) { return left[i]; }, [right](uint64_t i) { return right[i]; }, result);
}
void int32_add_scalar_array(uint64_t count, int32_t value, const int32_t* array, int32_t* result) {
    if (lanes_first<OP_ADD, int32_lanes::LEFT_SINGLE>(count, &value, array, result)) return;
    run_down<OP_ADD>(count, [value](uint64_t) { return value; }, [array](uint64_t i) { return array[i]; }, result);
}
void int32_sub_arrays(uint64_t count, const int32_t* left, const int32_t* right, int32_t* result) {
    if (lanes_first<OP_SUB, int32_lanes::BOTH>(count, left, right, result)) return;
    run_down<OP_SUB>(count, [left](uint64_t i) { return left[i]; }, [right](uint64_t i) { return right[i]; }, result);
}
void int32_sub_array_scalar(uint64_t count, const int32_t* left, int32_t value, int32_t* result) {
    if (lanes_first<OP_SUB, int32_lanes::RIGHT_SINGLE>(count, left, &value, result)) return;
    run_down<OP_SUB>(count, [left](uint64_t i) { return left[i]; }, [value](uint64_t) { return value; }, result);
}
void int32_sub_scalar_array(uint64_t count, int32_t value, const int32_t* right, int32_t* result) {
    if (lanes_first<OP_SUB, int32_lanes::LEFT_SINGLE>(count, &value, right, result)) return;
    run_down<OP_SUB>(count, [value](uint64_t) { return value; }, [right](uint64_t i) { return right[i]; }, result);
}
void int32_mul_arrays(uint64_t count, const int32_t* left, const int32_t* right, int32_t* result) {
    if (lanes_first<OP_MUL, int32_lanes::BOTH>(count, left, right, result)) return;
    run_down<OP_MUL>(count, [left](uint64_t i) { return left[i]; }, [right](uint64_t i) { return right[i]; }, result);
}
void int32_mul_scalar_array(uint64_t count, int32_t value, const int32_t* array, int32_t* result) {
    if (lanes_first<OP_MUL, int32_lanes::LEFT_SINGLE>(count, &value, array, result)) return;
    run_down<OP_MUL>(count, [value](uint64_t) { return value; }, [array](uint64_t i) { return array[i]; }, result);
}

int32_t int32_add_checked(int32_t a, int32_t b) {
    int32_t z;
    step<OP_ADD>(a, b, &z);
    return z;
}
int32_t int32_sub_checked(int32_t a, int32_t b) {
    int32_t z;
    step<OP_SUB>(a, b, &z);
    return z;
}
int32_t int32_mul_checked(int32_t a, int32_t b) {
    int32_t z;
    step<OP_MUL>(a, b, &z);
    return z;
}
