// Selective assignment (f A)←V: the walk that accepts a selection expression,
// the positions array the target name yields inside it, pick and first on the
// selection (they descend and record a path), dotted members as targets, the
// reference the group becomes, and each over a selection. The store at the
// end of paths is in selpath.cpp; a store at plain positions is indexed
// assignment's.
#include <cstring>
#include "arrutil.h"
#include "dfn.h"
#include "enclose.h"
#include "error.h"
#include "exec.h"
#include "evaluator.h"
#include "heap.h"
#include "index.h"
#include "indexassign.h"
#include "isolate.h"
#include "names.h"
#include "nspath.h"
#include "oo.h"
#include "root.h"
#include "selassign.h"
#include "selmember.h"
#include "selprop.h"
#include "si.h"
#include "structural.h"
#include "sysvars.h"
#include "text.h"
#include "tokens.h"
#include "util.h"


static const char* const SOURCE = "selassi";
constexpr unsigned MAX_RANK = 15;

word selassi_target_offset = 0;
// The pending group's target: TW_WHOLE, its selection ends with a pick or
// first (the value goes whole to the place the path reaches); TW_LATE, it
// ends a chain through a step the walk could not follow, and the checks the
// walk makes on a target wait for the chain to reach it (TW_INDEXED: with
// brackets or ⌷ applied to it).
constexpr uint8_t TW_WHOLE = 1, TW_LATE = 2, TW_INDEXED = 4;
static uint8_t target_marks = 0;

// The functions a selection may apply to the positions at the group's level.
bool is_selection_function(unsigned t) {
    switch (t) {
    case TK_RHO: case TK_COMMA: case TK_COMMA_BAR: case TK_UP_ARROW: case TK_DOWN_ARROW:
    case TK_TRANSPOSE: case TK_CIRCLE_STILE: case TK_CIRCLE_BAR: case TK_EPSILON: case TK_RIGHT_SHOE:
    case TK_SQUAD: case TK_SLASH: case TK_SLASH_BAR: case TK_SLOPE: case TK_SLOPE_BAR:
        return true;
    default: return false;
    }
}

namespace {

enum walk_result { REFUSE = 0, ACCEPT = 1 };

struct walk_state {
    const uint8_t* first;  // the line's first token byte (its end)
    const uint8_t* base;
    word target;           // cursor offset + 1 of the target's token
    bool whole;            // the last function applied to the selection picks
    bool each = false;     // the pending function is the operand of an each
    uint8_t late = 0;      // TW_LATE and TW_INDEXED for the target
};

[[noreturn]] void not_served() { signal_error(ERR_NONCE, 0, 0, SOURCE, 0); }
// A value beside the selection with no function between: a list of
// selections, which one selection in progress cannot store.
[[noreturn]] void strand_of_selections() { signal_error(ERR_SYNTAX, 0, 0, SOURCE, 1); }

// The byte below the token whose last byte is at q (tokens are read leftward).
const uint8_t* token_below(const walk_state& w, const uint8_t* q) {
    unsigned t = *q;
    if (t >= TK_FIRST_NAME) return q - 1;
    switch (t) {
    case TK_LONG:
        if (q - 4 < w.first) not_served();
        if (q[-3] == TK_FIRST_NAME) return q - 4;
        if (q[-3] == TK_CONSTANT || q[-3] == TK_PRIMCONST || q[-3] == TK_WHITE) return q - 5;
        not_served();
    case TK_SYSFN: case TK_SYSVAR: case TK_SYSNILADIC: case TK_CONSTANT: case TK_PRIMCONST:
    case TK_METATOKEN: case TK_WHITE:
        return q - 2;
    case TK_IDIOM: case TK_COMMENT: case TK_SCRIPT_ARG: return q - 3;
    default: break;
    }
    if (t <= 24 || (t >= 30 && t <= 60) || (t >= 64 && t <= 68) || (t >= 71 && t <= 75) ||
        (t >= 82 && t <= 85) || t == TK_KEY || (t >= TK_LEFT_PAREN && t <= TK_SEMICOLON) || t == TK_NOP ||
        t == TK_ZILDE)
        return q - 1;
    not_served();
}

const uint8_t* skip_white(const walk_state& w, const uint8_t* q) {
    while (q >= w.first && (*q == TK_WHITE || *q == TK_NOP || *q == TK_IDIOM)) q = token_below(w, q);
    return q;
}

// From a closing ) or ] at q to its opening ( or [; returns the opener.
const uint8_t* skip_group(const walk_state& w, const uint8_t* q) {
    int depth = 0;
    for (;;) {
        if (q < w.first) not_served();
        unsigned t = *q;
        if (t == TK_EOL || t == TK_DIAMOND || t == TK_COLON) not_served();
        if (t == TK_RIGHT_PAREN || t == TK_RIGHT_BRACKET) depth++;
        else if (t == TK_LEFT_PAREN || t == TK_AXIS) {
            if (--depth == 0) return q;
        }
        q = token_below(w, q);
    }
}

// A function applied to the selection, once its valence is known. Pick and
// first (⊃, or monadic ↑ where the migration level makes it first) descend.
void check_application(walk_state& w, unsigned t, bool dyadic) {
    w.whole = false;
    switch (t) {
    case TK_RIGHT_SHOE:
        if (dyadic || current_migration_level() <= 1) { w.whole = true; return; }
        signal_error(ERR_SYNTAX, 0, 0, SOURCE, 1);  // mix
    case TK_UP_ARROW:
        if (!dyadic && current_migration_level() >= 2) { w.whole = true; return; }
        if (!dyadic) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 1);  // mix
        return;
    case TK_RHO: case TK_DOWN_ARROW:
        // shape and split cannot select
        if (!dyadic) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 1);
        return;
    case TK_COMMA: case TK_COMMA_BAR: case TK_EPSILON:
        // catenation, lamination and membership mix in other values; the
        // type form of ∊ makes new ones
        if (dyadic) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 2);
        if (t == TK_EPSILON && current_migration_level() <= 0) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 2);
        return;
    case TK_SLASH: case TK_SLASH_BAR: case TK_SLOPE: case TK_SLOPE_BAR:
        if (!dyadic) not_served();  // a reduction or scan
        return;
    default: return;
    }
}

// The pending function meets its left side. Under an each it selects in
// every item: the reference then holds paths, never one whole place.
void apply_pending(walk_state& w, unsigned t, bool dyadic) {
    check_application(w, t, dyadic);
    if (w.each) w.whole = false;
    w.each = false;
}

// The name's node as the current space sees it; nullptr when the space has
// none (the name is undefined there). A plain search: the walk holds
// addresses in the token vector, which making a node could move.
pocket* name_at(unsigned index) {
    pocket* t = as_pocket(name_table_register);
    if (!is_pocket_word(name_table_register) || 3 + index >= pocket_block_words(t)) system_error(11);
    word v = pocket_item(t, index);
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_TREE_NODE) system_error(11);
    pocket* symbol = as_pocket(v);
    pocket* owner = sn_owner_ref(symbol);
    pocket* here = current_space();
    if (!owner || owner == here || (is_namespace_ref(owner) && pword(owner, REF_TARGET) == as_word(here)) ||
        sn_class(symbol) == NC_SYSTEM || node_owner_space(symbol) == here)
        return symbol;
    return lookup_node_name(lookup_no_insert, symbol);
}

unsigned class_of_node(pocket* node) { return node ? sn_class(node) : NC_UNDEFINED; }

// A name token at q (its last byte): its node and the cursor below it.
bool name_token_at(const walk_state& w, const uint8_t* q, pocket** node, const uint8_t** below) {
    if (*q >= TK_FIRST_NAME) {
        *node = name_at(*q - TK_FIRST_NAME);
        *below = q - 1;
        return true;
    }
    if (*q == TK_LONG && q - 4 >= w.first && q[-3] == TK_FIRST_NAME) {
        *node = name_at(unsigned(q[-2]) << 8 | q[-1]);
        *below = q - 4;
        return true;
    }
    return false;
}

// A dotted target: the chain-end token at q stands for the name its path
// reaches. One outside the target's place is a value when it names a variable.
enum path_use { PATH_TARGET, PATH_VALUE };

walk_result dotted_name(walk_state& w, const uint8_t*& q, path_use use, bool indexed = false) {
    pocket* node;
    pocket* space = nullptr;
    pocket* named = nullptr;
    bool late;
    const uint8_t* s = selassi_name_path(q, w.first, &node, &space, &named, use == PATH_TARGET ? &late : nullptr);
    if (use == PATH_VALUE) {
        // a missing member is reported by the evaluation
        if (!s || (node && sn_class(node) != NC_VARIABLE && sn_class(node) != NC_UNDEFINED)) not_served();
        q = s - 1;
        return ACCEPT;
    }
    if (s && late) {
        w.late = TW_LATE | (indexed ? TW_INDEXED : 0);
        w.target = word(q - 1 - w.base) + 1;
        q = s - 1;
        return ACCEPT;
    }
    // a name of an isolate is the isolate's, whether or not it has a node here
    if (s && !node && space && isolate_space(space)) [[unlikely]] {
        w.target = word(q - 1 - w.base) + 1;
        q = s - 1;
        return ACCEPT;
    }
    // a member of a GUI object: its value is read through the object
    if (s && (node ? sn_class(node) == NC_UNDEFINED && selmember_target(node_owner_space(node), node)
                   : selmember_named(space, named))) {
        w.target = word(q - 1 - w.base) + 1;
        q = s - 1;
        return ACCEPT;
    }
    // through a non-namespace, or to a missing member: the ordinary
    // evaluation reports it
    if (!s || !node) return REFUSE;
    unsigned c = sn_class(node);
    bool property = selprop_target(node, indexed);
    // brackets on an instance select in its default property's value
    if (!property && indexed && (c == NC_NAMESPACE || c == NC_SPACE_LIKE))
        if (pocket* p = oo_default_property_node(node)) property = selprop_target(p, true);
    if (property) {
        w.target = word(q - 1 - w.base) + 1;
        q = s - 1;
        return ACCEPT;
    }
    // spaces, classes, members, and a namespace's own system variables
    if (c == NC_NAMESPACE || c == NC_PROPERTY || c == NC_SPACE_LIKE || c == NC_SYSTEM) not_served();
    if (is_property_node(node)) not_served();
    if (c != NC_VARIABLE && c != NC_UNDEFINED) return REFUSE;
    // the chain is read with the cursor on the byte below its end token
    w.target = word(q - 1 - w.base) + 1;
    q = s - 1;
    return ACCEPT;
}

bool is_value_token(unsigned t) {
    return t == TK_CONSTANT || t == TK_PRIMCONST || t == TK_ZILDE || t == TK_NONE || t == 1;
}

// The group whose ) stands just above q; on success q ends at its (.
// The token left of the target at below is the group's own (: the
// target alone fills it.
bool alone_in_group(const walk_state& w, const uint8_t* below) {
    const uint8_t* l = skip_white(w, below);
    return l >= w.first && *l == TK_LEFT_PAREN;
}

// ⌷ applies to the target at below, with or without an axis: an instance
// there is indexed.
bool squad_left(const walk_state& w, const uint8_t* below) {
    const uint8_t* l = skip_white(w, below);
    if (l >= w.first && *l == TK_RIGHT_BRACKET) l = skip_white(w, token_below(w, skip_group(w, l)));
    return l >= w.first && *l == TK_SQUAD;
}

// bracketed: brackets follow the group, so a target alone in it is indexed.
walk_result walk_group(walk_state& w, const uint8_t*& q, bool bracketed = false) {
    // right of the target: brackets index it, or an inner group holds it
    bool indexed = false;
    for (;;) {
        q = skip_white(w, q);
        if (q < w.first) not_served();
        unsigned t = *q;
        pocket* node;
        const uint8_t* below;
        if (t == TK_RIGHT_BRACKET) {
            q = token_below(w, skip_group(w, q));
            indexed = true;
            continue;
        }
        if (t == TK_RIGHT_PAREN) {
            q--;
            if (walk_group(w, q, indexed) == REFUSE) return REFUSE;
            q--;
            // brackets after the inner group select inside what it picked
            if (indexed) w.whole = false;
            break;
        }
        if (name_token_at(w, q, &node, &below)) {
            unsigned c = class_of_node(node);
            indexed = indexed || (bracketed && alone_in_group(w, below));
            // a property's value comes from get, into a holder the selection acts on
            bool property = node && selprop_target(node, indexed);
            // brackets or ⌷ on an instance select in its default property's value
            if (!property && (indexed || squad_left(w, below)) && (c == NC_NAMESPACE || c == NC_SPACE_LIKE))
                if (pocket* p = oo_default_property_node(node)) property = selprop_target(p, true);
            if (!property && (c == NC_NAMESPACE || c == 8 || c == 10)) not_served();  // members, spaces, classes
            if (!property && c != NC_VARIABLE && c != NC_UNDEFINED) return REFUSE;
            w.target = word(below - w.base) + 1;
            q = below;
            break;
        }
        if (t == TK_NICS) {
            if (!indexed) {
                bool late;
                const uint8_t* s = selassi_name_path(q, w.first, &node, nullptr, nullptr, &late);
                indexed = s && ((bracketed && alone_in_group(w, s - 1)) || squad_left(w, s - 1));
            }
            if (dotted_name(w, q, PATH_TARGET, indexed) == REFUSE) return REFUSE;
            break;
        }
        if (t == TK_SYSVAR && q - 2 >= w.first) {
            w.target = word(q - 2 - w.base) + 1;
            q -= 2;
            break;
        }
        return REFUSE;
    }
    // left of the target: structural functions and their left arguments
    unsigned pending = 0;  // a function read whose valence is not known yet
    bool left_argument = false;  // values read now strand into a left argument
    for (;;) {
        q = skip_white(w, q);
        if (q < w.first) not_served();
        unsigned t = *q;
        pocket* node;
        const uint8_t* below;
        if (t == TK_LEFT_PAREN) {
            if (pending) apply_pending(w, pending, false);
            return ACCEPT;
        }
        if (is_selection_function(t)) {
            if (pending) apply_pending(w, pending, false);
            pending = t;
            q--;
            continue;
        }
        if (t == TK_EACH) {
            // f¨ with f a selection function: f selects in each item
            if (pending) apply_pending(w, pending, false);
            const uint8_t* f = skip_white(w, q - 1);
            if (f < w.first || !is_selection_function(*f) || *f == TK_EPSILON) not_served();
            pending = *f;
            w.each = true;
            q = f - 1;
            continue;
        }
        if (t == TK_RIGHT_BRACKET) {
            const uint8_t* open = skip_group(w, q);
            const uint8_t* left = skip_white(w, token_below(w, open));
            if (left >= w.first && is_selection_function(*left)) {
                // an axis: it goes with its function
                q = left;
                continue;
            }
            // an index of a left argument
            if (!pending && !left_argument) strand_of_selections();
            if (pending) apply_pending(w, pending, true);
            pending = 0;
            left_argument = true;
            q = token_below(w, open);
            continue;
        }
        bool value = false;
        if (t == TK_RIGHT_PAREN) {
            q = token_below(w, skip_group(w, q));
            value = true;
        } else if (name_token_at(w, q, &node, &below)) {
            unsigned c = class_of_node(node);
            if (c != NC_VARIABLE && c != NC_UNDEFINED) not_served();
            q = below;
            value = true;
        } else if (t == TK_NICS) {
            dotted_name(w, q, PATH_VALUE);
            value = true;
        } else if (is_value_token(t) || (t == TK_LONG && q - 4 >= w.first &&
                                           (q[-3] == TK_CONSTANT || q[-3] == TK_PRIMCONST))) {
            q = token_below(w, q);
            value = true;
        } else if (t == TK_METATOKEN && q - 1 >= w.first) {
            // a dfn's ⍺ and ⍵ are values; its operands and ∇ compute
            if (q[-1] > 1) return REFUSE;
            q = token_below(w, q);
            value = true;
        }
        if (value) {
            if (!pending && !left_argument) strand_of_selections();
            if (pending) apply_pending(w, pending, true);
            pending = 0;
            left_argument = true;
            continue;
        }
        if (t == TK_EOL || t == TK_DIAMOND || t == TK_COLON) not_served();
        // anything else at this level computes on the values: not a selection
        if (t <= TK_NOT_EQUAL || t == TK_MATCH || t == TK_NOT_MATCH || t == TK_IOTA || t == TK_LEFT_SHOE ||
            t == TK_DOWN_GRADE || t == TK_UP_GRADE || t == TK_QUERY || t == TK_LEFT_TACK || t == TK_RIGHT_TACK)
            return REFUSE;
        not_served();
    }
}

bool is_group_frame(pocket* f) {
    return frame_tag(f) == frame_tag_of(FC_EVAL, 1) && (pword(f, EF_UNSET) & SELASSI_GROUP_CELL);
}

// The innermost selective group open on the state indicator.
pocket* open_group_frame() {
    for (pocket* f = si_top(); f && !is_level_frame(f); f = frame_link(f))
        if (is_group_frame(f)) return f;
    return nullptr;
}


uint64_t count_of(const pocket* p) { return shape_product_checked(pocket_rank(p), p->w); }

}  // namespace

// The target a group's frame kept while an inner group's was pending becomes the pending one.
static void take_saved_target(pocket* f) {
    const int64_t* d = static_cast<const int64_t*>(pocket_data(as_pocket(pword(f, EF_SPARE))));
    selassi_target_offset = word(d[0]);
    target_marks = uint8_t(d[1]);
    release_slot(&pword(f, EF_SPARE));
}

bool selassi_target_at(word off) {
    if (!selassi_target_offset || selassi_target_offset != off) return false;
    // a dfn's lines and a defined function's are lines of their own
    for (pocket* f = si_top(); f && !is_level_frame(f) && !is_dfn_frame(f); f = frame_link(f))
        if (is_group_frame(f)) return !is_reference_word(pword(f, EF_SPARE));
    return false;
}

void selassi_after_cut_back() {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (!is_group_frame(f)) continue;
        word v = pword(f, EF_SPARE);
        // the innermost group left owns the pending target, or read its own
        if (!is_pocket_word(v) || is_reference_word(v)) return;
        // its target waited while an inner group, now cut back, was pending
        take_saved_target(f);
        return;
    }
    selassi_target_offset = 0;
    target_marks = 0;
}

selassi_pending selassi_pending_take() {
    selassi_pending p{selassi_target_offset, target_marks};
    selassi_target_offset = 0;
    target_marks = 0;
    return p;
}

void selassi_pending_put(selassi_pending p) {
    selassi_target_offset = p.offset;
    target_marks = p.marks;
}

namespace {

// ---- a group whose target is still to come ----
// A function called from the group's brackets may open a selective group of
// its own, which takes the one pending target word: the outer group's
// target is kept in its frame meanwhile and comes back when the inner target
// is read.
void save_pending_target() {
    if (!selassi_target_offset) return;
    pocket* v = pocket_alloc(ET_INT64, 1, 2);
    v->w[0] = 2;
    int64_t* d = static_cast<int64_t*>(pocket_data(v));
    d[0] = int64_t(selassi_target_offset);
    d[1] = target_marks;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (!is_group_frame(f)) continue;
        if (pword(f, EF_SPARE)) break;  // that group's target was read: nothing pends
        pword(f, EF_SPARE) = as_word(v);
        return;
    }
    word w = as_word(v);
    release_slot(&w);
}

void restore_pending_target() {
    selassi_target_offset = 0;
    target_marks = 0;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (!is_group_frame(f)) continue;
        word v = pword(f, EF_SPARE);
        if (!is_pocket_word(v) || is_reference_word(v)) continue;
        take_saved_target(f);
        return;
    }
}

// The positions 1..n of an array in its shape (a scalar 1 for a non-array).
word positions_of(word v) {
    unsigned r = 0;
    uint64_t shape[MAX_RANK];
    if (pocket_is_array(as_pocket(v))) {
        r = pocket_rank(as_pocket(v));
        memcpy(shape, as_pocket(v)->w, r * sizeof(uint64_t));
    }
    uint64_t n = shape_product_checked(r, shape);
    pocket* P = pocket_alloc_shaped(ET_INT64, r, shape);
    int64_t* d = static_cast<int64_t*>(pocket_data(P));
    for (uint64_t i = 0; i < n; i++) d[i] = int64_t(i + 1);
    return as_word(P);
}

word int64_scalar(int64_t x) {
    pocket* p = pocket_alloc_shaped(ET_INT64, 0, nullptr);
    *static_cast<int64_t*>(pocket_data(p)) = x;
    return as_word(p);
}

// ---- pick and first on the selection ----
// The group's reference records the path; the value it carries is the item
// reached, whose positions the selection goes on with.
word ref_value(pocket* ref) {
    word v = pword(ref, REF_VALUE);
    return v ? v : target_current_value(as_pocket(pword(ref, REF_NAME)));
}

// Appends the positions of the list (a scalar or a vector of integers: one
// per level) to the reference's path and moves its value down to the item
// they reach. A 0 (a fill position) ends the descent: nothing is stored there.
void record_path(temps_node* ref, temps_node* list) {
    // a group of places an each made is no one place to descend to
    if (pocket_kind_of(as_pocket(list->pocket)) == KIND_NESTED_ARRAY) not_served();
    uint64_t m = count_of(as_pocket(list->pocket));
    for (uint64_t i = 0; i < m; i++) {
        int64_t n = int64_t(index_element_value(as_pocket(list->pocket), i));
        word old = pword(as_pocket(ref->pocket), REF_PATH);
        uint64_t len = old ? count_of(as_pocket(old)) : 0;
        pocket* Q = pocket_alloc(ET_INT64, 1, len + 1);
        Q->w[0] = len + 1;
        old = pword(as_pocket(ref->pocket), REF_PATH);
        if (len) memcpy(pocket_data(Q), pocket_data(as_pocket(old)), len * sizeof(int64_t));
        static_cast<int64_t*>(pocket_data(Q))[len] = n;
        pword(as_pocket(ref->pocket), REF_PATH) = as_word(Q);
        release_slot(&old);
        if (n == 0) return;
        pocket* C = as_pocket(ref_value(as_pocket(ref->pocket)));
        if (!pocket_is_array(C) || uint64_t(n) > count_of(C) || n < 0) signal_error(ERR_INDEX, 0, 0, SOURCE, 6);
        temps_node item;
        temps_push(&item, nullptr);
        array_item_at(&item.pocket, C, uint64_t(n - 1));
        temps_pop(&item);
        word prev = pword(as_pocket(ref->pocket), REF_VALUE);
        pword(as_pocket(ref->pocket), REF_VALUE) = item.pocket;
        release_slot(&prev);
    }
}

bool path_ends_in_fill(pocket* ref) {
    word q = pword(ref, REF_PATH);
    if (!q) return false;
    pocket* Q = as_pocket(q);
    return static_cast<const int64_t*>(pocket_data(Q))[count_of(Q) - 1] == 0;
}

// The selection's positions after a pick or first: those of the item reached.
void selection_result(temps_node* ref) {
    word r = path_ends_in_fill(as_pocket(ref->pocket)) ? int64_scalar(0) : 0;
    if (!r) {
        pocket* v = as_pocket(ref_value(as_pocket(ref->pocket)));
        if (!pocket_is_array(v)) r = int64_scalar(1);
        else r = positions_of(as_word(v));
    }
    release_register(Rslt);
    Rslt.pocket = r;
    Rslt.accessor = 0;
}

// I⊃P with P the selection's positions: the first level picks a position of
// P, each further level one of the item reached; every level is checked by
// pick itself, against a positions array of that level.
void pick_on_selection(word refw) {
    temps_node ref, I, cur, level, picked;
    temps_push(&ref, add_ref(as_pocket(refw)));
    temps_push(&I, as_pocket(Larg.pocket));
    Larg.pocket = Larg.accessor = 0;
    temps_push(&cur, as_pocket(Rarg.pocket));
    Rarg.pocket = Rarg.accessor = 0;
    temps_push(&level, nullptr);
    temps_push(&picked, nullptr);
    pocket* Ip = as_pocket(I.pocket);
    bool nested = pocket_kind_of(Ip) == KIND_NESTED_ARRAY;
    if (pocket_rank(Ip) > 1) signal_error(ERR_RANK, 0, 0, "index", nested ? 2265 : 2216);
    uint64_t n = count_of(Ip);
    for (uint64_t j = 0; j < n; j++) {
        if (j) {
            word p = positions_of(ref_value(as_pocket(ref.pocket)));
            release_slot(&cur.pocket);
            cur.pocket = p;
        }
        array_item_at(&level.pocket, as_pocket(I.pocket), j);
        if (nested) {
            // one level of a nested index: its index vector as the only item
            pocket* box = pocket_alloc(ET_NESTED, 1, 1);
            box->w[0] = 1;
            static_cast<word*>(pocket_data(box))[0] = take_slot(&level.pocket);
            level.pocket = as_word(box);
        }
        Larg.pocket = take_slot(&level.pocket);
        Rarg.pocket = take_slot(&cur.pocket);
        pick();
        release_register(Larg);
        picked.pocket = take_slot(&Rslt.pocket);
        record_path(&ref, &picked);
        release_slot(&picked.pocket);
        if (path_ends_in_fill(as_pocket(ref.pocket))) break;
    }
    if (n == 0) {
        // ⍬⊃P is P
        release_register(Rslt);
        Rslt.pocket = take_slot(&cur.pocket);
    } else {
        selection_result(&ref);
    }
    temps_pop(&picked);
    temps_pop(&level);
    temps_pop(&cur);
    temps_pop(&I);
    temps_pop(&ref);
    release_slot(&cur.pocket);
    release_slot(&I.pocket);
    release_slot(&ref.pocket);
}

// ⊃P: the first position (a fill when P is empty).
void first_on_selection(word refw) {
    if (axis_register) signal_error(ERR_SYNTAX, 0, 0, "mixed", 409);
    temps_node ref, list;
    temps_push(&ref, add_ref(as_pocket(refw)));
    temps_push(&list, nullptr);
    pocket* P = as_pocket(Rarg.pocket);
    if (count_of(P) == 0) list.pocket = int64_scalar(0);
    else array_item_at(&list.pocket, P, 0);
    release_register(Rarg);
    record_path(&ref, &list);
    selection_result(&ref);
    temps_pop(&list);
    temps_pop(&ref);
    release_slot(&list.pocket);
    release_slot(&ref.pocket);
}

}  // namespace

// ---- dotted names as targets ----
namespace {

constexpr unsigned MAX_PATH_ITEMS = 256;  // as many items as a chain takes

pocket* line_table_node(unsigned index) {
    pocket* t = as_pocket(name_table_register);
    if (!is_pocket_word(name_table_register) || 3 + index >= pocket_block_words(t)) system_error(11);
    word v = pocket_item(t, index);
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_TREE_NODE) system_error(11);
    return as_pocket(v);
}

// The namespace's own node of the name n carries; nullptr when it has none.
// A plain search: the walk holds addresses in the token vector, which any
// allocation could move.
pocket* member_of(pocket* ns, pocket* n) {
    word tree = pword(ns, NS_TREE);
    if (!is_pocket_word(tree)) return nullptr;
    const char16_t* text = sn_name(n);
    pocket* m = symbol_lookup_in_tree(as_pocket(tree), text, str16_length(text), ET_WCHAR16, true);
    // an instance's public member at a base level
    if (!m || sn_class(m) == NC_UNDEFINED)
        if (pocket* b = selprop_level_member(ns, n)) return b;
    return m;
}

// The first item's node, as the current namespace sees it.
pocket* first_item_node(pocket* n) {
    pocket* here = current_space();
    if (!sn_owner_ref(n) || sn_class(n) == NC_SYSTEM || node_owner_space(n) == here) return n;
    return member_of(here, n);
}

// The first name of a chain is read, never assigned: in code of a class it
// reaches the members and the namespaces around the class as a plain name
// read does, whatever the pending target says.
pocket* chain_first_node(pocket* n) {
    pocket* m = first_item_node(n);
    if ((m && sn_class(m) != NC_UNDEFINED) || !oo_member_search_hook || !is_oo_space(current_space())) return m;
    uint8_t pending = assign_target_pending;
    assign_target_pending = 0;
    pocket* found = oo_member_search_hook(m ? m : n);
    assign_target_pending = pending;
    return found ? found : m;
}

pocket* usable_space(word v) {
    pocket* ns = is_pocket_word(v) ? space_of_ref(v) : nullptr;
    return ns && is_namespace_pocket(ns) && !(ns_flags(ns) & NSF_NULL) ? ns : nullptr;
}

// The space the running dfn's ⍺ (code 0) or ⍵ (1) holds; nullptr for any
// other value, a function ⍺, or no dfn.
pocket* dfn_argument_space(unsigned code) {
    pocket* sf;
    pocket* f = meta_frame(&sf);
    if (!f || code > 1 || (code == 0 && (pword(f, DW_FLAGS) & DF_ALPHA_FN))) return nullptr;
    return usable_space(pword(f, code == 0 ? DW_ALPHA : DW_OMEGA));
}

bool is_dfn_argument_item(const uint8_t* s, const uint8_t* e) {
    return *e == TK_METATOKEN && e - s == 1 && e[-1] <= 1;
}

// One item of a chain read right to left, lo at the low byte of its
// length: false when the item would run past the chain's first token.
bool path_item_at(const uint8_t* lo, const uint8_t* first, const uint8_t** s, const uint8_t** e) {
    if (lo - 2 < first) return false;
    uint64_t len = uint64_t(lo[-1]) << 8 | lo[0];
    *e = lo - 2;
    if (len == 0 || uint64_t(*e - first) + 1 < len) return false;
    *s = *e - (len - 1);
    return true;
}

}  // namespace

const uint8_t* selassi_name_path(const uint8_t* q, const uint8_t* first, pocket** node, pocket** space,
                                 pocket** named, bool* late) {
    // the items, right to left: each ends with its 16-bit length and the
    // chain-end token or a namespace dot
    const uint8_t* starts[MAX_PATH_ITEMS];
    const uint8_t* ends[MAX_PATH_ITEMS];
    unsigned n = 0;
    const uint8_t* lo = q - 1;
    for (;;) {
        const uint8_t* start;
        const uint8_t* end;
        if (n == MAX_PATH_ITEMS || !path_item_at(lo, first, &start, &end)) return nullptr;
        starts[n] = start;
        ends[n++] = end;
        if (start - 1 < first || start[-1] != TK_NDOT) break;
        lo = start - 2;
    }
    pocket* ns = nullptr;  // the namespace the next item is read in; none: the current one
    // a step read through get or through a GUI object: the spaces after it
    // are known only when the chain runs
    bool read = false;
    if (late) *late = false;
    for (unsigned k = n; k-- > 0;) {
        const uint8_t* s = starts[k];
        const uint8_t* e = ends[k];
        unsigned index;
        if (*e >= TK_FIRST_NAME && e == s) {
            index = *e - TK_FIRST_NAME;
        } else if (*e == TK_LONG && e - s == 3 && s[0] == TK_FIRST_NAME) {
            index = unsigned(e[-2]) << 8 | e[-1];
        } else if (*e == TK_SYSVAR && e - s == 1 && k == 0) {
            // a namespace's system variable
            word list = root_slot(RS_SYSVAR_NAMES);
            if (!is_pocket_word(list) || e[-1] >= ((as_pocket(list)->flags >> 4) & 0xFFF)) return nullptr;
            *node = as_pocket(as_pocket(list)->w[e[-1]]);
            return starts[n - 1];
        } else if (*e == TK_ROOT_SPACE && e == s && k) {
            ns = root_namespace();
            read = false;
            continue;
        } else if (is_dfn_argument_item(s, e) && k && k == n - 1) {
            // ⍵.x, ⍺.x in a dfn
            if (!(ns = dfn_argument_space(e[-1]))) return nullptr;
            continue;
        } else if (*e == TK_SYSNILADIC && e - s == 1 && e[-1] == NL_THIS && k) {
            // ⎕THIS is the space it is read in
            if (!ns) ns = current_space();
            continue;
        } else if (*e == TK_PARENT_SPACE && e == s && k) {
            if (read) continue;
            pocket* from = ns ? ns : current_space();
            pocket* up = space_parent(from);
            ns = up ? up : from;
            continue;
        } else {
            return nullptr;
        }
        pocket* ln = line_table_node(index);
        if (read) {
            if (k) continue;
            *late = true;
            *node = nullptr;
            if (space) *space = nullptr;
            if (named) *named = ln;
            return starts[n - 1];
        }
        pocket* found = ns ? member_of(ns, ln) : n > 1 ? chain_first_node(ln) : first_item_node(ln);
        if (k == 0) {
            *node = found;
            if (space) *space = ns ? ns : current_space();
            if (named) *named = ln;
            return starts[n - 1];
        }
        // a property or a GUI object's member is read when the chain runs, once
        pocket* here = ns ? ns : current_space();
        if (late && (found ? is_property_node(found) ||
                                 (sn_class(found) == NC_UNDEFINED && selmember_target(node_owner_space(found), found))
                           : selmember_named(here, ln))) {
            read = true;
            continue;
        }
        if (!found) return nullptr;
        unsigned c = sn_class(found);
        if (c == NC_FUNCTION || c == NC_OPERATOR) return nullptr;  // niladic functions are not called here
        ns = usable_space(sn_value(found));
        if (!ns) return nullptr;
    }
    return nullptr;
}

const uint8_t* selassi_name_list_path(const uint8_t* q, const uint8_t* first) {
    pocket* node;
    bool late;
    const uint8_t* s = selassi_name_path(q, first, &node, nullptr, nullptr, &late);
    if (!s) return nullptr;
    // a missing member is made by the assignment, as by ns.x←v; through a
    // step read when the chain runs the assignment finds what is there
    if (!node) return s;
    switch (sn_class(node)) {
    case NC_UNDEFINED: case NC_VARIABLE: case NC_PROPERTY: case NC_NAMESPACE: case NC_SPACE_LIKE: case NC_SYSTEM:
        return s;
    default: return nullptr;
    }
}

namespace {

// Inside ns.( … ) the names belong to the space the chain reaches, known only
// when it runs: the list is read by its shape alone, names, dotted names and
// nested lists of names, as the chain's own assignment reads it.
const uint8_t* inner_dotted_list(const uint8_t* q, const uint8_t* first);

bool inner_names_only(const uint8_t* s, const uint8_t* e) {
    for (const uint8_t* p = e - 1; p > s; p--) {
        if (*p >= TK_FIRST_NAME) continue;
        if (*p == TK_LONG && p - 3 > s && p[-3] == TK_FIRST_NAME) p -= 3;
        else if (*p == TK_SYSVAR && p - 1 > s) p -= 1;
        else if (*p == TK_RIGHT_PAREN || *p == TK_LEFT_PAREN) continue;
        else if (*p != TK_NICS) return false;
        else {
            const uint8_t* d = selassi_name_list_path(p, s + 1);
            if (!d) d = selassi_group_list_path(p, s + 1);
            if (!d) d = inner_dotted_list(p, s + 1);
            if (!d) return false;
            p = d;
        }
    }
    return true;
}

const uint8_t* inner_dotted_list(const uint8_t* q, const uint8_t* first) {
    const uint8_t* lo = q - 1;
    for (unsigned k = 0;; k++) {
        const uint8_t* s;
        const uint8_t* e;
        if (k == MAX_PATH_ITEMS || !path_item_at(lo, first, &s, &e)) return nullptr;
        bool name = (*e >= TK_FIRST_NAME && e == s) || (*e == TK_LONG && e - s == 3 && s[0] == TK_FIRST_NAME);
        bool list = k == 0 && *s == TK_LEFT_PAREN && *e == TK_RIGHT_PAREN && e - s >= 2 && inner_names_only(s, e);
        if (!name && !list) return nullptr;
        if (s - 1 < first || s[-1] != TK_NDOT) return k ? s : nullptr;
        lo = s - 2;
    }
}

}  // namespace

const uint8_t* selassi_group_list_path(const uint8_t* q, const uint8_t* first) {
    // the items, right to left, as selassi_name_path reads them
    const uint8_t* lo = q - 1;
    for (unsigned k = 0;; k++) {
        const uint8_t* s;
        const uint8_t* e;
        if (k == MAX_PATH_ITEMS || !path_item_at(lo, first, &s, &e)) return nullptr;
        if (k == 0) {
            // ( names ), dotted ones among them
            if (*s != TK_LEFT_PAREN || *e != TK_RIGHT_PAREN || e - s < 2 || !inner_names_only(s, e)) return nullptr;
        } else {
            bool name = (*e >= TK_FIRST_NAME && e == s) || (*e == TK_LONG && e - s == 3 && s[0] == TK_FIRST_NAME) ||
                        ((*e == TK_ROOT_SPACE || *e == TK_PARENT_SPACE) && e == s) ||
                        (*e == TK_SYSNILADIC && e - s == 1 && e[-1] == NL_THIS) ||
                        (is_dfn_argument_item(s, e) && (s - 1 < first || s[-1] != TK_NDOT));
            if (!name) return nullptr;
        }
        if (s - 1 < first || s[-1] != TK_NDOT) return k ? s : nullptr;
        lo = s - 2;
    }
}

int selassi_begin(const uint8_t* rp, const uint8_t* first, const uint8_t* base) {
    walk_state w{first, base, 0, false};
    const uint8_t* q = rp;
    if (walk_group(w, q) == REFUSE) return 0;
    // only offsets are kept: saving may move the token vector
    save_pending_target();
    selassi_target_offset = w.target;
    target_marks = (w.whole ? TW_WHOLE : 0) | w.late;
    return 1;
}

namespace {

// The checks the walk makes on a target, made for the end of a chain it
// could not follow once the chain has reached it.
void late_target_check(pocket* node, bool indexed) {
    unsigned c = sn_class(node);
    if (c == NC_UNDEFINED) return;  // a member of a GUI object or a base level, or none: read below
    if (selprop_target(node, indexed)) return;
    if (indexed && (c == NC_NAMESPACE || c == NC_SPACE_LIKE))
        if (pocket* p = oo_default_property_node(node); p && selprop_target(p, true)) return;
    if (c == NC_NAMESPACE || c == NC_PROPERTY || c == NC_SPACE_LIKE || c == NC_SYSTEM || is_property_node(node))
        not_served();
    // a function, which the walk leaves to an evaluation that cannot assign it
    if (c != NC_VARIABLE) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 7);
}

}  // namespace

word selassi_target_positions(pocket* node) {
    pocket* f = open_group_frame();
    if (!f || is_reference_word(pword(f, EF_SPARE))) return 0;
    uint8_t whole = target_marks;
    if (whole & TW_LATE) late_target_check(node, whole & TW_INDEXED);
    if (unsigned c = sn_class(node); c == NC_NAMESPACE || c == NC_SPACE_LIKE) {
        // an instance indexed in the selection: its default property (the walk took no other)
        if (pocket* p = oo_default_property_node(node)) node = p;
    } else if (c == NC_UNDEFINED) {
        // class code naming a public member of a base level
        if (pocket* m = selprop_level_member(current_space(), node)) {
            node = m;
            selprop_target(node, selprop_bracketed());
        } else {
            // an object's class may ask the object whether the name is its member
            temps_node hn;
            temps_push(&hn, add_ref(node));
            bool member = selmember_target(node_owner_space(node), node);
            temps_pop(&hn);
            node = as_pocket(hn.pocket);
            node->ref_count--;  // name nodes belong to their namespace
            if (member) {
                // a member of a GUI object: its value waits in a holder, as a property's
                selassi_target_offset = target_marks = 0;
                node = selmember_holder(node);
                target_marks = whole;
            }
        }
    }
    if (is_property_node(node)) {
        // get runs here: a selective group of its own must not take this one's target
        selassi_target_offset = target_marks = 0;
        node = selprop_holder(node);
        target_marks = whole;
    }
    // the group's frame keeps the reference (holding the name, counted)
    // until the group closes; the selection flows as positions meanwhile.
    // The name waits in a node from here: reading an external variable's
    // value allocates, and the node may move.
    temps_node name;
    temps_push(&name, add_ref(node));
    pocket* T = as_pocket(target_current_value(node));
    if (!pocket_is_array(T)) {
        // namespaces and the like; a holder gives its value up first
        if (selprop_is_holder(node)) selprop_drop(node);
        not_served();
    }
    restore_pending_target();
    word* b = getspace(REF_WORDS);
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFFF)) | KIND_ASSIGN_REF;
    for (unsigned i = 3; i < REF_WORDS; i++) b[i] = 0;
    pocket* ref = as_pocket(word(b));
    temps_pop(&name);
    pword(ref, REF_NAME) = name.pocket;
    pword(ref, REF_FLAGS) = whole & TW_WHOLE ? SEL_WHOLE : 0;
    f = open_group_frame();
    word old = pword(f, EF_SPARE);
    pword(f, EF_SPARE) = as_word(ref);
    release_slot(&old);
    // the groups and brackets between hold the selection: what they apply
    // takes part in it
    for (pocket* g = si_top(); g != f; g = frame_link(g))
        if (frame_class_of(g) == FC_EVAL) pword(g, EF_UNSET) |= SELASSI_CHAIN_CELL;
    return positions_of(target_current_value(as_pocket(pword(ref, REF_NAME))));
}

pocket* selassi_chain_group() {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        // the items of a bracket whose object is being read
        if (frame_class_of(f) == FC_INDEX_ITEM) continue;
        if (frame_tag(f) != frame_tag_of(FC_EVAL, 1) && frame_tag(f) != frame_tag_of(FC_EVAL, 2)) return nullptr;
        word u = pword(f, EF_UNSET);
        if (frame_tag(f) == frame_tag_of(FC_EVAL, 1) && (u & SELASSI_GROUP_CELL))
            return is_reference_word(pword(f, EF_SPARE)) ? f : nullptr;
        if (!(u & SELASSI_CHAIN_CELL)) return nullptr;
    }
    return nullptr;
}

word selassi_chain_value(pocket* group) { return ref_value(as_pocket(pword(group, EF_SPARE))); }

void selassi_dyadic_pick() {
    pocket* g = selassi_chain_group();
    if (!g || !is_pocket_word(Larg.pocket) || !pocket_is_array(as_pocket(Larg.pocket))) return dyadic_pick();
    selection_origin = index_origin();
    pick_on_selection(pword(g, EF_SPARE));
}

void selassi_monadic_right_shoe() {
    // outside a selective assignment's target ⎕ML is not read here
    pocket* g = selassi_chain_group();
    if (!g || current_migration_level() > 1) return monadic_right_shoe();
    first_on_selection(pword(g, EF_SPARE));
}

void selassi_monadic_up_arrow() {
    pocket* g = current_migration_level() >= 2 ? selassi_chain_group() : nullptr;
    if (!g) return monadic_up_arrow();
    first_on_selection(pword(g, EF_SPARE));
}

void selassi_close_group() {
    pocket* f = si_top();
    if (!f || !is_group_frame(f)) return;
    if (!is_pocket_word(Rslt.pocket)) return;  // a call still to come
    if (!is_reference_word(pword(f, EF_SPARE))) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 3);
    word rw = Rslt.pocket;
    if (!pocket_is_array(as_pocket(rw))) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 4);
    pocket* R = as_pocket(rw);
    bool paths = pocket_kind_of(R) == KIND_NESTED_ARRAY;
    if (!paths && pocket_kind_of(R) != KIND_SIMPLE_ARRAY) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 4);
    if (!paths && pocket_type(R) != ET_INT64) {
        // a primitive may narrow the positions; the store reads them as int64
        unsigned t = pocket_type(R);
        if (t != ET_BOOLEAN && t != ET_INT8 && t != ET_INT16 && t != ET_INT32)
            signal_error(ERR_SYNTAX, 0, 0, SOURCE, 5);
        unsigned r = pocket_rank(R);
        uint64_t shape[MAX_RANK];
        memcpy(shape, R->w, r * sizeof(uint64_t));
        uint64_t n = shape_product_checked(r, shape);
        pocket* P = pocket_alloc_shaped(ET_INT64, r, shape);
        R = as_pocket(Rslt.pocket);
        int64_t* d = static_cast<int64_t*>(pocket_data(P));
        for (uint64_t i = 0; i < n; i++) d[i] = int64_t(index_element_value(R, i));
        release_register(Rslt);
        Rslt.pocket = as_word(P);
    }
    f = si_top();
    pocket* ref = as_pocket(pword(f, EF_SPARE));
    pword(f, EF_SPARE) = 0;
    pword(f, EF_UNSET) &= ~SELASSI_GROUP_CELL;
    word flags = pword(ref, REF_FLAGS);
    if (flags & SEL_WHOLE) {
        release_register(Rslt);
    } else {
        pword(ref, REF_POSITIONS) = Rslt.pocket;
        if (!pword(ref, REF_PATH) && !paths) flags = 0;  // plain positions of the target
        else flags |= SEL_PATHS;
    }
    pword(ref, REF_FLAGS) = flags | SEL_GROUP;
    word v = pword(ref, REF_VALUE);
    pword(ref, REF_VALUE) = 0;
    release_slot(&v);
    Rslt.pocket = as_word(ref);
    Rslt.accessor = 0;
}

// ---- each over a selection ----
namespace {

bool is_group(word w) { return is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_NESTED_ARRAY; }

uint64_t places_in(word P) {
    pocket* g = as_pocket(P);
    uint64_t n = count_of(g), c = 0;
    for (uint64_t j = 0; j < n; j++) {
        word w = static_cast<const word*>(pocket_data(g))[j];
        c += is_group(w) ? places_in(w) : 1;
    }
    return c;
}

// The paths of P (a group) and the values that go to them, in order, into
// the flat vectors; V is checked against P's shape as an ordinary selective
// assignment checks its value against its selection.
void spread_group(temps_node* P, temps_node* V, temps_node* outP, temps_node* outV, uint64_t* at) {
    pocket* v = as_pocket(V->pocket);
    bool single = !pocket_is_array(v) || count_of(v) == 1;
    if (!single) assign_shape_check(as_pocket(P->pocket), v);
    uint64_t n = count_of(as_pocket(P->pocket));
    temps_node pi, vi;
    temps_push(&pi, nullptr);
    temps_push(&vi, nullptr);
    for (uint64_t j = 0; j < n; j++) {
        pi.pocket = as_word(add_ref(as_pocket(static_cast<const word*>(pocket_data(as_pocket(P->pocket)))[j])));
        array_item_at(&vi.pocket, as_pocket(V->pocket), single ? 0 : j);
        if (is_group(pi.pocket)) {
            spread_group(&pi, &vi, outP, outV, at);
            release_slot(&pi.pocket);
            release_slot(&vi.pocket);
            continue;
        }
        static_cast<word*>(pocket_data(as_pocket(outP->pocket)))[*at] = take_slot(&pi.pocket);
        static_cast<word*>(pocket_data(as_pocket(outV->pocket)))[*at] = take_slot(&vi.pocket);
        ++*at;
    }
    temps_pop(&vi);
    temps_pop(&pi);
}

pocket* empty_slots_vector(uint64_t n) {
    pocket* r = pocket_alloc(ET_NESTED, 1, n ? n : 1);
    r->w[0] = n;
    word* d = static_cast<word*>(pocket_data(r));
    for (uint64_t i = 0; i < (n ? n : 1); i++) d[i] = 0;
    if (!n) d[0] = as_word(add_ref(shared_empty_numeric()));
    return r;
}

// A path (or a position) as a new int64 vector.
word path_vector(temps_node* item) {
    pocket* it = as_pocket(item->pocket);
    if (!pocket_is_array(it) || pocket_kind_of(it) != KIND_SIMPLE_ARRAY || pocket_rank(it) > 1 ||
        !is_integer_type(pocket_type(it)))
        not_served();  // an each over the groups another each made
    uint64_t n = count_of(it);
    pocket* v = pocket_alloc(ET_INT64, 1, n);
    v->w[0] = n;
    it = as_pocket(item->pocket);
    for (uint64_t j = 0; j < n; j++) static_cast<int64_t*>(pocket_data(v))[j] = int64_t(index_element_value(it, j));
    return as_word(v);
}

// The path in the node, then sub's elements (an int64 vector in a node, or
// the one value s when the node is null); without sub's first element when
// the path ends at an element of a simple array (that element is then 1, or
// a 0 for a fill, which is kept).
word join_paths(temps_node* path, temps_node* sub, int64_t s, bool leaf) {
    uint64_t n = count_of(as_pocket(path->pocket));
    uint64_t m = sub ? count_of(as_pocket(sub->pocket)) : 1;
    int64_t first = sub ? (m ? static_cast<const int64_t*>(pocket_data(as_pocket(sub->pocket)))[0] : 0) : s;
    uint64_t skip = leaf && m && first != 0 ? 1 : 0;
    pocket* v = pocket_alloc(ET_INT64, 1, n + m - skip);
    v->w[0] = n + m - skip;
    int64_t* d = static_cast<int64_t*>(pocket_data(v));
    memcpy(d, pocket_data(as_pocket(path->pocket)), n * sizeof(int64_t));
    if (m > skip) {
        if (sub) memcpy(d + n, static_cast<const int64_t*>(pocket_data(as_pocket(sub->pocket))) + skip, (m - skip) * sizeof(int64_t));
        else d[n] = s;
    }
    return as_word(v);
}

}  // namespace

int selassi_expand_groups(temps_node* p, temps_node* val) {
    if (!p->pocket || pocket_kind_of(as_pocket(p->pocket)) != KIND_NESTED_ARRAY) return 0;
    pocket* P = as_pocket(p->pocket);
    uint64_t n = count_of(P);
    bool groups = false;
    for (uint64_t j = 0; j < n && !groups; j++) groups = is_group(static_cast<const word*>(pocket_data(P))[j]);
    if (!groups) return 0;
    uint64_t m = places_in(p->pocket);
    temps_node outP, outV;
    temps_push(&outP, empty_slots_vector(m));
    temps_push(&outV, empty_slots_vector(m));
    uint64_t at = 0;
    spread_group(p, val, &outP, &outV, &at);
    temps_pop(&outV);
    temps_pop(&outP);
    release_slot(&p->pocket);
    p->pocket = outP.pocket;
    release_slot(&val->pocket);
    val->pocket = outV.pocket;
    return 1;
}

word selassi_each_item(word item, unsigned operand) {
    bool dyadic = is_pocket_word(Larg.pocket);
    temps_node it, path, x, sub;
    temps_push(&it, as_pocket(item));
    temps_push(&path, nullptr);
    temps_push(&x, nullptr);
    temps_push(&sub, nullptr);
    path.pocket = path_vector(&it);
    // the place the item selects, in the array the selection counts in
    pocket* g = selassi_chain_group();
    if (!g) system_error(11);
    word c = selassi_chain_value(g);
    const int64_t* e = static_cast<const int64_t*>(pocket_data(as_pocket(path.pocket)));
    uint64_t len = count_of(as_pocket(path.pocket));
    bool leaf = false;
    for (uint64_t j = 0; j < len; j++) {
        pocket* C = as_pocket(c);
        if (!is_pocket_word(c) || !pocket_is_array(C) || e[j] < 0 || uint64_t(e[j]) > count_of(C))
            signal_error(ERR_INDEX, 0, 0, SOURCE, 6);
        bool nested = pocket_kind_of(C) == KIND_NESTED_ARRAY;
        if (e[j] == 0) {
            // a fill: its places are never stored; a stand-in gives their shape
            if (nested && count_of(C)) c = static_cast<const word*>(pocket_data(C))[0];
            else c = 0;
            break;
        }
        if (!nested) {
            if (j + 1 < len) signal_error(ERR_INDEX, 0, 0, SOURCE, 6);
            leaf = true;
            break;
        }
        c = static_cast<const word*>(pocket_data(C))[e[j] - 1];
    }
    if (!c) x.pocket = int64_scalar(0);
    else if (leaf) array_item_at(&x.pocket, as_pocket(c), uint64_t(e[len - 1] - 1));
    else x.pocket = as_word(add_ref(as_pocket(c)));
    word positions = positions_of(x.pocket);
    release_register(Rarg);
    Rarg.pocket = positions;
    bool mix_level = current_migration_level() >= 2;
    bool picks = operand == TK_RIGHT_SHOE ? dyadic || !mix_level : operand == TK_UP_ARROW && !dyadic && mix_level;
    word out;
    if (picks) {
        // pick and first descend: a reference of the item's own records the path
        word* b = getspace(REF_WORDS);
        b[1] = 1;
        b[2] = (b[2] & ~word(0xFFF)) | KIND_ASSIGN_REF;
        for (unsigned i = 3; i < REF_WORDS; i++) b[i] = 0;
        sub.pocket = word(b);
        pword(as_pocket(sub.pocket), REF_VALUE) = as_word(add_ref(as_pocket(x.pocket)));
        if (dyadic) {
            selection_origin = index_origin();
            pick_on_selection(sub.pocket);
        } else {
            first_on_selection(sub.pocket);
        }
        release_register(Rslt);
        word q = pword(as_pocket(sub.pocket), REF_PATH);
        temps_node hq;
        // ⍬⊃ records nothing: the item itself is the place
        temps_push(&hq, q ? add_ref(as_pocket(q)) : add_ref(shared_empty_numeric()));
        out = join_paths(&path, &hq, 0, leaf);
        temps_pop(&hq);
        release_slot(&hq.pocket);
    } else {
        if (dyadic) dyadic_handler_table[operand]();
        else monadic_handler_table[operand]();
        release_register(Larg);
        release_register(Rarg);
        sub.pocket = take_slot(&Rslt.pocket);
        Rslt.accessor = 0;
        pocket* R = as_pocket(sub.pocket);
        if (!is_pocket_word(sub.pocket) || pocket_kind_of(R) != KIND_SIMPLE_ARRAY || !is_integer_type(pocket_type(R)))
            signal_error(ERR_SYNTAX, 0, 0, SOURCE, 5);
        // the item's places: one path for each position the function left
        unsigned r = pocket_rank(R);
        uint64_t shape[MAX_RANK];
        memcpy(shape, R->w, r * sizeof(uint64_t));
        uint64_t n = shape_product_checked(r, shape);
        pocket* G = pocket_alloc_shaped(ET_NESTED, r, shape);
        word* d = static_cast<word*>(pocket_data(G));
        for (uint64_t j = 0; j < (n ? n : 1); j++) d[j] = 0;
        temps_node hg;
        temps_push(&hg, G);
        for (uint64_t j = 0; j < (n ? n : 1); j++) {
            // an empty result's prototype is a fill place
            int64_t s = n ? int64_t(index_element_value(as_pocket(sub.pocket), j)) : 0;
            word w = join_paths(&path, nullptr, s, leaf);
            static_cast<word*>(pocket_data(as_pocket(hg.pocket)))[j] = w;
        }
        temps_pop(&hg);
        out = hg.pocket;
    }
    temps_pop(&sub);
    temps_pop(&x);
    temps_pop(&path);
    temps_pop(&it);
    release_slot(&sub.pocket);
    release_slot(&x.pocket);
    release_slot(&path.pocket);
    release_slot(&it.pocket);
    return out;
}
