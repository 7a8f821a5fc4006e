// OLEClient objects and their type information: the library and interface
// an object is bound with (kept among its values, so they count as in use),
// GetPropertyInfo / GetMethodInfo / GetEventInfo / GetTypeInfo, ShowHelp,
// the lists the object answers from its interface, and the root's
// ListTypeLibs and DeleteTypeLib.
#include <cstring>
#include <initializer_list>

#include "../gui/gui_model.h"
#include "client_events.h"
#include "error.h"
#include "event.h"
#include "heap.h"
#include "ole_client.h"
#include "root.h"
#include "tlib_describe.h"
#include "tlib_lookup.h"
#include "tlib_read.h"
#include "tlib_records.h"
#include "tlib_unload.h"

namespace {

// Kept among the object's values: (library interface).
constexpr int PID_TYPE_INFO = 0x7A01;
constexpr int EV_LIST_TYPE_LIBS = 520, EV_DELETE_TYPE_LIB = 521, EV_GET_PROPERTY_INFO = 550,
              EV_GET_EVENT_INFO = 551, EV_GET_METHOD_INFO = 552, EV_GET_TYPE_INFO = 553, EV_SHOW_HELP = 580;
// Name buffers take 255 units at most, the last place being kept for the ending zero.
constexpr uint64_t NAME_UNITS = 256;

// The GUI properties every OCXControl has: a name among them that the type
// information lacks is answered as an APL value.
const char16_t* const gui_property_names[] = {
    u"Accelerator", u"Active", u"Attach", u"AutoConf", u"Border", u"Coord", u"Cursor", u"Data", u"Dockable",
    u"DragCursor", u"Dragable", u"Event", u"EventList", u"FontObj", u"Handle", u"HelpFile", u"Hint", u"HintObj",
    u"KeepOnClose", u"LastError", u"MethodList", u"Posn", u"PropList", u"Redraw", u"Size", u"TabIndex", u"Tip",
    u"TipObj", u"Translate", u"Type", u"Visible"};

// Item k of an event message, counted from 0, or 0 when the message is too short to have it. The
// methods here take their argument from item 2, so a call without one reaches them as 0.
word message_item(word message, uint64_t k) {
    return pocket_element_count(as_pocket(message)) > k ? gui_items(message)[k] : 0;
}

// A character vector or scalar as UTF-16; false when the value is not text.
bool text_of(word v, char16_t* out, uint64_t* n, uint64_t room) {
    *n = 0;
    if (!is_pocket_word(v) || !gui_is_text(v)) return false;
    // A text that would fill the room is refused rather than cut, which leaves a place for the
    // zero: with room 256, 255 characters pass and 256 fail. An empty text passes with length 0.
    if (pocket_element_count(as_pocket(v)) >= room) return false;
    char32_t t[NAME_UNITS];
    uint64_t k = gui_text(v, t, NAME_UNITS);
    // Each character becomes exactly one unit, so the length stays the same. One beyond 0xFFFF has
    // no single-unit form and becomes a question mark.
    for (uint64_t i = 0; i < k; i++) out[i] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    out[k] = 0;
    *n = k;
    return true;
}

// A two-item nested vector of a's text and b_counted. The caller's reference on b_counted passes
// to the result, so a shared array must be given with a reference added.
pocket* text_pair(const char16_t* a, pocket* b_counted) {
    temps_node hb;
    temps_push(&hb, b_counted);
    pocket* first = wide_string_array(a);
    temps_node ha;
    temps_push(&ha, first);
    pocket* p = pocket_alloc(ET_NESTED, 1, 2);
    temps_pop(&ha);
    temps_pop(&hb);
    // The items are read back from the nodes and not from the earlier pointers, because an
    // allocation may have moved the arrays while they were held there.
    gui_items(as_word(p))[0] = ha.pocket;
    gui_items(as_word(p))[1] = hb.pocket;
    return p;
}

// The answer for one member name of object n.
pocket* member_info(int n, const char16_t* name, uint64_t len, int kind) {
    // Both are borrowed from the pair kept with the object, and either may be null.
    pocket* iface = ole_object_interface(n);
    pocket* lib = ole_object_library(n);
    tlib_lookup l;
    // The lookup holds table pointers across the calls that build the answer, so it is registered
    // as a frame first and released once, after all three branches.
    gc_frame_push(&l);
    pocket* out = nullptr;
    if (kind == EV_GET_EVENT_INFO) {
        uint64_t number;
        if (lib && tlib_find_event(lib, name, len, true, nullptr, nullptr, &number) && tlib_event_at(lib, number, &l)) {
            pocket* set = nullptr;
            // The lookup gives the event's table but not the set that owns it. The set is found by
            // walking the library's chain until one has that same table as its methods.
            for (pocket* s = tlib_at(lib, L_EVENT_SETS); s && !set; s = as_pocket(tlib_next(s)))
                if (tlib_at(s, I_METHODS) == lk_table(&l, LK_EVENTS)) set = s;
            out = tlib_member_signature(set, lk_table(&l, LK_EVENTS), lk_index(&l, LK_EVENTS), true);
        }
    } else if (kind == EV_GET_METHOD_INFO) {
        if (tlib_member_by_name(iface, name, len, &l, false, true, nullptr) & 1)
            out = tlib_member_signature(iface, lk_table(&l, LK_METHODS), lk_index(&l, LK_METHODS), true);
    } else {
        // The result has one bit for each kind of entry found, bit k - 1 for kind k, so kind 3 is
        // tested with mask 4. The first kind present in the loop's order gives the signature: a
        // property with both a get and a put entry is described by its get.
        int bits = tlib_find_property(iface, name, len, &l, false, true, nullptr);
        for (int k : {LK_PROPERTIES, LK_GETS, LK_PUTS, LK_PUTREFS})
            if (!out && (bits & (1 << (k - 1))))
                out = tlib_member_signature(iface, lk_table(&l, k), lk_index(&l, k), true);
    }
    tlib_lookup_release(&l);
    if (out) return out;
    bool gui = false;
    if (kind == EV_GET_PROPERTY_INFO)
        for (const char16_t* g : gui_property_names) {
            uint64_t k = 0;
            while (g[k]) k++;
            // The lengths must agree before the units are compared, and case counts: "Size"
            // matches, "size" and "Siz" do not.
            if (k == len && !memcmp(g, name, len * 2)) gui = true;
        }
    // A name not found is no error. It answers a type name with an empty text, and the shared
    // empty vector gets a reference of its own because text_pair takes one over.
    return text_pair(gui ? u"VT_APLSTANDARD" : u"VT_UNDEFINED", add_ref(shared_empty_char()));
}

// Get*Info: a name gives its answer; a vector of names one answer each.
pocket* info_method(int n, int event, word message) {
    word arg = message_item(message, 2);
    char16_t name[NAME_UNITS];
    uint64_t len;
    if (text_of(arg, name, &len, NAME_UNITS)) return member_info(n, name, len, event);
    // What is neither text nor a nested array, such as a numeric vector, is a domain error. So is
    // a text too long for the name buffer.
    if (!is_pocket_word(arg) || pocket_kind_of(as_pocket(arg)) != KIND_NESTED_ARRAY)
        signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    uint64_t count = pocket_element_count(as_pocket(arg));
    temps_node ha, hr;
    // The argument gets its own reference and the result is held beside it, since every
    // member_info call allocates.
    temps_push(&ha, add_ref(as_pocket(arg)));
    temps_push(&hr, pocket_alloc(ET_NESTED, 1, count));
    // Every cell is a valid counted item before the first lookup runs, so the half-filled result
    // can be walked or released at any moment.
    for (uint64_t i = 0; i < count; i++) gui_items(hr.pocket)[i] = as_word(add_ref(shared_zero()));
    for (uint64_t i = 0; i < count; i++) {
        if (!text_of(gui_items(ha.pocket)[i], name, &len, NAME_UNITS)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
        pocket* one = member_info(n, name, len, event);
        // The cell's address is taken only after member_info has returned, as the result may have
        // moved meanwhile. The placeholder zero is released before the answer replaces it.
        word* cell = &gui_items(hr.pocket)[i];
        release_slot(cell);
        *cell = as_word(one);
    }
    temps_pop(&hr);
    temps_pop(&ha);
    release_slot(&ha.pocket);
    return as_pocket(hr.pocket);
}

// A letter, underscore or any character above 0x7F may start a name, and digits may only follow:
// "x1" passes, "1x" and the empty name do not.
bool valid_name(const char16_t* s, uint64_t n) {
    auto letter = [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'∆' || c == u'⍙' || c > 0x7F;
    };
    if (!n || !letter(s[0])) return false;
    for (uint64_t i = 1; i < n; i++)
        if (!letter(s[i]) && !(s[i] >= u'0' && s[i] <= u'9')) return false;
    return true;
}

// ShowHelp: checks the name, finds its help file; nothing is shown here.
pocket* show_help(int n, word message) {
    word arg = message_item(message, 2);
    pocket* iface = ole_object_interface(n);
    // Without a name, or with an empty one, the question is about the interface itself. The answer
    // is 0 if it has a help file and a domain error if not.
    if (!arg || !pocket_element_count(as_pocket(arg))) {
        pocket* file = nullptr;
        pocket* doc = tlib_member_doc(iface, MEMBERID_NIL, nullptr, &file);
        word w = as_word(doc);
        release_slot(&w);
        // The length is read before the release, which may free the text.
        uint64_t k = file ? pocket_element_count(file) : 0;
        if (file) {
            word f = as_word(file);
            release_slot(&f);
        }
        if (!k) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
        return add_ref(shared_zero());
    }
    pocket* a = as_pocket(arg);
    if (!(pocket_element_count(a) && gui_is_text(arg))) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    // Only a vector is accepted, so a scalar character is a rank error. Content is tested first: a
    // numeric matrix gives the domain error.
    if (pocket_rank(a) != 1) signal_error(ERR_RANK, 0, 0, "ocxclass", __LINE__);
    char16_t name[NAME_UNITS];
    uint64_t len;
    if (!text_of(arg, name, &len, NAME_UNITS) || !valid_name(name, len)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    // the member of that name in the class's library, events included
    member_doc_request r{};
    r.flags = MD_HELP;
    bool found = tlib_describe_by_name(ole_object_library(n), name, len, &r) != 0;
    char16_t path[1024];
    uint64_t k = 0;
    // The path is copied, at most 1023 units of it, because clearing the request ends the use of
    // its texts. The error for an unknown name also waits until after the clearing.
    for (; found && r.help_file && r.help_file[k] && k < 1023; k++) path[k] = r.help_file[k];
    path[k] = 0;
    uint32_t context = uint32_t(r.help_context);
    member_doc_request_clear(&r);
    if (!found) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    // a member without a help file shows nothing
    return int_scalar_from_i64(k ? int64_t(ocx_show_help_file(path, context)) : 0);
}

pocket* type_info_method(int n, word message) {
    char16_t name[NAME_UNITS];
    uint64_t len;
    if (!text_of(message_item(message, 2), name, &len, NAME_UNITS)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    pocket* r = tlib_enum_constants(ole_object_library(n), name, len);
    if (r) return r;
    // A name for which no constants are found gives an empty list, not an error.
    return tlib_text_list(nullptr, 0);
}

// The pair kept with object n, borrowed, or null when nothing is kept or the value has another
// shape.
pocket* kept(int n) {
    word v = gui_other_value(n, PID_TYPE_INFO);
    return v && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY && pocket_element_count(as_pocket(v)) == 2
               ? as_pocket(v) : nullptr;
}

}  // namespace

pocket* ole_object_library(int n) {
    pocket* k = kept(n);
    word w = k ? gui_items(as_word(k))[0] : 0;
    return w && is_pocket_word(w) && is_tlib(as_pocket(w), TK_LIBRARY) ? as_pocket(w) : nullptr;
}

// The second item is an empty numeric vector when no interface was found. It fails the kind test,
// so callers see null.
pocket* ole_object_interface(int n) {
    pocket* k = kept(n);
    word w = k ? gui_items(as_word(k))[1] : 0;
    return w && is_pocket_word(w) && is_tlib(as_pocket(w), TK_INTERFACE) ? as_pocket(w) : nullptr;
}

// Reads the library and interface from the object's live dispatch and keeps them. Without a
// dispatch it changes nothing, so whatever was kept earlier stays.
void ole_type_info_attach(int n) {
    IDispatch* d = ole_dispatch_of_object(n);
    if (!d) return;
    tlib_load_stdole();
    pocket* lib = tlib_load_for_object(d, 0);
    pocket* iface = nullptr;
    if (lib) {
        ITypeInfo* t = nullptr;
        TYPEATTR* a = nullptr;
        if (SUCCEEDED(d->GetTypeInfo(0, LOCALE_SYSTEM_DEFAULT, &t)) && t && SUCCEEDED(t->GetTypeAttr(&a))) {
            // The interface is matched by the GUID the object reports. If the object gives no type
            // information here, or the library lacks that GUID, the library is kept alone.
            iface = tlib_find_interface(lib, a->guid, false, 0);
            t->ReleaseTypeAttr(a);
        }
        // Released outside the test above, because GetTypeAttr can fail after the type information
        // was obtained.
        if (t) t->Release();
    } else {
        // objects without type information go under the pseudo library
        lib = tlib_unknown_types();
    }
    ole_type_info_keep(n, lib, iface);
}

void ole_type_info_keep(int n, pocket* lib, pocket* iface) {
    temps_node hl, hi;
    temps_push(&hl, add_ref(lib));
    // A missing interface is stored as an empty vector so that the pair has two items, as kept
    // requires. Both references are added here and pass into the pair, leaving the caller's own
    // untouched.
    temps_push(&hi, iface ? add_ref(iface) : add_ref(shared_empty_numeric()));
    pocket* pair = pocket_alloc(ET_NESTED, 1, 2);
    temps_pop(&hi);
    temps_pop(&hl);
    gui_items(as_word(pair))[0] = hl.pocket;
    gui_items(as_word(pair))[1] = hi.pocket;
    gui_other_store(n, PID_TYPE_INFO, pair);
    // The object counts as typed only with an interface; a library alone is not enough.
    ole_object_typed_set(n, iface != nullptr);
}

pocket* ole_type_info_method(int n, int event, word message, int* handled) {
    *handled = 0;
    switch (event) {
        case EV_GET_PROPERTY_INFO:
        case EV_GET_METHOD_INFO:
        case EV_GET_EVENT_INFO: *handled = 1; return info_method(n, event, message);
        case EV_GET_TYPE_INFO: *handled = 1; return type_info_method(n, message);
        case EV_SHOW_HELP: *handled = 1; return show_help(n, message);
        // Any other event goes to the member-defining methods, which report through handled
        // themselves.
        default: return ole_member_define_method(n, event, message, handled);
    }
}

namespace {

// Names gathered for a list: each once, in the order met.
struct name_list {
    static constexpr int MAX = 512, UNITS = 64;   // tuned: far above any class's or interface's count
    char16_t text[MAX][UNITS];
    const char16_t* at[MAX];
    uint64_t n = 0;
    void add(const char16_t* s, uint64_t len) {
        // A name that is empty, has 64 units or more, or comes after the list is full is dropped
        // silently.
        if (n >= MAX || !len || len >= UNITS) return;
        for (uint64_t i = 0; i < n; i++)
            if (!memcmp(text[i], s, len * 2) && !text[i][len]) return;
        memcpy(text[n], s, len * 2);
        text[n][len] = 0;
        // The entry points into this same structure, so a copied name_list would still refer to
        // the original's texts.
        at[n] = text[n];
        n++;
    }
    // the items of a nested vector of texts (released)
    void add_all(pocket* list) {
        uint64_t k = pocket_element_count(list);
        // A list that is not nested adds nothing, yet its reference is still released below.
        for (uint64_t i = 0; i < k && pocket_kind_of(list) == KIND_NESTED_ARRAY; i++) {
            char16_t t[UNITS];
            uint64_t len = tlib_name_text(as_pocket(gui_items(as_word(list))[i]), t, UNITS);
            add(t, len);
        }
        word w = as_word(list);
        release_slot(&w);
    }
};

}  // namespace

pocket* ole_type_info_list(int n, int id) {
    // the records move as the lists are made: each is found again when used
    pocket* iface = ole_object_interface(n);
    if (!iface) return nullptr;
    static name_list names;   // large: kept off the stack
    // The buffer is shared by all calls, so the count is reset each time. Its texts must stay as
    // they are until tlib_text_list has built the result.
    names.n = 0;
    switch (id) {
        case 442:
            // The class's own methods come first, so a name the interface repeats keeps its
            // earlier place.
            names.add_all(gui_method_list(gui_class_of(n)));
            names.add_all(tlib_method_names(ole_object_interface(n)));
            break;
        case 444:
            // Connecting comes before the library is fetched for its event names, so the list is
            // made from what the object has afterwards.
            ocx_connect_if_client(n);
            iface = ole_object_interface(n);
            names.add_all(gui_event_list(gui_class_of(n)));
            names.add_all(tlib_event_names(ole_object_library(n), nullptr, nullptr));
            break;
        case 445:
            names.add(u"Type", 4);
            names.add_all(tlib_property_names(ole_object_interface(n)));
            // The callback captures nothing, so the list reaches it through the untyped last
            // argument.
            gui_class_names(gui_class_of(n), 0,
                            [](const char16_t* s, void* c) {
                                uint64_t k = 0;
                                while (s[k]) k++;
                                static_cast<name_list*>(c)->add(s, k);
                            },
                            &names);
            break;
        case PID_CLASSNAME: {
            // an interface generated for the object names no class
            pocket* lib = ole_object_library(n);
            if (!lib || IsEqualGUID(tlib_guid(lib), tlib_unknown_types_libid())) return nullptr;
            // This case returns the name itself with a reference added, not a list, and an empty
            // text when the interface has no name.
            return add_ref(tlib_at(iface, I_NAME) ? tlib_at(iface, I_NAME) : shared_empty_char());
        }
        default: return nullptr;
    }
    return tlib_text_list(names.at, names.n);
}

pocket* tlib_root_method(int, int event, word message, int* handled) {
    *handled = 0;
    if (event == EV_LIST_TYPE_LIBS) {
        *handled = 1;
        return tlib_loaded_list();
    }
    if (event != EV_DELETE_TYPE_LIB) return nullptr;
    *handled = 1;
    char16_t text[NAME_UNITS];
    uint64_t len;
    if (!text_of(message_item(message, 2), text, &len, NAME_UNITS)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    // The result is the number the unloading returns, as an integer scalar.
    return int_scalar_from_i64(tlib_unload_by_text(text, len));
}

void tlib_workspace_event(uint32_t code) {
    // the pointers a loaded workspace carries are from another process
    if (code == EVENT_WORKSPACE_READ || code == EVENT_NEW_WORKSPACE) tlib_forget_interfaces();
    // These events come while the pointers still belong to this process, so they are released and
    // not merely forgotten.
    if (code == EVENT_ENDING || code == EVENT_DISCARD_WORKSPACE) tlib_release_interfaces();
}
