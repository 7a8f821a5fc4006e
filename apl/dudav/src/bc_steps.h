// Steps the three bytecode executors share: taking a value from where it
// waits, loading a derived function, and
// joining a strand's items right to left, as the walk joins them, into Rslt.
#pragma once
#include <cstdint>
#include "bytecode.h"
#include "evaluator.h"
#include "heap.h"
#include "op.h"
#include "root.h"
#include "si.h"

// The value waiting in a slot: a new reference when it is copied (it is
// read again), else moved out and the slot emptied.
inline word bc_take_slot(word& slot, bool copy) {
    word v = slot;
    if (copy && is_pocket_word(v)) add_ref(as_pocket(v));
    else slot = 0;
    return v;
}
inline word bc_take_register(reg_slot& from, bool copy) {
    from.accessor = 0;
    return bc_take_slot(from.pocket, copy);
}

// The function register takes a new closed derived function made from the
// token code (it allocates: the caller finds its code again after).
inline void bc_load_derived(word code) {
    pocket* p = token_pocket_new(code);
    p->flags |= TP_CLOSED_FLAG;
    release_slot(&PFUNCTION);
    PFUNCTION = as_word(p);
}

// item(a) gives the value of argument word a as a counted reference; moved()
// finds again what a join's allocation moved (the caller's code and names,
// which item and code_at read). code_at(k) is the k-th argument word.
template <class CodeAt, class Item, class Moved>
inline void bc_join_strand(uint32_t n, CodeAt code_at, Item item, Moved moved) {
    release_register(Larg);
    release_register(Rslt);
    bool joined_item = false;
    for (uint32_t k = n; k-- > 0;) {
        uint32_t a = code_at(k);
        word v = item(a);
        if (k == n - 1) {
            Larg.pocket = v;
            joined_item = bc_sub(a) & 1;
            continue;
        }
        Rslt.pocket = v;
        strand_join(bc_sub(a) & 1, joined_item, 0);
        moved();
        Larg.pocket = Rslt.pocket;
        Rslt.pocket = 0;
        Rslt.accessor = 0;
        joined_item = false;
    }
    Rslt.pocket = Larg.pocket;
    Larg.pocket = 0;
    Larg.accessor = 0;
}

// A bracket index's parts other than the last, pushed last first as the
// walk's semicolons push them: each slot's value moves into its frame (an
// elided part, a bare argument word, pushes nothing). The push may move the
// heap: each part is taken after it.
// name←Rslt by the walk's own arrow: node_of() gives the name node once the
// registers are let go; the value stays in Rslt when keep is set; fn_flag is
// the walk's mark of a function value.
template <class NodeOf>
inline void bc_store_by_arrow(NodeOf node_of, bool keep, uint8_t fn_flag) {
    temps_node hold;
    temps_push(&hold, nullptr);
    hold.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    release_register(Larg);
    release_register(Rarg);
    pocket* node = node_of();
    Larg.pocket = as_word(add_ref(node));
    if (is_pocket_word(hold.pocket)) add_ref(as_pocket(hold.pocket));
    Rarg.pocket = hold.pocket;
    PFUNCTION = TK_LEFT_ARROW;
    statement_end_reached = 1;
    function_value_flag = fn_flag;
    apply_function(0);
    release_register(Rslt);
    temps_pop(&hold);
    if (keep) Rslt.pocket = hold.pocket;
    else release_slot(&hold.pocket);
}

inline void bc_push_index_parts(const uint32_t* parts, unsigned n, temps_node* slots) {
    for (unsigned k = 0; k < n; k++) {
        pocket* f = push_frame_by_class(5, FC_INDEX_ITEM, 0);
        word v = 0;
        if (parts[k] != BC_ARGUMENT) {
            v = slots[bc_index(parts[k])].pocket;
            slots[bc_index(parts[k])].pocket = 0;
        }
        pword(f, 4) = v;
    }
}

// Undoes bc_push_index_parts: each part goes back to its slot.
inline void bc_pop_index_parts(const uint32_t* parts, unsigned n, temps_node* slots) {
    for (unsigned k = n; k-- > 0;) {
        pocket* f = si_unlink_top();
        word v = pword(f, 4);
        heap_free_block(pw(f));
        if (parts[k] != BC_ARGUMENT) slots[bc_index(parts[k])].pocket = v;
    }
}
