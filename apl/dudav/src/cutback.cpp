// Cutting the state indicator back: the pop of each frame class, the cut to a
// target or to the nearest boundary, the unwind that suspends a function, and
// the deeper cut that gives a full workspace back some room.
#include "fncall.h"
#include <cstring>
#include "selassign.h"
#include "si.h"
#include "wrapcall.h"
#include "error.h"
#include "exec.h"
#include "heap.h"
#include "names.h"
#include "linemarks.h"

frame_pop_fn class5_pop_table[256] = {};
void (*si_locals_pop_hook)() = nullptr;
void (*profile_pop_hook)(pocket* frame) = nullptr;
void (*trace_window_update_hook)(word key) = nullptr;
void (*thread_chain_refresh_hook)() = nullptr;
int apl_thread_count = 1;
int (*dfn_unwind_suspend_test)(pocket* frame) = nullptr;
void (*net_dispose_refs_hook)(word* list_slot) = nullptr;
void (*locals_released_hook)() = nullptr;

static void unlink_and_release_top() {
    word s = as_word(si_unlink_top());
    _relpref(&s);
}

// Restores a saved line-state block; bytes 14 and 18 stay set where they are set.
static void restore_line_state(const word* saved) {
    uint8_t sticky14 = line_state[LS_STICKY_WATCH], sticky18 = line_state[LS_STICKY];
    memcpy(line_state, saved, sizeof line_state);
    line_state[LS_STICKY_WATCH] |= sticky14;
    line_state[LS_STICKY] |= sticky18;
}

static void release_code_register() {
    code_register.accessor = 0;
    code_register.cursor = 0;
    release_slot(&code_register.pocket);
}

// The unlinked frame is held on the temporaries stack until it is freed: the
// .NET clean-up may run code that allocates, and an error there releases it.
void si_profile_unwind() {
    unsigned kind = frame_kind(si_top());
    if ((kind == CK_SUSPENDED || kind == CK_PENDENT) && profile_pop_hook) profile_pop_hook(si_top());
    temps_node hold;
    temps_push(&hold, si_unlink_top());
    word* w = pw(as_pocket(hold.pocket));
    release_slot(&name_table_register);
    release_code_register();
    name_table_register = w[CF_NAME_TABLE];
    w[CF_NAME_TABLE] = 0;
    code_register.pocket = w[CF_CODE];
    code_register.cursor = cursor_from_offset(w[CF_CODE], w[CF_CURSOR]);
    w[CF_CODE] = 0;
    // The current pending token is dropped before the caller's comes back.
    release_slot(&next_token_register);
    next_token_register = w[CF_NEXT_TOKEN];
    w[CF_NEXT_TOKEN] = 0;
    restore_line_state(&w[CF_LINE_STATE]);
    line_state[LS_CLEARED_ON_POP] = 0;
    pocket* f = as_pocket(hold.pocket);
    word trace_key = pocket_block_words(f) == CONTEXT_FRAME_WORDS ? w[CF_TRACE_KEY] : 0;
    release_slot(&w[CF_FUNCTION]);
    release_slot(&w[CF_SPACE]);
    if (f->flags & 0xF0000000) {
        // the caller's object level comes back with its frame
        if (w[CF_CURRENT_OBJECT] != root_slot(RS_PENDING_INSTANCE) && oo_process_pending_instance_hook) {
            word old = root_slot(RS_PENDING_INSTANCE);
            root_slot(RS_PENDING_INSTANCE) = w[CF_CURRENT_OBJECT];   // the frame's count moves to the slot
            w[CF_CURRENT_OBJECT] = old;
            oo_process_pending_instance_hook();
        }
        release_slot(&w[CF_CURRENT_OBJECT]);
    }
    release_slot(&w[CF_LEVEL_NAMES]);
    // :Disposable blocks still open dispose their objects as the frame goes
    for (bool more = net_dispose_refs_hook != nullptr; more;) {
        more = false;
        for (word r = w[CF_WORD4]; is_pocket_word(r); r = pword(as_pocket(r), 3)) {
            word* p = frame_payload(as_pocket(r));
            if (p[SR_OPENER] != CTL_DISPOSABLE || !is_pocket_word(p[SR_VALUE])) continue;
            temps_node objects;
            temps_push(&objects, as_pocket(p[SR_VALUE]));
            p[SR_VALUE] = 0;
            net_dispose_refs_hook(&objects.pocket);
            temps_pop(&objects);
            release_slot(&objects.pocket);
            w = pw(as_pocket(hold.pocket));
            more = true;
            break;
        }
    }
    release_slot(&w[CF_WORD4]);
    if (w[CF_NET_REFS] && net_dispose_refs_hook) {
        net_dispose_refs_hook(&w[CF_NET_REFS]);
        w = pw(as_pocket(hold.pocket));
    }
    release_slot(&w[CF_NET_REFS]);
    temps_pop(&hold);
    heap_free_block(w);
    if (trace_key && trace_window_update_hook) trace_window_update_hook(trace_key);
}

// The pusher's pop: the moved registers go back; what the registers hold now
// is released so nothing leaks when the caller left a value there.
void si_discard_frame() {
    word* w = pw(si_unlink_top());
    Larg.accessor = 0;
    release_slot(&Larg.pocket);
    Larg.pocket = w[EF_LARG];
    Rarg.accessor = 0;
    release_slot(&Rarg.pocket);
    Rarg.pocket = w[EF_RARG];
    release_slot(&PFUNCTION);
    PFUNCTION = w[EF_PFUNCTION];
    uint8_t mode = line_state[LS_RESULT_MODE];
    restore_line_state(&w[EF_LINE_STATE]);
    line_state[LS_RESULT_MODE] = mode;
    release_slot(&w[EF_SPARE]);
    heap_free_block(w);
}

void si_release_frame_locals() {
    if (si_locals_pop_hook) si_locals_pop_hook();
    else unlink_and_release_top();
    if (locals_released_hook) locals_released_hook();
}

void si_pop_misc_frame() {
    unsigned kind = frame_kind(si_top());
    if (kind == MK_SPACE) {
        pop_space_frame();
        return;
    }
    if (class5_pop_table[kind]) class5_pop_table[kind]();
    else unlink_and_release_top();
    if (kind == MK_DFN || kind == MK_THREAD || kind == MK_BYTECODE_CALL) release_slot(&next_token_register);
}

bool si_is_boundary(pocket* f) {
    switch (frame_class_of(f)) {
    case FC_BASE:
    case FC_CONTEXT:
    case FC_STATEMENTS: return true;
    case FC_MISC: {
        unsigned k = frame_kind(f);
        return k == MK_CALL_IN || k == MK_DFN || k == MK_THREAD_BOUNDARY || k == MK_THREAD_BOUNDARY2;
    }
    default: return false;
    }
}

pocket* si_cut_back(pocket* target) {
    // The target is held on the temporaries stack: a pop may not free it, and
    // the node's word follows it if a hook compacts the heap.
    temps_node hold;
    bool held = target != nullptr;
    if (held) temps_push(&hold, add_ref(target));
    bool popped = false, group_cut = false;
    for (;;) {
        pocket* f = si_top();
        if (!f || (held && as_word(f) == hold.pocket)) break;
        unsigned cls = frame_class_of(f);
        if (cls == FC_BASE) break;
        // an APL thread's chain goes on into its parent's frames: not its own
        if (cls == FC_MISC && frame_kind(f) == MK_THREAD_BOUNDARY) break;
        // a caller outside waits below: it gets control back, not the session
        if (!held && frame_is_waiting_call(f)) break;
        if (cls == FC_CONTEXT) {
            if (popped && frame_kind(f) == CK_SUSPENDED) break;
            monitor_level_close(f);
            si_profile_unwind();
            release_slot(&next_token_register);
            popped = true;
        } else if (cls == FC_LOCALS) {
            si_release_frame_locals();
        } else if (cls == FC_MISC && frame_kind(f) == MK_DFN) {
            if (profile_pop_hook) {
                profile_pop_hook(f);
                f = si_top();
            }
            if (popped && (dfn_flags(f) & DFN_SUSPENDED)) break;
            popped = !(dfn_flags(f) & DFN_NO_SUSPEND);
            si_pop_misc_frame();
        } else if (cls == FC_MISC) {
            si_pop_misc_frame();
        } else {
            if (frame_tag(f) == frame_tag_of(FC_EVAL, 1) && (pword(f, EF_UNSET) & SELASSI_GROUP_CELL)) group_cut = true;
            unlink_and_release_top();
        }
        if (held) popped = false;
    }
    if (group_cut) selassi_after_cut_back();
    if (apl_thread_count > 1 && thread_chain_refresh_hook) thread_chain_refresh_hook();
    if (!held) return si_top();
    pocket* t = as_pocket(hold.pocket);
    temps_pop(&hold);
    word s = hold.pocket;
    _relpref(&s);
    return t;
}

bool si_running_for_c_caller() {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        // ⎕R, ⎕S and 800⌶ run their functions on the state indicator: →
        // leaves through them as through any function
        if (frame_is_call_from_c(f) && !frame_hands_error_back(f)) return true;
        unsigned cls = frame_class_of(f);
        if (cls == FC_BASE) return false;
        if (cls == FC_MISC && frame_kind(f) == MK_THREAD_BOUNDARY) return false;
        // a level suspended only to run a trap's action is not one the user
        // stands at: the branch would still leave through the caller below
        if (f->flags & FRAME_TRAP_EXEC_MARK) continue;
        if (cls == FC_CONTEXT && (frame_kind(f) == CK_SESSION || frame_kind(f) == CK_IMMEDIATE ||
                                  frame_kind(f) == CK_SUSPENDED))
            return false;
        if (is_dfn_frame(f) && (dfn_flags(f) & DFN_SUSPENDED)) return false;
    }
    return false;
}

pocket* si_cut_back_to_function() {
    pocket* f = si_top();
    while (f && !si_is_boundary(f)) f = frame_link(f);
    return f ? si_cut_back(f) : si_top();
}

static bool locked_against_suspension(pocket* f) {
    word fn = pword(f, CF_FUNCTION);
    if (frame_class_of(f) != FC_CONTEXT || !is_pocket_word(fn)) return false;
    uint64_t flags = as_pocket(fn)->flags;
    return (flags & FN_LOCK_NO_SUSPEND) && !(flags & FN_LOCK_EXCEPTION);
}

pocket* si_find_function_frame() {
    pocket* remembered = nullptr;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        // an APL thread's frames end at its boundary (its parent's follow)
        if (frame_class_of(f) == FC_MISC && frame_kind(f) == MK_THREAD_BOUNDARY) break;
        if (is_level_frame(f)) {
            unsigned k = frame_kind(f);
            if (k == CK_PENDENT && locked_against_suspension(f)) remembered = f;
            else if (k == CK_SESSION || k == CK_SUSPENDED) break;
        } else if (is_dfn_frame(f) && (dfn_flags(f) & DFN_SUSPENDED)) {
            break;
        }
    }
    if (!remembered) return si_top();
    pocket* g = frame_link(remembered);
    while (g && frame_class_of(g) == FC_LOCALS) g = frame_link(g);
    return g;
}

// Suspends the level it reaches and drops the line that was executing.
static void finish_suspension(word trace_key) {
    if (trace_key && trace_window_update_hook) trace_window_update_hook(trace_key);
    release_code_register();
    discard_line_name_table();
}

static void set_trap_mark(pocket* f, int mark) {
    if (mark) f->flags |= FRAME_TRAP_EXEC_MARK;
    else f->flags &= ~FRAME_TRAP_EXEC_MARK;
}

void si_unwind_to_boundary(int mark) {
    for (;;) {
        pocket* f = si_top();
        if (!f) return;
        switch (frame_class_of(f)) {
        case FC_BASE: return;
        case FC_CONTEXT: {
            unsigned k = frame_kind(f);
            if (k == CK_IMMEDIATE || k == CK_SUSPENDED) return;
            if (k == CK_PENDENT) {
                set_frame_kind(f, CK_SUSPENDED);
                set_trap_mark(f, mark);
                finish_suspension(pocket_block_words(f) == CONTEXT_FRAME_WORDS ? pword(f, CF_TRACE_KEY) : 0);
                return;
            }
            si_profile_unwind();
            release_slot(&next_token_register);
            break;
        }
        case FC_LOCALS: si_release_frame_locals(); break;
        case FC_MISC: {
            unsigned k = frame_kind(f);
            if (k == MK_CALL_IN || k == MK_THREAD_BOUNDARY || k == MK_THREAD_BOUNDARY2) return;
            // a frame a tracer's step suspended stays, also on its closing line
            if (k == MK_DFN && !(dfn_flags(f) & DFN_NO_SUSPEND) &&
                ((dfn_flags(f) & DFN_SUSPENDED) || (dfn_unwind_suspend_test && dfn_unwind_suspend_test(f)))) {
                f = si_top();
                f->flags |= DFN_SUSPENDED;
                set_trap_mark(f, mark);
                finish_suspension(0);
                return;
            }
            si_pop_misc_frame();
            break;
        }
        default: unlink_and_release_top(); break;
        }
    }
}

// A WS FULL raised by a deep chain of calls: the levels the chain holds above
// the point where enough would be free are cut back, so the session and the
// suspended level left can work. Only pendent levels of the failing line go;
// its outermost level always stays (suspended by the unwind that follows).
void si_make_room(uint64_t want_words) {
    uint64_t left = heap_words_left();
    if (left >= want_words) return;
    uint64_t need = want_words - left, above = 0;
    pocket* target = nullptr;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        unsigned cls = frame_class_of(f);
        if (cls == FC_BASE || frame_is_waiting_call(f)) break;
        if (cls == FC_MISC) {
            unsigned k = frame_kind(f);
            if (k == MK_CALL_IN || k == MK_THREAD_BOUNDARY || k == MK_THREAD_BOUNDARY2) break;
            if (k == MK_DFN && (dfn_flags(f) & DFN_SUSPENDED)) break;
        }
        if (cls == FC_CONTEXT) {
            if (frame_kind(f) != CK_PENDENT) break;  // where the line started
            target = f;
            if (above >= need) break;
        }
        above += pocket_block_words(f);
    }
    if (target && target != si_top()) si_cut_back(target);
}
