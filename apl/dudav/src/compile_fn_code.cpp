// The compiler of traditional functions: the bytecode words written from the expression
// nodes, and the control structures, statements and lines.
#include "bc_selassign.h"
#include "bcdfn.h"
#include "bc_sysnames.h"
#include "error.h"
#include "fnbody.h"
#include "sysvars.h"
#include "display.h"
#include "compile_fn_state.h"

namespace fn_compiler {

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

// first is made and waits in a slot while second is made; then second's value
// goes to into_second and first's to into_first
bool gen_pair(int first, int second, unsigned into_first, unsigned into_second) {
    unsigned s;
    if (!gen(first) || !take_slot(s)) return false;
    emit(bc_word(BC_STORE, BR_RSLT, false, BK_SLOT, s));
    if (!gen(second)) return false;
    emit(bc_word(BC_LOAD, into_second, false, BK_REGISTER, BR_RSLT));
    emit(bc_word(BC_LOAD, into_first, false, BK_SLOT, s));
    C.slot_top--;
    return true;
}

// The right argument into its register: read in place when it is simple
bool gen_right_argument(int x) {
    if (simple_operand(x)) {
        load_operand(BR_RARG, x);
        return true;
    }
    if (!gen(x)) return false;
    emit(bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT));
    return true;
}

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

// X[…] of the object in Larg by the parts in their slots, the walk's errors
// at the index's token; the parts' slots are given back.
bool bracket_index_words(const xnode& v, const unsigned* at, unsigned used) {
    unsigned n = unsigned(v.right);
    int first = C.strand_items[v.index + n - 1];
    if (first >= 0) emit(bc_word(BC_LOAD, BR_RARG, false, BK_SLOT, at[n - 1]));
    emit(bc_numbered(BC_BRACKETINDEX, 0, first < 0 ? 2 : 0));
    index_argument_words(v.index, n, at);
    emit(bc_numbered(BC_TOKOFF, v.pos));
    C.slot_top -= used;
    return !C.fatal;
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
    if (!gen_pair(v.right, v.left, BR_RSLT, BR_NONE)) return false;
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
        return bracket_index_words(v, at, used);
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
        return bracket_index_words(v, at, used);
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
            if (!gen_pair(v.left, v.right, BR_LARG, BR_RARG)) return false;
        } else if (v.left < 0) {
            if (!gen_right_argument(v.right)) return false;
            if (v.order == SELF) emit(bc_word(BC_LOAD, BR_LARG, true, BK_REGISTER, BR_RARG));
        } else if (simple_operand(v.left)) {
            if (!gen_right_argument(v.right)) return false;
            load_operand(BR_LARG, v.left);
        } else {
            // the right argument waits in a slot while the left one is made
            if (!gen_pair(v.right, v.left, BR_RARG, BR_LARG)) return false;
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

// The loop a :Leave or :Continue acts on; none (the reason diagnosed) when
// there is no loop, or the jump would leave a structure the walk runs.
block* loop_left(const char* walked) {
    block* b = innermost_loop();
    if (b && leaves_walked_block()) {
        diagnose(ERR_NONCE, "Unsupported construct: %s", walked);
        return nullptr;
    }
    if (!b) diagnose(ERR_SYNTAX, ":Continue or :Leave not inside a loop");
    return b;
}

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
    *line = element_as_integer(v, type, 0);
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
            block* b = loop_left(":Leave out of a walked structure");
            if (!b) return false;
            emit_chained(BC_JUMP, &b->end_list);
            return no_junk(lo, hi);
        }
        case KW_CONTINUE: {
            block* b = loop_left(":Continue out of a walked structure");
            if (!b) return false;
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

}  // namespace fn_compiler
