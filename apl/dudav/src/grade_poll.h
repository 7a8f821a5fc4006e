// Interrupt checks of the grade kernels: long loops run in blocks; a task on
// a worker thread stops at a due interrupt and the interpreter thread takes
// it once the run has ended.
#pragma once
#include <cstdint>
#include "error.h"
#include "root.h"
#include "util.h"

// Tuned: items a kernel handles between interrupt checks.
constexpr uint64_t GRADE_POLL_ITEMS = uint64_t(1) << 20;

// An interrupt that will be taken. Only the interpreter thread clears the
// flag or forbids interrupts, so one a worker saw due is still due when its
// run returns, and the check after the run takes it.
inline bool grade_interrupt_due() { return interrupts_allowed && weak_interrupt_waiting(); }

// On the interpreter thread: a due interrupt is taken (a long jump).
inline void grade_poll() {
    if (grade_interrupt_due()) take_weak_interrupt("grade", __LINE__);
}

// f(s, t) over [b, e) a block at a time; on a worker thread: false, with the
// rest undone, at a due interrupt.
template <class F> inline bool grade_blocks_or_stop(uint64_t b, uint64_t e, F f) {
    for (uint64_t s = b; s < e; s += GRADE_POLL_ITEMS) {
        if (s != b && grade_interrupt_due()) return false;
        f(s, e - s < GRADE_POLL_ITEMS ? e : s + GRADE_POLL_ITEMS);
    }
    return true;
}

// The same on the interpreter thread, which takes the interrupt.
template <class F> inline void grade_blocks(uint64_t b, uint64_t e, F f) {
    for (uint64_t s = b; s < e; s += GRADE_POLL_ITEMS) {
        if (s != b) grade_poll();
        f(s, e - s < GRADE_POLL_ITEMS ? e : s + GRADE_POLL_ITEMS);
    }
}
