// The integer road of small dfns: the program made from a dfn's tokens (once,
// kept in its record) and the machine that runs it.
//
// The road takes only what cannot be told apart from the walk's work: the
// dfn reads nothing but ⍺, ⍵ and constants, assigns nothing and calls only
// itself, so running it again from the start changes nothing. Whatever the
// road cannot finish exactly -- a value leaving 32 bits, a quotient that is
// not whole, a guard that is not 0 or 1, ⍺ missing, a fall off the end, very
// deep recursion, an interrupt --
// it drops, and the walk makes the whole call afresh, with its own results
// and errors.
#include "aplmon.h"
#include "dfnscalar.h"
#include "profile.h"
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include "bcdfn.h"
#include "dfn.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "heap.h"
#include "si.h"
#include "single.h"
#include "tokens.h"
#include "util.h"
#include "tracestep.h"

namespace {

constexpr word NO_PROGRAM = 1;                // DW_SCALAR_PROGRAM: the road cannot run the dfn
constexpr int32_t PROGRAM_VERSION = 4;        // first word of a program
// A program: PROGRAM_HEADER int32s (version, instructions, values one
// activation holds, stamp, and the opening guard as a range: kind, low end,
// width, result) and the instructions.
enum header_field : unsigned { P_VERSION, P_COUNT, P_DEPTH, P_STAMP, P_LEAF, P_LOW, P_SPAN, P_VALUE, PROGRAM_HEADER };
enum leaf_kind : int32_t { LEAF_NONE, LEAF_OMEGA, LEAF_CONSTANT };
constexpr unsigned MAX_ITEMS = 128;           // tuned: tokens of one segment
constexpr unsigned MAX_NODES = 128;
constexpr unsigned MAX_CODE = 512;            // instructions of one program
constexpr uint64_t MAX_FRAMES = uint64_t(1) << 22;  // tuned: deeper recursions are the walk's
constexpr uint32_t POLL_INTERVAL = 0x10000;   // tuned: calls between interrupt checks

// Where an instruction reads an operand.
enum source : uint8_t { S_STACK, S_OMEGA, S_ALPHA, S_CONST };

enum opcode : uint8_t {
    // dyadic, the result pushed
    O_ADD, O_SUB, O_MUL, O_DIV, O_MAX, O_MIN, O_RES, O_LT, O_LE, O_EQ, O_GE, O_GT, O_NE, O_AND, O_OR,
    // monadic
    O_NEG, O_ABS, O_SIGN, O_NOT, O_SAME,
    O_PUSH,                                          // the left operand
    O_JF,                                            // left operand 0: to target; 1: on
    O_JLT, O_JLE, O_JEQ, O_JGE, O_JGT, O_JNE,        // to target unless the comparison holds
    O_CALL1, O_CALL2, O_TAIL1, O_TAIL2,
    O_RET,                                           // the left operand is the result
    O_DROP,                                          // the road ends here
    // a call, tail call or return whose argument or result is the dyadic
    // function `target` between the two operands (one dispatch for two)
    O_CALL1X, O_TAIL1X, O_RETX,
    // chosen once the program is made, where the operands' places are known:
    // the comparison jumps of ⍵ against a constant, a call or tail call of
    // ⍵ plus a constant, the returns of ⍵, a constant, the stack's top, the
    // sum of the stack's two top values and ⍵ plus a constant
    O_JLT_WC, O_JLE_WC, O_JEQ_WC, O_JGE_WC, O_JGT_WC, O_JNE_WC,
    O_CALL_WADD, O_TAIL_WADD, O_RET_W, O_RET_C, O_RET_S, O_RETX_ADD_SS, O_RETX_WADD,
    O_FINISH,  // the outermost activation has returned
};

struct instruction {
    uint8_t op, ls, rs, unused;
    int32_t li, ri, target;
};
static_assert(sizeof(instruction) == 16, "four int32s");

// ---------------------------------------------------------------- the program

enum item_kind : uint8_t { I_VALUE, I_FUNCTION, I_OPEN, I_CLOSE };
struct item {
    uint8_t kind, src, fn;
    int32_t value;
};

enum node_kind : uint8_t { N_LEAF, N_MONAD, N_DYAD, N_CALL1, N_CALL2 };
struct node {
    uint8_t kind, src, fn;
    int32_t value;
    int left, right;
};

struct builder {
    const uint8_t* base;
    unsigned line_extra;  // bytes before each line start of a function body
    pocket* names;
    item items[MAX_ITEMS];
    unsigned n_items;
    node nodes[MAX_NODES];
    unsigned n_nodes;
    instruction code[MAX_CODE];
    unsigned n_code;
    int depth, max_depth;  // values on the stack of one activation
    bool failed;
};

constexpr uint8_t FN_SELF = 255;  // ∇

bool accepted_function(unsigned t) {
    switch (t) {
    case TK_PLUS: case TK_MINUS: case TK_TIMES: case TK_DIVIDE: case TK_UPSTILE: case TK_DOWNSTILE: case TK_STILE:
    case TK_LESS: case TK_LESS_EQ: case TK_EQUAL: case TK_GREAT_EQ: case TK_GREATER: case TK_NOT_EQUAL:
    case TK_AND: case TK_OR: case TK_TILDE:
        return true;
    default: return false;
    }
}

uint64_t kw_link(const uint8_t* b, uint64_t pos) { return uint64_t(b[pos - 2]) << 8 | b[pos - 1]; }
bool is_keyword(const uint8_t* b, uint64_t pos) { return pos >= 6 && b[pos + 1] == TK_KEYWORD; }
// A keyword that ends a statement: ⋄, or the end of a line inside the dfn.
bool ends_statement(unsigned code) { return code == KW_DFN_DIAMOND || code == KW_DFN_LINE_OPEN; }

// The tokens after keyword s and before keyword e, left to right; comments
// and the line start after a line end are passed over.
bool read_items(builder& m, uint64_t s, uint64_t e) {
    const uint8_t* b = m.base;
    int64_t floor = int64_t(s) + 1, q = int64_t(e) - (b[e] == KW_DFN_LINE_OPEN ? 6 : 4);
    unsigned n = 0;
    item rev[MAX_ITEMS];
    while (q > floor) {
        if (n == MAX_ITEMS) return false;
        unsigned t = b[q];
        item it{};
        if (t == TK_WHITE || t == TK_COMMENT) {
            q = token_step_back(b, q, 0);
            continue;
        }
        if (t == TK_EOL) {
            if (b[s] != KW_DFN_LINE_OPEN) return false;
            q -= 1 + m.line_extra;
            break;
        }
        if (t == TK_NONE || t == TK_ROLL_SCALAR) {
            // the one-byte constants 0 and 1
            it = {I_VALUE, S_CONST, 0, int32_t(t)};
        } else if (t == TK_METATOKEN) {
            unsigned k = b[q - 1];
            if (k == 0) it = {I_VALUE, S_ALPHA, 0, 0};
            else if (k == 1) it = {I_VALUE, S_OMEGA, 0, 0};
            else if (k == 2) it = {I_FUNCTION, 0, FN_SELF, 0};
            else return false;
        } else if (t == TK_PRIMCONST) {
            unsigned k = b[q - 1];
            int32_t v;
            if (!m.names || k >= name_list_count(m.names) || !small_integer_scalar(pocket_item(m.names, k), v))
                return false;
            it = {I_VALUE, S_CONST, 0, v};
        } else if (t == TK_LEFT_PAREN) {
            it.kind = I_OPEN;
        } else if (t == TK_RIGHT_PAREN) {
            it.kind = I_CLOSE;
        } else if (accepted_function(t)) {
            it = {I_FUNCTION, 0, uint8_t(t), 0};
        } else {
            return false;
        }
        rev[n++] = it;
        q = token_step_back(b, q, 0);
    }
    if (q != floor) return false;
    for (unsigned i = 0; i < n; i++) m.items[i] = rev[n - 1 - i];
    m.n_items = n;
    return true;
}

int new_node(builder& m, node x) {
    if (m.n_nodes == MAX_NODES) return -1;
    m.nodes[m.n_nodes] = x;
    return int(m.n_nodes++);
}

bool has_monadic_form(unsigned fn) {
    return fn == FN_SELF || fn == TK_PLUS || fn == TK_MINUS || fn == TK_TIMES || fn == TK_UPSTILE ||
           fn == TK_DOWNSTILE || fn == TK_STILE || fn == TK_TILDE;
}

int parse_expression(builder& m, int lo, int hi);

// The operand whose last item is hi - 1: a value or a parenthesised
// expression; hi moves to its first item.
int parse_operand(builder& m, int lo, int& hi) {
    const item& it = m.items[hi - 1];
    if (it.kind == I_VALUE) {
        hi--;
        return new_node(m, {N_LEAF, it.src, 0, it.value, -1, -1});
    }
    if (it.kind != I_CLOSE) return -1;
    int depth = 0;
    for (int j = hi - 1; j >= lo; j--) {
        if (m.items[j].kind == I_CLOSE) depth++;
        else if (m.items[j].kind == I_OPEN && --depth == 0) {
            int inner = parse_expression(m, j + 1, hi - 1);
            hi = j;
            return inner;
        }
    }
    return -1;
}

bool operand_ends_at(const builder& m, int i) { return m.items[i].kind == I_VALUE || m.items[i].kind == I_CLOSE; }

// Items lo to hi - 1 as one expression, read right to left as APL reads it.
int parse_expression(builder& m, int lo, int hi) {
    if (hi <= lo) return -1;
    int r = parse_operand(m, lo, hi);
    while (r >= 0 && hi > lo) {
        const item& f = m.items[hi - 1];
        if (f.kind != I_FUNCTION) return -1;  // a strand, or a stray parenthesis
        hi--;
        if (hi > lo && operand_ends_at(m, hi - 1)) {
            if (f.fn == TK_TILDE) return -1;
            int l = parse_operand(m, lo, hi);
            if (l < 0) return -1;
            r = new_node(m, {uint8_t(f.fn == FN_SELF ? N_CALL2 : N_DYAD), 0, f.fn, 0, l, r});
        } else {
            if (!has_monadic_form(f.fn)) return -1;
            r = new_node(m, {uint8_t(f.fn == FN_SELF ? N_CALL1 : N_MONAD), 0, f.fn, 0, -1, r});
        }
    }
    return r;
}

uint8_t dyadic_op(unsigned fn) {
    switch (fn) {
    case TK_PLUS: return O_ADD;
    case TK_MINUS: return O_SUB;
    case TK_TIMES: return O_MUL;
    case TK_DIVIDE: return O_DIV;
    case TK_UPSTILE: return O_MAX;
    case TK_DOWNSTILE: return O_MIN;
    case TK_STILE: return O_RES;
    case TK_LESS: return O_LT;
    case TK_LESS_EQ: return O_LE;
    case TK_EQUAL: return O_EQ;
    case TK_GREAT_EQ: return O_GE;
    case TK_GREATER: return O_GT;
    case TK_NOT_EQUAL: return O_NE;
    case TK_AND: return O_AND;
    default: return O_OR;
    }
}

uint8_t monadic_op(unsigned fn) {
    switch (fn) {
    case TK_MINUS: return O_NEG;
    case TK_STILE: return O_ABS;
    case TK_TIMES: return O_SIGN;
    case TK_TILDE: return O_NOT;
    default: return O_SAME;  // + ⌈ ⌊ of an integer
    }
}

void emit(builder& m, instruction i) {
    if (m.n_code == MAX_CODE) {
        m.failed = true;
        return;
    }
    m.code[m.n_code++] = i;
}

void pushed(builder& m, int k) {
    m.depth += k;
    if (m.depth > m.max_depth) m.max_depth = m.depth;
}

void emit_value(builder& m, int n);
bool fused_call(builder& m, const struct node& x, uint8_t op);

// Where an instruction finds node n's value: a leaf is read in place;
// anything else is computed onto the stack.
void operand_of(builder& m, int n, uint8_t& src, int32_t& value) {
    const node& x = m.nodes[n];
    if (x.kind == N_LEAF) {
        src = x.src;
        value = x.value;
        return;
    }
    emit_value(m, n);
    src = S_STACK;
    value = 0;
}

// The right operand is computed first, as APL evaluates; a left operand on
// the stack then lies above it, and the machine takes the left first.
void operands_of(builder& m, const node& x, instruction& i) {
    int32_t lv = 0, rv = 0;
    operand_of(m, x.right, i.rs, rv);
    if (x.left >= 0) operand_of(m, x.left, i.ls, lv);
    i.li = lv;
    i.ri = rv;
    pushed(m, -((i.rs == S_STACK) + (x.left >= 0 && i.ls == S_STACK)));
}

void emit_value(builder& m, int n) {
    node x = m.nodes[n];
    instruction i{};
    switch (x.kind) {
    case N_LEAF:
        i = {O_PUSH, x.src, 0, 0, x.value, 0, 0};
        emit(m, i);
        pushed(m, 1);
        return;
    case N_MONAD: i.op = monadic_op(x.fn); break;
    case N_DYAD: i.op = dyadic_op(x.fn); break;
    case N_CALL1:
        if (fused_call(m, x, O_CALL1X)) {
            pushed(m, 1);
            return;
        }
        i.op = O_CALL1;
        break;
    default: i.op = O_CALL2; break;
    }
    operands_of(m, x, i);
    emit(m, i);
    pushed(m, 1);
}

// A monadic call of itself whose argument is a dyadic function between two
// leaves (∇ ⍵-1): the call computes its argument itself.
bool fused_call(builder& m, const node& x, uint8_t op) {
    if (x.kind != N_CALL1) return false;
    const node& a = m.nodes[x.right];
    if (a.kind != N_DYAD || m.nodes[a.left].kind != N_LEAF || m.nodes[a.right].kind != N_LEAF) return false;
    const node& l = m.nodes[a.left];
    const node& r = m.nodes[a.right];
    emit(m, {op, l.src, r.src, 0, l.value, r.value, dyadic_op(a.fn)});
    return true;
}

// A value that ends the dfn: a call of itself there is a tail call.
void emit_result(builder& m, int n) {
    node x = m.nodes[n];
    instruction i{};
    if (fused_call(m, x, O_TAIL1X)) return;
    if (x.kind == N_DYAD) {
        operands_of(m, x, i);
        i.op = O_RETX;
        i.target = dyadic_op(x.fn);
        emit(m, i);
        return;
    }
    if (x.kind == N_CALL1 || x.kind == N_CALL2) {
        i.op = x.kind == N_CALL1 ? O_TAIL1 : O_TAIL2;
        operands_of(m, x, i);
        emit(m, i);
        return;
    }
    operand_of(m, n, i.ls, i.li);
    if (i.ls == S_STACK) pushed(m, -1);
    i.op = O_RET;
    emit(m, i);
}

// A guard's condition; returns the index of the jump whose target is the
// next segment.
unsigned emit_condition(builder& m, int n) {
    node x = m.nodes[n];
    instruction i{};
    uint8_t cmp = x.kind == N_DYAD ? dyadic_op(x.fn) : 0;
    if (x.kind == N_DYAD && cmp >= O_LT && cmp <= O_NE) {
        i.op = uint8_t(O_JLT + (cmp - O_LT));
        operands_of(m, x, i);
    } else {
        i.op = O_JF;
        operand_of(m, n, i.ls, i.li);
        if (i.ls == S_STACK) pushed(m, -1);
    }
    emit(m, i);
    return m.n_code - 1;
}

int parse_segment(builder& m, uint64_t s, uint64_t e) {
    if (!read_items(m, s, e)) return -2;
    if (m.n_items == 0) return -1;
    int n = parse_expression(m, 0, int(m.n_items));
    return n < 0 ? -2 : n;
}

// The dfn's segments, from its { to its }, as a program; false when the road
// cannot take them.
bool build_program(builder& m, uint64_t open) {
    const uint8_t* b = m.base;
    if (!is_keyword(b, open) || b[open] != KW_DFN_OPEN_BRACE) return false;
    uint64_t s = open;
    for (;;) {
        uint64_t e = kw_link(b, s);
        if (e <= s || !is_keyword(b, e)) return false;
        unsigned end = b[e];
        if (end == KW_GUARD) {
            uint64_t re = kw_link(b, e);
            if (re <= e || !is_keyword(b, re) || (!ends_statement(b[re]) && b[re] != KW_DFN_CLOSE)) return false;
            int cond = parse_segment(m, s, e);
            if (cond < 0) return false;
            unsigned jump = emit_condition(m, cond);
            int result = parse_segment(m, e, re);
            if (result < 0) return false;
            emit_result(m, result);
            if (m.failed) return false;
            m.code[jump].target = int32_t(m.n_code);
            if (b[re] == KW_DFN_CLOSE) break;
            s = re;
            continue;
        }
        if (!ends_statement(end) && end != KW_DFN_CLOSE) return false;
        int value = parse_segment(m, s, e);
        if (value == -2) return false;
        if (value >= 0) {
            // a statement with a value ends the dfn: what follows is never run
            emit_result(m, value);
            return !m.failed;
        }
        if (end == KW_DFN_CLOSE) break;
        s = e;
    }
    // every guard failed: the dfn ends without a result
    emit(m, {O_DROP, 0, 0, 0, 0, 0, 0});
    return !m.failed;
}

// The comparison that holds for y and x when c holds for x and y.
uint8_t mirrored(uint8_t c) {
    switch (c) {
    case O_JLT: return O_JGT;
    case O_JLE: return O_JGE;
    case O_JGE: return O_JLE;
    case O_JGT: return O_JLT;
    default: return c;  // = ≠
    }
}

// ⍵ f c (or c f ⍵) as ⍵ plus a constant, into the right immediate; false
// when it is not one.
bool omega_plus_constant(instruction& i) {
    if (i.target != O_ADD && i.target != O_SUB) return false;
    if (i.ls == S_OMEGA && i.rs == S_CONST) {
        if (i.target == O_SUB) {
            if (i.ri == INT32_MIN) return false;
            i.ri = -i.ri;
        }
        return true;
    }
    if (i.ls == S_CONST && i.rs == S_OMEGA && i.target == O_ADD) {
        i.ri = i.li;
        return true;
    }
    return false;
}

// Gives instructions whose operands lie in common places opcodes of their
// own (same results, same drops).
void specialise(builder& m) {
    for (unsigned k = 0; k < m.n_code; k++) {
        instruction& i = m.code[k];
        switch (i.op) {
        case O_JLT: case O_JLE: case O_JEQ: case O_JGE: case O_JGT: case O_JNE:
            if (i.ls == S_CONST && i.rs == S_OMEGA) {
                i.op = mirrored(i.op);
                i.ri = i.li;
                i.ls = S_OMEGA;
                i.rs = S_CONST;
            }
            if (i.ls == S_OMEGA && i.rs == S_CONST) i.op = uint8_t(O_JLT_WC + (i.op - O_JLT));
            break;
        case O_CALL1X:
            if (omega_plus_constant(i)) i.op = O_CALL_WADD;
            break;
        case O_TAIL1X:
            if (omega_plus_constant(i)) i.op = O_TAIL_WADD;
            break;
        case O_RET:
            if (i.ls == S_OMEGA) i.op = O_RET_W;
            else if (i.ls == S_CONST) i.op = O_RET_C;
            else if (i.ls == S_STACK) i.op = O_RET_S;
            break;
        case O_RETX:
            if (i.ls == S_STACK && i.rs == S_STACK && i.target == O_ADD) i.op = O_RETX_ADD_SS;
            else if (omega_plus_constant(i)) i.op = O_RETX_WADD;
            break;
        default: break;
        }
    }
}

// A program that opens with a guard of ⍵ against a constant whose result
// is ⍵ or a constant (⍵<2:⍵): that guard as a range of ⍵ (in w, a header),
// for a call to decide at once.
void opening_guard(const builder& m, int32_t* w) {
    w[P_LEAF] = LEAF_NONE;
    if (m.n_code < 2) return;
    const instruction& g = m.code[0];
    const instruction& r = m.code[1];
    if (g.op < O_JLT_WC || g.op > O_JGT_WC || (r.op != O_RET_W && r.op != O_RET_C)) return;
    int64_t c = g.ri, low = INT32_MIN, high = INT32_MAX;
    switch (g.op) {
    case O_JLT_WC: high = c - 1; break;
    case O_JLE_WC: high = c; break;
    case O_JEQ_WC: low = high = c; break;
    case O_JGE_WC: low = c; break;
    default: low = c + 1; break;
    }
    if (low > high) return;
    w[P_LEAF] = r.op == O_RET_W ? LEAF_OMEGA : LEAF_CONSTANT;
    w[P_LOW] = int32_t(low);
    w[P_SPAN] = int32_t(uint32_t(uint64_t(high - low)));
    w[P_VALUE] = r.li;
}

// Programs are made afresh in each process: one read from a saved workspace
// (another process's stamp) is never run.
int32_t make_stamp() {
    uint64_t x = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (uint64_t(getpid()) << 32) ^ uint64_t(reinterpret_cast<uintptr_t>(&make_stamp));
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return int32_t(x) ? int32_t(x) : 1;
}
const int32_t stamp = make_stamp();

constexpr uint64_t PROGRAM_FLAGS = KIND_SIMPLE_ARRAY | 1 << 4 | ET_INT32 << 8;  // an int32 vector

// The header of a program made in this process, or null.
const int32_t* made_here(word program) {
    pocket* p = as_pocket(program);
    if ((p->flags & 0xFFF) != PROGRAM_FLAGS || p->w[0] < PROGRAM_HEADER) return nullptr;
    const int32_t* w = reinterpret_cast<const int32_t*>(p->w + 1);
    return w[P_VERSION] == PROGRAM_VERSION && w[P_STAMP] == stamp ? w : nullptr;
}

// Makes the program of the dfn in PFUNCTION and keeps it in its record (or
// notes that there is none). May allocate.
void make_program() {
    static builder m;  // large; the road runs one call at a time
    pocket* d = as_pocket(PFUNCTION);
    word code = pword(d, DW_CODE), names = pword(d, DW_NAMES);
    // only the counts: every entry is written before it is read, and a dfn
    // written in a loop's line makes its program at each run of the line
    m.line_extra = 0;
    m.names = nullptr;
    m.n_items = m.n_nodes = m.n_code = 0;
    m.depth = m.max_depth = 0;
    m.failed = false;
    bool ok = is_pocket_word(code);
    if (ok) {
        pocket* c = as_pocket(code);
        m.base = reinterpret_cast<const uint8_t*>(c);
        m.line_extra = pocket_kind_of(c) == KIND_CODE_BODY ? body_indent_bytes(c) : 0;
        m.names = is_pocket_word(names) ? as_pocket(names) : nullptr;
        ok = build_program(m, pword(d, DW_OPEN));
    }
    if (!ok) {
        dfn_program_set(d, NO_PROGRAM);
        return;
    }
    specialise(m);
    pocket* p = vector_alloc_unsqueezable(ET_INT32, PROGRAM_HEADER + 4 * uint64_t(m.n_code));
    int32_t* w = static_cast<int32_t*>(pocket_data(p));
    w[P_VERSION] = PROGRAM_VERSION;
    w[P_COUNT] = int32_t(m.n_code);
    w[P_DEPTH] = m.max_depth;
    w[P_STAMP] = stamp;
    opening_guard(m, w);
    memcpy(w + PROGRAM_HEADER, m.code, sizeof(instruction) * m.n_code);
    d = as_pocket(PFUNCTION);  // the allocation may have moved it
    dfn_program_set(d, as_word(p));
}

// ---------------------------------------------------------------- the machine

// One stack holds the activations and their values: an activation is a
// header (how many bytes below it its caller's header lies, the caller's
// next instruction, ⍺, ⍵) with its values above it; a result replaces the
// callee's header on the caller's stack.
enum header_word : unsigned { H_PREV, H_BACK, H_ALPHA, H_OMEGA, HEADER };
constexpr int64_t NO_ALPHA = INT64_MIN;  // never a value: they all fit in 32 bits
constexpr uint64_t MAX_STACK = MAX_FRAMES * HEADER;

int64_t* stack;
uint64_t stack_room;

// A recursion that stopped short of its end (depth, interrupt): the calls the
// walk then makes beneath it are not tried again.
int64_t walk_only_above = INT64_MAX;

enum outcome { DONE, DROP, DROP_DEEP };

// Room for `needed` words (doubling), never past MAX_STACK.
bool grow(uint64_t needed) {
    if (needed <= stack_room) return true;
    if (needed > MAX_STACK) return false;
    uint64_t n = stack_room ? stack_room : 4096;
    while (n < needed) n *= 2;
    if (n > MAX_STACK) n = MAX_STACK;
    void* p = realloc(stack, n * sizeof(int64_t));
    if (!p) return false;
    stack = static_cast<int64_t*>(p);
    stack_room = n;
    return true;
}

bool interrupt_waiting() {
    output_paint_poll();
    return strong_interrupt_pending || weak_interrupt_waiting();
}

inline bool fits_32(int64_t v) { return v == int64_t(int32_t(v)); }
inline bool boolean(int64_t v) { return uint64_t(v) <= 1; }

int64_t residue(int64_t l, int64_t r) {
    if (l == 0) return r;
    int64_t m = r % l;
    if (m != 0 && ((m < 0) != (l < 0))) m += l;
    return m;
}

// l f r for a dyadic opcode; false when the road cannot give the answer.
[[gnu::always_inline]] inline bool dyad(unsigned op, int64_t l, int64_t r, int64_t& v) {
    switch (op) {
    case O_ADD: v = l + r; break;
    case O_SUB: v = l - r; break;
    case O_MUL: v = l * r; break;
    case O_DIV:
        // only a whole quotient stays an integer
        if (r == 0 || l % r != 0) return false;
        v = l / r;
        break;
    case O_MAX: v = l > r ? l : r; break;
    case O_MIN: v = l < r ? l : r; break;
    case O_RES: v = residue(l, r); break;
    case O_LT: v = l < r; break;
    case O_LE: v = l <= r; break;
    case O_EQ: v = l == r; break;
    case O_GE: v = l >= r; break;
    case O_GT: v = l > r; break;
    case O_NE: v = l != r; break;
    case O_AND:
        if (!boolean(l) || !boolean(r)) return false;
        v = l & r;
        break;
    default:
        if (!boolean(l) || !boolean(r)) return false;
        v = l | r;
        break;
    }
    return fits_32(v);
}

// The instruction the outermost activation returns to.
const instruction finish = {O_FINISH, 0, 0, 0, 0, 0, 0};

outcome run(const int32_t* program, int64_t alpha, bool has_alpha, int64_t omega, int64_t* result) {
    const instruction* code = reinterpret_cast<const instruction*>(program + PROGRAM_HEADER);
    const uint64_t frame_words = HEADER + uint64_t(program[P_DEPTH]);
    if (frame_words + 1 > stack_room && !grow(frame_words + 1)) return DROP_DEEP;
    int64_t* base = stack;
    // a call needs its header and values above the caller's values
    int64_t* limit = base + stack_room - frame_words;
    int64_t* f = base;
    f[H_PREV] = 0;
    f[H_BACK] = reinterpret_cast<intptr_t>(&finish);
    f[H_ALPHA] = has_alpha ? alpha : NO_ALPHA;
    f[H_OMEGA] = omega;
    int64_t* sp = f + HEADER;
    const instruction* pc = code;
    uint32_t countdown = POLL_INTERVAL;

    // a call of ⍵ plus a constant decides the opening guard (if any) at
    // once: its result with no activation when it holds, or a start past it
    int64_t leaf_low = INT64_MIN, leaf_value = 0;
    uint64_t leaf_span = 0;
    bool leaf_omega = false;
    const instruction* past_guard = code;
    if (program[P_LEAF] != LEAF_NONE) {
        leaf_low = program[P_LOW];
        leaf_span = uint32_t(program[P_SPAN]);
        leaf_value = program[P_VALUE];
        leaf_omega = program[P_LEAF] == LEAF_OMEGA;
        past_guard = code + code[0].target;
    }

#define FETCH(s, imm, out)                                  \
    switch (s) {                                            \
    case S_STACK: out = *--sp; break;                       \
    case S_OMEGA: out = f[H_OMEGA]; break;                  \
    case S_ALPHA:                                           \
        if ((out = f[H_ALPHA]) == NO_ALPHA) return DROP;    \
        break;                                              \
    default: out = imm; break;                              \
    }

    // Each instruction ends by going straight to the next one's code (one
    // indirect jump per instruction, each predicted on its own). The program
    // was made in this process (its stamp), so every opcode has a handler.
    static void* const handlers[] = {
        &&dyadic, &&dyadic, &&dyadic, &&dyadic, &&dyadic, &&dyadic, &&dyadic, &&dyadic,  // O_ADD … O_GE
        &&dyadic, &&dyadic, &&dyadic, &&dyadic, &&dyadic, &&dyadic, &&dyadic,            // … O_OR
        &&monadic, &&monadic, &&monadic, &&monadic, &&monadic,                           // O_NEG … O_SAME
        &&push, &&jump_false,
        &&compare_jump, &&compare_jump, &&compare_jump, &&compare_jump, &&compare_jump, &&compare_jump,
        &&call, &&call, &&tail, &&tail, &&ret, &&drop,
        &&call, &&tail, &&ret,  // O_CALL1X O_TAIL1X O_RETX
        &&jlt_wc, &&jle_wc, &&jeq_wc, &&jge_wc, &&jgt_wc, &&jne_wc,
        &&call_wadd, &&tail_wadd, &&ret_w, &&ret_c, &&ret_s, &&retx_add_ss, &&retx_wadd,
        &&finished,
    };
    static_assert(sizeof handlers / sizeof handlers[0] == O_FINISH + 1, "a handler for every opcode");
    const instruction* i;
    int64_t l = 0, r = 0, v = 0;
#define NEXT                        \
    do {                            \
        i = pc++;                   \
        goto* handlers[i->op];      \
    } while (0)
    // a call of itself with ⍺ (or NO_ALPHA) and ⍵: polls for interrupts at
    // a bounded interval, makes room, and starts the program again
#define ENTER(a, w, start)                                                   \
    do {                                                                     \
        if (--countdown == 0) {                                              \
            countdown = POLL_INTERVAL;                                       \
            if (interrupt_waiting()) return DROP_DEEP;                       \
        }                                                                    \
        if (sp > limit) {                                                    \
            uint64_t fo = uint64_t(f - base), so = uint64_t(sp - base);      \
            if (!grow(so + frame_words + 1)) return DROP_DEEP;               \
            base = stack;                                                    \
            limit = base + stack_room - frame_words;                         \
            f = base + fo;                                                   \
            sp = base + so;                                                  \
        }                                                                    \
        sp[H_PREV] = reinterpret_cast<char*>(sp) - reinterpret_cast<char*>(f); \
        sp[H_BACK] = reinterpret_cast<intptr_t>(pc);                         \
        sp[H_ALPHA] = (a);                                                   \
        sp[H_OMEGA] = (w);                                                   \
        f = sp;                                                              \
        sp += HEADER;                                                        \
        pc = (start);                                                        \
        NEXT;                                                                \
    } while (0)
    // the running activation ends with value x
#define LEAVE(x)                                                             \
    do {                                                                     \
        v = (x);                                                             \
        pc = reinterpret_cast<const instruction*>(f[H_BACK]);                \
        sp = f;                                                              \
        f = reinterpret_cast<int64_t*>(reinterpret_cast<char*>(f) - f[H_PREV]); \
        *sp++ = v;                                                           \
        NEXT;                                                                \
    } while (0)
#define TAIL(a, w)                                                           \
    do {                                                                     \
        if (--countdown == 0) {                                              \
            countdown = POLL_INTERVAL;                                       \
            if (interrupt_waiting()) return DROP_DEEP;                       \
        }                                                                    \
        f[H_ALPHA] = (a);                                                    \
        f[H_OMEGA] = (w);                                                    \
        pc = code;                                                           \
        NEXT;                                                                \
    } while (0)

    NEXT;
dyadic:
    FETCH(i->ls, i->li, l);
    FETCH(i->rs, i->ri, r);
    if (!dyad(i->op, l, r, v)) return DROP;
    *sp++ = v;
    NEXT;
monadic:
    FETCH(i->rs, i->ri, r);
    switch (i->op) {
    case O_NEG: v = -r; break;
    case O_ABS: v = r < 0 ? -r : r; break;
    case O_SIGN: v = (r > 0) - (r < 0); break;
    case O_NOT:
        if (!boolean(r)) return DROP;
        v = 1 - r;
        break;
    default: v = r; break;
    }
    if (!fits_32(v)) return DROP;
    *sp++ = v;
    NEXT;
push:
    FETCH(i->ls, i->li, l);
    *sp++ = l;
    NEXT;
jump_false:
    FETCH(i->ls, i->li, l);
    if (!boolean(l)) return DROP;
    if (!l) pc = code + i->target;
    NEXT;
compare_jump: {
    FETCH(i->ls, i->li, l);
    FETCH(i->rs, i->ri, r);
    bool holds;
    switch (i->op) {
    case O_JLT: holds = l < r; break;
    case O_JLE: holds = l <= r; break;
    case O_JEQ: holds = l == r; break;
    case O_JGE: holds = l >= r; break;
    case O_JGT: holds = l > r; break;
    default: holds = l != r; break;
    }
    if (!holds) pc = code + i->target;
    NEXT;
}
call:
    if (i->op == O_CALL1X) {
        FETCH(i->ls, i->li, l);
        FETCH(i->rs, i->ri, v);
        if (!dyad(unsigned(i->target), l, v, r)) return DROP;
        l = NO_ALPHA;
    } else if (i->op == O_CALL2) {
        FETCH(i->ls, i->li, l);
        FETCH(i->rs, i->ri, r);
    } else {
        FETCH(i->rs, i->ri, r);
        l = NO_ALPHA;
    }
    ENTER(l, r, code);
tail:
    if (i->op == O_TAIL1X) {
        FETCH(i->ls, i->li, l);
        FETCH(i->rs, i->ri, v);
        if (!dyad(unsigned(i->target), l, v, r)) return DROP;
        l = NO_ALPHA;
    } else if (i->op == O_TAIL2) {
        FETCH(i->ls, i->li, l);
        FETCH(i->rs, i->ri, r);
    } else {
        FETCH(i->rs, i->ri, r);
        l = NO_ALPHA;
    }
    TAIL(l, r);
ret:
    FETCH(i->ls, i->li, l);
    if (i->op == O_RETX) {
        FETCH(i->rs, i->ri, r);
        if (!dyad(unsigned(i->target), l, r, v)) return DROP;
        l = v;
    }
    LEAVE(l);
drop:
    return DROP;

    // the same with their operands' places known
#define JUMP_WC(cmp)                                     \
    if (!(f[H_OMEGA] cmp int64_t(i->ri))) pc = code + i->target; \
    NEXT;
jlt_wc:
    JUMP_WC(<)
jle_wc:
    JUMP_WC(<=)
jeq_wc:
    JUMP_WC(==)
jge_wc:
    JUMP_WC(>=)
jgt_wc:
    JUMP_WC(>)
jne_wc:
    JUMP_WC(!=)
#undef JUMP_WC
call_wadd:
    r = f[H_OMEGA] + i->ri;
    if (!fits_32(r)) return DROP;
    if (uint64_t(r) - uint64_t(leaf_low) > leaf_span) ENTER(NO_ALPHA, r, past_guard);
    // the guard holds: its result, with the depth checked as a call would
    if (sp > limit) ENTER(NO_ALPHA, r, code);
    *sp++ = leaf_omega ? r : leaf_value;
    NEXT;
tail_wadd:
    r = f[H_OMEGA] + i->ri;
    if (!fits_32(r)) return DROP;
    TAIL(NO_ALPHA, r);
ret_w:
    LEAVE(f[H_OMEGA]);
ret_c:
    LEAVE(int64_t(i->li));
ret_s:
    l = sp[-1];
    LEAVE(l);
retx_add_ss:
    v = sp[-2] + sp[-1];
    if (!fits_32(v)) return DROP;
    LEAVE(v);
retx_wadd:
    v = f[H_OMEGA] + i->ri;
    if (!fits_32(v)) return DROP;
    LEAVE(v);
finished:
    *result = sp[-1];
    return DONE;
#undef NEXT
#undef FETCH
#undef ENTER
#undef LEAVE
#undef TAIL
}

}  // namespace

void dfn_scalar_call() {
    if (dfn_scalar_try()) fast_longjmp(executor_resume, returned_value_code());
}

bool dfn_scalar_try() {
    pocket* d = as_pocket(PFUNCTION);
    word program = dfn_program_get(d);
    if (program == NO_PROGRAM) return false;
    int32_t omega, alpha = 0;
    bool dyadic = is_pocket_word(Larg.pocket);
    if (!small_integer_scalar(Rarg.pocket, omega) || (dyadic && !small_integer_scalar(Larg.pocket, alpha))) return false;
    if (pword(d, DW_KIND) != 2 || (pword(d, DW_FLAGS) & (DF_FROM_OPERATOR | DF_STOPS)) || pword(d, DW_TRACER) ||
        tracer_stepping || trace_step_kind || deferred_values_enabled || is_pocket_word(axis_register) || profile_active ||
        aplmon_active)
        return false;
    if (si_frame_count > walk_only_above) return false;
    walk_only_above = INT64_MAX;
    const int32_t* w = is_pocket_word(program) ? made_here(program) : nullptr;
    if (!w) {
        // none yet, or made by another process (a loaded workspace)
        if (program) dfn_program_set(d, 0);
        make_program();
        program = dfn_program_get(as_pocket(PFUNCTION));
        if (!is_pocket_word(program) || !(w = made_here(program))) return false;
    }
    int64_t value;
    outcome o = run(w, alpha, dyadic, omega, &value);
    if (o != DONE) {
        if (o == DROP_DEEP) walk_only_above = si_frame_count;
        return false;
    }
    // the call ends as a return would end it
    release_register(Larg);
    release_register(Rarg);
    release_slot(&PFUNCTION);
    release_register(Rslt);
    Rslt.pocket = as_word(scalar_int_array(int32_t(value)));
    return true;
}
