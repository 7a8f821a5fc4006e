// Reserve/commit/decommit of the workspace address range over mmap, mprotect
// and madvise.
#include "ws_memory.h"
#include <sys/mman.h>
#include <cstdint>

// Commits are rounded to 2 MiB so that the committed part of the range stays
// one run of whole huge pages: first touch of small pages costs far more here.
static constexpr size_t GRANULE = size_t(2) << 20;  // tuned: transparent huge page size

size_t ws_commit_granule() { return GRANULE; }

void* ws_reserve(size_t bytes, size_t base_hint) {
    if (bytes == 0) return nullptr;
    size_t len = (bytes + GRANULE - 1) & ~(GRANULE - 1);
    // Over-reserve by one granule so the base can be aligned to it.
    size_t full = len + GRANULE;
    void* hint = reinterpret_cast<void*>(base_hint);
    void* m = mmap(hint, full, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    uintptr_t a = reinterpret_cast<uintptr_t>(m);
    uintptr_t aligned = (a + GRANULE - 1) & ~uintptr_t(GRANULE - 1);
    if (aligned > a) munmap(m, aligned - a);
    uintptr_t tail = aligned + len;
    uintptr_t mend = a + full;
    if (mend > tail) munmap(reinterpret_cast<void*>(tail), mend - tail);
    void* base = reinterpret_cast<void*>(aligned);
    madvise(base, len, MADV_HUGEPAGE);
    return base;
}

int ws_commit(void* base, size_t bytes) {
    if (bytes == 0) return 1;
    if (mprotect(base, bytes, PROT_READ | PROT_WRITE) != 0) return 0;
    // mprotect splits the mapping; keep the advice on the part now in use.
    madvise(base, bytes, MADV_HUGEPAGE);
    return 1;
}

void ws_decommit(void* base, size_t bytes) {
    if (bytes == 0) return;
    madvise(base, bytes, MADV_DONTNEED);
    mprotect(base, bytes, PROT_NONE);
}

void ws_release(void* base, size_t bytes) {
    if (base && bytes) munmap(base, (bytes + GRANULE - 1) & ~(GRANULE - 1));
}
