// The compiler of traditional functions: derived functions of primitives rewritten into
// the calls they stand for, stores, selective assignment and the statement's tree.
#include <cstring>
#include "bc_namesource.h"
#include "bc_sysnames.h"
#include "error.h"
#include "bc_member.h"
#include "sysvars.h"
#include "sysnames.h"
#include "rewrite_rules.h"
#include "selassign.h"
#include "compile_fn_state.h"

namespace fn_compiler {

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

}  // namespace fn_compiler
