// Address-range services for the workspace heap: reserve a range once, then
// commit and decommit pieces of it as the heap grows and shrinks.
#pragma once
#include <cstddef>

// Reserves `bytes` of address space, near `base_hint` when it is not 0, with
// nothing committed. Returns the base or nullptr.
void* ws_reserve(size_t bytes, size_t base_hint);
// Makes [base, base + bytes) readable and writable; 0 on failure.
int ws_commit(void* base, size_t bytes);
// Gives the pages of [base, base + bytes) back; later touches fault.
void ws_decommit(void* base, size_t bytes);
// Releases a whole reservation.
void ws_release(void* base, size_t bytes);
// The unit in which commits are rounded (the range is aligned to it).
size_t ws_commit_granule();
