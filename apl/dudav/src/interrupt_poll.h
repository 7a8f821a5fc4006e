// Interrupt checks of long primitive loops that fetch no elements through a
// register's accessor: the loop runs in blocks and takes a pending weak
// interrupt between them, so a Ctrl-C stops it within one block.
#pragma once
#include <cstdint>
#include <cstring>
#include "error.h"
#include "root.h"

// Tuned: elements a simple fill or copy handles between interrupt checks
// (a few milliseconds of work at most, a check too rare to measure).
constexpr uint64_t POLL_ELEMENTS = uint64_t(1) << 20;
// Tuned: items of heavier per-item work (hashing, nesting, formatting,
// inner-product rows) between interrupt checks: a mask.
constexpr uint64_t POLL_ITEM_MASK = (uint64_t(1) << 14) - 1;

// Takes a pending weak interrupt (a long jump); else returns at once.
// Output waiting to be painted is painted here too: a long loop is a safe
// place for it, the timer's signal handler is not.
inline void interrupt_poll(const char* source, int line) {
    if (__builtin_expect(between_lines_flagged(), 0)) {
        if (weak_interrupt_waiting()) take_weak_interrupt(source, line);
        if (output_paint_waiting()) output_paint_take();
    }
}

// The check of an item loop: every POLL_ITEM_MASK+1 items.
inline void interrupt_poll_every(uint64_t i, const char* source, int line) {
    if (__builtin_expect((i & POLL_ITEM_MASK) == 0, 0)) interrupt_poll(source, line);
}

// f(b, e) over [0, n) a block at a time, with a check before each block
// after the first.
template <class F> inline void polled_blocks(uint64_t n, const char* source, int line, F f) {
    for (uint64_t b = 0; b < n; b += POLL_ELEMENTS) {
        if (b) interrupt_poll(source, line);
        f(b, n - b < POLL_ELEMENTS ? n : b + POLL_ELEMENTS);
    }
}

// Tuned: bytes a large table fill clears between interrupt checks (a few
// milliseconds even where the pages are touched for the first time).
constexpr uint64_t POLL_FILL_BYTES = uint64_t(1) << 24;

// memset of a large area in blocks, with a check between them: a table of
// gigabytes takes seconds to clear on a freshly grown heap.
inline void polled_memset(void* d, int byte, uint64_t bytes, const char* source, int line) {
    uint8_t* p = static_cast<uint8_t*>(d);
    for (uint64_t at = 0; at < bytes; at += POLL_FILL_BYTES) {
        if (at) interrupt_poll(source, line);
        memset(p + at, byte, bytes - at < POLL_FILL_BYTES ? bytes - at : POLL_FILL_BYTES);
    }
}

// For loops whose pieces vary in size: counts the elements done and checks
// after every POLL_ELEMENTS of them, however they were split.
struct element_poll {
    uint64_t since = 0;
    void done(uint64_t n, const char* source, int line) {
        if ((since += n) < POLL_ELEMENTS) return;
        since = 0;
        if (weak_interrupt_waiting()) take_weak_interrupt(source, line);
    }
    // f(b, e) over [from, to) a block at a time, each block counted before it runs.
    template <class F> void blocks(uint64_t from, uint64_t to, const char* source, int line, F f) {
        for (uint64_t b = from; b < to; b += POLL_ELEMENTS) {
            uint64_t e = to - b < POLL_ELEMENTS ? to : b + POLL_ELEMENTS;
            done(e - b, source, line);
            f(b, e);
        }
    }
};
