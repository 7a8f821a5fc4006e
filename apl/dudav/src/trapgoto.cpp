// :Trap at run time: the localised ⎕TRAP holding the structure's ':' item,
// the continuation at :Case, :Else or after :EndTrap once an error is caught,
// and the removal of the structure's localisation.
#include <cstring>
#include "dmx.h"
#include "error.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "sysvars.h"
#include "tokens.h"
#include "trap.h"

void (*trap_dfn_guard_hook)(uint64_t position, unsigned depth) = nullptr;

static const char SRC[] = "trapgoto";

static bool is_trap_frame(pocket* f) {
    return frame_class_of(f) == FC_LOCALS && frame_kind(f) == 0 && (f->flags & LOCALS_TRAP_FRAME);
}

static bool integer_type(unsigned t) {
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64;
}

// The running function's frame below the top frame (statement lists skipped).
static pocket* function_frame_below(pocket* f) {
    while (f && frame_class_of(f) == FC_STATEMENTS) f = frame_link(f);
    return f && frame_class_of(f) == FC_CONTEXT && frame_kind(f) == CK_PENDENT ? f : nullptr;
}

// Moves the frame on top to just below the running function's frame. The
// links are counted: each count moves with its link, none is taken or given.
static void attach_below_function() {
    pocket* t = si_top();
    pocket* f = function_frame_below(frame_link(t));
    if (!f) return;
    word below = pword(f, 3);
    si_head = pword(t, 3);
    pword(f, 3) = as_word(t);
    pword(t, 3) = below;
    si_reshaped();
}

// The inverse: frame x, lying just below frame above, goes to the top.
static void bring_to_top(pocket* above, pocket* x) {
    pword(above, 3) = pword(x, 3);
    pword(x, 3) = si_head;
    si_head = as_word(x);
    si_reshaped();
}

void trap_localise(uint64_t position, unsigned depth, int attach) {
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_SYNTAX, 0, 0, SRC, 60);
    pocket* r = as_pocket(Rarg.pocket);
    if (pocket_kind_of(r) != KIND_SIMPLE_ARRAY || !integer_type(pocket_type(r)))
        signal_error(ERR_DOMAIN, 0, 0, SRC, 63);
    if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, SRC, 64);
    if (!trap_name_node()) system_error(11);

    pocket* f = push_frame_by_class(TRAP_FRAME_WORDS, FC_LOCALS, 0);
    memset(pw(f) + 5, 0, sizeof(word) * (TRAP_FRAME_WORDS - 5));
    f->flags &= ~(LOCALS_TRAP_FRAME | LOCALS_TRAP_GUARD);
    f->flags |= LOCALS_TRAP_FRAME | (attach ? 0 : LOCALS_TRAP_GUARD);
    pword(f, TRAP_FRAME_DEPTH) = depth;
    pword(f, 4) = 1;
    // The pair (outer ⎕TRAP, ⎕DMX) is what the entry saves; the level
    // starts empty.
    trap_clear();
    word empty = trap_init();
    rebind_local_name(0, trap_name_node(), empty, NC_SYSTEM);
    if (attach) attach_below_function();

    // The item: codes, ':', and the marked position vector.
    temps_node item;
    temps_push(&item, pocket_alloc(ET_NESTED, 1, 3));
    word* it = static_cast<word*>(pocket_data(as_pocket(item.pocket)));
    it[0] = Rarg.pocket;
    Rarg.pocket = 0;
    Rarg.accessor = 0;
    it[1] = as_word(add_ref(shared_empty_numeric()));
    it[2] = as_word(add_ref(shared_empty_numeric()));
    pocket* colon = pocket_alloc(ET_CHAR8, 0, 1);
    *static_cast<uint8_t*>(pocket_data(colon)) = ':';
    it = static_cast<word*>(pocket_data(as_pocket(item.pocket)));
    release_word(it[1]);
    it[1] = as_word(colon);
    pocket* where = pocket_alloc(ET_INT32, 1, 2);
    where->flags |= TRAP_INTERNAL_MARK | FLAG_NO_SQUEEZE;
    static_cast<int32_t*>(pocket_data(where))[0] = int32_t(position);
    static_cast<int32_t*>(pocket_data(where))[1] = int32_t(depth);
    it = static_cast<word*>(pocket_data(as_pocket(item.pocket)));
    release_word(it[2]);
    it[2] = as_word(where);
    temps_pop(&item);
    Rarg.pocket = item.pocket;
    sysvar_assign(SV_TRAP);
    release_register(Rarg);
}

void trap_remove(unsigned depth, int all) {
    (void)all;  // every :Trap level of this depth or deeper goes
    for (;;) {
        pocket* fn = function_frame_below(si_top());
        if (!fn) return;
        pocket* above = fn;
        pocket* x = frame_link(fn);
        bool removed = false;
        while (x && frame_class_of(x) == FC_LOCALS) {
            if (is_trap_frame(x) && !(x->flags & LOCALS_TRAP_GUARD) && pword(x, TRAP_FRAME_DEPTH) >= depth) {
                bring_to_top(above, x);
                si_release_frame_locals();
                if (apl_thread_count > 1 && thread_chain_refresh_hook) thread_chain_refresh_hook();
                removed = true;
                break;
            }
            above = x;
            x = frame_link(x);
        }
        if (!removed) return;
    }
}

unsigned trap_item_check(pocket* item) {
    if (pocket_kind_of(item) != KIND_NESTED_ARRAY || pocket_rank(item) != 1 || pocket_shape(item)[0] != 3)
        signal_error(ERR_DOMAIN, 0, 0, SRC, 140);
    pocket* v = as_pocket(static_cast<word*>(pocket_data(item))[2]);
    if (pocket_kind_of(v) != KIND_SIMPLE_ARRAY || !(v->flags & TRAP_INTERNAL_MARK) || pocket_rank(v) != 1 ||
        pocket_shape(v)[0] != 2)
        signal_error(ERR_DOMAIN, 0, 0, SRC, 144);
    return pocket_type(v);
}

[[noreturn]] static void resignal(int line) {
    signal_error(uint32_t(error_number_word), 0, 0, SRC, line);
}

void trap_goto_case(uint64_t position, unsigned depth) {
    pocket* top = si_top();
    while (top && frame_class_of(top) == FC_STATEMENTS) top = frame_link(top);
    if (top && is_dfn_frame(top)) {
        if (trap_dfn_guard_hook) trap_dfn_guard_hook(position, depth);
        resignal(157);
    }
    if (!ctl_function_frame()) resignal(159);
    ctl_pop_to_depth(int64_t(depth));
    // Removing the structure's localisation brings back the ⎕DMX of before
    // the :Trap; the clause that handles the error must see this error's.
    temps_node dmx;
    dmx_hold(&dmx);
    trap_remove(depth, 1);
    dmx_reinstate(&dmx);
    temps_pop(&dmx);
    release_word(dmx.pocket);
    // the cut-back made room: the next error finds its blocks again
    dmx_reserve();
    pocket* f = ctl_function_frame();
    if (!f) resignal(163);
    // Cutting back through a called dfn leaves its name list in force (only
    // its return hands the caller's back): the clause reads the function's.
    if (name_table_register != pword(f, CF_LEVEL_NAMES)) {
        release_slot(&name_table_register);
        name_table_register = pword(f, CF_LEVEL_NAMES);
        if (is_pocket_word(name_table_register)) add_ref(as_pocket(name_table_register));
    }
    pocket* body = record_body(as_pocket(pword(f, CF_FUNCTION)));
    if (position + 1 >= pocket_block_words(body) * sizeof(word) || body_bytes(body)[position + 1] != TK_KEYWORD)
        resignal(166);
    uint64_t link = kw_link(position);
    if (!link) resignal(168);
    unsigned code = kw_code(link);
    release_register(Rarg);
    if (code == KW_ELSE || code == KW_CLAUSE_END) {
        // the :Select behaviour with ⎕EN as the selector
        Rarg.pocket = as_word(scalar_int_array(int32_t(uint32_t(error_number_word))));
        ctl_push_record(depth, KW_SELECT, &Rarg.pocket);
        Rarg.accessor = 0;
        if (code == KW_ELSE) ctl_jump(link, 1);
        ctl_skip_clause_end = 1;
        ctl_jump(link, 0);
    }
    if (code == KW_ERROR_GUARD) {
        if (trap_dfn_guard_hook) trap_dfn_guard_hook(position, depth);
        resignal(181);
    }
    ctl_jump(link, 1);
}
