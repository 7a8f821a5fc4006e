// Brackets on a member of a .NET object: obj.Item[I;J] calls the member's
// indexer once per combination of the indices, in row-major order, with one
// index value per axis (plus the value's element when storing); obj[I;J]
// calls the object's default indexer (no member named) the same way.
#include "net_objects.h"
#include <cstring>
#include "net_calls.h"
#include "error.h"
#include "extindex.h"
#include "names.h"
#include "oo.h"
#include "../gui/gui_model.h"

namespace {

constexpr const char* SRC = "dotnet";
constexpr uint64_t NAME_UNITS = 256;
constexpr int NW_INVOKE_REQUEST = 28;

struct indexer_call {
    int n;
    void* member;
    int32_t assign;
};

// One combination: the node holds the index values (and the value) on the
// way in and the element the indexer answers on the way out.
void net_indexer(word* args, void* user, word* out) {
    auto* c = static_cast<indexer_call*>(user);
    net_handles* h = net_object_handles(c->n);
    // the object may have gone inside an earlier call
    if (!h || !h->object) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
    void* object = h->object;
    temps_node v;
    temps_push(&v, add_ref(as_pocket(*args)));
    uint64_t answered = 0;
    int32_t status = int32_t(net_call<uintptr_t>(net_domain_for(object, c->member), NW_INVOKE_REQUEST, object,
                                                 c->member, &v, c->assign, &answered));
    temps_pop(&v);
    if (status || c->assign || !answered) {
        release_slot(&v.pocket);
        net_status(status, __LINE__);
        if (!c->assign) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
        return;
    }
    if (!is_pocket_word(v.pocket)) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
    *out = v.pocket;
}

// The member's handle when it is a property of the object, else null.
void* indexed_property(int n, pocket* node) {
    char16_t name[NAME_UNITS];
    net_node_text(node, name, NAME_UNITS);
    void* m = nullptr;
    if (net_member_lookup(n, name, &m) == NET_MEMBER_PROPERTY) return m;
    net_release_handle(m);
    return nullptr;
}

// Walks the items (origin, given-axes mask, indices) through the indexer:
// reads when value is 0, else stores it. .NET indexers take no elided axis.
word indexed_walk(indexer_call* c, word items, word value) {
    word* parts = gui_items(items);
    pocket* mask = as_pocket(parts[1]);
    uint64_t axes = pocket_element_count(mask);
    uint8_t given[8] = {};
    memcpy(given, pocket_data(mask), (axes + 7) / 8 > sizeof given ? sizeof given : (axes + 7) / 8);
    temps_node out;
    temps_push(&out, nullptr);
    external_indexed_access(&out.pocket, parts[2], given, false, value, net_indexer, c);
    temps_pop(&out);
    return out.pocket;
}

// The member handle is let go however the walk ends.
struct member_guard {
    indexer_call* c;
    error_hook_fn previous;
    member_guard* outer;   // the walk this one runs inside, if any
};
member_guard* guard = nullptr;

void release_on_error(uint32_t code) {
    member_guard* g = guard;
    guard = g->outer;
    one_shot_error_hook = g->previous;
    net_release_handle(g->c->member);
    if (one_shot_error_hook) {
        error_hook_fn next = one_shot_error_hook;
        one_shot_error_hook = nullptr;
        next(code);
    }
}

word guarded_walk(indexer_call* c, word items, word value) {
    member_guard g{c, one_shot_error_hook, guard};
    guard = &g;
    one_shot_error_hook = release_on_error;
    word r = indexed_walk(c, items, value);
    one_shot_error_hook = g.previous;
    guard = g.outer;
    net_release_handle(c->member);
    return r;
}

}  // namespace

pocket* net_member_index(pocket*, int n, pocket* node, word items) {
    indexer_call c{n, indexed_property(n, node), 0};
    if (!c.member) return nullptr;
    return as_pocket(guarded_walk(&c, items, 0));
}

// obj[I]: the bridge's indexer of the object itself.
pocket* net_default_index(pocket* ns, word items) {
    int n = gui_object_of_space(ns);
    net_handles* h = net_object_handles(n);
    if (!h || !h->object) return nullptr;
    indexer_call c{n, nullptr, 0};
    return as_pocket(guarded_walk(&c, items, 0));
}

// obj[I]←v: stored through the object's own indexer.
bool net_default_index_set(pocket* ns, word items) {
    int n = gui_object_of_space(ns);
    net_handles* h = net_object_handles(n);
    if (!h || !h->object) return false;
    if (!items) return true;
    indexer_call c{n, nullptr, 1};
    word out = guarded_walk(&c, items, Rarg.pocket);
    release_slot(&out);
    return true;
}

bool net_member_index_set(pocket*, int n, pocket* node, word items) {
    indexer_call c{n, indexed_property(n, node), 1};
    if (!c.member) return false;
    if (!items) {
        net_release_handle(c.member);
        return true;
    }
    word out = guarded_walk(&c, items, Rarg.pocket);
    release_slot(&out);
    return true;
}

void net_indexers_install() {
    oo_outside_default_index = net_default_index;
    oo_outside_default_index_set = net_default_index_set;
}
