// Operand binding while the walk reads right to left: an operator's right
// operand is known when the operator is read, its left operand only when the
// next item arrives. Derived functions are chains of token pockets linked
// through their left slots; also function trains and f[k].
#include "op.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "nspath.h"
#include "names.h"
#include "tokens.h"
#include "si.h"
#include "dfn.h"

namespace {

constexpr int MSG_MISSING_RIGHT = 44;

inline bool incomplete_pocket(word w) {
    return is_token_pocket(w) && !(as_pocket(w)->flags & TP_CLOSED_FLAG);
}

// The walk's place in the chain, so that a long line of operators costs one
// step per operator rather than a walk from PFUNCTION each time. It holds
// while PFUNCTION is still its head and no token pocket was freed, nor the
// heap moved or replaced since: the chain then only grew at its end. Within
// it every pocket from the head to the tail is incomplete and unshared. A
// train rebuilt in place (a fork made of an atop) keeps its head but not its
// chain: making one forgets the cursor, and the tail must still hang from
// the pocket walked before it.
struct chain_cursor {
    word head = 0;
    word tail = 0;         // the deepest pocket walked; 0 for none
    word parent = 0;       // the pocket whose left slot holds the tail; 0 for PFUNCTION
    word determining = 0;  // the deepest one that settles the binding flag
    unsigned depth = 0;
    uint64_t code_epoch = 0, chain_epoch = 0;
};
chain_cursor cursor;
// Cursors of chains set aside while another is read (an operand in
// parentheses): each is taken up again when its chain comes back as
// PFUNCTION, on the same terms as the cursor itself.
constexpr unsigned SAVED_CURSORS = 8;  // tuned: nesting of parentheses served
chain_cursor saved_cursors[SAVED_CURSORS];
unsigned saved_next = 0;

bool determines_binding(word w) {
    pocket* p = as_pocket(w);
    if (p->flags & TP_TRAIN_FLAG) return false;
    word c = pword(p, TP_CODE);
    return c == 69 || is_space_bound_function(c) || c == 83 || c == 84;
}

void cursor_restart() {
    cursor = chain_cursor{};
    cursor.head = PFUNCTION;
    cursor.code_epoch = g_code_epoch;
    cursor.chain_epoch = g_chain_epoch;
}

inline bool unshared_incomplete(word w) { return incomplete_pocket(w) && as_pocket(w)->ref_count <= 1; }

bool cursor_holds() {
    if (cursor.head != PFUNCTION || cursor.code_epoch != g_code_epoch || cursor.chain_epoch != g_chain_epoch)
        return false;
    if (!cursor.tail) return true;
    if (!unshared_incomplete(cursor.head) || !unshared_incomplete(cursor.tail)) return false;
    if (!cursor.parent) return PFUNCTION == cursor.tail;
    return unshared_incomplete(cursor.parent) && tp_word(cursor.parent, TP_LEFT) == cursor.tail;
}

void forget_saved_cursors() {
    for (chain_cursor& c : saved_cursors) c = chain_cursor{};
}

void cursor_check() {
    if (cursor_holds()) return;
    bool fresh = cursor.code_epoch == g_code_epoch && cursor.chain_epoch == g_chain_epoch;
    if (!fresh) forget_saved_cursors();
    if (fresh && cursor.tail && cursor.head != PFUNCTION) {
        saved_cursors[saved_next] = cursor;
        saved_next = (saved_next + 1) % SAVED_CURSORS;
    }
    if (PFUNCTION)
        for (chain_cursor& c : saved_cursors)
            if (c.head == PFUNCTION) {
                cursor = c;
                c = chain_cursor{};
                if (cursor_holds()) return;
            }
    cursor_restart();
}

// One step deeper, onto w, which the end slot holds.
inline void cursor_advance(word w) {
    cursor.parent = cursor.tail;
    cursor.tail = w;
    if (determines_binding(w)) cursor.determining = w;
    cursor.depth++;
}

inline word* cursor_end_slot() { return cursor.tail ? &tp_word(cursor.tail, TP_LEFT) : &PFUNCTION; }

// Walks on from the cursor to the chain's end, copying every shared pocket
// on the way (a copy allocates: the walk then starts again if the heap
// moved). Returns the end slot, good until the next allocation.
word* unshared_chain_end() {
    g_token_link_epoch++;  // the chain is about to change
    cursor_check();
    for (;;) {
        word* slot = cursor_end_slot();
        word w = *slot;
        if (!incomplete_pocket(w)) return slot;
        if (as_pocket(w)->ref_count > 1) {
            temps_node hold;
            temps_push(&hold, token_pocket_new(0));
            pocket* q = as_pocket(hold.pocket);
            temps_pop(&hold);
            if (cursor.code_epoch != g_code_epoch) {
                // the heap moved: walk again from the head to the same depth
                unsigned depth = cursor.depth;
                cursor_restart();
                while (cursor.depth < depth) cursor_advance(*cursor_end_slot());
                slot = cursor_end_slot();
            }
            token_pocket_take_copy(q, as_pocket(*slot));
            *slot = as_word(q);
            w = *slot;
            if (slot == &PFUNCTION) cursor.head = w;
        }
        as_pocket(w)->flags &= ~TP_BOUND_FLAG;  // its chain is about to change
        cursor_advance(w);
    }
}

// The end of the chain: the slot reached from PFUNCTION through the left
// slots of incomplete pockets. Nothing is copied and nothing allocated: the
// address is good until the next allocation. The cursor moves on only over
// unshared pockets.
word* chain_end_slot() {
    cursor_check();
    word* slot = cursor_end_slot();
    for (;;) {
        word w = *slot;
        if (!incomplete_pocket(w)) return slot;
        if (as_pocket(w)->ref_count > 1) break;
        cursor_advance(w);
        slot = &tp_word(w, TP_LEFT);
    }
    while (incomplete_pocket(*slot)) slot = &tp_word(*slot, TP_LEFT);
    return slot;
}

// The innermost incomplete pocket, or 0 when PFUNCTION is not an incomplete
// pocket.
word innermost_pocket() {
    unshared_chain_end();
    return cursor.tail;
}

void unshare_chain() { unshared_chain_end(); }

inline bool slash_or_arrow(word c) { return (c >= TK_SLASH && c <= TK_SLOPE_BAR) || c == TK_LEFT_ARROW; }
inline bool no_next_token() { return next_token_register == 0 || next_token_register == TK_EOL; }

[[noreturn]] void resume(int code) { fast_longjmp(executor_resume, code); }

// f←+/ and its kin: the function is the statement's value, assigned by ←.
[[noreturn]] void function_assignment(int statement_code) {
    word f = PFUNCTION;
    if (f < SMALL_CODE_LIMIT) {
        // a primitive travels as a value in a wrapper
        pocket* w = token_pocket_new(0);
        pword(w, TP_LEFT) = PFUNCTION;
        f = as_word(w);
    }
    if (is_token_pocket(f)) as_pocket(f)->flags |= TP_CLOSED_FLAG;
    // an operator without operands (op←¨) names an operator
    bool bare_operator = (is_token_pocket(f) && tp_word(f, TP_CODE) != 0 && !tp_word(f, TP_LEFT) && !tp_word(f, TP_RIGHT)) ||
                         bound_operator_of(f);
    function_value_flag = bare_operator ? 2 : 1;
    release_register(Rslt);
    Rslt.pocket = f;
    PFUNCTION = 0;
    function_statement = uint8_t(statement_code);
    resume(EXEC_RETURNED);
}

bool is_three_part(word train) { return tp_word(train, TP_RIGHT) != 0; }
bool open_train(word f) {
    return is_token_pocket(f) && (as_pocket(f)->flags & TP_TRAIN_FLAG) && !(as_pocket(f)->flags & TP_CLOSED_FLAG) &&
           !is_three_part(f);
}

pocket* train_pocket_new() {
    pocket* t = token_pocket_new(0);
    t->flags |= TP_TRAIN_FLAG;
    return t;
}

// The bracket frame that holds the axis expression ends here: the registers
// it saved come back.
void discard_bracket_frame() {
    pocket* f = si_top();
    if (!f || frame_tag(f) != frame_tag_of(FC_EVAL, 2)) signal_error(ERR_SYNTAX, 0, 0, "derived", __LINE__);
    word cells = pword(f, EF_UNSET);
    pword(f, EF_UNSET) = 0;
    si_discard_frame();
    larg_is_item = cells & 1;
    assign_target_pending = (cells >> 1) & 1;
    result_expected = (cells >> 2) & 1;
    strand_context = (cells >> 3) & 1;
    function_token_offset = cells >> 8;
}

// A dfn operator, also one carrying its captured scope (a closure).
bool is_dfn_operator(word op) {
    return is_dfn_pocket(op) || (is_token_pocket(op) && tp_word(op, TP_CODE) == 108 && is_dfn_pocket(tp_word(op, TP_LEFT)));
}

// The namespace binding flag of the chain: an operator reached through
// another namespace (a code-69 pocket, or one in the operator slot) runs
// there, so the operands written here must keep this namespace; so must
// those of a function array taken apart item by item. The deepest pocket that
// says anything settles it.
bool chain_needs_binding() {
    unshared_chain_end();
    word w = cursor.determining;
    if (!w) return false;
    word c = tp_word(w, TP_CODE);
    word bound = c == 69 ? w : is_space_bound_function(c) ? c : 0;
    if (bound) return as_pocket(tp_word(bound, TP_RIGHT)) != current_space();
    return true;
}

}  // namespace

bool chain_awaits_operand() {
    if (!incomplete_pocket(PFUNCTION)) return false;
    word c = *chain_end_slot();
    return c == 0 || c == 1;
}

void mark_chain_bound() {
    if (!incomplete_pocket(PFUNCTION) || (as_pocket(PFUNCTION)->flags & TP_BOUND_FLAG)) return;
    word c = *chain_end_slot();
    if (c == 0 || c == 1 || slash_or_arrow(c)) return;
    for (word w = PFUNCTION; incomplete_pocket(w) && !(as_pocket(w)->flags & TP_BOUND_FLAG); w = tp_word(w, TP_LEFT))
        as_pocket(w)->flags |= TP_BOUND_FLAG;
}

int needs_left_operand() {
    if (is_token_pocket(PFUNCTION) && (as_pocket(PFUNCTION)->flags & TP_CLOSED_FLAG)) return 0;
    word* slot = chain_end_slot();
    word c = *slot;
    if (c == 0 || c == 1) return 1;
    if (!slash_or_arrow(c)) return 0;
    if (is_pocket_word(Larg.pocket)) return 0;
    word next = next_token_register;
    if (no_next_token() || next == TK_JOT || next == TK_LEFT_ARROW) return 0;
    // the glyph has an operand on its left: it is the operator
    unshare_chain();
    pocket* p = token_pocket_new(c);
    *chain_end_slot() = as_word(p);
    return 1;
}

void complete_derived() {
    word inner = innermost_pocket();
    if (!inner) signal_error(ERR_SYNTAX, 0, 0, "derived", __LINE__);
    bool binding = chain_needs_binding();
    if (is_pocket_word(Larg.pocket)) {
        // an array operand: 2∘× or f⍣3
        tp_word(inner, TP_LEFT) = Larg.pocket;
        Larg.pocket = 0;
        Larg.accessor = 0;
        if (next_token_register == TK_EOL) next_token_register = 0;
        resume(EXEC_FUNCTION);
    }
    word next = next_token_register;
    word op = tp_word(inner, TP_CODE);
    if (no_next_token() || next == TK_AXIS) signal_error(ERR_SYNTAX, 0, 0, "derived", __LINE__);
    if (next == TK_JOT && op != TK_DOT) signal_error(ERR_SYNTAX, 0, 0, "derived", __LINE__);
    tp_word(inner, TP_LEFT) = next;
    next_token_register = 0;
    if (op != TK_AXIS) {
        // an operator still waiting for its own left operand is bound when
        // that operand comes: wrapping it now would hide it from the chain
        bool waiting = is_token_pocket(next) && tp_word(next, TP_CODE) && !tp_word(next, TP_LEFT);
        if (!waiting && (binding || !(op < SMALL_CODE_LIMIT || is_dfn_operator(op)))) {
            // the body may run elsewhere: the operands keep this namespace
            pocket* p = bind_to_namespace(as_pocket(inner), 0);
            if (is_function_operand_word(pword(p, TP_RIGHT))) bind_to_namespace(p, 1);
        }
        // an operator found in another namespace has all it waited for: its
        // binding closes and runs it there
        if (!waiting && !slash_or_arrow(next) && is_space_bound_function(PFUNCTION))
            as_pocket(PFUNCTION)->flags |= TP_CLOSED_FLAG;
        resume(EXEC_CONTINUE);
    }
    // f[k]: the axis expression is in Rarg, inside its bracket frame
    pocket* top = si_top();
    if (!is_pocket_word(Rarg.pocket) || (top && frame_class_of(top) == FC_INDEX_ITEM))
        signal_error(ERR_SYNTAX, 0, 0, "derived", __LINE__);
    tp_word(inner, TP_RIGHT) = Rarg.pocket;
    Rarg.pocket = 0;
    Rarg.accessor = 0;
    release_register(Larg);
    word fn = PFUNCTION;
    PFUNCTION = 0;
    temps_node hold;
    temps_push(&hold, as_pocket(fn));
    discard_bracket_frame();
    temps_pop(&hold);
    release_slot(&next_token_register);
    next_token_register = hold.pocket;
    resume(EXEC_FUNCTION);
}

int bind_dyadic_operator() {
    pocket* p = token_pocket_new_from(&next_token_register);
    next_token_register = as_word(p);
    if (is_pocket_word(Larg.pocket)) {
        tp_word(next_token_register, TP_RIGHT) = Larg.pocket;
        Larg.pocket = 0;
        Larg.accessor = 0;
        larg_is_item = 0;
        return STEP_MONADIC_OP;
    }
    if (!PFUNCTION) signal_error(ERR_SYNTAX, 0, 0, "derived", __LINE__);
    unshare_chain();
    word* slot = chain_end_slot();
    word c = *slot;
    if (c == 0 || c == TK_AXIS) signal_error(ERR_SYNTAX, 0, 0, "derived", __LINE__);
    tp_word(next_token_register, TP_RIGHT) = c;
    *slot = next_token_register;
    next_token_register = 0;
    // a defined operator may change namespace before it calls its operand
    word op = tp_word(*slot, TP_CODE);
    if (is_pocket_word(op) && !is_token_pocket(op) && !is_dfn_pocket(op)) bind_to_namespace(as_pocket(*slot), 1);
    return STEP_DYADIC_OP;
}

unsigned dyadic_operand_depth() {
    unshared_chain_end();
    return cursor.depth;
}

int function_needs_operand(word f) {
    if (is_space_bound_function(f)) f = tp_word(f, TP_LEFT);
    if (!is_token_pocket(f) || tp_word(f, TP_LEFT) == 0) return 0;
    // the test may wrap a glyph in f's chain, which is harmless: it binds
    // nothing
    word saved = PFUNCTION;
    PFUNCTION = f;
    int r = needs_left_operand();
    PFUNCTION = saved;
    return r;
}

namespace {
// Functions that read no system variable and name nothing run the same in
// every namespace: they are never bound.
bool binding_exempt(word f) {
    if (f >= SMALL_CODE_LIMIT) return is_space_bound_function(f);
    switch (f) {
        case TK_JOT:   // the outer product's mark, not a function
        case TK_PLUS: case TK_MINUS: case TK_TIMES: case TK_STAR: case TK_LOG: case TK_BANG: case TK_CIRCLE:
        case TK_NOR: case TK_NAND: case TK_RHO: case TK_COMMA: case TK_COMMA_BAR: case TK_DOWN_ARROW:
        case TK_CIRCLE_STILE: case TK_CIRCLE_BAR: case TK_DECODE: case TK_ENCODE: case TK_DOMINO:
        case TK_SLASH: case TK_SLASH_BAR: case TK_SLOPE: case TK_SLOPE_BAR: case TK_LEFT_TACK:
        case TK_RIGHT_TACK: return true;
        default: return false;
    }
}

// The namespace the walk came from: the one a space frame on top saved
// (directly, or beneath the chain frame of a dotted name), else the current.
pocket* caller_space() {
    pocket* f = si_top();
    if (f && frame_tag(f) == frame_tag_of(FC_MISC, MK_CHAIN)) f = frame_link(f);
    if (f && frame_tag(f) == frame_tag_of(FC_MISC, MK_SPACE) && is_pocket_word(frame_payload(f)[0]))
        return as_pocket(frame_payload(f)[0]);
    return current_space();
}
}  // namespace

int is_function_operand_word(word f) { return f != 0 && !operand_is_value(f, 0); }

pocket* bind_to_namespace(pocket* p, int which) {
    int at = which ? TP_RIGHT : TP_LEFT;
    word f = pword(p, at);
    if (f == 0 || binding_exempt(f) || !(which ? caller_space() : current_space())) return p;
    temps_node hold;
    temps_push(&hold, add_ref(p));   // a node holds a counted reference
    pocket* b = token_pocket_new(69);
    p = as_pocket(hold.pocket);
    temps_pop(&hold);
    p->ref_count--;
    // the namespace may have moved with the allocation: read it after
    pocket* ns = which ? caller_space() : current_space();
    b->flags |= TP_CLOSED_FLAG;
    pword(b, TP_LEFT) = pword(p, at);  // the reference moves in
    pword(b, TP_RIGHT) = as_word(add_ref(ns));
    pword(p, at) = as_word(b);
    return p;
}

// f and g are references the caller has taken out of every register; they
// may be pockets, so nodes hold them while the train is allocated.
void make_atop(word f, word g) {
    temps_node hf, hg;
    temps_push(&hf, nullptr);
    hf.pocket = f;
    temps_push(&hg, nullptr);
    hg.pocket = g;
    pocket* t = train_pocket_new();
    temps_pop(&hg);
    temps_pop(&hf);
    // both references move in
    pword(t, TP_LEFT) = hf.pocket;
    pword(t, TP_CODE) = hg.pocket;
    next_token_register = as_word(t);
    PFUNCTION = 0;
}

void make_fork() {
    token_pocket_unshare(&PFUNCTION);
    word t = PFUNCTION;
    tp_word(t, TP_RIGHT) = tp_word(t, TP_CODE);
    tp_word(t, TP_CODE) = tp_word(t, TP_LEFT);
    tp_word(t, TP_LEFT) = next_token_register;
    next_token_register = t;
    PFUNCTION = 0;
    // the head stays, its chain is new
    cursor_restart();
    forget_saved_cursors();
}

void function_without_argument() {
    if (needs_left_operand()) {
        if (!(next_token_register == TK_LEFT_ARROW && !is_pocket_word(Larg.pocket))) complete_derived();
        function_assignment(2);
    }
    if (is_pocket_word(Larg.pocket)) {
        if (!open_train(PFUNCTION)) signal_error(ERR_SYNTAX, MSG_MISSING_RIGHT, 0, "derived", __LINE__);
        // (1 + ⊢): the value is the train's left tine
        word kept = next_token_register;
        next_token_register = Larg.pocket;
        Larg.pocket = 0;
        Larg.accessor = 0;
        temps_node hold;
        temps_push(&hold, nullptr);
        hold.pocket = kept;
        make_fork();
        temps_pop(&hold);
        kept = hold.pocket;
        if (kept == 0 || kept == TK_EOL) resume(EXEC_FUNCTION);
        if (kept == TK_LEFT_ARROW) {
            PFUNCTION = next_token_register;
            next_token_register = kept;
            function_assignment(1);
        }
        PFUNCTION = 0;
        word g = next_token_register;
        next_token_register = 0;
        make_atop(kept, g);
        resume(EXEC_FUNCTION);
    }
    word next = next_token_register;
    if (next == TK_LEFT_ARROW) function_assignment(2);
    if (no_next_token()) {
        release_slot(&next_token_register);
        next_token_register = PFUNCTION;
        PFUNCTION = 0;
        resume(EXEC_FUNCTION);
    }
    if (next == TK_AXIS) signal_error(ERR_SYNTAX, 0, 0, "derived", __LINE__);
    if (open_train(PFUNCTION)) {
        make_fork();
        resume(EXEC_FUNCTION);
    }
    next_token_register = 0;
    word g = PFUNCTION;
    PFUNCTION = 0;
    make_atop(next, g);
    resume(EXEC_FUNCTION);
}

// The monadic handlers of / ⌿ \ ⍀ and [: with a function on their left they
// are operators.
void slash_operator_handler() {
    if (next_token_register == TK_LEFT_ARROW && needs_left_operand()) resume(EXEC_FUNCTION);
    if (function_statement) signal_error(ERR_SYNTAX, 0, 0, "derived", __LINE__);
    pocket* p = token_pocket_new_from(&PFUNCTION);
    PFUNCTION = as_word(p);
    complete_derived();
}

void axis_operator_handler() {
    pocket* p = token_pocket_new_from(&PFUNCTION);
    PFUNCTION = as_word(p);
    complete_derived();
}

// A derived function left as a statement's value is a complete one.
static struct derived_services_init {
    derived_services_init() {
        exec_services.wrap_derived_function = [] {
            if (is_token_pocket(next_token_register)) as_pocket(next_token_register)->flags |= TP_CLOSED_FLAG;
        };
    }
} derived_services_init_instance;

bool dot_follows_function(const uint8_t* end) {
    unsigned t = end[0];
    if (t == TK_KEYWORD) return end[-1] == KW_DFN_CLOSE;
    unsigned index;
    if (t >= TK_FIRST_NAME) index = t - TK_FIRST_NAME;
    else if (t == TK_LONG && end[-3] == TK_FIRST_NAME) index = unsigned(end[-2]) << 8 | end[-1];
    else return false;
    word table = name_table_register;
    if (!is_pocket_word(table) || 3 + index >= pocket_block_words(as_pocket(table))) return false;
    word v = pocket_item(as_pocket(table), index);
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_TREE_NODE) return false;
    return sn_class(relookup_symbol(as_pocket(v))) == NC_FUNCTION;
}
