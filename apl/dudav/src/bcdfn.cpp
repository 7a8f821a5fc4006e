// The executor of compiled dfns: runs a call of a compiled dfn and every call
// of itself it makes in one loop, with the activations in a stack of its own
// and their values in one nested vector of the workspace heap.
//
// A dfn compiled for this road acts on nothing but its result (the compiler
// sees to it; one that calls out runs in its own frame, bcdfn_frame.cpp), so
// whenever the loop cannot finish a call exactly as the walk would -- an
// error, an interrupt, very deep recursion, no result -- it lets the call go
// and the walk makes it afresh from the same arguments, giving the
// interpreter's own result, error, ⎕DMX and state indicator.
#include "aplmon.h"
#include "bcdfn.h"
#include <cstdlib>
#include <cstring>
#include "bytecode.h"
#include "bc_steps.h"
#include "dfn.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "names.h"
#include "op.h"
#include "profile.h"
#include "single.h"
#include "si.h"
#include "thread.h"
#include "tokens.h"
#include "tracestep.h"
#include "util.h"

extern "C" int fast_setjmp(fast_jmp_buf buf) __attribute__((returns_twice));

namespace {

constexpr uint64_t MAX_DEPTH = uint64_t(1) << 12;  // tuned: deeper recursions are the walk's
constexpr uint32_t POLL_MASK = 0x3FF;              // calls between interrupt checks
constexpr uint64_t FIRST_CALLS = 4;                // tuned: activations the first store has room for
constexpr word BC_SELF_CALL = 509;                 // the function register while ∇ is loaded: no token's code

// At a poll: output waiting is painted; an interrupt hands the dfn back to
// the walk, which takes it.
bool polled_stop() {
    output_paint_poll();
    return weak_interrupt_waiting() || strong_interrupt_pending || interrupt_requested;
}

// The pair a compiled dfn keeps in its program word: the compiled form and
// the integer road's program (the shared 0: none yet, the shared 1: none).
bool is_pair(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY &&
           pocket_type(as_pocket(v)) == ET_NESTED && pocket_element_count(as_pocket(v)) == 2;
}
word* pair_items(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }

bool allowed_operand(word f) {
    unsigned t = unsigned(f);
    return f < 512 && ((t >= TK_PLUS && t <= TK_CIRCLE) || (t >= TK_TILDE && t <= TK_NOT_EQUAL) ||
                       (t >= TK_MATCH && t <= TK_ENCODE && t != TK_QUERY) || t == TK_FORMAT ||
                       (t >= TK_LEFT_SHOE && t <= TK_EPSILON_UNDERBAR) || t == TK_LEFT_TACK ||
                       t == TK_RIGHT_TACK);
}

struct activation {
    uint32_t back;  // the caller's next word
    uint32_t base;  // first value word of the activation
};

activation* frames;
uint64_t frame_room;

// A call given back to the walk: calls it makes beneath are not tried again
// until the walk is back above it.
int64_t walk_only_above = INT64_MAX;

fast_jmp_buf* run_point;
temps_node* run_temps;
uint32_t caught_error;

void run_error_hook(uint32_t n) {
    while (g_temps_head && g_temps_head != run_temps) {
        release_slot(&g_temps_head->pocket);
        g_temps_head = g_temps_head->link;
    }
    caught_error = n;
    fast_longjmp(*run_point, 1);
}

// The value words: a nested vector held by hold, grown by doubling.
word* grow_store(temps_node* hold, uint64_t needed) {
    pocket* old = as_pocket(hold->pocket);
    uint64_t room = pocket_element_count(old);
    if (needed <= room) return static_cast<word*>(pocket_data(old));
    uint64_t n = room;
    while (n < needed) n *= 2;
    pocket* v = vector_alloc_unsqueezable(ET_NESTED, n);
    old = as_pocket(hold->pocket);
    word* to = static_cast<word*>(pocket_data(v));
    word* from = static_cast<word*>(pocket_data(old));
    memcpy(to, from, room * sizeof(word));
    memset(to + room, 0, (n - room) * sizeof(word));
    memset(from, 0, room * sizeof(word));
    release_slot(&hold->pocket);
    hold->pocket = as_word(v);
    return to;
}

inline reg_slot& reg_of(unsigned r) { return r == BR_LARG ? Larg : r == BR_RARG ? Rarg : Rslt; }

inline void put(reg_slot& r, word v) {
    if (r.pocket) release_register(r);
    r.pocket = v;
    r.accessor = 0;
}

inline word take(reg_slot& r) {
    word v = r.pocket;
    r.pocket = 0;
    r.accessor = 0;
    return v;
}

enum outcome { DONE, DROP };

// The held pockets: the dfn record, the value store.
outcome run(temps_node* fn, temps_node* store) {
    pocket* d = as_pocket(fn->pocket);
    const uint32_t* code = static_cast<const uint32_t*>(pocket_data(bc_dfn_form(d)));
    const word* names = is_pocket_word(pword(d, DW_NAMES)) ? &pword(as_pocket(pword(d, DW_NAMES)), 3) : nullptr;
    word* values = static_cast<word*>(pocket_data(as_pocket(store->pocket)));
    unsigned nslots = bc_number(code[2]);
    uint32_t start = 4;
    uint64_t fp = 0, base = 0;
    frames[0] = {0, 0};
    values = grow_store(store, nslots);
    uint32_t pc = start, calls = 0;
    // names outside the dfn are read where the walk would read them only
    // when its call would hide no dfn's locals (found at the first read)
    int scope_plain = -1;
    // found again after every step that may allocate
    auto refresh = [&]() {
        pocket* r = as_pocket(fn->pocket);
        code = static_cast<const uint32_t*>(pocket_data(bc_dfn_form(r)));
        names = is_pocket_word(pword(r, DW_NAMES)) ? &pword(as_pocket(pword(r, DW_NAMES)), 3) : nullptr;
        values = static_cast<word*>(pocket_data(as_pocket(store->pocket)));
    };
    for (;;) {
        uint32_t w = code[pc++];
        switch (bc_op(w)) {
        case BC_TOKOFF: break;
        case BC_LOAD: {
            unsigned r = bc_sub(w), k = bc_index(w);
            word v = 0;
            if (r == 5 || r == 7) {
                // an operand of the derived function being built
                if (bc_kind(w) == BK_TOKEN) {
                    v = k;
                } else if (bc_kind(w) == BK_SLOT) {
                    v = values[base + k];
                    values[base + k] = 0;
                } else {
                    v = as_word(add_ref(as_pocket(names[k])));
                }
                word& to = tp_word(PFUNCTION, r == 5 ? TP_LEFT : TP_RIGHT);
                release_slot(&to);
                to = v;
                break;
            }
            switch (bc_kind(w)) {
            case BK_REGISTER: {
                reg_slot& from = reg_of(k);
                v = take(from);
                if (r == BR_NONE) {
                    release_slot(&v);
                    continue;
                }
                break;
            }
            case BK_SLOT: {
                word& s = values[base + k];
                if (!s) return DROP;  // ⍺ not given
                v = s;
                if (bc_copy(w)) add_ref(as_pocket(v));
                else s = 0;
                break;
            }
            case BK_LST: v = as_word(add_ref(as_pocket(names[k]))); break;
            case BK_TOKEN: v = as_word(add_ref(k ? shared_one() : shared_zero())); break;
            case BK_NAMEDCONST: v = as_word(add_ref(shared_empty_numeric())); break;
            case BK_SYM_ARRAY: {
                if (scope_plain < 0) scope_plain = !dfn_call_would_hide_locals();
                if (!scope_plain) return DROP;
                pocket* node = as_pocket(names[k]);
                if (sn_class(node) != NC_VARIABLE || !is_pocket_word(sn_value(node))) return DROP;
                pocket* x = as_pocket(sn_value(node));
                if (!pocket_is_array(x) || pocket_kind_of(x) == KIND_PLACEHOLDER) return DROP;
                v = as_word(add_ref(x));
                break;
            }
            case BK_OPERAND: {
                pocket* r0 = as_pocket(fn->pocket);
                if (k == 0) {
                    // ∇: the function register names the running dfn
                    release_slot(&PFUNCTION);
                    PFUNCTION = BC_SELF_CALL;
                    continue;
                }
                v = pword(r0, k == 1 ? DW_AA : DW_WW);
                if (r == 6) {
                    release_slot(&PFUNCTION);
                    PFUNCTION = v;  // a primitive's token code
                    continue;
                }
                if (!is_pocket_word(v)) return DROP;
                add_ref(as_pocket(v));
                break;
            }
            default: return DROP;
            }
            put(reg_of(r), v);
            break;
        }
        case BC_DERV: {
            bc_load_derived(bc_number(w));
            refresh();
            break;
        }
        case BC_STORE: {
            if (bc_sub(w) == 6) {
                // a derived function that is another's operand waits here
                word& s = values[base + bc_index(w)];
                release_slot(&s);
                s = PFUNCTION;
                PFUNCTION = 0;
                break;
            }
            word& s = values[base + bc_index(w)];
            reg_slot& from = reg_of(bc_sub(w));
            release_slot(&s);
            s = from.pocket;
            from.accessor = 0;
            if (bc_copy(w)) {
                if (is_pocket_word(s)) add_ref(as_pocket(s));
            } else {
                from.pocket = 0;
            }
            break;
        }
        case BC_EVAL: {
            unsigned f = bc_number(w);
            if (f == 0 && PFUNCTION == BC_SELF_CALL) {
                PFUNCTION = 0;
                if ((++calls & POLL_MASK) == 0 && polled_stop()) return DROP;
                if (fp + 2 > frame_room) {
                    if (fp + 2 > MAX_DEPTH) return DROP;
                    uint64_t n = frame_room * 2;
                    void* p = realloc(frames, n * sizeof(activation));
                    if (!p) return DROP;
                    frames = static_cast<activation*>(p);
                    frame_room = n;
                }
                fp++;
                base += nslots;
                frames[fp] = {pc, uint32_t(base)};
                if (base + nslots > pocket_element_count(as_pocket(store->pocket))) {
                    grow_store(store, base + nslots);
                    refresh();
                }
                release_register(Rslt);
                pc = start;
                break;
            }
            if (f && f <= TK_NOT_EQUAL && bc_scalar_apply(f)) {
                refresh();
                break;
            }
            if (f) {
                release_slot(&PFUNCTION);
                PFUNCTION = f;
            }
            release_register(Rslt);
            apply_function(0);
            refresh();
            if (!is_pocket_word(Rslt.pocket)) return DROP;
            break;
        }
        case BC_TAILRECURSE: {
            if ((++calls & POLL_MASK) == 0 && polled_stop()) return DROP;
            for (unsigned i = 0; i < nslots; i++) release_slot(&values[base + i]);
            pc = bc_number(w);
            break;
        }
        case BC_JUMPFALSE:
        case BC_JUMPTRUE: {
            int truth;
            if (Rarg.pocket == g_root[RW_ONE] || Rarg.pocket == g_root[RW_ZERO]) {
                truth = Rarg.pocket == g_root[RW_ONE];
            } else {
                int32_t v;
                if (!small_integer_scalar(Rarg.pocket, v) || (v != 0 && v != 1)) return DROP;
                truth = v;
            }
            release_register(Rarg);
            if (truth == (bc_op(w) == BC_JUMPTRUE)) pc = bc_number(w);
            break;
        }
        case BC_JUMP: pc = bc_number(w); break;
        case BC_DEFINED: {
            // whether the hidden ⍺ holds a value
            bool given = values[base] != 0;
            release_register(Rarg);
            Rarg.pocket = as_word(add_ref(given != bool(w & 32) ? shared_one() : shared_zero()));
            break;
        }
        case BC_STRAND: {
            // the items are joined right to left, as the walk joins them
            uint32_t first = pc;
            while (bc_op(code[pc]) == BC_ARGUMENT) pc++;
            uint32_t n = pc - first;
            bc_join_strand(
                n, [&](uint32_t k) { return code[first + k]; },
                [&](uint32_t a) {
                    if (bc_kind(a) != BK_SLOT) return as_word(add_ref(as_pocket(names[bc_index(a)])));
                    word v = values[base + bc_index(a)];
                    values[base + bc_index(a)] = 0;
                    return v;
                },
                refresh);
            break;
        }
        case BC_RET: {
            if (!is_pocket_word(Rslt.pocket)) return DROP;  // no result: the walk's
            for (unsigned i = 0; i < nslots; i++) release_slot(&values[base + i]);
            if (fp == 0) return DONE;
            pc = frames[fp].back;
            fp--;
            base = frames[fp].base;
            break;
        }
        default: return DROP;
        }
    }
}

}  // namespace

word dfn_program_get(pocket* d) {
    word v = pword(d, DW_SCALAR_PROGRAM);
    if (!is_pair(v)) return v;
    word p = pair_items(v)[1];
    if (p == g_root[RW_ZERO]) return 0;
    if (p == g_root[RW_ONE]) return 1;
    return p;
}

void dfn_program_set(pocket* d, word program) {
    word& v = pword(d, DW_SCALAR_PROGRAM);
    if (!is_pair(v)) {
        release_slot(&v);
        v = program;
        return;
    }
    word* items = pair_items(v);
    release_slot(&items[1]);
    items[1] = program == 0 ? as_word(add_ref(shared_zero()))
               : program == 1 ? as_word(add_ref(shared_one()))
                              : program;
}

pocket* bc_dfn_form(pocket* d) {
    word v = pword(d, DW_SCALAR_PROGRAM);
    if (!is_pair(v)) return nullptr;
    pocket* b = as_pocket(pair_items(v)[0]);
    if (pocket_type(b) != ET_INT32 || pocket_element_count(b) < 5 ||
        static_cast<int32_t*>(pocket_data(b))[0] != BC_VERSION)
        return nullptr;
    return b;
}

void bc_dfn_discard(pocket* d) {
    word& v = pword(d, DW_SCALAR_PROGRAM);
    if (!is_pair(v)) return;
    word program = pair_items(v)[1];
    if (program == g_root[RW_ZERO] || program == g_root[RW_ONE]) program = program == g_root[RW_ONE];
    else add_ref(as_pocket(program));
    release_slot(&v);
    v = program;
    pword(d, DW_FLAGS) &= ~(DF_AA_FUNCTION | DF_WW_FUNCTION);
}

void bc_dfn_attach(temps_node* hold, pocket* bytecode, unsigned operand_classes) {
    temps_node code;
    temps_push(&code, bytecode);
    pocket* pair = vector_alloc_unsqueezable(ET_NESTED, 2);
    pocket* d = as_pocket(hold->pocket);
    word program = dfn_program_get(d);
    if (is_pocket_word(program)) add_ref(as_pocket(program));
    bc_dfn_discard(d);
    d = as_pocket(hold->pocket);
    word* items = static_cast<word*>(pocket_data(pair));
    items[0] = code.pocket;
    items[1] = program == 0 ? as_word(add_ref(shared_zero()))
               : program == 1 ? as_word(add_ref(shared_one()))
                              : program;
    temps_pop(&code);
    release_slot(&pword(d, DW_SCALAR_PROGRAM));
    pword(d, DW_SCALAR_PROGRAM) = as_word(pair);
    pword(d, DW_FLAGS) = (pword(d, DW_FLAGS) & ~(DF_AA_FUNCTION | DF_WW_FUNCTION)) |
                         (operand_classes & 1 ? DF_AA_FUNCTION : 0) | (operand_classes & 2 ? DF_WW_FUNCTION : 0);
}

bool bc_dfn_walk_remakes() { return si_frame_count > walk_only_above; }

bool bc_dfn_try() {
    pocket* d = as_pocket(PFUNCTION);
    // a dfn that calls out runs compiled in the frame the call pushes
    if (!bc_dfn_form(d) || bc_dfn_framed(d)) return false;
    word flags = pword(d, DW_FLAGS);
    // what the walk's line starts look at: its frame runs the form's unit for
    // the frame, when it has one, or the walk
    if ((flags & DF_STOPS) || pword(d, DW_TRACER) || tracer_stepping || trace_step_kind || deferred_values_enabled ||
        is_pocket_word(axis_register) || profile_active || aplmon_active || apl_thread_count > 1)
        return false;
    if (pword(d, DW_KIND) != 2) {
        // an operator runs compiled for the operand classes it was compiled for
        if (!(flags & DF_FROM_OPERATOR)) return false;
        word aa = pword(d, DW_AA), ww = pword(d, DW_WW);
        bool aa_fn = !is_pocket_word(aa) || !pocket_is_array(as_pocket(aa));
        bool ww_fn = !is_pocket_word(ww) || !pocket_is_array(as_pocket(ww));
        if (aa_fn != bool(flags & DF_AA_FUNCTION) || (aa_fn && !allowed_operand(aa))) return false;
        if (pword(d, DW_KIND) == 5 &&
            (ww_fn != bool(flags & DF_WW_FUNCTION) || (ww_fn && !allowed_operand(ww))))
            return false;
    } else if (flags & DF_FROM_OPERATOR) {
        return false;
    }
    if (si_frame_count > walk_only_above) return false;
    walk_only_above = INT64_MAX;
    if (!frames) {
        frame_room = 64;
        frames = static_cast<activation*>(malloc(frame_room * sizeof(activation)));
        if (!frames) return false;
    }
    // the call as it came, for the walk when the loop lets it go
    temps_node held_fn, held_l, held_r, store;
    temps_push(&held_fn, add_ref(d));
    temps_push(&held_l, nullptr);
    held_l.pocket = Larg.pocket;
    if (is_pocket_word(Larg.pocket)) add_ref(as_pocket(Larg.pocket));
    temps_push(&held_r, nullptr);
    held_r.pocket = Rarg.pocket;
    if (is_pocket_word(Rarg.pocket)) add_ref(as_pocket(Rarg.pocket));
    temps_push(&store, nullptr);
    uint64_t room = FIRST_CALLS * bc_number(static_cast<const uint32_t*>(pocket_data(bc_dfn_form(d)))[2]);
    pocket* s = vector_alloc_unsqueezable(ET_NESTED, room);
    memset(pocket_data(s), 0, room * sizeof(word));
    store.pocket = as_word(s);
    // held_fn keeps the dfn: the register's count goes
    release_slot(&PFUNCTION);

    fast_jmp_buf point;
    fast_jmp_buf* outer_point = run_point;
    temps_node* outer_temps = run_temps;
    error_hook_fn outer_hook = one_shot_error_hook;
    word token_offset = function_token_offset;
    run_point = &point;
    run_temps = g_temps_head;
    one_shot_error_hook = run_error_hook;
    function_token_offset = 0;
    volatile outcome o = DROP;
    const int64_t frames_at = si_frame_count;
    caught_error = 0;
    const auto wanted = result_expected;
    if (fast_setjmp(point) == 0) {
        o = run(&held_fn, &store);
    } else {
        // an operator's body left its frames and flag as they stood
        while (si_frame_count > frames_at) pop_frame();
        result_expected = wanted;
    }
    if (o == DROP && (caught_error == ERR_INTERRUPT || caught_error > 1000)) {
        // the walk takes the interrupt at its first check
        interrupt_requested = caught_error == ERR_INTERRUPT;
        *weak_interrupt_pending_flag = 1;
        interrupts_allowed = 1;
    }
    one_shot_error_hook = outer_hook;
    run_point = outer_point;
    run_temps = outer_temps;
    function_token_offset = token_offset;

    temps_pop(&store);
    release_slot(&store.pocket);
    temps_pop(&held_r);
    temps_pop(&held_l);
    temps_pop(&held_fn);
    if (PFUNCTION == BC_SELF_CALL) PFUNCTION = 0;
    release_slot(&PFUNCTION);
    release_register(Larg);
    release_register(Rarg);
    if (o == DONE) {
        release_slot(&held_l.pocket);
        release_slot(&held_r.pocket);
        release_slot(&held_fn.pocket);
        return true;
    }
    release_register(Rslt);
    Larg.pocket = held_l.pocket;
    Rarg.pocket = held_r.pocket;
    PFUNCTION = held_fn.pocket;
    walk_only_above = si_frame_count;
    return false;
}
