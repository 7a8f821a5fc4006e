// Error trapping: the ⎕TRAP value and its checks, the localised ⎕TRAP/⎕DMX
// pair, and the search the dispatcher runs with its actions E C N S and ':'.
#include "trap.h"
#include <cstring>
#include "accessor.h"
#include "arrutil.h"
#include "dmx.h"
#include "elemread.h"
#include "error.h"
#include "wrapcall.h"
#include "exec.h"
#include "heap.h"
#include "host.h"
#include "match.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "sysvars.h"
#include "trap_running.h"
#include "util.h"

// Bit 0: no trap search; bit 1: restricted trapping (the default).
uint32_t trap_flags = 2;
// Search state, meaningful during one search only.
pocket* trap_frame = nullptr;
int trap_restricted = 0;

static const char SRC[] = "trap";

// ---- small helpers ----

pocket* trap_name_node() {
    word list = root_slot(RS_SYSVAR_NAMES);
    if (!is_pocket_word(list) || SV_TRAP >= ((as_pocket(list)->flags >> 4) & 0xFFF)) return nullptr;
    return as_pocket(pocket_item(as_pocket(list), SV_TRAP));
}

word* trap_slot() { return sysvar_slot_quiet(SV_TRAP); }

static word* items_of(pocket* p) { return static_cast<word*>(pocket_data(p)); }

static bool is_char_type(unsigned t) {
    return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32;
}

// The character of a simple scalar or one-element array; -1 when it is not one.
static int32_t char_of(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || !is_char_type(pocket_type(p)) || pocket_element_count(p) != 1) return -1;
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
    case ET_CHAR8: case ET_WCHAR8: return *static_cast<const uint8_t*>(d);
    case ET_WCHAR16: return *static_cast<const uint16_t*>(d);
    default: return int32_t(*static_cast<const uint32_t*>(d));
    }
}

// Element i of a simple integer-typed array (no allocation).
static int64_t int_at(pocket* p, uint64_t i) { return element_int(pocket_data(p), pocket_type(p), i); }

static bool is_int_type(unsigned t) {
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64;
}

// A nested vector of n items, each the shared empty vector until filled.
static pocket* new_items(uint64_t n) {
    pocket* v = pocket_alloc(ET_NESTED, 1, n);
    word* it = items_of(v);
    for (uint64_t i = 0; i < (n ? n : 1); i++) it[i] = as_word(add_ref(shared_empty_numeric()));
    return v;
}

static void put_item(pocket* v, uint64_t i, word value) {
    word* it = items_of(v);
    word old = it[i];
    it[i] = value;
    release_word(old);
}

// ---- the reset value ----

word trap_init() {
    // Reserve and free a small block first so the value lands in one place.
    word* reserve = getspace(12);
    heap_free_block(reserve);
    g_heap.rover = reserve;
    temps_node proto;
    temps_push(&proto, new_items(3));
    put_item(as_pocket(proto.pocket), 1, as_word(add_ref(shared_empty_char())));
    put_item(as_pocket(proto.pocket), 2, as_word(add_ref(shared_empty_char())));
    pocket* v = pocket_alloc(ET_NESTED, 1, 0);
    items_of(v)[0] = proto.pocket;  // the prototype takes the node's count
    temps_pop(&proto);
    return as_word(v);
}

// ---- validation ----

// One specification, held in spec (a temporaries node): the normalised copy
// replaces it.
static void normalise_spec(temps_node* spec) {
    pocket* s = as_pocket(spec->pocket);
    if (!pocket_is_array(s) || pocket_rank(s) != 1) signal_error(ERR_RANK, 0, 0, SRC, 40);
    uint64_t n = pocket_shape(s)[0];
    if (n != 2 && n != 3) signal_error(ERR_LENGTH, 0, 0, SRC, 41);

    temps_node out, item;
    temps_push(&out, new_items(n));
    temps_push(&item, nullptr);

    // the codes: a simple numeric array of non-negative 16-bit integers
    array_item_at(&item.pocket, as_pocket(spec->pocket), 0);
    pocket* c = as_pocket(item.pocket);
    if (pocket_kind_of(c) != KIND_SIMPLE_ARRAY || is_char_type(pocket_type(c)))
        signal_error(ERR_DOMAIN, 0, 0, SRC, 47);
    if (pocket_rank(c) > 1) signal_error(ERR_RANK, 0, 0, SRC, 48);
    uint64_t m = pocket_element_count(c);
    pocket* codes = pocket_alloc(ET_INT16, 1, m);
    put_item(as_pocket(out.pocket), 0, as_word(codes));
    accessor a;
    acc_init_target(&a, &item.pocket, TARGET_INTEGER);
    for (uint64_t i = 0; i < m; i++) {
        a.routine(&a);
        int64_t v = a.value.i64;
        if (v < 0 || v > 32767) signal_error(ERR_DOMAIN, 0, 0, SRC, 56);
        codes = as_pocket(items_of(as_pocket(out.pocket))[0]);
        static_cast<int16_t*>(pocket_data(codes))[i] = int16_t(v);
    }
    release_slot(&item.pocket);
    item.accessor = 0;

    // the action: one character with the item count it needs
    array_item_at(&item.pocket, as_pocket(spec->pocket), 1);
    pocket* act = as_pocket(item.pocket);
    if (!pocket_is_array(act) || pocket_rank(act) != 0) signal_error(ERR_RANK, 0, 0, SRC, 64);
    int32_t ch = char_of(act);
    uint64_t needs;
    switch (ch) {
    case 'E': case 'C': case ':': needs = 3; break;
    case 'N': case 'S': needs = 2; break;
    default: signal_error(ERR_DOMAIN, 0, 0, SRC, 69);
    }
    if (needs != n) signal_error(ERR_LENGTH, 0, 0, SRC, 71);
    put_item(as_pocket(out.pocket), 1, item.pocket);
    item.pocket = 0;

    // the argument: an expression as a character vector; a :Trap's position
    // vector is kept as it is (its mark must survive)
    if (n == 3) {
        array_item_at(&item.pocket, as_pocket(spec->pocket), 2);
        pocket* g = as_pocket(item.pocket);
        if (ch != ':') {
            if (pocket_kind_of(g) != KIND_SIMPLE_ARRAY || !is_char_type(pocket_type(g)))
                signal_error(ERR_DOMAIN, 0, 0, SRC, 80);
            if (pocket_rank(g) > 1) signal_error(ERR_RANK, 0, 0, SRC, 81);
            if (pocket_rank(g) == 0) {
                pocket* r = pocket_alloc(pocket_type(g), 1, 1);
                g = as_pocket(item.pocket);
                memcpy(pocket_data(r), pocket_data(g), element_type_table[pocket_type(g)].bytes);
                release_slot(&item.pocket);
                item.pocket = as_word(r);
            }
        }
        put_item(as_pocket(out.pocket), 2, item.pocket);
        item.pocket = 0;
    }
    temps_pop(&item);
    temps_pop(&out);
    release_slot(&spec->pocket);
    spec->pocket = out.pocket;
}

void trap_assign_validate() {
    int64_t d = depth_compute();
    temps_node list;
    temps_push(&list, add_ref(as_pocket(Rarg.pocket)));
    if (d == 1 || d == -2) {
        pocket* one = new_items(1);
        put_item(one, 0, list.pocket);
        list.pocket = as_word(one);
    } else if (d != 2 && d != -3) {
        signal_error(ERR_DOMAIN, 0, 0, SRC, 100);
    }
    pocket* l = as_pocket(list.pocket);
    if (pocket_rank(l) > 1) signal_error(ERR_RANK, 0, 0, SRC, 103);
    uint64_t n = pocket_element_count(l);
    if (n == 0) {
        word empty = trap_init();
        release_slot(&list.pocket);
        temps_pop(&list);
        release_slot(&new_value_register);
        new_value_register = empty;
        return;
    }
    temps_node out, spec;
    temps_push(&out, new_items(n));
    temps_push(&spec, nullptr);
    for (uint64_t i = 0; i < n; i++) {
        array_item_at(&spec.pocket, as_pocket(list.pocket), i);
        normalise_spec(&spec);
        put_item(as_pocket(out.pocket), i, spec.pocket);
        spec.pocket = 0;
    }
    temps_pop(&spec);
    temps_pop(&out);
    release_slot(&list.pocket);
    temps_pop(&list);
    release_slot(&new_value_register);
    new_value_register = out.pocket;
}

// ---- what a reader sees ----

// The :Trap item of a ⎕TRAP value holding only that, or nullptr.
static pocket* single_colon_item(word v) {
    if (!is_pocket_word(v)) return nullptr;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY || pocket_rank(p) != 1 || pocket_shape(p)[0] != 1) return nullptr;
    pocket* s = as_pocket(items_of(p)[0]);
    if (pocket_kind_of(s) != KIND_NESTED_ARRAY || pocket_rank(s) != 1 || pocket_shape(s)[0] != 3) return nullptr;
    return char_of(as_pocket(items_of(s)[1])) == ':' ? s : nullptr;
}

word sysvar_value_shown(int id) {
    word* slot = sysvar_slot_quiet(id);
    word v = slot ? *slot : 0;
    if (id != SV_TRAP || !single_colon_item(v)) return v;
    temps_node out;
    temps_push(&out, new_items(1));
    pocket* two = new_items(2);
    put_item(as_pocket(out.pocket), 0, as_word(two));
    pocket* s = single_colon_item(*trap_slot());
    two = as_pocket(items_of(as_pocket(out.pocket))[0]);
    put_item(two, 0, as_word(add_ref(as_pocket(items_of(s)[0]))));
    put_item(two, 1, as_word(add_ref(as_pocket(items_of(s)[1]))));
    temps_pop(&out);
    pocket* r = as_pocket(out.pocket);
    r->ref_count = 0;
    return out.pocket;
}

static word trap_value_reader() { return sysvar_value_shown(SV_TRAP); }

// ---- the localised pair ----

bool trap_is_pair(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    return pocket_kind_of(p) == KIND_NESTED_ARRAY && (p->flags & TRAP_INTERNAL_MARK) && pocket_rank(p) == 2;
}

static word dmx_current_record() {
    word v = *dmx_record_slot();
    return is_pocket_word(v) ? v : 0;
}

void trap_clear() {
    trap_install();
    word* slot = trap_slot();
    if (!slot) system_error(231);
    uint64_t shape[2] = {2, 1};
    pocket* pair = pocket_alloc_shaped(ET_NESTED, 2, shape);
    pair->flags |= TRAP_INTERNAL_MARK;
    slot = trap_slot();
    word outer = *slot;
    items_of(pair)[0] = is_pocket_word(outer) ? outer : as_word(add_ref(shared_empty_numeric()));
    *slot = as_word(pair);
    word r = dmx_current_record();
    if (r) {
        pword(as_pocket(r), DMX_SAVED_COUNT)++;
        items_of(pair)[1] = as_word(add_ref(as_pocket(r)));
    } else {
        items_of(pair)[1] = as_word(add_ref(shared_empty_numeric()));
    }
}

// The saved record becomes the thread's ⎕DMX again, one holder fewer.
static void dmx_restore(word saved) {
    if (!is_pocket_word(saved) || pocket_kind_of(as_pocket(saved)) != KIND_INTERP_RECORD) return;
    pocket* r = as_pocket(saved);
    if (pword(r, DMX_SAVED_COUNT)) pword(r, DMX_SAVED_COUNT)--;
    word* slot = dmx_record_slot();
    if (*slot == saved) return;
    word old = *slot;
    *slot = as_word(add_ref(r));
    dmx_retire(old);
}

void trap_restore(word* entry_value) {
    word pair = *entry_value;
    pocket* p = as_pocket(pair);
    word outer = items_of(p)[0];
    items_of(p)[0] = 0;
    *entry_value = outer;
    dmx_restore(items_of(p)[1]);
    items_of(p)[0] = as_word(add_ref(shared_empty_numeric()));
    release_word(pair);
}

static void (*previous_locals_pop)() = nullptr;

static word* entry_word(pocket* frame, uint64_t k) { return pw(frame) + 5 + 3 * k; }

// Puts saved pairs back to bare values before the localisation's own pop
// restores them: newest entry first, as that pop does.
static void trap_locals_pop() {
    pocket* f = si_top();
    pocket* node = trap_name_node();
    if (f && frame_kind(f) == 0 && node) {
        for (uint64_t k = frame_count(f); k-- > 0;) {
            f = si_top();
            word* e = entry_word(f, k);
            if (e[0] == as_word(node) && trap_is_pair(e[1])) trap_restore(&e[1]);
        }
    }
    if (previous_locals_pop) {
        previous_locals_pop();
    } else {
        word s = as_word(si_unlink_top());
        _relpref(&s);
    }
}

void trap_install() {
    trap_assign_validate_hook = trap_assign_validate;
    trap_init_hook = trap_init;
    trap_value_hook = trap_value_reader;
    if (si_locals_pop_hook != trap_locals_pop) {
        previous_locals_pop = si_locals_pop_hook;
        si_locals_pop_hook = trap_locals_pop;
    }
}

static const int installed = (trap_install(), 0);

// ---- the search ----

// The outer ⎕TRAP a localisation entry saved (bare or in a pair).
static word saved_trap_value(word v) {
    return trap_is_pair(v) ? items_of(as_pocket(v))[0] : v;
}

static bool frame_localises_trap(pocket* f) {
    if (frame_class_of(f) != FC_LOCALS || frame_kind(f) != 0) return false;
    word node = as_word(trap_name_node());
    for (uint64_t k = 0; k < frame_count(f); k++)
        if (entry_word(f, k)[0] == node) return true;
    return false;
}

// Tries the specifications of one ⎕TRAP value in order; 0 when one stopped
// the look in this value.
static int search_value(word v) {
    if (!is_pocket_word(v)) return 1;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) return 1;
    if (pocket_rank(p) != 1) system_error(231);
    uint64_t n = pocket_shape(p)[0];
    for (uint64_t i = 0; i < n; i++) {
        p = as_pocket(v);
        pocket* s = as_pocket(items_of(p)[i]);
        if (pocket_kind_of(s) != KIND_NESTED_ARRAY) continue;
        if (!trap_item_match(s)) return 0;
    }
    return 1;
}

// Whether no specification of a ⎕TRAP value can act on the error searched:
// each has acted on the level it was raised on, or can never match.
static bool value_spent(word v) {
    if (!is_pocket_word(v)) return true;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) return true;
    if (pocket_rank(p) != 1) return false;
    uint64_t n = pocket_shape(p)[0];
    for (uint64_t i = 0; i < n; i++) {
        pocket* s = as_pocket(items_of(p)[i]);
        if (pocket_kind_of(s) != KIND_NESTED_ARRAY || pocket_shape(s)[0] < 2) continue;
        if (!trap_running_skips(s)) return false;
    }
    return true;
}

// The value the newest localisation of ⎕TRAP saved, or 0.
static word newest_saved_trap(pocket* node) {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (frame_class_of(f) != FC_LOCALS || frame_kind(f) != 0) continue;
        for (uint64_t k = frame_count(f); k-- > 0;)
            if (entry_word(f, k)[0] == as_word(node)) return entry_word(f, k)[1];
    }
    return 0;
}

// Set while a search runs: an error raised by the search itself (a ':'
// item the user wrote) is reported, not searched again, or it would catch
// itself for ever.
static int search_running = 0;

// 1 when the return frame of a call that hands its errors back (⎕R, ⎕S,
// 800⌶) lies above every level that localised ⎕TRAP: the value in force then
// belongs to the caller.
static bool search_call_hides(pocket* node) {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (frame_hands_error_back(f)) return true;
        if (!node || frame_class_of(f) != FC_LOCALS || frame_kind(f) != 0) continue;
        for (uint64_t k = frame_count(f); k-- > 0;)
            if (entry_word(f, k)[0] == as_word(node)) return false;
    }
    return false;
}

void trap_search() {
    if (search_running) {
        search_running = 0;
        return;
    }
    search_running = 1;
    trap_frame = nullptr;
    trap_restricted = (trap_flags >> 1) & 1;
    pocket* node = trap_name_node();
    word* slot = trap_slot();
    // A level that localised ⎕TRAP and has not assigned it yet still holds
    // the outer value: that value is searched where it was saved, so that
    // its actions see the frame of the level that set it.
    bool fresh = slot && node && newest_saved_trap(node) == *slot;
    // A pair still in the slot is a :Trap whose set-up an error (WS FULL in
    // deep recursion) cut short: the value it saved is the one in force.
    // Inside a transformation function of ⎕R or ⎕S, or a function run by
    // name, only the traps set within it apply: the rest are the caller's,
    // whose call signals the error again.
    int64_t raised = trap_running_search_begins();
    if (slot && !fresh && !search_call_hides(node)) search_value(saved_trap_value(*slot));
    if (!node) {
        search_running = 0;
        return;
    }
    // Nothing below allocates unless an action takes effect (and then the
    // search does not come back), so the frames stay where they are. Below
    // the level the error was raised on, the values down to the first one
    // that may still act are passed over when an earlier search on the level
    // has seen that they all acted: a failing action in deep recursion costs
    // the same at every depth.
    bool spent = true;
    pocket* f = si_top();
    for (int64_t depth = si_frame_count; f && !frame_hands_error_back(f);) {
        if (frame_class_of(f) == FC_LOCALS && frame_kind(f) == 0) {
            for (uint64_t k = frame_count(f); k-- > 0;) {
                word* e = entry_word(f, k);
                if (e[0] != as_word(node)) continue;
                trap_frame = f;
                word v = saved_trap_value(e[1]);
                if (spent && raised > 0 && depth < raised && !value_spent(v)) {
                    spent = false;
                    trap_running_resume_note(f, depth, raised);
                }
                search_value(v);
            }
        }
        pocket* below = raised > 0 && depth == raised ? trap_running_resume(raised, &depth) : nullptr;
        if (below) {
            f = below;
        } else {
            f = frame_link(f);
            depth--;
        }
    }
    trap_frame = nullptr;
    search_running = 0;
}

int trap_item_match(pocket* spec) {
    uint64_t n = pocket_shape(spec)[0];
    if (n < 2 || trap_running_skips(spec)) return 1;
    pocket* codes = as_pocket(items_of(spec)[0]);
    if (pocket_kind_of(codes) != KIND_SIMPLE_ARRAY || !is_int_type(pocket_type(codes))) return 1;
    int64_t en = int64_t(uint32_t(error_number_word));
    int64_t folded = en / 1000 * 1000;
    uint64_t m = pocket_element_count(codes);
    for (uint64_t i = 0; i < m; i++) {
        int64_t c = int32_t(int_at(codes, i));
        if (c == en || c == folded) {
            trap_matched_note(spec);
            trap_take_action(items_of(spec)[1], n > 2 ? items_of(spec)[2] : 0);
            trap_matched_forget();
            return 0;
        }
    }
    return 1;
}

[[noreturn]] static void abandon_search() {
    search_running = 0;
    longjmp(dispatcher_recovery_point, 1);
}

// The trap expression runs where the session loop runs a line: the level the
// error left on top is suspended with the trap-execution mark.
[[noreturn]] static void run_trap_expression(word expression) {
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(expression)));
    release_register(Rarg);
    Rarg.pocket = hold.pocket;
    temps_pop(&hold);
    temps_release_to_mark(nullptr);
    release_slot(&root_slot(RS_PENDING_SIGNAL));
    top_level_entry_flags = 4;
    si_unwind_to_boundary(1);
    trap_running_start();
    // the cut-back made room: the next error finds its blocks again
    dmx_reserve();
    if (tokenise_right_arg() < -1) signal_error(ERR_DOMAIN, 0, 0, SRC, 320);
    // the text is in the tokens now: left in Rarg it would stand for the
    // value of a last statement that has none, and be shown
    release_register(Rarg);
    top_level_entry_flags = 0;
    interrupts_allowed = 1;
    execute_new_line(0, 0);
}

void trap_take_action(word action, word argument) {
    if (trap_restricted && !trap_applies_under_suspension()) abandon_search();
    int32_t ch = ' ';
    if (is_pocket_word(action)) {
        pocket* a = as_pocket(action);
        if (pocket_element_count(a) != 0) ch = char_of(a);
    }
    switch (ch) {
    case 'S': abandon_search();
    case 'E':
        search_running = 0;
        run_trap_expression(argument);
    case 'C':
        search_running = 0;
        if (!trap_cut_back(argument, 0)) abandon_search();
        run_trap_expression(argument);
    case ':': {
        // Only trap_localise makes a ':' item; one the user wrote is an error
        // of its own (raised while the search still runs, so it is reported).
        // The position is read before the cut-back may release the item.
        pocket* v = as_pocket(argument);
        if (!is_pocket_word(argument) || !(v->flags & TRAP_INTERNAL_MARK) ||
            pocket_kind_of(v) != KIND_SIMPLE_ARRAY || pocket_element_count(v) != 2 || !is_int_type(pocket_type(v)))
            signal_error(ERR_DOMAIN, 0, 0, SRC, 348);
        uint64_t position = uint64_t(int_at(v, 0));
        unsigned depth = unsigned(int_at(v, 1));
        search_running = 0;
        if (!trap_cut_back(argument, 1)) abandon_search();
        trap_goto_case(position, depth);
    }
    default: return;
    }
}

// Misc frames a trap never reaches through.
static bool is_outside_boundary(pocket* f) {
    if (frame_class_of(f) != FC_MISC) return false;
    unsigned k = frame_kind(f);
    return k == MK_CALL_IN || k == MK_THREAD_BOUNDARY || k == MK_THREAD_BOUNDARY2 || k == 0x92;
}

// Cutting back pops localisations of ⎕TRAP, each of which brings back the
// ⎕DMX of its time: the error being trapped stays the thread's ⎕DMX
// (dmx_reinstate).

int trap_cut_back(word argument, int colon) {
    temps_node hold, dmx;
    temps_push(&hold, is_pocket_word(argument) ? add_ref(as_pocket(argument)) : nullptr);
    word r = dmx_current_record();
    temps_push(&dmx, r ? add_ref(as_pocket(r)) : nullptr);
    pocket* level = nullptr;
    pocket* above_level = nullptr;  // the frame just above the remembered level
    pocket* previous = nullptr;
    bool passed = trap_frame == nullptr;
    int answer = 1;
    for (pocket* f = si_top(); f; previous = f, f = frame_link(f)) {
        unsigned cls = frame_class_of(f);
        if (cls == FC_BASE) {
            si_cut_back(f);
            break;
        }
        if ((cls == FC_CONTEXT && (frame_kind(f) == CK_SUSPENDED || frame_kind(f) == CK_PENDENT)) ||
            is_dfn_frame(f)) {
            level = f;
            above_level = previous;
            continue;
        }
        if (is_outside_boundary(f)) {
            if (level) si_cut_back(level);
            answer = 0;
            break;
        }
        if (cls != FC_LOCALS) continue;
        if (!passed) {
            if (f == trap_frame) passed = true;
            continue;
        }
        if (!frame_localises_trap(f)) continue;
        if (!level) break;
        pocket* target = level;
        if (colon && above_level && frame_class_of(above_level) == FC_STATEMENTS) target = above_level;
        temps_node lv;
        temps_push(&lv, add_ref(level));
        si_cut_back(target);
        pocket* l = as_pocket(lv.pocket);
        if (colon && frame_class_of(l) == FC_CONTEXT && frame_kind(l) == CK_SUSPENDED) {
            set_frame_kind(l, CK_PENDENT);
            if (apl_thread_count > 1 && thread_chain_refresh_hook) thread_chain_refresh_hook();
        }
        temps_pop(&lv);
        release_word(lv.pocket);
        break;
    }
    dmx_reinstate(&dmx);
    temps_pop(&dmx);
    release_word(dmx.pocket);
    temps_pop(&hold);
    release_word(hold.pocket);
    return answer;
}

int trap_applies_under_suspension() {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (f->flags & FRAME_TRAP_EXEC_MARK) {
            if (frame_class_of(f) == FC_CONTEXT || is_dfn_frame(f)) continue;
        }
        if (frame_class_of(f) == FC_CONTEXT && frame_kind(f) == CK_SUSPENDED) return 0;
        if (is_dfn_frame(f) && (dfn_flags(f) & DFN_SUSPENDED)) return 0;
        if (frame_localises_trap(f)) return 1;
    }
    return 1;
}
