// The extended I-beams whose work is an embedded dfn: 9039 ({⍳⍵} after
// reading the index origin) and 9041 (choose-indexing by index tuples, after
// the tuples are tested against the right argument).
#include "ibeamx.h"
#include "ibeamx_args.h"
#include "magicdfn.h"
#include "util.h"

void ibeamx_iota() {
    (void)index_origin();
    magic_run_dfn(0, "{⍳⍵}");
}

// The tuples lie along the last axis of the left argument; they are moved to
// the front, and the first c axes of the right argument merged into one, so
// that each tuple's mixed-radix value selects one sub-array.
static const char choose_text[] =
    "{o←⎕IO ⋄ ⎕IO←0 ⋄ a←(1⌽⍳⍴⍴⍺)⍉⍺-o ⋄ c←≢a ⋄ (⊂(c↑⍴⍵)⊥a)⌷((×/c↑⍴⍵),c↓⍴⍵)⍴⍵}";

void ibeamx_choose_index() {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_array(l) || pocket_rank(l) == 0 || !kx_int_type(kx_type(l))) kx_fail(ERR_NONCE, __LINE__);
    uint64_t c = l->w[pocket_rank(l) - 1];
    uint64_t tuples = 1;
    for (unsigned k = 0; k + 1 < pocket_rank(l); k++) tuples *= l->w[k];
    if (tuples == 0 || c == 0) kx_fail(ERR_NONCE, __LINE__);
    unsigned rr = kx_array(r) ? pocket_rank(r) : 0;
    if (c > rr) kx_fail(ERR_LENGTH, __LINE__);
    if (pocket_rank(l) - 1 + (rr - c) > 15) kx_fail(ERR_LIMIT, __LINE__);
    int64_t io = index_origin();
    for (uint64_t t = 0; t < tuples; t++)
        for (uint64_t k = 0; k < c; k++) {
            int64_t x = kx_int_at(l, t * c + k) - io;
            if (x < 0 || uint64_t(x) >= r->w[k]) kx_fail(ERR_INDEX, __LINE__);
        }
    magic_run_dfn(0, choose_text);
}
