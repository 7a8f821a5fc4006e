// Poisoning of the workspace heap's free space for the address sanitizer, so
// that a read or write straying from a pocket into free space is reported.
// Compiled away in other builds.
#pragma once
#include "pocket.h"

#if defined(__SANITIZE_ADDRESS__)
#define HEAP_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_POISONING 1
#endif
#endif

#ifdef HEAP_POISONING
#include <sanitizer/asan_interface.h>
// Non-zero while the compactor or the relocation switch moves blocks about:
// they unpoison the heap first and poison its free space again at the end.
extern int heap_poison_held;
// The header word of a free block stays readable: every walk of the chain
// reads it. The words after it are poisoned.
inline void heap_poison_free_block(word* block, uint64_t words) {
    if (!heap_poison_held && words > 1) ASAN_POISON_MEMORY_REGION(block + 1, (words - 1) * 8);
}
inline void heap_unpoison_words(word* p, uint64_t words) { ASAN_UNPOISON_MEMORY_REGION(p, words * 8); }
#else
inline void heap_poison_free_block(word*, uint64_t) {}
inline void heap_unpoison_words(word*, uint64_t) {}
#endif

// Around a pass that moves blocks: unpoisons the current heap whole, and at
// the end poisons every free block of it again (memory1).
void heap_poison_hold();
void heap_poison_release();
