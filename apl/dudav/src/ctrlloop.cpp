// Loops and blocks at run time: :For with :In, its item step, :EndFor,
// :Continue and :Leave, and the :With and :Hold blocks, all keeping their
// state in structure records on the running function's frame.
#include "thread.h"
#include "arrutil.h"
#include "enumerator.h"
#include "error.h"
#include "evaluator.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "nspath.h"
#include "si.h"
#include "tokens.h"
#include "trap.h"

namespace {

constexpr int RING_WALK_MAX = 65536;

uint64_t element_count(pocket* v) {
    if (!pocket_is_array(v)) return 1;
    uint64_t n = 1;
    for (unsigned i = 0; i < pocket_rank(v); i++) n *= pocket_shape(v)[i];
    return n;
}

pocket* record_at_depth(unsigned depth) {
    pocket* rec = ctl_pop_to_depth(depth);
    return rec && pword(rec, 5 + SR_DEPTH) == depth ? rec : nullptr;
}

// Gives one control name its item (the value is moved in).
void assign_control(pocket* node, word value) {
    if (sn_class(node) != NC_UNDEFINED && sn_class(node) != NC_VARIABLE) {
        release_word(value);
        signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    }
    word old = sn_value(node);
    sn_value(node) = value;
    sn_set_class(node, NC_VARIABLE);
    release_word(old);
}

// The next item to the control names; 0 when the loop is exhausted.
int item_step(unsigned depth) {
    pocket* rec = record_at_depth(depth);
    if (!rec) return 0;
    word* p = frame_payload(rec);
    if (p[SR_INDEX] >= p[SR_COUNT]) return 0;
    uint64_t i = p[SR_INDEX]++;
    temps_node item;
    temps_push(&item, nullptr);
    if (is_enumerator(p[SR_VALUE])) {
        // an outside collection: its items come one at a time until it has no more
        temps_node e;
        temps_push(&e, add_ref(as_pocket(p[SR_VALUE])));
        bool more = enumerator_next(&item.pocket, &e.pocket);
        temps_pop(&e);
        release_word(e.pocket);
        if (!more) {
            temps_pop(&item);
            release_word(item.pocket);
            return 0;
        }
    } else if (p[SR_OPENER] == KW_INEACH) ctl_in_each_item(&item.pocket, as_pocket(p[SR_VALUE]), i);
    else array_item_at(&item.pocket, as_pocket(p[SR_VALUE]), i);
    rec = record_at_depth(depth);
    p = frame_payload(rec);
    pocket* names = as_pocket(p[SR_NAMES]);
    if (pocket_kind_of(names) == KIND_TREE_NODE) {
        temps_pop(&item);
        assign_control(names, item.pocket);
        return 1;
    }
    // (a b) :In: each name takes an item of the item
    uint64_t n = element_count(names);
    if (element_count(as_pocket(item.pocket)) != n) signal_error(ERR_LENGTH, 0, 0, "ctrl", __LINE__);
    for (uint64_t k = 0; k < n; k++) {
        temps_node part;
        temps_push(&part, nullptr);
        array_item_at(&part.pocket, as_pocket(item.pocket), k);
        temps_pop(&part);
        rec = record_at_depth(depth);
        pocket* list = as_pocket(frame_payload(rec)[SR_NAMES]);
        assign_control(as_pocket(static_cast<word*>(pocket_data(list))[k]), part.pocket);
    }
    temps_pop(&item);
    release_word(item.pocket);
    return 1;
}

bool names_ok(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_TREE_NODE) return true;
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) return false;
    word* d = static_cast<word*>(pocket_data(p));
    for (uint64_t i = 0, n = element_count(p); i < n; i++)
        if (!is_pocket_word(d[i]) || pocket_kind_of(as_pocket(d[i])) != KIND_TREE_NODE) return false;
    return true;
}

}  // namespace

void ctl_in(uint64_t position, int each) {
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    if (each) {
        ctl_in_each(position);
        return;
    }
    // a collection object is walked through its enumerator, its length unknown
    bool walked = com_object_enum(&Rarg.pocket);
    pocket* v = as_pocket(Rarg.pocket);
    uint64_t count = walked ? UINT64_MAX : is_space_value(Rarg.pocket) ? 1 : element_count(v);
    uint64_t for_kw = kw_link(position);
    if (count == 0) {
        release_register(Rarg);
        ctl_jump(kw_link(for_kw), 1);
    }
    pocket* rec = ctl_push_record(kw_depth(position), KW_IN, &Rarg.pocket);
    Rarg.accessor = 0;
    frame_payload(rec)[SR_COUNT] = count;
    // the names on the left of :In are targets, not values
    assign_target_pending = 1;
}

void ctl_for_step(uint64_t target, unsigned depth) {
    pocket* rec = record_at_depth(depth);
    if (!rec || !names_ok(Rarg.pocket)) signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    word* p = frame_payload(rec);
    release_word(p[SR_NAMES]);
    p[SR_NAMES] = Rarg.pocket;
    Rarg.pocket = 0;
    Rarg.accessor = 0;
    if (item_step(depth)) return;
    pop_frame_restore_space();
    ctl_jump(target, 1);
}

void ctl_end_for(uint64_t position, unsigned depth) {
    if (is_pocket_word(Rarg.pocket)) signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    uint64_t in_kw = kw_link(position);
    pocket* rec = record_at_depth(depth);
    if (!rec) return;
    if (item_step(depth)) ctl_jump(kw_link(in_kw), 1);
    pop_frame_restore_space();
}

void ctl_continue(uint64_t loop) {
    unsigned depth = kw_depth(loop);
    ctl_pop_to_depth(depth);
    trap_remove(depth + 1, 1);  // :Trap blocks inside the loop end here
    if (is_pocket_word(Rarg.pocket)) signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    unsigned code = kw_code(loop);
    if (code == KW_IN || code == KW_INEACH) {
        if (item_step(depth)) ctl_jump(kw_link(loop), 1);
        ctl_exit(loop);
    }
    uint64_t k = loop;
    for (int i = 0; i < RING_WALK_MAX; i++) {
        unsigned c = kw_code(k);
        if (c == KW_WHILE || c == KW_UNTIL) ctl_jump(k, 0);
        if (c == KW_REPEAT) ctl_jump(k, 1);
        k = kw_link(k);
        if (!k) break;
    }
    signal_error(ERR_NONCE, 0, 0, "ctrl", __LINE__);
}

void ctl_leave(uint64_t loop) {
    ctl_pop_to_depth(kw_depth(loop));
    trap_remove(kw_depth(loop) + 1, 1);
    if (is_pocket_word(Rarg.pocket)) signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    ctl_exit(kw_link(loop));
}

// The namespace :With names: a reference, or a name stepped through as ⎕CS
// steps it; nothing else is made current.
static pocket* with_space_of(word v) {
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_INTERP_RECORD || pocket_kind_of(p) == KIND_PLACEHOLDER || is_namespace_pocket(p)) {
        pocket* ns = space_of_ref(v);
        // as ⎕CS: the null object and an unattached space are no place to run in
        if (!ns || !is_namespace_pocket(ns) || (ns_flags(ns) & (NSF_UNATTACHED | NSF_NULL))) return nullptr;
        return ns;
    }
    char32_t text[PATH_TEXT_MAX];
    uint64_t n = path_text_of(p, text, PATH_TEXT_MAX);
    push_space_frame();
    if (walk_path_text(text, n, 1, 0, nullptr, nullptr) < 0) signal_error(ERR_VALUE, 0, 0, "ctrl", __LINE__);
    pocket* ns = current_space();
    pop_space_frame();   // the namespace before is current again; ns is held by its parent
    return ns;
}

void ctl_with(uint64_t position, unsigned depth) {
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    pocket* ns = with_space_of(Rarg.pocket);
    if (!ns) signal_error(ERR_DOMAIN, 0, 0, "ctrl", __LINE__);
    temps_node target;
    temps_push(&target, add_ref(ns));
    release_register(Rarg);
    // the record keeps the namespace and object that were current
    word saved = root_slot(RS_CURRENT_SPACE);
    if (is_pocket_word(saved)) add_ref(as_pocket(saved));
    Rarg.pocket = saved;
    pocket* rec = ctl_push_record(depth, KW_WITH, &Rarg.pocket);
    word object = root_slot(RS_PENDING_INSTANCE);
    if (is_pocket_word(object)) add_ref(as_pocket(object));
    frame_payload(rec)[SR_NAMES] = object;
    // where the block stands, for a branch that leaves it
    frame_payload(rec)[SR_INDEX] = position;
    cs_change_space(target.pocket);
    temps_pop(&target);
    release_word(target.pocket);
}

void ctl_end_with(unsigned depth) {
    if (is_pocket_word(Rarg.pocket)) signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    pocket* rec = record_at_depth(depth);
    if (rec && frame_payload(rec)[SR_OPENER] == KW_WITH) pop_frame_restore_space();
}

bool (*net_check_disposable_hook)(word value) = nullptr;

void ctl_disposable(unsigned depth) {
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    if (!net_check_disposable_hook || !net_check_disposable_hook(Rarg.pocket))
        signal_error(ERR_DOMAIN, 0, 0, "ctrl", __LINE__);
    ctl_push_record(depth, CTL_DISPOSABLE, &Rarg.pocket);
    Rarg.accessor = 0;
}

void ctl_end_disposable(unsigned depth) {
    if (is_pocket_word(Rarg.pocket)) signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    pocket* rec = record_at_depth(depth);
    if (rec && frame_payload(rec)[SR_OPENER] == CTL_DISPOSABLE) pop_frame_restore_space();
}

// The block holds its tokens (the structure record refers to them) until it
// ends; the thread code waits while another thread holds one of them. With
// an :Else the block does not wait: tokens held already run the :Else.
void ctl_hold(uint64_t target, unsigned depth) {
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    pocket* v = as_pocket(Rarg.pocket);
    bool ok = pocket_is_array(v) && (pocket_type(v) == ET_CHAR8 || (pocket_type(v) >= 7 && pocket_type(v) <= 9));
    if (!ok && pocket_kind_of(v) == KIND_NESTED_ARRAY) {
        ok = true;
        word* d = static_cast<word*>(pocket_data(v));
        for (uint64_t i = 0, n = element_count(v); i < n && ok; i++) {
            pocket* item = as_pocket(d[i]);
            unsigned t = pocket_type(item);
            ok = pocket_kind_of(item) == KIND_SIMPLE_ARRAY && pocket_rank(item) <= 1 &&
                 (t == ET_CHAR8 || (t >= 7 && t <= 9));
        }
    }
    if (!ok) signal_error(ERR_DOMAIN, 0, 0, "ctrl", __LINE__);
    if (!hold_acquire(kw_code(target) != KW_ELSE)) {
        release_register(Rarg);
        ctl_jump(target, 1);
    }
    ctl_push_record(depth, KW_HOLD, &Rarg.pocket);
    Rarg.accessor = 0;
}

void ctl_end_hold(unsigned depth) {
    if (is_pocket_word(Rarg.pocket)) signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    pocket* rec = record_at_depth(depth);
    if (rec && frame_payload(rec)[SR_OPENER] == KW_HOLD) pop_frame_restore_space();
}
