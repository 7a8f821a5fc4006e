// Dfn scope: names assigned in a dfn become its locals (localisation frames
// beneath its frame), and a call hides the locals of the dfns that do not
// enclose the callee in the text, giving them back at the return.
//
// Names stay dynamically scoped underneath: hiding swaps the outer values back
// into the names while the frames wait in the callee's hidden-scope list.
#include <cstring>
#include <initializer_list>
#include "dfn.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "op.h"
#include "tokens.h"
#include "sysvars.h"
#include "trap.h"

namespace {

// Entry layout of a localisation frame: see local_entry.
constexpr int ENTRY_WORDS = 3;
// Room of a dfn's localisation frame (tuned: most dfns assign a few names;
// each further frame doubles it).
constexpr uint64_t FIRST_LOCALS_ROOM = 8;
constexpr uint64_t MAX_LOCALS_ROOM = 4096;
// Marker of the hidden-scope list: word 5 the dfn frame whose locals were
// taken (counted), word 6 the chain of those localisation frames.
constexpr int MARKER_WORDS = 7, MK_FRAME = 5, MK_CHAIN = 6;

inline word* entry_of(pocket* frame, uint64_t k) { return pw(frame) + 5 + ENTRY_WORDS * k; }

// A localisation frame of the dfn's own (not a trap level); a closure's
// frame counts too, for what the dfn's callees must not see.
bool plain_locals(pocket* f) {
    return frame_class_of(f) == FC_LOCALS && frame_kind(f) == 0 && !(f->flags & LOCALS_TRAP_FRAME);
}

// Where an assignment looks for an entry: a closure's captured names stay as
// they were captured, so an assignment makes a local of the round instead.
bool assignable_locals(pocket* f) { return plain_locals(f) && !(f->flags & LOCALS_CLOSURE_FRAME); }

// The dfn frame an assignment at the walk's position belongs to.
pocket* assigning_dfn_frame() {
    pocket* f = si_top();
    while (f) {
        unsigned cls = frame_class_of(f);
        if (cls != FC_EVAL && cls != FC_STATEMENTS && cls != FC_INDEX_ITEM) break;
        f = frame_link(f);
    }
    if (!f || !is_dfn_frame(f) || (pword(f, DW_FLAGS) & DF_PLAIN)) return nullptr;
    if (pword(f, DW_CODE) != code_register.pocket) return nullptr;
    return f;
}

// Only a plain arrow (or a strand of names in parentheses, nested to any
// depth) makes locals: indexed and modified assignment change the visible
// name. Inside the parentheses the arrow waits in the outermost frame.
bool plain_assignment() {
    if (PFUNCTION == TK_LEFT_ARROW) return true;
    if (PFUNCTION) return false;
    for (pocket* t = si_top(); t && frame_tag(t) == frame_tag_of(FC_EVAL, 1); t = frame_link(t)) {
        word f = pword(t, EF_PFUNCTION);
        if (f) return f == TK_LEFT_ARROW;
    }
    return false;
}

void take_entry(word* e, pocket* node) {
    word* cell = local_value_cell(node);
    e[1] = *cell;
    // a system variable keeps its value inside; a name starts without one
    if (sn_class(node) == NC_SYSTEM) {
        if (is_pocket_word(*cell)) add_ref(as_pocket(*cell));
    } else {
        *cell = 0;
    }
    e[2] = local_state_of(node);
    if (sn_class(node) != NC_SYSTEM) sn_set_class(node, NC_UNDEFINED);
    node->flags |= SN_LOCALISED;
    e[0] = as_word(add_ref(node));
}

}  // namespace

pocket* dfn_localise_target(pocket* node) {
    node = follow_links(node);
    if (!plain_assignment()) return node;
    pocket* d = assigning_dfn_frame();
    if (!d) return node;
    uint64_t largest = 0;
    for (pocket* g = frame_link(d); g && frame_class_of(g) == FC_LOCALS; g = frame_link(g)) {
        if (!assignable_locals(g)) continue;
        for (uint64_t k = 0; k < frame_count(g); k++)
            if (entry_of(g, k)[0] == as_word(node)) return node;
        if (frame_count(g) > largest) largest = frame_count(g);
    }
    for (pocket* g = frame_link(d); g && frame_class_of(g) == FC_LOCALS; g = frame_link(g)) {
        if (!assignable_locals(g)) continue;
        for (uint64_t k = 0; k < frame_count(g); k++) {
            word* e = entry_of(g, k);
            if (!e[0] && !e[1]) {
                take_entry(e, node);
                return node;
            }
        }
    }
    // a new frame, linked directly beneath the dfn frame before it is used
    uint64_t room = largest ? largest * 2 : FIRST_LOCALS_ROOM;
    if (room > MAX_LOCALS_ROOM) room = MAX_LOCALS_ROOM;
    temps_node hold;  // counted while it waits: the tree still holds the node after
    temps_push(&hold, add_ref(node));
    word* b = getspace(5 + ENTRY_WORDS * room);
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFFFF)) | frame_tag_of(FC_LOCALS, 0);
    b[4] = room;
    memset(b + 5, 0, sizeof(word) * ENTRY_WORDS * room);
    node = as_pocket(hold.pocket);
    temps_pop(&hold);
    node->ref_count--;
    d = assigning_dfn_frame();
    b[3] = pword(d, 3);
    pword(d, 3) = word(b);
    si_frame_count++;
    si_reshaped();
    take_entry(b + 5, node);
    return node;
}

void unshadow_entries(pocket* frame) {
    for (uint64_t k = 0; k < frame_count(frame); k++) {
        word* e = entry_of(frame, k);
        if (!e[0]) continue;
        pocket* node = as_pocket(e[0]);
        word* cell = local_value_cell(node);
        word v = *cell;
        *cell = e[1];
        e[1] = v;
        uint64_t s = local_state_of(node);
        local_state_restore(node, e[2]);
        e[2] = s;
    }
}

void dfn_pop_locals() {
    while (si_top() && frame_class_of(si_top()) == FC_LOCALS) si_release_frame_locals();
}

void dfn_pop_round_locals() {
    while (si_top() && frame_class_of(si_top()) == FC_LOCALS && !(si_top()->flags & LOCALS_CLOSURE_FRAME))
        si_release_frame_locals();
}

static pocket* nth_frame(uint64_t index) {
    pocket* g = si_top();
    for (uint64_t i = 0; i < index; i++) g = frame_link(g);
    return g;
}

// Hides the locals of dfn frame number `index` (0 the top) into the list
// whose head is *list() (the callee's hidden-scope word, or a temporaries
// node): the slot is found again after the marker is taken, since taking it
// may move the heap. The splice itself cannot fail.
static void hide_locals_of(uint64_t index, temps_node* list) {
    word* m = getspace(MARKER_WORDS);
    m[1] = 1;
    m[2] = (m[2] & ~word(0xFFFF)) | frame_tag_of(FC_MISC, 0);
    m[3] = 0;
    m[4] = 2;
    m[5] = m[6] = 0;
    pocket* g = nth_frame(index);
    m[MK_FRAME] = as_word(add_ref(g));
    word* prev = &pword(g, 3);
    while (is_pocket_word(*prev) && frame_class_of(as_pocket(*prev)) == FC_LOCALS) {
        pocket* h = as_pocket(*prev);
        if (!plain_locals(h)) {
            prev = &pword(h, 3);
            continue;
        }
        *prev = pword(h, 3);
        pword(h, 3) = m[MK_CHAIN];
        m[MK_CHAIN] = as_word(h);
        si_frame_count--;
        si_reshaped();
        unshadow_entries(h);
    }
    word* head = list ? &list->pocket : &pword(si_top(), DW_HIDDEN);
    m[3] = *head;
    *head = word(m);
}

static bool has_plain_locals(pocket* g) {
    for (pocket* h = frame_link(g); h && frame_class_of(h) == FC_LOCALS; h = frame_link(h))
        if (plain_locals(h)) return true;
    return false;
}

// The walk of the hiding: from frame number `index` down, the dfn frames of
// depth at least `depth` lose their locals, up to the first of that depth.
static void hide_scopes(uint64_t index, uint64_t depth, temps_node* list) {
    for (pocket* g = nth_frame(index); g; g = frame_link(g), index++) {
        unsigned cls = frame_class_of(g);
        if (cls == FC_BASE || cls == FC_CONTEXT) break;
        if (!is_dfn_frame(g) || (pword(g, DW_FLAGS) & DF_PLAIN) || pword(g, DW_DEPTH) < depth) continue;
        bool last = pword(g, DW_DEPTH) == depth;
        if (has_plain_locals(g)) {
            hide_locals_of(index, list);
            // the walk goes on from the same place: frames do not move in the SI
            g = nth_frame(index);
        }
        if (last) break;
    }
}

bool dfn_call_would_hide_locals() {
    for (pocket* g = si_top(); g; g = frame_link(g)) {
        unsigned cls = frame_class_of(g);
        if (cls == FC_BASE || cls == FC_CONTEXT) break;
        if (is_dfn_frame(g) && !(pword(g, DW_FLAGS) & DF_PLAIN) && has_plain_locals(g)) return true;
    }
    return false;
}

void capture_scope(pocket* callee, pocket* nearest) {
    bool same = nearest && pword(nearest, DW_CODE) == pword(callee, DW_CODE);
    // nested inside the dfn below it in the text: it sees that dfn's locals
    if (same && pword(nearest, DW_DEPTH) < pword(callee, DW_DEPTH)) return;
    hide_scopes(1, same ? pword(callee, DW_DEPTH) : 0, nullptr);
}

// Newest marker first, and within a marker the deepest frame first: the
// swaps are undone in the reverse order of their making.
void release_captured_scope(word* list) {
    while (is_pocket_word(*list)) {
        pocket* m = as_pocket(*list);
        pocket* g = as_pocket(pword(m, MK_FRAME));
        while (is_pocket_word(pword(m, MK_CHAIN))) {
            pocket* h = as_pocket(pword(m, MK_CHAIN));
            pword(m, MK_CHAIN) = pword(h, 3);
            unshadow_entries(h);
            pword(h, 3) = pword(g, 3);
            pword(g, 3) = as_word(h);
            si_frame_count++;
            si_reshaped();
        }
        word gone = *list;
        *list = pword(m, 3);
        pword(m, 3) = 0;
        _relpref(&gone);
    }
}

// ---- closures ----
// A dfn handed to a dfn operator is run from the operator's frame, where the
// locals of the dfns around it in the text are hidden: it takes their values
// along as (name, value, state) triples in a record laid out like a
// localisation frame, and the pair rides in a token pocket of code 108.

namespace {

// Bit 10 of a name's flags: the name is already among the triples.
constexpr uint64_t SN_TAKEN_MARK = 1ull << 10;

bool is_triples(word w) {
    return is_pocket_word(w) && frame_tag(as_pocket(w)) == frame_tag_of(FC_LOCALS, 0) &&
           (as_pocket(w)->flags & LOCALS_CLOSURE_FRAME);
}

// The same value for a closure: the very pocket, or a dfn of the same text.
bool same_value(word a, word b) {
    if (a == b) return true;
    if (!is_dfn_pocket(a) || !is_dfn_pocket(b)) return false;
    pocket* p = as_pocket(a);
    pocket* q = as_pocket(b);
    return pword(p, DW_CODE) == pword(q, DW_CODE) && pword(p, DW_OPEN) == pword(q, DW_OPEN);
}

// Visits the entries of the locals of the plain dfns running `code` (the
// hidden ones are no longer beneath their frames).
template <typename F>
void each_enclosing_entry(word code, F visit) {
    for (pocket* g = si_top(); g; g = frame_link(g)) {
        unsigned cls = frame_class_of(g);
        if (cls == FC_BASE || cls == FC_CONTEXT) break;
        if (!is_dfn_frame(g) || pword(g, DW_KIND) != 2 || pword(g, DW_CODE) != code ||
            (pword(g, DW_FLAGS) & DF_PLAIN))
            continue;
        for (pocket* h = frame_link(g); h && frame_class_of(h) == FC_LOCALS; h = frame_link(h)) {
            if (!plain_locals(h)) continue;
            for (uint64_t k = 0; k < frame_count(h); k++) {
                word* e = entry_of(h, k);
                if (is_pocket_word(e[0])) visit(as_pocket(e[0]));
            }
        }
    }
}

// The triples of the names in force now for the dfn held in *d, or 0 when
// there are none. Its code is read again after the allocation moved it.
word collect_triples(temps_node* d) {
    uint64_t room = 0;
    each_enclosing_entry(pword(as_pocket(d->pocket), DW_CODE), [&](pocket*) { room++; });
    if (!room) return 0;
    word* b = getspace(5 + ENTRY_WORDS * room);
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFFFF)) | frame_tag_of(FC_LOCALS, 0) | LOCALS_CLOSURE_FRAME;
    b[3] = 0;
    b[4] = room;
    memset(b + 5, 0, sizeof(word) * ENTRY_WORDS * room);
    uint64_t n = 0;
    each_enclosing_entry(pword(as_pocket(d->pocket), DW_CODE), [&](pocket* node) {
        if (node->flags & SN_TAKEN_MARK) return;
        node->flags |= SN_TAKEN_MARK;
        word* e = b + 5 + ENTRY_WORDS * n++;
        word v = *local_value_cell(node);
        e[0] = as_word(add_ref(node));
        e[1] = is_pocket_word(v) ? as_word(add_ref(as_pocket(v))) : v;
        e[2] = local_state_of(node);
    });
    for (uint64_t k = 0; k < n; k++) as_pocket(b[5 + ENTRY_WORDS * k])->flags &= ~SN_TAKEN_MARK;
    return word(b);
}

// Closes the dfn held (counted) in *d: it is replaced by its closure when the
// dfns around it have locals in force.
void close_dfn(temps_node* d) {
    pocket* p = as_pocket(d->pocket);
    uint64_t depth = pword(p, DW_DEPTH);
    if (!depth) return;
    temps_node list;
    temps_push(&list, nullptr);
    hide_scopes(0, depth, &list);
    temps_node triples;
    temps_push(&triples, nullptr);
    triples.pocket = collect_triples(d);
    release_captured_scope(&list.pocket);
    if (triples.pocket) {
        pocket* c = token_pocket_new(TK_LEFT_BRACE);
        c->flags |= TP_CLOSED_FLAG;
        pword(c, TP_LEFT) = d->pocket;  // the node's count moves in
        pword(c, TP_RIGHT) = triples.pocket;
        d->pocket = as_word(c);
    }
    temps_pop(&triples);
    temps_pop(&list);
}

bool needs_closing(word w) {
    if (is_dfn_pocket(w)) return pword(as_pocket(w), DW_DEPTH) != 0;
    if (!is_token_pocket(w) || tp_word(w, TP_CODE) == TK_LEFT_BRACE) return false;
    return needs_closing(tp_word(w, TP_LEFT)) || needs_closing(tp_word(w, TP_RIGHT));
}

// Closes the dfns inside the operand held (counted) in *h; a token pocket
// that changes is copied first when it is shared.
void close_held_operand(temps_node* h) {
    if (!needs_closing(h->pocket)) return;
    if (is_dfn_pocket(h->pocket)) {
        close_dfn(h);
        return;
    }
    for (int side : {TP_LEFT, TP_RIGHT}) {
        word w = tp_word(h->pocket, side);
        if (!needs_closing(w)) continue;
        temps_node inner;
        temps_push(&inner, add_ref(as_pocket(w)));
        close_held_operand(&inner);
        if (inner.pocket != tp_word(h->pocket, side)) {
            token_pocket_unshare(&h->pocket);
            word old = tp_word(h->pocket, side);
            tp_word(h->pocket, side) = inner.pocket;
            inner.pocket = 0;
            release_slot(&old);
        }
        temps_pop(&inner);
        release_slot(&inner.pocket);
    }
}

// Operand trees lately found to hold nothing to close (one for each operand
// slot), while the heap, the token pockets and their links stand still. An
// operator whose operand runs a derived function passes it a part of its own
// tree: a link of a tree found clean is clean, so that a chain n operators
// deep is walked once, not n times.
struct clean_tree {
    word tree = 0;
    uint64_t code_epoch = 0, chain_epoch = 0, link_epoch = 0;
};
clean_tree clean_trees[2];

bool still_clean(const clean_tree& c) {
    return c.tree && c.code_epoch == g_code_epoch && c.chain_epoch == g_chain_epoch &&
           c.link_epoch == g_token_link_epoch;
}

bool known_clean(word w) {
    for (const clean_tree& c : clean_trees) {
        if (!still_clean(c)) continue;
        if (w == c.tree) return true;
        // a closure's links are not walked: only a plain pocket's are clean
        if (is_token_pocket(c.tree) && tp_word(c.tree, TP_CODE) != TK_LEFT_BRACE &&
            (w == tp_word(c.tree, TP_LEFT) || w == tp_word(c.tree, TP_RIGHT)))
            return true;
    }
    return false;
}

}  // namespace

void close_dfn_operand(int slot) {
    word w = pword(as_pocket(PFUNCTION), slot);
    if (!is_token_pocket(w)) {
        if (!needs_closing(w)) return;
    } else {
        bool clean = known_clean(w) || !needs_closing(w);
        if (clean) {
            clean_trees[slot == DW_AA ? 0 : 1] = clean_tree{w, g_code_epoch, g_chain_epoch, g_token_link_epoch};
            return;
        }
    }
    temps_node h;
    temps_push(&h, add_ref(as_pocket(w)));
    close_held_operand(&h);
    temps_pop(&h);
    word* cell = &pword(as_pocket(PFUNCTION), slot);
    word old = *cell;
    *cell = h.pocket;
    release_slot(&old);
}

void dfn_close_operands() {
    close_dfn_operand(DW_AA);
    close_dfn_operand(DW_WW);
}

// The triples wait in the axis register only until the call has linked its
// frame; an error before that (a full workspace) must not leave them there
// for a primitive to take as an axis.
static error_hook_fn hook_before_closure = nullptr;

static void closure_call_failed(uint32_t code) {
    if (is_triples(axis_register)) release_slot(&axis_register);
    error_hook_fn previous = hook_before_closure;
    hook_before_closure = nullptr;
    if (previous) previous(code);
}

void dfn_closure_call() {
    word c = PFUNCTION;
    word d = tp_word(c, TP_LEFT);
    word t = tp_word(c, TP_RIGHT);
    add_ref(as_pocket(d));
    add_ref(as_pocket(t));
    release_slot(&axis_register);
    axis_register = t;
    PFUNCTION = d;
    release_slot(&c);
    hook_before_closure = one_shot_error_hook;
    one_shot_error_hook = closure_call_failed;
    parse_call_defined();
}

// The captured values of the names that have others now are swapped in by a
// frame of their own beneath the callee, which its return pops.
void restore_captured_scope() {
    if (!is_triples(axis_register)) return;
    pocket* t = as_pocket(axis_register);
    uint64_t n = 0;
    for (uint64_t k = 0; k < frame_count(t); k++) {
        word* e = entry_of(t, k);
        if (is_pocket_word(e[0]) && !same_value(*local_value_cell(as_pocket(e[0])), e[1])) n++;
    }
    if (n) {
        word* b = getspace(5 + ENTRY_WORDS * n);
        b[1] = 1;
        b[2] = (b[2] & ~word(0xFFFF)) | frame_tag_of(FC_LOCALS, 0) | LOCALS_CLOSURE_FRAME;
        b[4] = n;
        t = as_pocket(axis_register);
        uint64_t j = 0;
        for (uint64_t k = 0; k < frame_count(t); k++) {
            word* e = entry_of(t, k);
            if (!is_pocket_word(e[0]) || same_value(*local_value_cell(as_pocket(e[0])), e[1])) continue;
            word* x = b + 5 + ENTRY_WORDS * j++;
            x[0] = as_word(add_ref(as_pocket(e[0])));
            x[1] = is_pocket_word(e[1]) ? as_word(add_ref(as_pocket(e[1]))) : e[1];
            x[2] = e[2];
        }
        pocket* d = si_top();
        b[3] = pword(d, 3);
        pword(d, 3) = word(b);
        si_frame_count++;
        si_reshaped();
        unshadow_entries(as_pocket(word(b)));
    }
    release_slot(&axis_register);
    if (one_shot_error_hook == closure_call_failed) {
        one_shot_error_hook = hook_before_closure;
        hook_before_closure = nullptr;
    }
}
