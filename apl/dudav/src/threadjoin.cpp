// Joined state-indicator chains: while an APL thread runs, its chain goes on
// below its boundary frame into its parent's frames at the point where it was
// spawned, so that it sees and sets the names the parent localised there, and
// so on up to thread 0. Only the running chain is ever joined: the frames are
// given back before every switch away.
#include "frameview.h"
#include "si.h"
#include "thread_internal.h"

namespace thread_core {

namespace {

bool is_boundary(pocket* f) { return frame_class_of(f) == FC_MISC && frame_kind(f) == MK_THREAD_BOUNDARY; }

uint64_t own_function_frames(pocket* top) {
    uint64_t n = 0;
    for (pocket* f = top; f && !is_boundary(f); f = frame_link(f))
        if (frame_is_function(f)) n++;
    return n;
}

// The word whose frames (a parent's own, from a point down to its boundary
// or base) the child takes: below the parent's newer function frames (those
// above the depth at which the child was spawned) and the localisations that
// go with them; the whole chain when there are none.
word* join_point(word* holder, uint32_t depth) {
    uint64_t n = own_function_frames(is_pocket_word(*holder) ? as_pocket(*holder) : nullptr);
    if (n <= depth) return holder;
    uint64_t k = n - depth;
    word* w = holder;
    while (is_pocket_word(*w)) {
        pocket* f = as_pocket(*w);
        w = &pword(f, 3);
        if (frame_is_function(f) && --k == 0) break;
    }
    while (is_pocket_word(*w) && frame_class_of(as_pocket(*w)) == FC_LOCALS) w = &pword(as_pocket(*w), 3);
    return w;
}

pocket* chain_end(pocket* f) {
    while (f && is_pocket_word(pword(f, 3))) f = frame_link(f);
    return f;
}

pocket* function_below(pocket* f) {
    for (f = f ? frame_link(f) : nullptr; f && !frame_is_function(f); f = frame_link(f)) {}
    return f;
}

bool is_locals(word w) { return is_pocket_word(w) && frame_class_of(as_pocket(w)) == FC_LOCALS; }

uint32_t locals_after(pocket* f) {
    uint32_t c = 0;
    for (word w = f ? pword(f, 3) : 0; is_locals(w); w = pword(as_pocket(w), 3)) c++;
    return c;
}

// The function frame a spawn happens in: the running chain's top one above
// its boundary.
pocket* own_top_function(pocket* top) {
    for (pocket* f = top; f && !is_boundary(f); f = frame_link(f))
        if (frame_is_function(f)) return f;
    return nullptr;
}

// A child sees the parent's localisations as they stood at the spawn: those
// the function it joins under has gained since are held apart while the
// chains are joined.
void detach_newer_locals(apl_thread* t, pocket* boundary) {
    pocket* f = function_below(boundary);
    uint32_t c = locals_after(f);
    if (!f || c <= t->join_locals) return;
    word first = pword(f, 3);
    pocket* last = as_pocket(first);
    for (uint32_t k = 1; k < c - t->join_locals; k++) last = frame_link(last);
    pword(f, 3) = pword(last, 3);
    pword(last, 3) = 0;
    t->ref(RW_DETACHED) = first;
    si_reshaped();
}

void reattach_locals(apl_thread* t, pocket* boundary) {
    word first = t->ref(RW_DETACHED);
    if (!is_pocket_word(first)) return;
    t->ref(RW_DETACHED) = 0;
    pocket* f = function_below(boundary);
    if (!f) system_error(808);
    pocket* last = chain_end(as_pocket(first));
    pword(last, 3) = pword(f, 3);
    pword(f, 3) = first;
    si_reshaped();
}

}  // namespace

// Nothing here allocates: the frames stay where they are.
void si_join_chains() {
    apl_thread* t = running_thread;
    if (!t || t->is_root || !is_pocket_word(si_head)) return;
    pocket* end = chain_end(si_top());
    while (t && !t->is_root && end && is_boundary(end)) {
        apl_thread* p = find_thread(t->parent);
        if (!p || p == running_thread) break;
        word* cut = join_point(&p->ref(RW_SI), t->join_depth);
        pword(end, 3) = *cut;
        si_reshaped();
        *cut = 0;
        detach_newer_locals(t, end);
        end = chain_end(end);
        t = p;
    }
}

void si_unjoin_chains() {
    apl_thread* c = running_thread;
    if (!c || c->is_root) return;
    for (pocket* f = si_top(); f && c && !c->is_root;) {
        if (!is_boundary(f)) {
            f = frame_link(f);
            continue;
        }
        word below = pword(f, 3);
        if (!is_pocket_word(below)) break;
        apl_thread* p = find_thread(c->parent);
        if (!p) break;   // (never joined to a missing parent)
        reattach_locals(c, f);
        below = pword(f, 3);
        pword(f, 3) = 0;
        si_reshaped();
        word* holder = &p->ref(RW_SI);
        if (!is_pocket_word(*holder)) *holder = below;
        else pword(chain_end(as_pocket(*holder)), 3) = below;
        // the parent's own frames go on down to its boundary
        f = as_pocket(below);
        c = p;
    }
}

uint32_t spawn_join_depth() { return uint32_t(own_function_frames(si_top())); }
uint32_t spawn_join_locals() { return locals_after(own_top_function(si_top())); }

// The running thread has returned from functions: a child spawned deeper
// than it now stands joins at the depth it has come back to, so that it never
// sees the frames of functions called later.
void join_depth_lower() {
    apl_thread* self = running_thread;
    if (!self || !self->children) return;
    uint32_t i = uint32_t(own_function_frames(si_top()));
    uint32_t locals = spawn_join_locals();
    for (apl_thread* c : list) {
        if (c->parent != self->number || c == self) continue;
        if (c->join_depth > i) c->join_depth = i, c->join_locals = locals;
        // localisations popped since the spawn are not looked for again
        if (c->join_depth == i && c->join_locals > locals) c->join_locals = locals;
    }
}

}  // namespace thread_core
