// Redefining a function that is live on the state indicator: a suspended
// frame of the old definition goes on in the new one from the start of its
// line, its localisation reconciled with the new header; a pendent frame
// finishes the code it started, and so does every frame that returns to it.
#include <cstring>
#include "dfn.h"
#include "dfntrace.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "si.h"
#include "sysvars.h"
#include "trap.h"

namespace {

// Entry types of a localisation template (see localisation_frame_new).
constexpr uint64_t T_LABEL = 1, T_SYSTEM = 15;

// A suspended frame of the old definition, its header localisation frame
// (the lowest of the class-4 frames under it: ⎕SHADOW puts its own between)
// and the frame whose link holds that one.
struct live_frame {
    pocket* context;
    pocket* locals;
    pocket* above;
};

// The newest suspended frame still running old; false when none is left.
bool find_suspended(pocket* old, live_frame* out) {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (frame_class_of(f) != FC_CONTEXT || frame_kind(f) != CK_SUSPENDED) continue;
        if (pword(f, CF_FUNCTION) != as_word(old)) continue;
        out->context = f;
        out->above = f;
        out->locals = nullptr;
        for (pocket* l = frame_link(f); l && frame_class_of(l) == FC_LOCALS; l = frame_link(l)) {
            if (out->locals) out->above = out->locals;
            out->locals = l;
        }
        return true;
    }
    return false;
}

// Where the value that a frame's entry for node hides lives now: in the
// entry of the nearest newer frame that localises node too, else in the
// name itself. state is that entry's state word, or null for the name.
struct value_place {
    word* cell;
    word* state;
};

value_place place_of(pocket* node, pocket* locals) {
    value_place p{nullptr, nullptr};
    for (pocket* f = si_top(); f && f != locals; f = frame_link(f)) {
        if (frame_class_of(f) != FC_LOCALS || frame_kind(f) != 0) continue;
        for (uint64_t k = 0; k < frame_count(f); k++) {
            word* e = local_entry(f, k);
            if (e[0] != as_word(node)) continue;
            p.cell = &e[1];
            p.state = &e[2];
            break;
        }
    }
    if (!p.cell) p.cell = local_value_cell(node);
    return p;
}

unsigned place_class(const value_place& p, pocket* node) {
    return p.state ? unsigned(*p.state & LOCAL_STATE_CLASS_MASK) : sn_class(node);
}

// The name is localised now, with class cls (a system name keeps its own).
void set_place_class(const value_place& p, pocket* node, unsigned cls) {
    bool system = sn_class(node) == NC_SYSTEM;
    if (p.state) {
        if (!system) *p.state = (*p.state & ~LOCAL_STATE_CLASS_MASK) | cls;
        *p.state |= LOCAL_STATE_LOCALISED;
        return;
    }
    if (!system) sn_set_class(node, cls);
    node->flags |= SN_LOCALISED;
}

// The new localisation frame, unlinked: each entry of the new definition's
// template with its node as the frame's namespace has it, the value the
// name starts with (a label's line, an empty ⎕TRAP, else none) in word 1 and
// the template's type in word 2 until the entries are settled.
pocket* new_locals(word* function) {
    uint64_t n = frame_count(function_template(as_pocket(*function)));
    temps_node frame;
    temps_push(&frame, locals_frame_new(n));
    for (uint64_t k = 0; k < n; k++) {
        word* t = local_entry(function_template(as_pocket(*function)), k);
        uint64_t type = t[2];
        temps_node hold;
        temps_push(&hold, nullptr);
        if (type == T_LABEL && is_pocket_word(t[1])) hold.pocket = as_word(add_ref(as_pocket(t[1])));
        if (type == T_SYSTEM && sn_sysvar_id(as_pocket(t[0])) == SV_TRAP) hold.pocket = trap_init();
        // the template moves with every allocation: read afresh
        pocket* node = as_pocket(local_entry(function_template(as_pocket(*function)), k)[0]);
        if (type != T_SYSTEM) node = relookup_symbol(node);
        temps_pop(&hold);
        word* e = local_entry(as_pocket(frame.pocket), k);
        e[0] = as_word(add_ref(node));
        e[1] = hold.pocket;
        e[2] = type;
    }
    temps_pop(&frame);
    return as_pocket(frame.pocket);
}

// Settles one suspended frame's localisation with the new frame in fresh
// (held): names both headers localise keep the value they hide; names only
// the old one localised get it back now; names only the new one localises
// hide their present value and start as the new code wants them. Nothing
// here allocates: what is thrown away goes into the old frame's entries, to
// be released with it.
void settle_entries(pocket* old, pocket* fresh) {
    live_frame lf;
    find_suspended(old, &lf);
    pocket* locals = lf.locals;
    uint64_t m = frame_count(locals), n = frame_count(fresh);
    // matched[j]: the old entry j is kept by a new entry
    static bool matched[65536];
    if (m > 65536) signal_error(ERR_LIMIT, 0, 0, "refix", __LINE__);
    for (uint64_t j = 0; j < m; j++) matched[j] = false;
    for (uint64_t k = 0; k < n; k++) {
        word* e = local_entry(fresh, k);
        pocket* node = as_pocket(e[0]);
        uint64_t type = e[2];
        word start = e[1];
        uint64_t j = 0;
        while (j < m && (matched[j] || local_entry(locals, j)[0] != e[0])) j++;
        value_place p = place_of(node, locals);
        if (j < m) {
            matched[j] = true;
            word* o = local_entry(locals, j);
            e[1] = o[1];
            e[2] = o[2];
            o[1] = 0;
            if (type == T_LABEL) {
                // the label of the new code: its new line
                o[1] = *p.cell;
                *p.cell = start;
                set_place_class(p, node, NC_LABEL);
            } else {
                o[1] = start;
                if (place_class(p, node) == NC_LABEL) set_place_class(p, node, NC_VARIABLE);
            }
            continue;
        }
        // newly localised: the present value is the hidden one
        e[1] = *p.cell;
        e[2] = p.state ? *p.state : local_state_of(node);
        if (type == T_SYSTEM && sn_sysvar_id(node) != SV_TRAP) {
            if (is_pocket_word(*p.cell)) add_ref(as_pocket(*p.cell));
        } else {
            *p.cell = start;
        }
        set_place_class(p, node, type == T_LABEL ? NC_LABEL : NC_UNDEFINED);
    }
    // names no longer localised, last to first as a frame's pop goes
    for (uint64_t j = m; j-- > 0;) {
        word* o = local_entry(locals, j);
        if (matched[j] || !o[0]) continue;
        pocket* node = as_pocket(o[0]);
        bool kept = false;
        for (uint64_t k = 0; k < n && !kept; k++) kept = local_entry(fresh, k)[0] == o[0];
        if (kept) continue;   // a repeat of a name still localised: its saved value goes
        // a localised ⎕TRAP saved the pair of ⎕TRAP and ⎕DMX: both come back
        if (trap_is_pair(o[1])) trap_restore(&o[1]);
        value_place p = place_of(node, locals);
        word local = *p.cell;
        *p.cell = o[1];
        o[1] = local;
        if (p.state) *p.state = o[2];
        else local_state_restore(node, o[2]);
    }
}

// Puts fresh (held in slot) in place of the suspended frame's header
// localisation frame and releases the old one.
void splice_locals(pocket* old, word* slot) {
    live_frame lf;
    find_suspended(old, &lf);
    pocket* fresh = as_pocket(*slot);
    pword(fresh, 3) = pword(lf.locals, 3);   // the link's count moves
    pword(lf.locals, 3) = 0;
    *slot = pword(lf.above, 3);              // the old frame: ours now
    pword(lf.above, 3) = as_word(fresh);
    si_reshaped();
    // releases may run code that allocates: the frame is read afresh each time
    for (uint64_t j = 0; j < frame_count(as_pocket(*slot)); j++) {
        word* e = local_entry(as_pocket(*slot), j);
        word v = e[1], node = e[0];
        e[0] = e[1] = 0;
        release_word(v);
        release_word(node);
    }
    heap_free_block(pw(as_pocket(*slot)));
    *slot = 0;
}

// The frame's return path reads the new header: a niladic call keeps its
// caller's registers in a frame of its own, so the new code must take the
// same number of arguments in that respect. Operators localise from their
// header and have no template.
bool can_switch(pocket* old, pocket* fresh) {
    if (!is_function_record(old) || !is_function_record(fresh) || !function_template(fresh)) return false;
    return (record_header_flags(old) & HF_RIGHT) == (record_header_flags(fresh) & HF_RIGHT);
}

// A dfn stays suspended only at a segment with a line end after it (an
// error on the closing line ends the dfn): true when line of the record's
// code starts such a segment.
bool can_stand_at(pocket* record, int64_t line) {
    uint64_t segment = dfn_line_segment(record, line);
    if (!segment || !dfn_unwind_suspend_test) return false;
    uint64_t was = pword(record, DW_SEGMENT);
    pword(record, DW_SEGMENT) = segment;
    bool ok = dfn_unwind_suspend_test(record) != 0;
    pword(record, DW_SEGMENT) = was;
    return ok;
}

// A suspended dfn frame running the old record's code goes on in the new
// code: at the segment that starts its line, or the nearest line above it
// where it can stand (the new code may be shorter); a frame that finds none
// keeps the old code. Nothing here allocates.
void refix_live_dfn(word* old_slot, word* new_slot) {
    pocket* old = as_pocket(*old_slot);
    pocket* fresh = as_pocket(*new_slot);
    if (!is_dfn_record(old) || !is_dfn_record(fresh) || pword(old, DW_KIND) != pword(fresh, DW_KIND)) return;
    word code = pword(old, DW_CODE);
    if (pword(fresh, DW_CODE) == code || pocket_kind_of(as_pocket(pword(fresh, DW_CODE))) != KIND_CODE_BODY) return;
    unsigned lines = body_line_count(as_pocket(pword(fresh, DW_CODE)));
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (!is_dfn_frame(f) || !(dfn_flags(f) & DFN_SUSPENDED) || pword(f, DW_CODE) != code) continue;
        int64_t line = dfn_frame_line(f);
        if (line > int64_t(lines) - 1) line = int64_t(lines) - 1;
        while (line > 0 && !can_stand_at(fresh, line)) line--;
        if (line <= 0) continue;
        // the old code stays alive in the old record: these releases free nothing
        static const int counted[] = {DW_CODE, DW_NAMES, DW_SCALAR_PROGRAM};
        for (int w : counted) {
            word v = pword(fresh, w);
            if (is_pocket_word(v)) add_ref(as_pocket(v));
            word was = pword(f, w);
            pword(f, w) = v;
            release_word(was);
        }
        static const int plain[] = {DW_BODY_START, DW_DEPTH, DW_OPEN};
        for (int w : plain) pword(f, w) = pword(fresh, w);
        constexpr uint64_t CODE_FLAGS = DF_COMPILED | DF_PLAIN | DF_STOPS;
        pword(f, DW_FLAGS) = (pword(f, DW_FLAGS) & ~(CODE_FLAGS | DF_GUARD)) | (pword(fresh, DW_FLAGS) & CODE_FLAGS);
        dfn_frame_offset(f, line);
    }
}

}  // namespace

void refix_live_function(word* old_slot, word* new_slot) {
    if (*old_slot == *new_slot || !is_pocket_word(*old_slot) || !is_pocket_word(*new_slot)) return;
    g_token_link_epoch++;
    refix_live_dfn(old_slot, new_slot);
    if (!can_switch(as_pocket(*old_slot), as_pocket(*new_slot))) return;
    live_frame lf;
    if (!find_suspended(as_pocket(*old_slot), &lf)) return;
    push_space_frame();
    for (;;) {
        if (!find_suspended(as_pocket(*old_slot), &lf)) break;
        // the names are those of the namespace the frame runs in
        word space = pword(lf.context, CF_SPACE);
        if (is_pocket_word(space) && space != root_slot(RS_CURRENT_SPACE)) set_current_space(space);
        find_suspended(as_pocket(*old_slot), &lf);
        if (lf.locals) {
            temps_node fresh;
            temps_push(&fresh, new_locals(new_slot));
            settle_entries(as_pocket(*old_slot), as_pocket(fresh.pocket));
            splice_locals(as_pocket(*old_slot), &fresh.pocket);
            temps_pop(&fresh);
        }
        // it goes on at the start of its line in the new code
        find_suspended(as_pocket(*old_slot), &lf);
        pocket* fn = as_pocket(*new_slot);
        word* w = pw(lf.context);
        word names = w[CF_LEVEL_NAMES];
        w[CF_LEVEL_NAMES] = as_word(add_ref(record_name_list(fn)));
        w[CF_FUNCTION] = as_word(add_ref(fn));
        release_word(*old_slot);   // the frame's count: the caller's slot still holds one
        release_word(names);
    }
    pop_space_frame();
}
