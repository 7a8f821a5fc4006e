// SetPropertyInfo and SetMethodInfo: a member description given in APL
// (result type, then (name type) per parameter, "[name]" optional) parsed
// and merged into the object's interface record, which is made as the
// object's generated interface when it has none.
#include <cstring>
#include <initializer_list>

#include "../gui/gui_model.h"
#include "error.h"
#include "heap.h"
#include "ole_client.h"
#include "root.h"
#include "tlib_lookup.h"
#include "tlib_read.h"
#include "tlib_records.h"
#include "tlib_unload.h"
#include "member_description.h"
#include "vt_names.h"

namespace {

constexpr int PID_TYPE_INFO = 0x7A01;   // the pair the object keeps: (library interface)
constexpr int EV_SET_PROPERTY_INFO = 554, EV_SET_METHOD_INFO = 556;
constexpr uint32_t KIND_VARIABLE = 0x8000000E;
constexpr int MAX_PARAMS = 64;   // tuned: more than any described member takes
constexpr uint64_t TEXT_UNITS = 256;

struct member_param {
    char16_t name[TEXT_UNITS];
    int32_t code;
    bool optional;
};
// The parsed description in fixed buffers, so parsing it needs no heap storage of its own. The
// result sits apart from params, and count covers the parameters only.
struct member_call {
    char16_t name[TEXT_UNITS];
    member_param result;
    member_param params[MAX_PARAMS];
    int count;
    int optional_count;
};

// Item k counted from 0, as a borrowed word; 0 stands for an item the message is too short to
// hold.
word message_item(word message, uint64_t k) {
    return pocket_element_count(as_pocket(message)) > k ? gui_items(message)[k] : 0;
}

// One item: a type text, or (type), or (name type): 0 or a fault code.
int description_item(int n, word item, member_param* p) {
    static_assert(sizeof p->name == DESCRIPTION_TEXT_UNITS * sizeof(char16_t));
    // The :: is needed: plain lookup would stop at this three-argument function and never reach
    // the global one.
    return ::description_item(n, item, p->name, &p->optional, &p->code);
}

// Fills m from the description, item 0 into the result and item i into params[i - 1], and returns
// 0 or the first fault met. A description of three items therefore ends with count 2. With no
// items the result stays VT_EMPTY and there are no parameters. On a fault m is left partly filled
// and must not be used.
int description_parse(int n, word d, member_call* m) {
    uint64_t k = pocket_element_count(as_pocket(d));
    // One item more than MAX_PARAMS is allowed because the first is the result: 65 items fill
    // params[0] to params[63], and 66 are refused.
    if (k > uint64_t(MAX_PARAMS) + 1) return 5;
    m->count = 0;
    m->optional_count = 0;
    m->result.code = VT_EMPTY;
    for (uint64_t i = 0; i < k; i++) {
        word item = gui_items(d)[i];
        if (is_pocket_word(item) && pocket_rank(as_pocket(item)) != 1) return 4;
        member_param* p = i == 0 ? &m->result : &m->params[m->count];
        if (int f = description_item(n, item, p)) return f;
        if (i) m->count++;
        if (p->optional) m->optional_count++;
    }
    return 0;
}

// The object's interface record, made as its generated interface when absent.
pocket* interface_for(int n) {
    if (pocket* i = ole_object_interface(n)) return i;
    pocket* lib = ole_object_library(n);
    if (!lib) lib = tlib_unknown_types();
    GUID g;
    UuidCreate(&g);
    temps_node hl;
    // The library and the new interface are held on the temporaries while the name and the pair
    // are allocated, since an allocation may move them. After the pops their addresses are read
    // back from the nodes, and the counts taken here pass to the pair.
    temps_push(&hl, add_ref(lib));
    pocket* i = tlib_interface_new(lib, g);
    temps_node hi;
    temps_push(&hi, add_ref(i));
    pocket* name = wide_string_array(u"Automatically Generated Types");
    tlib_ref(as_pocket(hi.pocket), I_NAME) = as_word(name);
    pocket* pair = pocket_alloc(ET_NESTED, 1, 2);
    temps_pop(&hi);
    temps_pop(&hl);
    gui_items(as_word(pair))[0] = hl.pocket;
    gui_items(as_word(pair))[1] = hi.pocket;
    i = as_pocket(hi.pocket);
    gui_other_store(n, PID_TYPE_INFO, pair);
    ole_object_typed_set(n, true);
    // Read back from the object, which now keeps the pair, so callers get the record by the same
    // route as when it existed before.
    return ole_object_interface(n);
}

// The entry's contents from the description: parameters, names, result.
void member_fill(int n, int slot, uint64_t entry, const member_call* m, int32_t dispid) {
    // Everything that allocates is done first, with the finished lists on the temporaries; only
    // then are addresses inside the table taken. A member without parameters gets an empty cell
    // instead of a list.
    temps_node hp;
    temps_push(&hp, m->count ? tlib_type_list_new(uint64_t(m->count)) : nullptr);
    for (int j = 0; j < m->count; j++) {
        tlib_item_code(as_pocket(hp.pocket), uint64_t(j)) = int16_t(m->params[j].code);
        tlib_item_flags(as_pocket(hp.pocket), uint64_t(j)) =
            uint16_t(PARAMFLAG_FIN | (m->params[j].optional ? PARAMFLAG_FOPT : 0));
    }
    temps_node hr;
    temps_push(&hr, tlib_type_list_new(1));
    tlib_item_code(as_pocket(hr.pocket), 0) = int16_t(m->result.code);
    // names: the member's, then each parameter's, each ended by U+0000
    uint64_t len = 1;
    auto units = [](const char16_t* s) {
        uint64_t k = 0;
        while (s[k]) k++;
        return k;
    };
    len += units(m->name) + 1;
    for (int j = 0; j < m->count; j++) len += units(m->params[j].name) + 1;
    pocket* names = pocket_alloc(ET_WCHAR16, 1, len);
    auto* d = static_cast<char16_t*>(pocket_data(names));
    uint64_t at = 0;
    // Index -1 stands for the member itself, so its name comes ahead of the parameters' names.
    for (int j = -1; j < m->count; j++) {
        const char16_t* s = j < 0 ? m->name : m->params[j].name;
        uint64_t k = units(s);
        memcpy(d + at, s, k * 2);
        at += k;
        d[at++] = 0;
    }
    d[at] = 0;
    // The table is fetched only now, as the allocations above could have moved it. Each entry owns
    // three neighbouring cells, for parameters, result and names: entry 2 uses cells 6, 7 and 8.
    pocket* table = tlib_at(ole_object_interface(n), slot);
    word* cells[3] = {&tlib_ref(table, 3 * entry), &tlib_ref(table, 3 * entry + 1), &tlib_ref(table, 3 * entry + 2)};
    temps_pop(&hr);
    temps_pop(&hp);
    word made[3] = {hp.pocket, hr.pocket, as_word(names)};
    for (int c = 0; c < 3; c++) {
        // The new value is in its cell before the old one is released, so the table at no time
        // refers to a released pocket. The cells take over the counts of what was made.
        word old = *cells[c];
        *cells[c] = made[c];
        if (old) release_slot(&old);
    }
    tlib_records_epoch++;
    tlib_entry_raw& raw = tlib_entry(table, entry);
    raw.memid = dispid;
    raw.optional_count = uint8_t(m->optional_count);
    raw.entry_flags = uint8_t(raw.entry_flags & ~EF_GENERATED);
}

// The table a kind is kept in, or -1 for any other value. Kinds are not combined: 2 and 4 have
// tables, 6 has none.
int kind_slot(uint32_t kind) {
    switch (kind) {
        case 1: return I_METHODS;
        case 2: return I_GETS;
        case 4: return I_PUTS;
        case 8: return I_PUTREFS;
        case KIND_VARIABLE: return I_PROPERTIES;
        default: return -1;
    }
}

void member_define(int n, const member_call* m, uint32_t kind) {
    int slot = kind_slot(kind);
    // Refused before interface_for runs, so a bad kind does not leave a generated interface
    // behind.
    if (slot < 0) signal_error(ERR_DOMAIN, 0, 0, "tlib", 3512);
    interface_for(n);
    // Stays DISPID_UNKNOWN when the object has no dispatch to ask; the member is recorded even so.
    DISPID dispid = DISPID_UNKNOWN;
    if (IDispatch* d = ole_dispatch_of_object(n)) ole_member_dispid(d, m->name, &dispid);
    uint64_t len = 0;
    while (m->name[len]) len++;
    // the member of that name, when the table has one already, is updated
    tlib_lookup l;
    gc_frame_push(&l);
    int node = slot == I_METHODS ? LK_METHODS : slot == I_GETS ? LK_GETS : slot == I_PUTS ? LK_PUTS
               : slot == I_PUTREFS ? LK_PUTREFS : LK_PROPERTIES;
    pocket* iface = ole_object_interface(n);
    if (kind == 1) tlib_member_by_name(iface, m->name, len, &l, true, true, nullptr);
    else tlib_find_property(iface, m->name, len, &l, true, true, nullptr);
    // A match counts only if it lies in this interface's own table for the kind; a match in
    // another table leads to a new entry here.
    bool found = lk_table(&l, node) && lk_table(&l, node) == tlib_at(iface, slot);
    uint64_t entry = found ? lk_index(&l, node) : 0;
    tlib_lookup_release(&l);
    // The index is the grown table's last: growing to 5 entries gives entry 4. The interface is
    // asked for again rather than taken from iface.
    if (!found) entry = tlib_member_table_grow(ole_object_interface(n), slot) - 1;
    member_fill(n, slot, entry, m, dispid);
}

}  // namespace

// Handles the two events and leaves handled at 0 for others. The message holds the member's name
// at item 2, the description at 3 and an optional invoke kind at 4. An unusable name or
// description shape answers 0, while a missing description or an unknown kind signals a domain
// error.
pocket* ole_member_define_method(int n, int event, word message, int* handled) {
    *handled = 0;
    if (event != EV_SET_PROPERTY_INFO && event != EV_SET_METHOD_INFO) return nullptr;
    *handled = 1;
    static member_call m;   // large: kept off the stack
    // The static buffer still holds the previous call's member, so it is cleared each time.
    memset(&m, 0, sizeof m);
    if (int f = description_text(message_item(message, 2), m.name); f || !m.name[0]) return add_ref(shared_zero());
    word d = message_item(message, 3);
    if (!d) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    // the invoke kind first: the message moves once anything is made
    word k = message_item(message, 4);
    double kind_given = -1;
    if (k && is_pocket_word(k) && pocket_kind_of(as_pocket(k)) == KIND_SIMPLE_ARRAY && pocket_element_count(as_pocket(k)) == 1 &&
        pocket_type(as_pocket(k)) == ET_INT32)
        kind_given = *static_cast<int32_t*>(pocket_data(as_pocket(k)));
    // With no kind given, or one of zero or less, the event decides: a method, or a variable for
    // property information.
    uint32_t kind = kind_given > 0 ? uint32_t(kind_given) : event == EV_SET_METHOD_INFO ? 1 : KIND_VARIABLE;
    pocket* dp = as_pocket(d);
    if (pocket_rank(dp) > 1) return add_ref(shared_zero());
    temps_node hd;
    if (gui_is_text(d)) {
        // a type text alone describes the result only
        temps_node ht;
        // The text is held across the allocation, and its count then moves into the one-item list,
        // which description_parse reads as a result without parameters.
        temps_push(&ht, add_ref(dp));
        pocket* one = pocket_alloc(ET_NESTED, 1, 1);
        temps_pop(&ht);
        gui_items(as_word(one))[0] = ht.pocket;
        temps_push(&hd, one);
    } else if (pocket_kind_of(dp) != KIND_NESTED_ARRAY) {
        // An empty simple array counts as a description with no items; one with elements that is
        // not text is refused.
        if (pocket_element_count(dp)) return add_ref(shared_zero());
        temps_push(&hd, pocket_alloc(ET_NESTED, 1, 0));
        pword(as_pocket(hd.pocket), 4) = as_word(add_ref(shared_empty_char()));
    } else {
        temps_push(&hd, add_ref(dp));
    }
    int fault = description_parse(n, hd.pocket, &m);
    temps_pop(&hd);
    release_slot(&hd.pocket);
    // the description's faults leave the object as it was; its answer is 1 all the same
    if (!fault) member_define(n, &m, kind);
    return add_ref(shared_one());
}
