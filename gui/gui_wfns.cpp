// ⎕WC, ⎕WS, ⎕WG and ⎕WN: objects made, changed, read and listed by name or
// reference. Every object is a namespace too; the record behind it lives in
// the object table.
#include <cstdio>
#include <cstring>
#include "status.h"
#include "unset_defaults.h"
#include "empty_defaults.h"
#include "kept_styles.h"
#include "align_names.h"
#include "ctl_lists.h"
#include "keyword_props.h"
#include "gui_model.h"
#include "mdi_active.h"
#include "image_index.h"
#include "indexassign.h"
#include "coords.h"
#include "gui_docking.h"
#include "gui_member_names.h"
#include "gui_class_hooks.h"
#include "gui_defer.h"
#include "gui_fonts.h"
#include "gui_state.h"
#include "gui_texts.h"
#include "arrutil.h"
#include "error.h"
#include "evaluator.h"
#include "execute.h"
#include "names.h"
#include "nameclass.h"
#include "nspath.h"
#include "oo.h"
#include "sysvars.h"
#include "windowless_coord.h"

namespace {

constexpr int32_t MSG_TEXT = 37;   // "%ls": the message as given
constexpr uint64_t NAME_MAX = 32768;

bool result_used() { return shy_result_wanted(); }

void set_result(pocket* v) {
    release_register(Rslt);
    Rslt.pocket = as_word(v);
}

constexpr uint64_t NO_POSITION = ~uint64_t(0);   // a property assigned as a member

[[noreturn]] void error_at(int code, uint64_t position, bool checked = false) {
    // a keyword refused by the value's check says which
    if (const char16_t* r = checked ? gui_value_refusal() : nullptr) {
        static char16_t said[GUI_REFUSAL_UNITS];   // outlives the jump
        uint64_t k = 0;
        for (; r[k]; k++) said[k] = r[k];
        said[k] = 0;
        signal_error(uint32_t(code), MSG_TEXT, 0, "qwind1", __LINE__, said);
    }
    if (position == NO_POSITION) signal_error(uint32_t(code), 0, 0, "qwind1", __LINE__);
    static char16_t msg[128];   // outlives the jump
    char text[128];
    snprintf(text, sizeof text, "There was an error processing the property at position %llu of the right argument",
             static_cast<unsigned long long>(position));
    uint64_t k = 0;
    for (; text[k]; k++) msg[k] = char16_t(text[k]);
    msg[k] = 0;
    signal_error(uint32_t(code), MSG_TEXT, 0, "qwind1", __LINE__, msg);
}

[[noreturn]] void error_quoting(const char16_t* lead, const char32_t* text, uint64_t n) {
    static char16_t msg[512];
    uint64_t k = 0;
    for (; lead[k] && k < 200; k++) msg[k] = lead[k];
    for (uint64_t i = 0; i < n && k < 510; i++) msg[k++] = char16_t(text[i]);
    msg[k] = 0;
    signal_error(ERR_DOMAIN, MSG_TEXT, 0, "qwind1", __LINE__, msg);
}

bool is_space_word(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_INTERP_RECORD && pocket_kind_of(p) != KIND_PLACEHOLDER) return false;
    pocket* s = space_of_ref(v);
    return s && is_namespace_pocket(s);
}

// The namespace a name argument designates: current when empty or absent,
// the root for "." and "#"; nullptr when a text path reaches nothing.
pocket* target_space(word name, bool given) {
    if (!given || (is_pocket_word(name) && pocket_kind_of(as_pocket(name)) == KIND_SIMPLE_ARRAY &&
                   pocket_element_count(as_pocket(name)) == 0))
        return current_space();
    if (is_space_word(name)) return space_of_ref(name);
    if (!gui_is_text(name)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (pocket_rank(as_pocket(name)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    if (pocket_element_count(as_pocket(name)) > NAME_MAX)
        signal_error(ERR_DOMAIN, MSG_TEXT, 0, "qwind1", __LINE__, u"The object name is too long");
    static char32_t text[PATH_TEXT_MAX];
    uint64_t n = gui_text(name, text, PATH_TEXT_MAX);
    while (n && text[n - 1] == U' ') n--;
    uint64_t a = 0;
    while (a < n && text[a] == U' ') a++;
    if (n - a == 1 && (text[a] == U'.' || text[a] == U'#')) return root_namespace();
    push_space_frame();
    pocket* found = walk_path_text(text + a, n - a, 1, 0, nullptr, nullptr) >= 0 ? current_space() : nullptr;
    pop_space_frame();
    return found;
}

// The object of a namespace, or of its nearest enclosing one that is an object.
int enclosing_object(pocket* ns) {
    int guard = 0;
    for (pocket* p = ns; p && guard < 4 * MAX_SPACE_ANCESTORS; p = space_parent(p), guard++) {
        int o = gui_object_of_space(p);
        if (o) return o;
    }
    return 1;
}

// The value of a phrase (name v) or (name v1 v2 ...): v, or v1 v2 ... as a
// vector (counted).
pocket* phrase_value(word phrase, bool simplify) {
    uint64_t n = pocket_element_count(as_pocket(phrase));
    if (n == 2) return add_ref(as_pocket(gui_items(phrase)[1]));
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(phrase)));
    pocket* v = pocket_alloc(ET_NESTED, 1, n - 1);
    for (uint64_t i = 1; i < n; i++) gui_items(as_word(v))[i - 1] = as_word(add_ref(as_pocket(gui_items(hold.pocket)[i])));
    temps_pop(&hold);
    release_slot(&hold.pocket);
    // ('BCol' 255 0 0) gives the simple vector 255 0 0
    temps_node out;
    temps_push(&out, v);
    if (simplify) nested_simplify(&out.pocket);
    temps_pop(&out);
    return as_pocket(out.pocket);
}

bool is_phrase(word item) {
    return is_pocket_word(item) && pocket_kind_of(as_pocket(item)) == KIND_NESTED_ARRAY &&
           pocket_rank(as_pocket(item)) <= 1 && pocket_element_count(as_pocket(item)) >= 1 &&
           gui_is_text(gui_items(item)[0]) && pocket_rank(as_pocket(gui_items(item)[0])) <= 1;
}

// The values being set, one slot per property (a zero scalar: not given),
// and the working handler list.
struct pending {
    temps_node values;
    temps_node handlers;
    temps_node others;   // by id, made when a property kept as given is given
    uint64_t given_lo, given_hi;
    uint64_t others_given[(GUI_PROPERTY_IDS + 63) / 64];
    uint64_t others_at[GUI_PROPERTY_IDS];   // where in the argument each was given
    int cls;
    int io;   // the origin indices are given in
};

const pending* pending_now = nullptr;   // the set a class is checking
uint64_t staging_at = NO_POSITION;      // the place of the value its stage is checking

void pending_open(pending* p, int n, int cls) {
    staging_at = NO_POSITION;   // a check an error left midway says nothing of this one
    temps_push(&p->values, pocket_alloc(ET_NESTED, 1, PX_COUNT));
    for (int i = 0; i < PX_COUNT; i++) gui_items(p->values.pocket)[i] = as_word(add_ref(shared_zero()));
    word h = n ? gui_value(n, REC_HANDLERS) : 0;
    temps_push(&p->handlers, is_pocket_word(h) ? add_ref(as_pocket(h)) : pocket_alloc(ET_NESTED, 1, 0));
    temps_push(&p->others, nullptr);
    p->io = gui_index_origin();
    p->given_lo = p->given_hi = 0;
    for (uint64_t& w : p->others_given) w = 0;
    p->cls = cls;
}

void pending_close(pending* p) {
    temps_pop(&p->others);
    release_slot(&p->others.pocket);
    temps_pop(&p->handlers);
    temps_pop(&p->values);
    release_slot(&p->handlers.pocket);
    release_slot(&p->values.pocket);
}

bool pending_given(const pending* p, int prop) {
    return prop < 32 ? (p->given_lo >> prop) & 1 : (p->given_hi >> (prop - 32)) & 1;
}

// A kept value's own checks, as the walk meets it: the first item refused in the
// argument's order names the error, whatever the ids of the others.
void check_as_met(pending* p, int id, uint64_t position) {
    const gui_class_hook* c = gui_class_hook_of(p->cls);
    if (!c || !c->check) return;
    const pending* outer = pending_now;
    uint64_t outer_at = staging_at;
    pending_now = p;
    staging_at = position;
    c->check(id, gui_items(p->others.pocket)[id]);
    pending_now = outer;
    staging_at = outer_at;
}

// One property given by index: checked and kept, or the error with its place.
void pending_put(pending* p, int prop, word value, uint64_t position, int own_object) {
    if (prop == PX_EVENT) {
        int e = gui_parse_event_value(value, &p->handlers, own_object);
        if (e) error_at(e, position);
        if (prop < 32) p->given_lo |= uint64_t(1) << prop;
        return;
    }
    if (prop == PX_TYPE) {
        // the class is fixed once the object exists
        if (!gui_is_text(value)) error_at(ERR_DOMAIN, position);
        static char32_t t[64];
        if (pocket_element_count(as_pocket(value)) >= 64) error_at(ERR_DOMAIN, position);
        uint64_t n = gui_text(value, t, 64);
        if (gui_class_of_name(t, n) != p->cls) error_at(ERR_DOMAIN, position);
        return;
    }
    if (!gui_class_has_property(p->cls, prop)) error_at(ERR_DOMAIN, position);
    if (!gui_prop_settable(p->cls, prop))
        error_at(prop == PX_HANDLE || prop == PX_TEXTSIZE ? ERR_NONCE : ERR_DOMAIN, position);
    // a Form's frame is fixed once its window exists
    if (own_object && prop == PX_SIZEABLE && p->cls == GC_FORM) error_at(ERR_NONCE, position);
    if (prop >= PX_COUNT) {
        // kept as given
        int id = gui_prop_id(prop);
        gui_value_refusal_clear();
        if (int e = gui_other_check(p->cls, id, value)) error_at(e, position, true);
        if (int e = gui_mdi_active_refusal(own_object, id, value)) error_at(e, position, true);
        // a ListView's Header, the scroll bars, a Printer's lists, Locale, InstanceMode,
        // SortItems, the frame's buttons, an ImageList's masks, WantsReturn,
        // MultiColumn and an edit field's FieldType are fixed once the object is made
        for (int fixed : {84, 133, 134, 142, 143, 144, 145, 146, 203, 205, 208, 217, 303, 304, 309, 310, 340, 417, 418})
            if (own_object && id == fixed) signal_error(ERR_NONCE, 0, 0, "qwind1", __LINE__);
        temps_node held;   // the list made below may move the value
        pocket* spelt = gui_kept_style_spelt(p->cls, id, value);   // value is not read again after this
        if (!spelt) spelt = gui_align_spelt(p->cls, id, value);
        if (!spelt) spelt = gui_keyword_prop_spelt(p->cls, id, value);
        if (!spelt) spelt = bars_value_spelt(p->cls, id, value);
        if (!spelt) spelt = gui_flag_spelt(id, value);
        if (!spelt) spelt = gui_image_index_kept(p->cls, id, value, p->io);
        temps_push(&held, spelt ? spelt : add_ref(as_pocket(value)));
        if (!p->others.pocket) {
            p->others.pocket = as_word(pocket_alloc(ET_NESTED, 1, GUI_PROPERTY_IDS));
            for (int i = 0; i < GUI_PROPERTY_IDS; i++) gui_items(p->others.pocket)[i] = as_word(add_ref(shared_zero()));
        }
        temps_pop(&held);
        word* cell = &gui_items(p->others.pocket)[id];
        word old = *cell;
        *cell = held.pocket;
        release_word(old);
        p->others_given[id / 64] |= uint64_t(1) << (id % 64);
        p->others_at[id] = position;
        check_as_met(p, id, position);
        return;
    }
    pocket* out;
    int e = gui_check_value(p->cls, prop, value, &out);
    if (e) error_at(e, position, true);
    // Posn and Size: an item not given keeps what the object had; a new
    // object's stays open for its default box
    if ((prop == PX_POSN || prop == PX_SIZE) && own_object) {
        double* xy = static_cast<double*>(pocket_data(out));
        for (int k = 0; k < 2; k++)
            if (xy[k] >= 32765.0) {
                temps_node hold;
                temps_push(&hold, out);
                pocket* cur = gui_given(own_object, prop)
                                  ? add_ref(as_pocket(gui_value(own_object, REC_PROPS + prop)))
                                  : gui_default_value(own_object, p->cls, prop);
                out = as_pocket(hold.pocket);
                static_cast<double*>(pocket_data(out))[k] = gui_num_at(as_word(cur), uint64_t(k));
                word w = as_word(cur);
                release_word(w);
                temps_pop(&hold);
                xy = static_cast<double*>(pocket_data(out));
            }
    }
    word* cell = &gui_items(p->values.pocket)[prop];
    word old = *cell;
    *cell = as_word(out);
    release_word(old);
    if (prop < 32) p->given_lo |= uint64_t(1) << prop;
    else p->given_hi |= uint64_t(1) << (prop - 32);
}

// A property named by text: its index, an "on" event, or the error.
int property_of_text(int cls, word name, bool* event_name) {
    static char32_t t[256];
    *event_name = false;
    if (pocket_element_count(as_pocket(name)) >= 256) return -1;
    uint64_t n = gui_text(name, t, 256);
    int i = gui_property_resolve(cls, t, n);
    if (i >= 0) return i;
    if (n > 2 && t[0] == U'o' && t[1] == U'n' && gui_event_number_exact(t + 2, n - 2) >= 0) {
        *event_name = true;
        return PX_EVENT;
    }
    return -1;
}

// Reads one phrase at position.
void parse_phrase(pending* p, word phrase, uint64_t position, int own_object) {
    bool event_name;
    int prop = property_of_text(p->cls, gui_items(phrase)[0], &event_name);
    if (prop < 0 || pocket_element_count(as_pocket(phrase)) < 2) error_at(ERR_DOMAIN, position);
    temps_node v;
    if (event_name) {
        // ('onSelect' 'fn' …) is the specification ('onSelect' 'fn' …)
        temps_push(&v, add_ref(as_pocket(phrase)));
    } else {
        temps_push(&v, phrase_value(phrase, prop != PX_EVENT));
    }
    pending_put(p, prop, v.pocket, position, own_object);
    temps_pop(&v);
    release_slot(&v.pocket);
}

// ⎕WC's right argument after its class name: positional values and phrases
// in any order; a value after a phrase takes the next place past the named one.
void parse_creation(pending* p, uint64_t first) {
    uint64_t n = pocket_element_count(as_pocket(Rarg.pocket));
    const int8_t* positional = gui_positional_properties(p->cls);
    int k = 0;
    for (uint64_t i = first; i < n; i++) {
        word item = gui_items(Rarg.pocket)[i];
        // an item led by text that names no property is the next positional value
        bool phrase = is_phrase(item);
        int prop = -1;
        if (phrase) {
            bool event_name;
            prop = property_of_text(p->cls, gui_items(item)[0], &event_name);
        }
        // a name that is no property may be a member the class keeps for later
        if (phrase && prop < 0 && gui_member_setting_hook && pocket_element_count(as_pocket(item)) >= 2) {
            temps_node ph, v;
            temps_push(&ph, add_ref(as_pocket(item)));
            temps_push(&v, phrase_value(ph.pocket, true));
            bool taken = gui_member_setting_hook(p->cls, gui_items(ph.pocket)[0], v.pocket);
            temps_pop(&v);
            temps_pop(&ph);
            release_slot(&v.pocket);
            release_slot(&ph.pocket);
            if (taken) continue;
            item = gui_items(Rarg.pocket)[i];   // read again: the value's copy may have moved it
        }
        if (prop >= 0 || (phrase && positional[k] < 0)) {
            temps_node ph;
            temps_push(&ph, add_ref(as_pocket(item)));
            parse_phrase(p, ph.pocket, i, 0);
            temps_pop(&ph);
            release_slot(&ph.pocket);
            // the places run in ascending id order
            int id = gui_prop_id(prop);
            k = 0;
            while (positional[k] >= 0 && gui_prop_id(positional[k]) <= id) k++;
            continue;
        }
        if (positional[k] < 0) error_at(ERR_LENGTH, i);
        temps_node v;
        temps_push(&v, add_ref(as_pocket(item)));
        pending_put(p, positional[k++], v.pocket, i, 0);
        temps_pop(&v);
        release_slot(&v.pocket);
    }
}


// The properties a class keeps itself go to it in ascending identifier
// order, and it checks them against object n (0: the one being made).
void pending_to_class(pending* p, int n) {
    const gui_class_hook* c = gui_class_hook_of(p->cls);
    if (!c || !c->stage) return;
    pending_now = p;
    staging_at = NO_POSITION;
    c->stage(-1, 0);
    for (int id = 0; id < GUI_PROPERTY_IDS; id++)
        if ((p->others_given[id / 64] >> (id % 64)) & 1) {
            staging_at = p->others_at[id];
            c->stage(id, gui_items(p->others.pocket)[id]);
        }
    staging_at = NO_POSITION;   // what commit refuses is no one value's
    if (c->commit) c->commit(n);
    pending_now = nullptr;
    gui_class_pending_parent = 0;
}

int pending_coord_of(const pending* p) {
    if (!p || !pending_given(p, PX_COORD)) return -1;
    word v = gui_items(p->values.pocket)[PX_COORD];
    static const char* const names[] = {"Prop", "Pixel", "Inherit", "User", "Cell", "ScaledPixel", "RealPixel"};
    for (int i = 0; i < 7; i++)
        if (gui_text_equals(v, names[i])) return i;
    return -1;
}

void class_created(int n) {
    const gui_class_hook* c = gui_record(n) ? gui_class_hook_of(gui_head(n)[H_CLASS]) : nullptr;
    if (c && c->created) c->created(n);
}

// Moves what is pending into the object's record, in ascending property order.
void pending_apply(pending* p, int n) {
    // in ascending identifier order
    for (int id = 0; id < GUI_PROPERTY_IDS; id++) {
        int prop = gui_property_of_id(id);
        // an id the class keeps as given (a Font's Size) is no built property there
        bool other = (p->others_given[id / 64] >> (id % 64)) & 1;
        if (prop < 0 || other) {
            if (!other) continue;
            if (!gui_record(n)) return;
            gui_other_store(n, id, add_ref(as_pocket(gui_items(p->others.pocket)[id])));
            gui_property_applied(n, PX_COUNT + id);
            gui_window_other_sync(n, id);
            continue;
        }
        if (!pending_given(p, prop)) continue;
        if (!gui_record(n)) return;   // a callback destroyed it
        if (prop == PX_EVENT) {
            gui_store(n, REC_HANDLERS, add_ref(as_pocket(p->handlers.pocket)));
            continue;
        }
        if (prop == PX_KEEPONCLOSE) {
            bool ok;
            int64_t on = gui_int_of(gui_items(p->values.pocket)[prop], &ok);
            int32_t* h = gui_head(n);
            h[H_FLAGS] = on ? (h[H_FLAGS] | OF_KEEP_ON_CLOSE) : (h[H_FLAGS] & ~OF_KEEP_ON_CLOSE);
            continue;
        }
        if (prop == PX_TEXT || prop == PX_CAPTION) {
            text_apply(n, prop, add_ref(as_pocket(gui_items(p->values.pocket)[prop])));
        } else {
            if (prop == PX_COORD) windowless_coord_changing(n);   // its place is stated again in the new units
            gui_store(n, REC_PROPS + prop, add_ref(as_pocket(gui_items(p->values.pocket)[prop])));
            gui_set_given(n, prop, true);
            if (prop == PX_TABINDEX) {
                bool ok;
                gui_child_place(n, gui_int_of(gui_value(n, REC_PROPS + prop), &ok));
            }
            gui_window_sync(n, prop);
        }
        gui_property_applied(n, prop);
        if (p->cls == GC_TIMER && (prop == PX_ACTIVE || prop == PX_INTERVAL)) gui_timer_started(n);
    }
}

// What a record holds for the pairs never given: the ranges of User
// coordinates, and a form icon's position when it has none.
pocket* record_default_pair(int id) {
    static const int x_range = gui_property_id(u"XRange"), y_range = gui_property_id(u"YRange"),
                     icon_posn = gui_property_id(u"IconPosn");
    if (id == x_range || id == y_range) return gui_float_pair(0.0, 100.0);
    if (id == icon_posn) return gui_float_pair(-1.0, -1.0);
    return nullptr;
}

// One property's current value (counted), as ⎕WG and a member read answer
// it. An answer the object table keeps is taken before one is made; a read
// that makes one may move the heap, as any outside member's read may.
pocket* property_value(int n, int prop) {
    int32_t* h = gui_head(n);
    int cls = h[H_CLASS];
    if (prop >= PX_COUNT) {
        if (pocket* own = gui_other_answer(n, gui_prop_id(prop))) return own;
        if (const gui_class_hook* c = gui_class_hook_of(cls); c && c->get)
            if (pocket* own = c->get(n, gui_prop_id(prop))) return own;
        word v = gui_other_value(n, gui_prop_id(prop));
        if (pocket* shown = gui_image_index_shown(n, gui_prop_id(prop), v)) return shown;
        if (v && is_pocket_word(v) && pocket_is_array(as_pocket(v)) && !pocket_element_count(as_pocket(v)))
            if (pocket* d = gui_empty_style_default(n, cls, gui_prop_id(prop))) return d;
        if (v) return add_ref(as_pocket(v));
        if (pocket* d = gui_other_default(gui_prop_id(prop))) return d;
        if (pocket* d = record_default_pair(gui_prop_id(prop))) return d;
        if (pocket* d = gui_unset_default(n, cls, gui_prop_id(prop))) return d;
        if (pocket* d = gui_empty_default(n, gui_prop_id(prop))) return d;
        return add_ref(shared_empty_numeric());
    }
    // a class that lists its own members (OLE objects, from their type information)
    if (prop == PX_METHODLIST || prop == PX_EVENTLIST || prop == PX_PROPLIST)
        if (const gui_class_hook* c = gui_class_hook_of(cls); c && c->get)
            if (pocket* own = c->get(n, gui_prop_id(prop))) return own;
    // the place the child stands at, whatever it was given
    if (prop == PX_TABINDEX) return int_scalar_from_i64(gui_child_position(n) + gui_index_origin());
    if (pocket* own = gui_window_value(n, prop)) return own;
    if (gui_given(n, prop)) return add_ref(as_pocket(gui_value(n, REC_PROPS + prop)));
    return gui_default_value(n, cls, prop);
}

int property_for_get(int cls, word name) {
    if (!gui_is_text(name)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (pocket_rank(as_pocket(name)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    static char32_t t[256];
    if (pocket_element_count(as_pocket(name)) >= 256) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    uint64_t n = gui_text(name, t, 256);
    int i = gui_property_resolve(cls, t, n);
    if (i < 0) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    return i;
}

// The answers of a namespace that is no object.
pocket* namespace_property(pocket* ns, word name) {
    int i = property_for_get(GC_NAMESPACE, name);
    if (i == PX_TYPE) {
        uint64_t f = ns_flags(ns);
        return gui_text_value((f & NSF_INSTANCE) ? u"Instance" : (f & NSF_INTERFACE) ? u"Interface"
                                                      : (f & NSF_CLASS)              ? u"Class"
                                                                                     : u"Namespace");
    }
    if (i == PX_EVENTLIST) return pocket_alloc(ET_NESTED, 1, 0);
    return gui_default_value(0, GC_NAMESPACE, i);
}

// ⎕WG's list of names: one text, or a vector of them (each answered in order).
void get_properties(pocket* ns, int n, word names, temps_node* out) {
    // ⊂'TextSize' text: the one query's value itself
    bool boxed = is_pocket_word(names) && pocket_kind_of(as_pocket(names)) == KIND_NESTED_ARRAY &&
                 pocket_rank(as_pocket(names)) == 0 && is_query_with_arguments(gui_items(names)[0]);
    bool single = gui_is_text(names) || boxed;
    if (!single && (!is_pocket_word(names) || pocket_kind_of(as_pocket(names)) != KIND_NESTED_ARRAY))
        signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (!single && pocket_rank(as_pocket(names)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    uint64_t m = single ? 1 : pocket_element_count(as_pocket(names));
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(names)));
    temps_node nsh;
    temps_push(&nsh, add_ref(ns));
    if (!single) {
        out->pocket = as_word(pocket_alloc(ET_NESTED, 1, m));
        for (uint64_t i = 0; i < m; i++) gui_items(out->pocket)[i] = as_word(add_ref(shared_zero()));
    }
    for (uint64_t i = 0; i < m; i++) {
        word name = gui_is_text(hold.pocket) ? hold.pocket : gui_items(hold.pocket)[i];
        pocket* v;
        if (n && is_query_with_arguments(name)) {
            v = query_with_arguments(n, name);
        } else if (n) {
            int prop = property_for_get(gui_head(n)[H_CLASS], name);
            v = property_value(n, prop);
        } else {
            v = namespace_property(as_pocket(nsh.pocket), name);
        }
        if (single) {
            out->pocket = as_word(v);
        } else {
            word* cell = &gui_items(out->pocket)[i];
            release_slot(cell);
            *cell = as_word(v);
        }
    }
    temps_pop(&nsh);
    temps_pop(&hold);
    release_slot(&nsh.pocket);
    release_slot(&hold.pocket);
}

void expunge_object_name(temps_node* parent_ns, const char32_t* name, uint64_t len) {
    push_space_frame();
    set_current_space(parent_ns->pocket);
    pocket* node = lookup_name_text(name, len, ET_WCHAR32, 0);
    if (node) symbol_expunge(node);
    pop_space_frame();
}

// The class of controls made from the OCXClass object a Type value names (a
// name or a reference), 0 when it names none. Finding the object may move
// the heap: the value is not used after.
int class_object_type(word value) {
    int n = value ? gui_object_of_value(value) : 0;
    int control_class = 0;
    if (!n || !gui_class_object_row_of(n, &control_class) || control_class != GC_OCXCONTROL) return 0;
    gui_wc_class_object = n;
    return control_class;
}

// The class that ⎕WC's or ⎕NEW's right argument names (simple: the class
// name alone); nothing is made before it and the properties are valid.
int class_of_argument(word rarg, bool simple) {
    word cls_item = simple ? rarg : pocket_element_count(as_pocket(rarg)) ? gui_items(rarg)[0] : 0;
    int cls = -1;
    static char32_t ct[64];
    gui_wc_class_object = 0;
    if (gui_member_setting_hook) gui_member_setting_hook(-1, 0, 0);   // allocates nothing
    if (cls_item && gui_is_text(cls_item)) {
        if (pocket_rank(as_pocket(cls_item)) > 1) error_at(ERR_RANK, 0);
        uint64_t cn = pocket_element_count(as_pocket(cls_item)) < 64 ? gui_text(cls_item, ct, 64) : 0;
        cls = gui_class_of_name(ct, cn);
        // an OCXClass object stands for its controls' class
        if (cls < 0)
            if (int control_class = class_object_type(cls_item)) return control_class;
        if (cls < 0 || cls == GC_ROOT || cls == GC_NAMESPACE) error_quoting(u"Invalid object type: ", ct, cn);
    } else if (cls_item && is_phrase(cls_item) && gui_text_equals(gui_items(cls_item)[0], "Type") &&
               pocket_element_count(as_pocket(cls_item)) == 2) {
        word v = gui_items(cls_item)[1];
        uint64_t cn = gui_is_text(v) && pocket_element_count(as_pocket(v)) < 64 ? gui_text(v, ct, 64) : 0;
        cls = gui_class_of_name(ct, cn);
        if (cls < 0)
            if (int control_class = class_object_type(v)) return control_class;
        if (cls < 0 || cls == GC_ROOT || cls == GC_NAMESPACE) error_quoting(u"Invalid object type: ", ct, cn);
    } else {
        error_at(ERR_DOMAIN, 0);
    }
    return cls;
}

// A parent that may not own the class is refused, the reason on the Status
// channels.
void ownership_check(int parent, int cls) {
    int parent_cls = gui_head(parent)[H_CLASS];
    if (gui_may_own(parent_cls, cls)) return;
    char a8[64], b8[64];
    int k = 0;
    for (const char16_t* s = gui_class_name(parent_cls); *s && k < 63; s++) a8[k++] = char(*s);
    a8[k] = 0;
    k = 0;
    for (const char16_t* s = gui_class_name(cls); *s && k < 63; s++) b8[k++] = char(*s);
    b8[k] = 0;
    status_printf2("A %s cannot own a %s", a8, b8);
    signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
}

// ⎕WC with a class: the name is split into the namespace that holds it and
// its last part, and the class system makes the instance under it.
void wc_class_instance(bool has_left) {
    if (!has_left) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    word l = Larg.pocket;
    if (!gui_is_text(l)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (pocket_rank(as_pocket(l)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    if (pocket_element_count(as_pocket(l)) > NAME_MAX)
        signal_error(ERR_DOMAIN, MSG_TEXT, 0, "qwind1", __LINE__, u"The object name is too long");
    static char32_t text[PATH_TEXT_MAX];
    uint64_t len = gui_text(l, text, PATH_TEXT_MAX), a = 0;
    while (len && text[len - 1] == U' ') len--;
    while (a < len && text[a] == U' ') a++;
    if (len == a || text[len - 1] == U'.' || text[a] == U'.') signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (len - a == 1 && text[a] == U'#') signal_error(ERR_VALUE, 0, 0, "qwind1", __LINE__);
    push_space_frame();
    const char32_t* last = nullptr;
    uint64_t last_len = 0;
    if (walk_path_text(text + a, len - a, 0, 0, &last, &last_len) < 0 || !last_len)
        signal_error(ERR_VALUE, 0, 0, "qwind1", __LINE__);
    temps_node holder, leaf;
    temps_push(&holder, add_ref(current_space()));
    pop_space_frame();
    pocket* v = vector_alloc_unsqueezable(ET_WCHAR32, last_len);
    memcpy(pocket_data(v), last, last_len * sizeof(char32_t));
    temps_push(&leaf, v);
    bool wanted = result_used();
    release_register(Larg);
    // the construction may leave this frame for good: the counts go along
    temps_pop(&leaf);
    temps_pop(&holder);
    oo_new_named_instance(holder.pocket, leaf.pocket, wanted);
}

void do_wc(bool has_left) {
    word rarg = Rarg.pocket;
    if (!is_pocket_word(rarg)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (is_space_word(rarg) || (pocket_kind_of(as_pocket(rarg)) == KIND_NESTED_ARRAY &&
                                pocket_element_count(as_pocket(rarg)) && is_space_word(gui_items(rarg)[0]))) {
        // a class: its instance, made as ⎕NEW makes it, goes under the name
        pocket* c = space_of_ref(is_space_word(rarg) ? rarg : gui_items(rarg)[0]);
        if (!(ns_flags(c) & NSF_CLASS)) {
            // another namespace (an object representation, an object): copied under the name as ⎕NS copies it
            if (!is_space_word(rarg)) error_at(ERR_DOMAIN, 0);   // no class name in front
            if (!has_left) {
                // the name is the current namespace's; the root is never made again
                if (is_pocket_word(pword(c, NS_GUI)) &&
                    (current_space() == root_namespace() || current_space() == session_namespace()))
                    signal_error(ERR_VALUE, 0, 0, "qwind1", __LINE__);
                release_register(Larg);
                Larg.pocket = as_word(current_space_path());
            }
            space_copy_names(true);
            return;
        }
        wc_class_instance(has_left);
        return;
    }
    if (pocket_rank(as_pocket(rarg)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    // the name
    static char32_t text[PATH_TEXT_MAX];
    uint64_t len;
    if (has_left) {
        word l = Larg.pocket;
        if (!gui_is_text(l)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
        if (pocket_rank(as_pocket(l)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
        if (pocket_element_count(as_pocket(l)) > NAME_MAX)
            signal_error(ERR_DOMAIN, MSG_TEXT, 0, "qwind1", __LINE__, u"The object name is too long");
        len = gui_text(l, text, PATH_TEXT_MAX);
    } else {
        pocket* path = current_space_path();
        temps_node h;
        temps_push(&h, path);
        len = gui_text(h.pocket, text, PATH_TEXT_MAX);
        temps_pop(&h);
        release_slot(&h.pocket);
        len = len + 1;
        text[len - 1] = U'.';   // the namespace itself becomes the object
    }
    uint64_t a = 0;
    while (len && text[len - 1] == U' ') len--;
    while (a < len && text[a] == U' ') a++;
    const char32_t* t = text + a;
    len -= a;
    if (len == 0) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    int64_t dot = -1;
    for (uint64_t i = 0; i < len; i++)
        if (t[i] == U'.') dot = int64_t(i);
    if (dot == 0) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    bool itself = dot == int64_t(len) - 1;
    uint64_t path_len = itself ? len - 1 : len;
    if ((path_len == 1 && (t[0] == U'#' || t[0] == U'.')) || (itself && path_len == 0))
        signal_error(ERR_VALUE, 0, 0, "qwind1", __LINE__);   // the root is never made again
    // the class, then the properties: nothing is made before all are valid
    rarg = Rarg.pocket;
    bool simple = gui_is_text(rarg);
    int cls = class_of_argument(rarg, simple);
    uint64_t first = 1;
    gui_table_check();
    // the parent: the namespace that will hold the name
    push_space_frame();
    const char32_t* last = nullptr;
    uint64_t last_len = 0;
    pocket* holder;
    if (itself) {
        if (walk_path_text(t, path_len, 1, 0, nullptr, nullptr) < 0) signal_error(ERR_VALUE, 0, 0, "qwind1", __LINE__);
        holder = space_parent(current_space());
    } else {
        if (walk_path_text(t, path_len, 0, 0, &last, &last_len) < 0) signal_error(ERR_VALUE, 0, 0, "qwind1", __LINE__);
        holder = current_space();
    }
    pocket* target = itself ? current_space() : nullptr;
    pop_space_frame();
    // both are held where the compactor finds them
    temps_node held_holder, held_target;
    temps_push(&held_holder, holder ? add_ref(holder) : nullptr);
    temps_push(&held_target, target ? add_ref(target) : nullptr);
    if (itself && !target) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    int parent = holder ? enclosing_object(holder) : 1;
    if (itself && target == root_namespace()) signal_error(ERR_VALUE, 0, 0, "qwind1", __LINE__);
    ownership_check(parent, cls);
    pending p;
    pending_open(&p, 0, cls);
    if (!simple) parse_creation(&p, first);
    gui_class_pending_parent = parent;
    pending_to_class(&p, 0);
    // an object of that name goes first
    int existing = 0;
    holder = as_pocket(held_holder.pocket);
    target = as_pocket(held_target.pocket);
    if (itself) {
        existing = gui_object_of_space(target);
    } else if (holder) {
        push_space_frame();
        set_current_space(held_holder.pocket);
        pocket* node = lookup_name_text(last, last_len, ET_WCHAR32, 0);
        pocket* ns = node && is_pocket_word(sn_value(node)) ? space_of_ref(sn_value(node)) : nullptr;
        existing = ns && is_namespace_pocket(ns) ? gui_object_of_space(ns) : 0;
        pop_space_frame();
    }
    if (existing == 1 || (existing && (existing == gui_running_object || existing == gui_frame_callback_object())))
        signal_error(ERR_VALUE, 0, 0, "qwind1", __LINE__);
    if (existing) {
        if (has_left && !itself) {
            expunge_object_name(&held_holder, last, last_len);
        }
        gui_drop_record(existing);
    }
    // a class with no native part here fails where its window would be made:
    // its properties were checked and the old object of the name is gone
    if (!gui_class_built(cls)) signal_error(ERR_LIMIT, 0, 0, "qwind1", __LINE__);
    // the namespace: made along the path where needed
    push_space_frame();
    if (walk_path_text(t, path_len, 1, 1, nullptr, nullptr) < 0) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    temps_node ns;
    temps_push(&ns, add_ref(current_space()));
    pop_space_frame();
    pocket* path = space_path_vector(as_pocket(ns.pocket));
    int n = gui_new_record(cls, parent, path);
    gui_link_space(as_pocket(ns.pocket), n);
    if (gui_space_of_object(n) != as_pocket(ns.pocket)) {
        // a path that cannot be walked again (it passes through an
        // instance): the object keeps its namespace's own reference instead
        word own = pword(as_pocket(ns.pocket), NS_OWN_REF);
        if (is_pocket_word(own)) gui_store(n, REC_PATH, add_ref(as_pocket(own)));
    }
    if (!has_left) {
        gui_head(n)[H_FLAGS] |= OF_KEEP_ON_CLOSE;
        // the objects the namespace's names already hold become its children
        for (int k = 2; k < gui_object_limit(); k++) {
            int32_t* hk = gui_head(k);
            pocket* cns = hk && k != n ? gui_space_of_object(k) : nullptr;
            if (!cns || space_parent(cns) != as_pocket(ns.pocket) || hk[H_PARENT] == n) continue;
            gui_head(k)[H_PARENT] = n;
            gui_window_adopted(k);
        }
    }
    pending_apply(&p, n);
    if (cls == GC_TIMER) gui_timer_started(n);
    gui_window_make(n);
    gui_queue_handled_event(n, 34);   // Create
    class_created(n);
    if (result_used()) set_result(space_path_vector(as_pocket(ns.pocket)));
    temps_pop(&ns);
    release_slot(&ns.pocket);
    pending_close(&p);
    temps_pop(&held_target);
    temps_pop(&held_holder);
    release_slot(&held_target.pocket);
    release_slot(&held_holder.pocket);
}

}  // namespace

int gui_class_pending_parent = 0;
int gui_class_pending_coord() { return pending_coord_of(pending_now); }
int gui_class_pending_class() { return pending_now ? pending_now->cls : -1; }

void gui_class_refuse(uint32_t code, int line) {
    uint64_t at = pending_now ? staging_at : NO_POSITION;
    staging_at = NO_POSITION;
    if (at == NO_POSITION) signal_error(code, 0, 0, "qwind1", line);
    error_at(int(code), at);
}
// A kept property's value in the set being checked (0 when not given), for a class's commit.
word gui_class_pending_other(int id) {
    if (!pending_now || id < 0 || id >= GUI_PROPERTY_IDS) return 0;
    if (!((pending_now->others_given[id / 64] >> (id % 64)) & 1)) return 0;
    return gui_items(pending_now->others.pocket)[id];
}

namespace {

// The object named by ⎕WS's or ⎕WG's left argument.
int object_named(bool has_left, pocket** space) {
    gui_table_check();
    pocket* ns = target_space(has_left ? Larg.pocket : 0, has_left);
    if (!ns) signal_error(ERR_VALUE, 0, 0, "qwind1", __LINE__);
    *space = ns;
    return gui_object_of_space(ns);
}

void do_ws(bool has_left) {
    word rarg = Rarg.pocket;
    if (!is_pocket_word(rarg)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (pocket_rank(as_pocket(rarg)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    if (pocket_kind_of(as_pocket(rarg)) != KIND_NESTED_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    bool one = pocket_element_count(as_pocket(rarg)) && gui_is_text(gui_items(rarg)[0]);
    pocket* ns;
    int n = object_named(has_left, &ns);
    if (!n) signal_error(ERR_VALUE, 0, 0, "qwind1", __LINE__);
    temps_node phrases;
    if (one) {
        pocket* box = pocket_alloc(ET_NESTED, 0, 1);
        gui_items(as_word(box))[0] = as_word(add_ref(as_pocket(Rarg.pocket)));
        temps_push(&phrases, box);
    } else {
        temps_push(&phrases, add_ref(as_pocket(Rarg.pocket)));
    }
    uint64_t m = pocket_element_count(as_pocket(phrases.pocket));
    // the previous values, in the form ⎕WG gives them
    temps_node before;
    temps_push(&before, nullptr);
    if (result_used()) {
        before.pocket = as_word(pocket_alloc(ET_NESTED, 1, m));
        for (uint64_t i = 0; i < m; i++) gui_items(before.pocket)[i] = as_word(add_ref(shared_zero()));
        for (uint64_t i = 0; i < m; i++) {
            word ph = gui_items(phrases.pocket)[i];
            if (!is_phrase(ph)) error_at(ERR_DOMAIN, i);
            bool ev;
            int prop = property_of_text(gui_head(n)[H_CLASS], gui_items(ph)[0], &ev);
            if (prop < 0 || !gui_class_has_property(gui_head(n)[H_CLASS], prop)) error_at(ERR_DOMAIN, i);
            pocket* v = property_value(n, prop);
            word* cell = &gui_items(before.pocket)[i];
            release_slot(cell);
            *cell = as_word(v);
        }
    }
    pending p;
    pending_open(&p, n, gui_head(n)[H_CLASS]);
    for (uint64_t i = 0; i < m; i++) {
        word ph = gui_items(phrases.pocket)[i];
        if (!is_phrase(ph)) error_at(ERR_DOMAIN, i);
        parse_phrase(&p, ph, i, n);
    }
    pending_to_class(&p, n);
    pending_apply(&p, n);
    pending_close(&p);
    temps_pop(&before);
    temps_pop(&phrases);
    release_slot(&phrases.pocket);
    if (before.pocket) {
        if (one) {
            pocket* v = add_ref(as_pocket(gui_items(before.pocket)[0]));
            release_slot(&before.pocket);
            set_result(v);
        } else {
            set_result(as_pocket(before.pocket));
        }
    }
}

void do_wg(bool has_left) {
    pocket* ns;
    int n = object_named(has_left, &ns);
    word names = Rarg.pocket;
    if (!is_pocket_word(names)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    temps_node out;
    temps_push(&out, nullptr);
    get_properties(ns, n, names, &out);
    temps_pop(&out);
    set_result(as_pocket(out.pocket));
}

// A child ⎕WN lists: one with a path, or one named in the namespace asked
// about whose path cannot be walked (it lies inside an instance); objects
// without a name (instances made by ⎕NEW) are not listed.
bool listed_child(int k, pocket* asked) {
    if (gui_is_text(gui_value(k, REC_PATH))) return true;
    pocket* cns = gui_space_of_object(k);
    return cns && !(ns_flags(cns) & NSF_INSTANCE) && space_parent(cns) == asked &&
           is_pocket_word(pword(cns, NS_NAME));
}

void do_wn(bool has_left) {
    int cls = -1;
    int class_object = 0;   // an OCXClass named: only the controls made from it
    if (has_left) {
        word l = Larg.pocket;
        if (!gui_is_text(l)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
        if (pocket_rank(as_pocket(l)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
        static char32_t t[64];
        uint64_t cn = pocket_element_count(as_pocket(l));
        if (cn >= 64) error_quoting(u"Invalid object type: ", t, 0);
        cn = gui_text(l, t, 64);
        cls = gui_class_of_name(t, cn);
        if (cls < 0) {
            // finding the object may move the heap: the name is not read again
            int k = gui_object_of_value(Larg.pocket);
            int control_class = 0;
            if (k && gui_class_object_row_of(k, &control_class) && control_class == GC_OCXCONTROL) {
                cls = control_class;
                class_object = k;
            }
        }
        if (cls < 0) error_quoting(u"Invalid object type: ", t, cn);
    }
    gui_table_check();
    auto of_class = [&](int k, const int32_t* h) {
        if (cls >= 0 && h[H_CLASS] != cls) return false;
        return !class_object || (gui_made_from_class_object_hook && gui_made_from_class_object_hook(k) == class_object);
    };
    word r = Rarg.pocket;
    bool by_ref = is_space_word(r);
    pocket* ns = target_space(r, true);
    if (!ns) signal_error(ERR_VALUE, 0, 0, "qwind1", __LINE__);
    int n = gui_object_of_space(ns);
    if (!n) signal_error(ERR_VALUE, 0, 0, "qwind1", __LINE__);
    temps_node hold;
    temps_push(&hold, add_ref(ns));
    // the children whose namespaces this namespace holds, in the order made
    uint64_t count = 0;
    int limit = gui_object_limit();
    for (int k = 2; k < limit; k++) {
        int32_t* h = gui_head(k);
        if (h && h[H_PARENT] == n && of_class(k, h) && listed_child(k, as_pocket(hold.pocket))) count++;
    }
    temps_node out;
    temps_push(&out, pocket_alloc(ET_NESTED, 1, count));
    for (uint64_t i = 0; i < count; i++) gui_items(out.pocket)[i] = as_word(add_ref(shared_zero()));
    uint64_t i = 0;
    // in the owner's child order: the next child each time
    int64_t last = -1;
    for (uint64_t round = 0; round < count && i < count; round++) {
        int k = 0;
        int64_t best = -1;
        for (int j = 2; j < limit; j++) {
            int32_t* hj = gui_head(j);
            if (!hj || hj[H_PARENT] != n || !of_class(j, hj) || !listed_child(j, as_pocket(hold.pocket)))
                continue;
            int64_t key = gui_child_order_key(j);
            if (key > last && (best < 0 || key < best)) best = key, k = j;
        }
        if (!k) break;
        last = best;
        pocket* cns = gui_space_of_object(k);
        pocket* v;
        if (!cns) continue;
        if (by_ref) {
            // the namespace itself, as reading F.B gives it
            v = add_ref(cns);
        } else if (!gui_is_text(gui_value(k, REC_PATH))) {
            // named inside an object that has no path: its own name
            pocket* node = as_pocket(pword(cns, NS_NAME));
            uint64_t len = 0;
            if (node->flags & SN_WIDE) {
                while (sn_name(node)[len]) len++;
                v = vector_alloc_unsqueezable(ET_WCHAR16, len);
                memcpy(pocket_data(v), sn_name(as_pocket(pword(gui_space_of_object(k), NS_NAME))), len * sizeof(char16_t));
            } else {
                while (reinterpret_cast<const uint8_t*>(sn_name(node))[len]) len++;
                v = vector_alloc_unsqueezable(ET_WCHAR8, len);
                memcpy(pocket_data(v), sn_name(as_pocket(pword(gui_space_of_object(k), NS_NAME))), len);
            }
        } else {
            // the name relative to the namespace asked about
            pocket* full = space_path_vector(cns);
            temps_node f;
            temps_push(&f, full);
            uint64_t skip = space_path_length(as_pocket(hold.pocket));
            uint64_t fl = pocket_element_count(as_pocket(f.pocket));
            if (as_pocket(hold.pocket) == root_namespace()) skip = 1;
            pocket* rel = vector_alloc_unsqueezable(ET_WCHAR16, fl - skip - 1);
            memcpy(pocket_data(rel), static_cast<char16_t*>(pocket_data(as_pocket(f.pocket))) + skip + 1,
                   (fl - skip - 1) * sizeof(char16_t));
            temps_pop(&f);
            release_slot(&f.pocket);
            v = rel;
        }
        word* cell = &gui_items(out.pocket)[i++];
        release_slot(cell);
        *cell = as_word(v);
    }
    if (i < count) {
        // a child whose namespace is gone is not listed
        pocket* shorter = pocket_alloc(ET_NESTED, 1, i);
        for (uint64_t j = 0; j < i; j++) gui_items(as_word(shorter))[j] = as_word(add_ref(as_pocket(gui_items(out.pocket)[j])));
        release_slot(&out.pocket);
        out.pocket = as_word(shorter);
    }
    temps_pop(&out);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    set_result(as_pocket(out.pocket));
}

}  // namespace

void quad_wc_monadic() { do_wc(false); }
void quad_wc_dyadic() { do_wc(true); }
void quad_ws_monadic() { do_ws(false); }
void quad_ws_dyadic() { do_ws(true); }
void quad_wg_monadic() { do_wg(false); }
void quad_wg_dyadic() { do_wg(true); }
void quad_wn_monadic() { do_wn(false); }
void quad_wn_dyadic() { do_wn(true); }

// ---- the services of classes based on GUI classes ----
namespace {

bool same_ignoring_case(const char16_t* a, const char32_t* t, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        char32_t x = a[i], y = t[i];
        if (!x) return false;
        if (x >= U'A' && x <= U'Z') x += 32;
        if (y >= U'A' && y <= U'Z') y += 32;
        if (x != y) return false;
    }
    return a[n] == 0;
}

int class_code_of_text(const char32_t* t, uint64_t n) {
    int c = gui_class_of_name(t, n);
    return c == GC_ROOT || c == GC_NAMESPACE ? -1 : c;
}

bool is_class_property(int cls, const char32_t* t, uint64_t n) {
    for (int id = 0; id < GUI_PROPERTY_IDS; id++)
        if (gui_matrix_cell(id, cls) && same_ignoring_case(gui_property_names[id], t, n)) return true;
    return false;
}

// The object of an instance: a record whose path is the instance's own
// reference, so that it is found again without a name.
void create_on_space(pocket* ns, int cls, word phrases, pocket* owner) {
    temps_node hn, hp, ho;
    temps_push(&hn, add_ref(ns));
    temps_push(&hp, add_ref(as_pocket(phrases)));
    temps_push(&ho, owner ? add_ref(owner) : nullptr);
    gui_table_check();
    int parent = ho.pocket ? enclosing_object(as_pocket(ho.pocket)) : 1;
    temps_pop(&ho);
    release_slot(&ho.pocket);
    ownership_check(parent, cls);
    pending p;
    pending_open(&p, 0, cls);
    uint64_t m = pocket_element_count(as_pocket(hp.pocket));
    for (uint64_t i = 0; i < m; i++) {
        word ph = gui_items(hp.pocket)[i];
        parse_phrase(&p, ph, i + 1, 0);
    }
    pending_to_class(&p, 0);
    if (!gui_class_built(cls)) signal_error(ERR_LIMIT, 0, 0, "qwind1", __LINE__);
    word own = pword(as_pocket(hn.pocket), NS_OWN_REF);
    int n = gui_new_record(cls, parent, is_pocket_word(own) ? add_ref(as_pocket(own)) : nullptr);
    gui_link_space(as_pocket(hn.pocket), n);
    pending_apply(&p, n);
    if (cls == GC_TIMER) gui_timer_started(n);
    gui_window_make(n);
    class_created(n);
    pending_close(&p);
    temps_pop(&hp);
    temps_pop(&hn);
    release_slot(&hp.pocket);
    release_slot(&hn.pocket);
}

// The property a member name stands for in the object, or -1.
int member_property(pocket* ns, pocket* node, int* object) {
    int n = gui_object_of_space(ns);
    *object = n;
    if (n < 2) return -1;
    char32_t t[64];
    uint64_t k = 0;
    if (node->flags & SN_WIDE) {
        const char16_t* s = sn_name(node);
        while (s[k] && k < 63) t[k] = s[k], k++;
    } else {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(sn_name(node));
        while (s[k] && k < 63) t[k] = s[k], k++;
    }
    return gui_property_resolve(gui_head(n)[H_CLASS], t, k);
}

pocket* member_get(pocket* ns, pocket* node) {
    int n;
    int prop = member_property(ns, node, &n);
    if (prop < 0 && n > 1)
        if (const gui_class_hook* c = gui_class_hook_of(gui_head(n)[H_CLASS]); c && c->member)
            if (pocket* v = c->member(ns, n, node)) return v;
    if (prop < 0 && n > 1) return gui_member_name_value(ns, n, node);
    return prop < 0 ? nullptr : property_value(n, prop);
}

bool member_has(pocket* ns, pocket* node) {
    int n;
    int prop = member_property(ns, node, &n);
    if (prop >= 0) return true;
    if (n < 2) return false;
    if (const gui_class_hook* c = gui_class_hook_of(gui_head(n)[H_CLASS]); c && c->member_known) {
        if (c->member_known(ns, n, node)) return true;
    } else if (c && c->member) {
        if (pocket* v = c->member(ns, n, node)) {
            word w = as_word(v);
            release_word(w);
            return true;
        }
    }
    return gui_member_name_known(n, node);
}

pocket* member_index(pocket* ns, pocket* node, word items) {
    int n;
    int prop = member_property(ns, node, &n);
    if (prop < 0 && n > 1)
        if (const gui_class_hook* c = gui_class_hook_of(gui_head(n)[H_CLASS]); c && c->member_index)
            return c->member_index(ns, n, node, items);
    return nullptr;
}

// One property of object n set to *v through its class, as ⎕WS sets it; v is
// a slot the compactor updates, read after the record is opened.
void set_one_property(int n, int prop, const word* v) {
    pending p;
    pending_open(&p, n, gui_head(n)[H_CLASS]);
    pending_put(&p, prop, *v, NO_POSITION, n);
    pending_to_class(&p, n);
    pending_apply(&p, n);
    pending_close(&p);
}

// obj.Prop[I]←V: the property's value with V at I, set as a member is.
bool property_index_set(int n, int prop, word items) {
    // a property that cannot be set is refused before the brackets are read
    // or a modifying function runs
    if (!items && gui_prop_settable(gui_head(n)[H_CLASS], prop)) return true;
    temps_node cur, hi, changed;
    temps_push(&hi, items ? add_ref(as_pocket(items)) : nullptr);
    temps_push(&cur, property_value(n, prop));
    if (!gui_prop_settable(gui_head(n)[H_CLASS], prop)) {
        // refused as a plain set is, whatever the brackets select
        pending p;
        pending_open(&p, n, gui_head(n)[H_CLASS]);
        pending_put(&p, prop, cur.pocket, NO_POSITION, n);
        pending_close(&p);
    }
    if (!items) {
        temps_pop(&cur);
        temps_pop(&hi);
        release_slot(&cur.pocket);
        return true;
    }
    temps_push(&changed, bracket_store_value(cur.pocket, hi.pocket, Rarg.pocket));
    set_one_property(n, prop, &changed.pocket);
    temps_pop(&changed);
    temps_pop(&cur);
    temps_pop(&hi);
    release_slot(&changed.pocket);
    release_slot(&cur.pocket);
    release_slot(&hi.pocket);
    return true;
}

bool member_event_set(int n, pocket* node, const word* action);

// obj.onEvent[I]←V: the event's action with V at I, set as the whole is.
bool event_index_set(pocket* ns, int n, pocket* node, word items) {
    if (!items) return true;
    temps_node hn, hs, hi, cur, changed;
    temps_push(&hn, add_ref(node));
    temps_push(&hs, add_ref(ns));
    temps_push(&hi, add_ref(as_pocket(items)));
    temps_push(&cur, member_get(as_pocket(hs.pocket), as_pocket(hn.pocket)));
    if (!cur.pocket) cur.pocket = as_word(add_ref(shared_empty_char()));
    temps_push(&changed, bracket_store_value(cur.pocket, hi.pocket, Rarg.pocket));
    member_event_set(n, as_pocket(hn.pocket), &changed.pocket);
    temps_pop(&changed);
    temps_pop(&cur);
    temps_pop(&hi);
    temps_pop(&hs);
    temps_pop(&hn);
    release_slot(&changed.pocket);
    release_slot(&cur.pocket);
    release_slot(&hi.pocket);
    release_slot(&hs.pocket);
    as_pocket(hn.pocket)->ref_count--;   // name nodes belong to their namespace
    return true;
}

bool member_index_set(pocket* ns, pocket* node, word items) {
    int n;
    int prop = member_property(ns, node, &n);
    if (prop < 0 && n > 1)
        if (const gui_class_hook* c = gui_class_hook_of(gui_head(n)[H_CLASS]); c && c->member_index_set)
            return c->member_index_set(ns, n, node, items);
    if (prop < 0 && n > 1 && gui_member_event(n, node) > 0) return event_index_set(ns, n, node, items);
    if (prop >= 0) return property_index_set(n, prop, items);
    return false;
}

// obj.onEvent←action: as ⎕WS 'Event' ('Event' action) does. The action is
// read from a slot the compactor keeps.
bool member_event_set(int n, pocket* node, const word* action) {
    temps_node hn, ph;
    temps_push(&hn, add_ref(node));
    temps_push(&ph, pocket_alloc(ET_NESTED, 1, 2));
    gui_items(ph.pocket)[0] = as_word(add_ref(shared_zero()));
    gui_items(ph.pocket)[1] = as_word(add_ref(as_pocket(*action)));
    pocket* name = gui_text_value(gui_event_name(gui_member_event(n, as_pocket(hn.pocket))));
    word* cell = &gui_items(ph.pocket)[0];
    release_slot(cell);
    *cell = as_word(name);
    set_one_property(n, PX_EVENT, &ph.pocket);
    temps_pop(&ph);
    release_slot(&ph.pocket);
    temps_pop(&hn);
    as_pocket(hn.pocket)->ref_count--;   // name nodes belong to their namespace
    return true;
}

bool member_set(pocket* ns, pocket* node) {
    int n;
    int prop = member_property(ns, node, &n);
    if (prop < 0 && n > 1)
        if (const gui_class_hook* c = gui_class_hook_of(gui_head(n)[H_CLASS]); c && c->member_set)
            return c->member_set(ns, n, node);
    if (prop < 0 && n > 1 && gui_member_event(n, node) > 0) return member_event_set(n, node, &Rarg.pocket);
    if (prop < 0) return false;
    set_one_property(n, prop, &Rarg.pocket);
    return true;
}

}  // namespace

void gui_class_services_install() {
    oo_gui.class_code = class_code_of_text;
    oo_gui.class_name = gui_class_name;
    oo_gui.is_property = is_class_property;
    oo_gui.create = create_on_space;
    oo_gui.get = member_get;
    oo_gui.set = member_set;
    oo_gui.index = member_index;
    oo_gui.index_set = member_index_set;
    oo_gui.has = member_has;
}
