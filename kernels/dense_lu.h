// The blocked float64 elimination behind ⌹: the same scaled partial pivoting
// and singularity tests as the element-generic solver, computed panel by panel
// so that the bulk of the work is a cache-friendly matrix product.
#pragma once
#include <cstdint>

// Rows of a panel. Tuned: 48 keeps a panel of U rows and a tile of C in the
// first-level cache on the machines we measured.
constexpr uint64_t DENSE_LU_PANEL = 48;
// Below this order the element-generic solver is as fast. Tuned.
constexpr uint64_t DENSE_LU_MIN_ORDER = 24;

// 1 when the processor runs the fused vector kernels (the blocked path needs them).
bool dense_lu_available();

// a: n rows of w ≥ n doubles (coefficients, then right-hand sides); scales: n
// doubles already holding the solver's row scales; doubled: whether they are
// roots of norms. Answers 1 with the solution compacted to the front (n rows
// of w − n), 0 when singular. Polls for interrupts once per row.
int dense_lu_solve(double* a, uint64_t n, uint64_t w, double* scales, int doubled);

// C (m × n, stride ldc) −= A (m × k, stride lda) +.× B (k × n, stride ldb).
void dense_gemm_sub(double* c, uint64_t ldc, const double* a, uint64_t lda, const double* b, uint64_t ldb,
                    uint64_t m, uint64_t n, uint64_t k);
