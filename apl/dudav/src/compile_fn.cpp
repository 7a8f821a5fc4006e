// The compiler of traditional functions: reads the token stream of each line,
// builds a small expression tree per statement (folding constants and
// rewriting derived functions of primitives into the calls they stand for)
// and writes the bytecode words straight from it. A line holding what it
// does not handle is run by the walk from inside the compiled form; text that
// can never run leaves the function uncompiled. In check mode the reasons
// are collected as diagnostics rows.
//
// Locals stay in their name nodes (the interpreter localises them as for any
// call), so a function called from compiled code, a suspended line and the
// session see them as they would see an interpreted function's.
#include <cstdio>
#include <cstring>
#include "bytecode.h"
#include "bc_lines.h"
#include "bc_passes.h"
#include "bc_selassign.h"
#include "bcdfn.h"
#include "bc_fnvalues.h"
#include "bc_namesource.h"
#include "bc_sysnames.h"
#include "constants.h"
#include "evaluator.h"
#include "op.h"
#include "si.h"
#include "dfn.h"
#include "error.h"
#include "fnbody.h"
#include "idiom.h"
#include "bc_idiom.h"
#include "bc_member.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "sysvars.h"
#include "sysnames.h"
#include "tokens.h"
#include "util.h"
#include "rewrite_rules.h"
#include "selassign.h"

// The workspace option word: a small number kept in the root slot itself.
constexpr int RS_OPTION_WORD_BC = 33;

namespace {

// Tuned limits: a function beyond them is not compiled (LIMIT ERROR in check
// mode). Static pools, so an abandoned compilation leaves nothing to free.
constexpr unsigned MAX_CODE = 16384;
constexpr unsigned MAX_NODES = 2048;
constexpr unsigned MAX_TOKENS = 1024;
constexpr unsigned MAX_BLOCKS = 64;
constexpr unsigned MAX_FIXUPS = 1024;
constexpr unsigned MAX_SLOTS = 32;
constexpr unsigned MAX_DIAGNOSTICS = 64;
// Tuned: constants folding may add to one function, and the largest
// folded value (elements) kept as a constant.
constexpr unsigned MAX_ADDED = 64;
constexpr uint64_t MAX_FOLDED = 1000;

// Primitive functions that compiled code applies: each returns to its caller
// (none runs defined code or leaves through the execution machine).
bool compiled_primitive(unsigned t) {
    return (t >= TK_PLUS && t <= TK_CIRCLE) || (t >= TK_TILDE && t <= TK_NOT_EQUAL) ||
           (t >= TK_MATCH && t <= TK_ENCODE && t != TK_QUERY) || t == TK_FORMAT ||
           (t >= TK_LEFT_SHOE && t <= TK_EPSILON_UNDERBAR) || t == TK_LEFT_TACK || t == TK_RIGHT_TACK;
}

// X_IDIOM: a phrase the tokeniser recognised, applied by its own routine
// (index: its number in the idiom table) as X_APP applies a primitive.
// X_CALL: a defined function named outside the function (index: its name)
// applied as X_APP applies a primitive. X_DCALL: a derived function (index:
// its X_DERIVED node) applied the same way. X_DERIVED: fn the operator, left
// and right its operands (right -1 for a monadic operator), each an
// X_PRIMFN (fn its code), an X_CONST or another X_DERIVED.
enum xkind : uint8_t {
    X_CONST, X_ZERO_ONE, X_NAME, X_APP, X_ASSIGN, X_STRAND, X_SYSVAR, X_INDEX, X_CALL,
    X_DCALL, X_DERIVED, X_PRIMFN, X_IDIOM, X_SETSYS,
    // a store through the interpreter's own assignment: fn the function of
    // a modified assignment (0: ← alone), right the value, order the target's
    // form; pos the arrow, at the target's first token
    X_STORE,
    // function values: X_FNNAME a defined function a name holds (index the
    // name); X_DFN a dfn written here (index its closing keyword byte, right
    // the name-list entry of its compiled unit or -1, pos its opening brace);
    // X_NILADIC a niladic defined function applied (index the name);
    // X_FNASSIGN name index←function right
    X_FNNAME, X_DFN, X_NILADIC, X_FNASSIGN,
    // X_QUADCONS a niladic system name read (index its id)
    X_QUADCONS,
};
// Targets of X_STORE: a name (index its name-list index); a list of names
// (its left names from strand_items[index]); a name indexed (strand_items
// [index] the name, then its left parts, last first).
// T_IDIOM: a name (index) stored by the assignment phrase numbered left.
// T_SELECT: a selective target (index the selection's node, left the
// token of its closing parenthesis, at its opening one).
constexpr uint8_t T_NAME = 0, T_LIST = 1, T_INDEX = 2, T_IDIOM = 3, T_SELECT = 4;
struct xnode {
    uint8_t kind;
    uint8_t fn;
    int left, right;  // node indexes; -1 none (a strand: its item count in left;
                      // an index: the object in left, the part count in right)
    uint32_t index;   // name-list index, 0/1 for X_ZERO_ONE, a strand's or index's first item
    uint32_t pos;     // token byte of the function or name
    uint32_t at;      // a call: where the walk's cursor stands meanwhile (the
                      // token left of the application), which a missing
                      // result is reported at
    uint8_t order;    // X_APP made by a rewrite: LEFT_FIRST when its left
                      // argument is written right of its right one (A f⍨ B),
                      // SELF when the right argument is also the left (f⍨ B)
    uint32_t member;  // an X_CALL of obj.Member: the member's name-list index + 1
};
constexpr uint8_t LEFT_FIRST = 1, SELF = 2;
// X_DERIVED of a dfn operator written in the line: its X_DFN node in index.
constexpr uint8_t DFN_OPERATOR = 0;

struct token {
    uint32_t pos;
    uint8_t code;  // token byte; names have code >= 112
    uint8_t kw;    // keyword code for TK_KEYWORD
};

struct block {
    uint8_t kind;        // keyword that opened it: KW_IF, KW_WHILE, KW_REPEAT, or one the walk keeps
    int false_list;      // chain of words jumping to the next clause
    int end_list;        // chain of words jumping past the block
    uint32_t head;       // loop head (code index)
};

struct compiler {
    // the function (body, names and bytes are read again from hold after
    // anything that may allocate)
    temps_node* hold;
    // constants folding made that the name list lacks: a list of their
    // own, appended to the name list when the code is kept
    temps_node added;
    pocket* body;
    pocket* names;
    uint8_t* bytes;
    unsigned lines;
    uint64_t name_count;
    int check;
    int name_source;
    int fatal;
    // a selective target's expression is being read
    int selecting;
    // diagnostics: error, line, message
    unsigned diag_count;
    unsigned soft_count;  // of them, about lines handed to the walk: they keep nothing from compiling
    int diag_error[MAX_DIAGNOSTICS];
    unsigned diag_line[MAX_DIAGNOSTICS];
    char diag_text[MAX_DIAGNOSTICS][100];
    unsigned current_line;
    // locals by name-list index
    uint8_t local[4096];
    // locals an assignment may give a function: read only by the walk,
    // unless every assignment gives one (FN_LOCAL), and once one has been
    // read in order (FN_ASSIGNED) they are called
    uint8_t maybe_function[4096];
    uint8_t fn_local[4096];
    // locals every assignment gives a monadic dfn operator (h←{⍺⍺ ⍵}), and
    // once one has been made in order, read as that operator
    uint8_t op_local[4096];
    uint8_t op_assigned[4096];
    // code
    uint32_t code[MAX_CODE];
    unsigned n;
    xnode nodes[MAX_NODES];
    unsigned node_count;
    // the items of strands, rightmost first, each run indexed by its node
    int strand_items[MAX_NODES];
    unsigned strand_count;
    token toks[MAX_TOKENS];
    unsigned tok_count;
    block blocks[MAX_BLOCKS];
    unsigned depth;
    unsigned slots;
    unsigned slot_top;
    // jumps to a line (→N): word index, line
    unsigned fix_word[MAX_FIXUPS], fix_line[MAX_FIXUPS], fix_count;
    int exit_list;
    uint32_t line_code[4096];
    // ⎕IO as a constant store earlier in this line left it (-1: not known);
    // a line may be entered afresh, and a call may set it
    int known_io;
};

compiler C;

void diagnose(int error, const char* text, const char* arg = nullptr) {
    if (C.diag_count < MAX_DIAGNOSTICS) {
        unsigned k = C.diag_count++;
        C.diag_error[k] = error;
        C.diag_line[k] = C.current_line;
        if (arg) snprintf(C.diag_text[k], sizeof C.diag_text[k], text, arg);
        else snprintf(C.diag_text[k], sizeof C.diag_text[k], "%s", text);
    }
    C.fatal = 1;
}

bool emit(uint32_t w) {
    if (C.n >= MAX_CODE) {
        diagnose(ERR_LIMIT, "Function too big");
        return false;
    }
    C.code[C.n++] = w;
    return true;
}

// A jump word chained into a list through its number field until patched.
void emit_chained(unsigned op, int* list) {
    unsigned at = C.n;
    emit(bc_numbered(op, *list < 0 ? 0xFFFFFF : unsigned(*list)));
    *list = int(at);
}
void patch_list(int list, unsigned target) {
    while (list >= 0) {
        unsigned next = bc_number(C.code[list]);
        C.code[list] = (C.code[list] & 0xFF) | target << 8;
        list = next == 0xFFFFFF ? -1 : int(next);
    }
}
int join_lists(int a, int b) {
    if (a < 0) return b;
    int last = a;
    for (;;) {
        unsigned next = bc_number(C.code[last]);
        if (next == 0xFFFFFF) break;
        last = int(next);
    }
    C.code[last] = (C.code[last] & 0xFF) | unsigned(b < 0 ? 0xFFFFFF : b) << 8;
    return a;
}

// ---- tokens of one line ----

bool is_name(const token& t) { return t.code >= TK_FIRST_NAME; }
unsigned name_index(const token& t) { return t.code - TK_FIRST_NAME; }

bool read_line_tokens(unsigned line) {
    C.tok_count = 0;
    unsigned w = body_indent_bytes(C.body);
    int64_t start = int64_t(body_line_start(C.body, line));
    int64_t q = int64_t(body_line_last(C.body, line));
    token rev[MAX_TOKENS];
    unsigned k = 0;
    while (q > start) {
        uint8_t t = C.bytes[q];
        if (t == TK_LONG) {
            diagnose(ERR_LIMIT, "Too many constants");
            return false;
        }
        if (t != TK_WHITE && t != TK_COMMENT) {
            if (k >= MAX_TOKENS) {
                diagnose(ERR_LIMIT, "Function too big");
                return false;
            }
            rev[k].pos = uint32_t(q);
            rev[k].code = t;
            rev[k].kw = t == TK_KEYWORD ? C.bytes[q - 1] : 0;
            k++;
        }
        q = token_step_back(C.bytes, q, w);
    }
    for (unsigned i = 0; i < k; i++) C.toks[i] = rev[k - 1 - i];
    C.tok_count = k;
    return true;
}

// Line i's statements as the walk runs them on line i: a statement whose dfn
// an earlier line left open starts there (after that line's last statement
// of its own), and one this line leaves open is a later line's.
bool read_line_statements(unsigned i) {
    // back over lines the open statement fills whole (no statement of their own)
    unsigned a = i;
    if (i > 1 && bc_open_tail(C.body, i - 1)) {
        a = i - 1;
        while (a > 1 && bc_open_tail(C.body, a) == body_line_start(C.body, a) + 1 && bc_open_tail(C.body, a - 1)) a--;
    }
    static token all[MAX_TOKENS];
    unsigned n = 0;
    for (unsigned k = a; k <= i; k++) {
        if (!read_line_tokens(k)) return false;
        unsigned from = 0, to = C.tok_count;
        if (k < i) {
            uint64_t tail = bc_open_tail(C.body, k);
            while (from < to && C.toks[from].pos < tail) from++;
            // the line's label, when the statement starts the line
            if (tail == body_line_start(C.body, k) + 1 && body_label_code(C.body, k) && to - from >= 2 &&
                is_name(C.toks[from]) && C.toks[from + 1].code == TK_COLON)
                from += 2;
            // a separator after the line's end keyword ends nothing
            if (to > from && C.toks[to - 1].code == TK_DIAMOND) to--;
        }
        if (n + (to - from) > MAX_TOKENS) {
            diagnose(ERR_LIMIT, "Function too big");
            return false;
        }
        for (unsigned t = from; t < to; t++) all[n++] = C.toks[t];
    }
    if (uint64_t tail = bc_open_tail(C.body, i)) {
        if (tail == body_line_start(C.body, i) + 1) n = 0;
        while (n && all[n - 1].pos >= tail) n--;
        if (n && all[n - 1].code == TK_DIAMOND) n--;
    }
    memcpy(C.toks, all, n * sizeof(token));
    C.tok_count = n;
    return true;
}

// ---- expressions ----

int new_node(uint8_t kind) {
    if (C.node_count >= MAX_NODES) {
        diagnose(ERR_LIMIT, "Function too big");
        return -1;
    }
    xnode& x = C.nodes[C.node_count];
    x = xnode{kind, 0, -1, -1, 0, 0, 0, 0, 0};
    // nodes are made in the order the line runs them: what a call does
    // is not known
    if (kind == X_CALL || kind == X_DCALL) C.known_io = -1;
    return int(C.node_count++);
}

// The name list's constant k as a value node that counts as one item of a
// strand, as a parenthesised value does; -1 when the tree is full.
int item_constant(int64_t k) {
    int c = new_node(X_CONST);
    if (c < 0) return -1;
    C.nodes[c].index = uint32_t(k);
    C.nodes[c].fn = TK_PRIMCONST;
    return c;
}

// Diagnostics hold their text as UTF-8 (names and system names are not
// ASCII alone); the matrix gets the characters.
unsigned utf8_put(char* out, char16_t c) {
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | c >> 6);
        out[1] = char(0x80 | (c & 63));
        return 2;
    }
    out[0] = char(0xE0 | c >> 12);
    out[1] = char(0x80 | ((c >> 6) & 63));
    out[2] = char(0x80 | (c & 63));
    return 3;
}
char name_buffer[100];
// A system name's text (with its ⎕) as UTF-8.
const char* system_text(unsigned code, int32_t cls) {
    const char16_t* t = system_name_text(code, cls);
    unsigned i = 0;
    for (unsigned j = 0; t[j] && i < 96; j++) i += utf8_put(name_buffer + i, t[j]);
    name_buffer[i] = 0;
    return name_buffer;
}
const char* name_text(unsigned index) {
    pocket* e = as_pocket(pocket_item(C.names, index));
    name_buffer[0] = 0;
    if (name_list_constant(e)) return name_buffer;
    const char16_t* s = sn_name(e);
    unsigned i = 0;
    if (e->flags & SN_WIDE) {
        for (unsigned j = 0; s[j] && i < 96; j++) i += utf8_put(name_buffer + i, s[j]);
    } else {
        const char* t = reinterpret_cast<const char*>(s);
        for (; t[i] && i < 98; i++) name_buffer[i] = t[i];
    }
    name_buffer[i] = 0;
    return name_buffer;
}

// ---- folding ----

// The pointers into the function, read again after anything that allocates.
void refresh_function() {
    pocket* fn = as_pocket(C.hold->pocket);
    C.body = record_body(fn);
    C.names = record_name_list(fn);
    C.bytes = body_bytes(C.body);
}

// The array a constant node stands for (not counted).
pocket* constant_array(int x) {
    const xnode& v = C.nodes[x];
    if (v.kind == X_ZERO_ONE) return v.index ? shared_one() : shared_zero();
    if (v.index < C.name_count) return as_pocket(pocket_item(C.names, v.index));
    return as_pocket(pocket_item(as_pocket(C.added.pocket), (v.index - C.name_count)));
}
bool constant_kind(int x) { return x >= 0 && (C.nodes[x].kind == X_CONST || C.nodes[x].kind == X_ZERO_ONE); }

// The items of a simple integer scalar or vector of at most 15 items.
bool small_int_items(pocket* a, int64_t* out, unsigned& n) {
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY || pocket_rank(a) > 1) return false;
    uint64_t count = pocket_element_count(a);
    if (count > 15) return false;
    n = unsigned(count);
    const void* d = pocket_data(a);
    for (unsigned i = 0; i < n; i++) {
        switch (pocket_type(a)) {
        case ET_BOOLEAN: out[i] = (static_cast<const uint8_t*>(d)[i / 8] >> (7 - i % 8)) & 1; break;
        case ET_INT8: out[i] = static_cast<const int8_t*>(d)[i]; break;
        case ET_INT16: out[i] = static_cast<const int16_t*>(d)[i]; break;
        case ET_INT32: out[i] = static_cast<const int32_t*>(d)[i]; break;
        default: return false;
        }
    }
    return true;
}

// Whether f applied to these constants is folded: the primitives whose
// answer depends on nothing but their arguments (no ⎕IO, ⎕ML, ⎕CT), on
// values small enough to keep with the function.
bool foldable(unsigned f, pocket* left, pocket* right) {
    if (!pocket_is_array(right) || pocket_element_count(right) > MAX_FOLDED) return false;
    if (left && (!pocket_is_array(left) || pocket_element_count(left) > MAX_FOLDED)) return false;
    switch (f) {
    case TK_NOT_MATCH:
    case TK_TRANSPOSE:
    case TK_LEFT_SHOE: return !left;
    case TK_COMMA:
    case TK_COMMA_BAR:
    case TK_CIRCLE_STILE:
    case TK_CIRCLE_BAR: return true;
    case TK_RHO: {
        if (!left) return true;
        int64_t items[15];
        unsigned n;
        if (!small_int_items(left, items, n)) return false;
        uint64_t count = 1;
        for (unsigned i = 0; i < n; i++) {
            if (items[i] < 0) return false;
            count *= uint64_t(items[i]);
            if (count > MAX_FOLDED) return false;
        }
        return true;
    }
    default: return false;
    }
}

fast_jmp_buf* fold_point;
temps_node* fold_temps;
volatile uint32_t fold_error;
void fold_error_hook(uint32_t n) {
    temps_release_above(fold_temps);
    fold_error = n ? n : ERR_DOMAIN;
    fast_longjmp(*fold_point, 1);
}

// f applied to the constants, under a recovery point of its own: any error
// means no folding (the line then meets it when it runs). The answer in
// *out, counted; false when there is none.
bool evaluate_constant(unsigned f, pocket* left, pocket* right, word* out) {
    temps_node regs[5];
    temps_push(&regs[0], nullptr);
    temps_push(&regs[1], nullptr);
    temps_push(&regs[2], nullptr);
    temps_push(&regs[3], nullptr);
    temps_push(&regs[4], nullptr);
    regs[0].pocket = Larg.pocket, regs[1].pocket = Rarg.pocket, regs[2].pocket = Rslt.pocket;
    regs[3].pocket = PFUNCTION;
    Larg.pocket = Rarg.pocket = Rslt.pocket = 0;
    Larg.cursor = Larg.accessor = Rarg.cursor = Rarg.accessor = Rslt.cursor = Rslt.accessor = 0;
    PFUNCTION = 0;
    if (left) Larg.pocket = as_word(add_ref(left));
    Rarg.pocket = as_word(add_ref(right));
    fast_jmp_buf point;
    fast_jmp_buf* outer_point = fold_point;
    temps_node* outer_temps = fold_temps;
    error_hook_fn outer_hook = one_shot_error_hook;
    word token_offset = function_token_offset;
    const int64_t frames_at = si_frame_count;
    const auto wanted = result_expected;
    fold_point = &point;
    fold_temps = &regs[4];
    fold_error = 0;
    one_shot_error_hook = fold_error_hook;
    function_token_offset = 0;
    if (fast_setjmp(point) == 0) {
        PFUNCTION = f;
        apply_function(0);
        regs[4].pocket = Rslt.pocket;
        Rslt.pocket = 0;
    } else {
        while (si_frame_count > frames_at) pop_frame();
        result_expected = wanted;
        if (fold_error == ERR_INTERRUPT || fold_error > 1000) {
            // the interrupt is the session's: the walk takes it at its next check
            interrupt_requested = fold_error == ERR_INTERRUPT;
            *weak_interrupt_pending_flag = 1;
        }
    }
    one_shot_error_hook = outer_hook;
    fold_point = outer_point;
    fold_temps = outer_temps;
    function_token_offset = token_offset;
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    Larg.cursor = Larg.accessor = Rarg.cursor = Rarg.accessor = Rslt.cursor = Rslt.accessor = 0;
    release_slot(&PFUNCTION);
    Larg.pocket = regs[0].pocket, Rarg.pocket = regs[1].pocket, Rslt.pocket = regs[2].pocket;
    PFUNCTION = regs[3].pocket;
    *out = regs[4].pocket;
    for (int i = 4; i >= 0; i--) temps_pop(&regs[i]);
    refresh_function();
    return *out && is_pocket_word(*out) && pocket_is_array(as_pocket(*out));
}

// Whether two entries are the same value for compiled code: the same
// array (equal constants are one), or derived functions of the same
// operator and operands.
bool same_entry(word a, word b) {
    if (a == b) return true;
    if (!is_pocket_word(a) || !is_pocket_word(b) || !is_token_pocket(a) || !is_token_pocket(b)) return false;
    return tp_word(a, TP_CODE) == tp_word(b, TP_CODE) &&
           (as_pocket(a)->flags & 0xFF) == (as_pocket(b)->flags & 0xFF) &&
           same_entry(tp_word(a, TP_LEFT), tp_word(b, TP_LEFT)) && same_entry(tp_word(a, TP_RIGHT), tp_word(b, TP_RIGHT));
}

// The index of the entry held by hold (its count stays there): the same
// entry of the name list or of those already added, else a new one (-1
// when there is no room).
int64_t entry_index(temps_node* hold) {
    refresh_function();
    for (uint64_t k = 0; k < C.name_count; k++)
        if (same_entry(pocket_item(C.names, k), hold->pocket)) return int64_t(k);
    pocket* added = is_pocket_word(C.added.pocket) ? as_pocket(C.added.pocket) : nullptr;
    uint64_t extra = added ? name_list_count(added) : 0;
    for (uint64_t k = 0; k < extra; k++)
        if (same_entry(pocket_item(added, k), hold->pocket)) return int64_t(C.name_count + k);
    if (extra >= MAX_ADDED || C.name_count + extra >= NAME_LIST_MAX || C.name_count + extra >= (1u << 19)) return -1;
    if (!added) {
        added = reinterpret_cast<pocket*>(getspace(3 + MAX_ADDED));
        added->ref_count = 1;
        added->flags = KIND_POCKET_LIST;
        C.added.pocket = as_word(added);
        refresh_function();
    }
    word v = hold->pocket;
    if (is_pocket_word(v)) add_ref(as_pocket(v));
    pocket_item(added, extra) = v;
    added->flags = (added->flags & ~uint64_t(0xFFF0)) | (extra + 1) << 4;
    return int64_t(C.name_count + extra);
}

// The index a folded value is loaded by; the value's count is taken.
int64_t constant_index(word* value) {
    // equal constants are one array, as the tokeniser's are
    temps_node hold;
    temps_push(&hold, as_pocket(*value));
    *value = 0;
    pocket* node = constant_intern(CONSTANT_INSERT, as_pocket(hold.pocket));
    if (node != constant_nil) {
        word shared = as_word(add_ref(as_pocket(pword(node, 5))));
        release_slot(&hold.pocket);
        hold.pocket = shared;
    }
    int64_t found = entry_index(&hold);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return found;
}

// The derived function x made as the executor makes it, into hold (its
// operands are primitives, constants and such derived functions: all
// known now).
void build_derived(int x, temps_node* hold) {
    const xnode v = C.nodes[x];
    temps_node parts[2];
    temps_push(&parts[0], nullptr);
    temps_push(&parts[1], nullptr);
    for (int side = 0; side < 2; side++) {
        int y = side ? v.right : v.left;
        if (y < 0) continue;
        const xnode& o = C.nodes[y];
        if (o.kind == X_DERIVED) build_derived(y, &parts[side]);
        else if (constant_kind(y)) parts[side].pocket = as_word(add_ref(constant_array(y)));
        else parts[side].pocket = o.fn;
    }
    pocket* p = token_pocket_new(v.fn);
    p->flags |= TP_CLOSED_FLAG;
    pword(p, TP_LEFT) = parts[0].pocket;
    pword(p, TP_RIGHT) = parts[1].pocket;
    temps_pop(&parts[1]);
    temps_pop(&parts[0]);
    hold->pocket = as_word(p);
    refresh_function();
}

// The index of derived function x made once now, or -1.
int64_t prebuilt_derived(int x) {
    temps_node hold;
    temps_push(&hold, nullptr);
    build_derived(x, &hold);
    int64_t k = entry_index(&hold);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return k;
}

// An application of a primitive to constants replaced by its answer, or a
// first of an enclosure by what was enclosed; x itself otherwise.
// ⍳N under the index origin a store earlier in the line made known: made
// with that origin in place for the moment, as the line would make it.
bool evaluate_iota(pocket* right, word* out) {
    int64_t n[15];
    unsigned count;
    *out = 0;
    if (!small_int_items(right, n, count) || count != 1 || n[0] < 0 || uint64_t(n[0]) > MAX_FOLDED) return false;
    word rec = root_slot(RS_SYSVAR_RECORD);
    if (!is_pocket_word(rec)) return false;
    temps_node old;
    temps_push(&old, nullptr);
    old.pocket = pword(as_pocket(rec), 6);
    pword(as_pocket(rec), 6) = as_word(add_ref(C.known_io ? shared_one() : shared_zero()));
    bool ok = evaluate_constant(TK_IOTA, nullptr, right, out);
    rec = root_slot(RS_SYSVAR_RECORD);
    word mine = pword(as_pocket(rec), 6);
    pword(as_pocket(rec), 6) = old.pocket;
    old.pocket = 0;
    temps_pop(&old);
    release_word(mine);
    return ok;
}

int fold_application(int x) {
    xnode& v = C.nodes[x];
    if (v.kind != X_APP) return x;
    if (v.fn == TK_IOTA && v.left < 0 && C.known_io >= 0 && constant_kind(v.right)) {
        word answer;
        bool ok = evaluate_iota(constant_array(v.right), &answer);
        int64_t k = ok ? constant_index(&answer) : -1;
        release_slot(&answer);
        if (k < 0) return x;
        int c = item_constant(k);
        return c < 0 ? x : c;
    }
    // in a selective target ⊃⊂A is no selection of A
    if ((v.fn == TK_RIGHT_SHOE || v.fn == TK_UP_ARROW) && v.left < 0 && !C.selecting) {
        // first (or mix) of a simple scalar is that scalar, of an
        // enclosure what was enclosed
        int r = v.right;
        if (C.nodes[r].kind == X_APP && C.nodes[r].fn == TK_LEFT_SHOE && C.nodes[r].left < 0) return C.nodes[r].right;
        if (constant_kind(r)) {
            pocket* a = constant_array(r);
            if (pocket_kind_of(a) == KIND_SIMPLE_ARRAY && pocket_rank(a) == 0) return r;
        }
        return x;
    }
    if (!constant_kind(v.right) || (v.left >= 0 && !constant_kind(v.left))) return x;
    pocket* left = v.left >= 0 ? constant_array(v.left) : nullptr;
    pocket* right = constant_array(v.right);
    if (!foldable(v.fn, left, right)) return x;
    word answer;
    if (!evaluate_constant(v.fn, left, right, &answer)) {
        release_slot(&answer);
        return x;
    }
    int64_t k = constant_index(&answer);
    release_slot(&answer);
    if (k < 0) return x;
    int c = item_constant(k);
    return c < 0 ? x : c;
}

int parse(int lo, int hi);
int parse_operand(int& pos, int lo);

// A name outside the function that the name source says is a defined
// function or dfn taking a right argument: compiled as a call of it. Its
// class is checked again each time the call runs.
// A local that every assignment gives a function is called once an
// assignment before it (in order) has given it one.
constexpr uint8_t FN_LOCAL = 1, FN_ASSIGNED = 2;
// What the name source says of non-local name k with entry e: a namespace's
// answers were gathered before compiling, else the name's own class.
unsigned source_class(unsigned k, pocket* e) {
    return C.name_source == BC_SOURCE_SPACE ? bc_source_class(k) : sn_class(e);
}
unsigned source_function_class(unsigned k, pocket* e) {
    return C.name_source == BC_SOURCE_SPACE ? bc_source_function_class(k) : bc_named_function_class(e);
}
bool function_name(const token& t) {
    if (!is_name(t)) return false;
    unsigned k = name_index(t);
    if (k >= C.name_count) return false;
    if (C.local[k]) return k < 4096 && C.fn_local[k] == FN_ASSIGNED;
    if (!C.name_source) return false;
    pocket* e = as_pocket(pocket_item(C.names, k));
    return !name_list_constant(e) && source_function_class(k, e) == 2;
}
// A niladic defined function named outside the function: applied where
// its name is read.
bool niladic_name(const token& t) {
    if (!is_name(t) || !C.name_source) return false;
    unsigned k = name_index(t);
    if (k >= C.name_count || C.local[k]) return false;
    pocket* e = as_pocket(pocket_item(C.names, k));
    return !name_list_constant(e) && source_function_class(k, e) == 3;
}
// The closing brace of a dfn written in the line (a dfn operator's is not
// compiled here).
bool dfn_close(const token& t) { return t.code == TK_KEYWORD && t.kw == KW_DFN_CLOSE; }
// The closing brace of a dfn operator written in the line: 4 monadic, 5
// dyadic, 0 none.
unsigned dfn_operator_close(const token& t) {
    if (t.code != TK_KEYWORD) return 0;
    return t.kw == KW_DFN_CLOSE_MONADIC_OP ? 4 : t.kw == KW_DFN_CLOSE_DYADIC_OP ? 5 : 0;
}
bool dfn_open(const token& t) { return t.code == TK_KEYWORD && t.kw == KW_DFN_OPEN_BRACE; }
bool dfn_keyword(const token& t) {
    return t.code == TK_KEYWORD && t.kw >= KW_DFN_OPEN_BRACE && t.kw <= KW_DFN_LINE_OPEN && t.kw != KW_GUARD;
}

// A defined operator named outside the function whose token code is c: 4
// monadic, 5 dyadic, 0 none. Its class is checked again when it is read.
unsigned named_operator(unsigned c) {
    if (c < TK_FIRST_NAME) return 0;
    unsigned k = c - TK_FIRST_NAME;
    // a local every assignment gives a dfn operator of one valence, once
    // one has been made in order
    if (k < C.name_count && k < 4096 && C.local[k]) return C.op_assigned[k] ? C.op_local[k] : 0;
    if (!C.name_source) return 0;
    if (k >= C.name_count || C.local[k]) return 0;
    pocket* e = as_pocket(pocket_item(C.names, k));
    if (name_list_constant(e)) return 0;
    return C.name_source == BC_SOURCE_SPACE ? bc_source_operator_class(k) : bc_named_operator_class(e);
}

bool operand_end(const token& t) {
    if (function_name(t) || named_operator(t.code)) return false;
    return is_name(t) || t.code == TK_PRIMCONST || t.code == TK_CONSTANT || t.code == TK_NONE || t.code == TK_ZILDE ||
           t.code == TK_ROLL_SCALAR || t.code == TK_RIGHT_PAREN || t.code == TK_SYSVAR ||
           t.code == TK_RIGHT_BRACKET || (t.code == TK_SYSNILADIC && compiled_system_constant(C.bytes[t.pos - 1]));
}

// The primitive operators whose derived functions compiled lines build from
// primitive or constant operands; the derived function then runs as the
// walk runs it.
bool monadic_operator(unsigned c) {
    return (c >= TK_SLASH && c <= TK_SLOPE_BAR) || c == TK_EACH || c == TK_COMMUTE || c == TK_KEY ||
           named_operator(c) == 4;
}
bool dyadic_operator(unsigned c) {
    return c == TK_JOT || c == TK_DOT || c == TK_RANK || c == TK_POWER_OP || named_operator(c) == 5;
}
bool constant_token(const token& t) { return t.code == TK_PRIMCONST || t.code == TK_CONSTANT; }
bool primitive_token(const token& t) { return t.code < TK_FIRST_NAME && compiled_primitive(t.code); }

// The operand ending at token pos is the right operand of an operator on its
// left: no argument of the function to its right.
bool operand_of_operator(int pos, int lo) {
    return pos - 1 >= lo && (dyadic_operator(C.toks[pos - 1].code) || dfn_operator_close(C.toks[pos - 1]) == 5) &&
           operand_end(C.toks[pos]);
}

// A constant of the name list at token t.
int constant_node(const token& t) {
    unsigned k = C.bytes[t.pos - 1];
    if (k >= C.name_count || !name_list_constant(as_pocket(pocket_item(C.names, k)))) {
        diagnose(ERR_SYNTAX, "Invalid token");
        return -1;
    }
    int x = new_node(X_CONST);
    if (x < 0) return -1;
    C.nodes[x].index = k;
    C.nodes[x].fn = t.code;  // a constant vector is spliced into a strand
    return x;
}

int primitive_node(unsigned code) {
    int x = new_node(X_PRIMFN);
    if (x >= 0) C.nodes[x].fn = uint8_t(code);
    return x;
}

// The token that opens the bracket or parenthesis closed at pos, or -1.
int matching_open(int pos, int lo, unsigned close, unsigned open) {
    int depth = 0;
    for (int i = pos; i >= lo; i--) {
        if (C.toks[i].code == close) depth++;
        else if (C.toks[i].code == open && --depth == 0) return i;
    }
    return -1;
}

// The ] at pos closes an axis: a function stands left of its [.
bool axis_at(int pos, int lo) {
    if (C.toks[pos].code != TK_RIGHT_BRACKET) return false;
    int open = matching_open(pos, lo, TK_RIGHT_BRACKET, TK_AXIS);
    if (open - 1 < lo) return false;
    const token& f = C.toks[open - 1];
    return f.code == TK_IDIOM || primitive_token(f) || monadic_operator(f.code);
}

int function_name_node(const token& t) {
    int x = new_node(X_FNNAME);
    if (x < 0) return -1;
    C.nodes[x].index = name_index(t);
    C.nodes[x].pos = t.pos;
    return x;
}

bool function_expression(int lo, int hi, bool ahead);
// The ) at pos closes a function in parentheses ((÷∘{⍵-1}) X): no value.
bool paren_function(int pos, int lo) {
    if (C.toks[pos].code != TK_RIGHT_PAREN) return false;
    int open = matching_open(pos, lo, TK_RIGHT_PAREN, TK_LEFT_PAREN);
    return open >= lo && open + 1 < pos &&
           (function_expression(open + 1, pos - 1, false) || dfn_operator_close(C.toks[pos - 1]) == 4);
}
// A value ends at pos that is the left argument of the function right of it.
bool left_argument_at(int pos, int lo) {
    return pos >= lo && operand_end(C.toks[pos]) && !operand_of_operator(pos, lo) && !paren_function(pos, lo);
}

// The token of the opening brace of the dfn closing at token pos, or -1.
int dfn_open_at(int pos, int lo) {
    uint32_t close = C.toks[pos].pos - 1;
    uint32_t open = uint32_t(C.bytes[close - 2]) << 8 | C.bytes[close - 1];
    int j = pos - 1;
    while (j >= lo && C.toks[j].pos != open + 1) j--;
    return j >= lo && dfn_open(C.toks[j]) ? j : -1;
}

unsigned dfn_operator_alone(int lo, int hi);

// The dfn whose closing brace is token pos, compiled now as a unit of its
// own, kept among the constants; the dfn itself is made where it stands,
// as the walk makes it. pos moves left of its opening brace.
int dfn_node(int& pos, int lo, bool unit = true) {
    uint32_t close = C.toks[pos].pos - 1;
    uint32_t open = uint32_t(C.bytes[close - 2]) << 8 | C.bytes[close - 1];
    int j = pos - 1;
    while (j >= lo && C.toks[j].pos != open + 1) j--;
    if (j < lo || C.toks[j].code != TK_KEYWORD || C.toks[j].kw != KW_DFN_OPEN_BRACE) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "dfn");
        return -1;
    }
    int x = new_node(X_DFN);
    if (x < 0) return -1;
    C.nodes[x].index = close;
    C.nodes[x].pos = open + 1;
    temps_node hold;
    temps_push(&hold, nullptr);
    refresh_function();
    // one that does not compile runs as the walk runs it; an operator is
    // compiled, if at all, for the operands it is applied with
    if (unit && !bc_nested_dfn_unit(C.body, C.names, open, &hold)) {
        int64_t k = entry_index(&hold);
        if (k >= 0) C.nodes[x].right = int(k);
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    refresh_function();
    pos = j - 1;
    return x;
}

int parse_function(int& pos, int lo);
int parse_value(int& pos, int lo);

// The left argument of application x, when one stands at token pos; the
// application's errors then point left of it, else at `otherwise`.
bool read_left_argument(int x, int& pos, int lo, uint32_t otherwise) {
    if (left_argument_at(pos, lo)) {
        int left = parse_value(pos, lo);
        if (left < 0) return false;
        C.nodes[x].left = left;
    }
    C.nodes[x].at = pos >= 0 ? C.toks[pos].pos : otherwise;
    return true;
}
bool simple_operand(int x);

// An array left operand of a defined or dfn operator, ending at token pos:
// the whole strand there, as the walk binds it; a constant or a name, which
// go straight into the operand's register (anything else is the walk's).
int array_operand(int& pos, int lo) {
    int x = parse_value(pos, lo);
    if (x >= 0 && !simple_operand(x)) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "operator");
        return -1;
    }
    return x;
}

// A dfn operator whose closing brace is token pos, made where it stands,
// applied to the function on its left and to right (-1 when monadic).
int dfn_operator_node(int& pos, int lo, int right) {
    int brace = dfn_open_at(pos, lo);
    if (brace - 1 < lo) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "operator");
        return -1;
    }
    uint32_t at = C.toks[brace].pos;
    int op = dfn_node(pos, lo, false);
    if (op < 0) return -1;
    int left = operand_end(C.toks[pos]) ? array_operand(pos, lo) : parse_function(pos, lo);
    if (left < 0) return -1;
    int x = new_node(X_DERIVED);
    if (x < 0) return -1;
    C.nodes[x].fn = DFN_OPERATOR;
    C.nodes[x].index = uint32_t(op);
    C.nodes[x].left = left;
    C.nodes[x].right = right;
    C.nodes[x].pos = at;
    C.nodes[x].at = at;
    return x;
}

// The function ending at token pos: a primitive, or a derived function of a
// primitive operator whose operands are primitives, constants or such
// derived functions (an operator takes all it can on its left).
int parse_function(int& pos, int lo) {
    const token t = C.toks[pos];
    if (pos - 1 >= lo && dfn_operator_close(C.toks[pos - 1]) == 5 &&
        (constant_token(t) || primitive_token(t) || function_name(t))) {
        // a dyadic dfn operator written here, its right operand beside it
        int right = constant_token(t) ? constant_node(t) : function_name(t) ? function_name_node(t) : primitive_node(t.code);
        if (right < 0) return -1;
        pos--;
        return dfn_operator_node(pos, lo, right);
    }
    int brace = dfn_close(t) ? dfn_open_at(pos, lo) : -1;
    if (brace - 1 >= lo && dyadic_operator(C.toks[brace - 1].code)) {
        // a dfn as a dyadic operator's right operand (f∘{…}, f⍣{…})
        unsigned op = C.toks[brace - 1].code;
        uint32_t at = C.toks[brace - 1].pos;
        if (op == TK_RANK || op == TK_DOT) {
            diagnose(ERR_NONCE, "Unsupported construct: %s", "operator");
            return -1;
        }
        int right = dfn_node(pos, lo);
        if (right < 0) return -1;
        pos--;
        if (pos < lo) {
            diagnose(ERR_SYNTAX, "Operator requires a left operand");
            return -1;
        }
        int left = parse_function(pos, lo);
        if (left < 0) return -1;
        int x = new_node(X_DERIVED);
        if (x < 0) return -1;
        C.nodes[x].fn = uint8_t(op);
        C.nodes[x].left = left;
        C.nodes[x].right = right;
        C.nodes[x].pos = at;
        // the walk's errors of the derived function point at the first
        // function it read: the dfn, where its opening brace stands
        C.nodes[x].at = C.nodes[right].pos;
        return x;
    }
    if (pos - 1 >= lo && dyadic_operator(C.toks[pos - 1].code) &&
        (constant_token(t) || primitive_token(t) || function_name(t))) {
        unsigned op = C.toks[pos - 1].code;
        uint32_t at = C.toks[pos - 1].pos;
        // ⍤ takes an array on its right, . a function; ∘ needs one function
        if ((op == TK_RANK && !constant_token(t)) || (op == TK_DOT && constant_token(t))) {
            diagnose(ERR_NONCE, "Unsupported construct: %s", "operator");
            return -1;
        }
        int right = constant_token(t)  ? constant_node(t)
                    : function_name(t) ? function_name_node(t)
                                       : primitive_node(t.code);
        if (right < 0) return -1;
        pos -= 2;
        if (pos < lo) {
            diagnose(ERR_NONCE, "Unsupported construct: %s", "operator");
            return -1;
        }
        int left;
        if (op == TK_DOT && C.toks[pos].code == TK_JOT) {
            left = primitive_node(TK_JOT);  // ∘.f: the outer product
            pos--;
        } else if (op == TK_JOT && !constant_token(t) && constant_token(C.toks[pos]) &&
                   (pos - 1 < lo || !operand_end(C.toks[pos - 1]))) {
            left = constant_node(C.toks[pos]);
            pos--;
        } else if (op >= TK_FIRST_NAME && operand_end(C.toks[pos])) {
            left = array_operand(pos, lo);
        } else {
            left = parse_function(pos, lo);
        }
        if (left < 0) return -1;
        int x = new_node(X_DERIVED);
        if (x < 0) return -1;
        C.nodes[x].fn = uint8_t(op);
        C.nodes[x].left = left;
        C.nodes[x].right = right;
        C.nodes[x].pos = at;
        // the walk takes the first function it reads as the one its errors
        // point at: a function right operand, else the operator (none for
        // the products)
        C.nodes[x].at = op == TK_DOT ? 0 : primitive_token(t) ? t.pos : at;
        return x;
    }
    if (dfn_operator_close(t) == 4) {
        // a monadic dfn operator written here, made where it stands
        return dfn_operator_node(pos, lo, -1);
    }
    if (monadic_operator(t.code) && pos - 1 >= lo) {
        pos--;
        int left = parse_function(pos, lo);
        if (left < 0) return -1;
        int x = new_node(X_DERIVED);
        if (x < 0) return -1;
        C.nodes[x].fn = t.code;
        C.nodes[x].left = left;
        C.nodes[x].pos = t.pos;
        C.nodes[x].at = t.pos;
        return x;
    }
    if (primitive_token(t)) {
        pos--;
        return primitive_node(t.code);
    }
    if (function_name(t)) {
        pos--;
        return function_name_node(t);
    }
    if (dfn_close(t)) return dfn_node(pos, lo);
    if (t.code == TK_RIGHT_PAREN) {
        // a function in parentheses, such as (⊃∘⍴)¨
        int open = matching_open(pos, lo, TK_RIGHT_PAREN, TK_LEFT_PAREN);
        int q = pos - 1;
        int f = open < 0 || q <= open ? -1 : parse_function(q, open + 1);
        if (f >= 0 && q == open) {
            pos = open - 1;
            return f;
        }
        if (f < 0 && C.fatal) return -1;
        const token& g = C.toks[q];
        if (f >= 0 && (primitive_token(g) || dfn_close(g) || function_name(g) || monadic_operator(g.code))) {
            // two functions side by side: the walk's train
            diagnose(ERR_NONCE, "Function train");
            return -1;
        }
    }
    diagnose(ERR_NONCE, "Unsupported construct: %s", "operator");
    return -1;
}

// X[I;J…] ending at token pos (its ]): the parts, then the object the
// bracket binds to (the operand just left of [, as the walk binds it).
// Brackets after a function are an axis (parse_axis_call).
int parse_index(int& pos, int lo) {
    int depth = 0, open = -1;
    for (int i = pos; i >= lo; i--) {
        if (C.toks[i].code == TK_RIGHT_BRACKET) depth++;
        else if (C.toks[i].code == TK_AXIS && --depth == 0) {
            open = i;
            break;
        }
    }
    if (open < 0) {
        diagnose(ERR_SYNTAX, "Mismatched brackets or parentheses");
        return -1;
    }
    if (open - 1 < lo || !operand_end(C.toks[open - 1])) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "axis");
        return -1;
    }
    constexpr unsigned MAX_PARTS = 15;
    int parts[MAX_PARTS];
    unsigned n = 0;
    int end = pos - 1, level = 0, paren = 0;
    for (int i = pos - 1; i >= open; i--) {
        unsigned c = C.toks[i].code;
        if (c == TK_RIGHT_BRACKET) level++;
        else if (c == TK_AXIS && i > open) level--;
        else if (c == TK_RIGHT_PAREN) paren++;
        else if (c == TK_LEFT_PAREN) paren--;
        if (i > open && (c != TK_SEMICOLON || level || paren)) continue;
        if (n >= MAX_PARTS) {
            diagnose(ERR_NONCE, "Unsupported construct: %s", "indexing");
            return -1;
        }
        // parts are kept last first, the order the walk reads them in
        int x = -1;
        if (i + 1 <= end) {
            x = parse(i + 1, end);
            if (x < 0) return -1;
            if (C.nodes[x].kind == X_ASSIGN || C.nodes[x].kind == X_SETSYS || C.nodes[x].kind == X_STORE) {
                diagnose(ERR_NONCE, "Unsupported construct: %s", "assignment in brackets");
                return -1;
            }
        }
        parts[n++] = x;
        end = i - 1;
    }
    pos = open - 1;
    uint32_t at = C.toks[open].pos;
    int object = parse_operand(pos, lo);
    if (object < 0) return -1;
    if (C.strand_count + n >= MAX_NODES) {
        diagnose(ERR_LIMIT, "Function too big");
        return -1;
    }
    int x = new_node(X_INDEX);
    if (x < 0) return -1;
    C.nodes[x].left = object;
    C.nodes[x].right = int(n);
    C.nodes[x].index = C.strand_count;
    C.nodes[x].pos = at;
    for (unsigned k = 0; k < n; k++) C.strand_items[C.strand_count++] = parts[k];
    return x;
}

// The operand ending at token pos: a name, a constant or a parenthesis.
int parse_operand(int& pos, int lo) {
    const token& t = C.toks[pos];
    if (is_name(t)) {
        unsigned k = name_index(t);
        if (k >= C.name_count) {
            diagnose(ERR_SYNTAX, "Invalid token");
            return -1;
        }
        pocket* e = as_pocket(pocket_item(C.names, k));
        if (name_list_constant(e)) {
            diagnose(ERR_SYNTAX, "Invalid token");
            return -1;
        }
        bool global = false;
        if (k < 4096 && C.maybe_function[k]) {
            diagnose(ERR_NONCE, "Unsupported construct: %s", "a local that may hold a function");
            return -1;
        }
        if (niladic_name(t)) {
            int x = new_node(X_NILADIC);
            if (x < 0) return -1;
            C.nodes[x].index = k;
            C.nodes[x].pos = t.pos;
            pos--;
            return x;
        }
        if (!C.local[k]) {
            // a name outside the function needs a name source that vouches
            // for its class (a fix-time compilation has none); an array is
            // read checking at every read that it still is one
            unsigned c = C.name_source ? source_class(k, e) : NC_UNDEFINED;
            if (c != NC_VARIABLE && c != NC_NAMESPACE) {
                if (c == NC_FUNCTION || c == NC_OPERATOR)
                    diagnose(ERR_NONCE, "Unsupported construct: %s", "defined function call");
                else
                    diagnose(ERR_NONCE, C.check ? "Undefined name: %s" : "Undefined name", name_text(k));
                return -1;
            }
            // a value the namespace gave is compiled in place of the name
            if (pocket* v = C.name_source == BC_SOURCE_SPACE ? bc_source_constant(k) : nullptr) {
                word w = as_word(add_ref(v));
                int64_t i = constant_index(&w);
                release_slot(&w);
                if (i >= 0) {
                    int x = item_constant(i);
                    if (x < 0) return -1;
                    pos--;
                    return x;
                }
            }
            global = true;
        }
        int x = new_node(X_NAME);
        if (x < 0) return -1;
        C.nodes[x].fn = global;
        C.nodes[x].index = k;
        C.nodes[x].pos = t.pos;
        pos--;
        return x;
    }
    if (t.code == TK_PRIMCONST || t.code == TK_CONSTANT) {
        int x = constant_node(t);
        if (x >= 0) pos--;
        return x;
    }
    if (t.code == TK_NONE || t.code == TK_ROLL_SCALAR) {
        int x = new_node(X_ZERO_ONE);
        if (x < 0) return -1;
        C.nodes[x].index = t.code;
        pos--;
        return x;
    }
    if (t.code == TK_RIGHT_PAREN) {
        int depth = 0, open = -1;
        for (int i = pos; i >= lo; i--) {
            if (C.toks[i].code == TK_RIGHT_PAREN) depth++;
            else if (C.toks[i].code == TK_LEFT_PAREN && --depth == 0) {
                open = i;
                break;
            }
        }
        if (open < 0) {
            diagnose(ERR_SYNTAX, "Mismatched brackets or parentheses");
            return -1;
        }
        if (open + 1 > pos - 1) {
            diagnose(ERR_SYNTAX, "Empty parentheses");
            return -1;
        }
        int x = parse(open + 1, pos - 1);
        pos = open - 1;
        return x;
    }
    if (t.code == TK_ZILDE) {
        // ⍬: the workspace's own empty vector, kept as a constant
        word empty = as_word(add_ref(shared_empty_numeric()));
        int64_t k = constant_index(&empty);
        release_slot(&empty);
        if (k < 0) {
            diagnose(ERR_LIMIT, "Too many constants");
            return -1;
        }
        int x = item_constant(k);
        if (x < 0) return -1;
        pos--;
        return x;
    }
    if (t.code == TK_SYSVAR) {
        // a system variable's value, read when the statement reaches it
        int x = new_node(X_SYSVAR);
        if (x < 0) return -1;
        C.nodes[x].index = C.bytes[t.pos - 1];
        C.nodes[x].pos = t.pos;
        pos--;
        return x;
    }
    if (t.code == TK_SYSNILADIC && compiled_system_constant(C.bytes[t.pos - 1])) {
        // read when the statement reaches it (⎕TS, ⎕AI move on)
        int x = new_node(X_QUADCONS);
        if (x < 0) return -1;
        C.nodes[x].index = C.bytes[t.pos - 1];
        C.nodes[x].pos = t.pos;
        pos--;
        return x;
    }
    if (t.code == TK_RIGHT_BRACKET) return parse_index(pos, lo);
    switch (t.code) {
    case TK_SYSNILADIC:
        diagnose(ERR_NONCE, "Unsupported system constant: %s", system_text(C.bytes[t.pos - 1], SYSNAME_NILADIC));
        break;
    case TK_SYSFN:
        diagnose(ERR_NONCE, "Unsupported system function: %s", system_text(C.bytes[t.pos - 1], SYSNAME_FUNCTION));
        break;
    case TK_RIGHT_BRACE: diagnose(ERR_NONCE, "Unsupported construct: %s", "dfn"); break;
    // a dfn's brace or line end met where a value should end: a dfn written
    // over lines, or in parentheses as a function; the walk runs it
    case TK_KEYWORD:
        if (dfn_keyword(t)) diagnose(ERR_NONCE, "Unsupported construct: %s", "dfn");
        else diagnose(ERR_SYNTAX, "Invalid keyword");
        break;
    case TK_METATOKEN: diagnose(ERR_SYNTAX, "Invalid token in tradfn"); break;
    // ⎕ and ⍞ read here ask for input
    case TK_QUAD: diagnose(ERR_NONCE, "Evaluated input"); break;
    case TK_QUOTE_QUAD: diagnose(ERR_NONCE, "Character input"); break;
    case TK_NDOT: case TK_NICS: diagnose(ERR_NONCE, "Dotted namespace reference"); break;
    default: diagnose(ERR_NONCE, "Unsupported construct: %s", "expression"); break;
    }
    return -1;
}


// The value ending at token pos: an operand, or the strand of the operands
// that stand side by side there.
int parse_value(int& pos, int lo) {
    uint32_t at = C.toks[pos].pos;
    int x = parse_operand(pos, lo);
    if (x < 0 || pos < lo || !operand_end(C.toks[pos]) || axis_at(pos, lo) || paren_function(pos, lo)) return x;
    // gathered here first: a parenthesis among them holds strands of its own
    constexpr unsigned MAX_ITEMS = MAX_SLOTS;
    int items[MAX_ITEMS];
    unsigned n = 0;
    items[n++] = x;
    while (pos >= lo && operand_end(C.toks[pos]) && !axis_at(pos, lo) && !paren_function(pos, lo)) {
        if (n >= MAX_ITEMS || C.strand_count + n >= MAX_NODES) {
            diagnose(ERR_LIMIT, "Function too big");
            return -1;
        }
        at = C.toks[pos].pos;
        int y = parse_operand(pos, lo);
        if (y < 0) return -1;
        items[n++] = y;
    }
    if (pos >= lo && (dyadic_operator(C.toks[pos].code) || dfn_operator_close(C.toks[pos]) == 5)) {
        // how far the operand reaches into the strand is the walk's to say
        diagnose(ERR_NONCE, "Unsupported construct: %s", "operator");
        return -1;
    }
    int s = new_node(X_STRAND);
    if (s < 0) return -1;
    C.nodes[s].index = C.strand_count;
    C.nodes[s].left = int(n);
    C.nodes[s].pos = at;
    for (unsigned k = 0; k < n; k++) C.strand_items[C.strand_count++] = items[k];
    return s;
}

// The system function at pos applied to right, through the walk's own
// application (its errors, ⎕SIGNAL's among them, are the walk's); never folded.
int parse_system_call(int& pos, int lo, int right) {
    const token t = C.toks[pos];
    int x = new_node(X_APP);
    if (x < 0) return -1;
    C.nodes[x].fn = uint8_t(sysfn_token_code(C.bytes[t.pos - 1]));
    C.nodes[x].pos = t.pos;
    C.nodes[x].right = right;
    pos--;
    if (pos >= lo && operand_end(C.toks[pos]) && !operand_of_operator(pos, lo)) {
        int left = parse_value(pos, lo);
        if (left < 0) return -1;
        C.nodes[x].left = left;
    }
    C.nodes[x].at = pos >= 0 ? C.toks[pos].pos : t.pos;
    return x;
}

// The phrase whose idiom token stands at pos, applied to right (-2: the
// phrase is declined, pos now left of its token).
int parse_idiom(int& pos, int lo, int right) {
    const token t = C.toks[pos];
    unsigned i = C.bytes[t.pos - 1], length = C.bytes[t.pos - 2];
    uint32_t before = t.pos - 3 - length;
    int p = pos - 1;
    while (p >= lo && C.toks[p].pos > before) p--;
    bc_idiom_left left;
    left.none = p < lo;
    if (p >= lo) {
        const token& l = C.toks[p];
        left.arrow = l.code == TK_LEFT_ARROW;
        left.open = l.code == TK_LEFT_PAREN;
        left.function = primitive_token(l);
        left.after_dyadic_operator = p - 1 >= lo && dyadic_operator(C.toks[p - 1].code);
        left.monadic_operator = monadic_operator(l.code);
        left.dyadic_operator = dyadic_operator(l.code);
        left.value = operand_end(l) && !operand_of_operator(p, lo);
    }
    bc_idiom_use use = bc_idiom_place(i, left, false);
    if (use == BC_IDIOM_WALK) {
        pos--;
        return -2;
    }
    if (use == BC_IDIOM_REFUSED) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "idiom");
        return -1;
    }
    bool with_left = use == BC_IDIOM_DYADIC && !bc_idiom_takes_left(i);
    int x = new_node(X_IDIOM);
    if (x < 0) return -1;
    C.nodes[x].index = i;
    C.nodes[x].pos = bc_idiom_fails_left(i) ? before : t.pos - 3;
    // the walk stands left of such a phrase, its function under the
    // phrase's last token: an error inside reports one of the two
    if (bc_idiom_fails_left(i)) C.nodes[x].at = t.pos - 3;
    C.nodes[x].right = right;
    pos = p;
    if (use == BC_IDIOM_DYADIC) {
        int l = parse_value(pos, lo);
        if (l < 0) return -1;
        C.nodes[x].left = l;
        // a derived phrase applied dyadically fails where the walk then
        // stands: left of its left argument
        if (with_left) C.nodes[x].pos = pos >= 0 ? C.toks[pos].pos : t.pos;
    }
    return x;
}

// ---- rewrites ----

// The phrases ⊃∘⍴¨ and ↑∘⍴¨ (the next one) in the idiom table.
constexpr unsigned IDIOM_ROWS_FIRST = 40;

// Primitives compiled with an axis: those that read it in either valence.
bool axis_primitive(unsigned f) {
    return f == TK_COMMA || f == TK_CIRCLE_STILE || f == TK_CIRCLE_BAR || f == TK_UP_ARROW || f == TK_DOWN_ARROW;
}

// A primitive the rewrites may apply directly (the tacks have code of their
// own, which keeps the order their arguments are made in).
bool plain_primitive(int y) {
    return y >= 0 && C.nodes[y].kind == X_PRIMFN && compiled_primitive(C.nodes[y].fn) &&
           C.nodes[y].fn != TK_LEFT_TACK && C.nodes[y].fn != TK_RIGHT_TACK;
}
// A function made of primitives and constants alone: it can be made once,
// when compiled, and rewritten.
bool static_function(int y) {
    if (y < 0) return true;
    const xnode& v = C.nodes[y];
    if (v.kind == X_PRIMFN || v.kind == X_CONST || v.kind == X_ZERO_ONE) return true;
    return v.kind == X_DERIVED && v.fn != DFN_OPERATOR && v.fn < TK_FIRST_NAME && static_function(v.left) &&
           static_function(v.right);
}
bool function_operand(int y) {
    return y >= 0 && (C.nodes[y].kind == X_PRIMFN || C.nodes[y].kind == X_DERIVED) && static_function(y);
}

int derived_node(unsigned op, int left, int right, const xnode& like) {
    int x = new_node(X_DERIVED);
    if (x < 0) return -1;
    C.nodes[x].fn = uint8_t(op);
    C.nodes[x].left = left;
    C.nodes[x].right = right;
    C.nodes[x].pos = like.pos;
    C.nodes[x].at = like.at;
    return x;
}

// ⊂ of constant node y as a constant node, or -1.
int enclosed_constant(int y) {
    word answer;
    if (!evaluate_constant(TK_LEFT_SHOE, nullptr, constant_array(y), &answer)) {
        release_slot(&answer);
        return -1;
    }
    int64_t k = constant_index(&answer);
    release_slot(&answer);
    if (k < 0) return -1;
    return item_constant(k);
}

// Each of a derived function used monadically, rebuilt so that the operand
// is applied once to all items: (f⍨)¨ as (f¨)⍨, (A∘f)¨ as (⊂A)∘(f¨) and
// (f∘A)¨ as (f¨)∘(⊂A). The outer function keeps the position its errors are
// reported at. Used dyadically they stay: each's own LENGTH ERROR is
// reported elsewhere than an error of the function it applies.
int rewrite_each(int x, bool monadic) {
    const xnode e = C.nodes[x];
    if (!monadic || e.fn != TK_EACH || e.left < 0 || C.nodes[e.left].kind != X_DERIVED) return x;
    const xnode in = C.nodes[e.left];
    if (in.fn == TK_COMMUTE && function_operand(in.left)) {
        int each = derived_node(TK_EACH, in.left, -1, e);
        return each < 0 ? x : derived_node(TK_COMMUTE, each, -1, e);
    }
    if (in.fn != TK_JOT) return x;
    if (constant_kind(in.left) && function_operand(in.right)) {
        int a = enclosed_constant(in.left);
        int each = a < 0 ? -1 : derived_node(TK_EACH, in.right, -1, e);
        return each < 0 ? x : derived_node(TK_JOT, a, each, e);
    }
    if (function_operand(in.left) && constant_kind(in.right)) {
        int a = enclosed_constant(in.right);
        int each = a < 0 ? -1 : derived_node(TK_EACH, in.left, -1, e);
        return each < 0 ? x : derived_node(TK_JOT, each, a, e);
    }
    return x;
}

// A primitive application standing for a derived function's, its errors
// reported where the derived function's are.
int rewritten_app(unsigned f, int left, int right, uint32_t at, uint8_t order = 0) {
    int a = new_node(X_APP);
    if (a < 0) return -1;
    C.nodes[a].fn = uint8_t(f);
    C.nodes[a].left = left;
    C.nodes[a].right = right;
    C.nodes[a].pos = at;
    C.nodes[a].order = order;
    return fold_application(a);
}

// A derived function applied to arguments (call node x), rewritten as the
// primitive applications it stands for: A f⍨ B as B f A, f⍨ B as B f B,
// A f∘g B as A f (g B), (A∘g) B as A g B, (f∘A) B as B f A, ⍴∘⍴ and ≢∘⍴ as
// their phrases. The arguments are still made in the order they are
// written; where they could not be (A f∘g B with an A that can fail or act,
// made before g applies), the call stays as it is.
int rewrite_call(int x) {
    const xnode v = C.nodes[x];
    int dn = rewrite_each(int(v.index), v.left < 0);
    if (dn < 0) return -1;
    C.nodes[x].index = uint32_t(dn);
    const xnode d = C.nodes[dn];
    // the walk reports the derived function's errors at its first function
    // read (or at the operator)
    uint32_t at = d.at ? d.at : d.pos;
    if (v.left < 0 && d.fn == TK_EACH && C.nodes[d.left].kind == X_DERIVED) {
        // (⊃∘⍴)¨ and (↑∘⍴)¨ as their phrases
        const xnode& in = C.nodes[d.left];
        if (in.fn == TK_JOT && plain_primitive(in.left) && plain_primitive(in.right) &&
            C.nodes[in.right].fn == TK_RHO &&
            (C.nodes[in.left].fn == TK_RIGHT_SHOE || C.nodes[in.left].fn == TK_UP_ARROW)) {
            int i = new_node(X_IDIOM);
            if (i < 0) return -1;
            C.nodes[i].index = C.nodes[in.left].fn == TK_RIGHT_SHOE ? IDIOM_ROWS_FIRST : IDIOM_ROWS_FIRST + 1;
            C.nodes[i].pos = at;
            C.nodes[i].right = v.right;
            return i;
        }
    }
    if (d.fn == TK_COMMUTE && plain_primitive(d.left)) {
        unsigned f = C.nodes[d.left].fn;
        if (v.left < 0) return rewritten_app(f, -1, v.right, at, SELF);
        return rewritten_app(f, v.right, v.left, at, LEFT_FIRST);
    }
    if (d.fn != TK_JOT) return x;
    bool fl = plain_primitive(d.left), gr = plain_primitive(d.right);
    if (fl && gr) {
        unsigned f = C.nodes[d.left].fn, g = C.nodes[d.right].fn;
        if (v.left < 0 && shape_phrase(f, g) >= 0) {
            int i = new_node(X_IDIOM);
            if (i < 0) return -1;
            C.nodes[i].index = uint32_t(shape_phrase(f, g));
            C.nodes[i].pos = at;
            C.nodes[i].right = v.right;
            return i;
        }
        if (v.left >= 0 && !constant_kind(v.left)) return x;
        int inner = rewritten_app(g, -1, v.right, at);
        return inner < 0 ? -1 : rewritten_app(f, v.left, inner, at);
    }
    if (v.left >= 0) return x;
    if (constant_kind(d.left) && gr) return rewritten_app(C.nodes[d.right].fn, d.left, v.right, at);
    if (fl && constant_kind(d.right)) {
        unsigned f = C.nodes[d.left].fn;
        if (binds_right_constant(f))
            return rewritten_app(f, v.right, d.right, at, LEFT_FIRST);
    }
    return x;
}

// f[K] applied to right (and to the value on its left, if any), the ] at
// pos: f a primitive or a reduction or scan of one, K a constant. A phrase
// with an axis is read as its tokens (the walk steps over its marker there).
int parse_axis_call(int& pos, int lo, int right) {
    int open = matching_open(pos, lo, TK_RIGHT_BRACKET, TK_AXIS);
    if (open < 0 || open + 1 > pos - 1) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "axis");
        return -1;
    }
    int k = parse(open + 1, pos - 1);
    if (k < 0) return -1;
    if (!constant_kind(k)) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "axis");
        return -1;
    }
    uint32_t bracket = C.toks[open].pos;
    pos = open - 1;
    if (pos >= lo && C.toks[pos].code == TK_IDIOM) pos--;
    if (pos < lo) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "axis");
        return -1;
    }
    uint32_t fn_at = C.toks[pos].pos;
    int f = parse_function(pos, lo);
    if (f < 0) return -1;
    const xnode& fn = C.nodes[f];
    bool takes = fn.kind == X_PRIMFN ? axis_primitive(fn.fn)
                                     : fn.kind == X_DERIVED && fn.right < 0 && fn.fn >= TK_SLASH &&
                                           fn.fn <= TK_SLOPE_BAR && C.nodes[fn.left].kind == X_PRIMFN;
    if (!takes) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "axis");
        return -1;
    }
    int d = new_node(X_DERIVED);
    if (d < 0) return -1;
    C.nodes[d].fn = TK_AXIS;
    C.nodes[d].left = f;
    C.nodes[d].right = k;
    C.nodes[d].pos = bracket;
    // a primitive's errors point at it, a reduction's where the walk stands
    C.nodes[d].at = fn.kind == X_PRIMFN ? fn_at : bracket;
    int x = new_node(X_DCALL);
    if (x < 0) return -1;
    C.nodes[x].index = uint32_t(d);
    C.nodes[x].pos = bracket;
    C.nodes[x].right = right;
    if (!read_left_argument(x, pos, lo, bracket)) return -1;
    return x;
}

// The token left of the operator at pos ends an array: a name, a constant,
// or a parenthesis whose last token does (one holding a function, such as
// (×⍨), is the operator's operand).
bool array_left_of(int pos, int lo) {
    if (pos - 1 < lo) return false;
    const token& l = C.toks[pos - 1];
    if (!operand_end(l) || l.code == TK_RIGHT_BRACKET || operand_of_operator(pos - 1, lo)) return false;
    if (l.code != TK_RIGHT_PAREN) return true;
    return pos - 2 >= lo && operand_end(C.toks[pos - 2]) && C.toks[pos - 2].code != TK_RIGHT_BRACKET;
}

// A local name at token t that an assignment may take as its target.
bool local_target(const token& t) {
    if (!is_name(t)) return false;
    unsigned k = name_index(t);
    if (k >= C.name_count || name_list_constant(as_pocket(pocket_item(C.names, k)))) return false;
    if (!C.local[k]) {
        diagnose(ERR_NONCE, "Non-local assignment");
        return false;
    }
    return true;
}

// A function a selective target applies to the target's places: the
// structural primitives, each of one of them, or one with an axis.
bool selection_primitive(unsigned t) { return is_selection_function(t); }
bool selection_derived(int d) {
    const xnode& v = C.nodes[d];
    if (v.kind != X_DERIVED || v.left < 0 || C.nodes[v.left].kind != X_PRIMFN) return false;
    unsigned g = C.nodes[v.left].fn;
    if (v.fn == TK_EACH) return v.right < 0 && selection_primitive(g) && g != TK_EPSILON;
    return v.fn == TK_AXIS && selection_primitive(g);
}

// The target name node at the end of selection x, or -1 when x applies
// anything else on its way to it.
int selection_target(int x) {
    for (;;) {
        const xnode& v = C.nodes[x];
        if (v.kind == X_NAME) return v.fn ? -1 : x;
        // brackets on the target select among its places
        if (v.kind == X_INDEX && C.nodes[v.left].kind == X_NAME) return C.nodes[v.left].fn ? -1 : v.left;
        if (v.kind == X_APP && !v.order && selection_primitive(v.fn)) x = v.right;
        else if (v.kind == X_DCALL && selection_derived(int(v.index))) x = v.right;
        else return -1;
        if (x < 0) return -1;
    }
}

// (f… A)←V and (f… A)g←V, the parenthesis from token open to close: the
// selection is read as an expression whose functions apply to the places of
// the local A; the store takes the reference the group makes.
int selection_store(int close, int open, unsigned f, int right, uint32_t arrow);
int parse_selection_store(int close, int open, unsigned f, int right, uint32_t arrow) {
    // the walk reads a selection's phrases token by token: its idiom marks
    // are left out while it is read (the line's tokens come back after)
    static token saved[MAX_TOKENS];
    const int count = int(C.tok_count);
    memcpy(saved, C.toks + open, sizeof(token) * unsigned(count - open));
    int kept = open + 1;
    for (int i = open + 1; i < close; i++)
        if (C.toks[i].code != TK_IDIOM) C.toks[kept++] = C.toks[i];
    C.toks[kept] = C.toks[close];
    close = kept;
    int x = selection_store(close, open, f, right, arrow);
    memcpy(C.toks + open, saved, sizeof(token) * unsigned(count - open));
    return x;
}

int selection_store(int close, int open, unsigned f, int right, uint32_t arrow) {
    int q = close - 1;
    while (q > open && C.toks[q].code == TK_RIGHT_PAREN) q--;
    if (q > open && C.toks[q].code == TK_RIGHT_BRACKET) q = matching_open(q, open + 1, TK_RIGHT_BRACKET, TK_AXIS) - 1;
    if (q > open && is_name(C.toks[q]) && !local_target(C.toks[q])) {
        if (!C.fatal) diagnose(ERR_NONCE, "Unsupported construct: %s", "assignment");
        return -1;
    }
    int first = int(C.node_count);
    C.selecting = 1;
    int sel = parse(open + 1, close - 1);
    C.selecting = 0;
    if (sel < 0) return -1;
    if (selection_target(sel) < 0) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "selective assignment");
        return -1;
    }
    // ⌷ only where it selects the places
    for (int y = first; y < int(C.node_count); y++) {
        if (C.nodes[y].kind != X_APP || C.nodes[y].fn != TK_SQUAD) continue;
        int c = sel;
        while (c >= 0 && c != y && C.nodes[c].kind != X_NAME) c = C.nodes[c].right;
        if (c != y) {
            diagnose(ERR_NONCE, "Unsupported construct: %s", "function");
            return -1;
        }
    }
    int x = new_node(X_STORE);
    if (x < 0) return -1;
    C.nodes[x].fn = uint8_t(f);
    C.nodes[x].order = T_SELECT;
    C.nodes[x].index = uint32_t(sel);
    C.nodes[x].left = int(C.toks[close].pos);
    C.nodes[x].right = right;
    C.nodes[x].pos = arrow;
    C.nodes[x].at = C.toks[open].pos;
    return x;
}

// The assignment whose arrow stands right of token pos (a function there
// modifies: A f←V), its value `right`: to a name, a parenthesised list of
// names or an indexed name, stored by the interpreter's own assignment. The
// statement must begin with its target.
int parse_store(int& pos, int lo, int right, uint32_t arrow) {
    unsigned f = 0;
    if (primitive_token(C.toks[pos])) {
        f = C.toks[pos].code;
        if (--pos < lo) {
            diagnose(ERR_SYNTAX, "Assignment requires a left argument");
            return -1;
        }
    }
    const token& t = C.toks[pos];
    uint8_t form;
    unsigned first = C.strand_count, count = 0;
    int open = pos;
    if (is_name(t)) {
        if (!local_target(t)) {
            if (!C.fatal) diagnose(ERR_NONCE, "Unsupported construct: %s", "assignment");
            return -1;
        }
        form = T_NAME;
    } else if (t.code == TK_RIGHT_PAREN) {
        open = matching_open(pos, lo, TK_RIGHT_PAREN, TK_LEFT_PAREN);
        // anything but a list of names selects parts of one
        bool names_only = open >= 0;
        for (int i = pos - 1; names_only && i > open; i--) names_only = is_name(C.toks[i]);
        if (open >= 0 && open < pos - 1 && !names_only) {
            int x = parse_selection_store(pos, open, f, right, arrow);
            if (x >= 0) pos = open - 1;
            if (x >= 0 && pos >= lo) {
                diagnose(ERR_NONCE, "Unsupported construct: %s", "assignment inside an expression");
                return -1;
            }
            return x;
        }
        form = T_LIST;
        for (int i = pos - 1; open >= 0 && i > open; i--) {
            if (!local_target(C.toks[i])) {
                open = -1;
                break;
            }
            if (C.strand_count >= MAX_NODES) {
                diagnose(ERR_LIMIT, "Function too big");
                return -1;
            }
            C.strand_items[C.strand_count++] = int(name_index(C.toks[i]));
            count++;
        }
        if (open < 0 || count < 1) {
            if (!C.fatal) diagnose(ERR_NONCE, "Unsupported construct: %s", "selective assignment");
            return -1;
        }
    } else if (t.code == TK_RIGHT_BRACKET) {
        open = matching_open(pos, lo, TK_RIGHT_BRACKET, TK_AXIS);
        if (open - 1 < lo || !local_target(C.toks[open - 1])) {
            if (!C.fatal) diagnose(ERR_NONCE, "Unsupported construct: %s", "selective assignment");
            return -1;
        }
        // the parts as an index of the name reads them, then the name
        int end = pos;
        int x = parse_index(end, open - 1);
        if (x < 0) return -1;
        if (C.nodes[C.nodes[x].left].kind != X_NAME || C.nodes[x].right < 1) {
            diagnose(ERR_NONCE, "Unsupported construct: %s", "selective assignment");
            return -1;
        }
        form = T_INDEX;
        first = C.nodes[x].index;
        count = unsigned(C.nodes[x].right);
        C.nodes[x].kind = X_STORE;
        C.nodes[x].order = T_INDEX;
        C.nodes[x].fn = uint8_t(f);
        C.nodes[x].left = int(count);
        // the name comes first: its index, then the parts, then where
        // the name stands
        if (C.strand_count + 1 >= MAX_NODES) {
            diagnose(ERR_LIMIT, "Function too big");
            return -1;
        }
        for (unsigned k = count; k-- > 0;) C.strand_items[first + k + 1] = C.strand_items[first + k];
        C.strand_items[first] = int(name_index(C.toks[open - 1]));
        C.strand_items[first + count + 1] = int(C.toks[open - 1].pos);
        C.strand_count += 2;
        C.nodes[x].index = first;
        C.nodes[x].right = right;
        C.nodes[x].pos = arrow;
        C.nodes[x].at = C.toks[open].pos;
        pos = open - 2;
        if (pos >= lo) {
            diagnose(ERR_NONCE, "Unsupported construct: %s", "assignment inside an expression");
            return -1;
        }
        return x;
    } else {
        diagnose(ERR_NONCE, "Unsupported construct: %s",
                 t.code == TK_SYSVAR ? "modified system variable assignment" : "selective assignment");
        return -1;
    }
    pos = open - 1;
    if (pos >= lo) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "assignment inside an expression");
        return -1;
    }
    if (form == T_NAME && f && name_index(t) < 4096 && !C.maybe_function[name_index(t)]) {
        // A f←V on a local: A←A f V, made as the walk makes it (V, then A's
        // value), its errors shown at the arrow
        int a = new_node(X_NAME);
        int app = a < 0 ? -1 : new_node(X_APP);
        int x = app < 0 ? -1 : new_node(X_ASSIGN);
        if (x < 0) return -1;
        C.nodes[a].index = name_index(t);
        C.nodes[a].pos = t.pos;
        C.nodes[app].fn = uint8_t(f);
        C.nodes[app].left = a;
        C.nodes[app].right = right;
        C.nodes[app].pos = arrow;
        C.nodes[app].at = t.pos;
        C.nodes[x].index = name_index(t);
        C.nodes[x].right = app;
        C.nodes[x].pos = t.pos;
        return x;
    }
    if (form == T_NAME && !f) {
        int x = new_node(X_ASSIGN);
        if (x < 0) return -1;
        C.nodes[x].index = name_index(t);
        C.nodes[x].right = right;
        C.nodes[x].pos = t.pos;
        return x;
    }
    int x = new_node(X_STORE);
    if (x < 0) return -1;
    C.nodes[x].fn = uint8_t(f);
    C.nodes[x].order = form;
    C.nodes[x].index = form == T_NAME ? name_index(t) : first;
    C.nodes[x].left = int(count);
    C.nodes[x].right = right;
    C.nodes[x].pos = arrow;
    C.nodes[x].at = C.toks[open].pos;
    return x;
}

// X,←Y, X⍪←Y and X↓⍨←Y: the phrase's own routine stores (in place where
// the name alone holds an array of the workspace heap).
bool assignment_idiom(unsigned i) { return i == 42 || i == 47 || i == 60; }

// The assignment phrase whose idiom token stands at pos, its value right,
// with a local name as its target at the start of the statement.
int parse_idiom_store(int& pos, int lo, int right) {
    const token t = C.toks[pos];
    unsigned i = C.bytes[t.pos - 1], length = C.bytes[t.pos - 2];
    uint32_t before = t.pos - 3 - length;
    int p = pos - 1;
    while (p >= lo && C.toks[p].pos > before) p--;
    if (p != lo || !local_target(C.toks[p])) {
        if (!C.fatal) diagnose(ERR_NONCE, "Unsupported construct: %s", "idiom");
        return -1;
    }
    int x = new_node(X_STORE);
    if (x < 0) return -1;
    C.nodes[x].order = T_IDIOM;
    C.nodes[x].index = name_index(C.toks[p]);
    C.nodes[x].left = int(i);
    C.nodes[x].right = right;
    C.nodes[x].pos = t.pos - 3;
    C.nodes[x].at = C.toks[p].pos;
    pos = p - 1;
    return x;
}

// obj.Member applied to right, both plain names, obj a name outside the
// function that holds an outside object's namespace now (the executor checks
// it at every call): an X_CALL whose index is obj and member the member's + 1.
int parse_member_call(int& pos, int lo, int right) {
    const token& t = C.toks[pos];
    auto one_item = [](const token& d) { return C.bytes[d.pos - 2] == 0 && C.bytes[d.pos - 1] == 1; };
    bool shape = right >= 0 && pos - 3 >= lo && is_name(C.toks[pos - 1]) && C.toks[pos - 2].code == TK_NDOT &&
                 is_name(C.toks[pos - 3]) && one_item(t) && one_item(C.toks[pos - 2]) &&
                 (pos - 4 < lo || (C.toks[pos - 4].code != TK_NDOT && !dyadic_operator(C.toks[pos - 4].code) &&
                                   dfn_operator_close(C.toks[pos - 4]) != 5));
    unsigned k = shape ? name_index(C.toks[pos - 3]) : 0, m = shape ? name_index(C.toks[pos - 1]) : 0;
    shape = shape && k < C.name_count && m < C.name_count && !C.local[k] && C.name_source &&
            C.name_source != BC_SOURCE_SPACE && bc_member_site(as_pocket(pocket_item(C.names, k)));
    if (!shape || left_argument_at(pos - 4, lo)) {
        diagnose(ERR_NONCE, "Dotted namespace reference");
        return -1;
    }
    int x = new_node(X_CALL);
    if (x < 0) return -1;
    C.nodes[x].index = k;
    C.nodes[x].member = m + 1;
    C.nodes[x].pos = t.pos;
    C.nodes[x].right = right;
    pos -= 4;
    C.nodes[x].at = pos >= 0 ? C.toks[pos].pos : t.pos;
    return x;
}

// A function in parentheses ending at token pos ((÷∘{⍵-1}) X, (+/) X,
// ({⍵×2}) X) applied to right. The walk reports its errors at the opening
// parenthesis, where it began to read the function.
int parse_paren_call(int& pos, int lo, int right) {
    uint32_t paren = C.toks[matching_open(pos, lo, TK_RIGHT_PAREN, TK_LEFT_PAREN)].pos;
    int d = parse_function(pos, lo);
    if (d < 0) return -1;
    uint8_t kind = C.nodes[d].kind;
    if (kind != X_PRIMFN && kind != X_DERIVED && kind != X_DFN) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "function");
        return -1;
    }
    bool primitive = kind == X_PRIMFN && compiled_primitive(C.nodes[d].fn);
    if (kind == X_PRIMFN && !primitive) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "function");
        return -1;
    }
    if (kind == X_DERIVED) C.nodes[d].at = paren;
    int x = new_node(primitive ? X_APP : X_DCALL);
    if (x < 0) return -1;
    if (primitive) C.nodes[x].fn = C.nodes[d].fn;
    else C.nodes[x].index = uint32_t(d);
    C.nodes[x].pos = primitive ? paren : C.nodes[d].pos;
    C.nodes[x].right = right;
    if (!read_left_argument(x, pos, lo, paren)) return -1;
    if (primitive) return fold_application(x);
    if (kind == X_DERIVED && !static_function(d) && C.nodes[x].left < 0 && pos - 1 >= lo)
        C.nodes[x].at = C.toks[pos - 1].pos;
    return rewrite_call(x);
}

// The expression of tokens lo..hi, read from its right end.
int parse(int lo, int hi) {
    int pos = hi;
    int right = parse_value(pos, lo);
    if (right < 0) return -1;
    while (pos >= lo) {
        const token& t = C.toks[pos];
        if (t.code == TK_LEFT_ARROW) {
            pos--;
            if (pos < lo) {
                diagnose(ERR_SYNTAX, "Assignment requires a left argument");
                return -1;
            }
            const token& target = C.toks[pos];
            if (target.code == TK_SYSVAR && !(pos > lo && operand_end(C.toks[pos - 1]))) {
                // stored as the walk stores it; a localised one is the
                // frame's own copy already
                int x = new_node(X_SETSYS);
                if (x < 0) return -1;
                C.nodes[x].index = C.bytes[target.pos - 1];
                if (C.nodes[x].index == SV_IO) C.known_io = -1;
                C.nodes[x].right = right;
                // the walk's errors of the store point at the arrow
                C.nodes[x].pos = t.pos;
                right = x;
                pos--;
                continue;
            }
            if (primitive_token(target) || !is_name(target) || (pos > lo && operand_end(C.toks[pos - 1]))) {
                int x = parse_store(pos, lo, right, t.pos);
                if (x < 0) return -1;
                right = x;
                continue;
            }
            unsigned k = name_index(target);
            if (k >= C.name_count || name_list_constant(as_pocket(pocket_item(C.names, k)))) {
                diagnose(ERR_SYNTAX, "Invalid token");
                return -1;
            }
            if (!C.local[k]) {
                diagnose(ERR_NONCE, "Non-local assignment");
                return -1;
            }
            int x = new_node(X_ASSIGN);
            if (x < 0) return -1;
            C.nodes[x].index = k;
            C.nodes[x].right = right;
            C.nodes[x].pos = target.pos;
            right = x;
            pos--;
            continue;
        }
        if (t.code == TK_IDIOM && assignment_idiom(C.bytes[t.pos - 1])) {
            int x = parse_idiom_store(pos, lo, right);
            if (x < 0) return -1;
            right = x;
            continue;
        }
        if (t.code == TK_IDIOM) {
            int x = parse_idiom(pos, lo, right);
            if (x == -2) continue;
            if (x < 0) return -1;
            right = x;
            continue;
        }
        if (t.code == TK_RIGHT_BRACKET) {
            int x = parse_axis_call(pos, lo, right);
            if (x < 0) return -1;
            right = x;
            continue;
        }
        if (t.code >= TK_SLASH && t.code <= TK_SLOPE_BAR && array_left_of(pos, lo)) {
            // an array on the left: replicate or expand, a function of its own
            int x = new_node(X_APP);
            if (x < 0) return -1;
            C.nodes[x].fn = t.code;
            C.nodes[x].pos = t.pos;
            C.nodes[x].right = right;
            pos--;
            int left = parse_value(pos, lo);
            if (left < 0) return -1;
            C.nodes[x].left = left;
            C.nodes[x].at = pos >= 0 ? C.toks[pos].pos : t.pos;
            right = x;
            continue;
        }
        if (paren_function(pos, lo)) {
            int x = parse_paren_call(pos, lo, right);
            if (x < 0) return -1;
            right = x;
            continue;
        }
        if (t.code == TK_NICS) {
            int x = parse_member_call(pos, lo, right);
            if (x < 0) return -1;
            right = x;
            continue;
        }
        bool operand_right =
            pos - 1 >= lo && (dyadic_operator(C.toks[pos - 1].code) || dfn_operator_close(C.toks[pos - 1]) == 5);
        bool call = function_name(t) && !operand_right;
        bool derived = !call && (monadic_operator(t.code) || dfn_close(t) || dfn_operator_close(t) == 4 ||
                                 (operand_of_operator(pos, lo) && (constant_token(t) || primitive_token(t))) ||
                                 ((primitive_token(t) || function_name(t)) && operand_right));
        if (derived) {
            int d = parse_function(pos, lo);
            if (d < 0) return -1;
            int x = new_node(X_DCALL);
            if (x < 0) return -1;
            C.nodes[x].index = uint32_t(d);
            C.nodes[x].pos = C.nodes[d].pos;
            C.nodes[x].right = right;
            if (!read_left_argument(x, pos, lo, C.nodes[d].pos)) return -1;
            // an operator that calls defined code and has no left argument
            // hands its result back to the walk one token further on
            if (C.nodes[d].kind == X_DERIVED && !static_function(d) && C.nodes[x].left < 0 && pos - 1 >= lo)
                C.nodes[x].at = C.toks[pos - 1].pos;
            right = rewrite_call(x);
            if (C.fatal) return -1;
            continue;
        }
        // ⌷ may run a property's code; on a selective target's places it selects
        if (call || (t.code < TK_FIRST_NAME && (compiled_primitive(t.code) || (C.selecting && t.code == TK_SQUAD)))) {
            int x = new_node(call ? X_CALL : X_APP);
            if (x < 0) return -1;
            C.nodes[x].fn = call ? 0 : t.code;
            C.nodes[x].index = call ? name_index(t) : 0;
            C.nodes[x].pos = t.pos;
            C.nodes[x].right = right;
            pos--;
            if (!read_left_argument(x, pos, lo, t.pos)) return -1;
            right = call ? x : fold_application(x);
            if (C.fatal) return -1;
            continue;
        }
        if (t.code == TK_SYSFN && !operand_right && compiled_system_function(C.bytes[t.pos - 1])) {
            int x = parse_system_call(pos, lo, right);
            if (x < 0) return -1;
            right = x;
            continue;
        }
        if (t.code >= TK_SLASH && t.code <= TK_SLOPE_BAR) diagnose(ERR_NONCE, "Unsupported construct: %s", "operator");
        else if (t.code == TK_EXECUTE) diagnose(ERR_NONCE, "Execute");
        else if (t.code == TK_RIGHT_ARROW) diagnose(ERR_SYNTAX, "Invalid use of branch");
        else if (t.code == TK_SYSFN)
            diagnose(ERR_NONCE, "Unsupported system function: %s", system_text(C.bytes[t.pos - 1], SYSNAME_FUNCTION));
        else diagnose(ERR_NONCE, "Unsupported construct: %s", "function");
        return -1;
    }
    return right;
}

// ---- code ----

bool simple_operand(int x) {
    uint8_t k = C.nodes[x].kind;
    return k == X_CONST || k == X_ZERO_ONE || k == X_NAME;
}

// A load of a simple operand into register r.
void load_operand(unsigned r, int x) {
    const xnode& v = C.nodes[x];
    if (v.kind == X_CONST) emit(bc_word(BC_LOAD, r, true, BK_RAWLST, v.index));
    else if (v.kind == X_ZERO_ONE) emit(bc_word(BC_LOAD, r, false, BK_TOKEN, v.index));
    else emit(bc_word(BC_LOAD, r, true, v.fn ? BK_SYM_ARRAY : BK_LST, v.index));
    if (v.kind == X_NAME) emit(bc_numbered(BC_TOKOFF, v.pos));
}

bool take_slot(unsigned& s) {
    if (C.slot_top >= MAX_SLOTS) {
        diagnose(ERR_LIMIT, "Function too big");
        return false;
    }
    s = C.slot_top++;
    if (C.slot_top > C.slots) C.slots = C.slot_top;
    return true;
}

bool gen(int x);

// The parts of a bracket index, each evaluated into a slot of its own; an
// elided part takes none. `used` counts the slots taken.
bool index_parts_to_slots(int items, unsigned n, unsigned* at, unsigned& used) {
    for (unsigned k = 0; k < n; k++) {
        int y = C.strand_items[items + k];
        if (y < 0) continue;
        unsigned slot;
        if (!gen(y) || !take_slot(slot)) return false;
        emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, slot));
        at[k] = slot;
        used++;
    }
    return true;
}

// The argument words after a bracket index: every part but the one already
// in Rarg, a lone word for an elided part.
void index_argument_words(int items, unsigned n, const unsigned* at) {
    for (unsigned k = 0; k + 1 < n; k++) {
        int y = C.strand_items[items + k];
        emit(y < 0 ? uint32_t(BC_ARGUMENT) : bc_word(BC_ARGUMENT, 0, false, BK_SLOT, at[k]));
    }
}
bool gen_store(const xnode& v);

// A⊣B, ⊣B, A⊢B and ⊢B need no call: the value kept is made where it stands;
// the one let go is still made (right first, as the walk reads them) unless
// it is a constant, which can neither fail nor act.
bool gen_tack(const xnode& v) {
    if (v.left < 0) return gen(v.right);
    auto constant = [](int x) { return C.nodes[x].kind == X_CONST || C.nodes[x].kind == X_ZERO_ONE; };
    if (v.fn == TK_LEFT_TACK) {
        if (!constant(v.right)) {
            if (!gen(v.right)) return false;
            emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_RSLT));
        }
        return gen(v.left);
    }
    if (constant(v.left)) return gen(v.right);
    unsigned s;
    if (!gen(v.right) || !take_slot(s)) return false;
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, s));
    if (!gen(v.left)) return false;
    emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_RSLT));
    emit(bc_word(BC_LOAD, BR_RSLT, false, BK_SLOT, s));
    C.slot_top--;
    return !C.fatal;
}

// Derived function x into PFUNCTION: the operator's pocket, then its
// operands (a derived left operand waits in a slot meanwhile).
bool gen_function_value(int x, bool outer);
bool gen_derived(int x, bool outer) {
    const xnode v = C.nodes[x];
    if (v.right >= 0 && (C.nodes[v.right].kind == X_DERIVED || C.nodes[v.right].kind == X_ZERO_ONE)) {
        // built only ahead (the name list had no room for it): the walk's
        diagnose(ERR_NONCE, "Unsupported construct: %s", "operator");
        return false;
    }
    // operands that are made (a derived function, a named function, a dfn)
    // wait in slots, the right one made first as the walk reads it
    // (an array operand a name holds, too: read then, as the walk reads it)
    auto made = [](int y) {
        return y >= 0 && (C.nodes[y].kind == X_DERIVED || C.nodes[y].kind == X_FNNAME || C.nodes[y].kind == X_DFN ||
                          C.nodes[y].kind == X_NAME || C.nodes[y].kind == X_ZERO_ONE);
    };
    unsigned held = 0, slot[2] = {0, 0};
    for (int side = 1; side >= 0; side--) {
        int y = side ? v.right : v.left;
        if (!made(y)) continue;
        bool value = C.nodes[y].kind == X_NAME || C.nodes[y].kind == X_ZERO_ONE;
        if (value) load_operand(BR_RSLT, y);
        else if (!gen_function_value(y, false)) return false;
        if (!take_slot(slot[side])) return false;
        emit(bc_word(BC_STORE, value ? unsigned(BR_RSLT) : 6u, false, BK_SLOT, slot[side]));
        held++;
    }
    bool named = v.fn >= TK_FIRST_NAME;
    if (v.fn == DFN_OPERATOR) {
        // the operator alone, made from its text as the walk makes it
        emit(bc_numbered(BC_OPTOS, C.nodes[v.index].index));
        named = true;
    } else if (named) {
        // a defined operator, read as the walk reads it
        unsigned k = v.fn - TK_FIRST_NAME;
        emit(bc_word(BC_LOAD, 6, true, named_operator(v.fn) == 5 ? BK_SYM_DYADIC_OP : BK_SYM_MONADIC_OP, k));
        emit(bc_numbered(BC_TOKOFF, v.pos));
    }
    emit(bc_numbered(BC_DERV, named ? 0 : v.fn));
    // where the application's errors point when they name its function
    if (outer && v.at) emit(bc_numbered(BC_TOKOFF, v.at));
    for (int side = 0; side < 2; side++) {
        int y = side ? v.right : v.left;
        if (y < 0) continue;
        unsigned r = side ? 7 : 5;
        const xnode& o = C.nodes[y];
        if (made(y)) emit(bc_word(BC_LOAD, r, false, BK_SLOT, slot[side]));
        else if (o.kind == X_CONST) emit(bc_word(BC_LOAD, r, true, BK_RAWLST, o.index));
        else emit(bc_word(BC_LOAD, r, false, BK_TOKEN, o.fn));
    }
    if (named) emit(bc_numbered(BC_DERV, 0, 1));
    C.slot_top -= held;
    return !C.fatal;
}

// Function x into PFUNCTION.
bool gen_function_value(int x, bool outer) {
    const xnode v = C.nodes[x];
    switch (v.kind) {
    case X_PRIMFN: emit(bc_word(BC_LOAD, 6, false, BK_TOKEN, v.fn)); return !C.fatal;
    case X_FNNAME:
        // read as the walk reads it, checked to be a function still
        emit(bc_word(BC_LOAD, 6, true, BK_SYM_FUNCTION, v.index));
        emit(bc_numbered(BC_TOKOFF, v.pos));
        return !C.fatal;
    case X_DFN:
        emit(bc_numbered(BC_OPTOS, v.index));
        if (v.right >= 0) emit(bc_word(BC_ARGUMENT, 0, true, BK_RAWLST, unsigned(v.right)));
        return !C.fatal;
    case X_DERIVED:
        if (static_function(x)) {
            // made once, when compiled
            int64_t k = prebuilt_derived(x);
            if (k >= 0) {
                emit(bc_word(BC_LOAD, 6, true, BK_RAWLST, unsigned(k)));
                if (outer && v.at) emit(bc_numbered(BC_TOKOFF, v.at));
                return !C.fatal;
            }
        }
        return gen_derived(x, outer);
    default:
        diagnose(ERR_NONCE, "Unsupported construct: %s", "function");
        return false;
    }
}

// Selection x of a selective target applied to the target's places in the
// walk's order (the places, then each function's left argument, right to
// left), each function inside the group; the places selected end in Rslt,
// the group's reference in slot ref. close: the group's ) token.
bool gen_selection(int x, unsigned ref, uint32_t close) {
    const xnode v = C.nodes[x];
    if (v.kind == X_NAME) {
        emit(bc_sel_open_word(v.index, ref));
        emit(bc_numbered(BC_TOKOFF, close));
        emit(bc_numbered(BC_TOKOFF, v.pos));
        return !C.fatal;
    }
    if (v.kind == X_INDEX) {
        // the parts first, as the walk reads them, then the places they select
        unsigned n = unsigned(v.right), used = 0;
        unsigned at[15];
        if (!index_parts_to_slots(v.index, n, at, used) || !gen_selection(v.left, ref, close)) return false;
        emit(bc_word(BC_LOAD, BR_LARG, false, BK_REGISTER, BR_RSLT));
        int first = C.strand_items[v.index + n - 1];
        if (first >= 0) emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, at[n - 1]));
        emit(bc_numbered(BC_BRACKETINDEX, 0, first < 0 ? 2 : 0));
        index_argument_words(v.index, n, at);
        emit(bc_numbered(BC_TOKOFF, v.pos));
        C.slot_top -= used;
        return !C.fatal;
    }
    if (!gen_selection(v.right, ref, close)) return false;
    if (v.left >= 0) {
        unsigned s;
        if (!take_slot(s)) return false;
        emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, s));
        if (!gen(v.left)) return false;
        emit(bc_word(BC_LOAD, BR_LARG, false, BK_REGISTER, BR_RSLT));
        emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, s));
        C.slot_top--;
    } else {
        emit(bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT));
    }
    unsigned fn = v.fn;
    if (v.kind == X_DCALL) {
        fn = 0;
        int64_t k = static_function(int(v.index)) ? prebuilt_derived(int(v.index)) : -1;
        const xnode& d = C.nodes[v.index];
        if (k >= 0) {
            emit(bc_word(BC_LOAD, 6, true, BK_RAWLST, unsigned(k)));
            if (d.at) emit(bc_numbered(BC_TOKOFF, d.at));
        } else if (!gen_function_value(int(v.index), true)) {
            return false;
        }
    }
    emit(bc_sel_apply_word(ref, fn));
    // a primitive given an axis fails at itself, as the walk reports it
    bool axis = v.kind == X_DCALL && C.nodes[v.index].fn == TK_AXIS;
    emit(bc_numbered(BC_TOKOFF, v.kind == X_APP ? v.pos : axis ? C.nodes[v.index].at : v.at));
    return !C.fatal;
}

// A store through the interpreter's assignment, made in the walk's order:
// the value, then an index's parts (right to left), then the target; the
// store then takes the target in Larg and the value in Rarg, and leaves
// the assignment's value in Rslt.
bool gen_store(const xnode& v) {
    if (v.order == T_IDIOM) {
        // the name's node and the value, as the walk hands them to the phrase
        if (!gen(v.right)) return false;
        emit(bc_numbered(BC_WRAP, v.index));
        emit(bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT));
        emit(bc_numbered(BC_UNWRAP, TK_IDIOM_BASE + unsigned(v.left)));
        emit(bc_numbered(BC_TOKOFF, v.pos));
        return !C.fatal;
    }
    if (v.order == T_LIST && !v.fn) {
        // (a b c)←V: each name takes its item of V (one item serves all),
        // the count checked before the first store
        unsigned n = unsigned(v.left);
        if (n > 4095) {
            diagnose(ERR_LIMIT, "Too many items in strand");
            return false;
        }
        // V waits in a slot: each store takes the argument registers
        unsigned value;
        if (!gen(v.right) || !take_slot(value)) return false;
        emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, value));
        for (unsigned i = 0; i < n; i++) {
            emit(bc_word(BC_LOAD, BR_RARG, true, BK_SLOT, value));
            emit(bc_numbered(BC_VELT, i | n << 12));
            emit(bc_numbered(BC_TOKOFF, v.pos));
            emit(bc_word(BC_STORE, BR_RSLT, false, BK_RAWSYM, unsigned(C.strand_items[v.index + n - 1 - i])));
            emit(bc_numbered(BC_TOKOFF, v.pos));
        }
        emit(bc_word(BC_LOAD, BR_NONE, false, BK_SLOT, value));
        C.slot_top--;
        return !C.fatal;
    }
    unsigned value;
    if (!gen(v.right) || !take_slot(value)) return false;
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, value));
    unsigned n = unsigned(v.left);
    if (v.order == T_INDEX) {
        unsigned used = 0;
        unsigned at[15];
        if (!index_parts_to_slots(v.index + 1, n, at, used)) return false;
        emit(bc_numbered(BC_WRAP, unsigned(C.strand_items[v.index])));
        int first = C.strand_items[v.index + n];
        if (first >= 0) emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, at[n - 1]));
        // leftval: the selection is the target's, a reference to its places
        emit(bc_numbered(BC_BRACKETINDEX, 0, (first < 0 ? 2 : 0) | 1));
        index_argument_words(v.index + 1, n, at);
        emit(bc_numbered(BC_TOKOFF, v.at));
        C.slot_top -= used;
        emit(bc_word(BC_LOAD, BR_LARG, false, BK_REGISTER, BR_RSLT));
    } else if (v.order == T_SELECT) {
        // the group closes at its ( into the reference the store takes
        unsigned ref;
        if (!take_slot(ref) || !gen_selection(int(v.index), ref, uint32_t(v.left))) return false;
        emit(bc_sel_close_word(ref));
        emit(bc_numbered(BC_TOKOFF, v.at));
        C.slot_top--;
        emit(bc_word(BC_LOAD, BR_LARG, false, BK_REGISTER, BR_RSLT));
    } else if (v.order == T_LIST) {
        // the names' own nodes joined as the walk joins the list
        emit(bc_numbered(BC_STRAND, 0));
        for (unsigned k = n; k-- > 0;)
            emit(bc_word(BC_ARGUMENT, 1, true, BK_RAWLST, unsigned(C.strand_items[v.index + k])));
        emit(bc_numbered(BC_TOKOFF, v.at));
        emit(bc_word(BC_LOAD, BR_LARG, false, BK_REGISTER, BR_RSLT));
    } else {
        emit(bc_numbered(BC_WRAP, v.index));
    }
    emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, value));
    if (v.fn) {
        // f← made once, as the walk makes it
        int f = primitive_node(v.fn);
        int d = f < 0 ? -1 : new_node(X_DERIVED);
        if (d < 0) return false;
        C.nodes[d].fn = TK_LEFT_ARROW;
        C.nodes[d].left = f;
        C.nodes[d].pos = v.pos;
        int64_t k = prebuilt_derived(d);
        if (k < 0) {
            diagnose(ERR_LIMIT, "Too many constants");
            return false;
        }
        emit(bc_word(BC_LOAD, 6, true, BK_RAWLST, unsigned(k)));
        emit(bc_numbered(BC_TOKOFF, v.pos));
    }
    emit(bc_numbered(BC_UNWRAP, v.fn ? 0 : 1));
    // a modified assignment's own errors (the target's value, the list's
    // length) point at the target, as the walk stands there; a store's at
    // the arrow
    uint32_t target = v.order == T_INDEX ? uint32_t(C.strand_items[v.index + n + 1]) : v.at;
    emit(bc_numbered(BC_TOKOFF, v.fn ? target : v.pos));
    C.slot_top--;
    return !C.fatal;
}

// The value of node x into Rslt.
bool gen(int x) {
    if (C.fatal) return false;
    const xnode v = C.nodes[x];
    switch (v.kind) {
    case X_CONST:
    case X_ZERO_ONE:
    case X_NAME: load_operand(BR_RSLT, x); return !C.fatal;
    case X_SYSVAR:
        emit(bc_numbered(BC_QUADVAR, v.index));
        emit(bc_numbered(BC_TOKOFF, v.pos));
        return !C.fatal;
    case X_QUADCONS:
        emit(bc_numbered(BC_QUADCONS, v.index));
        emit(bc_numbered(BC_TOKOFF, v.pos));
        return !C.fatal;
    case X_STRAND: {
        // each item's value is taken right to left, as the walk reads them,
        // into a slot (constants are read where they lie); the strand then
        // joins them as the walk joins its items
        unsigned n = unsigned(v.left), used = 0;
        unsigned at[MAX_SLOTS];
        for (unsigned k = 0; k < n; k++) {
            int y = C.strand_items[v.index + k];
            if (C.nodes[y].kind == X_CONST) continue;
            unsigned slot;
            if (!gen(y) || !take_slot(slot)) return false;
            emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, slot));
            at[k] = slot;
            used++;
        }
        emit(bc_numbered(BC_STRAND, 0));
        for (unsigned k = n; k-- > 0;) {
            const xnode& y = C.nodes[C.strand_items[v.index + k]];
            if (y.kind == X_CONST) emit(bc_word(BC_ARGUMENT, y.fn != TK_CONSTANT, true, BK_RAWLST, y.index));
            else emit(bc_word(BC_ARGUMENT, 1, false, BK_SLOT, at[k]));
        }
        emit(bc_numbered(BC_TOKOFF, v.pos));
        C.slot_top -= used;
        return !C.fatal;
    }
    case X_INDEX: {
        // the parts right to left into slots, then the object, as the walk
        // reads them; the first part goes in Rarg, the others follow as
        // argument words (the last first; a lone word for an elided one)
        unsigned n = unsigned(v.right), used = 0;
        unsigned at[15];
        if (!index_parts_to_slots(v.index, n, at, used)) return false;
        if (simple_operand(v.left)) {
            load_operand(BR_LARG, v.left);
        } else {
            if (!gen(v.left)) return false;
            emit(bc_word(BC_LOAD, BR_LARG, false, BK_REGISTER, BR_RSLT));
        }
        int first = C.strand_items[v.index + n - 1];
        if (first >= 0) emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, at[n - 1]));
        emit(bc_numbered(BC_BRACKETINDEX, 0, first < 0 ? 2 : 0));
        index_argument_words(v.index, n, at);
        emit(bc_numbered(BC_TOKOFF, v.pos));
        C.slot_top -= used;
        return !C.fatal;
    }
    case X_SETSYS:
        if (!gen(v.right)) return false;
        emit(bc_numbered(BC_SETQUADVAR, v.index));
        emit(bc_numbered(BC_TOKOFF, v.pos));
        return !C.fatal;
    case X_ASSIGN:
        if (!gen(v.right)) return false;
        emit(bc_word(BC_STORE, BR_RSLT, true, BK_RAWSYM, v.index));
        emit(bc_numbered(BC_TOKOFF, v.pos));
        return !C.fatal;
    case X_STORE: return gen_store(v);
    case X_NILADIC:
        // applied where its name is read, as the walk applies it
        emit(bc_word(BC_LOAD, 6, true, BK_SYM_NILADIC, v.index));
        emit(bc_numbered(BC_TOKOFF, v.pos));
        emit(bc_numbered(BC_EVAL, 0, 1 | BC_EVAL_NILADIC >> 5));
        emit(bc_numbered(BC_TOKOFF, v.pos));
        return !C.fatal;
    case X_CALL:
    case X_DCALL:
    case X_IDIOM:
    case X_APP: {
        if (v.kind == X_APP && (v.fn == TK_LEFT_TACK || v.fn == TK_RIGHT_TACK)) return gen_tack(v);
        if (v.order == LEFT_FIRST && !constant_kind(v.left) && !constant_kind(v.right)) {
            // made in the order they are written: the left one waits
            unsigned s;
            if (!gen(v.left) || !take_slot(s)) return false;
            emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, s));
            if (!gen(v.right)) return false;
            emit(bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT));
            emit(bc_word(BC_LOAD, BR_LARG, false, BK_SLOT, s));
            C.slot_top--;
        } else if (v.left < 0) {
            if (simple_operand(v.right)) {
                load_operand(BR_RARG, v.right);
            } else {
                if (!gen(v.right)) return false;
                emit(bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT));
            }
            if (v.order == SELF) emit(bc_word(BC_LOAD, BR_LARG, true, BK_REGISTER, BR_RARG));
        } else if (simple_operand(v.left)) {
            if (simple_operand(v.right)) {
                load_operand(BR_RARG, v.right);
            } else {
                if (!gen(v.right)) return false;
                emit(bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT));
            }
            load_operand(BR_LARG, v.left);
        } else {
            // the right argument waits in a slot while the left one is made
            unsigned s;
            if (!gen(v.right) || !take_slot(s)) return false;
            emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, s));
            if (!gen(v.left)) return false;
            emit(bc_word(BC_LOAD, BR_LARG, false, BK_REGISTER, BR_RSLT));
            emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, s));
            C.slot_top--;
        }
        if (v.kind == X_CALL && v.member) {
            // an outside object's member: called at once when the object
            // answers it, else its function value is applied as any other
            emit(bc_word(BC_LOAD, 6, true, BK_MEMBER, v.index));
            emit(bc_word(BC_ARGUMENT, 0, false, BK_RAWSYM, v.member - 1));
            emit(bc_numbered(BC_TOKOFF, v.pos));
        } else if (v.kind == X_CALL) {
            // the function is read as the walk reads it, after the right
            // argument; the call may leave through the machine, the line
            // going on when it returns
            emit(bc_word(BC_LOAD, 6, true, BK_SYM_FUNCTION, v.index));
            emit(bc_numbered(BC_TOKOFF, v.pos));
        }
        if (v.kind == X_DCALL) {
            // made once, when compiled: the application loads it
            int64_t k = static_function(int(v.index)) ? prebuilt_derived(int(v.index)) : -1;
            const xnode& d = C.nodes[v.index];
            if (k >= 0) {
                emit(bc_word(BC_LOAD, 6, true, BK_RAWLST, unsigned(k)));
                if (d.at) emit(bc_numbered(BC_TOKOFF, d.at));
            } else if (!gen_function_value(int(v.index), true)) {
                return false;
            }
        }
        unsigned f = v.kind == X_DCALL ? 0 : v.kind == X_IDIOM ? TK_IDIOM_BASE + v.index : v.fn;
        emit(bc_numbered(BC_EVAL, f, 1));
        emit(bc_numbered(BC_TOKOFF, v.kind == X_APP || v.kind == X_IDIOM ? v.pos : v.at));
        if (v.kind == X_IDIOM && v.at) emit(bc_numbered(BC_TOKOFF, v.at));
        return !C.fatal;
    }
    }
    return false;
}

// A condition of a keyword: its jump-when-false chained into *list.
bool condition(int lo, int hi, int* list, unsigned op = BC_JUMPFALSE) {
    // the keyword stands left of the expression: a condition's error is
    // reported at it
    uint32_t keyword_pos = C.toks[lo - 1].pos;
    if (lo > hi) {
        diagnose(ERR_SYNTAX, "Expected array-valued expression");
        return false;
    }
    C.node_count = 0;
    C.strand_count = 0;
    int x = parse(lo, hi);
    if (x < 0 || !gen(x)) return false;
    if (C.nodes[x].kind == X_ASSIGN || C.nodes[x].kind == X_SETSYS || C.nodes[x].kind == X_STORE) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "assignment in condition");
        return false;
    }
    emit(bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT));
    emit_chained(op, list);
    emit(bc_numbered(BC_TOKOFF, keyword_pos));
    return true;
}

block* innermost_loop() {
    for (unsigned i = C.depth; i-- > 0;)
        if (C.blocks[i].kind == KW_WHILE || C.blocks[i].kind == KW_REPEAT || C.blocks[i].kind == KW_FOR)
            return &C.blocks[i];
    return nullptr;
}

// The structures whose keyword lines the walk runs: :For, :Select, :Trap,
// :Hold and :With keep records (a trap, a held token, a space) on the frame.
bool walked_kind(unsigned k) { return k == KW_FOR || k == KW_SELECT || k == KW_TRAP || k == KW_HOLD || k == KW_WITH; }

// A :Leave or :Continue that would leave a structure the walk keeps a
// record for: not compiled.
bool leaves_walked_block() {
    for (unsigned i = C.depth; i-- > 0;) {
        unsigned k = C.blocks[i].kind;
        if (walked_kind(k)) return true;
        if (k == KW_WHILE || k == KW_REPEAT) return false;
    }
    return false;
}

// The same, for a line about to be read: a loop encloses the line and a
// walked structure stands between them.
bool walked_block_left() { return innermost_loop() && leaves_walked_block(); }

bool no_junk(int lo, int hi) {
    if (lo <= hi) diagnose(ERR_SYNTAX, "Junk after keyword");
    return lo > hi;
}

// A jump to line `line` (0: the exit), patched once every line has its code.
void jump_to_line(int64_t line) {
    if (line <= 0 || uint64_t(line) >= C.lines) {
        emit_chained(BC_JUMP, &C.exit_list);
        return;
    }
    if (C.fix_count >= MAX_FIXUPS) {
        diagnose(ERR_LIMIT, "Function too big");
        return;
    }
    C.fix_word[C.fix_count] = C.n;
    C.fix_line[C.fix_count++] = unsigned(line);
    emit(bc_numbered(BC_JUMP, 0));
}

bool constant_line(int lo, int hi, int64_t* line, bool* empty) {
    if (lo != hi) return false;
    const token& t = C.toks[lo];
    if (t.code == TK_ZILDE) {
        *empty = true;
        return true;
    }
    if (t.code == TK_NONE || t.code == TK_ROLL_SCALAR) {
        *line = t.code;
        *empty = false;
        return true;
    }
    if (t.code != TK_PRIMCONST) return false;
    pocket* v = as_pocket(pocket_item(C.names, C.bytes[t.pos - 1]));
    if (pocket_kind_of(v) != KIND_SIMPLE_ARRAY || pocket_rank(v) > 1) return false;
    unsigned type = pocket_type(v);
    if (type < ET_BOOLEAN || type > ET_INT32) return false;
    if (pocket_element_count(v) == 0) {
        *empty = true;
        return true;
    }
    *empty = false;
    const void* d = pocket_data(v);
    switch (type) {
    case ET_BOOLEAN: *line = (*static_cast<const uint8_t*>(d) >> 7) & 1; break;
    case ET_INT8: *line = *static_cast<const int8_t*>(d); break;
    case ET_INT16: *line = *static_cast<const int16_t*>(d); break;
    default: *line = *static_cast<const int32_t*>(d); break;
    }
    return true;
}

// Tokens lo..hi make a function: they end in one (a primitive, an operator,
// a dfn, a function's name) or in an operand of a dyadic operator, or are
// such in parentheses. ahead: before the lines are read in order, a local
// that some assignment gives a function counts as one.
bool function_expression(int lo, int hi, bool ahead) {
    if (lo > hi) return false;
    const token& t = C.toks[hi];
    if (hi - 1 >= lo && dyadic_operator(C.toks[hi - 1].code)) return true;
    if (t.code == TK_RIGHT_PAREN)
        return matching_open(hi, lo, TK_RIGHT_PAREN, TK_LEFT_PAREN) == lo && function_expression(lo + 1, hi - 1, ahead);
    if (ahead && is_name(t) && name_index(t) < 4096 && C.local[name_index(t)])
        return C.maybe_function[name_index(t)];
    return primitive_token(t) || monadic_operator(t.code) || t.code == TK_JOT || dfn_close(t) || function_name(t);
}

// name←function as a statement: the function made as the walk makes it and
// stored by the walk's assignment; the name is called from then on.
bool function_assignment(int lo, int hi) {
    const token target = C.toks[lo];
    unsigned k = name_index(target);
    if (hi == lo + 2 && C.toks[hi].code == TK_JOT) {
        diagnose(ERR_SYNTAX, "Primitive dyadic operator assignment");
        return false;
    }
    if (k >= C.name_count || name_list_constant(as_pocket(pocket_item(C.names, k)))) {
        diagnose(ERR_SYNTAX, "Invalid token");
        return false;
    }
    if (!C.local[k]) {
        diagnose(ERR_NONCE, "Non-local function assignment");
        return false;
    }
    unsigned op = dfn_operator_alone(lo + 2, hi);
    if (k >= 4096 || (op ? C.op_local[k] != op : !C.fn_local[k])) {
        // some other assignment gives it an array
        diagnose(ERR_SYNTAX, "Attempt to change nameclass on assignment");
        return false;
    }
    int pos = hi;
    int f = op ? dfn_node(pos, lo + 2, false) : parse_function(pos, lo + 2);
    if (f < 0) return false;
    if (pos != lo + 1) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "function assignment");
        return false;
    }
    if (!gen_function_value(f, true)) return false;
    emit(bc_word(BC_STORE, 6, false, BK_SYM_FUNCTION, k));
    emit(bc_numbered(BC_TOKOFF, target.pos));
    emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_RSLT));
    if (op) C.op_assigned[k] = 1;
    else C.fn_local[k] = FN_ASSIGNED;
    return !C.fatal;
}

bool statement(int lo, int hi) {
    // the tokeniser closes an :ElseIf, :Case or :CaseList expression with a
    // clause-end keyword of its own
    if (lo < hi && C.toks[hi].code == TK_KEYWORD && C.toks[hi].kw == KW_CLAUSE_END) hi--;
    if (lo > hi) return true;
    C.node_count = 0;
    C.strand_count = 0;
    const token& first = C.toks[lo];
    // a clause or a branch: what follows may be reached from elsewhere
    if (first.code == TK_KEYWORD || first.code == TK_RIGHT_ARROW) C.known_io = -1;
    if (first.code == TK_KEYWORD && !dfn_keyword(first)) {
        unsigned kw = first.kw;
        lo++;
        switch (kw) {
        case KW_IF: {
            if (C.depth >= MAX_BLOCKS) {
                diagnose(ERR_LIMIT, "Function too big");
                return false;
            }
            block& b = C.blocks[C.depth++];
            b = block{KW_IF, -1, -1, 0};
            return condition(lo, hi, &b.false_list);
        }
        case KW_ANDIF:
            if (!C.depth || C.blocks[C.depth - 1].kind != KW_IF) break;
            return condition(lo, hi, &C.blocks[C.depth - 1].false_list);
        case KW_ELSEIF: {
            if (!C.depth || C.blocks[C.depth - 1].kind != KW_IF) break;
            block& b = C.blocks[C.depth - 1];
            emit_chained(BC_JUMP, &b.end_list);
            patch_list(b.false_list, C.n);
            b.false_list = -1;
            return condition(lo, hi, &b.false_list);
        }
        case KW_ELSE: {
            if (!C.depth || C.blocks[C.depth - 1].kind != KW_IF) break;
            block& b = C.blocks[C.depth - 1];
            if (!no_junk(lo, hi)) return false;
            emit_chained(BC_JUMP, &b.end_list);
            patch_list(b.false_list, C.n);
            b.false_list = -1;
            return true;
        }
        case KW_CLAUSE_END:  // the tokeniser's end of a clause: nothing of its own
            return no_junk(lo, hi);
        case KW_WHILE: {
            if (C.depth >= MAX_BLOCKS) {
                diagnose(ERR_LIMIT, "Function too big");
                return false;
            }
            block& b = C.blocks[C.depth++];
            b = block{KW_WHILE, -1, -1, C.line_code[C.current_line]};
            if (C.line_code[C.current_line] != C.n) {
                diagnose(ERR_NONCE, "Unsupported construct: %s", ":While after a diamond");
                return false;
            }
            return condition(lo, hi, &b.end_list);
        }
        case KW_REPEAT: {
            if (C.depth >= MAX_BLOCKS) {
                diagnose(ERR_LIMIT, "Function too big");
                return false;
            }
            if (!no_junk(lo, hi)) return false;
            block& b = C.blocks[C.depth++];
            b = block{KW_REPEAT, -1, -1, C.line_code[C.current_line]};
            if (C.line_code[C.current_line] != C.n) {
                diagnose(ERR_NONCE, "Unsupported construct: %s", ":Repeat after a diamond");
                return false;
            }
            return true;
        }
        case KW_UNTIL: {
            if (!C.depth || C.blocks[C.depth - 1].kind != KW_REPEAT) break;
            block b = C.blocks[--C.depth];
            int back = -1;
            if (!condition(lo, hi, &back)) return false;
            patch_list(back, b.head);
            patch_list(b.end_list, C.n);
            return true;
        }
        case KW_ENDIF: case KW_ENDWHILE: case KW_ENDREPEAT: case KW_END: {
            if (!C.depth || !no_junk(lo, hi)) break;
            block b = C.blocks[--C.depth];
            if ((kw == KW_ENDIF && b.kind != KW_IF) || (kw == KW_ENDWHILE && b.kind != KW_WHILE) ||
                (kw == KW_ENDREPEAT && b.kind != KW_REPEAT))
                break;
            if (b.kind == KW_WHILE || b.kind == KW_REPEAT) emit(bc_numbered(BC_JUMP, b.head));
            patch_list(join_lists(b.false_list, b.end_list), C.n);
            return true;
        }
        case KW_RETURN:
            if (!no_junk(lo, hi)) return false;
            emit_chained(BC_JUMP, &C.exit_list);
            return true;
        case KW_LEAVE: {
            block* b = innermost_loop();
            if (b && leaves_walked_block()) {
                diagnose(ERR_NONCE, "Unsupported construct: %s", ":Leave out of a walked structure");
                return false;
            }
            if (!b) {
                diagnose(ERR_SYNTAX, ":Continue or :Leave not inside a loop");
                return false;
            }
            emit_chained(BC_JUMP, &b->end_list);
            return no_junk(lo, hi);
        }
        case KW_CONTINUE: {
            block* b = innermost_loop();
            if (b && leaves_walked_block()) {
                diagnose(ERR_NONCE, "Unsupported construct: %s", ":Continue out of a walked structure");
                return false;
            }
            if (!b) {
                diagnose(ERR_SYNTAX, ":Continue or :Leave not inside a loop");
                return false;
            }
            if (b->kind != KW_WHILE) break;
            emit(bc_numbered(BC_JUMP, b->head));
            return no_junk(lo, hi);
        }
        case KW_DISPOSABLE: diagnose(ERR_NONCE, "Unsupported keyword: %s", ":Disposable"); return false;
        case KW_IMPLEMENTS: diagnose(ERR_NONCE, "Unsupported keyword: %s", ":Implements"); return false;
        case KW_CLASS: case KW_INTERFACE: case KW_NAMESPACE: case KW_PROPERTY: case KW_INCLUDE: case KW_USING:
            diagnose(ERR_SYNTAX, "Invalid keyword"); return false;
        case KW_ENDDISPOSABLE: return false;  // the end of a block already refused
        default: break;
        }
        if (!C.fatal) diagnose(ERR_NONCE, "Unsupported keyword: %s", "control structure");
        return false;
    }
    if (first.code == TK_RIGHT_ARROW) {
        int64_t line;
        bool empty;
        if (lo == hi) {
            diagnose(ERR_NONCE, "Naked branch");
            return false;
        }
        if (constant_line(lo + 1, hi, &line, &empty)) {
            if (!empty) jump_to_line(line);
            return true;
        }
        int x = parse(lo + 1, hi);
        if (x < 0 || !gen(x)) return false;
        emit(bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT));
        emit(bc_numbered(BC_BRANCH, 0));
        emit(bc_numbered(BC_TOKOFF, first.pos));
        return true;
    }
    if (hi - lo >= 2 && is_name(first) && C.toks[lo + 1].code == TK_LEFT_ARROW &&
        (function_expression(lo + 2, hi, false) || dfn_operator_alone(lo + 2, hi)))
        return function_assignment(lo, hi);
    int x = parse(lo, hi);
    if (x < 0) return false;
    if (C.nodes[x].kind == X_STORE) {
        if (!gen(x)) return false;
        emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_RSLT));
        return !C.fatal;
    }
    if (C.nodes[x].kind == X_SETSYS) {
        // the value stays in Rslt after the store: let it go
        if (!gen(x)) return false;
        const xnode& v = C.nodes[x];
        if (v.index == SV_IO && constant_kind(v.right)) {
            int64_t b[15];
            unsigned count;
            if (small_int_items(constant_array(v.right), b, count) && count == 1 && (b[0] == 0 || b[0] == 1))
                C.known_io = int(b[0]);
        }
        emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_RSLT));
        return !C.fatal;
    }
    if (C.nodes[x].kind == X_APP && system_function_without_value(C.nodes[x].fn)) {
        // nothing to show: it signals, or returns with no value
        if (!gen(x)) return false;
        emit(bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_RSLT));
        return !C.fatal;
    }
    if (C.nodes[x].kind != X_ASSIGN) {
        // the interpreter shows such a value: left to it
        diagnose(ERR_NONCE, "Unsupported construct: %s", "displayed value");
        return false;
    }
    // the statement's own assignment hands its value on: nothing stays
    const xnode top = C.nodes[x];
    if (!gen(top.right)) return false;
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_RAWSYM, top.index));
    emit(bc_numbered(BC_TOKOFF, top.pos));
    return !C.fatal;
}

// A line holding :For … :In or :EndFor, :Select, :Trap, :Hold or :With, a
// :Case, :CaseList or :Else of theirs, or their end, is the walk's: it keeps
// the structure's record (a trap, a held token, a space) on the frame, where
// a suspended or interpreted run of the same call, and an error trapped in
// a compiled line, find it too. The lines between run compiled.
bool walked_line(int lo, int hi) {
    unsigned inner = C.depth ? C.blocks[C.depth - 1].kind : 255;
    bool walked_block = walked_kind(inner);
    int opened = -1, closed = 0, middle = 0, other = 0;  // opened: a keyword code
    for (int k = lo; k <= hi; k++) {
        if (C.toks[k].code != TK_KEYWORD || dfn_keyword(C.toks[k])) continue;
        unsigned kw = C.toks[k].kw;
        if (walked_kind(kw)) opened = int(kw);
        else if (kw == KW_ENDFOR || kw == KW_ENDSELECT || kw == KW_ENDTRAP || kw == KW_ENDHOLD || kw == KW_ENDWITH ||
                 (kw == KW_END && walked_block))
            closed++;
        else if (kw == KW_IN || kw == KW_INEACH || kw == KW_CASE || kw == KW_CASELIST ||
                 (kw == KW_ELSE && (inner == KW_SELECT || inner == KW_TRAP || inner == KW_HOLD)))
            middle++;
        // a :Leave or :Continue out of such a structure undoes its record
        else if ((kw == KW_CONTINUE || kw == KW_LEAVE) && walked_block_left()) middle++;
        else if (kw != KW_CLAUSE_END) other++;
    }
    if (opened < 0 && !closed && !middle) return false;
    if (other || (opened >= 0 && closed) || closed > 1) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", "control structure keywords sharing a line");
        return false;
    }
    if (opened >= 0) {
        if (C.depth >= MAX_BLOCKS) {
            diagnose(ERR_LIMIT, "Function too big");
            return false;
        }
        // a trap, a hold or a space keeps the function uncompiled; the
        // refusal is deferred, so that check mode reads the lines inside
        if (opened == KW_TRAP || opened == KW_HOLD || opened == KW_WITH) {
            diagnose(ERR_NONCE, "Unsupported keyword: %s",
                     opened == KW_TRAP ? ":Trap" : opened == KW_HOLD ? ":Hold" : ":With");
            C.fatal = 0;
        }
        C.blocks[C.depth++] = block{uint8_t(opened), -1, -1, C.n};
    } else if (closed) {
        if (!walked_block) {
            diagnose(ERR_SYNTAX, "Invalid keyword");
            return false;
        }
        C.depth--;
    } else if (!walked_block && !walked_block_left()) {
        diagnose(ERR_SYNTAX, "Invalid keyword");
        return false;
    }
    emit(bc_numbered(BC_WALK, 0));
    return true;
}

bool line(unsigned i) {
    C.current_line = i;
    C.known_io = -1;
    C.line_code[i] = C.n;
    if (!read_line_statements(i)) return false;
    int lo = 0, hi = int(C.tok_count) - 1;
    if (body_label_code(C.body, i)) {
        if (hi >= 1 && is_name(C.toks[0]) && C.toks[1].code == TK_COLON) lo = 2;
    }
    if (walked_line(lo, hi)) return true;
    if (C.fatal) return false;
    bool keywords = false;
    for (int k = lo; k <= hi; k++) keywords |= C.toks[k].code == TK_KEYWORD && !dfn_keyword(C.toks[k]);
    // what a line without keywords holds that is not compiled (a call, an
    // operator, indexing, a value to show …) is left to the walk, line and
    // all: the code made for its first statements is taken back
    unsigned n0 = C.n, diag0 = C.diag_count, fix0 = C.fix_count, slot0 = C.slot_top;
    int exit0 = C.exit_list;
    bool failed = false;
    int s = lo;
    for (int k = lo; k <= hi + 1; k++) {
        if (k == hi + 1 || C.toks[k].code == TK_DIAMOND) {
            if (!statement(s, k - 1)) {
                failed = true;
                if (!C.check || !keywords) break;
            }
            C.fatal = 0;
            s = k + 1;
        }
    }
    if (!failed) return true;
    bool limit = false;
    for (unsigned d = diag0; d < C.diag_count; d++) limit |= C.diag_error[d] == ERR_LIMIT;
    if (keywords || limit) return C.check;
    C.n = n0;
    C.slot_top = slot0;
    C.fix_count = fix0;
    C.exit_list = exit0;
    C.fatal = 0;
    // check mode reports them; they keep nothing from compiling
    if (C.check) C.soft_count += C.diag_count - diag0;
    else C.diag_count = diag0;
    emit(bc_numbered(BC_WALK, 0));
    return !C.fatal;
}

// The names of the header are the function's locals; its own name is not.
void header_names() {
    memset(C.local, 0, sizeof C.local);
    unsigned self = body_label_code(C.body, 0);
    int64_t self_index = self ? label_index_of_code(self) : -1;
    if (!read_line_tokens(0)) return;
    // the names left of the header's arrow hold the result: 2
    unsigned arrow = 0;
    for (unsigned i = 0; i < C.tok_count; i++)
        if (C.toks[i].code == TK_LEFT_ARROW) arrow = i;
    for (unsigned i = 0; i < C.tok_count; i++) {
        const token& t = C.toks[i];
        if (is_name(t) && i < arrow && name_index(t) < 4096) {
            C.local[name_index(t)] = 2;
            continue;
        }
        // the call localises them and its return restores them, compiled or
        // not (⎕TRAP and kin are refused below)
        if (is_name(t) && int64_t(name_index(t)) != self_index && name_index(t) < 4096 && !C.local[name_index(t)])
            C.local[name_index(t)] = 1;
    }
    // labels are the function's own constants
    for (unsigned i = 1; i < C.lines; i++) {
        int64_t k = label_index_of_code(body_label_code(C.body, i));
        if (k >= 0 && k < 4096) C.local[k] = 1;
    }
}

// A localised system variable compiled code cannot keep in step with the
// walk (the trap table, the session's and the error's objects).
void refuse_localised_system_variables() {
    if (!read_line_tokens(0)) return;
    for (unsigned i = 0; i < C.tok_count; i++) {
        if (C.toks[i].code != TK_SYSVAR) continue;
        unsigned id = C.bytes[C.toks[i].pos - 1];
        if (id == SV_TRAP || id == SV_SM || id == SV_SE || id == SV_DMX)
            diagnose(ERR_NONCE, "Unsupported system variable: %s", system_text(id, SYSNAME_VARIABLE));
    }
}

// The set of system variables the header line names, bit id for id.
uint32_t localised_system_variables() {
    uint32_t set = 0;
    if (!read_line_tokens(0)) return 0;
    for (unsigned i = 0; i < C.tok_count; i++) {
        if (C.toks[i].code != TK_SYSVAR) continue;
        unsigned id = C.bytes[C.toks[i].pos - 1];
        if (id < 27) set |= uint32_t(1) << id;
    }
    return set;
}

// ← or :In after a name or a list of names: they are assigned.
bool assigns_names(const token& t) {
    return t.code == TK_LEFT_ARROW || (t.code == TK_KEYWORD && (t.kw == KW_IN || t.kw == KW_INEACH));
}

// Whether the text reads a local (a header local or result name) before
// any statement assigns it, reading lines in order and each statement from
// its right end: such a function is not compiled (the walk's VALUE ERROR,
// or a value some called function gives the name, decides there).
bool reads_unassigned_local() {
    static uint8_t set[4096];
    memset(set, 0, sizeof set);
    if (!read_line_tokens(0)) return false;
    unsigned self = body_label_code(C.body, 0);
    int64_t self_index = self ? label_index_of_code(self) : -1;
    bool declared = false;
    for (unsigned i = 0; i < C.tok_count; i++) {
        const token& t = C.toks[i];
        declared |= t.code == TK_SEMICOLON;
        // the arguments hold values on entry
        if (is_name(t) && !declared && name_index(t) < 4096 && C.local[name_index(t)] == 1 &&
            int64_t(name_index(t)) != self_index)
            set[name_index(t)] = 1;
    }
    for (unsigned i = 1; i < C.lines; i++) {
        int64_t k = label_index_of_code(body_label_code(C.body, i));
        if (k >= 0 && k < 4096) set[k] = 1;
    }
    for (unsigned i = 1; i < C.lines; i++) {
        C.current_line = i;
        if (!read_line_statements(i)) return false;
        int n = int(C.tok_count), s = 0, depth = 0;
        for (int e = 0; e <= n; e++) {
            if (e < n) {
                // a dfn's diamonds are its own
                if (dfn_open(C.toks[e])) depth++;
                else if (dfn_close(C.toks[e])) depth--;
                if (C.toks[e].code != TK_DIAMOND || depth > 0) continue;
            }
            for (int k = e - 1; k >= s; k--) {
                const token& t = C.toks[k];
                if (dfn_close(t)) {
                    // a dfn's names are its own
                    for (int d = 0; k >= s; k--) {
                        if (dfn_close(C.toks[k])) d++;
                        else if (dfn_open(C.toks[k]) && --d == 0) break;
                    }
                    continue;
                }
                if (!is_name(t) || name_index(t) >= 4096 || !C.local[name_index(t)]) continue;
                unsigned x = name_index(t);
                // a plain target, a name of a target list, a :For variable
                bool target = k + 1 < e && assigns_names(C.toks[k + 1]);
                if (!target) {
                    int a = k, b = k;
                    while (a > s && is_name(C.toks[a - 1])) a--;
                    while (b + 1 < e && is_name(C.toks[b + 1])) b++;
                    target = a > s && C.toks[a - 1].code == TK_LEFT_PAREN && b + 2 < e &&
                             C.toks[b + 1].code == TK_RIGHT_PAREN && assigns_names(C.toks[b + 2]);
                    // :For A B :In
                    target |= b + 1 < e && C.toks[b + 1].code == TK_KEYWORD && assigns_names(C.toks[b + 1]);
                }
                if (target) set[x] = 1;
                else if (!set[x]) {
                    diagnose(ERR_NONCE, C.check ? "Undefined name: %s" : "Undefined name", name_text(x));
                    return true;
                }
            }
            s = e + 1;
        }
    }
    return false;
}

// Whether the tokens lo..hi may make a function (not an array): they end
// in a function, an operator, a dfn, a name not local, or an operand of a
// dyadic operator.
bool may_be_function(int lo, int hi) {
    if (lo > hi) return false;
    const token& t = C.toks[hi];
    if (t.code == TK_RIGHT_PAREN) {
        int open = matching_open(hi, lo, TK_RIGHT_PAREN, TK_LEFT_PAREN);
        if (open < 0) return true;
        if (may_be_function(open + 1, hi - 1)) return true;
        return open - 1 >= lo && dyadic_operator(C.toks[open - 1].code);
    }
    if (t.code == TK_RIGHT_BRACKET) return false;
    if (is_name(t)) {
        unsigned k = name_index(t);
        if (k < C.name_count && name_list_constant(as_pocket(pocket_item(C.names, k)))) return false;
        bool array = false;
        if (k < 4096 && !C.local[k] && C.name_source) {
            // the name source vouches for an array (checked at every read)
            // or a niladic function, applied where it is read
            pocket* e = as_pocket(pocket_item(C.names, k));
            unsigned c = source_class(k, e);
            array = c == NC_VARIABLE || c == NC_NAMESPACE || source_function_class(k, e) == 3;
        }
        if (!array && (k >= 4096 || !C.local[k] || C.maybe_function[k])) return true;
    } else if (!operand_end(t)) {
        return true;
    }
    return hi - 1 >= lo && dyadic_operator(C.toks[hi - 1].code);
}

// Walks the assignment targets among the locals marked in marks: a local
// seeded with the mark value, its arguments' marks cleared (the header's
// names right of its arrow, before its locals), then visit(a, start, k, next,
// target) for every marked name token a of each statement start..k-1 of the
// body, next the token after it and target whether the statement assigns it.
template <class Visit>
void survey_local_targets(uint8_t* marks, uint8_t seed, Visit visit) {
    bool any = false;
    for (unsigned k = 0; k < 4096 && k < C.name_count; k++)
        if (C.maybe_function[k] && C.local[k] == 1) marks[k] = seed, any = true;
    if (!any || !read_line_tokens(0)) return;
    unsigned arrow = 0;
    for (unsigned i = 0; i < C.tok_count; i++)
        if (C.toks[i].code == TK_LEFT_ARROW) arrow = i + 1;
    for (unsigned i = arrow; i < C.tok_count && C.toks[i].code != TK_SEMICOLON; i++)
        if (is_name(C.toks[i]) && name_index(C.toks[i]) < 4096) marks[name_index(C.toks[i])] = 0;
    for (unsigned i = 1; i < C.lines; i++) {
        if (!read_line_statements(i)) continue;
        int start = 0;
        for (int k = 0; k <= int(C.tok_count); k++) {
            if (k < int(C.tok_count) && C.toks[k].code != TK_DIAMOND) continue;
            for (int a = start; a < k; a++) {
                const token& t = C.toks[a];
                if (!is_name(t) || name_index(t) >= 4096 || !marks[name_index(t)]) continue;
                unsigned next = a + 1 < k ? unsigned(C.toks[a + 1].code) : unsigned(TK_DIAMOND);
                bool target = next == TK_LEFT_ARROW || next == TK_AXIS || next == TK_RIGHT_PAREN ||
                              (a + 2 < k && C.toks[a + 2].code == TK_LEFT_ARROW);
                visit(a, start, k, next, target);
            }
            start = k + 1;
        }
    }
}

// Of those, the locals every assignment gives a function (not an argument
// or result, never assigned an array, indexed or modified): their reads
// after the first assignment are calls.
void find_function_only_locals() {
    memset(C.fn_local, 0, sizeof C.fn_local);
    survey_local_targets(C.fn_local, FN_LOCAL, [](int a, int start, int k, unsigned next, bool target) {
        bool plain = next == TK_LEFT_ARROW && a == start && function_expression(a + 2, k - 1, true);
        if (target && !plain) C.fn_local[name_index(C.toks[a])] = 0;
    });
}

// Tokens lo..hi are one dfn operator, {…} alone: 4 monadic, 5 dyadic, 0 not.
unsigned dfn_operator_alone(int lo, int hi) {
    return lo < hi && dfn_open_at(hi, lo) == lo ? dfn_operator_close(C.toks[hi]) : 0;
}

// Of the locals some assignment may give a function, those every
// assignment gives a dfn operator of one valence written there (h←{⍺⍺ ⍵},
// not an argument): read as that operator once it is made.
void find_operator_locals() {
    memset(C.op_local, 0, sizeof C.op_local);
    memset(C.op_assigned, 0, sizeof C.op_assigned);
    survey_local_targets(C.op_local, 255, [](int a, int start, int k, unsigned next, bool target) {
        unsigned kind = next == TK_LEFT_ARROW && a == start ? dfn_operator_alone(a + 2, k - 1) : 0;
        uint8_t& c = C.op_local[name_index(C.toks[a])];
        if (target) c = kind && (c == 255 || c == kind) ? uint8_t(kind) : 0;
    });
    // never given an operator
    for (unsigned k = 0; k < 4096; k++)
        if (C.op_local[k] == 255) C.op_local[k] = 0;
}

// The locals that some statement may give a function (f←+/, f←{…},
// f←g): compiled lines read them as arrays, so those lines are the walk's.
void find_function_locals() {
    memset(C.maybe_function, 0, sizeof C.maybe_function);
    unsigned diag0 = C.diag_count;
    for (int round = 0; round < 2; round++)
        for (unsigned i = 1; i < C.lines; i++) {
            if (!read_line_statements(i)) continue;
            int start = 0;
            for (int k = 0; k <= int(C.tok_count); k++) {
                if (k < int(C.tok_count) && C.toks[k].code != TK_DIAMOND) continue;
                for (int a = start; a + 1 < k; a++) {
                    if (C.toks[a + 1].code != TK_LEFT_ARROW || !is_name(C.toks[a])) continue;
                    unsigned n = name_index(C.toks[a]);
                    if (n < 4096 && C.local[n] && may_be_function(a + 2, k - 1)) C.maybe_function[n] = 1;
                }
                start = k + 1;
            }
        }
    C.diag_count = diag0;
    C.fatal = 0;
    find_function_only_locals();
    find_operator_locals();
}

// The function's constants as the value passes read them.
bool constant_int(unsigned k, int32_t& v) {
    if (k >= C.name_count) return false;
    pocket* e = as_pocket(pocket_item(C.names, k));
    if (!name_list_constant(e) || pocket_kind_of(e) != KIND_SIMPLE_ARRAY || pocket_rank(e) != 0) return false;
    const void* d = pocket_data(e);
    switch (pocket_type(e)) {
    case ET_BOOLEAN: v = (*static_cast<const uint8_t*>(d) >> 7) & 1; return true;
    case ET_INT8: v = *static_cast<const int8_t*>(d); return true;
    case ET_INT16: v = *static_cast<const int16_t*>(d); return true;
    case ET_INT32: v = *static_cast<const int32_t*>(d); return true;
    default: return false;
    }
}
// A constant of the type a scalar step's integer answer gets: the smallest
// integer type (0 and 1 are left alone: the step may answer the shared ones).
int constant_like_answer(int32_t v) {
    if (v == 0 || v == 1) return -1;
    unsigned type = v < -32768 || v > 32767 ? ET_INT32 : v < -128 || v > 127 ? ET_INT16 : ET_INT8;
    for (unsigned k = 0; k < C.name_count && k < (1u << 19); k++) {
        pocket* e = as_pocket(pocket_item(C.names, k));
        int32_t c;
        if (name_list_constant(e) && pocket_type(e) == type && constant_int(k, c) && c == v) return int(k);
    }
    return -1;
}

// The return reads the result names only.
bool result_local(unsigned k) { return k >= 4096 || C.local[k] == 2; }

// A character vector of the UTF-8 text.
pocket* utf8_text_array(const char* s) {
    char16_t chars[100];
    unsigned n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p && n < 100;) {
        unsigned c = *p++;
        if (c >= 0xE0 && p[0] && p[1]) {
            c = (c & 15) << 12 | (p[0] & 63u) << 6 | (p[1] & 63u);
            p += 2;
        } else if (c >= 0xC0 && p[0]) {
            c = (c & 31) << 6 | (p[0] & 63u);
            p++;
        }
        chars[n++] = char16_t(c);
    }
    if (!n) return narrow_string_array("");
    pocket* v = pocket_alloc(ET_WCHAR16, 1, n);
    memcpy(pocket_data(v), chars, n * sizeof(char16_t));
    squeeze_array(v);
    return v;
}

void diagnostics_matrix() {
    release_register(Rslt);
    if (!C.diag_count) return;
    pocket* m = pocket_alloc_matrix(ET_NESTED, C.diag_count, 4);
    memset(pocket_data(m), 0, C.diag_count * 4 * sizeof(word));
    Rslt.pocket = as_word(m);
    for (unsigned i = 0; i < C.diag_count; i++) {
        pocket* cells[3] = {scalar_int_array(C.diag_error[i]), nullptr, nullptr};
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[4 * i] = as_word(cells[0]);
        cells[1] = scalar_int_array(int32_t(C.diag_line[i]));
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[4 * i + 1] = as_word(cells[1]);
        cells[2] = scalar_int_array(0);
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[4 * i + 2] = as_word(cells[2]);
        pocket* text = utf8_text_array(C.diag_text[i]);
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[4 * i + 3] = as_word(text);
    }
}

// Set while a compilation runs: a request made meanwhile is refused.
int compiling = 0;

// The constants folding added go to the end of the name list: a new list,
// so that a frame still holding the old one (a suspended or running call)
// keeps every entry it reads; the compiled code reads the record's.
void append_added_constants() {
    uint64_t n = name_list_count(C.names), e = name_list_count(as_pocket(C.added.pocket));
    pocket* list = reinterpret_cast<pocket*>(getspace(3 + n + e));
    refresh_function();
    list->ref_count = 1;
    list->flags = (C.names->flags & ~uint64_t(0xFFF0)) | (n + e) << 4;
    for (uint64_t k = 0; k < n; k++) {
        word w = pocket_item(C.names, k);
        if (is_pocket_word(w)) add_ref(as_pocket(w));
        pocket_item(list, k) = w;
    }
    pocket* added = as_pocket(C.added.pocket);
    for (uint64_t k = 0; k < e; k++) pocket_item(list, n + k) = as_word(add_ref(as_pocket(pocket_item(added, k))));
    pocket* fn = as_pocket(C.hold->pocket);
    release_slot(&pword(fn, FR_NAME_LIST));
    pword(fn, FR_NAME_LIST) = as_word(list);
    refresh_function();
}

void compile_tradfn(temps_node* hold, int check, int source, temps_node* values) {
    C.hold = hold;
    pocket* fn = as_pocket(hold->pocket);
    C.body = record_body(fn);
    C.names = record_name_list(fn);
    C.bytes = body_bytes(C.body);
    C.lines = body_line_count(C.body);
    C.name_count = name_list_count(C.names);
    C.check = check;
    C.name_source = source;
    C.fatal = 0;
    C.selecting = 0;
    C.diag_count = 0;
    C.soft_count = 0;
    C.n = 0;
    C.depth = 0;
    C.slots = C.slot_top = 0;
    C.fix_count = 0;
    C.exit_list = -1;
    C.current_line = 0;
    uint32_t h = record_header_flags(fn);
    if (h & (HF_LEFT_OPERAND | HF_RIGHT_OPERAND)) diagnose(ERR_NONCE, "Unsupported construct: %s", "operator");
    if (C.lines > 4095) diagnose(ERR_LIMIT, "Function too big");
    if (C.diag_count && !check) return;
    header_names();
    refuse_localised_system_variables();
    if (C.diag_count && !check) return;
    C.fatal = 0;
    if (reads_unassigned_local()) return;
    C.fatal = 0;
    C.current_line = 0;
    find_function_locals();
    if (source == BC_SOURCE_SPACE) {
        // the namespace's functions run before the compiler holds anything
        bc_source_gather(hold, C.local, values, FR_NAME_LIST);
        refresh_function();
    }
    emit(BC_VERSION);
    // the system variables the header localises, one slot each for the
    // values saved on entry; the compiler's own slots follow
    uint32_t localised = localised_system_variables();
    C.slots = C.slot_top = unsigned(__builtin_popcount(localised));
    emit(BC_HDR_SYSVARS | localised << 5);
    unsigned slots_word = C.n;
    emit(bc_numbered(BC_HDR_SLOTS, 0));
    emit(bc_numbered(BC_HDR_USLOTS, 0));
    for (unsigned i = 1; i < C.lines; i++)
        if (!line(i) && !check) return;
    if (C.depth && C.diag_count == C.soft_count) {
        C.current_line = C.lines - 1;
        diagnose(ERR_SYNTAX, "Invalid keyword");
    }
    if (C.diag_count > C.soft_count) return;
    patch_list(C.exit_list, C.n);
    C.line_code[0] = C.n;
    emit(bc_numbered(BC_RET, 0));
    for (unsigned k = 0; k < C.fix_count; k++)
        C.code[C.fix_word[k]] = bc_numbered(BC_JUMP, C.line_code[C.fix_line[k]]);
    // the passes in their order, before the table: what never runs, jumps
    // that change nothing, constants forwarded and folded, unread
    // assignments and values let go, linked jumps
    const bc_constant_source constants{constant_int, constant_like_answer, result_local};
    bc_run_passes(C.code, C.n, slots_word + 2, C.line_code, C.lines, &constants);
    // the line-target table: where each line's code starts
    unsigned table = C.n;
    for (unsigned i = 0; i < C.lines; i++) emit(bc_numbered(BC_TARGET, C.line_code[i]));
    for (unsigned k = 0; k < table; k++)
        if (bc_op(C.code[k]) == BC_BRANCH) C.code[k] = bc_numbered(BC_BRANCH, table);
    if (C.diag_count > C.soft_count) return;
    if (is_pocket_word(C.added.pocket)) append_added_constants();
    C.code[slots_word] = bc_numbered(BC_HDR_SLOTS, C.slots);
    pocket* v = vector_alloc_unsqueezable(ET_INT32, C.n);
    memcpy(pocket_data(v), C.code, C.n * sizeof(uint32_t));
    v->flags |= FLAG_SQUEEZED;
    fn = as_pocket(hold->pocket);
    release_slot(&pword(fn, FR_BYTECODE));
    pword(fn, FR_BYTECODE) = as_word(v);
}

}  // namespace

unsigned compile_mode() { return unsigned(root_slot(RS_OPTION_WORD_BC) >> 1) & 7; }
void set_compile_mode(unsigned mode) {
    root_slot(RS_OPTION_WORD_BC) = (root_slot(RS_OPTION_WORD_BC) & ~word(14)) | word(mode & 7) << 1;
}

pocket* bc_compiled_form(pocket* fn) {
    if (is_dfn_pocket(as_word(fn))) return bc_dfn_form(fn);
    if (!is_function_record(fn)) return nullptr;
    word v = pword(fn, FR_BYTECODE);
    if (!is_pocket_word(v)) return nullptr;
    pocket* b = as_pocket(v);
    if (pocket_type(b) != ET_INT32 || pocket_element_count(b) < 5 ||
        static_cast<int32_t*>(pocket_data(b))[0] != BC_VERSION) {
        release_slot(&pword(fn, FR_BYTECODE));
        return nullptr;
    }
    return b;
}

void bc_discard(pocket* fn) {
    if (is_dfn_pocket(as_word(fn))) bc_dfn_discard(fn);
    else if (is_function_record(fn)) release_slot(&pword(fn, FR_BYTECODE));
}

namespace {

// A dfn or dfn operator; an operator named by 400⌶ is compiled for
// function operands.
void compile_dfn_record(temps_node* hold, int check, unsigned classes, int source) {
    C.diag_count = 0;
    C.current_line = 0;
    temps_node values;  // what a namespace as name source gave
    temps_push(&values, nullptr);
    // the namespace's functions run before the compiler holds anything
    if (source == BC_SOURCE_SPACE) bc_dfn_source_gather(hold, &values);
    const char* why = bc_compile_dfn(hold, classes, source == BC_SOURCE_SPACE);
    temps_pop(&values);
    release_slot(&values.pocket);
    if (why && check) diagnose(bc_dfn_diagnostic_error(why), why);
}

}  // namespace

void bc_compile(pocket* fn, int check, int source) {
    if (check) release_register(Rslt);
    bool dfn = is_dfn_pocket(as_word(fn));
    if ((!dfn && !is_function_record(fn)) || compiling) return;
    if (bc_compiled_form(fn) && !check) return;
    compiling = 1;
    temps_node hold;
    temps_push(&hold, add_ref(fn));
    // an error of the workspace (WS FULL) abandons the compilation: the flag
    // must not stay set
    error_hook_fn before = one_shot_error_hook;
    one_shot_error_hook = [](uint32_t) { compiling = 0; };
    if (bc_compiled_form(as_pocket(hold.pocket))) C.diag_count = 0;
    else if (dfn) compile_dfn_record(&hold, check, 3, source);
    else {
        temps_push(&C.added, nullptr);
        temps_node values;  // what a namespace as name source gave
        temps_push(&values, nullptr);
        compile_tradfn(&hold, check, source, &values);
        temps_pop(&values);
        release_slot(&values.pocket);
        temps_pop(&C.added);
        release_slot(&C.added.pocket);
    }
    one_shot_error_hook = before;
    compiling = 0;
    if (check) diagnostics_matrix();
    temps_pop(&hold);
    release_slot(&hold.pocket);
}

void bc_dfn_operator_call_hook(pocket* derived) {
    word op = tp_word(as_word(derived), TP_CODE);
    if (!is_dfn_pocket(op) || compiling || bc_dfn_form(as_pocket(op))) return;
    unsigned classes = 0;
    word l = tp_word(as_word(derived), TP_LEFT), r = tp_word(as_word(derived), TP_RIGHT);
    if (!is_pocket_word(l) || !pocket_is_array(as_pocket(l))) classes |= 1;
    if (!is_pocket_word(r) || !pocket_is_array(as_pocket(r))) classes |= 2;
    compiling = 1;
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(op)));
    error_hook_fn before = one_shot_error_hook;
    one_shot_error_hook = [](uint32_t) { compiling = 0; };
    bc_compile_dfn(&hold, classes);
    one_shot_error_hook = before;
    compiling = 0;
    temps_pop(&hold);
    release_slot(&hold.pocket);
}

// Compiles a function fixed from text when the compile mode asks for it.
static void compile_on_fix(word* record) {
    if (!is_pocket_word(*record)) return;
    // dfns fixed from text compile with the dfns made as the code runs
    if (!(compile_mode() & (is_dfn_pocket(*record) ? 4 : 1))) return;
    bc_compile(as_pocket(*record), 0, 0);
}
static const int fix_hook_installed = (function_fixed_hook = compile_on_fix, 0);
