// Internal records kept as reference pockets: the one way they are made.
#include "ref_pocket.h"
#include <cstring>
#include "heap.h"

pocket* alloc_ref_pocket(unsigned words, unsigned subtype) {
    word* b = getspace(words);
    // the allocator's own bits of the flags word and its upper half stay
    word flags = b[2] & 0xFFFF000Au;
    flags |= KIND_PLACEHOLDER | (word(subtype & 0xFFF) << 4);
    b[2] = (flags & ~word(0xFF0000)) | (word(1) << 16);
    b[1] = 1;
    memset(b + 3, 0, (words - 3) * sizeof(word));
    return as_pocket(word(b));
}
