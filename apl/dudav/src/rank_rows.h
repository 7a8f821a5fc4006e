// The rank operator's float64 kernel for a scalar function whose lower-rank
// argument meets whole blocks or repeating runs of the other.
#pragma once
#include <cstdint>

// Larg f Rarg -> Rslt when both are float64, f is + − × ⌈ or ⌊, and the lower
// argument's n axes are the leading or the trailing axes of the higher (axes
// 0-based, in order). 0 (nothing done) otherwise, or when a result is not
// finite, so that the general scalar path raises the error.
int rank_rows_float(unsigned code, const uint32_t* axes, unsigned n);
