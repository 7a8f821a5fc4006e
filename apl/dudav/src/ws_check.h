// Checking a saved image before it is used, and the moving of references
// that loading and copying share.
#pragma once
#include <cstdint>
#include "ws_load.h"

// The checks of the heap words and root area of a staged image (`whole`:
// also what every workspace's root area must hold and its state indicator).
// Counts of pockets without release floors become exact; the registers of
// the root area are emptied. False when the image is unfit.
bool workspace_image_check(staged_image* s, bool whole);
// Filled by the owner of the small-reference pockets of an image (the
// native-call code): whether one of `words` words holds what it reads.
extern bool (*image_small_ref_sound)(pocket* p, uint64_t words);
// A simple or nested array's shape and data fit in len words.
bool image_array_fits(pocket* p, uint64_t len);
// Root-area words that hold counted references, as the root walker names them.
bool root_word_is_reference(int i);

// Moves the references that lie in [lo, hi) by delta.
struct reference_shift {
    word lo, hi;
    int64_t delta;
};
inline void shift_reference(word* w, void* u) {
    auto* s = static_cast<reference_shift*>(u);
    if (*w >= s->lo && *w < s->hi) *w += word(s->delta);
}
