// Events of .NET objects by their on-names: obj.onClick←'handler' connects
// the handler through the bridge, which runs it by name when the event
// fires; obj.onClick reads back the handler last connected, kept in the
// object's namespace under a hidden name.
#include "net_objects.h"
#include "net_calls.h"
#include "elemread.h"
#include "error.h"
#include "names.h"
#include "root.h"
#include "text.h"
#include "../gui/gui_model.h"

namespace {

constexpr const char* SRC = "dotnet";
constexpr uint64_t NAME_UNITS = 256;
constexpr int NW_HAS_EVENT = 5, NW_CONNECT_EVENT = 14;

// The event an on-name stands for ("onClick": "Click"); false for other names.
bool event_of(pocket* node, char16_t* event) {
    char16_t name[NAME_UNITS];
    uint64_t k = net_node_text(node, name, NAME_UNITS);
    if (k < 3 || name[0] != u'o' || name[1] != u'n') return false;
    for (uint64_t i = 2; i <= k; i++) event[i - 2] = name[i];
    return true;
}

bool is_event(int n, const char16_t* event) {
    net_handles* h = net_object_handles(n);
    if (!h || (!h->object && !h->aux)) return false;
    void* object = h->object;
    void* aux = h->aux;
    return net_call<uintptr_t>(net_domain_for(object, aux), NW_HAS_EVENT, object, aux, event) != 0;
}

// The hidden name that keeps the handler of the on-name: a blank, then it.
uint64_t keeper_name(pocket* node, char16_t* out) {
    out[0] = u' ';
    return 1 + net_node_text(node, out + 1, NAME_UNITS);
}

// The node of the keeper in namespace ns (made when make), with ns current.
pocket* keeper(pocket* node, bool make) {
    char16_t name[NAME_UNITS + 1];
    uint64_t k = keeper_name(node, name);
    return symbol_lookup(name, k, ET_WCHAR16, make ? new_symbol_node : lookup_no_insert, 0);
}

}  // namespace

pocket* net_event_handler_value(pocket* ns, int n, pocket* node) {
    char16_t event[NAME_UNITS];
    if (!event_of(node, event)) return nullptr;
    temps_node hs, hn;
    temps_push(&hs, add_ref(ns));
    temps_push(&hn, add_ref(node));
    bool known = is_event(n, event);
    pocket* v = nullptr;
    if (known) {
        push_space_frame();
        set_current_space(hs.pocket);
        pocket* k = keeper(as_pocket(hn.pocket), false);
        word w = k && sn_class(k) == NC_VARIABLE ? sn_value(k) : 0;
        // an event with no handler reads as 0, as a GUI event's does
        v = is_pocket_word(w) ? add_ref(as_pocket(w)) : scalar_int_array(0);
        pop_space_frame();
    }
    temps_pop(&hn);
    as_pocket(hn.pocket)->ref_count--;   // name nodes belong to their namespace
    temps_pop(&hs);
    release_slot(&hs.pocket);
    return v;
}

bool net_event_handler_set(pocket* ns, int n, pocket* node) {
    char16_t event[NAME_UNITS];
    if (!event_of(node, event)) return false;
    temps_node hs, hn;
    temps_push(&hs, add_ref(ns));
    temps_push(&hn, add_ref(node));
    if (!is_event(n, event)) {
        temps_pop(&hn);
        as_pocket(hn.pocket)->ref_count--;
        temps_pop(&hs);
        release_slot(&hs.pocket);
        return false;
    }
    // the handler: a text names the function the bridge runs; a single
    // number is an action code alone
    word v = Rarg.pocket;
    if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v))) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    pocket* a = as_pocket(v);
    static char16_t text[NAME_UNITS];
    text[0] = 0;
    int64_t action = 0;
    if (pocket_kind_of(a) == KIND_SIMPLE_ARRAY && is_simple_char_array(a)) {
        if (pocket_element_count(a) >= NAME_UNITS) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        text[copy_chars_from_array(text, NAME_UNITS - 1, a, false)] = 0;
    } else if (pocket_kind_of(a) == KIND_SIMPLE_ARRAY) {
        if (pocket_element_count(a) != 1) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
        double x = element_double(pocket_data(a), pocket_type(a), 0, 0.0);
        if (x != double(int64_t(x))) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        action = int64_t(x);
    } else {
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    }
    net_handles* h = net_object_handles(n);
    void* object = h->object;
    uintptr_t connected = object ? net_call<uintptr_t>(net_domain_for(object), NW_CONNECT_EVENT, object, int32_t(n),
                                                       h->sink, static_cast<const char16_t*>(event),
                                                       static_cast<const char16_t*>(text), action,
                                                       int32_t(gui_class_of(n) == GC_NET_TYPE))
                                 : 0;
    if (!connected) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    push_space_frame();
    set_current_space(hs.pocket);
    pocket* k = keeper(as_pocket(hn.pocket), true);
    release_slot(&sn_value(k));
    sn_value(k) = as_word(add_ref(as_pocket(Rarg.pocket)));
    sn_set_class(k, NC_VARIABLE);
    pop_space_frame();
    temps_pop(&hn);
    as_pocket(hn.pocket)->ref_count--;
    temps_pop(&hs);
    release_slot(&hs.pocket);
    return true;
}
