// A hosted control's own properties by name, indexed names included
// (Name[2;abc]), and the settings ⎕WC gave before the control existed,
// applied in order once it does.
#include <cstdlib>
#include <cstring>

#include "../gui/gui_model.h"
#include "ap.h"
#include "ocx_hosting.h"
#include "root.h"
#include "text.h"

namespace {

constexpr uint64_t NAME_UNITS = 256;   // member names beyond 255 characters are not members

// Settings per object, in the order given: a nested vector of (name value)
// pairs kept with the object's values, where the compactor finds it; those
// of an object not yet made (number 0) wait with the root's.
constexpr int PID_PENDING_SETTINGS = 0x7A02;

int holder_of(int32_t n) { return n ? n : 1; }

// The root's list is from an earlier ⎕WC until the first setting of this one.
bool waiting_list_stale = true;

// The name cut at "[", 0-ended; false when it does not fit.
bool member_name(const char16_t* name, char16_t* out) {
    uint64_t k = 0;
    while (name[k] && name[k] != u'[') {
        if (k + 1 >= NAME_UNITS) return false;
        out[k] = name[k];
        k++;
    }
    out[k] = 0;
    return k > 0;
}

bool has_index(const char16_t* name) {
    for (; *name; name++)
        if (*name == u'[') return true;
    return false;
}

}  // namespace

bool ocx_get_property(int32_t n, const char16_t* name) {
    IDispatch* d = ole_dispatch_of_object(n);
    char16_t member[NAME_UNITS];
    DISPID id;
    if (!d || !member_name(name, member) || ole_member_dispid(d, member, &id) != S_OK) return false;
    // the call goes through the argument registers: the caller's are parked
    temps_node parked[2];
    registers_park(parked, REG_LARG, 2);
    ocx_parse_indexed_name(name, 0);
    word result = 0;
    HRESULT h = ole_call_member(n, d, member, id, DISPATCH_PROPERTYGET, has_index(name) ? &Rarg.pocket : nullptr, 0,
                                &result, CALL_RESULT_ONLY | CALL_ARGS_HELD);
    ole_after_call();
    registers_unpark(parked, REG_LARG, 2);
    if (FAILED(h)) {
        release_slot(&result);
        return false;
    }
    release_register(Rslt);
    Rslt.pocket = result ? result : as_word(add_ref(shared_empty_numeric()));
    return true;
}

bool ocx_set_property(int32_t n, const char16_t* name) {
    IDispatch* d = ole_dispatch_of_object(n);
    char16_t member[NAME_UNITS];
    DISPID id;
    if (!d || !member_name(name, member) || ole_member_dispid(d, member, &id) != S_OK) return false;
    word result = 0;
    HRESULT h = ole_call_member(n, d, member, id, DISPATCH_PROPERTYPUT, &Rarg.pocket, 0, &result,
                                CALL_ITEMS | CALL_ARGS_HELD);
    ole_after_call();
    release_slot(&result);
    return SUCCEEDED(h);
}

void ocx_pending_reset() { waiting_list_stale = true; }

void ocx_pending_move(int32_t from, int32_t to) {
    if (from < 0 || to <= 0 || !gui_record(holder_of(from)) || !gui_record(to)) return;
    if (from == 0 && waiting_list_stale) return;
    word list = gui_other_value(holder_of(from), PID_PENDING_SETTINGS);
    if (!list || !is_pocket_word(list)) return;
    gui_other_store(to, PID_PENDING_SETTINGS, add_ref(as_pocket(list)));
    gui_other_store(holder_of(from), PID_PENDING_SETTINGS, add_ref(shared_zero()));
}

void ocx_pending_add(int32_t n, word name, word value) {
    if (n < 0 || !gui_record(holder_of(n))) return;
    temps_node hn, hv, hp;
    temps_push(&hn, add_ref(as_pocket(name)));
    temps_push(&hv, add_ref(as_pocket(value)));
    pocket* pair = pocket_alloc(ET_NESTED, 1, 2);
    gui_items(as_word(pair))[0] = hn.pocket;
    gui_items(as_word(pair))[1] = hv.pocket;
    temps_pop(&hv);
    temps_pop(&hn);
    temps_push(&hp, pair);
    if (n == 0 && waiting_list_stale) {
        ocx_pending_drop(0);
        waiting_list_stale = false;
    }
    word old = gui_other_value(holder_of(n), PID_PENDING_SETTINGS);
    uint64_t k = old && is_pocket_word(old) && pocket_kind_of(as_pocket(old)) == KIND_NESTED_ARRAY
                     ? pocket_element_count(as_pocket(old))
                     : 0;
    pocket* list = pocket_alloc(ET_NESTED, 1, k + 1);
    // read again: the allocation may have moved it
    old = gui_other_value(holder_of(n), PID_PENDING_SETTINGS);
    for (uint64_t i = 0; i < k; i++) gui_items(as_word(list))[i] = as_word(add_ref(as_pocket(gui_items(old)[i])));
    temps_pop(&hp);
    gui_items(as_word(list))[k] = hp.pocket;
    gui_other_store(holder_of(n), PID_PENDING_SETTINGS, list);
}

void ocx_pending_drop(int32_t n) {
    if (n < 0 || !gui_record(holder_of(n))) return;
    if (word old = gui_other_value(holder_of(n), PID_PENDING_SETTINGS); old && is_pocket_word(old))
        gui_other_store(holder_of(n), PID_PENDING_SETTINGS, add_ref(shared_zero()));
}

int ocx_apply_pending_properties(int32_t n) {
    if (n <= 0 || !gui_record(n)) return 1;
    word w = gui_other_value(n, PID_PENDING_SETTINGS);
    if (!w || !is_pocket_word(w) || pocket_kind_of(as_pocket(w)) != KIND_NESTED_ARRAY) return 1;
    // taken out first: a failed setting ends the application, and the list goes all the same
    temps_node hl, parked[3];
    temps_push(&hl, add_ref(as_pocket(w)));
    ocx_pending_drop(n);
    // the settings go through the registers: the caller's (⎕WC's) are parked
    registers_park(parked, REG_LARG, 3);
    uint64_t count = pocket_element_count(as_pocket(hl.pocket));
    for (uint64_t i = 0; i < count; i++) {
        word pair = gui_items(hl.pocket)[i];
        word name = gui_items(pair)[0];
        char16_t text[NAME_UNITS];
        uint64_t k = gui_is_text(name) ? copy_chars_from_array(text, NAME_UNITS - 1, as_pocket(name), true) : 0;
        text[k] = 0;
        if (!k) break;
        ocx_parse_indexed_name(text, gui_items(gui_items(hl.pocket)[i])[1]);
        bool done = ocx_set_property(n, text);
        release_register(Rarg);
        if (!done) break;
    }
    registers_unpark(parked, REG_LARG, 3);
    temps_pop(&hl);
    release_slot(&hl.pocket);
    return 1;
}
