// Scan: the one-pass kernels behind f\ and f⍀ on simple arrays (typed
// arithmetic scans, the -\ alternating sum, the packed Boolean scans).
#pragma once
#include <cstdint>
#include "pocket.h"

// The scan geometry along one axis: n elements, pitch elements after the
// axis, block = pitch × the axis length.
struct scan_geometry {
    uint64_t n, pitch, block;
};

// Computes operand\ of Rarg along the geometry into a new array; 0 when no
// kernel serves the operand and type (nothing allocated then). Nothing is
// released: the caller owns Rarg and takes the result from *out.
int scan_typed_kernel(unsigned operand, const scan_geometry& g, pocket** out);
int scan_boolean_kernel(unsigned operand, const scan_geometry& g, pocket** out);
// -\ on float64 and ÷\ on small numeric data without a zero: the quadratic
// pass in double precision, interruptible.
int scan_pairwise_kernel(unsigned operand, const scan_geometry& g, pocket** out);
// = ≠ ≡ ≢ ⍷ on simple character and integer data: one pass, the result
// nested where characters and numbers meet.
int scan_equality_kernel(unsigned operand, const scan_geometry& g, pocket** out);

// Off at start; when on, -\ takes its one-pass rewrite on every small
// numeric type and axis length, and ÷\ on data without a zero. Set and read
// by I-beam 9191 (scan_switch.cpp).
extern uint8_t scan_rewrite_switch;
void scan_rewrite_ibeam();
// No element of the int8, int16, int32 or float64 data is zero; false for
// every other type, whose ÷\ is left to the pair-by-pair pass.
bool scan_no_zero(unsigned type, uint64_t count, const void* data);
