// Each, outer product and inner product: the operator bodies and the numeric
// and scalar-kernel loops behind them.
#pragma once
#include <cstdint>
#include "pocket.h"

// +.× of two simple numeric arrays straight into a result buffer. Larg and
// Rarg hold the arguments, result_accessor the result's rank and shape.
// 1 with the result in Rslt; 0 (nothing touched) when no kernel fits.
int inner_product_numeric(uint64_t rows, uint64_t n, uint64_t cols);

// The float64 accumulation of +.×: c (rows × cols, whatever it holds on
// entry) gets a (rows × n, element type lt) times b (n × cols, element type
// rt), sums from zero in increasing k. Exposed for the unit tests and benchmarks.
void inner_float64_kernel(unsigned lt, unsigned rt, const void* a, const void* b, double* c, uint64_t rows,
                          uint64_t n, uint64_t cols);

// A ∘.f B with the dyadic scalar function of token code f (2-24): 1 with the
// result in Rslt; 0 when f has no kernel for these arguments (nested ones).
// Larg and Rarg stay owned by the caller.
int kernel_outer_product(unsigned f);

// f/¨ Y for a scalar function f over vectors of Boolean, small-integer or
// float64 items, without a call per item: 1 with the result in Rslt (Rarg
// and PFUNCTION released), 0 when it does not apply (nothing changed).
int reduce_each_fast(unsigned code);

// The inner product body of the dot operator: first application (resuming 0,
// arguments in Larg/Rarg, f.g in PFUNCTION) or resumption of its item loop.
void inner_product_apply(int resuming);
