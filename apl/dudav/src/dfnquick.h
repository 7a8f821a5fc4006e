// The quick road through a dfn guard: a condition that compares two small
// integers (⍺, ⍵ or a constant) is decided from its token bytes; a result
// that is only ⍺, ⍵ or a constant is read from them.
#pragma once
#include <cstdint>
#include "pocket.h"

// The segment from keyword `start` to keyword `end` of the running dfn, when
// it is a guard whose condition can be decided here: 1 or 0. Otherwise -1,
// with nothing changed, and the walk evaluates it.
int dfn_quick_guard(uint64_t start, uint64_t end);

// Decides the guard of that segment here when it can (see above) and goes on
// as the walk's guard would: the segment it chooses is set up, or the dfn
// ends. Returns the walk's step then; -1 when the walk must evaluate it.
int dfn_quick_guard_run(uint64_t start, uint64_t end);

// The segment from keyword `start` to keyword `end` of the running dfn, when
// it is a guard's result made of ⍺, ⍵ or a constant alone: that value
// (uncounted). Otherwise 0, and the walk reads it. `checked`: the frame and
// registers have just passed dfn_quick_guard's checks, unchanged since.
word dfn_quick_value(uint64_t start, uint64_t end, bool checked = false);
