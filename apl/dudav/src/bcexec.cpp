// The executor of compiled traditional functions: one loop over the
// instruction words, run by the line loop in place of the walk. It runs
// inside the function's own frame, so that errors, the state indicator,
// ⎕LC and ⎕DMX see the line it stands on as they see an interpreted one, and
// it gives control back to the line loop at every backward jump and branch
// (where the loop polls for interrupts and thread switches, as it does
// between interpreted lines).
#include "aplmon.h"
#include "bytecode.h"
#include "bc_member.h"
#include "bc_lines.h"
#include "bc_sysnames.h"
#include "bc_selassign.h"
#include "quickline.h"
#include "idiom.h"
#include "bc_steps.h"
#include "bc_intstep.h"
#include "bc_fnvalues.h"
#include "bcdfn.h"
#include <cmath>
#include "accessor.h"
#include "arrutil.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "host.h"
#include "index.h"
#include "indexassign.h"
#include "names.h"
#include "oo.h"
#include "op.h"
#include "root.h"
#include "si.h"
#include "sysvars.h"
#include "single.h"
#include "thread.h"
#include "tokens.h"
#include "tracestep.h"

namespace {

constexpr unsigned BC_SLOTS_MAX = 32;  // as many as the compiler gives a unit

struct run_state {
    uint64_t line;       // the frame's line while the unit runs
    uint64_t line_first;  // its byte range in the body
    uint64_t line_last;
    uint64_t other_line, other_first, other_last;  // the line before
};

// The compiled form's words: found again after anything that can allocate,
// since the heap may have moved them.
// form: the compiled form the run reads, held while it runs: the function's
// own, or the one a line waiting on a call started in (the function may have
// been compiled afresh or discarded meanwhile). Each run holds its own, as
// other runs (called functions, other threads) may come in between.
inline const uint32_t* code_words(const temps_node& form) {
    return static_cast<const uint32_t*>(pocket_data(as_pocket(form.pocket)));
}
inline pocket* running_function() { return as_pocket(pword(si_top(), CF_FUNCTION)); }

// The compiled words and the name list's entries, found again after any
// step that may have allocated (the heap may have moved them).
// fr: ⎕FR is 645 (1), is not (0), unknown (-1); anything that runs APL may set it.
inline void refresh(const temps_node& form, const uint32_t*& code, const word*& names, int& fr) {
    fr = -1;
    code = code_words(form);
    names = &pword(record_name_list(running_function()), 3);
}

// An error raised now is reported at token byte pos of the body, on its line.
void locate(run_state& s, uint32_t pos) {
    pocket* f = si_top();
    pocket* body = record_body(as_pocket(pword(f, CF_FUNCTION)));
    if (pos < s.line_first || pos > s.line_last) {
        // loops go between two lines: the one left is kept beside
        uint64_t l = s.line, first = s.line_first, last = s.line_last;
        if (pos >= s.other_first && pos <= s.other_last) {
            s.line = s.other_line;
            s.line_first = s.other_first;
            s.line_last = s.other_last;
            s.other_line = l;
            s.other_first = first;
            s.other_last = last;
            pword(f, CF_LINE) = s.line;
            code_register.cursor = word(body_bytes(body) + pos);
            function_token_offset = 0;
            walk_cursor_moved = 0;
            return;
        }
        s.other_line = l;
        s.other_first = first;
        s.other_last = last;
        bc_token_line(body, pos, s.line, s.line_first, s.line_last);
        pword(f, CF_LINE) = s.line;
    }
    code_register.cursor = word(body_bytes(body) + pos);
    function_token_offset = 0;
    walk_cursor_moved = 0;
}

// Where the walk stands when it calls an instance's default property getter
// for the brackets at pos: left of the value they index, a name or a
// parenthesised expression (pos itself for anything else).
uint32_t left_of_indexed(const run_state& s, uint32_t pos) {
    const uint8_t* b = body_bytes(record_body(as_pocket(pword(si_top(), CF_FUNCTION))));
    auto back = [&](int64_t q) {
        do q = token_step_back(b, q, 0);
        while (q > int64_t(s.line_first) && b[q] == TK_WHITE);
        return q;
    };
    int64_t q = pos;
    if (b[q] == TK_RIGHT_BRACKET) {
        for (int depth = 0; q > int64_t(s.line_first); q = token_step_back(b, q, 0)) {
            depth += b[q] == TK_RIGHT_BRACKET ? 1 : b[q] == TK_AXIS ? -1 : 0;
            if (!depth) break;
        }
    }
    if (b[q] != TK_AXIS || q <= int64_t(s.line_first)) return pos;
    q = back(q);
    if (q <= int64_t(s.line_first)) return pos;
    if (b[q] == TK_RIGHT_PAREN) {
        for (int depth = 0; q > int64_t(s.line_first); q = token_step_back(b, q, 0)) {
            depth += b[q] == TK_RIGHT_PAREN ? 1 : b[q] == TK_LEFT_PAREN ? -1 : 0;
            if (!depth) break;
        }
        if (b[q] != TK_LEFT_PAREN) return pos;
    } else if (b[q] < TK_FIRST_NAME && !(b[q] == TK_LONG && b[q - 3] == TK_FIRST_NAME)) {
        return pos;
    }
    q = back(q);
    return q >= int64_t(s.line_first) && q <= int64_t(s.line_last) ? uint32_t(q) : pos;
}

// Compiled code reads a name through its node in the name list; the walk
// looks a name up again when another space is current (after ⎕CS, inside
// :With). The nodes of one function all come from one space: the first
// tells.
bool names_read_as_written(pocket* fn) {
    pocket* list = record_name_list(fn);
    uint64_t n = name_list_count(list);
    word here = root_slot(RS_CURRENT_SPACE);
    for (uint64_t i = 0; i < n; i++) {
        word e = pocket_item(list, i);
        if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) continue;
        pocket* owner = sn_owner_ref(as_pocket(e));
        return !owner || as_word(owner) == here || (is_namespace_ref(owner) && pword(owner, REF_TARGET) == here);
    }
    return true;
}

inline bool plain_array(word v) {
    return is_pocket_word(v) && (as_pocket(v)->flags & (0xF | FLAG_MAPPED)) == KIND_SIMPLE_ARRAY;
}

// The value of the name whose node is item k of the name list, counted.
// global: a name outside the function, compiled as an array: it must still
// be a variable or a namespace.
word read_name(unsigned k, bool global) {
    pocket* node = as_pocket(pocket_item(record_name_list(running_function()), k));
    word v = sn_value(node);
    unsigned c = sn_class(node);
    if ((c == NC_VARIABLE || c == NC_LABEL) && is_pocket_word(v) && pocket_is_array(as_pocket(v))) {
        add_ref(as_pocket(v));
        return v;
    }
    if (c == NC_FUNCTION || c == NC_OPERATOR || (global && c != NC_VARIABLE && c != NC_NAMESPACE))
        signal_error(ERR_SYNTAX, 469, 0, "optimise_execbc", 187);
    assign_target_pending = 0;
    release_register(Rslt);
    if (evaluate_name(node, 1, 0) != STEP_VALUE) signal_error(ERR_SYNTAX, 469, 0, "optimise_execbc", 187);
    v = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    return v;
}

reg_slot& register_of(unsigned r) {
    switch (r) {
    case BR_LARG: return Larg;
    case BR_RARG: return Rarg;
    default: return Rslt;
    }
}

// Empties a register; a simple array still held elsewhere only loses a
// count, without the trip through the release rules.
inline void drop_register(reg_slot& r) {
    word v = r.pocket;
    if (!v) {
        r.accessor = 0;
        return;
    }
    if (is_pocket_word(v)) {
        pocket* p = as_pocket(v);
        if ((p->flags & 0xF) == KIND_SIMPLE_ARRAY && p->ref_count > 1) {
            p->ref_count--;
            r.pocket = 0;
            r.accessor = 0;
            return;
        }
    }
    release_register(r);
}

// The value a copying load of a constant or a plain variable would give,
// uncounted; false when the load must run as written.
[[gnu::always_inline]] inline bool peek_operand(uint32_t w, const word* names, word& v) {
    unsigned kind = bc_kind(w);
    if (kind == BK_RAWLST) {
        v = names[bc_index(w)];
        return true;
    }
    if (kind == BK_REGISTER || kind == BK_SLOT || kind == BK_TOKEN) return false;
    pocket* node = as_pocket(names[bc_index(w)]);
    unsigned c = sn_class(node);
    v = sn_value(node);
    return (c == NC_VARIABLE || c == NC_LABEL) && is_pocket_word(v) && pocket_is_array(as_pocket(v));
}

// name←Rslt for a simple array into a plain variable, which cannot fail or
// allocate: what the assignment driver does for it, without the trip
// through the handler. False (nothing done) for anything else.
inline bool store_plain(pocket* node, bool keep) {
    word v = Rslt.pocket;
    word old = sn_value(node);
    if (sn_class(node) != NC_VARIABLE || (is_pocket_word(old) && !plain_array(old)) ||
        (node->flags & (SN_NOT_BY_NAME | SN_READONLY)) || !plain_array(v))
        return false;
    if (keep) {
        add_ref(as_pocket(v));
    } else {
        Rslt.pocket = 0;
        Rslt.accessor = 0;
    }
    sn_value(node) = v;
    release_slot(&old);
    return true;
}

// name←Rslt: the value stays in Rslt when keep is set.
void assign_name(unsigned k, bool keep) {
    bc_store_by_arrow([k] { return as_pocket(pocket_item(record_name_list(running_function()), k)); }, keep, 0);
}

// An integer scalar's value (the types the single-element cells read as
// integers); false for anything else.
constexpr uint8_t int_shift[16] = {0, 0, 56, 48, 32};
inline bool int_scalar(word v, int32_t& out) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if ((p->flags & 0xFF) != KIND_SIMPLE_ARRAY) return false;  // simple, rank 0
    unsigned t = unsigned(p->flags >> 8) & 0xF;
    uint64_t w0 = p->w[0];
    if (unsigned sh = int_shift[t]) {
        out = int32_t(int64_t(w0 << sh) >> sh);
        return true;
    }
    if (t != ET_BOOLEAN) return false;
    out = int32_t((w0 >> 7) & 1);
    return true;
}

// f between two integer scalars, as the single-element cells give it, when
// it cannot fail and needs no wider type: the result into Rslt.
inline bool number_scalar(word v, double& out) {
    int32_t i;
    if (int_scalar(v, i)) {
        out = i;
        return true;
    }
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if ((p->flags & 0xFF) != KIND_SIMPLE_ARRAY || (unsigned(p->flags >> 8) & 0xF) != ET_FLOAT64) return false;
    __builtin_memcpy(&out, &p->w[0], 8);
    return true;
}

// + − × with a float64 scalar under ⎕FR 645: a whole result in the 32-bit
// range becomes an integer, as the single-element cells make it.
[[gnu::always_inline]] inline bool float_step(unsigned f, word a, word b, quick_value& out, int& fr) {
    if (f != TK_PLUS && f != TK_MINUS && f != TK_TIMES) return false;
    double x, y;
    if (!number_scalar(a, x) || !number_scalar(b, y)) return false;
    if (fr < 0) fr = ss_binary();
    if (!fr) return false;
    double r = f == TK_PLUS ? x + y : f == TK_MINUS ? x - y : x * y;
    if (!std::isfinite(r)) return false;
    out.is_truth = 0;
    if (r >= -2147483648.0 && r <= 2147483647.0 && double(int32_t(r)) == r) {
        out.i = int32_t(r);
        out.is_float = 0;
    } else {
        out.d = r;
        out.is_float = 1;
    }
    return true;
}

// f between two scalar numbers when it cannot fail and needs no wider type;
// the registers are left as they are.
[[gnu::always_inline]] inline bool scalar_step(unsigned f, word a, word b, quick_value& out, int& fr) {
    int32_t x, y;
    if (!int_scalar(a, x) || !int_scalar(b, y)) return float_step(f, a, b, out, fr);
    int64_t r;
    bool truth;
    if (!bc_int_step(f, x, y, r, truth)) return false;
    if (r != int64_t(int32_t(r))) return truth ? false : float_step(f, a, b, out, fr);
    out.i = int32_t(r);
    out.is_float = 0;
    out.is_truth = truth;
    return true;
}

// The pocket a scalar answer needs when none is shared: its type and
// whether it is marked squeezed, as scalar_int_array and float_scalar make it.
inline uint64_t fresh_flags(const quick_value& v) {
    if (v.is_float) return KIND_SIMPLE_ARRAY | uint64_t(ET_FLOAT64) << 8;
    int32_t i = v.i;
    unsigned t = i < -32768 || i > 32767 ? ET_INT32 : i < -128 || i > 127 ? ET_INT16 : ET_INT8;
    return KIND_SIMPLE_ARRAY | uint64_t(t) << 8 | FLAG_SQUEEZED;
}

// The shared pocket that holds an integer answer (counted), or null.
inline pocket* shared_int(int32_t v) {
    word cache = g_root[RW_INT_CACHE];
    if (cache && v >= g_heap.cache_lo && v <= g_heap.cache_hi) {
        pocket* c = as_pocket(cache);
        uint64_t i = uint64_t(int64_t(v) - g_heap.cache_lo);
        if (i < c->w[0] && c->w[1 + i]) return add_ref(as_pocket(c->w[1 + i]));
    }
    if (v == 0 && g_root[RW_ZERO]) return add_ref(shared_zero());
    if (v == 1 && g_root[RW_ONE]) return add_ref(shared_one());
    return nullptr;
}

// Writes the answer over the old value of a plain variable when only the
// name holds that value and it is the very pocket the answer would get:
// nothing can tell the two apart, and no pocket is made.
// overwrite: the same for a node already known to be a plain variable.
[[gnu::always_inline]] inline bool overwrite(pocket* node, const quick_value& v) {
    word old = sn_value(node);
    if (!is_pocket_word(old)) return false;
    pocket* p = as_pocket(old);
    if (p->ref_count != 1 ||
        (p->flags & (0xFFF | FLAG_MAPPED | FLAG_HELD | FLAG_SQUEEZED)) != fresh_flags(v))
        return false;
    if (v.is_float) {
        __builtin_memcpy(&p->w[0], &v.d, 8);
    } else {
        unsigned t = unsigned(p->flags >> 8) & 0xF;
        p->w[0] = t == ET_INT8 ? uint64_t(uint8_t(v.i)) : t == ET_INT16 ? uint64_t(uint16_t(v.i)) : uint64_t(uint32_t(v.i));
    }
    return true;
}
inline bool write_in_place(pocket* node, const quick_value& v) {
    if (sn_class(node) != NC_VARIABLE || (node->flags & (SN_NOT_BY_NAME | SN_READONLY))) return false;
    return overwrite(node, v);
}

// The word after w at code[pc], passing over a token-offset word.
[[gnu::always_inline]] inline uint32_t next_word(const uint32_t* code, uint32_t& pc) {
    uint32_t w = code[pc++];
    if (bc_op(w) == BC_TOKOFF) w = code[pc++];
    return w;
}

constexpr uint32_t MOVE_RSLT_TO_RARG = (BC_LOAD) | BR_RARG << 5 | BK_REGISTER << 9 | BR_RSLT << 13;

// One statement of a scalar run, read from its words once a run.
struct scalar_statement {
    uint32_t start;   // its first word; UINT32_MAX: the entry is empty
    uint32_t next;    // the word after it
    uint8_t kind;     // S_OTHER: not one the run takes
    uint8_t f;        // the scalar function
    uint8_t when;     // a condition: the answer that jumps
    uint8_t back;     // a store: next is a backward jump's target (a poll first)
    uint32_t target;  // where a condition or jump goes
    uint32_t wx, wy;  // the load words of x and y
    pocket* node;     // a store's name
    // where x's and y's values lie: a constant's entry, a variable's value
    // slot or the shared 0 or 1; nothing in a run moves them or changes a
    // name's class
    const word* x_at;
    const word* y_at;
};
// S_CHAIN_STORE, S_CHAIN_CONDITION: the same ends of a statement the quick
// road reads (longer chains, calls of one-line functions), its value from there.
enum : uint8_t { S_OTHER, S_STORE, S_CONDITION, S_JUMP, S_CHAIN_STORE, S_CHAIN_CONDITION };
constexpr unsigned RUN_STATEMENTS = 16;  // tuned: a loop's statements, by their first word

// Where a load word's value lies for a run, or null when the load must run
// as written.
const word* operand_at(uint32_t w, const word* names) {
    switch (bc_kind(w)) {
    case BK_RAWLST: return &names[bc_index(w)];
    case BK_TOKEN: return &g_root[bc_index(w) ? RW_ONE : RW_ZERO];
    case BK_LST:
    case BK_SYM_ARRAY: {
        pocket* node = as_pocket(names[bc_index(w)]);
        unsigned c = sn_class(node);
        return c == NC_VARIABLE || c == NC_LABEL ? &sn_value(node) : nullptr;
    }
    default: return nullptr;
    }
}

// The end of a statement whose value is in Rslt at code[pc]: a store into a
// plain variable, or Rarg←Rslt and a conditional jump. chain: the kinds to give.
void read_end(const uint32_t* code, uint32_t pc, const word* names, scalar_statement& d, bool chain) {
    uint32_t st = next_word(code, pc);
    if (st == MOVE_RSLT_TO_RARG) {
        uint32_t wj = next_word(code, pc);
        if (bc_op(wj) != BC_JUMPFALSE && bc_op(wj) != BC_JUMPTRUE) return;
        if (bc_op(code[pc]) == BC_TOKOFF) pc++;
        d.kind = chain ? S_CHAIN_CONDITION : S_CONDITION;
        d.when = bc_op(wj) == BC_JUMPTRUE;
        d.target = bc_number(wj);
        d.next = pc;
        return;
    }
    if (bc_op(st) != BC_STORE || bc_kind(st) == BK_SLOT || bc_sub(st) != BR_RSLT || bc_copy(st)) return;
    if (bc_op(code[pc]) == BC_TOKOFF) pc++;
    d.node = as_pocket(names[bc_index(st)]);
    if (sn_class(d.node) != NC_VARIABLE || (d.node->flags & (SN_NOT_BY_NAME | SN_READONLY))) return;
    d.kind = chain ? S_CHAIN_STORE : S_STORE;
    d.next = pc;
    // a loop body's last statement goes straight round
    d.back = 0;
    if (bc_op(code[pc]) == BC_JUMP) {
        d.next = bc_number(code[pc]);
        d.back = d.next <= pc;
    }
}

void read_simple(const uint32_t* code, uint32_t pc, const word* names, scalar_statement& d);

void read_statement(const uint32_t* code, uint32_t pc, const word* names, scalar_statement& d) {
    read_simple(code, pc, names, d);
    uint32_t end;
    if (d.kind == S_OTHER && bc_op(code[pc]) == BC_LOAD && quick_compiled_read(code, pc, names, end))
        read_end(code, end, names, d, true);
}

void read_simple(const uint32_t* code, uint32_t pc, const word* names, scalar_statement& d) {
    d.start = pc;
    d.kind = S_OTHER;
    uint32_t w = code[pc++];
    if (bc_op(w) == BC_JUMP) {
        d.kind = S_JUMP;
        d.target = bc_number(w);
        d.next = pc;
        return;
    }
    if (bc_op(w) != BC_LOAD || bc_sub(w) != BR_RARG || (!bc_copy(w) && bc_kind(w) != BK_TOKEN)) return;
    uint32_t wx = next_word(code, pc);
    if (bc_op(wx) != BC_LOAD || bc_sub(wx) != BR_LARG || (!bc_copy(wx) && bc_kind(wx) != BK_TOKEN)) return;
    d.x_at = operand_at(wx, names);
    d.y_at = operand_at(w, names);
    if (!d.x_at || !d.y_at) return;
    uint32_t wf = next_word(code, pc);
    if (bc_op(wf) != BC_EVAL || bc_number(wf) > TK_NOT_EQUAL) return;
    d.f = uint8_t(bc_number(wf));
    d.wx = wx;
    d.wy = w;
    read_end(code, pc, names, d, false);
}

// name←v for a plain variable without a new pocket: a shared answer
// replaces its value, another is written over its old one. False (nothing
// done) otherwise.
inline bool store_answer(pocket* node, const quick_value& v) {
    pocket* r = v.is_truth ? (v.i ? shared_one() : shared_zero()) : nullptr;
    if (!r && !v.is_float) {
        word cache = g_root[RW_INT_CACHE];
        if (cache && v.i >= g_heap.cache_lo && v.i <= g_heap.cache_hi) {
            pocket* c = as_pocket(cache);
            uint64_t i = uint64_t(int64_t(v.i) - g_heap.cache_lo);
            if (i < c->w[0] && c->w[1 + i]) r = as_pocket(c->w[1 + i]);
        }
    }
    // the node was found a plain variable when the statement was read
    if (!r) return overwrite(node, v);
    word old = sn_value(node);
    if (is_pocket_word(old) && !plain_array(old)) return false;
    add_ref(r);
    sn_value(node) = as_word(r);
    release_word(old);
    return true;
}

// The scalar part of a loop run straight through: statements name←x f y and
// conditions x f y with their jump, x and y scalar numbers in variables or
// constants, and plain jumps, while each of them needs no new pocket (the
// answer is a shared one or is written over the name's old value). Nothing
// here allocates, so the words and nodes stay where they are for the whole
// run, and each statement is read from its words once. Every statement is
// checked before it acts, so it returns before the first one it cannot
// finish here, its pc on that statement's first word, with nothing of it
// done. `poll` is set when a backward jump found an interrupt or another
// thread waiting: pc is then the jump's target.
// The statements read, kept from one run to the next while the frame's
// lines run (a call or anything else a run does not take ends it, and a loop
// comes back): the heap's moves clear them. The frame holds its code.
struct run_memo {
    scalar_statement s[RUN_STATEMENTS];
    const uint32_t* code = nullptr;
    const word* names;
    uint64_t epoch;
};
// One memo for all runs: a line going on after a call finds its readings
// again (a loop calling a dfn each time round), since the call's record held
// the code meanwhile, so no other code can have taken its place. A fresh run
// may meet code made where freed code lay: it starts with none.
run_memo shared_memo;

[[gnu::noinline]] uint32_t scalar_run(const uint32_t* code, uint32_t pc, const word* names, int& fr, bool& poll,
                                      run_memo& memo) {
    scalar_statement* run = memo.s;
    if (memo.code != code || memo.names != names || memo.epoch != g_code_epoch) {
        for (unsigned k = 0; k < RUN_STATEMENTS; k++) run[k].start = UINT32_MAX;
        memo.code = code;
        memo.names = names;
        memo.epoch = g_code_epoch;
    }
    for (;;) {
        scalar_statement& d = run[pc % RUN_STATEMENTS];
        if (d.start != pc) read_statement(code, pc, names, d);
        if (d.kind == S_OTHER) return pc;
        if (d.kind == S_JUMP) {
            uint32_t t = d.target;
            if (t <= pc && (weak_interrupt_waiting() || apl_thread_count > 1)) {
                poll = true;
                return t;
            }
            pc = t;
            continue;
        }
        quick_value v{};
        if (d.kind >= S_CHAIN_STORE) {
            // the quick road checks its calls again: redefined, marked
            if (!quick_compiled_value(code, pc, names, fr, v)) return pc;
        } else if (!scalar_step(d.f, *d.x_at, *d.y_at, v, fr)) {
            return pc;
        }
        if (d.kind == S_CONDITION || d.kind == S_CHAIN_CONDITION) {
            if (!v.is_truth) return pc;
            if (unsigned(v.i) == d.when) {
                uint32_t t = d.target;
                if (t <= pc && (weak_interrupt_waiting() || apl_thread_count > 1)) {
                    poll = true;
                    return t;
                }
                pc = t;
            } else {
                pc = d.next;
            }
            continue;
        }
        pocket* node = d.node;
        // read in an earlier run: the name may have changed since
        if (sn_class(node) != NC_VARIABLE || (node->flags & (SN_NOT_BY_NAME | SN_READONLY))) return pc;
        if (!(d.kind == S_CHAIN_STORE ? quick_assign(node, v) : store_answer(node, v))) return pc;
        pc = d.next;
        if (d.back && (weak_interrupt_waiting() || apl_thread_count > 1)) {
            poll = true;
            return pc;
        }
    }
}

// The line whose code starts at word t (a loop head), for the line loop.
uint64_t line_at(const uint32_t* code, uint64_t table, unsigned lines, uint32_t t) {
    unsigned lo = 1, hi = lines - 1;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (bc_number(code[table + mid]) < t) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

}  // namespace

pocket* quick_value_pocket(const quick_value& v) {
    pocket* r = v.is_truth ? add_ref(v.i ? shared_one() : shared_zero()) : v.is_float ? nullptr : shared_int(v.i);
    return r ? r : v.is_float ? float_scalar(v.d) : scalar_int_array(v.i);
}

bool bc_scalar_apply(unsigned f) {
    quick_value v{};
    int fr = -1;
    if (f > TK_NOT_EQUAL || !scalar_step(f, Larg.pocket, Rarg.pocket, v, fr)) return false;
    drop_register(Larg);
    drop_register(Rarg);
    drop_register(Rslt);
    pocket* r = v.is_truth ? add_ref(v.i ? shared_one() : shared_zero()) : v.is_float ? nullptr : shared_int(v.i);
    if (!r) r = v.is_float ? float_scalar(v.d) : scalar_int_array(v.i);
    Rslt.pocket = as_word(r);
    return true;
}

namespace {

// resumed: a call made from the line has returned; the line goes on from
// where it called, with the values its frame kept (bccall.cpp).
int64_t run_lines(pocket* frame, uint64_t line, bool resumed) {
    pocket* fn = as_pocket(pword(frame, CF_FUNCTION));
    pocket* bc = resumed ? bc_call_form() : bc_compiled_form(fn);
    if (!resumed && (!bc || tracer_stepping || trace_step_kind || aplmon_active)) return -1;
    pocket* body = record_body(fn);
    unsigned lines = body_line_count(body);
    // a stop, trace or monitor mark anywhere: the walk serves each line
    if (!resumed)
        for (unsigned i = 0; i < lines; i++)
            if (body_line_marks(body, i)) return -1;
    uint64_t count = pocket_element_count(bc);
    if (!resumed && (count < 4 + uint64_t(lines) || line >= lines)) return -1;
    const uint64_t table = count - lines;
    const uint32_t* words = static_cast<const uint32_t*>(pocket_data(bc));
    unsigned nslots = bc_number(words[2]);
    if (nslots > BC_SLOTS_MAX) return -1;

    uint32_t pc = bc_number(words[table + line]);
    if (!resumed && (bc_op(words[pc]) == BC_WALK || !names_read_as_written(fn))) return -1;

    // nothing of the line before is pending (a walked line's branch leaves
    // its token): an error here would be reported beside it
    if (!resumed) release_slot(&next_token_register);
    temps_node form;
    temps_push(&form, nullptr);
    temps_node slots[BC_SLOTS_MAX];
    for (unsigned i = 0; i < nslots; i++) temps_push(&slots[i], nullptr);
    if (resumed) pc = bc_call_take_back(&form, slots, nslots);
    else form.pocket = as_word(add_ref(bc));
    run_state s{line, 0, 0, 0, 1, 0};
    bc_line_own_range(body, unsigned(line), s.line_first, s.line_last);
    int64_t next = lines;
    uint32_t derived_at = 0;  // the token the derived function being built is reported at
    // the words are found again only after a step that may have allocated
    const uint32_t* code;
    const word* names;
    int fr;
    refresh(form, code, names, fr);
    run_memo& memo = shared_memo;
    if (!resumed) memo.code = nullptr;
    // The end of a scalar step whose answer is v: the arguments go, and
    // the answer goes to Rslt or straight over a name's old value.
    auto finish_step = [&](const quick_value& v) __attribute__((always_inline)) {
        if (bc_op(code[pc]) == BC_TOKOFF) pc++;
        drop_register(Larg);
        drop_register(Rarg);
        drop_register(Rslt);
        pocket* r = v.is_truth ? add_ref(v.i ? shared_one() : shared_zero()) : v.is_float ? nullptr : shared_int(v.i);
        if (!r) {
            // name←a f b whose old value can take the answer
            uint32_t st = code[pc];
            if (bc_op(st) == BC_STORE && bc_kind(st) != BK_SLOT && bc_sub(st) == BR_RSLT && !bc_copy(st) &&
                write_in_place(as_pocket(names[bc_index(st)]), v)) {
                pc++;
                if (bc_op(code[pc]) == BC_TOKOFF) pc++;
                return;
            }
            r = v.is_float ? float_scalar(v.d) : scalar_int_array(v.i);
            refresh(form, code, names, fr);
        }
        Rslt.pocket = as_word(r);
    };
    for (bool running = true; running;) {
        uint32_t w = code[pc++];
        switch (bc_op(w)) {
        case BC_LOAD: {
            if (!Larg.pocket && !Rarg.pocket && !Rslt.pocket) {
                bool poll = false;
                uint32_t at = scalar_run(code, pc - 1, names, fr, poll, memo);
                if (poll) {
                    next = int64_t(line_at(code, table, lines, at));
                    running = false;
                    break;
                }
                if (at != pc - 1) {
                    pc = at;
                    break;
                }
            }
        fused:
            if (bc_sub(w) == BR_RARG && bc_copy(w)) {
                // Rarg←y ⋄ Larg←x ⋄ x f y on scalar numbers in variables or
                // constants: the step reads them where they lie, so nothing
                // is counted and let go again
                uint32_t q = pc;
                if (bc_op(code[q]) == BC_TOKOFF) q++;
                uint32_t wx = code[q++];
                if (bc_op(wx) == BC_LOAD && bc_sub(wx) == BR_LARG && bc_copy(wx)) {
                    if (bc_op(code[q]) == BC_TOKOFF) q++;
                    uint32_t wf = code[q++];
                    word x, y;
                    quick_value v{};
                    if (bc_op(wf) == BC_EVAL && bc_number(wf) <= TK_NOT_EQUAL && peek_operand(w, names, y) &&
                        peek_operand(wx, names, x) && scalar_step(bc_number(wf), x, y, v, fr)) {
                        pc = q;
                        finish_step(v);
                        w = code[pc];
                        if (v.is_truth && w == bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT)) {
                            // a loop's or :If's condition: Rarg←Rslt, then the
                            // jump tests the shared 0 or 1 it holds
                            uint32_t qj = pc + 1;
                            if (bc_op(code[qj]) == BC_TOKOFF) qj++;
                            uint32_t wj = code[qj];
                            if (bc_op(wj) == BC_JUMPFALSE || bc_op(wj) == BC_JUMPTRUE) {
                                drop_register(Rarg);
                                drop_register(Rslt);
                                pc = qj + 1;
                                if (bc_op(code[pc]) == BC_TOKOFF) pc++;
                                if (unsigned(v.i) == unsigned(bc_op(wj) == BC_JUMPTRUE)) {
                                    uint32_t t = bc_number(wj);
                                    if (t < pc && (weak_interrupt_waiting() || apl_thread_count > 1)) {
                                        next = int64_t(line_at(code, table, lines, t));
                                        running = false;
                                        break;
                                    }
                                    pc = t;
                                }
                                w = code[pc];
                            }
                        }
                        // the next statement is often another such step
                        if (bc_op(w) == BC_LOAD) {
                            pc++;
                            goto fused;
                        }
                        break;
                    }
                }
            }
            unsigned r = bc_sub(w), kind = bc_kind(w), k = bc_index(w);
            word v;
            if (r == 6 && kind == BK_RAWLST) {
                // a derived function the compiler made once; its errors
                // point where the walk's would
                release_slot(&PFUNCTION);
                PFUNCTION = names[k];
                add_ref(as_pocket(PFUNCTION));
                derived_at = 0;
                if (bc_op(code[pc]) == BC_TOKOFF) derived_at = bc_number(code[pc++]);
                break;
            }
            if (r == 6 && kind == BK_TOKEN) {
                // a primitive as a function value
                release_slot(&PFUNCTION);
                PFUNCTION = k;
                break;
            }
            if (r == 6 && (kind == BK_SYM_MONADIC_OP || kind == BK_SYM_DYADIC_OP)) {
                // a defined operator, before its operands are bound
                if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
                bc_load_operator(as_pocket(names[k]), kind == BK_SYM_DYADIC_OP);
                break;
            }
            if (r == 6 && kind == BK_MEMBER) {
                unsigned m = bc_index(code[pc++]);
                if (bc_op(code[pc]) == BC_TOKOFF) pc++;
                // a call made here fails where the application would
                bool applied = bc_op(code[pc]) == BC_EVAL && bc_op(code[pc + 1]) == BC_TOKOFF;
                if (applied) locate(s, bc_number(code[pc + 1]));
                // ⊃ of the call, first of its items: the object need not make the others
                bool first = applied && code[pc + 2] == bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT) &&
                             code[pc + 3] == bc_numbered(BC_EVAL, TK_RIGHT_SHOE, 1) && !Larg.pocket &&
                             current_migration_level() <= 1;
                int called = bc_member_load(as_pocket(names[k]), as_pocket(names[m]), first);
                refresh(form, code, names, fr);
                if (called) {
                    // the object answered: the application that follows is done
                    release_slot(&PFUNCTION);
                    if (bc_op(code[pc]) == BC_EVAL) pc++;
                    if (bc_op(code[pc]) == BC_TOKOFF) pc++;
                    // and so is the ⊃ when the answer is its item
                    if (called == 2) pc += bc_op(code[pc + 2]) == BC_TOKOFF ? 3 : 2;
                }
                break;
            }
            if (r == 6 && kind == BK_SYM_NILADIC) {
                if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
                bc_load_niladic(as_pocket(names[k]));
                break;
            }
            if (r == 5 || r == 7) {
                // an operand of the derived function being built: a
                // primitive's code, a constant, or a derived function
                // waiting in a slot
                if (kind == BK_TOKEN) {
                    v = k;
                } else if (kind == BK_SLOT) {
                    v = slots[k].pocket;
                    slots[k].pocket = 0;
                } else {
                    v = names[k];
                    if (is_pocket_word(v)) add_ref(as_pocket(v));
                }
                word& to = tp_word(PFUNCTION, r == 5 ? TP_LEFT : TP_RIGHT);
                release_slot(&to);
                to = v;
                if (bc_op(code[pc]) == BC_TOKOFF) pc++;
                break;
            }
            switch (kind) {
            case BK_REGISTER: {
                v = bc_take_register(register_of(k), bc_copy(w));
                break;
            }
            case BK_SLOT:
                v = bc_take_slot(slots[k].pocket, bc_copy(w));
                break;
            case BK_RAWLST:
                v = names[k];
                if (is_pocket_word(v)) add_ref(as_pocket(v));
                break;
            case BK_TOKEN: v = as_word(k ? shared_one() : shared_zero()); add_ref(as_pocket(v)); break;
            case BK_SYM_FUNCTION:
                if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
                bc_load_function(as_pocket(names[k]));
                continue;
            default: {
                // a variable's value is taken as it stands: nothing can fail
                pocket* node = as_pocket(names[k]);
                unsigned c = sn_class(node);
                v = sn_value(node);
                if ((c == NC_VARIABLE || c == NC_LABEL) && is_pocket_word(v) && pocket_is_array(as_pocket(v))) {
                    add_ref(as_pocket(v));
                    break;
                }
                if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
                v = read_name(k, kind == BK_SYM_ARRAY);
                refresh(form, code, names, fr);
                break;
            }
            }
            if (bc_op(code[pc]) == BC_TOKOFF) pc++;
            if (r == BR_NONE) {
                release_slot(&v);
                break;
            }
            reg_slot& to = register_of(r);
            if (to.pocket) release_register(to);
            to.pocket = v;
            break;
        }
        case BC_STORE: {
            if (bc_sub(w) == 6 && bc_kind(w) == BK_SYM_FUNCTION) {
                // name←function: the walk's assignment stores it
                if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
                derived_at = 0;
                bc_function_assignment_setup(as_pocket(names[bc_index(w)]));
                bc_call(&form, slots, nslots, pc, false);
                refresh(form, code, names, fr);
                break;
            }
            if (bc_sub(w) == 6) {
                // a derived function that is another's operand waits here
                unsigned k = bc_index(w);
                release_slot(&slots[k].pocket);
                slots[k].pocket = PFUNCTION;
                PFUNCTION = 0;
                break;
            }
            if (bc_kind(w) == BK_SLOT) {
                reg_slot& from = register_of(bc_sub(w));
                unsigned k = bc_index(w);
                release_slot(&slots[k].pocket);
                slots[k].pocket = bc_take_register(from, bc_copy(w));
                break;
            }
            if (store_plain(as_pocket(names[bc_index(w)]), bc_copy(w))) {
                if (bc_op(code[pc]) == BC_TOKOFF) pc++;
                break;
            }
            if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
            assign_name(bc_index(w), bc_copy(w));
            refresh(form, code, names, fr);
            break;
        }
        case BC_EVAL: {
            quick_value v{};
            if (bc_number(w) <= TK_NOT_EQUAL && scalar_step(bc_number(w), Larg.pocket, Rarg.pocket, v, fr)) {
                finish_step(v);
                break;
            }
            // a one-line function of scalars: its answer without a call, as
            // the quick lines take it
            quick_value q;
            if (!bc_number(w) && !(w & BC_EVAL_NILADIC) && !derived_at &&
                quick_call_answer(PFUNCTION, Larg.pocket, Rarg.pocket, q)) {
                release_slot(&PFUNCTION);
                if (q.source) {
                    add_ref(as_pocket(q.source));
                    if (bc_op(code[pc]) == BC_TOKOFF) pc++;
                    drop_register(Larg);
                    drop_register(Rarg);
                    drop_register(Rslt);
                    Rslt.pocket = q.source;
                    break;
                }
                finish_step(q);
                break;
            }
        }
            if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
            if (!bc_number(w)) {
                // the walk stands left of the application; a derived
                // function's own errors point at its first function read
                if (derived_at) function_token_offset = derived_at - 1;
                derived_at = 0;
                // a defined function: its frame goes above a record of this line
                bool niladic = w & BC_EVAL_NILADIC;
                if (niladic) {
                    release_register(Larg);
                    release_register(Rarg);
                }
                bc_call(&form, slots, nslots, pc, true, niladic);
                refresh(form, code, names, fr);
                break;
            }
            PFUNCTION = bc_number(w);
            // a phrase the walk applies standing left of it: a second
            // offset is where its function's token is
            if (bc_op(code[pc]) == BC_TOKOFF) function_token_offset = bc_number(code[pc++]) - 1;
            {
                // a compiled line uses every value it makes but the one it
                // lets go at once (a shown one is left to the walk), so a
                // shy result is wanted unless that follows
                uint32_t q = pc;
                while (bc_op(code[q]) == BC_TOKOFF) q++;
                statement_end_reached = bc_op(code[q]) == BC_LOAD && bc_sub(code[q]) == BR_NONE;
            }
            if (statement_end_reached) {
                // a statement that lets its value go expects none
                uint8_t expected = result_expected;
                result_expected = 0;
                apply_function(0);
                result_expected = expected;
            } else {
                apply_function(0);
            }
            refresh(form, code, names, fr);
            break;
        case BC_OPTOS: {
            // a dfn written here, with the unit compiled for it
            unsigned unit = 0;
            if (bc_op(code[pc]) == BC_ARGUMENT) unit = bc_index(code[pc++]) + 1;
            bc_make_nested_dfn(bc_number(w), unit);
            refresh(form, code, names, fr);
            break;
        }
        case BC_DERV: {
            if (!bc_number(w) && (w & 32)) {
                // the defined operator's operands are all in
                bc_bind_operands();
                refresh(form, code, names, fr);
                break;
            }
            derived_at = 0;
            if (bc_op(code[pc]) == BC_TOKOFF) derived_at = bc_number(code[pc++]);
            if (!bc_number(w)) {
                // the defined operator in PFUNCTION takes the operands that follow
                pocket* p = token_pocket_new_from(&PFUNCTION);
                p->flags |= TP_CLOSED_FLAG;
                PFUNCTION = as_word(p);
                refresh(form, code, names, fr);
                break;
            }
            bc_load_derived(bc_number(w));
            refresh(form, code, names, fr);
            break;
        }
        case BC_QUADVAR: {
            if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
            // computed ones (⎕WSID, ⎕RL …) may make their value now
            word v = sysvar_value_by_id(int(bc_number(w)));
            if (!is_pocket_word(v)) signal_error(ERR_VALUE, 0, 0, "optimise_execbc", 569);
            release_register(Rslt);
            Rslt.pocket = as_word(add_ref(as_pocket(v)));
            refresh(form, code, names, fr);
            break;
        }
        case BC_QUADCONS:
            if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
            bc_read_system_constant(bc_number(w));
            refresh(form, code, names, fr);
            break;
        case BC_SETQUADVAR: {
            if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
            // the store takes the value in Rarg, as the walk hands it over;
            // it stays the statement's value
            release_register(Rarg);
            Rarg.pocket = bc_take_register(Rslt, false);
            assign_system_variable(int(bc_number(w)));
            Rslt.pocket = bc_take_register(Rarg, false);
            refresh(form, code, names, fr);
            break;
        }
        case BC_STRAND: {
            // the argument words that follow, joined right to left as the
            // walk joins a strand's items (the one on the right first)
            uint32_t first = pc;
            while (bc_op(code[pc]) == BC_ARGUMENT) pc++;
            uint32_t n = pc - first;
            if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
            bc_join_strand(
                n, [&](uint32_t k) { return code[first + k]; },
                [&](uint32_t a) {
                    if (bc_kind(a) == BK_SLOT) {
                        word v = slots[bc_index(a)].pocket;
                        slots[bc_index(a)].pocket = 0;
                        return v;
                    }
                    word v = names[bc_index(a)];
                    if (is_pocket_word(v)) add_ref(as_pocket(v));
                    return v;
                },
                [&]() { refresh(form, code, names, fr); });
            break;
        }
        case BC_BRACKETINDEX: {
            // X[…]: Larg X, Rarg the first part; the argument words give the
            // others, last first, pushed as the walk's semicolons push them
            uint32_t at = pc - 1;
            uint32_t parts[BC_SLOTS_MAX];
            unsigned n = 0;
            while (bc_op(code[pc]) == BC_ARGUMENT && n < BC_SLOTS_MAX) parts[n++] = code[pc++];
            uint32_t bracket_at = 0;
            if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bracket_at = bc_number(code[pc++]));
            // back here from a default property's getter with its value
            if (!Larg.pocket) [[unlikely]] bc_default_value();
            if (bc_sub(w) & 2) release_register(Rarg);
            bc_push_index_parts(parts, n, slots);
            // leftval: an assignment's target, selected as a reference
            if (bc_sub(w) & 1) indexed_target_select();
            else {
                // an instance: its default property's getter, as the walk calls it
                if (!pocket_is_array(as_pocket(Larg.pocket))) [[unlikely]]
                    if (int k = bc_default_getter()) {
                        if (k == 2) bc_pop_index_parts(parts, n, slots);
                        if (bracket_at) locate(s, left_of_indexed(s, bracket_at));
                        bc_call(&form, slots, nslots, k == 1 ? pc : at, true, true, k == 2);
                        refresh(form, code, names, fr);
                        break;
                    }
                bracket_select();
            }
            release_register(Larg);
            release_register(Rarg);
            refresh(form, code, names, fr);
            break;
        }
        case BC_TOKOFF: break;
        case BC_JUMP: {
            uint32_t t = bc_number(w);
            if (t < pc && (weak_interrupt_waiting() || apl_thread_count > 1)) {
                // a loop goes round with an interrupt or another thread
                // waiting: the line loop takes it before the head runs again
                next = int64_t(line_at(code, table, lines, t));
                running = false;
                break;
            }
            pc = t;
            break;
        }
        case BC_JUMPFALSE:
        case BC_JUMPTRUE: {
            int truth;
            if (Rarg.pocket == g_root[RW_ONE] || Rarg.pocket == g_root[RW_ZERO]) {
                // the shared 0 or 1 of a comparison: nothing to check
                truth = Rarg.pocket == g_root[RW_ONE];
                drop_register(Rarg);
                if (bc_op(code[pc]) == BC_TOKOFF) pc++;
            } else {
                if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
                truth = ctl_condition();
                refresh(form, code, names, fr);
            }
            if (truth == (bc_op(w) == BC_JUMPTRUE)) {
                uint32_t t = bc_number(w);
                if (t < pc && (weak_interrupt_waiting() || apl_thread_count > 1)) {
                    next = int64_t(line_at(code, table, lines, t));
                    running = false;
                    break;
                }
                pc = t;
            }
            break;
        }
        case BC_BRANCH: {
            if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
            word v = Rarg.pocket;
            if (!is_pocket_word(v)) signal_error(ERR_VALUE, 0, 0, "optimise_execbc", 767);
            pocket* r = as_pocket(v);
            if (pocket_is_array(r) && pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, "optimise_execbc", 767);
            if (pocket_is_array(r) && pocket_element_count(r) == 0) {
                release_register(Rarg);
                break;
            }
            int64_t target;
            if (r == shared_zero() || r == shared_one()) {
                target = r == shared_one();
            } else {
                acc_init_target(&right_accessor, &Rarg.pocket, ET_INT32);
                right_accessor.routine(&right_accessor);
                target = right_accessor.value.i32;
            }
            release_register(Rarg);
            next = target > 0 && target < lines ? target : lines;
            running = false;
            break;
        }
        case BC_RET:
            next = lines;
            running = false;
            break;
        case BC_VELT: {
            // item i of Rarg (let go), which holds n items; a single item
            // serves every one of them
            if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
            uint32_t i = (w >> 8) & 0xFFF, n = w >> 20;
            word v = Rarg.pocket;
            if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v))) signal_error(ERR_VALUE, 0, 0, "optimise_execbc", 655);
            pocket* a = as_pocket(v);
            uint64_t count = pocket_element_count(a);
            if (count != 1 && pocket_rank(a) != 1) signal_error(ERR_RANK, 0, 0, "optimise_execbc", 656);
            if (count != 1 && count != n) signal_error(ERR_LENGTH, 0, 0, "optimise_execbc", 657);
            release_register(Rslt);
            array_item_at(&Rslt.pocket, as_pocket(Rarg.pocket), count == 1 ? 0 : i);
            release_register(Rarg);
            refresh(form, code, names, fr);
            break;
        }
        case BC_WALK:
            // a line the walk runs (a :For loop's own): the line loop takes it
            next = int64_t(line_at(code, table, lines, pc - 1));
            running = false;
            break;
        case BC_WRAP:
            if (bc_sub(w)) {
                // a step of a selective assignment
                uint32_t at[2] = {0, 0};
                for (unsigned i = 0; i < 2 && bc_op(code[pc]) == BC_TOKOFF; i++) at[i] = bc_number(code[pc++]);
                bc_sel_step(w, at, slots, names, [&](uint32_t p) { locate(s, p); });
                refresh(form, code, names, fr);
                break;
            }
            // an assignment's target: the name's own node
            release_register(Larg);
            Larg.pocket = as_word(add_ref(as_pocket(names[bc_number(w)])));
            break;
        case BC_UNWRAP:
            // Rarg stored through the target in Larg by the interpreter's
            // assignment: ← itself (1), the modified assignment f← that
            // PFUNCTION holds (0), or an assignment phrase's routine (its
            // code); the value is left in Rslt
            if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
            if (bc_number(w)) {
                release_slot(&PFUNCTION);
                PFUNCTION = bc_number(w) == 1 ? word(TK_LEFT_ARROW) : word(bc_number(w));
            }
            // f's own errors point where the walk reads f←
            if (derived_at) function_token_offset = derived_at - 1;
            derived_at = 0;
            statement_end_reached = 1;
            function_value_flag = 0;
            if ((bc_number(w) == TK_IDIOM_BASE + 42 || bc_number(w) == TK_IDIOM_BASE + 47) &&
                idiom_append_only_in_place(bc_number(w) == TK_IDIOM_BASE + 47)) {
                // X,←Y where the array lies: no call needed
                release_slot(&PFUNCTION);
                release_register(Larg);
                refresh(form, code, names, fr);
                break;
            }
            bc_call(&form, slots, nslots, pc, false);
            refresh(form, code, names, fr);
            break;
        case BC_ERROR:
            if (bc_op(code[pc]) == BC_TOKOFF) locate(s, bc_number(code[pc++]));
            signal_error(bc_number(w), 0, 0, "optimise_execbc", 879);
        default:
            // no other word is ever written for a traditional function
            signal_error(99, 0, 0, "optimise_execbc", 417);
        }
    }
    for (unsigned i = nslots; i-- > 0;) {
        temps_pop(&slots[i]);
        release_slot(&slots[i].pocket);
    }
    temps_pop(&form);
    release_slot(&form.pocket);
    return next;
}

}  // namespace

int64_t bc_run_lines(pocket* frame, uint64_t line) { return run_lines(frame, line, false); }

int64_t bc_run_resumed(pocket* frame) { return run_lines(frame, pword(frame, CF_LINE), true); }
