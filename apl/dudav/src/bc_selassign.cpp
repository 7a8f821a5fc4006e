// Selective assignment in compiled code: each step holds the target's group
// open on the state indicator only while it runs (the walk's frame, marked
// as a selective group), so pick, first and each see the selection as they
// see it under the walk, and the line's own values stay in its slots between
// steps.
#include "bc_selassign.h"
#include "error.h"
#include "evaluator.h"
#include "root.h"
#include "selassign.h"
#include "si.h"

namespace {

// As the walk reads its token vector: a function body counts from its
// record, other code from its data.
uint8_t* tokens_base() {
    pocket* p = as_pocket(code_register.pocket);
    return pocket_kind_of(p) == KIND_CODE_BODY ? reinterpret_cast<uint8_t*>(p) : static_cast<uint8_t*>(pocket_data(p));
}
uint8_t* first_token() {
    pocket* p = as_pocket(code_register.pocket);
    if (pocket_kind_of(p) == KIND_CODE_BODY) return tokens_base() + 24 + 4 * ((p->flags >> 4) & 0xFFF);
    return tokens_base() + 16;
}

// The group's frame, its reference moved in from *ref; the registers the
// frame took come back.
void open_group(word* ref) {
    push_eval_frame(1);
    pocket* f = si_top();
    Larg.pocket = pword(f, EF_LARG);
    Rarg.pocket = pword(f, EF_RARG);
    PFUNCTION = pword(f, EF_PFUNCTION);
    pword(f, EF_LARG) = pword(f, EF_RARG) = pword(f, EF_PFUNCTION) = 0;
    pword(f, EF_UNSET) = SELASSI_GROUP_CELL;
    pword(f, EF_SPARE) = *ref;
    *ref = 0;
}

// The reference goes back to *ref and the frame goes.
void close_group(word* ref) {
    pocket* f = si_top();
    release_slot(ref);
    *ref = pword(f, EF_SPARE);
    pword(f, EF_SPARE) = 0;
    si_discard_frame();
}

}  // namespace

word bc_token_offset(const uint8_t* at) { return word(at - tokens_base()); }

void bc_sel_open(pocket* node, word* ref, void (*at_name)(void*), void* locator) {
    temps_node hold;
    temps_push(&hold, add_ref(node));
    // the walk checks the selection at the right parenthesis, from the
    // byte below it
    uint8_t* rp = reinterpret_cast<uint8_t*>(code_register.cursor) - 1;
    // refused: a name in it no longer holds what it held when compiled
    if (!selassi_begin(rp, first_token(), tokens_base())) signal_error(ERR_SYNTAX, 469, 0, "optimise_execbc", 187);
    release_slot(ref);
    // the executor's locator reads its own frame: before the group's goes on
    at_name(locator);
    open_group(ref);
    word p = selassi_target_positions(relookup_symbol(as_pocket(hold.pocket)));
    if (!p) system_error(11);
    release_register(Rslt);
    Rslt.pocket = p;
    close_group(ref);
    temps_pop(&hold);
    release_slot(&hold.pocket);
}

void bc_sel_apply(unsigned fn, word* ref) {
    if (fn) {
        release_slot(&PFUNCTION);
        PFUNCTION = fn;
    }
    open_group(ref);
    release_register(Rslt);
    apply_function(0);
    close_group(ref);
}

void bc_sel_close(word* ref) {
    open_group(ref);
    selassi_close_group();
    close_group(ref);
}
