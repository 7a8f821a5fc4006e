// Events of namespaces, classes and instances: the two ⎕NQ requests that
// declare an event with its parameters (SetEventInfo, 547) and list the
// events of a space (GetAllEvents, 548). Every other ⎕NQ request is the
// window layer's.
#include <cstring>
#include "error.h"
#include "elemread.h"
#include "evaluator.h"
#include "heap.h"
#include "oo.h"
#include "root.h"

namespace {

constexpr unsigned PH_EVENT = 0x0D;
constexpr unsigned EVENT_WORDS = 7;       // 4 the handler, 5 the parameters, 6 flags
constexpr unsigned EV_HANDLER = 4, EV_PARAMETERS = 5;

word* items(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }

bool is_event(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
           placeholder_subtype(as_pocket(v)) == PH_EVENT;
}

bool is_char_simple(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
    unsigned t = pocket_type(p);
    return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32;
}

// The request: its number, or its name.
int request_of(word v) {
    if (!is_pocket_word(v)) return -1;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_element_count(p) == 0) return -1;
    if (is_char_simple(v)) {
        uint64_t n = pocket_element_count(p);
        char text[16];
        if (n >= sizeof text) return -1;
        for (uint64_t i = 0; i < n; i++) {
            unsigned t = pocket_type(p);
            uint32_t c = t == ET_WCHAR32 ? static_cast<uint32_t*>(pocket_data(p))[i]
                         : t == ET_WCHAR16 ? static_cast<uint16_t*>(pocket_data(p))[i]
                                           : static_cast<uint8_t*>(pocket_data(p))[i];
            if (c > 127) return -1;
            text[i] = char(c);
        }
        text[n] = 0;
        if (!strcmp(text, "SetEventInfo")) return 547;
        if (!strcmp(text, "GetAllEvents")) return 548;
        return -1;
    }
    if (pocket_element_count(p) != 1 || !is_integer_type(pocket_type(p))) return -1;
    int64_t n = element_int(pocket_data(p), pocket_type(p), 0);
    return n == 547 || n == 548 ? int(n) : -1;
}

// SetEventInfo: (object 547 name [pairs]), each pair (type name).
void set_event_info(uint64_t n) {
    word name = items(Rarg.pocket)[2];
    if (!is_char_simple(name)) signal_error(ERR_DOMAIN, 0, 0, "oo_event", 40);
    if (pocket_rank(as_pocket(name)) > 1) signal_error(ERR_RANK, 0, 0, "oo_event", 41);
    uint64_t pairs = 0;
    if (n > 3) {
        word list = items(Rarg.pocket)[3];
        if (!is_pocket_word(list) || !pocket_is_array(as_pocket(list))) signal_error(ERR_DOMAIN, 0, 0, "oo_event", 44);
        pairs = pocket_element_count(as_pocket(list));
        bool nested = pocket_kind_of(as_pocket(list)) == KIND_NESTED_ARRAY;
        if (pairs && !nested) signal_error(ERR_DOMAIN, 0, 0, "oo_event", 46);
        for (uint64_t i = 0; i < pairs; i++) {
            word pair = items(list)[i];
            if (!is_pocket_word(pair) || pocket_kind_of(as_pocket(pair)) != KIND_NESTED_ARRAY)
                signal_error(ERR_DOMAIN, 0, 0, "oo_event", 50);
            if (pocket_rank(as_pocket(pair)) != 1) signal_error(ERR_RANK, 0, 0, "oo_event", 51);
            if (pocket_element_count(as_pocket(pair)) != 2) signal_error(ERR_LENGTH, 0, 0, "oo_event", 52);
            for (int k = 0; k < 2; k++) {
                word t = items(pair)[k];
                if (!is_char_simple(t)) signal_error(ERR_DOMAIN, 0, 0, "oo_event", 54);
                if (pocket_rank(as_pocket(t)) != 1) signal_error(ERR_RANK, 0, 0, "oo_event", 55);
            }
        }
    }
    // the parameters as (name type) pairs
    temps_node hp;
    temps_push(&hp, pocket_alloc(ET_NESTED, 1, pairs));
    if (!pairs) items(hp.pocket)[0] = as_word(add_ref(shared_empty_char()));
    for (uint64_t i = 0; i < pairs; i++) items(hp.pocket)[i] = 0;
    for (uint64_t i = 0; i < pairs; i++) {
        pocket* e = pocket_alloc(ET_NESTED, 1, 2);
        word pair = items(items(Rarg.pocket)[3])[i];
        items(as_word(e))[0] = as_word(add_ref(as_pocket(items(pair)[1])));
        items(as_word(e))[1] = as_word(add_ref(as_pocket(items(pair)[0])));
        items(hp.pocket)[i] = as_word(e);
    }
    push_space_frame();
    set_current_space(as_word(space_of_ref(items(Rarg.pocket)[0])));
    pocket* node = lookup_name_array(new_symbol_node, as_pocket(items(Rarg.pocket)[2]));
    if (!is_event(sn_value(node))) {
        release_word(as_word(oo_event_member_make(node)));
        node = lookup_name_array(new_symbol_node, as_pocket(items(Rarg.pocket)[2]));
    }
    // an event of a class is heard from outside its objects
    if (is_oo_space(current_space())) node->flags |= SN_PUBLIC;
    pocket* ev = as_pocket(sn_value(node));
    word old = pword(ev, EV_PARAMETERS);
    pword(ev, EV_PARAMETERS) = hp.pocket;  // the count moves in
    temps_pop(&hp);
    release_word(old);
    pop_space_frame();
    release_register(Rarg);
    release_register(Rslt);
}

// GetAllEvents: one (name (('' '') (name type)…)) item per event of the space.
void get_all_events() {
    push_space_frame();
    set_current_space(as_word(space_of_ref(items(Rarg.pocket)[0])));
    uint64_t n = 0;
    for (pocket* p = symtree_next(nullptr); p; p = symtree_next(p))
        if (sn_class(p) == NC_PROPERTY && is_event(sn_value(p))) n++;
    temps_node hr;
    temps_push(&hr, pocket_alloc(ET_NESTED, 1, n));
    for (uint64_t i = 0; i < (n ? n : 1); i++) items(hr.pocket)[i] = as_word(add_ref(shared_empty_char()));
    uint64_t k = 0;
    // nothing moves the tree's nodes while the items are made: the walk
    // restarts from the k-th event after each allocation
    for (uint64_t target = 0; target < n; target++) {
        pocket* p = symtree_next(nullptr);
        for (uint64_t seen = 0; p; p = symtree_next(p)) {
            if (sn_class(p) != NC_PROPERTY || !is_event(sn_value(p))) continue;
            if (seen++ == target) break;
        }
        if (!p) break;
        temps_node hn, hname, hdesc, hhead;
        temps_push(&hn, add_ref(p));
        temps_push(&hname, symbol_name_vector(p));
        pocket* ev = as_pocket(sn_value(as_pocket(hn.pocket)));
        word params = pword(ev, EV_PARAMETERS);
        uint64_t m = is_pocket_word(params) ? pocket_element_count(as_pocket(params)) : 0;
        temps_push(&hhead, pocket_alloc(ET_NESTED, 1, 2));
        items(hhead.pocket)[0] = as_word(add_ref(shared_empty_char()));
        items(hhead.pocket)[1] = as_word(add_ref(shared_empty_char()));
        temps_push(&hdesc, pocket_alloc(ET_NESTED, 1, m + 1));
        items(hdesc.pocket)[0] = as_word(add_ref(as_pocket(hhead.pocket)));
        ev = as_pocket(sn_value(as_pocket(hn.pocket)));
        params = pword(ev, EV_PARAMETERS);
        for (uint64_t j = 0; j < m; j++) items(hdesc.pocket)[j + 1] = as_word(add_ref(as_pocket(items(params)[j])));
        pocket* item = pocket_alloc(ET_NESTED, 1, 2);
        items(as_word(item))[0] = as_word(add_ref(as_pocket(hname.pocket)));
        items(as_word(item))[1] = as_word(add_ref(as_pocket(hdesc.pocket)));
        word* cell = &items(hr.pocket)[k++];
        release_word(*cell);
        *cell = as_word(item);
        temps_release_above(&hn);
        temps_pop(&hn);
        release_word(hn.pocket);
    }
    if (!n) {
        // no events: the empty list's prototype is an item of an empty name
        // and a description of one item, two empty texts
        temps_node hhead, hdesc;
        temps_push(&hhead, pocket_alloc(ET_NESTED, 1, 2));
        items(hhead.pocket)[0] = as_word(add_ref(shared_empty_char()));
        items(hhead.pocket)[1] = as_word(add_ref(shared_empty_char()));
        temps_push(&hdesc, pocket_alloc(ET_NESTED, 1, 1));
        items(hdesc.pocket)[0] = as_word(add_ref(as_pocket(hhead.pocket)));
        pocket* item = pocket_alloc(ET_NESTED, 1, 2);
        items(as_word(item))[0] = as_word(add_ref(shared_empty_char()));
        items(as_word(item))[1] = as_word(add_ref(as_pocket(hdesc.pocket)));
        word* cell = &items(hr.pocket)[0];
        release_word(*cell);
        *cell = as_word(item);
        temps_pop(&hdesc);
        release_word(hdesc.pocket);
        temps_pop(&hhead);
        release_word(hhead.pocket);
    }
    temps_pop(&hr);
    pop_space_frame();
    release_register(Rarg);
    release_register(Rslt);
    Rslt.pocket = hr.pocket;
}

}  // namespace

bool oo_is_event_value(word v) { return is_event(v); }

// The name's node becomes an event member, whatever it held before. The
// placeholder's allocation may move the node: the one returned is current,
// with a count for the caller.
pocket* oo_event_member_make(pocket* node) {
    temps_node hn;
    temps_push(&hn, add_ref(node));
    pocket* ev = alloc_ref_pocket(EVENT_WORDS, PH_EVENT);
    node = as_pocket(hn.pocket);
    word old = sn_value(node);
    sn_value(node) = as_word(ev);
    release_word(old);
    sn_set_class(node, NC_PROPERTY);
    temps_pop(&hn);
    return node;
}

word oo_event_handler(word v) {
    // without a handler there is nothing to run
    word h = pword(as_pocket(v), EV_HANDLER);
    if (!is_pocket_word(h)) signal_error(ERR_VALUE, 0, 0, "oo_event", 97);
    return h;
}

void oo_event_set_handler(pocket* node, word fn) {
    // the one event record serves every object that reaches it
    store_counted(&pword(as_pocket(sn_value(node)), EV_HANDLER), fn);
}

void quad_nq_monadic() {
    word v = Rarg.pocket;
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY || pocket_rank(as_pocket(v)) != 1 ||
        pocket_element_count(as_pocket(v)) < 2)
        signal_error(ERR_NONCE, 0, 0, "oo_event", 20);
    pocket* ns = space_of_ref(items(v)[0]);
    int request = request_of(items(v)[1]);
    // requests on windows and other requests are the window layer's
    if (!ns || !is_namespace_pocket(ns) || (request != 547 && request != 548))
        signal_error(ERR_NONCE, 0, 0, "oo_event", 25);
    uint64_t n = pocket_element_count(as_pocket(v));
    if (request == 547) {
        if (n < 3) signal_error(ERR_LENGTH, 0, 0, "oo_event", 28);
        set_event_info(n);
    } else {
        get_all_events();
    }
}

void quad_nq_dyadic() { signal_error(ERR_NONCE, 0, 0, "oo_event", 35); }
