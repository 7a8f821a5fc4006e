// Dfn scope: names assigned in a dfn become its locals (localisation frames
// beneath its frame), and a call hides the locals of the dfns that do not
// enclose the callee in the text, giving them back at the return.
//
// Names stay dynamically scoped underneath: hiding swaps the outer values back
// into the names while the frames wait in the callee's hidden-scope list.
#include <cstring>
#include "dfn.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "sysvars.h"
#include "trap.h"

namespace {

// Entry layout of a localisation frame: node (counted), saved value
// (counted), saved state: the class in bits 0-3 and the node's bits 29 and 30
// as bits 30 and 31.
constexpr int ENTRY_WORDS = 3;
constexpr uint64_t SAVED_CLASS_MASK = 0xF;
constexpr uint64_t SAVED_LOCALISED = 1ull << 30;
constexpr uint64_t SAVED_ATTR30 = 1ull << 31;
// Room of a dfn's localisation frame (tuned: most dfns assign a few names;
// each further frame doubles it).
constexpr uint64_t FIRST_LOCALS_ROOM = 8;
constexpr uint64_t MAX_LOCALS_ROOM = 4096;
// Marker of the hidden-scope list: word 5 the dfn frame whose locals were
// taken (counted), word 6 the chain of those localisation frames.
constexpr int MARKER_WORDS = 7, MK_FRAME = 5, MK_CHAIN = 6;

inline word* entry_of(pocket* frame, uint64_t k) { return pw(frame) + 5 + ENTRY_WORDS * k; }

word* value_cell(pocket* node) {
    if (sn_class(node) == NC_SYSTEM) return sysvar_slot(int(sn_sysvar_id(node)));
    return &sn_value(node);
}

uint64_t node_state(pocket* node) {
    uint64_t s = sn_class(node);
    if (node->flags & SN_LOCALISED) s |= SAVED_LOCALISED;
    if (node->flags & SN_ATTR30) s |= SAVED_ATTR30;
    return s;
}

void set_node_state(pocket* node, uint64_t s) {
    if (sn_class(node) != NC_SYSTEM) sn_set_class(node, unsigned(s & SAVED_CLASS_MASK));
    node->flags &= ~(SN_LOCALISED | SN_ATTR30);
    if (s & SAVED_LOCALISED) node->flags |= SN_LOCALISED;
    if (s & SAVED_ATTR30) node->flags |= SN_ATTR30;
}

// A localisation frame of the dfn's own (not a trap level).
bool plain_locals(pocket* f) {
    return frame_class_of(f) == FC_LOCALS && frame_kind(f) == 0 && !(f->flags & LOCALS_TRAP_FRAME);
}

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

// Only a plain arrow (or a strand of names in parentheses) makes locals:
// indexed and modified assignment change the visible name.
bool plain_assignment() {
    if (PFUNCTION == TK_LEFT_ARROW) return true;
    pocket* t = si_top();
    return PFUNCTION == 0 && t && frame_tag(t) == frame_tag_of(FC_EVAL, 1) && pword(t, EF_PFUNCTION) == TK_LEFT_ARROW;
}

void take_entry(word* e, pocket* node) {
    word* cell = value_cell(node);
    e[1] = *cell;
    // a system variable keeps its value inside; a name starts without one
    if (sn_class(node) == NC_SYSTEM) {
        if (is_pocket_word(*cell)) add_ref(as_pocket(*cell));
    } else {
        *cell = 0;
    }
    e[2] = node_state(node);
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
        if (!plain_locals(g)) continue;
        for (uint64_t k = 0; k < frame_count(g); k++)
            if (entry_of(g, k)[0] == as_word(node)) return node;
        if (frame_count(g) > largest) largest = frame_count(g);
    }
    for (pocket* g = frame_link(d); g && frame_class_of(g) == FC_LOCALS; g = frame_link(g)) {
        if (!plain_locals(g)) continue;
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
    take_entry(b + 5, node);
    return node;
}

void unshadow_entries(pocket* frame) {
    for (uint64_t k = 0; k < frame_count(frame); k++) {
        word* e = entry_of(frame, k);
        if (!e[0]) continue;
        pocket* node = as_pocket(e[0]);
        word* cell = value_cell(node);
        word v = *cell;
        *cell = e[1];
        e[1] = v;
        uint64_t s = node_state(node);
        set_node_state(node, e[2]);
        e[2] = s;
    }
}

void dfn_pop_locals() {
    while (si_top() && frame_class_of(si_top()) == FC_LOCALS) si_release_frame_locals();
}

// Hides the locals of dfn frame number `index` (0 the top) into the callee's
// list. The marker is taken first, so the splice itself cannot fail.
static void hide_locals_of(uint64_t index) {
    word* m = getspace(MARKER_WORDS);
    m[1] = 1;
    m[2] = (m[2] & ~word(0xFFFF)) | frame_tag_of(FC_MISC, 0);
    m[3] = 0;
    m[4] = 2;
    m[5] = m[6] = 0;
    pocket* callee = si_top();
    pocket* g = callee;
    for (uint64_t i = 0; i < index; i++) g = frame_link(g);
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
        unshadow_entries(h);
    }
    m[3] = pword(callee, DW_HIDDEN);
    pword(callee, DW_HIDDEN) = word(m);
}

static bool has_plain_locals(pocket* g) {
    for (pocket* h = frame_link(g); h && frame_class_of(h) == FC_LOCALS; h = frame_link(h))
        if (plain_locals(h)) return true;
    return false;
}

void capture_scope(pocket* callee, pocket* nearest) {
    bool same = nearest && pword(nearest, DW_CODE) == pword(callee, DW_CODE);
    // nested inside the dfn below it in the text: it sees that dfn's locals
    if (same && pword(nearest, DW_DEPTH) < pword(callee, DW_DEPTH)) return;
    uint64_t depth = same ? pword(callee, DW_DEPTH) : 0;
    uint64_t index = 1;
    for (pocket* g = frame_link(callee); g; g = frame_link(g), index++) {
        unsigned cls = frame_class_of(g);
        if (cls == FC_BASE || cls == FC_CONTEXT) break;
        if (!is_dfn_frame(g) || (pword(g, DW_FLAGS) & DF_PLAIN) || pword(g, DW_DEPTH) < depth) continue;
        bool last = pword(g, DW_DEPTH) == depth;
        if (has_plain_locals(g)) {
            hide_locals_of(index);
            // the walk goes on from the same place: frames do not move in the SI
            g = si_top();
            for (uint64_t i = 0; i < index; i++) g = frame_link(g);
        }
        if (last) break;
    }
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
        }
        word gone = *list;
        *list = pword(m, 3);
        pword(m, 3) = 0;
        _relpref(&gone);
    }
}
