// The compiler of traditional functions: reading operands, functions, indexes and values
// of a statement into expression nodes.
#include "bc_fnvalues.h"
#include "bc_namesource.h"
#include "bc_sysnames.h"
#include "error.h"
#include "bc_idiom.h"
#include "names.h"
#include "sysnames.h"
#include "compile_fn_state.h"

namespace fn_compiler {

int parse(int lo, int hi);
int parse_operand(int& pos, int lo);

// A name outside the function that the name source says is a defined
// function or dfn taking a right argument: compiled as a call of it. Its
// class is checked again each time the call runs.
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
bool monadic_operator(unsigned c) { return primitive_monadic_operator(c) || named_operator(c) == 4; }
bool dyadic_operator(unsigned c) { return primitive_dyadic_operator(c) || named_operator(c) == 5; }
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
    return matching_bracket(pos, lo, -1, [=](int i) { return C.toks[i].code == close ? 1 : C.toks[i].code == open ? -1 : 0; });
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
int dfn_node(int& pos, int lo, bool unit) {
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

// A derived function node: op bound to left and right (-1 none), its
// errors at the operator's token at unless the caller says otherwise.
int derived_of(unsigned op, int left, int right, uint32_t at) {
    int x = new_node(X_DERIVED);
    if (x < 0) return -1;
    C.nodes[x].fn = uint8_t(op);
    C.nodes[x].left = left;
    C.nodes[x].right = right;
    C.nodes[x].pos = at;
    C.nodes[x].at = at;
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
    int x = derived_of(DFN_OPERATOR, left, right, at);
    if (x >= 0) C.nodes[x].index = uint32_t(op);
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
        int x = derived_of(op, left, right, at);
        if (x < 0) return -1;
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
        int x = derived_of(op, left, right, at);
        if (x < 0) return -1;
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
        return derived_of(t.code, left, -1, t.pos);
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
    int open = matching_open(pos, lo, TK_RIGHT_BRACKET, TK_AXIS);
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
        int open = matching_open(pos, lo, TK_RIGHT_PAREN, TK_LEFT_PAREN);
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

}  // namespace fn_compiler
