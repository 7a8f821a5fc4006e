// The compiler of dfns and dfn operators: reads the segments of one dfn from
// its token stream (guards, statements, its result) and writes a compiled
// unit of bytecode words for the dfn executor (bcdfn.cpp).
//
// What it takes: ⍺ ⍵ ⍺⍺ ⍵⍵, constants, ⍬, strands, parentheses, names the
// dfn assigned in an earlier statement, reads of names outside it (arrays
// when they run), a default left argument (⍺←array), the primitive functions
// that return to their caller, and calls of the dfn itself (∇), a call whose
// value the dfn returns becoming `tailrecurse`. Such a dfn has no effect
// beyond its result, which lets the executor give a call back to the walk
// whenever it cannot finish it exactly.
//
// A dfn that also calls defined functions (by name), makes nested dfns,
// applies ⍣, binds ∇∇, assigns functions to names, indexes, stores into an
// indexed name or a selective target (plain or modified) or gives a
// function an axis can act beyond its result: it is
// compiled for its own frame (bcdfn_frame.cpp), which the call pushes as for
// the walk. Its names live in their nodes, as the walk keeps them, and ⍺ ⍵
// in the frame.
//
// Left to the walk: error guards, a nested dfn reading a local of the dfn
// around it, a name read from outside and then assigned (two names under
// one), a localised ⎕TRAP ⎕SM ⎕SE or ⎕DMX, and a name nothing defines when
// the dfn is compiled.
#include <cstring>
#include "bytecode.h"
#include "bc_compile_shared.h"
#include "bc_idiom.h"
#include "bc_selassign.h"
#include "idiom.h"
#include "bc_passes.h"
#include "bcdfn.h"
#include "bc_namesource.h"
#include "dfn.h"
#include "error.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "structural.h"
#include "selassign.h"
#include "tokens.h"
#include "util.h"
#include "rewrite_rules.h"
#include "sysnames.h"
#include "sysvars.h"
#include "utf8form.h"

namespace {

// Tuned limits: a dfn beyond them stays interpreted.
constexpr unsigned MAX_ITEMS = 256;
constexpr unsigned MAX_NODES = 512;
constexpr unsigned MAX_CODE = 4096;
constexpr unsigned MAX_SLOTS = 200;
constexpr unsigned MAX_STRAND = 64;

// I_STORE: the arrow of name[…]←, or of name[…]f← (fn f).
enum item_kind : uint8_t { I_VALUE, I_FUNCTION, I_OPEN, I_CLOSE, I_ASSIGN, I_OPERATOR, I_BRACKET_OPEN, I_BRACKET_CLOSE,
                           I_SEMICOLON, I_STORE };
// where a value comes from
enum value_src : uint8_t { V_ALPHA, V_OMEGA, V_CONST, V_BIT, V_ZILDE, V_LOCAL, V_OPERAND, V_GLOBAL, V_NILADIC };
constexpr unsigned FN_SELF = 1000, FN_OPERAND = 1001;  // ∇, ⍺⍺ or ⍵⍵ applied
constexpr unsigned FN_OPERATOR = 1002;                 // ∇∇ before its operands are bound
constexpr unsigned FN_DERIVED = 1003;                  // a derived function: index its entry
constexpr unsigned FN_NAMED = 1004;                    // a defined function by name: its list index
constexpr unsigned FN_NESTED = 1005;                   // a dfn written here: its closing keyword
constexpr unsigned FN_ASSIGNED = 1006;                 // (name←…←f): index its fn_assignment

// A derived function of a primitive operator: each operand a primitive's
// code, a constant's list index or another entry.
// O_GROUP: a value in parentheses beside ∇∇, its node once parsed.
enum operand_kind : uint8_t { O_NONE, O_PRIMITIVE, O_CONSTANT, O_DERIVED, O_NAMED, O_NESTED, O_OPERAND, O_GROUP };
struct derived_fn {
    unsigned op;
    uint8_t left_kind, right_kind;
    uint32_t left, right;
    uint32_t pos;  // the operator's token
    uint32_t left_slot, right_slot;  // where an O_GROUP operand's value waits
};
constexpr unsigned MAX_DERIVED = 64;
// The phrases ⊃∘⍴¨ and ↑∘⍴¨ (the next one) in the idiom table.
constexpr unsigned IDIOM_ROWS_FIRST = 40;

// The parentheses of an O_GROUP operand carry this in src; those around
// ∇∇ bound to a right group alone, a function, FUNCTION_GROUP.
constexpr uint8_t GROUP_OPERAND = 1, FUNCTION_GROUP = 2;

struct item {
    uint8_t kind, src;
    unsigned fn;      // a function's token code, FN_SELF, FN_OPERAND
    uint32_t index;   // constant's or name's list index, 0/1, operand number
    uint32_t pos;     // token byte
    uint32_t arrow;   // an assignment: its arrow's token byte
};

// N_INDEX: X[…] (left X, its parts from strand_items[index], count in
// right, -1 an elided one). N_STORE: name[…]←V or name[…]f←V (fn f,
// target the name's token, index the name, its parts
// from strand_items[call_pos], count in left, right V, pos the arrow, axis
// the [).
enum node_kind : uint8_t { N_LEAF, N_APP, N_ASSIGN, N_STRAND, N_FNASSIGN, N_INDEX, N_STORE };

// name←…←f: the function item and its targets, the right-most (assigned
// first) first.
constexpr unsigned MAX_FN_ASSIGNMENTS = 16, MAX_TARGETS = 8;
struct fn_assignment {
    item f;
    unsigned n;
    uint32_t target[MAX_TARGETS];
    uint32_t target_pos[MAX_TARGETS];
    uint32_t open_pos;  // in parentheses: the (, where a primitive's errors stand
};
struct node {
    uint8_t kind, src;
    bool paren;       // written in parentheses
    bool spliced;     // a constant vector that a strand splices
    unsigned fn;
    uint32_t index;
    uint32_t pos;
    uint32_t call_pos;  // a call: the token left of it, where the walk stands calling
    uint32_t target;    // name←function: the name's list index
    int left, right;    // a strand: first item in strand_items, count in left
    int axis = -1;      // an application with an axis: its value; N_STORE: the [
};

struct dfn_compiler {
    const uint8_t* base;
    unsigned line_extra;
    pocket* names;
    uint64_t name_count;
    unsigned operand_fn[3];  // 1: ⍺⍺ / ⍵⍵ stands for a function
    unsigned operands;       // 0 a dfn, 1 a monadic operator, 2 a dyadic one
    item items[MAX_ITEMS];
    unsigned n_items;
    node nodes[MAX_NODES];
    unsigned n_nodes;
    int strand_items[MAX_NODES];
    unsigned n_strand;
    uint32_t code[MAX_CODE];
    unsigned n;
    // name-list index -> slot (0: none yet); slot 0 ⍺, 1 ⍵
    uint16_t slot_of[4096];
    uint8_t assigned[4096];  // assigned by an earlier statement
    uint8_t fn_local[4096];  // assigned a function by an earlier statement
    uint8_t self_alias[4096];  // that function ∇ of a plain dfn: the running frame
    // item position of the right-most assignment of a name in the segment
    // being parsed, plus one (0: none)
    uint16_t assigned_at[4096];
    // read as a name outside the dfn: an assignment to it later would make
    // one name both the dfn's and another's
    uint8_t read_outside[4096];
    unsigned slots, temp_top;
    bool failed;
    const char* why;
    int why_error;  // the error a check-mode row gives the reason
    derived_fn derived[MAX_DERIVED];
    unsigned n_derived;
    fn_assignment fn_assigns[MAX_FN_ASSIGNMENTS];
    unsigned n_fn_assigns;
    bool framed;      // compiling for the dfn's own frame
    bool need_frame;  // the failure was a construct only the frame serves
    // the constants A of (A∘f)¨ and (f∘A)¨ whose enclosures the compiled
    // form appends to the name list, in order
    uint32_t enclosed_of[16];
    unsigned n_enclosed;
    uint64_t open;     // the keyword opening the dfn
    uint64_t segment;  // the keyword starting the segment being parsed
    uint64_t first_segment;  // the keyword starting the body's first segment
    // phrases ending left of this token are read as their tokens: in a
    // selective target the walk selects through each function of them
    uint32_t phrases_as_tokens;
    bool spaced;  // a namespace's answers stand for the names outside
};

dfn_compiler M;

// The class of name k outside the dfn: what the namespace said, else the
// name's own (a name of the session's space may reach its node through a
// link).
unsigned outside_class(unsigned k) {
    if (!M.spaced) return sn_class(follow_links(as_pocket(pocket_item(M.names, k))));
    unsigned c = bc_source_class(k);
    return c == NC_NAMESPACE ? unsigned(NC_VARIABLE) : c;
}

void fail(int error, const char* why) {
    if (!M.failed) M.why = why, M.why_error = error;
    M.failed = true;
}

// A message naming something, as UTF-8 (at most 99 bytes of the name).
char named_why[160];
void put_utf8(char*& out, const char* end, char16_t c) {
    if (out + utf8_length(c) < end) out += utf8_encode_char(c, out);
}
void fail_naming(const char* what, const char16_t* wide, const char* narrow) {
    if (M.failed) return;
    char* out = named_why;
    const char* stop = named_why + strlen(what) + 100;
    for (const char* t = what; *t;) *out++ = *t++;
    if (wide)
        for (unsigned j = 0; wide[j]; j++) put_utf8(out, stop, wide[j]);
    else
        for (unsigned j = 0; narrow[j] && out + 1 < stop; j++) *out++ = narrow[j];
    *out = 0;
    fail(ERR_NONCE, named_why);
}
// "Undefined name: x" for the name whose node is e.
void fail_undefined(pocket* e) {
    const char16_t* n = sn_name(e);
    if (e->flags & SN_WIDE) fail_naming("Undefined name: ", n, nullptr);
    else fail_naming("Undefined name: ", nullptr, reinterpret_cast<const char*>(n));
}

// A construct the dfn's own frame serves: compiled so, or not at all.
bool framed_only(const char* why) {
    if (M.framed) return true;
    if (!M.failed) M.need_frame = true;
    fail(ERR_NONCE, why);
    return false;
}

void emit(uint32_t w) {
    if (M.n >= MAX_CODE) {
        fail(ERR_LIMIT, "Function too big");
        return;
    }
    M.code[M.n++] = w;
}

uint64_t kw_link(uint64_t pos) { return uint64_t(M.base[pos - 2]) << 8 | M.base[pos - 1]; }
bool is_keyword(uint64_t pos) { return pos >= 6 && M.base[pos + 1] == TK_KEYWORD; }
bool ends_statement(unsigned code) { return code == KW_DFN_DIAMOND || code == KW_DFN_LINE_OPEN; }
bool is_close(unsigned code) {
    return code == KW_DFN_CLOSE || code == KW_DFN_CLOSE_MONADIC_OP || code == KW_DFN_CLOSE_DYADIC_OP;
}

bool is_operand(const item& it, unsigned o) {
    return it.index == o && ((it.kind == I_FUNCTION && it.fn == FN_OPERAND) ||
                             (it.kind == I_VALUE && it.src == V_OPERAND));
}
bool starts_value(const item& it) { return it.kind == I_VALUE || it.kind == I_OPEN; }

// A function in parentheses alone, just written to x, is the function.
void unwrap_function(item* x, unsigned& m) {
    if (m >= 3 && x[m - 3].kind == I_OPEN && x[m - 2].kind == I_FUNCTION && x[m - 1].kind == I_CLOSE) {
        x[m - 3] = x[m - 2];
        m -= 2;
    }
}

// ∇∇ bound to the dfn's own operands (⍺⍺ ∇∇ ⍵⍵, or ⍺⍺ ∇∇ in a monadic
// operator) is the derived function ∇ stands for; a function in
// parentheses alone is the function.
bool bind_self_operator() {
    item* x = M.items;
    unsigned m = 0, n = M.n_items;
    for (unsigned i = 0; i < n; i++) {
        item it = x[i];
        if (it.kind == I_FUNCTION && it.fn == FN_OPERATOR) {
            bool dyadic = M.operands == 2;
            // an array operand would strand with a value beside it
            bool left = m && is_operand(x[m - 1], 1) &&
                        (x[m - 1].kind == I_FUNCTION || m < 2 || !(x[m - 2].kind == I_VALUE || x[m - 2].kind == I_CLOSE));
            bool right = !dyadic || (i + 1 < n && is_operand(x[i + 1], 2) &&
                                     (x[i + 1].kind == I_FUNCTION || i + 2 >= n || !starts_value(x[i + 2])));
            // in the frame ∇∇ is an operator of its own, bound to what
            // stands beside it as the walk binds it (bind_operators)
            if (M.framed && M.operands) {
                it.kind = I_OPERATOR;
                x[m++] = it;
                continue;
            }
            if (!M.operands) {
                fail(ERR_NONCE, "Unsupported construct: operator self-reference");
                return false;
            }
            if (!left || !right) {
                framed_only("Unsupported construct: operator self-reference");
                return false;
            }
            if (dyadic) i++;
            it = x[m - 1];
            it.kind = I_FUNCTION;
            it.fn = FN_SELF;
            it.index = 1;  // a call through ∇∇: the walk gives it a frame of its own
            x[m - 1] = it;
        } else {
            x[m++] = it;
        }
        unwrap_function(x, m);
    }
    M.n_items = m;
    return true;
}

// An item as an operand: a primitive, a constant or a derived function.
bool as_operand(const item& it, uint8_t& kind, uint32_t& value) {
    if (it.kind == I_FUNCTION && it.fn == FN_DERIVED) kind = O_DERIVED, value = it.index;
    else if (it.kind == I_FUNCTION && it.fn < FN_SELF) kind = O_PRIMITIVE, value = it.fn;
    else if (it.kind == I_VALUE && it.src == V_CONST) kind = O_CONSTANT, value = it.index;
    else if (it.kind == I_FUNCTION && it.fn == FN_NAMED) kind = O_NAMED, value = it.index;
    else if (it.kind == I_FUNCTION && it.fn == FN_NESTED) kind = O_NESTED, value = it.index;
    else if (it.kind == I_FUNCTION && it.fn == FN_OPERAND) kind = O_OPERAND, value = it.index;
    // ⍺⍺ or ⍵⍵ an array: ∇∇'s own operands only
    else if (it.kind == I_VALUE && it.src == V_OPERAND) kind = O_OPERAND, value = it.index;
    else return false;
    return true;
}

// The ( matching the ) at x[close], or -1.
int group_start(const item* x, unsigned close) {
    return matching_bracket(int(close), 0, -1, [x](int j) { return x[j].kind == I_CLOSE ? 1 : x[j].kind == I_OPEN ? -1 : 0; });
}

// The ) matching the ( at x[open] among the first n items, or -1.
int group_end(const item* x, unsigned open, unsigned n) {
    return matching_bracket(int(open), int(n) - 1, 1, [x](int j) { return x[j].kind == I_OPEN ? 1 : x[j].kind == I_CLOSE ? -1 : 0; });
}

// Items x[0..i] end with an array: a value, an index of one, or parentheses
// whose last item does (one ending in a function, such as (×⍨), is an
// operand).
bool array_ends_at(const item* x, int i) {
    if (i < 0) return false;
    if (x[i].kind == I_VALUE) return true;
    if (x[i].kind == I_CLOSE) return !x[i].src && array_ends_at(x, i - 1);
    if (x[i].kind != I_BRACKET_CLOSE) return false;
    int open = matching_bracket(i, 0, -1, [x](int j) {
        return x[j].kind == I_BRACKET_CLOSE ? 1 : x[j].kind == I_BRACKET_OPEN ? -1 : 0;
    });
    return open >= 0 && array_ends_at(x, open - 1);
}

// Binds each primitive operator to its operands, left to right (an operator
// takes all it can on its left): the phrase becomes one derived-function
// item. Operands are primitives and constants; a constant left operand only
// for ∘, and only where no value stands before it to strand with.
bool bind_operators() {
    item* x = M.items;
    unsigned m = 0, n = M.n_items;
    for (unsigned i = 0; i < n; i++) {
        item it = x[i];
        // / ⌿ \ ⍀ with an array on their left: replicate and expand
        if (it.kind == I_OPERATOR && it.fn >= TK_SLASH && it.fn <= TK_SLOPE_BAR && array_ends_at(x, int(m) - 1)) {
            it.kind = I_FUNCTION;
            x[m++] = it;
            continue;
        }
        if (it.kind == I_OPERATOR) {
            unsigned op = it.fn;
            derived_fn d{op, O_NONE, O_NONE, 0, 0, it.pos, 0, 0};
            // a group operand's node, set when it is parsed
            constexpr uint32_t UNPARSED = ~uint32_t(0);
            int group_left = -1;
            bool ok;
            if (op == TK_JOT && i + 1 < n && x[i + 1].kind == I_OPERATOR && x[i + 1].fn == TK_DOT) {
                // ∘.f: the outer product; its item takes the place of ∘
                op = d.op = TK_DOT;
                d.left_kind = O_PRIMITIVE, d.left = TK_JOT;
                d.pos = x[i + 1].pos;
                i++;
                x[m++] = item{};
                ok = true;
            } else {
                bool self = op == FN_OPERATOR;
                ok = m > 0 && as_operand(x[m - 1], d.left_kind, d.left);
                if (!ok && self && m > 0 && x[m - 1].kind == I_CLOSE) {
                    group_left = group_start(x, m - 1);
                    // a value before the parentheses would strand with them
                    ok = group_left >= 0 &&
                         !(group_left > 0 && (x[group_left - 1].kind == I_VALUE || x[group_left - 1].kind == I_CLOSE));
                    if (ok) {
                        d.left_kind = O_GROUP;
                        d.left = UNPARSED;
                        x[group_left].src = x[m - 1].src = GROUP_OPERAND;
                    }
                }
                // an array operand of an operator other than ∇∇ is a constant
                if (ok && !self && x[m - 1].kind == I_VALUE && d.left_kind != O_CONSTANT) ok = false;
                // an array left operand with a value before it strands with it
                if (ok && x[m - 1].kind == I_VALUE &&
                    ((op != TK_JOT && !self) || (m >= 2 && (x[m - 2].kind == I_VALUE || x[m - 2].kind == I_CLOSE))))
                    ok = false;
            }
            bool monadic = op == FN_OPERATOR ? M.operands == 1 : primitive_monadic_operator(op);
            if (ok && !monadic && op == FN_OPERATOR && i + 1 < n && x[i + 1].kind == I_OPEN) {
                // ∇∇ (expression): the group stays in the stream, parsed as the
                // operand; a value after it would strand with it
                int close = group_end(x, i + 1, n);
                ok = close > 0 && !(unsigned(close) + 1 < n && starts_value(x[close + 1]));
                if (ok) {
                    d.right_kind = O_GROUP;
                    d.right = UNPARSED;
                    x[i + 1].src = x[close].src = GROUP_OPERAND;
                }
            } else if (ok && !monadic) {
                bool self = op == FN_OPERATOR;
                ok = i + 1 < n && as_operand(x[i + 1], d.right_kind, d.right) && d.right_kind != O_DERIVED &&
                     (self || x[i + 1].kind != I_VALUE || d.right_kind == O_CONSTANT) &&
                     !(op == TK_RANK && d.right_kind != O_CONSTANT) && !(op == TK_DOT && d.right_kind != O_PRIMITIVE) &&
                     !(!self && d.left_kind == O_CONSTANT && d.right_kind == O_CONSTANT) &&
                     // how far the operand reaches into a strand is the walk's to say
                     !(x[i + 1].kind == I_VALUE && i + 2 < n && starts_value(x[i + 2]));
                i++;
            }
            if (!ok || M.n_derived >= MAX_DERIVED) {
                fail(ERR_NONCE, "Unsupported construct: operator");
                return false;
            }
            // the frame reads an operand function where the walk reads it
            if ((d.left_kind == O_OPERAND || d.right_kind == O_OPERAND || op == FN_OPERATOR) &&
                !framed_only("Unsupported construct: operator"))
                return false;
            M.derived[M.n_derived] = d;
            it = item{};
            it.kind = I_FUNCTION;
            it.fn = FN_DERIVED;
            it.index = M.n_derived++;
            it.pos = d.pos;
            // a group left operand stays before the function, parsed with it
            if (group_left >= 0) x[m++] = it;
            else x[m - 1] = it;
        } else {
            x[m++] = it;
        }
        unwrap_function(x, m);
    }
    // (⍺⍺ ∇∇ (expression)): a function in parentheses
    for (unsigned j = 0; j + 3 < m; j++) {
        if (x[j].kind != I_OPEN || x[j].src || x[j + 1].kind != I_FUNCTION || x[j + 1].fn != FN_DERIVED ||
            x[j + 2].kind != I_OPEN || x[j + 2].src != GROUP_OPERAND)
            continue;
        const derived_fn& d = M.derived[x[j + 1].index];
        int e = group_end(x, j + 2, m);
        if (d.op != FN_OPERATOR || d.left_kind == O_GROUP || e < 0 || unsigned(e) + 1 >= m ||
            x[e + 1].kind != I_CLOSE)
            continue;
        x[j].src = x[e + 1].src = FUNCTION_GROUP;
    }
    M.n_items = m;
    return true;
}

// Whether function item f may be assigned to a name.
bool assignable_function(const item& f) {
    // ∇: the running dfn, or in an operator the running frame with its
    // operands bound, a derived function
    return f.kind == I_FUNCTION && (f.fn < FN_SELF || f.fn == FN_DERIVED || f.fn == FN_NAMED ||
                                    f.fn == FN_NESTED || f.fn == FN_OPERAND || f.fn == FN_SELF);
}

// Items a[lo..hi) are targets name← and the function after them: one
// assignment entry, or -1 (the dfn then stays with the walk).
int fn_assignment_entry(unsigned lo, unsigned hi) {
    const item* x = M.items;
    const item& f = x[hi];
    if (!assignable_function(f) || hi - lo > MAX_TARGETS || M.n_fn_assigns >= MAX_FN_ASSIGNMENTS) return -1;
    fn_assignment& a = M.fn_assigns[M.n_fn_assigns];
    a.f = f;
    a.n = 0;
    for (unsigned k = hi; k-- > lo;) {
        uint32_t t = x[k].index;
        // an array local cannot become a function; a name the statement
        // also reads is read where the walk reads it
        if (x[k].kind != I_ASSIGN || M.assigned[t]) return -1;
        if (M.read_outside[t]) {
            fail(ERR_NONCE, "Name used both locally and non-locally");
            return -1;
        }
        for (unsigned j = 0; j < M.n_items; j++)
            if (x[j].kind != I_ASSIGN && x[j].index == t &&
                ((x[j].kind == I_VALUE && x[j].src == V_LOCAL) || (x[j].kind == I_FUNCTION && x[j].fn == FN_NAMED)))
                return -1;
        a.target[a.n] = t;
        a.target_pos[a.n++] = x[k].pos;
        // from this statement on the name may hold another function
        M.self_alias[t] = 0;
    }
    return int(M.n_fn_assigns++);
}

// (name←…←f) in parentheses is the function f, assigned as the walk
// reads it: one item.
bool bind_function_assignments() {
    item* x = M.items;
    unsigned m = 0, n = M.n_items;
    for (unsigned i = 0; i < n; i++) {
        x[m++] = x[i];
        if (m < 4 || x[m - 1].kind != I_CLOSE || x[m - 2].kind != I_FUNCTION || x[m - 3].kind != I_ASSIGN) continue;
        unsigned a = m - 3;
        while (a > 0 && x[a - 1].kind == I_ASSIGN) a--;
        if (a == 0 || x[a - 1].kind != I_OPEN) continue;
        if (!framed_only("Unsupported construct: function assignment")) return false;
        int k = fn_assignment_entry(a, m - 2);
        if (k < 0) {
            fail(ERR_NONCE, "Unsupported construct: function assignment");
            return false;
        }
        M.fn_assigns[k].open_pos = x[a - 1].pos;
        item it{};
        it.kind = I_FUNCTION;
        it.fn = FN_ASSIGNED;
        it.index = uint32_t(k);
        it.pos = x[a].pos;
        m = a - 1;
        x[m++] = it;
    }
    M.n_items = m;
    return true;
}

// ---- phrases the tokeniser marked ----

// The token before the one ending at q (blanks and comments passed over),
// or floor when the segment starts there.
int64_t token_left_of(int64_t q, int64_t floor) {
    const uint8_t* b = M.base;
    q = token_step_back(b, q, 0);
    while (q > floor && (b[q] == TK_WHITE || b[q] == TK_COMMENT)) q = token_step_back(b, q, 0);
    return q > floor && b[q] != TK_EOL ? q : floor;
}

// A value ends at the token ending at q.
bool value_token(int64_t q) {
    const uint8_t* b = M.base;
    unsigned t = b[q];
    if (t == TK_PRIMCONST || t == TK_CONSTANT || t == TK_NONE || t == TK_ROLL_SCALAR || t == TK_ZILDE ||
        t == TK_RIGHT_PAREN)
        return true;
    if (t == TK_METATOKEN) {
        unsigned k = b[q - 1];
        return k <= 1 || ((k == 3 || k == 4) && !M.operand_fn[k - 2]);
    }
    if (t < TK_FIRST_NAME) return false;
    unsigned k = t - TK_FIRST_NAME;
    if (!M.names || k >= M.name_count || M.fn_local[k]) return false;
    unsigned c = outside_class(k);
    return c == NC_UNDEFINED || c == NC_VARIABLE;
}

// A function ends at the token ending at q: it applies to what stands on
// its right.
bool function_token(int64_t q) {
    const uint8_t* b = M.base;
    unsigned t = b[q];
    if (compiled_primitive(t) || t == TK_IDIOM) return true;
    if (t == TK_KEYWORD) return b[q - 1] == KW_DFN_CLOSE;
    if (t == TK_METATOKEN) {
        unsigned k = b[q - 1];
        return k == 2 || ((k == 3 || k == 4) && M.operand_fn[k - 2]);
    }
    if (t < TK_FIRST_NAME) return false;
    unsigned k = t - TK_FIRST_NAME;
    if (!M.names || k >= M.name_count) return false;
    return M.fn_local[k] || outside_class(k) == NC_FUNCTION;
}

// The idiom token ending at q, with the items right of its phrase already
// in rev[0..n) (right-most last): 1 when the phrase is one function item
// (it), q then left of the phrase; 0 when the walk declines it, q then on
// the phrase's last token; -1 when the dfn stays with the walk.
int read_idiom(int64_t& q, int64_t floor, const item* rev, unsigned n, item& it) {
    const uint8_t* b = M.base;
    if (q < int64_t(M.phrases_as_tokens)) {
        q = token_step_back(b, q, 0);
        return 0;
    }
    unsigned i = b[q - 1], length = b[q - 2];
    int64_t before = q - 3 - int64_t(length);
    if (before < floor) return -1;
    int64_t p = before;
    while (p > floor && (b[p] == TK_WHITE || b[p] == TK_COMMENT)) p = token_step_back(b, p, 0);
    if (p > floor && b[p] == TK_EOL) p = floor;
    bc_idiom_left left;
    left.none = p <= floor;
    if (!left.none) {
        unsigned t = b[p];
        int64_t pp = token_left_of(p, floor);
        bool after_dyadic = pp > floor && primitive_dyadic_operator(b[pp]);
        left.arrow = t == TK_LEFT_ARROW;
        left.open = t == TK_LEFT_PAREN;
        left.function = function_token(p);
        left.after_dyadic_operator = after_dyadic;
        left.monadic_operator = primitive_monadic_operator(t);
        left.dyadic_operator = primitive_dyadic_operator(t);
        left.value = value_token(p) && !after_dyadic;
    }
    bool direct = i < IDIOM_COUNT && idiom_record_get(i).kind == IDIOM_DIRECT;
    // a dfn's walk reports the phrase's errors under its last token
    auto phrase_as_function = [&]() {
        it = item{};
        it.kind = I_FUNCTION;
        it.fn = TK_IDIOM_BASE + i;
        it.pos = uint32_t(q - 3);
        q = before;
        return 1;
    };
    // name←{⍵[⍋⍵]}, name←,/: the name takes the idiom's function, as the
    // walk assigns it
    if (left.arrow && (n == 0 || rev[n - 1].kind == I_CLOSE) && bc_idiom_function_value(i))
        return phrase_as_function();
    bc_idiom_use use = bc_idiom_place(i, left, true);
    if (use == BC_IDIOM_WALK) {
        q = token_step_back(b, q, 0);
        return 0;
    }
    // applied where it stands: to a value, or to what a function on its
    // right gives (an operator there would take its last function)
    const item* r = n ? &rev[n - 1] : nullptr;
    bool applied = r && (r->kind == I_VALUE || r->kind == I_OPEN ||
                         (!direct && r->kind == I_FUNCTION && r->fn != FN_OPERATOR));
    // where +/∧\X and kin report an error depends on where their routine
    // fails: only the walk knows, so in the frame (which reports errors
    // itself) they stay with it
    if (use == BC_IDIOM_REFUSED || !applied || (M.framed && bc_idiom_fails_left(i))) {
        fail(ERR_NONCE, "Unsupported construct: idiom");
        return -1;
    }
    return phrase_as_function();
}

// The token just read (right of those in rev[0..n)) is assigned: ← or f←
// stands right of it.
bool assigned_here(const item* rev, unsigned n) {
    return (n && rev[n - 1].kind == I_ASSIGN) ||
           (n >= 2 && rev[n - 1].kind == I_FUNCTION && rev[n - 2].kind == I_ASSIGN);
}

// System variables that a dfn assigning them localises, whose handling
// (traps, the session space, the error report) only the walk has: ⎕TRAP,
// ⎕SM, ⎕SE, ⎕DMX.
bool walk_only_sysvar(unsigned id) { return id == SV_TRAP || id == SV_SM || id == SV_SE || id == SV_DMX; }

// ---- names of enclosing dfns ----

bool is_close_token(int64_t q) { return M.base[q] == TK_KEYWORD && is_close(M.base[q - 1]); }

// Name tokens of the dfn whose braces are the keywords open and close, by
// list index: 1 read, 2 assigned (name←), both may be set. Dfns written
// inside it count when inner is set, else they are passed over.
void scan_names(uint64_t open, uint64_t close, bool inner, uint8_t* seen) {
    const uint8_t* b = M.base;
    unsigned right = 0;
    int64_t q = token_step_back(b, int64_t(close) + 1, M.line_extra);
    while (q > int64_t(open) + 1) {
        unsigned t = b[q];
        if (t == TK_WHITE || t == TK_COMMENT) {
            q = token_step_back(b, q, M.line_extra);
            continue;
        }
        if (!inner && is_close_token(q)) {
            q = token_step_back(b, int64_t(kw_link(uint64_t(q - 1))) + 1, M.line_extra);
            right = 0;
            continue;
        }
        if (t >= TK_FIRST_NAME && t - TK_FIRST_NAME < M.name_count)
            seen[t - TK_FIRST_NAME] |= right == TK_LEFT_ARROW ? 2 : 1;
        right = t;
        q = token_step_back(b, q, M.line_extra);
    }
}

// The closing keyword of the dfn opened by keyword open.
uint64_t close_of(uint64_t open) {
    uint64_t s = open;
    for (unsigned guard = 0; guard < 1u << 20; guard++) {
        uint64_t e = kw_link(s);
        if (e <= s || !is_keyword(e)) return 0;
        if (is_close(M.base[e])) return e;
        s = e;
    }
    return 0;
}

// A dfn reading a name that a dfn around it assigns reads another frame's
// local: the walk's. `enclosing` opens the dfn around, the names are those
// of the dfn from open to close.
bool reads_local_of(uint64_t enclosing, uint64_t open, uint64_t close) {
    static uint8_t own[4096], outer[4096];
    uint64_t outer_close = close_of(enclosing);
    if (!outer_close || M.name_count > 4096) return true;
    memset(own, 0, M.name_count);
    memset(outer, 0, M.name_count);
    scan_names(open, close, true, own);
    scan_names(enclosing, outer_close, false, outer);
    for (uint64_t k = 0; k < M.name_count; k++)
        if ((own[k] & 1) && !(own[k] & 2) && (outer[k] & 2)) return true;
    return false;
}

// The keyword opening the dfn around the one opened at open (brace depth
// depth), or 0.
uint64_t enclosing_open(uint64_t open, uint64_t depth) {
    const uint8_t* b = M.base;
    int64_t q = token_step_back(b, int64_t(open) + 1, M.line_extra);
    while (q > 6) {
        if (b[q] == TK_KEYWORD) {
            uint64_t k = uint64_t(q - 1);
            if (is_close(b[k])) {
                uint64_t o = kw_link(k);
                if (o >= k) return 0;
                q = token_step_back(b, int64_t(o) + 1, M.line_extra);
                continue;
            }
            if (b[k] == KW_DFN_OPEN_BRACE && b[k - 3] < depth) return k;
        }
        q = token_step_back(b, q, M.line_extra);
    }
    return 0;
}

// The tokens after keyword s and before keyword e, left to right.
// The reason a token the dfn compiler takes no further keeps the dfn
// interpreted: the traditional function compiler's words where both refuse.
void fail_token(unsigned t, uint8_t operand, bool assigned) {
    if (t == TK_SYSFN || t == TK_SYSNILADIC) {
        bool fn = t == TK_SYSFN;
        fail_naming(fn ? "Unsupported system function: " : "Unsupported system constant: ",
                    system_name_text(operand, fn ? SYSNAME_FUNCTION : SYSNAME_NILADIC), nullptr);
        return;
    }
    int error = t == TK_LONG ? ERR_LIMIT : t == TK_RIGHT_ARROW || t == TK_ERR_UNI ? ERR_SYNTAX : ERR_NONCE;
    fail(error, t == TK_LONG                     ? "Too many constants"
         : t >= TK_SLASH && t <= TK_SLOPE_BAR    ? "Unsupported construct: operator"
         : t == TK_KEYWORD                       ? "Unsupported construct: dfn"
         : t == TK_QUAD && !assigned             ? "Evaluated input"
         : t == TK_QUOTE_QUAD && !assigned       ? "Character input"
         : t == TK_NDOT || t == TK_NICS          ? "Dotted namespace reference"
         : t == TK_RIGHT_ARROW                   ? "Invalid use of branch"
         : t == TK_ERR_UNI                       ? "Invalid token"
                                                 : "Unsupported construct: expression");
}

bool read_items(uint64_t s, uint64_t e) {
    const uint8_t* b = M.base;
    int64_t floor = int64_t(s) + 1, q = int64_t(e) - (b[e] == KW_DFN_LINE_OPEN ? 6 : 4);
    unsigned n = 0;
    static item rev[MAX_ITEMS];
    while (q > floor) {
        if (n == MAX_ITEMS) {
            fail(ERR_LIMIT, "Function too big");
            return false;
        }
        unsigned t = b[q];
        item it{};
        it.pos = uint32_t(q);
        if (t == TK_WHITE || t == TK_COMMENT) {
            q = token_step_back(b, q, 0);
            continue;
        }
        if (t == TK_EOL) {
            if (b[s] != KW_DFN_LINE_OPEN) {
                fail(ERR_SYNTAX, "Invalid token");
                return false;
            }
            q -= 1 + M.line_extra;
            break;
        }
        if (t == TK_IDIOM) {
            int r = read_idiom(q, floor, rev, n, it);
            if (r < 0) return false;
            if (r == 1) {
                rev[n++] = it;
                while (q > floor && (b[q] == TK_WHITE || b[q] == TK_COMMENT)) q = token_step_back(b, q, 0);
            }
            continue;
        }
        if (t == TK_NONE || t == TK_ROLL_SCALAR) {
            it.kind = I_VALUE;
            it.src = V_BIT;
            it.index = t == TK_ROLL_SCALAR;
        } else if (t == TK_ZILDE) {
            it.kind = I_VALUE;
            it.src = V_ZILDE;
        } else if (t == TK_METATOKEN) {
            unsigned k = b[q - 1];
            if (k == 0 || k == 1) {
                it.kind = I_VALUE;
                it.src = k == 0 ? V_ALPHA : V_OMEGA;
            } else if (k == 2) {
                it.kind = I_FUNCTION;
                it.fn = FN_SELF;
            } else if (k == 3 || k == 4) {
                unsigned o = k == 3 ? 1 : 2;
                it.index = o;
                if (M.operand_fn[o]) {
                    it.kind = I_FUNCTION;
                    it.fn = FN_OPERAND;
                } else {
                    it.kind = I_VALUE;
                    it.src = V_OPERAND;
                }
            } else {
                it.kind = I_FUNCTION;
                it.fn = FN_OPERATOR;
            }
        } else if (t == TK_PRIMCONST || t == TK_CONSTANT) {
            unsigned k = b[q - 1];
            if (!M.names || k >= M.name_count || !name_list_constant(as_pocket(pocket_item(M.names, k)))) {
                fail(ERR_SYNTAX, "Invalid token");
                return false;
            }
            it.kind = I_VALUE;
            it.src = V_CONST;
            it.index = k;
            it.fn = t;
        } else if (t == TK_LEFT_PAREN) {
            it.kind = I_OPEN;
        } else if (t == TK_RIGHT_PAREN) {
            it.kind = I_CLOSE;
        } else if (t == TK_LEFT_ARROW) {
            it.kind = I_ASSIGN;
        } else if (t == TK_RIGHT_BRACKET || t == TK_AXIS || t == TK_SEMICOLON) {
            // read and stored through the interpreter's own selection
            if (!framed_only("Unsupported construct: indexing")) return false;
            it.kind = t == TK_AXIS ? I_BRACKET_OPEN : t == TK_SEMICOLON ? I_SEMICOLON : I_BRACKET_CLOSE;
        } else if (t >= TK_FIRST_NAME) {
            unsigned k = t - TK_FIRST_NAME;
            if (!M.names || k >= M.name_count || name_list_constant(as_pocket(pocket_item(M.names, k)))) {
                fail(ERR_SYNTAX, "Invalid token");
                return false;
            }
            if (M.fn_local[k]) {
                // a function the dfn assigned: checked at each call
                it.kind = I_FUNCTION;
                it.fn = FN_NAMED;
                it.index = k;
                rev[n++] = it;
                q = token_step_back(b, q, 0);
                continue;
            }
            it.kind = I_VALUE;
            it.src = V_LOCAL;
            it.index = k;
            // a name of the session's space may reach its node through a link
            pocket* node = follow_links(as_pocket(pocket_item(M.names, k)));
            if (outside_class(k) == NC_FUNCTION) {
                // a defined function that takes a right argument, checked
                // again at each call
                word v = sn_value(node);
                // (as the call's own check: bc_load_function)
                bool callable = v != 0;
                if (is_pocket_word(v) && is_function_record(as_pocket(v)))
                    callable = (record_header_flags(as_pocket(v)) & HF_RIGHT) &&
                               !(record_header_flags(as_pocket(v)) & (HF_LEFT_OPERAND | HF_RIGHT_OPERAND));
                else if (is_dfn_pocket(v))
                    callable = pword(as_pocket(v), DW_KIND) == 2;
                bool niladic = !callable && is_pocket_word(v) && is_function_record(as_pocket(v)) &&
                               !(record_header_flags(as_pocket(v)) & (HF_RIGHT | HF_LEFT_OPERAND | HF_RIGHT_OPERAND));
                if (M.spaced) {
                    callable = bc_source_function_class(k) == 2;
                    niladic = bc_source_function_class(k) == 3;
                }
                // a niladic defined function: called where its name is read
                if (niladic) {
                    if (!framed_only("Unsupported construct: niladic function")) return false;
                    it.src = V_NILADIC;
                    rev[n++] = it;
                    q = token_step_back(b, q, 0);
                    continue;
                }
                if (!callable) {
                    fail(ERR_NONCE, "Unsupported construct: non-local function");
                    return false;
                }
                if (!framed_only("Unsupported construct: defined function")) return false;
                it.kind = I_FUNCTION;
                it.fn = FN_NAMED;
            }
        } else if (t == TK_SYSVAR && assigned_here(rev, n) && walk_only_sysvar(b[q - 1])) {
            fail_naming("Unsupported system variable: ", system_name_text(b[q - 1], SYSNAME_VARIABLE), nullptr);
            return false;
        } else if (compiled_primitive(t) || t == TK_SQUAD) {
            // ⌷ may run a property's code: only a selective target's places
            // take it (the code refuses it elsewhere)
            it.kind = I_FUNCTION;
            it.fn = t;
        } else if (primitive_monadic_operator(t) || primitive_dyadic_operator(t)) {
            // ⍣ only in the frame: an inverse may run a dfn text, which
            // leaves through the machine
            if (t == TK_POWER_OP && !framed_only("Unsupported construct: operator")) return false;
            it.kind = I_OPERATOR;
            it.fn = t;
        } else if (t == TK_KEYWORD && b[q - 1] == KW_DFN_CLOSE) {
            // a dfn written here: made where it stands from its own text
            uint64_t close = uint64_t(q) - 1, open = kw_link(close);
            if (open >= close || int64_t(open) <= floor || !is_keyword(open) || M.base[open] != KW_DFN_OPEN_BRACE) {
                fail(ERR_NONCE, "Unsupported construct: dfn");
                return false;
            }
            if (reads_local_of(M.open, open, close)) {
                fail(ERR_NONCE, "Non-local name");
                return false;
            }
            if (!framed_only("Unsupported construct: dfn")) return false;
            it.kind = I_FUNCTION;
            it.fn = FN_NESTED;
            it.index = uint32_t(close);
            it.pos = uint32_t(open) + 1;  // the walk reports a call at the {
            rev[n++] = it;
            q = token_step_back(b, int64_t(open) + 1, 0);
            continue;
        } else {
            fail_token(t, b[q - 1], n && rev[n - 1].kind == I_ASSIGN);
            return false;
        }
        rev[n++] = it;
        q = token_step_back(b, q, 0);
    }
    if (q != floor) {
        fail(ERR_SYNTAX, "Invalid token");
        return false;
    }
    // name← : the arrow takes the name on its left as its target
    unsigned m = 0;
    for (unsigned i = n; i-- > 0;) {
        item it = rev[i];
        if (it.kind == I_ASSIGN && m && (M.items[m - 1].kind == I_BRACKET_CLOSE ||
                                          (m >= 2 && M.items[m - 1].kind == I_FUNCTION && M.items[m - 1].fn < FN_SELF &&
                                           compiled_primitive(M.items[m - 1].fn) &&
                                           M.items[m - 2].kind == I_BRACKET_CLOSE))) {
            // name[…]←, name[…]f←
            it.kind = I_STORE;
            it.fn = 0;
            if (M.items[m - 1].kind == I_FUNCTION) it.fn = M.items[--m].fn;
            M.items[m++] = it;
            continue;
        }
        if (it.kind == I_ASSIGN && m && (M.items[m - 1].kind == I_CLOSE ||
                                          (m >= 2 && M.items[m - 1].kind == I_FUNCTION && M.items[m - 1].fn < FN_SELF &&
                                           compiled_primitive(M.items[m - 1].fn) && M.items[m - 2].kind == I_CLOSE))) {
            // (…)←, (…)f← : stored through the interpreter's selective assignment
            if (!framed_only("Unsupported construct: selective assignment")) return false;
            it.kind = I_STORE;
            it.fn = 0;
            if (M.items[m - 1].kind == I_FUNCTION) it.fn = M.items[--m].fn;
            M.items[m++] = it;
            continue;
        }
        if (it.kind == I_ASSIGN) {
            // a function's name takes only a function (name←function alone)
            bool fn_name = m && M.items[m - 1].kind == I_FUNCTION && M.items[m - 1].fn == FN_NAMED;
            if (!m || (!fn_name && (M.items[m - 1].kind != I_VALUE || M.items[m - 1].src != V_LOCAL))) {
                fail(ERR_NONCE, "Unsupported construct: assignment");
                return false;
            }
            M.items[m - 1].fn = fn_name ? FN_NAMED : 0;
            M.items[m - 1].kind = I_ASSIGN;
            M.items[m - 1].arrow = it.pos;
            continue;
        }
        M.items[m++] = it;
    }
    M.n_items = m;
    // functions named outside the dfn, read here
    for (unsigned i = 0; i < m; i++) {
        const item& it = M.items[i];
        if ((it.kind == I_FUNCTION && it.fn == FN_NAMED && !M.fn_local[it.index]) ||
            (it.kind == I_VALUE && it.src == V_NILADIC))
            M.read_outside[it.index] = 1;
    }
    return bind_self_operator() && bind_operators() && bind_function_assignments();
}

int new_node(node x) {
    if (M.n_nodes == MAX_NODES) {
        fail(ERR_LIMIT, "Function too big");
        return -1;
    }
    M.nodes[M.n_nodes] = x;
    return int(M.n_nodes++);
}

int parse_expression(int lo, int hi);
bool has_group_operand(unsigned k);

// The [ matching the ] at item close, not left of lo, or -1.
int bracket_start(int lo, int close) {
    return matching_bracket(close, lo, -1, [](int j) {
        return M.items[j].kind == I_BRACKET_CLOSE ? 1 : M.items[j].kind == I_BRACKET_OPEN ? -1 : 0;
    });
}

bool value_ends(int i) {
    if (M.items[i].kind == I_BRACKET_CLOSE) {
        // an index of a value, not an axis of a function
        int open = bracket_start(0, i);
        return open > 0 && value_ends(open - 1);
    }
    return M.items[i].kind == I_VALUE || (M.items[i].kind == I_CLOSE && !M.items[i].src);
}

// The parts of brackets holding items lo..hi-1, split at their semicolons,
// into strand_items rightmost first (-1 an elided part); their count, or -1.
int parse_parts(int lo, int hi, uint32_t& first) {
    constexpr unsigned MAX_PARTS = 15;
    int parts[MAX_PARTS];
    unsigned n = 0;
    int start = lo, depth = 0;
    for (int j = lo; j <= hi; j++) {
        if (j < hi) {
            unsigned k = M.items[j].kind;
            if (k == I_OPEN || k == I_BRACKET_OPEN) depth++;
            if (k == I_CLOSE || k == I_BRACKET_CLOSE) depth--;
            if (k != I_SEMICOLON || depth) continue;
        }
        if (n == MAX_PARTS) {
            fail(ERR_NONCE, "Unsupported construct: indexing");
            return -1;
        }
        int x = -1;
        if (j > start) {
            x = parse_expression(start, j);
            if (x < 0) return -1;
        }
        parts[n++] = x;
        start = j + 1;
    }
    if (M.n_strand + n > MAX_NODES) {
        fail(ERR_LIMIT, "Function too big");
        return -1;
    }
    first = M.n_strand;
    for (unsigned k = n; k-- > 0;) M.strand_items[M.n_strand++] = parts[k];
    return int(n);
}

// The operand group whose ) is item hi - 1, parsed into its node; hi moves
// to its (. -1 when there is none there.
int parse_group(int lo, int& hi) {
    if (hi <= lo || M.items[hi - 1].kind != I_CLOSE || M.items[hi - 1].src != GROUP_OPERAND) return -1;
    int open = group_start(M.items, unsigned(hi - 1));
    if (open < lo) return -1;
    int inner = parse_expression(open + 1, hi - 1);
    if (inner < 0) return -1;
    M.nodes[inner].paren = true;
    hi = open;
    return inner;
}

// The operand whose last item is hi - 1; hi moves to its first item.
int parse_single(int lo, int& hi) {
    const item& it = M.items[hi - 1];
    if (it.kind == I_BRACKET_CLOSE) {
        // X[…]: the parts, then X, as the walk reads them
        int open = bracket_start(lo, hi - 1);
        if (open <= lo || !value_ends(open - 1)) {
            fail(open < 0 ? ERR_SYNTAX : ERR_NONCE, open < 0 ? "Mismatched brackets or parentheses" : "Unsupported construct: indexing");
            return -1;
        }
        node x{};
        x.kind = N_INDEX;
        x.pos = M.items[open].pos;
        int n = parse_parts(open + 1, hi - 1, x.index);
        if (n < 0) return -1;
        x.right = n;
        hi = open;
        x.left = parse_single(lo, hi);
        if (x.left < 0) return -1;
        return new_node(x);
    }
    if (it.kind == I_VALUE) {
        uint8_t src = it.src;
        if (src == V_LOCAL && !M.assigned[it.index]) {
            // a name read left of its assignment in the same statement is
            // read after it: the local, which has no slot yet
            if (M.assigned_at[it.index] > hi - 1) {
                fail(ERR_NONCE, "Unsupported construct: non-local name");
                return -1;
            }
            unsigned c = sn_class(as_pocket(pocket_item(M.names, it.index)));
            if (M.framed || M.spaced) c = outside_class(it.index);
            if (c != NC_UNDEFINED && c != NC_VARIABLE) {
                fail(ERR_NONCE, "Unsupported construct: non-local function");
                return -1;
            }
            // a name nothing defines where the dfn is compiled
            pocket* e = as_pocket(pocket_item(M.names, it.index));
            if (outside_class(it.index) == NC_UNDEFINED) {
                fail_undefined(e);
                return -1;
            }
            // in the frame a read cannot be given back to the walk: only a
            // name that is a variable now is taken
            if (M.framed && c != NC_VARIABLE) {
                fail(ERR_NONCE, "Unsupported construct: non-local name");
                return -1;
            }
            // read where it runs: an array then, or the call is the walk's
            src = V_GLOBAL;
            M.read_outside[it.index] = 1;
        }
        hi--;
        node x{};
        x.kind = N_LEAF;
        x.src = src;
        x.index = it.index;
        x.pos = it.pos;
        x.spliced = it.src == V_CONST && it.fn == TK_CONSTANT;
        return new_node(x);
    }
    if (it.kind != I_CLOSE || it.src) {
        // a function where a value should end, after other items: a train
        fail(ERR_NONCE, it.kind == I_FUNCTION && hi - 1 > lo ? "Function train" : "Unsupported construct: expression");
        return -1;
    }
    int j = matching_bracket(hi - 1, lo, -1, [](int k) {
        return M.items[k].kind == I_CLOSE ? 1 : M.items[k].kind == I_OPEN ? -1 : 0;
    });
    if (j < 0) {
        fail(ERR_SYNTAX, "Mismatched brackets or parentheses");
        return -1;
    }
    int inner = parse_expression(j + 1, hi - 1);
    hi = j;
    if (inner >= 0) M.nodes[inner].paren = true;
    return inner;
}

// An operand, or the strand of the operands side by side there.
int parse_operand_strand(int lo, int& hi) {
    int x = parse_single(lo, hi);
    if (x < 0 || hi <= lo || !value_ends(hi - 1)) return x;
    int items[MAX_STRAND];
    unsigned n = 0;
    items[n++] = x;
    uint32_t pos = M.nodes[x].pos;
    while (hi > lo && value_ends(hi - 1)) {
        if (n == MAX_STRAND || M.n_strand + n >= MAX_NODES) {
            fail(ERR_LIMIT, "Function too big");
            return -1;
        }
        int y = parse_single(lo, hi);
        if (y < 0) return -1;
        items[n++] = y;
    }
    node s{};
    s.kind = N_STRAND;
    s.index = M.n_strand;
    s.left = int(n);
    s.pos = pos;
    // left to right
    for (unsigned k = n; k-- > 0;) M.strand_items[M.n_strand++] = items[k];
    return new_node(s);
}

// Items lo to hi - 1 as one expression, read right to left.
int parse_expression(int lo, int hi) {
    if (hi <= lo) {
        fail(ERR_SYNTAX, "Empty parentheses");
        return -1;
    }
    int r = parse_operand_strand(lo, hi);
    while (r >= 0 && hi > lo) {
        if (M.items[hi - 1].kind == I_CLOSE && M.items[hi - 1].src == FUNCTION_GROUP) {
            // the derived function stands for its parentheses
            int open = group_start(M.items, unsigned(hi - 1));
            if (open < lo) {
                fail(ERR_NONCE, "Unsupported construct: operator");
                return -1;
            }
            hi--;
            int g = parse_group(open + 1, hi);
            if (g < 0 || hi != open + 2) {
                fail(ERR_NONCE, "Unsupported construct: operator");
                return -1;
            }
            M.derived[M.items[open + 1].index].right = uint32_t(g);
            M.items[open] = M.items[open + 1];
            hi = open + 1;
        } else if (M.items[hi - 1].kind == I_CLOSE && M.items[hi - 1].src == GROUP_OPERAND) {
            // ∇∇'s right operand: the derived function stands before it
            int g = parse_group(lo, hi);
            const item& d = M.items[hi > lo ? hi - 1 : lo];
            if (g < 0 || hi <= lo || d.kind != I_FUNCTION || d.fn != FN_DERIVED ||
                M.derived[d.index].right_kind != O_GROUP) {
                fail(ERR_NONCE, "Unsupported construct: operator");
                return -1;
            }
            M.derived[d.index].right = uint32_t(g);
        }
        int axis = -1;
        if (M.items[hi - 1].kind == I_BRACKET_CLOSE) {
            // f[K]: an axis of the primitive or named function left of it
            int open = bracket_start(lo, hi - 1);
            if (open <= lo || M.items[open - 1].kind != I_FUNCTION) {
                fail(open < 0 ? ERR_SYNTAX : ERR_NONCE, open < 0 ? "Mismatched brackets or parentheses" : "Unsupported construct: axis");
                return -1;
            }
            for (int j = open + 1; j < hi - 1; j++)
                if (M.items[j].kind == I_SEMICOLON) {
                    fail(ERR_SYNTAX, "Invalid axis specification");
                    return -1;
                }
            if (open + 1 == hi - 1) {
                fail(ERR_SYNTAX, "Invalid axis specification");
                return -1;
            }
            const item& g = M.items[open - 1];
            // a derived function takes its axis through the interpreter's
            // own binding, as the walk gives it one (∇∇ is bound afresh)
            bool replicate = g.fn >= TK_SLASH && g.fn <= TK_SLOPE_BAR;
            if (!((g.fn < FN_SELF && (compiled_primitive(g.fn) || replicate) && g.fn != TK_LEFT_TACK &&
                   g.fn != TK_RIGHT_TACK) ||
                  g.fn == FN_NAMED || (g.fn == FN_DERIVED && M.derived[g.index].op != FN_OPERATOR &&
                                       !has_group_operand(g.index)))) {
                fail(ERR_NONCE, "Unsupported construct: axis");
                return -1;
            }
            axis = parse_expression(open + 1, hi - 1);
            if (axis < 0) return -1;
            hi = open;
        }
        const item& f = M.items[hi - 1];
        if (f.kind == I_STORE) {
            fail(ERR_NONCE, "Unsupported construct: assignment");
            return -1;
        }
        if (f.kind == I_ASSIGN) {
            if (M.read_outside[f.index]) {
                fail(ERR_NONCE, "Name used both locally and non-locally");
                return -1;
            }
            if (f.fn == FN_NAMED || M.fn_local[f.index]) {
                fail(ERR_NONCE, "Unsupported construct: assignment");
                return -1;
            }
            hi--;
            node a{};
            a.kind = N_ASSIGN;
            a.index = f.index;
            a.pos = f.pos;
            a.right = r;
            r = new_node(a);
            continue;
        }
        if (f.kind != I_FUNCTION) {
            fail(ERR_NONCE, "Unsupported construct: expression");
            return -1;
        }
        hi--;
        node x{};
        x.kind = N_APP;
        x.fn = f.fn;
        x.index = f.index;
        x.pos = f.pos;
        x.right = r;
        x.left = -1;
        x.axis = axis;
        if (f.fn == FN_DERIVED && M.derived[f.index].op == FN_OPERATOR) {
            // every group operand read, each beside its ∇∇
            derived_fn& d = M.derived[f.index];
            if (d.left_kind == O_GROUP) {
                int g = parse_group(lo, hi);
                if (g < 0) {
                    fail(ERR_NONCE, "Unsupported construct: operator");
                    return -1;
                }
                d.left = uint32_t(g);
            }
            if ((d.left_kind == O_GROUP && d.left == ~uint32_t(0)) || (d.right_kind == O_GROUP && d.right == ~uint32_t(0))) {
                fail(ERR_NONCE, "Unsupported construct: operator");
                return -1;
            }
        }
        if (hi > lo && value_ends(hi - 1)) {
            x.left = parse_operand_strand(lo, hi);
            if (x.left < 0) return -1;
        }
        if (hi > 0) {
            const item& l = M.items[hi - 1];
            x.call_pos = l.kind == I_ASSIGN ? l.arrow : l.pos;
        } else {
            x.call_pos = uint32_t(M.segment + 1);
        }
        r = new_node(x);
    }
    return r;
}

// ---- code ----

unsigned take_temp() {
    unsigned s = M.temp_top++;
    if (M.temp_top > MAX_SLOTS) fail(ERR_LIMIT, "Function too big");
    if (M.temp_top > M.slots) M.slots = M.temp_top;
    return s;
}

unsigned slot_for(uint32_t name) {
    if (!M.slot_of[name]) M.slot_of[name] = uint16_t(take_temp());
    return M.slot_of[name];
}

// A niladic call is no leaf: it leaves through the machine, which keeps
// only the values waiting in slots.
bool is_leaf(int x) { return M.nodes[x].kind == N_LEAF && M.nodes[x].src != V_NILADIC; }

// A copying load of a leaf into register r.
void load_leaf(unsigned r, int x) {
    const node& v = M.nodes[x];
    switch (v.src) {
    case V_ALPHA: emit(bc_word(BC_LOAD, r, true, BK_SLOT, 0)); break;
    case V_OMEGA: emit(bc_word(BC_LOAD, r, true, BK_SLOT, 1)); break;
    case V_CONST: emit(bc_word(BC_LOAD, r, true, BK_LST, v.index)); break;
    case V_BIT: emit(bc_word(BC_LOAD, r, true, BK_TOKEN, v.index)); break;
    case V_ZILDE: emit(bc_word(BC_LOAD, r, true, BK_NAMEDCONST, 2)); break;
    case V_OPERAND: emit(bc_word(BC_LOAD, r, true, BK_OPERAND, v.index)); break;
    case V_GLOBAL: emit(bc_word(BC_LOAD, r, true, BK_SYM_ARRAY, v.index)); break;
    default:
        // in the frame a local lives in its name, as the walk keeps it
        if (M.framed) emit(bc_word(BC_LOAD, r, true, BK_SYM_ARRAY, v.index));
        else emit(bc_word(BC_LOAD, r, true, BK_SLOT, M.slot_of[v.index]));
        break;
    }
    if (M.framed && (v.src == V_GLOBAL || v.src == V_LOCAL || v.src == V_ALPHA || v.src == V_OPERAND))
        emit(bc_numbered(BC_TOKOFF, v.pos));
}

// name←Rslt (the value kept in Rslt when keep is set).
void store_local(uint32_t name, uint32_t pos, bool keep) {
    if (M.framed) {
        emit(bc_word(BC_STORE, BR_RSLT, keep, BK_SYM_ARRAY, name));
        emit(bc_numbered(BC_TOKOFF, pos));
        return;
    }
    emit(bc_word(BC_STORE, BR_RSLT, keep, BK_SLOT, slot_for(name)));
}

void gen(int x);
void gen_assigned_call(const node& v);

// The value of x into register r (Rslt or Rarg).
void value_into(unsigned r, int x) {
    if (is_leaf(x)) {
        load_leaf(r, x);
        return;
    }
    gen(x);
    if (r != BR_RSLT) emit(bc_word(BC_LOAD, r, false, BK_REGISTER, BR_RSLT));
}

// The arguments of application x into Larg and Rarg (or the other way
// round), right one first as APL evaluates.
void arguments(const node& v, unsigned lreg = BR_LARG, unsigned rreg = BR_RARG) {
    if (v.left < 0) {
        value_into(rreg, v.right);
        return;
    }
    if (is_leaf(v.left)) {
        value_into(rreg, v.right);
        load_leaf(lreg, v.left);
        return;
    }
    // the right value waits in a slot while the left one is made
    unsigned top = M.temp_top;
    gen(v.right);
    unsigned s = take_temp();
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, s));
    gen(v.left);
    emit(bc_word(BC_LOAD, lreg, false, BK_REGISTER, BR_RSLT));
    emit(bc_word(BC_LOAD, rreg, false, BK_SLOT, s));
    M.temp_top = top;
}

// A derived function made of primitives and constants alone.
bool primitive_derived(unsigned k) {
    const derived_fn& d = M.derived[k];
    if (d.op == FN_OPERATOR) return false;
    for (int side = 0; side < 2; side++) {
        uint8_t kind = side ? d.right_kind : d.left_kind;
        uint32_t value = side ? d.right : d.left;
        if (kind == O_DERIVED ? !primitive_derived(value) : kind != O_NONE && kind != O_PRIMITIVE && kind != O_CONSTANT)
            return false;
    }
    return true;
}

void function_into_register(const node& v) {
    if (v.fn == FN_SELF) {
        emit(bc_word(BC_LOAD, 6, true, BK_OPERAND, 0));
    } else if (v.fn == FN_NAMED) {
        // the name's token: where a derived function it holds fails
        emit(bc_word(BC_LOAD, 6, true, BK_SYM_FUNCTION, v.index));
        emit(bc_numbered(BC_TOKOFF, v.pos));
    }
    else if (v.fn == FN_NESTED) emit(bc_numbered(BC_OPTOS, v.index));
    else emit(bc_word(BC_LOAD, 6, true, BK_OPERAND, v.index));
}

// Derived function k into the function register: the operator's pocket,
// then its operands (a derived left operand waits in a slot meanwhile).
void derived_into_register(unsigned k) {
    const derived_fn d = M.derived[k];
    unsigned top = M.temp_top, slot = 0, right_slot = 0;
    // a dfn operand is made first, and waits in a slot (right one first, as
    // the walk reads it)
    if (d.right_kind == O_NESTED) {
        emit(bc_numbered(BC_OPTOS, d.right));
        right_slot = take_temp();
        emit(bc_word(BC_STORE, 6, false, BK_SLOT, right_slot));
    }
    if (d.left_kind == O_DERIVED || d.left_kind == O_NESTED) {
        if (d.left_kind == O_DERIVED) derived_into_register(d.left);
        else emit(bc_numbered(BC_OPTOS, d.left));
        slot = take_temp();
        emit(bc_word(BC_STORE, 6, false, BK_SLOT, slot));
    }
    if (d.op == FN_OPERATOR) {
        // ∇∇: the running operator, bound afresh
        emit(bc_word(BC_LOAD, 6, true, BK_OPERAND, 0));
        emit(bc_numbered(BC_DERV, 0));
    } else {
        emit(bc_numbered(BC_DERV, d.op));
    }
    for (int side = 0; side < 2; side++) {
        uint8_t kind = side ? d.right_kind : d.left_kind;
        uint32_t value = side ? d.right : d.left;
        unsigned r = side ? 7 : 5;
        if (kind == O_DERIVED || (kind == O_NESTED && !side)) emit(bc_word(BC_LOAD, r, false, BK_SLOT, slot));
        else if (kind == O_NESTED) emit(bc_word(BC_LOAD, r, false, BK_SLOT, right_slot));
        else if (kind == O_CONSTANT) emit(bc_word(BC_LOAD, r, true, BK_LST, value));
        else if (kind == O_PRIMITIVE) emit(bc_word(BC_LOAD, r, false, BK_TOKEN, value));
        else if (kind == O_NAMED) emit(bc_word(BC_LOAD, r, true, BK_SYM_FUNCTION, value));
        else if (kind == O_OPERAND) emit(bc_word(BC_LOAD, r, true, BK_OPERAND, value));
        else if (kind == O_GROUP) {
            // made by the call before (gen_group_call); none elsewhere
            uint32_t at = side ? d.right_slot : d.left_slot;
            if (!at) fail(ERR_NONCE, "Unsupported construct: operator");
            emit(bc_word(BC_LOAD, r, false, BK_SLOT, at));
        }
    }
    M.temp_top = top;
}

bool has_group_operand(unsigned k) {
    return M.derived[k].left_kind == O_GROUP || M.derived[k].right_kind == O_GROUP;
}

// Monadic application h of a function to the value waiting in slot s, its
// errors reported where gen reports them.
void apply_to_slot(const node& h, unsigned s) {
    emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_LARG));
    emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, s));
    if (h.fn == FN_DERIVED) {
        derived_into_register(h.index);
        emit(bc_numbered(BC_EVAL, 0, 1));
    } else if (h.fn >= FN_SELF) {
        function_into_register(h);
        emit(bc_numbered(BC_EVAL, 0, 1));
    } else {
        emit(bc_numbered(BC_EVAL, h.fn, 1));
    }
    bool at_left = h.fn >= FN_SELF && h.fn != FN_OPERAND && !(h.fn == FN_DERIVED && primitive_derived(h.index));
    emit(bc_numbered(BC_TOKOFF, at_left ? h.call_pos : h.pos));
}

// A call of ∇∇ bound to operands in parentheses, in the walk's order: the
// right argument, where the function beside the right operand is applied
// once the walk has looked left of it and so made that operand; the left
// operand, then the left argument. The operands wait in slots until the
// function is made.
void gen_group_call(const node& v) {
    derived_fn& d = M.derived[v.index];
    unsigned top = M.temp_top;
    const node h = M.nodes[v.right];
    bool split = d.right_kind == O_GROUP && h.kind == N_APP && h.left < 0 && h.fn != TK_LEFT_TACK &&
                 h.fn != TK_RIGHT_TACK;
    if (split && (h.fn == FN_ASSIGNED || (h.fn == FN_DERIVED && has_group_operand(h.index)))) {
        fail(ERR_NONCE, "Unsupported construct: operator");
        return;
    }
    gen(split ? h.right : v.right);
    unsigned s = take_temp();
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, s));
    if (d.right_kind == O_GROUP) {
        gen(int(d.right));
        d.right_slot = take_temp();
        emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, d.right_slot));
    }
    if (split) {
        apply_to_slot(h, s);
        emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, s));
    }
    if (d.left_kind == O_GROUP) {
        gen(int(d.left));
        d.left_slot = take_temp();
        emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, d.left_slot));
    }
    if (v.left >= 0) value_into(BR_LARG, v.left);
    else emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_LARG));
    emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, s));
    derived_into_register(v.index);
    d.left_slot = d.right_slot = 0;
    M.temp_top = top;
}

// Primitive f applied to what stands in Larg and Rarg (Larg emptied first
// when monadic), its errors reported at pos.
void apply_primitive(unsigned f, bool monadic, uint32_t pos) {
    if (monadic) emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_LARG));
    emit(bc_numbered(BC_EVAL, f, 1));
    emit(bc_numbered(BC_TOKOFF, pos));
}

// f¨ applied to what stands in Larg and Rarg.
void apply_each(unsigned f, uint32_t pos) {
    emit(bc_numbered(BC_DERV, TK_EACH));
    emit(bc_word(BC_LOAD, 5, false, BK_TOKEN, f));
    emit(bc_numbered(BC_EVAL, 0, 1));
    emit(bc_numbered(BC_TOKOFF, pos));
}

// ⊂ of constant k into Rslt (Larg emptied).
void enclose_constant(uint32_t k, uint32_t pos) {
    emit(bc_word(BC_LOAD, BR_RARG, true, BK_LST, k));
    apply_primitive(TK_LEFT_SHOE, true, pos);
}

// The array ⊂ makes of constant entry a without a new enclosure: a itself
// (a simple scalar), the shared enclosed empty vectors, or 0 when a box is
// needed.
word enclosure_at_hand(word a) {
    pocket* p = as_pocket(a);
    if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_rank(p) == 0) return a;
    if (a == g_root[RW_EMPTY_NUM]) return as_word(shared_constant(SC_ENCLOSED_ZILDE));
    if (a == root_slot(RS_EMPTY_CHAR)) return as_word(shared_constant(SC_ENCLOSED_EMPTY_CHAR));
    return 0;
}

// Whether name-list entry e is ⊂ of constant entry a.
bool encloses(word e, word a) {
    word hand = enclosure_at_hand(a);
    if (hand) return e == hand;
    if (!is_pocket_word(e)) return false;
    pocket* p = as_pocket(e);
    return pocket_kind_of(p) == KIND_NESTED_ARRAY && pocket_rank(p) == 0 &&
           static_cast<const word*>(pocket_data(p))[0] == a;
}

// The name-list index ⊂ of constant k is loaded by: an entry that holds it
// already (k itself for a simple scalar, or an enclosure a form compiled
// before appended), else one this compiled form appends (made when the code
// is kept); -1 when the list has no room. The constant cannot change, so its
// enclosure is made once.
int64_t enclosed_entry(uint32_t k) {
    word a = pocket_item(M.names, k);
    if (is_pocket_word(a) && enclosure_at_hand(a) == a) return k;
    for (uint64_t j = 0; j < M.name_count; j++)
        if (encloses(pocket_item(M.names, j), a)) return int64_t(j);
    for (unsigned j = 0; j < M.n_enclosed; j++)
        if (M.enclosed_of[j] == k) return int64_t(M.name_count + j);
    if (M.n_enclosed == sizeof M.enclosed_of / sizeof M.enclosed_of[0] || M.name_count + M.n_enclosed >= NAME_LIST_MAX)
        return -1;
    M.enclosed_of[M.n_enclosed] = k;
    return int64_t(M.name_count + M.n_enclosed++);
}

// Each of a derived function used monadically, applied so that the operand
// meets all items at once: (f⍨)¨ B as B f¨ B, (A∘f)¨ B as (⊂A) f¨ B and
// (f∘A)¨ B as B f¨ ⊂A, errors reported where the outer function's are.
// Used dyadically they stay: each's own LENGTH ERROR is reported elsewhere
// than an error of the function it applies.
bool gen_each_rewritten(const node& v) {
    const derived_fn in = M.derived[M.derived[v.index].left];
    bool fl = in.left_kind == O_PRIMITIVE && compiled_primitive(in.left);
    bool gr = in.right_kind == O_PRIMITIVE && compiled_primitive(in.right);
    if (in.op == TK_COMMUTE && fl) {
        value_into(BR_RARG, v.right);
        emit(bc_word(BC_LOAD, BR_LARG, true, BK_REGISTER, BR_RARG));
        apply_each(in.left, v.pos);
        return true;
    }
    if (in.op != TK_JOT) return false;
    if (fl && gr && in.right == TK_RHO && (in.left == TK_RIGHT_SHOE || in.left == TK_UP_ARROW)) {
        // (⊃∘⍴)¨ and (↑∘⍴)¨ as their phrases
        value_into(BR_RARG, v.right);
        apply_primitive(TK_IDIOM_BASE + IDIOM_ROWS_FIRST + (in.left == TK_UP_ARROW), true, v.pos);
        return true;
    }
    bool bound_left = in.left_kind == O_CONSTANT && gr;
    if (!bound_left && !(fl && in.right_kind == O_CONSTANT && binds_right_constant(in.left))) return false;
    int64_t e = enclosed_entry(bound_left ? in.left : in.right);
    if (e >= 0) {
        value_into(bound_left ? BR_RARG : BR_LARG, v.right);
        emit(bc_word(BC_LOAD, bound_left ? BR_LARG : BR_RARG, true, BK_LST, uint32_t(e)));
        apply_each(bound_left ? in.right : in.left, v.pos);
        return true;
    }
    // B waits in a slot while the bound argument is enclosed
    unsigned top = M.temp_top;
    gen(v.right);
    unsigned s = take_temp();
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, s));
    enclose_constant(bound_left ? in.left : in.right, v.pos);
    emit(bc_word(BC_LOAD, bound_left ? BR_LARG : BR_RARG, false, BK_REGISTER, BR_RSLT));
    emit(bc_word(BC_LOAD, bound_left ? BR_RARG : BR_LARG, false, BK_SLOT, s));
    M.temp_top = top;
    apply_each(bound_left ? in.right : in.left, v.pos);
    return true;
}

// A derived function of primitives applied as the calls it stands for:
// A f⍨ B as B f A, f⍨ B as B f B, f∘g B as f g B (⍴∘⍴ and ≢∘⍴ as their
// phrases), A f∘g B as A f g B (A a constant, so that nothing is made out
// of order), (A∘g) B as A g B, (f∘A) B as B f A. Errors are reported where the derived function's are.
// False when application v is none of these.
bool gen_rewritten(const node& v) {
    const derived_fn d = M.derived[v.index];
    if (d.op == TK_EACH && d.left_kind == O_DERIVED) return v.left < 0 && gen_each_rewritten(v);
    bool fl = d.left_kind == O_PRIMITIVE && compiled_primitive(d.left);
    bool gr = d.right_kind == O_PRIMITIVE && compiled_primitive(d.right);
    bool monadic = v.left < 0;
    if (d.op == TK_COMMUTE && fl) {
        if (monadic) {
            value_into(BR_RARG, v.right);
            emit(bc_word(BC_LOAD, BR_LARG, true, BK_REGISTER, BR_RARG));
        } else {
            arguments(v, BR_RARG, BR_LARG);
        }
        apply_primitive(d.left, false, v.pos);
        return true;
    }
    if (d.op != TK_JOT) return false;
    if (fl && gr) {
        if (!monadic && !(is_leaf(v.left) && M.nodes[v.left].src == V_CONST)) return false;
        value_into(BR_RARG, v.right);
        if (monadic && shape_phrase(d.left, d.right) >= 0) {
            apply_primitive(TK_IDIOM_BASE + unsigned(shape_phrase(d.left, d.right)), true, v.pos);
            return true;
        }
        apply_primitive(d.right, true, v.pos);
        emit(bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT));
        if (!monadic) load_leaf(BR_LARG, v.left);
        apply_primitive(d.left, monadic, v.pos);
        return true;
    }
    if (!monadic) return false;
    if (d.left_kind == O_CONSTANT && gr) {
        value_into(BR_RARG, v.right);
        emit(bc_word(BC_LOAD, BR_LARG, true, BK_LST, d.left));
        apply_primitive(d.right, false, v.pos);
        return true;
    }
    if (fl && d.right_kind == O_CONSTANT && binds_right_constant(d.left)) {
        value_into(BR_LARG, v.right);
        emit(bc_word(BC_LOAD, BR_RARG, true, BK_LST, d.right));
        apply_primitive(d.left, false, v.pos);
        return true;
    }
    return false;
}

bool constant_leaf(int x) {
    uint8_t s = M.nodes[x].src;
    return M.nodes[x].kind == N_LEAF && (s == V_CONST || s == V_BIT || s == V_ZILDE);
}

// A⊣B, ⊣B, A⊢B and ⊢B need no call: the value kept is made where it stands;
// the one let go is still made (right first, as the walk reads them) unless
// it is a constant, which can neither fail nor act.
void gen_tack(const node& v) {
    if (v.left < 0) {
        gen(v.right);
        return;
    }
    if (v.fn == TK_LEFT_TACK) {
        if (!constant_leaf(v.right)) {
            gen(v.right);
            emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_RSLT));
        }
        gen(v.left);
        return;
    }
    if (constant_leaf(v.left)) {
        gen(v.right);
        return;
    }
    unsigned top = M.temp_top;
    gen(v.right);
    unsigned s = take_temp();
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, s));
    gen(v.left);
    emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_RSLT));
    emit(bc_word(BC_LOAD, BR_RSLT, false, BK_SLOT, s));
    M.temp_top = top;
}

// A derived phrase or small dfn the tokeniser marked, applied with a left
// argument: it fails where the walk then stands, left of that argument.
bool dyadic_idiom(const node& v) {
    return v.fn >= TK_IDIOM_BASE && v.fn < TK_IDIOM_BASE + IDIOM_COUNT && v.left >= 0 &&
           idiom_record_get(v.fn - TK_IDIOM_BASE).kind != IDIOM_PHRASE;
}

// The parts of brackets (count n, from strand_items[first], rightmost
// first) into slots, in that order, as the walk reads them.
void parts_to_slots(uint32_t first, unsigned n, unsigned* at) {
    for (unsigned k = 0; k < n; k++) {
        int y = M.strand_items[first + k];
        if (y < 0) continue;
        gen(y);
        at[k] = take_temp();
        emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, at[k]));
    }
}

// The selection of brackets whose object is in Larg: the leftmost part in
// Rarg, the others as argument words (rightmost first, a lone word for an
// elided one). target: the selection is an assignment's, a reference to
// the places of the name in Larg.
void bracket_index(uint32_t first, unsigned n, const unsigned* at, bool target, uint32_t pos) {
    int leftmost = M.strand_items[first + n - 1];
    if (leftmost >= 0) emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, at[n - 1]));
    emit(bc_numbered(BC_BRACKETINDEX, 0, (leftmost < 0 ? 2 : 0) | (target ? 1 : 0)));
    for (unsigned k = 0; k + 1 < n; k++)
        emit(M.strand_items[first + k] < 0 ? uint32_t(BC_ARGUMENT) : bc_word(BC_ARGUMENT, 0, false, BK_SLOT, at[k]));
    emit(bc_numbered(BC_TOKOFF, pos));
}

// Selection x of a selective target applied to the target's places in the
// walk's order (the places, then each function's left argument), each
// function inside the group; the places selected end in Rslt, the group's
// reference in slot ref. close: the group's ) token.
void gen_selection(int x, unsigned ref, uint32_t close) {
    const node v = M.nodes[x];
    if (v.kind == N_LEAF) {
        emit(bc_sel_open_word(v.index, ref));
        emit(bc_numbered(BC_TOKOFF, close));
        emit(bc_numbered(BC_TOKOFF, v.pos));
        return;
    }
    if (v.kind == N_INDEX) {
        // the parts first, as the walk reads them, then the places they select
        unsigned top = M.temp_top, at[16], n = unsigned(v.right);
        parts_to_slots(v.index, n, at);
        gen_selection(v.left, ref, close);
        emit(bc_word(BC_LOAD, BR_LARG, false, BK_REGISTER, BR_RSLT));
        bracket_index(v.index, n, at, false, v.pos);
        M.temp_top = top;
        return;
    }
    gen_selection(v.right, ref, close);
    if (v.axis < 0 && v.fn < FN_SELF) {
        if (v.left >= 0) {
            unsigned s = take_temp();
            emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, s));
            gen(v.left);
            emit(bc_word(BC_LOAD, BR_LARG, false, BK_REGISTER, BR_RSLT));
            emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, s));
            M.temp_top--;
        } else {
            emit(bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT));
        }
        emit(bc_sel_apply_word(ref, v.fn));
        emit(bc_numbered(BC_TOKOFF, v.pos));
        return;
    }
    // f[K] and f¨: the places wait while the axis, then the left argument,
    // are made, as the walk reads them; the function is bound last
    unsigned top = M.temp_top, s = take_temp(), a = 0;
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, s));
    if (v.axis >= 0) {
        gen(v.axis);
        a = take_temp();
        emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, a));
    }
    if (v.left >= 0) value_into(BR_LARG, v.left);
    else emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_LARG));
    emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, s));
    if (v.axis >= 0) {
        emit(bc_numbered(BC_DERV, TK_AXIS));
        emit(bc_word(BC_LOAD, 5, false, BK_TOKEN, v.fn));
        emit(bc_word(BC_LOAD, 7, false, BK_SLOT, a));
    } else {
        derived_into_register(v.index);
    }
    emit(bc_sel_apply_word(ref, 0));
    emit(bc_numbered(BC_TOKOFF, v.axis >= 0 ? v.pos : v.call_pos));
    M.temp_top = top;
}

// The store itself: the reference in Rslt, V from its slot; for name…f←V,
// f← made afresh in the function register, from where the store keeps it
// in its own frame for the item loop. The store's own errors stand at
// store_at, f's at the arrow.
void store_through(const node& v, unsigned value, uint32_t store_at) {
    emit(bc_word(BC_LOAD, BR_LARG, false, BK_REGISTER, BR_RSLT));
    emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, value));
    if (v.fn) {
        emit(bc_numbered(BC_DERV, TK_LEFT_ARROW));
        emit(bc_word(BC_LOAD, 5, false, BK_TOKEN, v.fn));
    }
    emit(bc_numbered(BC_UNWRAP, v.fn ? 0 : 1));
    emit(bc_numbered(BC_TOKOFF, store_at));
    if (v.fn) emit(bc_numbered(BC_TOKOFF, v.pos));
}

// (f… name)←V and (f… name)g←V: V, the selection (the group closing at its
// ( into a reference), then the store, as the walk makes them.
void gen_selective_store(const node& v) {
    unsigned top = M.temp_top;
    gen(v.right);
    unsigned value = take_temp();
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, value));
    unsigned ref = take_temp();
    gen_selection(v.left, ref, v.target);
    emit(bc_sel_close_word(ref));
    emit(bc_numbered(BC_TOKOFF, v.call_pos));
    // a modified store's own errors stand where the walk stands, below the
    // target's (
    store_through(v, value, v.fn ? v.call_pos - 1 : v.pos);
    M.temp_top = top;
}

// name[…]←V through the interpreter's own assignment, in the walk's order:
// V, the parts, then the name's places; the value is left in Rslt.
void gen_store(const node& v) {
    unsigned top = M.temp_top;
    gen(v.right);
    unsigned value = take_temp();
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, value));
    unsigned at[16];
    unsigned n = unsigned(v.left);
    parts_to_slots(v.call_pos, n, at);
    emit(bc_numbered(BC_WRAP, v.index));
    bracket_index(v.call_pos, n, at, true, uint32_t(v.axis));
    // a modified store's own errors stand where the walk stands, below the
    // target
    store_through(v, value, v.fn ? v.target - 1 : v.pos);
    M.temp_top = top;
}

// f[K] applied: the right argument, K, the left argument, as the walk reads
// them, then f bound to its axis.
void gen_axis_call(const node& v) {
    unsigned top = M.temp_top;
    gen(v.right);
    unsigned s = take_temp();
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, s));
    gen(v.axis);
    unsigned a = take_temp();
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, a));
    // a derived function is made, then waits while the arguments are loaded
    unsigned d = 0;
    if (v.fn == FN_DERIVED) {
        derived_into_register(v.index);
        d = take_temp();
        emit(bc_word(BC_STORE, 6, false, BK_SLOT, d));
    }
    if (v.left >= 0) value_into(BR_LARG, v.left);
    else emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_LARG));
    emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, s));
    emit(bc_numbered(BC_DERV, TK_AXIS));
    if (v.fn == FN_NAMED) emit(bc_word(BC_LOAD, 5, true, BK_SYM_FUNCTION, v.index));
    else if (v.fn == FN_DERIVED) emit(bc_word(BC_LOAD, 5, false, BK_SLOT, d));
    else emit(bc_word(BC_LOAD, 5, false, BK_TOKEN, v.fn));
    emit(bc_word(BC_LOAD, 7, false, BK_SLOT, a));
    emit(bc_numbered(BC_EVAL, 0, 1));
    // a derived function's axis is refused where the walk stands; what its
    // operand refuses is shown at its operator
    emit(bc_numbered(BC_TOKOFF, v.fn == FN_NAMED || v.fn == FN_DERIVED ? v.call_pos : v.pos));
    if (v.fn == FN_DERIVED) emit(bc_numbered(BC_TOKOFF, v.pos));
    M.temp_top = top;
}

void gen(int x) {
    if (M.failed) return;
    const node v = M.nodes[x];
    switch (v.kind) {
    case N_LEAF:
        if (v.src == V_NILADIC) {
            emit(bc_word(BC_LOAD, 6, true, BK_SYM_NILADIC, v.index));
            emit(bc_numbered(BC_TOKOFF, v.pos));
            emit(bc_numbered(BC_EVAL, 0, 1 | BC_EVAL_NILADIC >> 5));
            emit(bc_numbered(BC_TOKOFF, v.pos));
            return;
        }
        load_leaf(BR_RSLT, x);
        return;
    case N_FNASSIGN: fail(ERR_NONCE, "Unsupported construct: function assignment"); return;
    case N_STORE:
        if (v.src) gen_selective_store(v);
        else gen_store(v);
        return;
    case N_INDEX: {
        unsigned top = M.temp_top, at[16], n = unsigned(v.right);
        parts_to_slots(v.index, n, at);
        value_into(BR_LARG, v.left);
        bracket_index(v.index, n, at, false, v.pos);
        M.temp_top = top;
        return;
    }
    case N_ASSIGN: {
        gen(v.right);
        store_local(v.index, v.pos, true);
        return;
    }
    case N_STRAND: {
        // items are made right to left, as the walk reads them
        unsigned top = M.temp_top, n = unsigned(v.left);
        unsigned at[MAX_STRAND];
        for (unsigned k = n; k-- > 0;) {
            int y = M.strand_items[v.index + k];
            if (is_leaf(y) && M.nodes[y].src == V_CONST) continue;
            gen(y);
            at[k] = take_temp();
            emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, at[k]));
        }
        emit(bc_numbered(BC_STRAND, 0));
        for (unsigned k = 0; k < n; k++) {
            const node& y = M.nodes[M.strand_items[v.index + k]];
            if (y.kind == N_LEAF && y.src == V_CONST)
                emit(bc_word(BC_ARGUMENT, !y.spliced, true, BK_LST, y.index));
            else emit(bc_word(BC_ARGUMENT, 1, false, BK_SLOT, at[k]));
        }
        emit(bc_numbered(BC_TOKOFF, v.pos));
        M.temp_top = top;
        return;
    }
    default: {
        if (v.fn == TK_SQUAD) {
            fail(ERR_NONCE, "Unsupported construct: expression");
            return;
        }
        if (v.axis >= 0) {
            gen_axis_call(v);
            return;
        }
        if (v.fn == FN_DERIVED && gen_rewritten(v)) return;
        if (v.fn == FN_ASSIGNED) {
            gen_assigned_call(v);
            return;
        }
        if (v.fn == TK_LEFT_TACK || v.fn == TK_RIGHT_TACK) {
            gen_tack(v);
            return;
        }
        bool groups = v.fn == FN_DERIVED && has_group_operand(v.index);
        if (groups) {
            gen_group_call(v);
        } else {
            arguments(v);
            if (v.left < 0) emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_LARG));
        }
        if (groups) {
            emit(bc_numbered(BC_EVAL, 0, 1));
        } else if (v.fn == FN_DERIVED) {
            derived_into_register(v.index);
            emit(bc_numbered(BC_EVAL, 0, 1));
        } else if (v.fn == FN_SELF || v.fn == FN_OPERAND || v.fn == FN_NAMED || v.fn == FN_NESTED) {
            function_into_register(v);
            emit(bc_numbered(BC_EVAL, 0, 1));
        } else {
            emit(bc_numbered(BC_EVAL, v.fn, 1));
        }
        // in the frame a call of anything but a primitive or an operand
        // stands where the walk stands calling it, on the token to its left:
        // there its errors and a missing value are reported
        // (a derived function of primitives fails as a primitive does, at
        // its operator)
        bool at_left = M.framed && v.fn >= FN_SELF && v.fn != FN_OPERAND &&
                       !(v.fn == FN_DERIVED && primitive_derived(v.index));
        emit(bc_numbered(BC_TOKOFF, at_left || dyadic_idiom(v) ? v.call_pos : v.pos));
        return;
    }
    }
}

// name←…←function (entry k): the function into the function register, then
// into each name, right-most first, made local as the walk's arrow makes it.
// mark: later statements read the names as functions (the assignment runs
// whenever they are reached).
void gen_function_assignment(unsigned k, bool mark) {
    const fn_assignment a = M.fn_assigns[k];
    node f{};
    f.fn = a.f.fn;
    f.index = a.f.index;
    f.pos = a.f.pos;
    if (f.fn < FN_SELF) {
        emit(bc_word(BC_LOAD, 6, true, BK_TOKEN, f.fn));
    } else if (f.fn == FN_DERIVED) {
        derived_into_register(f.index);
    } else {
        function_into_register(f);
    }
    for (unsigned i = 0; i < a.n; i++) {
        // the store takes the function: the next name gets the one just stored
        if (i) {
            emit(bc_word(BC_LOAD, 6, true, BK_SYM_FUNCTION, a.target[i - 1]));
            emit(bc_numbered(BC_TOKOFF, a.target_pos[i - 1]));
        }
        emit(bc_word(BC_STORE, 6, false, BK_SYM_FUNCTION, a.target[i]));
        emit(bc_numbered(BC_TOKOFF, a.target_pos[i]));
        if (mark) {
            M.fn_local[a.target[i]] = 1;
            M.self_alias[a.target[i]] = a.f.fn == FN_SELF && !M.operands;
        }
    }
}

// (name←…←f) applied: the right argument first, then the assignments, then
// the left argument, as the walk reads them; the call is the name's.
void gen_assigned_call(const node& v) {
    const fn_assignment& a = M.fn_assigns[v.index];
    unsigned top = M.temp_top;
    gen(v.right);
    unsigned s = take_temp();
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, s));
    gen_function_assignment(v.index, false);
    if (v.left >= 0) {
        value_into(BR_LARG, v.left);
    } else {
        emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_LARG));
    }
    emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, s));
    M.temp_top = top;
    emit(bc_word(BC_LOAD, 6, true, BK_SYM_FUNCTION, a.target[a.n - 1]));
    emit(bc_numbered(BC_TOKOFF, a.open_pos));
    emit(bc_numbered(BC_EVAL, 0, 1));
    emit(bc_numbered(BC_TOKOFF, v.call_pos));
}

// A value the dfn returns: a call of itself there reuses the frame.
void gen_result(int x, unsigned code_start, uint64_t segment) {
    const node& v = M.nodes[x];
    // in the frame only where the walk's call would reuse the frame; a name
    // holding ∇ of a plain dfn holds the frame, whose call the walk makes so
    bool self = (v.fn == FN_SELF && v.index == 0) || (M.framed && v.fn == FN_NAMED && M.self_alias[v.index]);
    if (v.kind == N_APP && self && !(M.framed && v.paren)) {
        arguments(v);
        if (v.left < 0) emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_LARG));
        emit(bc_numbered(BC_TAILRECURSE, code_start));
        return;
    }
    gen(x);
    // in the frame, a call giving the dfn's value is asked for one as the
    // dfn's caller asks, as under the walk
    if (M.framed && v.kind == N_APP && v.fn >= FN_SELF && M.n >= 2 && M.code[M.n - 2] == bc_numbered(BC_EVAL, 0, 1))
        M.code[M.n - 2] = bc_numbered(BC_EVAL, 0, BC_EVAL_AS_CALLER >> 5);
    const uint32_t niladic_call = bc_numbered(BC_EVAL, 0, 1 | BC_EVAL_NILADIC >> 5);
    if (M.framed && v.kind == N_LEAF && v.src == V_NILADIC && M.n >= 2 && M.code[M.n - 2] == niladic_call)
        M.code[M.n - 2] = bc_numbered(BC_EVAL, 0, (BC_EVAL_AS_CALLER | BC_EVAL_NILADIC) >> 5);
    emit(bc_numbered(BC_RET, 0));
    // the walk ends the dfn standing on the keyword that starts the segment
    if (M.framed) emit(bc_numbered(BC_TOKOFF, uint32_t(segment + 1)));
}

// name←function, a statement of its own: the name holds a function from
// here on (in the frame only, where locals live in their names).
int function_assignment() {
    int k = fn_assignment_entry(0, M.n_items - 1);
    if (k < 0) {
        fail(ERR_NONCE, "Unsupported construct: assignment");
        return -2;
    }
    if (!framed_only("Unsupported construct: function assignment")) return -2;
    node x{};
    x.kind = N_FNASSIGN;
    x.index = uint32_t(k);
    x.pos = M.items[0].pos;
    x.left = x.right = -1;
    return new_node(x);
}

// A segment ending on a new line of the body gets the walk's line checks
// (stops, interrupts, the profile's line) as it starts, and one starting a
// line the tracer's step test; the first one had them with the round.
void line_checks(uint64_t s, uint64_t e) {
    if (M.framed && s != M.first_segment && M.base[s] == KW_DFN_LINE_OPEN)
        emit(bc_numbered(BC_DFNLINE, uint32_t(s), BC_DFNLINE_STEP));
    if (M.framed && s != M.first_segment && M.base[e] == KW_DFN_LINE_OPEN) emit(bc_numbered(BC_DFNLINE, uint32_t(e)));
}

// A stored name must hold an array: one the dfn assigned, or one outside;
// false (the diagnostic made) when it does not.
bool store_target_holds_array(unsigned index) {
    if (M.assigned[index]) return true;
    pocket* e = as_pocket(pocket_item(M.names, index));
    unsigned c = outside_class(index);
    if (c == NC_UNDEFINED) fail_undefined(e);
    else if (c != NC_VARIABLE) fail(ERR_NONCE, "Attempt to change nameclass on assignment");
    return !M.failed;
}

// name[…]←V or name[…]f←V as the whole statement: its node, -2 when the dfn
// stays with the walk, -1 when the statement is none of these.
int indexed_store() {
    int close = matching_bracket(1, int(M.n_items) - 1, 1, [](int j) {
        return M.items[j].kind == I_BRACKET_OPEN ? 1 : M.items[j].kind == I_BRACKET_CLOSE ? -1 : 0;
    });
    if (close < 0 || close + 1 >= int(M.n_items) || M.items[close + 1].kind != I_STORE) return -1;
    const item& name = M.items[0];
    const item& arrow = M.items[close + 1];
    if (!store_target_holds_array(name.index)) return -2;
    node x{};
    x.kind = N_STORE;
    x.index = name.index;
    x.fn = arrow.fn;
    x.target = name.pos;
    x.pos = arrow.pos;
    x.axis = int(M.items[1].pos);
    int n = parse_parts(2, close, x.call_pos);
    if (n < 0) return -2;
    x.left = n;
    if (close + 2 >= int(M.n_items)) {
        fail(ERR_SYNTAX, "Assignment requires a right argument");
        return -2;
    }
    x.right = parse_expression(close + 2, int(M.n_items));
    if (x.right < 0) return -2;
    int k = new_node(x);
    return k < 0 ? -2 : k;
}

// A function a selective target applies to the target's places: a
// structural primitive, with or without an axis, or each of one.
bool selection_function(const node& v) {
    if (v.fn < FN_SELF) return is_selection_function(v.fn);
    if (v.fn != FN_DERIVED || v.axis >= 0) return false;
    const derived_fn& d = M.derived[v.index];
    return d.op == TK_EACH && d.left_kind == O_PRIMITIVE && is_selection_function(d.left) && d.left != TK_EPSILON;
}

// (f… name)←V or (f… name)g←V as the whole statement: its node (an
// N_STORE with src 1), -2 when the dfn stays with the walk, -1 when the
// statement is none of these.
int selective_store() {
    int close = group_end(M.items, 0, M.n_items);
    if (close < 2 || close + 1 >= int(M.n_items) || M.items[close + 1].kind != I_STORE) return -1;
    const item arrow = M.items[close + 1];
    const uint32_t open_pos = M.items[0].pos, close_pos = M.items[close].pos;
    // a list of names is no selection
    bool names = true;
    for (int j = 1; j < close && names; j++) names = M.items[j].kind == I_VALUE && M.items[j].src == V_LOCAL;
    if (names) {
        fail(ERR_NONCE, "Unsupported construct: assignment");
        return -2;
    }
    int sel = parse_expression(1, close);
    if (sel < 0) return -2;
    int t = sel;
    while (M.nodes[t].kind == N_APP && selection_function(M.nodes[t])) t = M.nodes[t].right;
    // brackets on the target select among its places
    bool indexed = M.nodes[t].kind == N_INDEX;
    if (indexed) t = M.nodes[t].left;
    const node target = M.nodes[t];
    if ((t == sel && !indexed) || target.kind != N_LEAF || (target.src != V_LOCAL && target.src != V_GLOBAL)) {
        fail(ERR_NONCE, "Unsupported construct: selective assignment");
        return -2;
    }
    if (!store_target_holds_array(target.index)) return -2;
    node x{};
    x.kind = N_STORE;
    x.src = 1;
    x.index = target.index;
    x.fn = arrow.fn;
    x.left = sel;
    x.target = close_pos;
    x.call_pos = open_pos;
    x.pos = arrow.pos;
    if (close + 2 >= int(M.n_items)) {
        fail(ERR_SYNTAX, "Assignment requires a right argument");
        return -2;
    }
    x.right = parse_expression(close + 2, int(M.n_items));
    if (x.right < 0) return -2;
    int k = new_node(x);
    return k < 0 ? -2 : k;
}

// The token of a selective target's ) when a phrase stands in the target,
// else 0.
uint32_t phrase_in_target() {
    if (M.n_items < 4 || M.items[0].kind != I_OPEN) return 0;
    int close = group_end(M.items, 0, M.n_items);
    if (close < 2 || close + 1 >= int(M.n_items) || M.items[close + 1].kind != I_STORE) return 0;
    for (int j = 1; j < close; j++)
        if (M.items[j].kind == I_FUNCTION && M.items[j].fn >= TK_IDIOM_BASE &&
            M.items[j].fn < TK_IDIOM_BASE + IDIOM_COUNT)
            return M.items[close].pos;
    return 0;
}

int parse_segment(uint64_t s, uint64_t e) {
    line_checks(s, e);
    M.n_nodes = 0;
    M.n_strand = 0;
    M.segment = s;
    M.phrases_as_tokens = 0;
    unsigned derived_before = M.n_derived, fn_assigns_before = M.n_fn_assigns;
    if (!read_items(s, e)) return -2;
    if (M.n_items == 0) return -1;
    if (uint32_t close = phrase_in_target()) {
        M.n_derived = derived_before;
        M.n_fn_assigns = fn_assigns_before;
        M.phrases_as_tokens = close;
        if (!read_items(s, e)) return -2;
    }
    // name←…←function, a statement of its own
    if (M.n_items >= 2 && M.items[M.n_items - 1].kind == I_FUNCTION) {
        bool chain = true;
        for (unsigned i = 0; i + 1 < M.n_items; i++) chain &= M.items[i].kind == I_ASSIGN;
        if (chain) return function_assignment();
    }
    if (M.items[0].kind == I_VALUE && M.items[0].src == V_LOCAL && M.n_items >= 4 &&
        M.items[1].kind == I_BRACKET_OPEN)
        if (int x = indexed_store(); x != -1) return x;
    if (M.items[0].kind == I_OPEN && M.n_items >= 4)
        if (int x = selective_store(); x != -1) return x;
    for (unsigned i = 0; i < M.n_items; i++)
        if (M.items[i].kind == I_ASSIGN) M.assigned_at[M.items[i].index] = uint16_t(i + 1);
    int n = parse_expression(0, int(M.n_items));
    for (unsigned i = 0; i < M.n_items; i++)
        if (M.items[i].kind == I_ASSIGN) M.assigned_at[M.items[i].index] = 0;
    return n < 0 ? -2 : n;
}

void mark_assigned(int x);

// ⍺←X where keyword e ends the segment from s: X is computed and becomes ⍺
// only when the call gave none. Returns the keyword ending X.
uint64_t default_alpha(uint64_t s, uint64_t e) {
    uint64_t re = kw_link(e);
    if (parse_segment(s, e) != -1 || re <= e || !is_keyword(re) || !ends_statement(M.base[re])) {
        fail(is_close(M.base[re]) ? ERR_NONCE : ERR_SYNTAX,
             is_close(M.base[re]) ? "Unsupported construct: default left argument" : "Invalid alpha assignment");
        return 0;
    }
    if (!read_items(e, re)) return 0;
    if (M.n_items && M.items[M.n_items - 1].kind == I_FUNCTION) {
        fail(ERR_NONCE, "Alpha assign function");
        return 0;
    }
    int value = parse_segment(e, re);
    if (value < 0) {
        if (value == -1) fail(ERR_SYNTAX, "Assignment requires a right argument");
        return 0;
    }
    emit(bc_numbered(BC_DEFINED, 0));
    unsigned jump = M.n;
    emit(bc_numbered(BC_JUMPTRUE, 0));
    gen(value);
    mark_assigned(value);
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, 0));
    M.code[jump] = bc_numbered(BC_JUMPTRUE, M.n);
    return M.failed ? 0 : re;
}

// Names an assignment of node x sets become readable by later statements.
void mark_assigned(int x) {
    if (x < 0) return;
    const node& v = M.nodes[x];
    if (v.kind == N_ASSIGN) M.assigned[v.index] = 1;
    if (v.kind == N_APP && v.fn == FN_ASSIGNED) {
        const fn_assignment& a = M.fn_assigns[v.index];
        for (unsigned i = 0; i < a.n; i++) M.fn_local[a.target[i]] = 1;
    }
    if (v.kind == N_APP || v.kind == N_ASSIGN) {
        mark_assigned(v.right);
        if (v.kind == N_APP) mark_assigned(v.left);
    }
    if (v.kind == N_STRAND)
        for (int k = 0; k < v.left; k++) mark_assigned(M.strand_items[v.index + unsigned(k)]);
    if (v.kind == N_APP) mark_assigned(v.axis);
    if (v.kind == N_INDEX) {
        mark_assigned(v.left);
        for (int k = 0; k < v.right; k++) mark_assigned(M.strand_items[v.index + unsigned(k)]);
    }
}

bool compile_segments(uint64_t open) {
    if (!is_keyword(open) || M.base[open] != KW_DFN_OPEN_BRACE) {
        fail(ERR_SYNTAX, "Invalid token");
        return false;
    }
    emit(BC_VERSION);
    emit(bc_numbered(BC_HDR_SYSVARS, 0));
    emit(bc_numbered(BC_HDR_SLOTS, 0));
    emit(bc_numbered(BC_HDR_USLOTS, 0));
    unsigned code_start = M.n;
    // in the frame ⍺ and ⍵ are the frame's own
    if (!M.framed) {
        emit(bc_word(BC_STORE, BR_LARG, false, BK_SLOT, 0));
        emit(bc_word(BC_STORE, BR_RARG, false, BK_SLOT, 1));
    }
    uint64_t s = open;
    M.first_segment = open;
    for (;;) {
        uint64_t e = kw_link(s);
        if (e <= s || !is_keyword(e)) {
            fail(ERR_SYNTAX, "Invalid token");
            return false;
        }
        unsigned end = M.base[e];
        if (end == KW_GUARD) {
            uint64_t re = kw_link(e);
            if (re <= e || !is_keyword(re) || (!ends_statement(M.base[re]) && !is_close(M.base[re]))) {
                fail(ERR_NONCE, "Unsupported construct: guard");
                return false;
            }
            int cond = parse_segment(s, e);
            if (cond < 0) {
                fail(ERR_NONCE, "Unsupported construct: guard");
                return false;
            }
            gen(cond);
            mark_assigned(cond);
            emit(bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT));
            unsigned jump = M.n;
            emit(bc_numbered(BC_JUMPFALSE, 0));
            // in the frame the walk tests the condition from the segment's start
            emit(bc_numbered(BC_TOKOFF, uint32_t(M.framed ? s + 1 : e)));
            int result = parse_segment(e, re);
            if (result < 0 || (M.nodes[result].kind == N_ASSIGN && !M.nodes[result].paren) ||
                M.nodes[result].kind == N_STORE) {
                fail(ERR_NONCE, "Unsupported construct: guard");
                return false;
            }
            gen_result(result, code_start, e);
            if (M.failed) return false;
            M.code[jump] = bc_numbered(BC_JUMPFALSE, M.n);
            if (is_close(M.base[re])) break;
            s = re;
            continue;
        }
        if (end == KW_ERROR_GUARD) {
            // the guard's handler runs where the walk catches the error
            fail(ERR_NONCE, "Dfn error guard");
            return false;
        }
        if (end == KW_DEFAULT_ALPHA) {
            s = default_alpha(s, e);
            if (!s) return false;
            continue;
        }
        if (!ends_statement(end) && !is_close(end)) {
            fail(ERR_NONCE, "Unsupported construct: dfn");
            return false;
        }
        int value = parse_segment(s, e);
        if (value == -2) return false;
        if (value >= 0) {
            const node& v = M.nodes[value];
            if (v.kind == N_FNASSIGN) {
                // the dfn's last statement gives no value: the walk's
                if (is_close(end)) {
                    fail(ERR_NONCE, "Unsupported construct: function assignment");
                    return false;
                }
                gen_function_assignment(v.index, true);
                s = e;
                continue;
            }
            if (v.kind == N_ASSIGN && !v.paren) {
                // a statement: its value goes nowhere
                gen(v.right);
                store_local(v.index, v.pos, false);
                mark_assigned(value);
            } else if (v.kind == N_STORE) {
                gen(value);
                emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_RSLT));
                mark_assigned(v.right);
            } else {
                // a value ends the dfn: what follows is never run
                gen_result(value, code_start, s);
                return !M.failed;
            }
        }
        if (is_close(end)) break;
        s = e;
    }
    // every guard failed: the dfn ends without a result (the walk's to give)
    emit(bc_numbered(BC_RET, 0, 1));
    return !M.failed;
}

}  // namespace

namespace {

bool compile_once(pocket* d, unsigned operand_classes) {
    memset(M.slot_of, 0, sizeof M.slot_of);
    memset(M.assigned, 0, sizeof M.assigned);
    memset(M.fn_local, 0, sizeof M.fn_local);
    memset(M.self_alias, 0, sizeof M.self_alias);
    memset(M.assigned_at, 0, sizeof M.assigned_at);
    memset(M.read_outside, 0, sizeof M.read_outside);
    M.n = 0;
    M.failed = false;
    M.why = nullptr;
    M.why_error = 0;
    M.n_derived = 0;
    M.n_fn_assigns = 0;
    M.need_frame = false;
    M.slots = M.temp_top = 2;
    M.operand_fn[1] = operand_classes & 1;
    M.operand_fn[2] = (operand_classes >> 1) & 1;
    M.operands = pword(d, DW_KIND) == 5 ? 2 : pword(d, DW_KIND) == 4 ? 1 : 0;
    word code = pword(d, DW_CODE), names = pword(d, DW_NAMES);
    if (!is_pocket_word(code)) {
        fail(ERR_SYNTAX, "Invalid token");
        return false;
    }
    pocket* c = as_pocket(code);
    M.base = reinterpret_cast<const uint8_t*>(c);
    M.line_extra = pocket_kind_of(c) == KIND_CODE_BODY ? body_indent_bytes(c) : 0;
    M.names = is_pocket_word(names) ? as_pocket(names) : nullptr;
    M.name_count = M.names ? name_list_count(M.names) : 0;
    M.open = pword(d, DW_OPEN);
    // a dfn written inside others, compiled on its own
    for (uint64_t at = M.open, depth = pword(d, DW_DEPTH); depth && at;) {
        uint64_t around = enclosing_open(at, depth);
        if (!around) break;
        if (reads_local_of(around, M.open, close_of(M.open))) {
            fail(ERR_NONCE, "Non-local name");
            return false;
        }
        at = around;
        depth = M.base[around - 3];
    }
    if (!compile_segments(M.open)) return false;
    M.code[2] = bc_numbered(BC_HDR_SLOTS, M.slots);
    if (M.framed)
        M.code[3] = bc_numbered(BC_HDR_USLOTS, 0,
                                BC_DFN_FRAMED | (M.operands && M.operand_fn[1] ? BC_DFN_AA_FUNCTION : 0) |
                                    (M.operands == 2 && M.operand_fn[2] ? BC_DFN_WW_FUNCTION : 0));
    return true;
}

}  // namespace

namespace {

// The dfn calls itself other than for its value. The walk makes such a
// call more cheaply than the frame's unit, which waits for it in a call
// record.
// The dfn's body has more than one line.
bool spans_lines(pocket* d) {
    if (!is_pocket_word(pword(d, DW_CODE))) return false;
    M.base = reinterpret_cast<const uint8_t*>(as_pocket(pword(d, DW_CODE)));
    for (uint64_t s = pword(d, DW_OPEN);;) {
        uint64_t e = kw_link(s);
        if (e <= s || !is_keyword(e) || is_close(M.base[e])) return false;
        if (M.base[e] == KW_DFN_LINE_OPEN) return true;
        s = e;
    }
}

bool calls_itself() {
    for (unsigned i = 0; i < M.n; i++)
        if (bc_op(M.code[i]) == BC_LOAD && bc_sub(M.code[i]) == 6 && bc_kind(M.code[i]) == BK_OPERAND &&
            bc_index(M.code[i]) == 0)
            return true;
    return false;
}

}  // namespace

namespace {

// The enclosures the code loads go to the end of the dfn's name list: a new
// list, so that whatever holds the old one (the function it was written in,
// a frame) keeps every entry it reads; the record's compiled form reads the
// record's list.
void append_enclosures(temps_node* hold) {
    pocket* old = as_pocket(pword(as_pocket(hold->pocket), DW_NAMES));
    uint64_t n = name_list_count(old), e = M.n_enclosed;
    temps_node list;
    temps_push(&list, reinterpret_cast<pocket*>(getspace(3 + n + e)));
    pocket* l = as_pocket(list.pocket);
    old = as_pocket(pword(as_pocket(hold->pocket), DW_NAMES));
    l->ref_count = 1;
    l->flags = (old->flags & ~uint64_t(0xFFF0)) | (n + e) << 4;
    for (uint64_t k = 0; k < n; k++) {
        word w = pocket_item(old, k);
        if (is_pocket_word(w)) add_ref(as_pocket(w));
        pocket_item(l, k) = w;
    }
    for (uint64_t j = 0; j < e; j++) pocket_item(l, n + j) = 0;
    for (uint64_t j = 0; j < e; j++) {
        word a = pocket_item(as_pocket(list.pocket), M.enclosed_of[j]);
        word hand = enclosure_at_hand(a);
        if (hand) {
            pocket_item(as_pocket(list.pocket), n + j) = as_word(add_ref(as_pocket(hand)));
            continue;
        }
        pocket* box = pocket_alloc(ET_NESTED, 0, 1);
        a = pocket_item(as_pocket(list.pocket), M.enclosed_of[j]);
        static_cast<word*>(pocket_data(box))[0] = as_word(add_ref(as_pocket(a)));
        pocket_item(as_pocket(list.pocket), n + j) = as_word(box);
    }
    pocket* d = as_pocket(hold->pocket);
    release_slot(&pword(d, DW_NAMES));
    pword(d, DW_NAMES) = list.pocket;
    temps_pop(&list);
}

}  // namespace

int bc_dfn_diagnostic_error() { return M.why ? M.why_error : int(ERR_SYNTAX); }

void bc_dfn_source_gather(temps_node* hold, temps_node* values) {
    static uint8_t seen[4096];
    pocket* d = as_pocket(hold->pocket);
    memset(seen, 1, sizeof seen);
    word names = pword(d, DW_NAMES);
    if (is_pocket_word(pword(d, DW_CODE)) && is_pocket_word(names)) {
        pocket* c = as_pocket(pword(d, DW_CODE));
        M.base = reinterpret_cast<const uint8_t*>(c);
        M.line_extra = pocket_kind_of(c) == KIND_CODE_BODY ? body_indent_bytes(c) : 0;
        M.names = as_pocket(names);
        M.name_count = name_list_count(M.names);
        if (M.name_count > 4096) M.name_count = 4096;
        memset(seen, 0, M.name_count);
        scan_names(pword(d, DW_OPEN), close_of(pword(d, DW_OPEN)), true, seen);
        // the list is shared with the code the dfn was written in: a name
        // the dfn never reads, or assigns, is not asked about
        for (uint64_t k = 0; k < M.name_count; k++) seen[k] = !(seen[k] & 1) || (seen[k] & 2);
    }
    bc_source_gather(hold, seen, values, DW_NAMES);
}

const char* bc_compile_dfn(temps_node* hold, unsigned operand_classes, bool spaced) {
    M.spaced = spaced;
    M.n_enclosed = 0;
    M.framed = false;
    bool done = compile_once(as_pocket(hold->pocket), operand_classes);
    bool is_operator = pword(as_pocket(hold->pocket), DW_KIND) != 2;
    // an operator whose loop serves primitive operands also gets a unit for
    // its own frame, which serves operands that call out; a dfn one for the
    // calls its loop declines because a line start would stop, count or
    // step there, or another thread may run (a one-line dfn that calls
    // itself other than for its value not: the walk makes those calls more
    // cheaply)
    static uint32_t pure[MAX_CODE];
    unsigned n_pure = 0;
    if (done && (is_operator || !calls_itself() || spans_lines(as_pocket(hold->pocket)))) {
        bc_dfn_passes(M.code, M.n);
        n_pure = M.n;
        memcpy(pure, M.code, n_pure * sizeof(uint32_t));
        M.framed = true;
        if (!compile_once(as_pocket(hold->pocket), operand_classes) || n_pure + M.n > MAX_CODE) M.n = 0;
        else pure[3] = bc_numbered(BC_HDR_USLOTS, n_pure);
        done = true;
    } else if (!done && M.need_frame) {
        // a dfn that calls out runs in its own frame
        M.framed = true;
        done = compile_once(as_pocket(hold->pocket), operand_classes);
    }
    if (!done) return M.why ? M.why : "Invalid token";
    bc_dfn_passes(M.code, M.n);
    if (M.n_enclosed) append_enclosures(hold);
    pocket* v = vector_alloc_unsqueezable(ET_INT32, n_pure + M.n);
    if (n_pure) memcpy(pocket_data(v), pure, n_pure * sizeof(uint32_t));
    memcpy(static_cast<uint32_t*>(pocket_data(v)) + n_pure, M.code, M.n * sizeof(uint32_t));
    v->flags |= FLAG_SQUEEZED;
    // the caller holds the record where the heap walk sees it
    bc_dfn_attach(hold, v, operand_classes);
    return nullptr;
}
