// The .NET event data that GUI objects of older images carried becomes event
// members of each object's namespace, with their parameters as the events
// declared by ⎕NQ keep them.
#include "oo_upgrade.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "root.h"

int (*gui_take_net_event_data_hook)(int from, temps_node* space, temps_node* data) = nullptr;

namespace {

// An event member as the events' own code lays it out: a placeholder whose
// word 5 holds the (name type) pairs of its parameters.
constexpr unsigned PH_EVENT = 0x0D, EVENT_WORDS = 7, EV_PARAMETERS = 5;
// Words of an old per-event record: the next record, the name, the
// parameters' record (one leading word, the names, then their types).
constexpr int OLD_NEXT = 3, OLD_NAME = 5, OLD_PARAMETERS = 6;

word* items(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }

bool is_text(word w) {
    if (!is_pocket_word(w) || pocket_kind_of(as_pocket(w)) != KIND_SIMPLE_ARRAY) return false;
    unsigned t = pocket_type(as_pocket(w));
    return (t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32) && pocket_rank(as_pocket(w)) <= 1;
}

// A record whose payload (count in word 4) lies inside its block.
uint64_t payload_count(word w) {
    if (!is_pocket_word(w) || pocket_kind_of(as_pocket(w)) != KIND_INTERP_RECORD) return 0;
    pocket* p = as_pocket(w);
    uint64_t len = pocket_block_words(p);
    if (len <= 4) return 0;
    uint64_t n = pword(p, 4);
    return n <= len - 5 ? n : 0;
}

// The (name type) pairs of an old parameters' record, counted.
pocket* parameter_pairs(temps_node* record) {
    uint64_t c = payload_count(record->pocket);
    uint64_t n = c ? (c - 1) / 2 : 0;
    temps_node hp;
    temps_push(&hp, pocket_alloc(ET_NESTED, 1, n));
    if (!n) items(hp.pocket)[0] = as_word(add_ref(shared_empty_char()));
    for (uint64_t i = 0; i < n; i++) items(hp.pocket)[i] = 0;
    for (uint64_t i = 0; i < n; i++) {
        pocket* e = pocket_alloc(ET_NESTED, 1, 2);
        for (int k = 0; k < 2; k++) {
            word v = pword(as_pocket(record->pocket), 5 + 1 + i + (k ? n : 0));
            items(as_word(e))[k] = as_word(add_ref(is_text(v) ? as_pocket(v) : shared_empty_char()));
        }
        items(hp.pocket)[i] = as_word(e);
    }
    temps_pop(&hp);
    return as_pocket(hp.pocket);
}

// The event member named by the text in the current space, made when the
// name holds something else (or nothing); counted for the caller.
pocket* event_node(word name) {
    pocket* node = lookup_name_array(new_symbol_node, as_pocket(name));
    if (oo_is_event_value(sn_value(node))) return add_ref(node);
    node = oo_event_member_make(node);
    // an event of a class is heard from outside its objects
    if (is_oo_space(current_space())) node->flags |= SN_PUBLIC;
    return node;
}

// Each record of the chain in `data` becomes an event of the space.
void events_from(temps_node* space, temps_node* data) {
    push_space_frame();
    set_current_space(space->pocket);
    temps_node he;
    temps_push(&he, is_pocket_word(data->pocket) ? add_ref(as_pocket(data->pocket)) : nullptr);
    // a chain longer than the heap has room for records is a cycle
    uint64_t bound = uint64_t(g_heap.end - g_heap.start) / 3;
    for (uint64_t k = 0; payload_count(he.pocket) >= 2 && k < bound; k++) {
        word name = pword(as_pocket(he.pocket), OLD_NAME);
        if (is_text(name) && pocket_element_count(as_pocket(name))) {
            temps_node hrec, hnode, hpairs;
            temps_push(&hrec, is_pocket_word(pword(as_pocket(he.pocket), OLD_PARAMETERS))
                                  ? add_ref(as_pocket(pword(as_pocket(he.pocket), OLD_PARAMETERS)))
                                  : nullptr);
            temps_push(&hnode, event_node(pword(as_pocket(he.pocket), OLD_NAME)));
            temps_push(&hpairs, parameter_pairs(&hrec));
            pocket* ev = as_pocket(sn_value(as_pocket(hnode.pocket)));
            word old = pword(ev, EV_PARAMETERS);
            pword(ev, EV_PARAMETERS) = hpairs.pocket;   // the count moves in
            temps_pop(&hpairs);
            release_word(old);
            temps_pop(&hnode);
            release_word(hnode.pocket);
            temps_pop(&hrec);
            release_slot(&hrec.pocket);
        }
        word next = pword(as_pocket(he.pocket), OLD_NEXT);
        if (is_pocket_word(next)) add_ref(as_pocket(next));
        word w = he.pocket;
        he.pocket = next;
        release_word(w);
    }
    temps_pop(&he);
    release_slot(&he.pocket);
    pop_space_frame();
}

}  // namespace

void upgrade_net_signatures() {
    if (!gui_take_net_event_data_hook) return;
    for (int n = 0;;) {
        temps_node hs, hd;
        temps_push(&hs, nullptr);
        temps_push(&hd, nullptr);
        n = gui_take_net_event_data_hook(n + 1, &hs, &hd);
        if (n && is_pocket_word(hs.pocket)) events_from(&hs, &hd);
        temps_pop(&hd);
        release_slot(&hd.pocket);
        temps_pop(&hs);
        release_slot(&hs.pocket);
        if (!n) break;
    }
}
