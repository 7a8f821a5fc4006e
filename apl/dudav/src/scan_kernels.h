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
