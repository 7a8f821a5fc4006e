// Floating-point status and rounding: the sticky exception flags the scalar
// loops are judged by, the x87 save area around outside code, and rounding to
// integral values with the processor's rounding instruction where it has one.
#include "fpstatus.h"
#include <cmath>
#include <smmintrin.h>
#include "arith.h"
#include "cpufeatures.h"

// Invalid operation, division by zero and overflow.
constexpr uint32_t FP_TAKEN_FLAGS = 0x0D;

// Doubles are computed in SSE registers, but a few run-time library routines
// still use the x87 unit; its flags sit in the same bit positions and count too.
uint32_t fp_flags_take() {
    uint32_t csr = _mm_getcsr();
    uint16_t x87;
    __asm__ __volatile__("fnstsw %0" : "=am"(x87));
    uint32_t m = (csr | x87) & FP_TAKEN_FLAGS;
    if (m == 0) return 0;
    if (csr & FP_TAKEN_FLAGS) _mm_setcsr(csr & ~FP_TAKEN_FLAGS);
    if (x87 & FP_TAKEN_FLAGS) __asm__ __volatile__("fnclex");
    return m;
}

// One complete x87 state in the processor's 108-byte save format.
static uint8_t fpu_save_area[108] __attribute__((aligned(16)));

void fpu_state_save() { __asm__ __volatile__("fnsave %0" : "=m"(fpu_save_area)); }
void fpu_state_restore() { __asm__ __volatile__("frstor %0" : : "m"(fpu_save_area)); }

__attribute__((target("sse4.1"))) static double round_sse41(double x, int mode) {
    __m128d v = _mm_set_sd(x);
    switch (mode) {
    case 0: v = _mm_round_sd(v, v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); break;
    case 1: v = _mm_round_sd(v, v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); break;
    default: v = _mm_round_sd(v, v, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC); break;
    }
    return _mm_cvtsd_f64(v);
}

double round_nearest(double x) {
    if (cpu_has_sse41()) return round_sse41(x, 0);
    // From 2^52 on every double is integral; below, x − floor(x) is exact.
    if (!(std::fabs(x) < 4503599627370496.0)) return x;
    double f = std::floor(x);
    return x - f >= 0.5 ? f + 1 : f;
}

double round_floor(double x) { return cpu_has_sse41() ? round_sse41(x, 1) : std::floor(x); }
double round_ceil(double x) { return cpu_has_sse41() ? round_sse41(x, 2) : std::ceil(x); }
