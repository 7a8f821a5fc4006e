// Dotted names in the walk: a.b.c is read as one unit, its items left to
// right, each in the namespace the item before it designated.
//
// The walk reads right to left, so at the chain-end token the chain's item
// positions are collected into a chain frame (class 5, kind 70) above a space
// frame; the walk's pending state moves into the chain frame meanwhile. A
// parenthesised item is evaluated by the walk itself, which comes back here
// when its "(" closes with the chain frame on top; nothing nests the machine.
#include "interrupt_poll.h"
#include "nspath.h"
#include "aplmon.h"
#include "bc_member.h"
#include "member_site.h"
#include "isolate.h"
#include <cstring>
#include "ap.h"
#include "arrutil.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnarray.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "dfn.h"
#include "op.h"
#include "quickline.h"
#include "selassign.h"
#include "si.h"
#include "sysvars.h"
#include "text.h"
#include "tokens.h"
#include "treestamp.h"
#include "util.h"

static const char SRC[] = "parse";
constexpr uint64_t MAX_CHAIN_ITEMS = 256;
// Chain frame payload: counted slots first, then plain words.
// The gathering over an array of namespaces keeps the references and the
// values found so far in counted slots, and its place in plain words, so that
// a niladic function run there comes back to it through the walk.
enum chain_slot : int {
    CH_LARG = 0, CH_RARG = 1, CH_PFUNCTION = 2, CH_PRODUCT_LEFT = 3, CH_GATHER_REFS = 4, CH_GATHER_VALUES = 5,
    CH_DFN = 6,   // the dfn that is the chain's last item (ns.{…})
    CH_COUNTED = 7,
    CH_CELLS = 7, CH_INDEX = 8, CH_ITEMS = 9, CH_LEFT_END = 10, CH_NILADIC = 11,
    CH_GATHER_AT = 12, CH_GATHER_ITEM = 13, CH_GATHER_KINDS = 14,
    CH_POSITIONS = 15,   // start, end per item
};
constexpr word TOKEN_CODE_BOUND_SPACE = 69;
// A bit of the chain's saved cells: the chain is a selective assignment's target.
constexpr word CELL_SELECTIVE_TARGET = 32;
constexpr unsigned MAX_RANK_FOR_CHAIN = 15;
// What the evaluations over an array of namespaces gave.
constexpr int KIND_GAVE_ARRAY = 1, KIND_GAVE_FUNCTION = 2, KIND_GAVE_OPERATOR = 4, KIND_GAVE_DYADIC_OPERATOR = 8;

namespace {

uint8_t* token_base() {
    pocket* p = as_pocket(code_register.pocket);
    return pocket_kind_of(p) == KIND_CODE_BODY ? reinterpret_cast<uint8_t*>(p) : static_cast<uint8_t*>(pocket_data(p));
}
uint8_t* cursor() { return reinterpret_cast<uint8_t*>(code_register.cursor); }
void set_cursor(uint8_t* p) { code_register.cursor = reinterpret_cast<word>(p); }

pocket* chain_frame() {
    pocket* f = si_top();
    if (!f || frame_tag(f) != frame_tag_of(FC_MISC, MK_CHAIN)) system_error(11);
    return f;
}
word* chain(pocket* f) { return frame_payload(f); }

word pack_cells() {
    return word(larg_is_item) | word(assign_target_pending) << 1 | word(result_expected) << 2 |
           word(strand_context) << 3 | word(value_is_item) << 4 | function_token_offset << 8;
}
void unpack_cells(word w) {
    larg_is_item = w & 1;
    assign_target_pending = (w >> 1) & 1;
    result_expected = (w >> 2) & 1;
    strand_context = (w >> 3) & 1;
    value_is_item = (w >> 4) & 1;
    function_token_offset = w >> 8;
}

void take_value(word v) {
    release_register(Rslt);
    Rslt.pocket = v;
    value_is_item = 1;
}

// The name node again after work that may move the heap. The hold only
// lowers the count: name nodes belong to their namespace, and a node made
// for an undefined name is still needed for its VALUE ERROR.
static pocket* held_symbol(temps_node* h) {
    temps_pop(h);
    pocket* p = as_pocket(h->pocket);
    p->ref_count--;
    return p;
}

pocket* chain_start_space();

// ⎕IO as it stands where the chain starts: brackets count in it.
static int chain_start_origin() {
    pocket* here = current_space();
    here->ref_count++;
    set_current_space(as_word(chain_start_space()));
    int origin = index_origin();
    set_current_space(as_word(here));
    here->ref_count--;
    return origin;
}

int name_item(unsigned index) {
    word t = name_table_register;
    if (!is_pocket_word(t) || 3 + index >= pocket_block_words(as_pocket(t))) system_error(11);
    word v = pocket_item(as_pocket(t), index);
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_TREE_NODE) system_error(11);
    // A niladic function runs through the machine and comes back to the walk
    // with its value: the mark sends that value to this chain.
    chain(chain_frame())[CH_NILADIC] = 1;
    // in an object the member search resolves the name itself
    pocket* symbol = oo_dotted_member_hook && is_oo_space(current_space())
                         ? oo_dotted_member_hook(as_pocket(v), chain_start_space(), chain(chain_frame())[CH_INDEX] == 0)
                         : relookup_symbol(as_pocket(v));
    int step;
    word* c = chain(chain_frame());
    // the last name of a chain that is the whole statement: a niladic
    // function there need not give a value, as when its name stands alone
    if (c[CH_INDEX] + 1 >= c[CH_ITEMS] && !c[CH_PFUNCTION] && !is_pocket_word(c[CH_LARG]) &&
        !is_pocket_word(c[CH_RARG]) && !(c[CH_CELLS] & CELL_SELECTIVE_TARGET) && !assign_target_pending &&
        token_ends_statement(token_base() + c[CH_LEFT_END])) {
        c[CH_NILADIC] = 2;
        result_expected = result_expected_saved;
    }
    // the chain's last name, a numbered or keyed property under brackets
    if (c[CH_PFUNCTION] == TK_AXIS && c[CH_INDEX] + 1 >= c[CH_ITEMS] && is_property_node(symbol) &&
        !assign_target_pending) [[unlikely]] {
        // the brackets count in the ⎕IO of where the chain starts
        temps_node hs;
        temps_push(&hs, add_ref(symbol));
        word g = oo_property_bracket(symbol, true, chain_start_origin());
        symbol = held_symbol(&hs);
        pocket* fn = g ? defined_function_of(g) : nullptr;
        step = fn ? defined_function_name(fn) : evaluate_name(symbol, 0, 0);
    } else if (c[CH_PFUNCTION] == TK_AXIS && c[CH_INDEX] + 1 >= c[CH_ITEMS] && !assign_target_pending &&
               (sn_class(symbol) == NC_UNDEFINED || sn_class(symbol) == NC_NAMESPACE ||
                sn_class(symbol) == NC_SPACE_LIKE)) {
        // a member of an outside object under brackets: its indexer selects;
        // a name holding an outside object: the object's own indexer does
        temps_node hs;
        temps_push(&hs, add_ref(symbol));
        pocket* v = sn_class(symbol) == NC_UNDEFINED ? oo_gui_member_bracket(symbol, true, chain_start_origin())
                                                     : oo_gui_default_bracket(symbol, true, chain_start_origin());
        symbol = held_symbol(&hs);
        if (v) {
            release_register(Rslt);
            Rslt.pocket = as_word(v);
            step = STEP_VALUE;
        } else {
            step = evaluate_name(symbol, 0, 0);
        }
    } else {
        step = evaluate_name(symbol, 0, 0);
    }
    chain(chain_frame())[CH_NILADIC] = 0;
    return step;
}

pocket* chain_start_space() { return space_of_ref(frame_payload(frame_link(chain_frame()))[0]); }

int system_variable_item(unsigned id) {
    if (assign_target_pending) {
        word list = root_slot(RS_SYSVAR_NAMES);
        if (!is_pocket_word(list) || id >= ((as_pocket(list)->flags >> 4) & 0xFFF)) system_error(11);
        if (current_space() == chain_start_space()) {
            take_value(as_word(add_ref(as_pocket(as_pocket(list)->w[id]))));
            return STEP_VALUE;
        }
        // a.⎕IO←0 sets a's own ⎕IO: the target carries the namespace the
        // assignment is to run in
        pocket* t = token_pocket_new(TOKEN_CODE_BOUND_SPACE);
        list = root_slot(RS_SYSVAR_NAMES);
        pword(t, 3) = as_word(add_ref(as_pocket(as_pocket(list)->w[id])));
        pword(t, 5) = as_word(add_ref(current_space()));
        take_value(as_word(t));
        return STEP_VALUE;
    }
    word v = sysvar_value_by_id(int(id));
    if (!is_pocket_word(v)) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
    take_value(as_word(add_ref(as_pocket(v))));
    return STEP_VALUE;
}

// Evaluates the item whose bytes run from start to end; -1 when the walk is
// to evaluate it (the cursor then stands at its end).
int evaluate_item(uint8_t* start, uint8_t* end) {
    unsigned t = *end;
    if (t >= TK_FIRST_NAME && end == start) return name_item(t - TK_FIRST_NAME);
    switch (t) {
        case TK_LONG:
            if (end - start != 3 || start[0] != TK_FIRST_NAME) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
            return name_item(unsigned(end[-2]) << 8 | end[-1]);
        case TK_ROOT_SPACE: take_value(as_word(add_ref(root_namespace()))); return STEP_VALUE;
        case TK_PARENT_SPACE: {
            pocket* ns = space_parent(current_space());
            take_value(as_word(add_ref(ns ? ns : current_space())));
            return STEP_VALUE;
        }
        case TK_SYSVAR: return system_variable_item(end[-1]);
        case TK_SYSNILADIC:
            // ⎕THIS.name and ⎕BASE.name
            if (end[-1] != NL_THIS && end[-1] != NL_BASE) break;
            niladic_system_name(end[-1]);
            value_is_item = 1;
            return STEP_VALUE;
        case TK_SYSFN:
            release_slot(&next_token_register);
            next_token_register = 239 - end[-1];
            return STEP_FUNCTION;
        case TK_RIGHT_PAREN: set_cursor(end); return -1;
        case TK_METATOKEN: return meta_name(end[-1]);   // ⍵.x inside a dfn
        case TK_KEYWORD:
            // ns.{…}: the dfn the walk read before the chain, run in the
            // namespace the items before it designate (once per namespace
            // of an array of them)
            if (end[-1] == KW_DFN_OPEN_BRACE && end == start + 4) {
                word dfn = chain(chain_frame())[CH_DFN];
                if (!dfn) break;
                release_slot(&next_token_register);
                next_token_register = is_pocket_word(dfn) ? as_word(add_ref(as_pocket(dfn))) : dfn;
                return STEP_FUNCTION;
            }
            // a dfn as the left operand of a product: {⍺+⍵}.×
            if (end[-1] == KW_DFN_CLOSE) {
                int r = dfn_keyword_token(end - 1);
                // the item began at the dfn's opening brace
                word* c = chain(chain_frame());
                uint64_t at = uint64_t(cursor() - token_base());
                if (at < c[CH_LEFT_END]) c[CH_LEFT_END] = at;
                return r;
            }
            break;
        default: break;
    }
    if (token_class_table[t].dotted_item == 2 || token_class_table[t].dotted_item == 4) {
        release_slot(&next_token_register);
        next_token_register = t;
        return STEP_FUNCTION;
    }
    signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
}

// A function found in another namespace runs there: its slot takes a
// binding pocket. The chain frame may move.
void bind_found_function(bool in_frame) {
    pocket* here = current_space();
    pocket* before = space_of_ref(frame_payload(frame_link(chain_frame()))[0]);
    word fn = in_frame ? chain(chain_frame())[CH_PRODUCT_LEFT] : next_token_register;
    // every kind of function: a dfn or a derived function reads the names of
    // the namespace it was found in as much as a defined function does
    if (here == before || !fn || is_space_bound_function(fn)) return;
    // an operator still waiting for its left operand stays open, so that the
    // operand the walk reads next reaches it through the binding
    bool waiting = is_token_pocket(fn) && !(as_pocket(fn)->flags & TP_CLOSED_FLAG) && tp_word(fn, TP_CODE) &&
                   !tp_word(fn, TP_LEFT);
    word* b = getspace(6);
    b[1] = 1;
    b[2] = KIND_TOKEN_POCKET | (waiting ? 0 : 0x80);
    b[3] = in_frame ? chain(chain_frame())[CH_PRODUCT_LEFT] : next_token_register;
    b[4] = TOKEN_CODE_BOUND_SPACE;
    b[5] = as_word(add_ref(current_space()));
    if (in_frame) chain(chain_frame())[CH_PRODUCT_LEFT] = word(b);
    else next_token_register = word(b);
}

// A dyadic operator that has not yet taken its right operand.
bool bare_dyadic_operator(word w) {
    if (!is_pocket_word(w)) return false;
    pocket* p = as_pocket(w);
    if (is_dfn_pocket(w)) return pword(p, DW_KIND) == 5;
    return is_function_record(p) && (record_header_flags(p) & HF_RIGHT_OPERAND);
}

bool open_token_pocket(word w) { return is_token_pocket(w) && !(as_pocket(w)->flags & TP_CLOSED_FLAG); }

word* open_chain_slot(unsigned depth) {
    word* slot = &PFUNCTION;
    for (unsigned k = 0; k < depth; k++) slot = &tp_word(*slot, TP_LEFT);
    return slot;
}

// A dyadic operator found in another namespace takes its right operand from
// the walk's registers as it would here; the derived function then waits for
// its left operand inside an open binding to that namespace.
int bind_found_dyadic_operator(temps_node* space) {
    unsigned depth = 0;
    for (word* s = &PFUNCTION; open_token_pocket(*s); s = &tp_word(*s, TP_LEFT)) depth++;
    int step = bind_dyadic_operator();
    if (as_pocket(space->pocket) == current_space()) return step;
    word* b = getspace(6);
    b[1] = 1;
    b[2] = KIND_TOKEN_POCKET;
    b[4] = TOKEN_CODE_BOUND_SPACE;
    b[5] = as_word(add_ref(as_pocket(space->pocket)));
    word* slot = step == STEP_MONADIC_OP ? &next_token_register : open_chain_slot(depth);
    b[3] = *slot;
    *slot = word(b);
    return step;
}

}  // namespace

// An operator found in another namespace and kept under a name (h←a.op):
// a monadic one still waiting for its operand, or a dyadic one for both.
word bound_operator_of(word f) {
    if (!is_space_bound_function(f)) return 0;
    word inner = tp_word(f, TP_LEFT);
    if (bare_dyadic_operator(inner)) return inner;
    bool waiting = is_token_pocket(inner) && tp_word(inner, TP_CODE) && !tp_word(inner, TP_LEFT) && !tp_word(inner, TP_RIGHT);
    return waiting ? tp_word(inner, TP_CODE) : 0;
}

int named_bound_operator_step() {
    word f = next_token_register;
    word op = bound_operator_of(f);
    if (!op) return -1;
    bool dyadic = bare_dyadic_operator(op);
    // with nothing on its right (g←h) it stays what it is
    if (dyadic && !is_pocket_word(Larg.pocket) && !PFUNCTION) return STEP_FUNCTION;
    temps_node space;
    temps_push(&space, add_ref(as_pocket(tp_word(f, TP_RIGHT))));
    if (is_pocket_word(op)) add_ref(as_pocket(op));
    next_token_register = op;
    release_slot(&f);
    int step;
    if (dyadic) {
        step = bind_found_dyadic_operator(&space);
    } else {
        // a fresh derived function waits for the operand in a fresh binding
        pocket* p = token_pocket_new_from(&next_token_register);
        next_token_register = as_word(p);
        word* b = getspace(6);
        b[1] = 1;
        b[2] = KIND_TOKEN_POCKET;
        b[3] = next_token_register;
        b[4] = TOKEN_CODE_BOUND_SPACE;
        b[5] = counted_word(space.pocket);
        next_token_register = word(b);
        step = STEP_FUNCTION;
    }
    temps_pop(&space);
    release_slot(&space.pocket);
    return step;
}

namespace {

// An array of dyadic operators takes its right operand as one operator
// would: an array on the right, or the function the walk holds; each item
// becomes the derived function waiting for its left operand, still in its
// open binding, and the array stays open for that operand.
int bind_operator_array_right() {
    word operand;
    int step;
    unsigned depth = 0;
    if (is_pocket_word(Larg.pocket)) {
        operand = Larg.pocket;
        Larg.pocket = 0;
        Larg.accessor = 0;
        larg_is_item = 0;
        step = STEP_MONADIC_OP;
    } else {
        // the function nearest on the right, at the end of the chain the walk
        // holds (+/ gives +): the array takes its place there
        if (!PFUNCTION || PFUNCTION == TK_AXIS) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
        depth = dyadic_operand_depth();
        word* slot = open_chain_slot(depth);
        if (!*slot || *slot == TK_AXIS) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
        operand = *slot;
        *slot = 0;
        step = STEP_DYADIC_OP;
    }
    temps_node hold;
    temps_push(&hold, nullptr);
    hold.pocket = operand;  // the reference moves here
    uint64_t n = array_element_count(as_pocket(tp_word(next_token_register, TP_RIGHT)));
    g_token_link_epoch++;
    for (uint64_t i = 0; i < n; i++) {
        pocket* d = token_pocket_new(0);
        word* items = static_cast<word*>(pocket_data(as_pocket(tp_word(next_token_register, TP_RIGHT))));
        word b = items[i];
        pword(d, TP_CODE) = tp_word(b, TP_LEFT);  // the operator moves into the derived function
        pword(d, TP_RIGHT) = counted_word(hold.pocket);
        tp_word(b, TP_LEFT) = as_word(d);
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    if (step == STEP_DYADIC_OP) {
        *open_chain_slot(depth) = next_token_register;
        next_token_register = 0;
    }
    return step;
}

// The chain is done: the walk's state comes back, the namespace too.
int finish_chain(int step) {
    // a whole statement's niladic function that gave nothing
    bool nothing_expected = step == STEP_NONE && chain(chain_frame())[CH_NILADIC] == 3;
    bool dyadic_operator = step == STEP_FUNCTION && bare_dyadic_operator(next_token_register);
    bool dyadic_array = step == STEP_FUNCTION && chain(chain_frame())[CH_GATHER_KINDS] == KIND_GAVE_DYADIC_OPERATOR;
    temps_node found_in;
    if (dyadic_operator) temps_push(&found_in, add_ref(current_space()));
    if (step == STEP_FUNCTION && !dyadic_operator) bind_found_function(false);
    pocket* f = chain_frame();
    word* c = chain(f);
    if (c[CH_PRODUCT_LEFT]) {
        // plus.× : a function item followed by a function is an inner product
        if (step != STEP_FUNCTION) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
        pocket* d = token_pocket_new(TK_DOT);
        c = chain(chain_frame());
        pword(d, TP_LEFT) = c[CH_PRODUCT_LEFT];
        pword(d, TP_RIGHT) = next_token_register;
        d->flags |= TP_CLOSED_FLAG;
        c[CH_PRODUCT_LEFT] = 0;
        next_token_register = as_word(d);
        f = chain_frame();
        c = chain(f);
    }
    release_register(Larg);
    release_register(Rarg);
    release_slot(&PFUNCTION);
    Larg.pocket = c[CH_LARG];
    Rarg.pocket = c[CH_RARG];
    PFUNCTION = c[CH_PFUNCTION];
    c[CH_LARG] = c[CH_RARG] = c[CH_PFUNCTION] = 0;
    uint8_t vi = value_is_item;
    unpack_cells(c[CH_CELLS]);
    value_is_item = vi;
    set_cursor(token_base() + c[CH_LEFT_END]);
    // an instance the target was found in lives until the assignment is
    // done, even one no name holds ((⎕NEW c).f←v): its property setters and
    // triggers are found through it
    if (((c[CH_CELLS] >> 1) & 1) && is_instance_space(current_space())) {
        pocket* ns = add_ref(current_space());
        release_slot(&held_value2);
        held_value2 = as_word(ns);
    }
    pop_frame();
    pop_space_frame();
    if (step != STEP_VALUE && step != STEP_FUNCTION && !(step == STEP_NONE && nothing_expected))
        signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
    if (dyadic_operator && !is_pocket_word(Larg.pocket) && !PFUNCTION) {
        // nothing on its right (d←a.dop): the bare operator keeps its namespace
        word* b = getspace(6);
        b[1] = 1;
        b[2] = KIND_TOKEN_POCKET;
        b[3] = next_token_register;
        b[4] = TOKEN_CODE_BOUND_SPACE;
        b[5] = counted_word(found_in.pocket);
        next_token_register = word(b);
        temps_pop(&found_in);
        release_slot(&found_in.pocket);
    } else if (dyadic_operator) {
        step = bind_found_dyadic_operator(&found_in);
        temps_pop(&found_in);
        release_slot(&found_in.pocket);
    }
    // with nothing on its right the array stays as it is, to be shown
    if (dyadic_array && (is_pocket_word(Larg.pocket) || PFUNCTION)) step = bind_operator_array_right();
    return step;
}

bool is_usable_space(word v) {
    pocket* ns = is_pocket_word(v) ? space_of_ref(v) : nullptr;
    return ns && is_namespace_pocket(ns) && !(ns_flags(ns) & NSF_NULL);
}

// (a b).x: an inner item gave several references; the rest of the chain,
// names only, is read in each of them and the values are the result. As an
// assignment's target, the last names found in each are the names of a
// strand, (a b).x←v assigning as (a.x b.x)←v would.
int gather_run();

int distribute_rest(word i) {
    word* c = chain(chain_frame());
    word items = c[CH_ITEMS];
    bool target = (c[CH_CELLS] >> 1) & 1;
    if (target && (c[CH_CELLS] & CELL_SELECTIVE_TARGET)) signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
    uint8_t* base = token_base();
    for (word j = i + 1; j < items; j++) {
        uint8_t* start = base + c[CH_POSITIONS + 2 * j];
        uint8_t* end = base + c[CH_POSITIONS + 2 * j + 1];
        bool name = (*end >= TK_FIRST_NAME && end == start) || (*end == TK_LONG && end - start == 3);
        bool dfn = j + 1 == items && c[CH_DFN] && *end == TK_KEYWORD && end == start + 4;
        if (!name && !dfn) signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
    }
    pocket* refs = as_pocket(Rslt.pocket);
    uint64_t count = array_element_count(refs);
    for (uint64_t k = 0; k < count; k++)
        if (!is_usable_space(static_cast<word*>(pocket_data(refs))[k])) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
    if (count == 0) return finish_chain(STEP_VALUE);
    c[CH_GATHER_REFS] = Rslt.pocket;  // Rslt's count moves here
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    uint64_t shape[MAX_RANK_FOR_CHAIN];
    unsigned rank = pocket_rank(refs);
    for (unsigned d = 0; d < rank && d < MAX_RANK_FOR_CHAIN; d++) shape[d] = pocket_shape(refs)[d];
    pocket* result = pocket_alloc_shaped(ET_NESTED, rank, shape);
    memset(pocket_data(result), 0, count * sizeof(word));
    c = chain(chain_frame());
    c[CH_GATHER_VALUES] = as_word(result);
    c[CH_GATHER_AT] = 0;
    c[CH_GATHER_ITEM] = i + 1;
    c[CH_GATHER_KINDS] = 0;  // KIND_GAVE_* bits of the evaluations so far
    return gather_run();
}

bool gathering() { return chain_frame_on_top() && chain(si_top())[CH_GATHER_REFS]; }

// What item j of namespace k gave; moves on to the next item or namespace.
void gather_item_done(int step) {
    word* c = chain(chain_frame());
    word items = c[CH_ITEMS], j = c[CH_GATHER_ITEM];
    bool target = (c[CH_CELLS] >> 1) & 1;
    bool last = j + 1 == items;
    if (step == STEP_FUNCTION && last && !target) {
        // the functions found gather into a function array
        // a dyadic operator waits for both operands in an open binding to
        // the namespace it was found in
        bool dyadic = bare_dyadic_operator(next_token_register);
        if (dyadic) {
            word* b = getspace(6);
            b[1] = 1;
            b[2] = KIND_TOKEN_POCKET;
            b[3] = next_token_register;
            b[4] = TOKEN_CODE_BOUND_SPACE;
            b[5] = as_word(add_ref(current_space()));
            next_token_register = word(b);
        } else {
            bind_found_function(false);
        }
        release_register(Rslt);
        Rslt.pocket = next_token_register;
        next_token_register = 0;
        c = chain(chain_frame());
        // an operator waits for its operand in an open pocket
        word v = Rslt.pocket;
        bool open = is_token_pocket(v) && !(as_pocket(v)->flags & TP_CLOSED_FLAG);
        c[CH_GATHER_KINDS] |= dyadic ? KIND_GAVE_DYADIC_OPERATOR : open ? KIND_GAVE_OPERATOR : KIND_GAVE_FUNCTION;
    } else {
        // a niladic function that gave nothing: its value was wanted
        if (step == STEP_NONE || (step == STEP_VALUE && !is_pocket_word(Rslt.pocket)))
            signal_error(ERR_VALUE, 22, 0, SRC, __LINE__);
        if (step != STEP_VALUE) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
        if (!last) {
            if (!is_usable_space(Rslt.pocket)) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
            set_current_space(Rslt.pocket);
            release_register(Rslt);
            chain(chain_frame())[CH_GATHER_ITEM] = j + 1;
            return;
        }
        c[CH_GATHER_KINDS] |= KIND_GAVE_ARRAY;
    }
    // arrays and functions do not mix
    word kinds = c[CH_GATHER_KINDS];
    if (kinds & (kinds - 1)) signal_error(ERR_SYNTAX, 0, 0, "op", 3171);
    word k = c[CH_GATHER_AT];
    static_cast<word*>(pocket_data(as_pocket(c[CH_GATHER_VALUES])))[k] = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    c[CH_GATHER_AT] = k + 1;
    c[CH_GATHER_ITEM] = c[CH_INDEX] + 1;
}

// The names of the rest of the chain in each namespace in turn; a niladic
// function among them leaves through the machine and the walk brings its
// value back to gather_item_done.
int gather_run() {
    for (;;) {
        word* c = chain(chain_frame());
        word k = c[CH_GATHER_AT], j = c[CH_GATHER_ITEM];
        if (k >= array_element_count(as_pocket(c[CH_GATHER_REFS]))) break;
        interrupt_poll(SRC, __LINE__);
        if (j == c[CH_INDEX] + 1) set_current_space(static_cast<word*>(pocket_data(as_pocket(c[CH_GATHER_REFS])))[k]);
        c = chain(chain_frame());
        assign_target_pending = ((c[CH_CELLS] >> 1) & 1) && j + 1 == c[CH_ITEMS];
        result_expected = 1;
        uint8_t* base = token_base();
        int step = evaluate_item(base + c[CH_POSITIONS + 2 * j], base + c[CH_POSITIONS + 2 * j + 1]);
        gather_item_done(step);
    }
    word* c = chain(chain_frame());
    int kinds = int(c[CH_GATHER_KINDS]);
    bool target = (c[CH_CELLS] >> 1) & 1;
    word values = c[CH_GATHER_VALUES];
    c[CH_GATHER_VALUES] = 0;
    release_slot(&c[CH_GATHER_REFS]);
    release_register(Rslt);
    if (kinds == KIND_GAVE_FUNCTION || kinds == KIND_GAVE_OPERATOR || kinds == KIND_GAVE_DYADIC_OPERATOR) {
        // the new pocket may move the array: it is held in the register;
        // an array of operators stays open for the operand the walk reads next
        Rslt.pocket = values;
        next_token_register = fnarray_new(&Rslt.pocket);
        if (kinds != KIND_GAVE_FUNCTION) as_pocket(next_token_register)->flags &= ~TP_CLOSED_FLAG;
        if (kinds == KIND_GAVE_DYADIC_OPERATOR) chain(chain_frame())[CH_GATHER_KINDS] = KIND_GAVE_DYADIC_OPERATOR;
        set_current_space(as_word(chain_start_space()));
        return finish_chain(STEP_FUNCTION);
    }
    Rslt.pocket = values;
    if (!target) nested_simplify(&Rslt.pocket);
    value_is_item = 1;
    return finish_chain(STEP_VALUE);
}

// After item i produced step: an inner item must designate a namespace.
// Returns 0 to go on with the next item, else the chain's step result.
int item_finished(int step) {
    pocket* f = chain_frame();
    word* c = chain(f);
    word i = c[CH_INDEX];
    if (i + 1 >= c[CH_ITEMS]) return finish_chain(step);
    if (step == STEP_FUNCTION && !c[CH_PRODUCT_LEFT]) {
        // a function before a dot is the left operand of a product
        c[CH_PRODUCT_LEFT] = next_token_register;
        next_token_register = 0;
        bind_found_function(true);
        chain(chain_frame())[CH_INDEX] = i + 1;
        return 0;
    }
    if (step != STEP_VALUE || c[CH_PRODUCT_LEFT]) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
    if (is_pocket_word(Rslt.pocket) && pocket_kind_of(as_pocket(Rslt.pocket)) == KIND_NESTED_ARRAY)
        return distribute_rest(i);
    pocket* ns = is_pocket_word(Rslt.pocket) ? space_of_ref(Rslt.pocket) : nullptr;
    if (!ns || !is_namespace_pocket(ns) || (ns_flags(ns) & NSF_NULL)) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
    set_current_space(as_word(ns));
    release_register(Rslt);
    chain(chain_frame())[CH_INDEX] = i + 1;
    return 0;
}

// The last name of a chain that is a selective assignment's target yields
// the positions of its value. Taken again (not fresh) once an isolate's
// value has been read for it.
int selective_target_item(word i, bool fresh = true) {
    word* c = chain(chain_frame());
    uint8_t* end = token_base() + c[CH_POSITIONS + 2 * i + 1];
    unsigned index = *end == TK_LONG ? unsigned(end[-2]) << 8 | end[-1] : unsigned(*end - TK_FIRST_NAME);
    word t = name_table_register;
    if (!is_pocket_word(t) || 3 + index >= pocket_block_words(as_pocket(t))) system_error(11);
    word v = pocket_item(as_pocket(t), index);
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_TREE_NODE) system_error(11);
    pocket* node = relookup_symbol(as_pocket(v));
    // an isolate's name: its value is read as a task first; one an earlier
    // assignment read and never sent back is out of date
    if (isolate_names_made) [[unlikely]] {
        if (fresh) isolate_target_drop(node);
        if (pocket* unread = isolate_unread_target(as_word(node))) isolate_selection_read(unread, true);
    }
    word p = selassi_target_positions(node);
    if (!p) {
        // the lookup may have moved the tokens
        c = chain(chain_frame());
        return evaluate_item(token_base() + c[CH_POSITIONS + 2 * i], token_base() + c[CH_POSITIONS + 2 * i + 1]);
    }
    take_value(p);
    return STEP_VALUE;
}

// The chain has reached an isolate's namespace with names still to go: the
// rest, names only, is one name of the isolate ("a.b"), asked of it and read
// or called as any of its names. -1 when an item of the rest is no plain name.
int plain_name_index(uint8_t* start, uint8_t* end);
pocket* name_node(int index);

// The characters of a name node's name, into out when given; its length.
uint64_t node_text(pocket* node, char16_t* out) {
    const char16_t* w = sn_name(node);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(w);
    bool wide = node->flags & SN_WIDE;
    uint64_t n = 0;
    for (; wide ? w[n] : b[n]; n++)
        if (out) out[n] = wide ? w[n] : char16_t(b[n]);
    return n;
}

int isolate_rest_item(word i) {
    word* c = chain(chain_frame());
    word n = c[CH_ITEMS];
    int index[MAX_CHAIN_ITEMS];
    uint64_t length = 0;
    uint8_t* base = token_base();
    // a name the namespace has here is the workspace's own
    int first = plain_name_index(base + c[CH_POSITIONS + 2 * i], base + c[CH_POSITIONS + 2 * i + 1]);
    if (first < 0) return -1;
    pocket* symbol = relookup_symbol(name_node(first));
    if (sn_class(symbol) != NC_UNDEFINED || !isolate_name(symbol)) return -1;
    c = chain(chain_frame());
    base = token_base();
    for (word k = i; k < n; k++) {
        int x = plain_name_index(base + c[CH_POSITIONS + 2 * k], base + c[CH_POSITIONS + 2 * k + 1]);
        if (x < 0) return -1;
        index[k - i] = x;
        length += node_text(name_node(x), nullptr) + (k > i);
    }
    pocket* text = pocket_alloc(ET_WCHAR16, 1, length);
    char16_t* d = static_cast<char16_t*>(pocket_data(text));
    for (word k = i; k < n; k++) {
        if (k > i) *d++ = u'.';
        d += node_text(name_node(index[k - i]), d);
    }
    // the rest is the chain's last item; a value read comes back to it
    // through the walk, as a niladic function's does
    c = chain(chain_frame());
    c[CH_INDEX] = n - 1;
    c[CH_NILADIC] = 1;
    return isolate_name_query(text);
}

int run_items() {
    for (;;) {
        word* c = chain(chain_frame());
        word i = c[CH_INDEX];
        bool last = i + 1 >= c[CH_ITEMS];
        assign_target_pending = last ? (c[CH_CELLS] >> 1) & 1 : 0;
        result_expected = 1;
        uint8_t* base = token_base();
        // the rest of a chain read in an isolate (not one assigned) is the isolate's
        if (!last && i > 0 && isolate_names_made && !((c[CH_CELLS] >> 1) & 1) &&
            !(c[CH_CELLS] & CELL_SELECTIVE_TARGET) && isolate_space()) [[unlikely]] {
            int step = isolate_rest_item(i);
            if (step >= 0) {
                int r = item_finished(step);
                if (r) return r;
                continue;
            }
        }
        int step = last && (c[CH_CELLS] & CELL_SELECTIVE_TARGET)
                       ? selective_target_item(i)
                       : evaluate_item(base + c[CH_POSITIONS + 2 * i], base + c[CH_POSITIONS + 2 * i + 1]);
        if (step < 0) return STEP_NONE;
        int r = item_finished(step);
        if (r) return r;
    }
}

// The name-table index of an item that is one plain name, or -1.
int plain_name_index(uint8_t* start, uint8_t* end) {
    if (*end >= TK_FIRST_NAME && end == start) return int(*end - TK_FIRST_NAME);
    if (*end == TK_LONG && end - start == 3 && start[0] == TK_FIRST_NAME) return int(unsigned(end[-2]) << 8 | end[-1]);
    return -1;
}

pocket* name_node(int index) {
    word t = name_table_register;
    if (!is_pocket_word(t) || 3 + unsigned(index) >= pocket_block_words(as_pocket(t))) system_error(11);
    word v = pocket_item(as_pocket(t), unsigned(index));
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_TREE_NODE) system_error(11);
    return as_pocket(v);
}

// A name read as the chain's item in the current space; the start is the
// chain's first, read where the chain starts.
pocket* item_symbol(int index, pocket* from, bool start) {
    pocket* node = name_node(index);
    return oo_dotted_member_hook && is_oo_space(current_space()) ? oo_dotted_member_hook(node, from, start)
                                                                 : relookup_symbol(node);
}

// The function the walk holds, found in the current space under the space
// frame on top, goes to the walk bound to that space as the chain's end binds
// it; the frame goes.
int bound_member_function(uint64_t left_start) {
    word fn = next_token_register;
    // an outside object's member carries its object: nothing to bind
    if (current_space() != space_of_ref(frame_payload(si_top())[0]) && fn && !is_space_bound_function(fn) &&
        !is_outside_member_function(fn)) {
        bool waiting = is_token_pocket(fn) && !(as_pocket(fn)->flags & TP_CLOSED_FLAG) && tp_word(fn, TP_CODE) &&
                       !tp_word(fn, TP_LEFT);
        word* b = getspace(6);
        b[1] = 1;
        b[2] = KIND_TOKEN_POCKET | (waiting ? 0 : 0x80);
        b[3] = next_token_register;
        b[4] = TOKEN_CODE_BOUND_SPACE;
        b[5] = as_word(add_ref(current_space()));
        next_token_register = word(b);
    }
    pop_space_frame();
    set_cursor(token_base() + (left_start - 1));
    return STEP_FUNCTION;
}

// The namespace a plain name holds, or nullptr.
pocket* held_space(pocket* s) {
    unsigned c = sn_class(s);
    word v = sn_value(s);
    pocket* ns = (c == NC_VARIABLE || c == NC_NAMESPACE) && !(s->flags & SN_PROPERTY_MARKS) && is_pocket_word(v)
                     ? space_of_ref(v)
                     : nullptr;
    return ns && is_namespace_pocket(ns) && !(ns_flags(ns) & (NSF_NULL | NSF_CAST_VIEW)) ? ns : nullptr;
}

// name.Member where name holds ns, the namespace of an outside object (a COM
// object, a GUI object) and Member is no name of that namespace but one of
// the object's: read as the chain's end reads it, without switching spaces,
// since nothing of the current space takes part in the reading and a member
// function carries its object. -1 when the names ask for more (a member the
// namespace has not looked up yet, an object space around us, isolates).
// The last member found so in a namespace's tree, kept while that tree holds
// the very nodes it held (no node has joined or left a tree, the heap has
// not moved); a name reached through a link is looked up each time.
struct outside_lookup {
    pocket *tree, *name, *found;
    uint64_t stamp, epoch;
} outside_memo;

// Whether two nodes carry the same name (the line's node may have gone and
// another come in its place).
bool named_alike(pocket* a, pocket* b) {
    if ((a->flags & SN_WIDE) != (b->flags & SN_WIDE)) return false;
    if (a->flags & SN_WIDE) {
        const char16_t *x = sn_name(a), *y = sn_name(b);
        while (*x && *x == *y) x++, y++;
        return *x == *y;
    }
    const uint8_t* x = reinterpret_cast<const uint8_t*>(sn_name(a));
    const uint8_t* y = reinterpret_cast<const uint8_t*>(sn_name(b));
    while (*x && *x == *y) x++, y++;
    return *x == *y;
}

pocket* outside_lookup_node(pocket* tree, pocket* name) {
    outside_lookup& m = outside_memo;
    if (m.tree == tree && m.name == name && m.stamp == g_tree_stamp && m.epoch == g_code_epoch &&
        named_alike(m.found, name))
        return m.found;
    pocket* found = lookup_node_name_in_tree(tree, name);
    m = outside_lookup{found && found == last_found_node ? tree : nullptr, name, found, g_tree_stamp, g_code_epoch};
    return found;
}

// Whether the member at a chain starting at left_start is surely applied
// at once to the value on its right, with no left argument: nothing is
// pending on the right, and the token on its left is a primitive function
// or an assignment arrow.
bool function_or_arrow(unsigned t) {
    return t == TK_LEFT_ARROW || (t >= TK_PLUS && t <= TK_NOT_EQUAL && t != TK_COMMENT) ||
           (t >= TK_MATCH && t <= TK_SQUAD) || (t >= TK_SLASH && t <= TK_SLOPE_BAR) || t == TK_LEFT_TACK ||
           t == TK_RIGHT_TACK;
}

bool direct_call_fits(uint64_t left_start) {
    if (PFUNCTION || !is_pocket_word(Larg.pocket) || is_pocket_word(Rarg.pocket) || !bc_member_table.call_token ||
        deferred_values_enabled || aplmon_active || left_start < 2)
        return false;
    return function_or_arrow(token_base()[left_start - 1]);
}

// Whether that token is a ⊃ taking the call's first item: a function or
// arrow on its left makes it monadic.
bool first_of_call(uint64_t left_start) {
    uint8_t* b = token_base();
    return left_start >= 3 && b[left_start - 1] == TK_RIGHT_SHOE && function_or_arrow(b[left_start - 2]) &&
           !axis_register && current_migration_level() <= 1;
}

int outside_member(pocket* ns, int i0, int i1, uint64_t left_start) {
    if (!is_pocket_word(pword(ns, NS_GUI)) || is_oo_space(ns) || !is_pocket_word(pword(ns, NS_TREE))) return -1;
    if (is_oo_space(current_space()) || isolate_names_made || PFUNCTION == TK_AXIS) return -1;
    pocket* tree = as_pocket(pword(ns, NS_TREE));
    pocket* name = name_node(i1);
    word code = code_register.pocket;
    uint64_t token = 0;
    pocket* s1 = member_site_member(code, left_start, ns, name, &token);
    bool kept = s1 != nullptr;
    if (!kept) s1 = outside_lookup_node(tree, name);
    if (!s1 || sn_class(s1) != NC_UNDEFINED || (s1->flags & (SN_PROPERTY_MARKS | SN_LOCALISED)) ||
        is_pocket_word(sn_value(s1)) || node_owner_space(s1) != ns)
        return -1;
    if (kept && direct_call_fits(left_start)) {
        // the site called this member before, with a value on its right
        // and no left argument possible: called at once, as though the
        // token on its left had been read, as the walk calls it
        Rarg.pocket = Larg.pocket;
        Rarg.accessor = Larg.accessor = Larg.pocket = 0;
        larg_is_item = 0;
        release_slot(&next_token_register);
        bool first = first_of_call(left_start);
        set_cursor(token_base() + (left_start - 2));
        if (int called = bc_member_table.call_token(ns, token, first)) {
            result_check();
            // an answer that is the first item already is the ⊃'s too
            set_cursor(token_base() + (left_start - (called == 2 ? 2 : 1)));
            value_is_item = 0;
            return STEP_VALUE;
        }
        // the token no longer stands: back to the walk's own road
        Larg.pocket = Rarg.pocket;
        Rarg.pocket = 0;
        set_cursor(token_base() + (left_start - 1));
        member_site_forget(code, left_start);
        kept = false;
    }
    if (kept) {
        // the site called this member before: its function made at once
        if (pocket* f = bc_member_table.function(ns, s1, token)) {
            value_is_item = 1;
            release_slot(&next_token_register);
            next_token_register = as_word(f);
            int step = named_function_step();
            set_cursor(token_base() + (left_start - 1));
            return step;
        }
        member_site_forget(code, left_start);
    }
    // only a member found plainly (through no link) is kept for the site
    bool plain = kept || (outside_memo.tree == tree && outside_memo.found == s1);
    uint64_t epoch = g_code_epoch, stamp = g_tree_stamp;
    int step = evaluate_name(s1, 0, 0);
    if (step == STEP_FUNCTION && plain && is_outside_member_function(next_token_register))
        member_site_note(code, left_start, ns, name, s1, epoch, stamp);
    if (step == STEP_FUNCTION && !is_outside_member_function(next_token_register)) {
        // a GUI object's method runs with its namespace current, as the
        // chain's end binds it; the reading may have moved the heap
        word* b = getspace(6);
        b[1] = 1;
        b[2] = KIND_TOKEN_POCKET | 0x80;
        b[3] = next_token_register;
        b[4] = TOKEN_CODE_BOUND_SPACE;
        b[5] = as_word(add_ref(held_space(item_symbol(i0, current_space(), true))));
        next_token_register = word(b);
    }
    set_cursor(token_base() + (left_start - 1));
    return step;
}

// name.Member, both plain names, name holding a namespace or an instance and
// Member a variable, a niladic function with a result, a function taking
// arguments, or a member of the outside object the namespace is:
// read, called or bound without a chain frame. The space frame alone
// restores the space: a niladic call's return pops it, as it does for a
// function bound to a namespace. Anything else (-1) takes the chain's road,
// which reads the names again.
int direct_member(uint8_t* base, uint64_t left_start, uint64_t left_end_item, uint64_t right_start,
                  uint64_t right_end) {
    int i0 = plain_name_index(base + left_start, base + left_end_item);
    int i1 = plain_name_index(base + right_start, base + right_end);
    if (i0 < 0 || i1 < 0) return -1;
    uint64_t moves = g_compaction_count;
    pocket* ns = held_space(item_symbol(i0, current_space(), true));
    if (!ns) return -1;
    if (int step = outside_member(ns, i0, i1, left_start); step >= 0) return step;
    push_space_frame();
    // the frame's block may have moved the heap
    if (g_compaction_count != moves) ns = held_space(item_symbol(i0, current_space(), true));
    set_current_space(as_word(ns));
    pocket* s1 = item_symbol(i1, space_of_ref(frame_payload(si_top())[0]), false);
    unsigned c1 = sn_class(s1);
    if (s1->flags & SN_PROPERTY_MARKS) c1 = NC_UNDEFINED;
    if (c1 == NC_VARIABLE) {
        int step = evaluate_name(s1, 0, 0);
        pop_space_frame();
        set_cursor(token_base() + (left_start - 1));
        return step;
    }
    if (c1 == NC_UNDEFINED && !(s1->flags & SN_PROPERTY_MARKS) && PFUNCTION != TK_AXIS && !is_oo_space(ns) &&
        is_pocket_word(pword(ns, NS_GUI)) && !(isolate_names_made && isolate_space())) {
        // a member of an outside object (a method or property of a COM
        // object, a GUI property): read as the chain's last item reads it,
        // in the caller's space as outside_member reads it, so that its
        // indices count in the caller's origin there too
        pocket* caller = space_of_ref(frame_payload(si_top())[0]);
        bool back = caller && !is_oo_space(caller) && !isolate_names_made;
        temps_node here;
        if (back) {
            // the member's node may have moved ns: the current space is it
            temps_push(&here, add_ref(current_space()));
            set_current_space(as_word(caller));
        }
        int step = evaluate_name(s1, 0, 0);
        if (back) {
            temps_pop(&here);
            set_current_space(here.pocket);
            release_slot(&here.pocket);
        }
        if (step == STEP_FUNCTION) return bound_member_function(left_start);
        pop_space_frame();
        set_cursor(token_base() + (left_start - 1));
        return step;
    }
    word v1 = sn_value(s1);
    // likewise a dfn (not an operator), and a function kept under a name
    // there (a dfn assigned, a derived function) with no operator waiting
    // for its operands
    bool bare = is_token_pocket(v1) && tp_word(v1, TP_CODE) && !tp_word(v1, TP_LEFT) && !tp_word(v1, TP_RIGHT);
    if (c1 == NC_FUNCTION && ((is_dfn_pocket(v1) && pword(as_pocket(v1), DW_KIND) == 2) ||
                              (is_token_pocket(v1) && !bare && !bound_operator_of(v1)))) {
        release_slot(&next_token_register);
        next_token_register = as_word(add_ref(as_pocket(v1)));
        return bound_member_function(left_start);
    }
    pocket* fn = c1 == NC_FUNCTION ? defined_function_of(sn_value(s1)) : nullptr;
    uint32_t h = fn ? record_header_flags(fn) : 0;
    if (fn && (h & HF_RIGHT) && !(h & HF_LEFT_OPERAND)) {
        // a method taking arguments goes to the walk bound to its namespace,
        // as the chain's end would give it
        release_slot(&next_token_register);
        next_token_register = as_word(add_ref(fn));
        return bound_member_function(left_start);
    }
    if (!fn || (h & (HF_RIGHT | HF_LEFT | HF_LEFT_OPERAND | HF_SHY | HF_RESULT_LIST)) || !(h & HF_RESULT)) {
        pop_space_frame();
        return -1;
    }
    if (word w = quick_method_value(fn)) {
        // a one-line method whose run nothing could tell from this reading
        pop_space_frame();
        set_cursor(token_base() + (left_start - 1));
        release_register(Rslt);
        Rslt.pocket = as_word(add_ref(as_pocket(w)));
        value_is_item = 1;
        return STEP_VALUE;
    }
    // the caller's registers wait in the call's evaluation frame, above
    // ours; the value comes back as one item, as a name's does
    set_cursor(token_base() + (left_start - 1));
    value_is_item = 1;
    push_niladic_call(fn);
    // a missing result is reported where the chain reading stands during
    // the call: at the chain's end, two length bytes right of the member
    member_call_span = uint8_t(right_end + 3 - left_start);
    call_defined_function(0);
}

}  // namespace

bool chain_frame_on_top() {
    pocket* f = si_top();
    return f && frame_tag(f) == frame_tag_of(FC_MISC, MK_CHAIN);
}

int member_site_origin() {
    // the niladic mark stands only while a named item is read
    return chain_frame_on_top() && chain(si_top())[CH_NILADIC] ? chain_start_origin() : index_origin();
}

word system_variable_target(pocket* node) {
    // the item's parentheses stand above the chain's frame
    pocket* f = si_top();
    while (f && frame_class_of(f) == FC_EVAL) f = frame_link(f);
    if (!f || frame_tag(f) != frame_tag_of(FC_MISC, MK_CHAIN)) return as_word(node);
    pocket* start = space_of_ref(frame_payload(frame_link(f))[0]);
    if (current_space() == start) return as_word(node);
    temps_node hold;
    temps_push(&hold, node);   // the reference moves into the node
    pocket* t = token_pocket_new(TOKEN_CODE_BOUND_SPACE);
    pword(t, 3) = hold.pocket;
    pword(t, 5) = as_word(add_ref(current_space()));
    temps_pop(&hold);
    return as_word(t);
}

bool dotted_niladic_returned() {
    if (!chain_frame_on_top() || !chain(si_top())[CH_NILADIC]) return false;
    // a whole statement's niladic function may have given nothing
    word& mark = chain(si_top())[CH_NILADIC];
    mark = mark == 2 && !is_pocket_word(Rslt.pocket) ? 3 : 0;
    return true;
}

// A function the walk takes back through the machine for the chain's item
// (an isolate's, once iSyntax has answered) goes to the chain.
bool dotted_function_returned() {
    if (!chain_frame_on_top() || !chain(si_top())[CH_NILADIC]) return false;
    chain(si_top())[CH_NILADIC] = 0;
    return true;
}

void dotted_selection_read() {
    int step = selective_target_item(chain(chain_frame())[CH_INDEX], false);
    if (step != STEP_VALUE && step != STEP_FUNCTION) system_error(11);
    // back to the chain as a niladic function's value comes
    chain(chain_frame())[CH_NILADIC] = 1;
    fast_longjmp(executor_resume, step == STEP_VALUE ? EXEC_VALUE : EXEC_FUNCTION);
}

// A niladic function that is a whole statement's chain came back without a
// value: the chain ends with nothing.
bool dotted_niladic_returned_nothing() {
    if (!chain_frame_on_top() || chain(si_top())[CH_NILADIC] != 2 || is_pocket_word(Rslt.pocket)) return false;
    chain(si_top())[CH_NILADIC] = 3;  // seen by the chain's end
    return true;
}

// What an item left in the registers: a value, a function or nothing.
static int classify_pending() {
    return is_pocket_word(Rslt.pocket) ? STEP_VALUE : next_token_register ? STEP_FUNCTION : STEP_NONE;
}

int dotted_item_done() {
    // a whole statement's niladic function gave nothing: the chain ends so
    if (chain(chain_frame())[CH_NILADIC] == 3) return finish_chain(STEP_NONE);
    if (gathering()) {
        gather_item_done(classify_pending());
        return gather_run();
    }
    int r = item_finished(classify_pending());
    return r ? r : run_items();
}

// The walk has read the chain-end token; the cursor stands on its low
// length byte.
int dotted_walk(int mode) {
    if (mode != 0 && mode != -1) system_error(44);
    uint8_t* base = token_base();
    if (mode == 0) {
        // X.{dfn}: the chain ends inside the dfn, after its opening brace,
        // so a walk of the dfn's body meets it first: no chain there
        uint8_t* q = cursor();
        if (q - 2 > base && q[-2] == TK_KEYWORD && q[-3] == KW_DFN_OPEN_BRACE) {
            set_cursor(q - 2);
            return STEP_NONE;
        }
    }
    uint64_t starts[MAX_CHAIN_ITEMS], ends[MAX_CHAIN_ITEMS];
    uint64_t n = 0;
    uint8_t* q = cursor();   // the low byte of the item's length
    bool selective = selassi_target_at(word(q - base) + 1);
    for (;;) {
        uint64_t len = uint64_t(q[-1]) << 8 | q[0];
        uint8_t* end = q - 2;
        uint8_t* start = end - len + 1;
        if (len == 0 || start <= base) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
        if (n == MAX_CHAIN_ITEMS) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
        starts[n] = uint64_t(start - base);
        ends[n] = uint64_t(end - base);
        n++;
        if (start[-1] != TK_NDOT) break;
        q = start - 2;
    }
    uint64_t left_end = starts[n - 1] - 1;
    if (mode == 0 && n == 2 && !selective && !assign_target_pending) {
        int step = direct_member(base, starts[1], ends[1], starts[0], ends[0]);
        if (step >= 0) return step;
    }
    push_space_frame();
    pocket* f = push_slots_frame(MK_CHAIN, CH_POSITIONS + 2 * n, CH_COUNTED);
    word* c = chain(f);
    c[CH_CELLS] = pack_cells() | (selective ? CELL_SELECTIVE_TARGET : 0);
    c[CH_INDEX] = 0;
    c[CH_ITEMS] = n;
    c[CH_LEFT_END] = left_end;
    c[CH_NILADIC] = 0;
    for (uint64_t k = 0; k < n; k++) {   // collected right to left
        c[CH_POSITIONS + 2 * k] = starts[n - 1 - k];
        c[CH_POSITIONS + 2 * k + 1] = ends[n - 1 - k];
    }
    bool operand = mode == -1 && is_token_pocket(PFUNCTION) && !(as_pocket(PFUNCTION)->flags & TP_CLOSED_FLAG) &&
                   tp_word(PFUNCTION, TP_CODE) && tp_word(PFUNCTION, TP_LEFT);
    if (operand) {
        // the dfn read last is the operand of the operator on its right
        // (ns.{…}¨): the operator waits for it again, bound, at the chain's end
        c[CH_DFN] = tp_word(PFUNCTION, TP_LEFT);
        g_token_link_epoch++;
        tp_word(PFUNCTION, TP_LEFT) = 0;
    } else if (mode == -1) {
        // the dfn read last is the chain's: the registers go back to where
        // they stood before it, and its step comes again at the chain's end
        c[CH_DFN] = PFUNCTION;
        PFUNCTION = 0;
        release_register(Larg);
        Larg.pocket = Rarg.pocket;
        Rarg.pocket = Rarg.accessor = 0;
    }
    c[CH_LARG] = Larg.pocket;
    c[CH_RARG] = Rarg.pocket;
    c[CH_PFUNCTION] = PFUNCTION;
    Larg.pocket = Larg.accessor = 0;
    Rarg.pocket = Rarg.accessor = 0;
    PFUNCTION = 0;
    larg_is_item = 0;
    release_slot(&next_token_register);
    return run_items();
}

// A function found through a chain carries its namespace: the call runs with
// it current, under a space frame that the return pops.
bool is_space_bound_function(word f) {
    if (!is_pocket_word(f)) return false;
    pocket* t = as_pocket(f);
    return pocket_kind_of(t) == KIND_TOKEN_POCKET && pword(t, 4) == TOKEN_CODE_BOUND_SPACE;
}

[[noreturn]] void call_space_bound_function() {
    if (word member = pword(as_pocket(PFUNCTION), 3); is_outside_member_function(member)) {
        // an outside object's member carries its object and runs no APL code
        // here: no namespace to make current, no frame to restore one. The
        // walk's next token waits aside, as a frame would keep it, so that
        // an error is placed as for any bound call.
        add_ref(as_pocket(member));
        release_slot(&PFUNCTION);
        PFUNCTION = member;
        temps_node next;
        temps_push(&next, nullptr);
        next.pocket = next_token_register;
        next_token_register = 0;
        apply_function(0);
        temps_pop(&next);
        next_token_register = next.pocket;
        fast_longjmp(executor_resume, returned_value_code());
    }
    push_space_frame();
    pocket* t = as_pocket(PFUNCTION);
    set_current_space(pword(t, 5));
    t = as_pocket(PFUNCTION);
    word inner = pword(t, 3);
    // ⎕NEW and ⎕FIX run constructors and a script's statements
    constexpr word SF_NEW = 203, SF_FIX = 204;
    if (is_token_pocket(inner) || is_dfn_pocket(inner) || inner == TK_EXECUTE || inner == SF_NEW || inner == SF_FIX) {
        // a dfn, a derived function with a defined operand, ⍎, or a class
        // service leaves through the machine: a frame above the space frame
        // takes its value and restores the namespace, whichever way it comes back
        pocket* o = operator_frame_push(TOKEN_CODE_BOUND_SPACE, 1, 0);
        of_ref(o, 1) = PFUNCTION;
        t = as_pocket(PFUNCTION);
        inner = pword(t, 3);
        PFUNCTION = is_pocket_word(inner) ? as_word(add_ref(as_pocket(inner))) : inner;
        apply_function(0);
        space_bound_finish();
        fast_longjmp(executor_resume, returned_value_code());
    }
    if (is_pocket_word(inner)) add_ref(as_pocket(inner));
    release_slot(&PFUNCTION);
    PFUNCTION = inner;
    if (is_pocket_word(inner)) call_function_object();
    // a primitive or system function: applied here, then back to the walk
    apply_function(0);
    pop_space_frame();
    fast_longjmp(executor_resume, returned_value_code());
}

// Whether a bound function running now (under its frame, which keeps the
// walk's next token) was called at its statement's end.
bool bound_call_at_statement_end() {
    pocket* f = si_top();
    return f && frame_class_of(f) == FC_MISC && frame_kind(f) == (TOKEN_CODE_BOUND_SPACE & 0xFF) &&
           of_ref(f, 2) == TK_EOL;
}

void space_bound_finish() {
    operator_frame_pop();
    pop_space_frame();
}
