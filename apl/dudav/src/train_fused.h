// The train phrases computed by kernels of their own (train_fused.cpp,
// unique_count.cpp, partition_reduce.cpp). Each answers true when it has put
// the result in Rslt and released the arguments, false when it declines
// with nothing changed.
#pragma once
#include <cstdint>
#include "pocket.h"

// ⍺ (+/g) ⍵, (∨/g), (∧/g) (selector 2, the atop) and (1∊g), (0∊g)
// (selector 3, the fork), g a comparison.
bool train_comparison_reduce(word train, int selector);
// r: 2 +, 15 ∨, 16 ∧, or 1 and 0 for 1∊ and 0∊; g: 19-24. Reads Larg and
// Rarg and leaves them in place.
bool fused_comparison_reduce(unsigned r, unsigned g);
// ⍺ (⍳∘X g) ⍵ (selector 2) and ⍺ (X⍳⍨g) ⍵ (selector 3), X the shared 0 or 1.
bool fused_first_index(word train, int selector);
// (≢∪) ⍵.
bool unique_count(word train);
// ⍺ (f/¨⊂) ⍵ and ⍺ (≢¨⊂) ⍵ under the partitioned enclose.
bool partition_train_shortcut(word train);
// The reduction (code of f) or, for 31, the length of each piece of ⍵ that
// the Boolean ⍺ marks. True with the result in Rslt (arguments kept).
bool partition_reduce(unsigned mode);
// Rslt becomes the count n: an int32 scalar, or float64 past 2^31 − 1.
void count_result(uint64_t n);
