// Selective assignment (f A)←V in compiled code: the steps that open the
// target's group, apply each selection function inside it and close it into
// the reference the store takes, through the walk's own routines.
#pragma once
#include <cstdint>
#include "bytecode.h"
#include "heap.h"
#include "root.h"

// Steps ride on the wrap word with a step number in its flags (0 is the
// plain wrap of a name): number bits 0-11 the target's name index and
// 12-23 the slot holding the reference (open), or bits 0-7 the slot and
// 8-23 the primitive applied (0: the function register holds it; apply),
// or the slot alone (close).
enum : unsigned { BC_SEL_OPEN = 1, BC_SEL_APPLY = 2, BC_SEL_CLOSE = 3 };
inline uint32_t bc_sel_open_word(unsigned name, unsigned slot) {
    return bc_numbered(BC_WRAP, name | slot << 12, BC_SEL_OPEN);
}
inline uint32_t bc_sel_apply_word(unsigned slot, unsigned fn) {
    return bc_numbered(BC_WRAP, slot | fn << 8, BC_SEL_APPLY);
}
inline uint32_t bc_sel_close_word(unsigned slot) { return bc_numbered(BC_WRAP, slot, BC_SEL_CLOSE); }

// The cursor stands on the group's right parenthesis: the walk's check of
// the selection there (its errors), then the target's positions into Rslt
// (the cursor moved to the name first by `at_name`) and its reference into
// *ref.
void bc_sel_open(pocket* node, word* ref, void (*at_name)(void*), void* locator);
// PFUNCTION (or the primitive fn) applied to Larg and Rarg inside the
// group whose reference waits in *ref; the positions it selects into Rslt.
void bc_sel_apply(unsigned fn, word* ref);
// The positions in Rslt and the reference in *ref become the reference the
// store takes, in Rslt.
void bc_sel_close(word* ref);

// The offset the walk keeps for the token byte at (function_token_offset).
word bc_token_offset(const uint8_t* at);

// One step word w of the executors; at[] the offsets of the tokoff words
// after it (0 none), locate(p) puts the cursor at offset p.
template <class Locate>
inline void bc_sel_step(uint32_t w, const uint32_t* at, temps_node* slots, const word* names, Locate locate) {
    unsigned n = bc_number(w);
    switch (bc_sub(w)) {
    case BC_SEL_OPEN: {
        if (at[0]) locate(at[0]);
        struct ctx {
            Locate* l;
            uint32_t p;
        } c{&locate, at[1]};
        bc_sel_open(as_pocket(names[n & 0xFFF]), &slots[n >> 12].pocket,
                    [](void* x) {
                        ctx* k = static_cast<ctx*>(x);
                        if (k->p) (*k->l)(k->p);
                    },
                    &c);
        break;
    }
    case BC_SEL_APPLY:
        if (at[0]) locate(at[0]);
        bc_sel_apply(n >> 8, &slots[n & 0xFF].pocket);
        break;
    default:
        if (at[0]) locate(at[0]);
        bc_sel_close(&slots[n].pocket);
        break;
    }
}
