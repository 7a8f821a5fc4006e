// The handles NetClient, NetType and NetControl objects hold, kept beside
// the object table by object number and serial; NetClient objects made for
// .NET objects; how a reference to one is shown; references to dead ones
// turned into ⎕NULL (I-beam 2510); every handle let go when AppDomains go,
// and the AppDomains unloaded when the interpreter ends.
#include "net_objects.h"
#include <cstdlib>
#include <cstring>
#include "net_calls.h"
#include "error.h"
#include "event.h"
#include "names.h"
#include "nspath.h"
#include "oo.h"
#include "net_names.h"
#include "quadav.h"
#include "root.h"
#include "structural.h"
#include "text.h"
#include "../gui/gui_model.h"
#include "host_process.h"

namespace {

constexpr const char* SRC = "dotnet";
constexpr int DEPTH_LIMIT = 128;   // nesting walked by I-beam 2510

struct entry {
    int32_t serial;
    net_handles h;
};
entry* table = nullptr;
int table_size = 0;

bool net_class(int c) { return c == GC_NET_CLIENT || c == GC_NET_TYPE || c == GC_NET_CONTROL; }

word* items_of(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }

pocket* text16(const char16_t* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return utf16_to_char32_array(s, nullptr, 0, n, 0);
}

// The text the bridge gives for a handle, the empty vector when none.
pocket* handle_text(void* h) {
    if (!h) return text16(u"(NULL)");
    temps_node t;
    temps_push(&t, nullptr);
    net_call<void>(net_domain_for(h), NW_OBJECT_DISPLAY, h, static_cast<void*>(nullptr), &t.pocket);
    temps_pop(&t);
    if (is_pocket_word(t.pocket)) return as_pocket(t.pocket);
    return add_ref(shared_empty_char());
}

pocket* ref_display(pocket* ns) {
    int n = gui_object_of_space(ns);
    net_handles* h = net_object_handles(n);
    if (!h) return nullptr;
    void* object = h->object;
    void* aux = h->aux;
    temps_node first;
    temps_push(&first, handle_text(object));
    if (!aux) {
        temps_pop(&first);
        return as_pocket(first.pocket);
    }
    temps_node second;
    temps_push(&second, handle_text(aux));
    temps_node r;
    temps_push(&r, pocket_alloc(ET_NESTED, 1, 3));
    items_of(r.pocket)[0] = second.pocket;
    second.pocket = 0;
    items_of(r.pocket)[1] = as_word(text16(u"⎕CLASS"));
    items_of(r.pocket)[2] = first.pocket;
    first.pocket = 0;
    temps_pop(&r);
    temps_pop(&second);
    temps_pop(&first);
    return as_pocket(r.pocket);
}

bool dead_ref(word v) {
    int n = net_object_number_of(v);
    return n && !net_object_handles(n)->object;
}

// The value with dead references replaced by ⎕NULL (counted).
pocket* without_dead(word v, pocket* null_value, int depth) {
    if (!is_pocket_word(v)) return nullptr;
    if (dead_ref(v)) return add_ref(null_value);
    pocket* a = as_pocket(v);
    if (depth >= DEPTH_LIMIT || pocket_kind_of(a) != KIND_NESTED_ARRAY) return add_ref(a);
    temps_node hv, hn, r;
    temps_push(&hv, add_ref(a));
    temps_push(&hn, add_ref(null_value));
    temps_push(&r, nullptr);
    uint64_t m = pocket_element_count(a), shape[16];
    unsigned rank = pocket_rank(a);
    for (unsigned k = 0; k < rank && k < 16; k++) shape[k] = pocket_shape(a)[k];
    for (uint64_t i = 0; i < m; i++) {
        word it = items_of(hv.pocket)[i];
        pocket* x = without_dead(it, as_pocket(hn.pocket), depth + 1);
        if (!r.pocket && x == as_pocket(items_of(hv.pocket)[i])) {
            as_pocket(items_of(hv.pocket)[i])->ref_count--;
            continue;
        }
        temps_node hx;
        temps_push(&hx, x);
        if (!r.pocket) {
            // the first change: a copy of the items before it
            pocket* c = pocket_alloc_shaped(ET_NESTED, rank, shape);
            r.pocket = as_word(c);
            word* from = items_of(hv.pocket);
            word* to = items_of(r.pocket);
            for (uint64_t k = 0; k < m; k++) to[k] = k < i ? as_word(add_ref(as_pocket(from[k]))) : 0;
            if (!m) to[0] = as_word(add_ref(as_pocket(from[0])));
        }
        temps_pop(&hx);
        items_of(r.pocket)[i] = hx.pocket;
    }
    temps_pop(&r);
    temps_pop(&hn);
    release_slot(&hn.pocket);
    temps_pop(&hv);
    if (!r.pocket) return as_pocket(hv.pocket);
    release_slot(&hv.pocket);
    return as_pocket(r.pocket);
}

// The innermost namespace from the current one out that is no NetClient's.
pocket* client_parent_space() {
    for (pocket* p = current_space(); p; p = space_parent(p))
        if (gui_class_of(gui_object_of_space(p)) != GC_NET_CLIENT) return p;
    return root_namespace();
}

}  // namespace

net_handles* net_object_handles(int n) {
    if (n < 2 || !net_class(gui_class_of(n))) return nullptr;
    if (n >= table_size) {
        int size = n + 64;
        auto* t = static_cast<entry*>(realloc(table, sizeof(entry) * size_t(size)));
        if (!t) return nullptr;
        memset(t + table_size, 0, sizeof(entry) * size_t(size - table_size));
        table = t;
        table_size = size;
    }
    entry& e = table[n];
    int32_t serial = gui_head(n)[H_SERIAL];
    if (e.serial != serial) e = entry{serial, {}};
    return &e.h;
}

bool gui_object_is_net(int n) { return net_object_handles(n) != nullptr; }

int net_object_number_of(word v) {
    if (!is_pocket_word(v) || !is_space_value(v)) return 0;
    pocket* ns = space_of_ref(v);
    if (!ns || !is_namespace_pocket(ns)) return 0;
    int n = gui_object_of_space(ns);
    return gui_object_is_net(n) ? n : 0;
}

namespace {

// A new NetClient object's namespace (counted) into out; its number.
int make_client(temps_node* out) {
    temps_node hp, ph;
    temps_push(&hp, add_ref(client_parent_space()));
    push_space_frame();
    set_current_space(hp.pocket);
    out->pocket = as_word(new_namespace(nullptr));
    temps_push(&ph, pocket_alloc(ET_NESTED, 1, 0));
    items_of(ph.pocket)[0] = as_word(add_ref(shared_empty_numeric()));
    oo_gui.create(as_pocket(out->pocket), GC_NET_CLIENT, ph.pocket, as_pocket(hp.pocket));
    pop_space_frame();
    temps_pop(&ph);
    release_slot(&ph.pocket);
    temps_pop(&hp);
    release_slot(&hp.pocket);
    return gui_object_of_space(as_pocket(out->pocket));
}

}  // namespace

int net_client_for_object(void* handle, void* aux, word* out) {
    temps_node hn;
    temps_push(&hn, nullptr);
    int n = make_client(&hn);
    temps_pop(&hn);
    net_handles* h = net_object_handles(n);
    if (!h) {
        release_slot(&hn.pocket);
        return 0;
    }
    h->object = handle;
    h->aux = aux;
    if (aux) ns_flags(as_pocket(hn.pocket)) |= 0x40000;   // not found again by its object
    *out = hn.pocket;
    return n;
}

int net_find_object_space(void* handle, word* out) {
    for (int n = 2; n < gui_object_limit(); n++) {
        net_handles* h = net_object_handles(n);
        if (!h || !h->object) continue;
        pocket* ns = gui_space_of_object(n);
        if (!ns || (ns_flags(ns) & 0x40000)) continue;
        void* object = h->object;
        if (object != handle && !net_call<uintptr_t>(net_domain_for(object), NW_SAME_OBJECT, object, handle)) continue;
        ns = gui_space_of_object(n);
        if (!ns) continue;
        *out = as_word(add_ref(ns));
        return n;
    }
    return 0;
}

void net_handles_walk(bool release) {
    for (int n = 2; n < table_size && n < gui_object_limit(); n++) {
        net_handles* h = net_object_handles(n);
        if (!h) continue;
        void* held[4] = {h->object, h->aux, h->sink, h->class_type};
        *h = net_handles{};
        if (release && net_library_loaded())
            for (void* x : held) net_release_handle(x);
    }
}

void net_handles_release_domain(int32_t domain) {
    for (int n = 2; n < table_size && n < gui_object_limit(); n++) {
        for (int k = 0; k < 4; k++) {
            // the slot is found afresh each time: nothing is kept across a call
            net_handles* h = net_object_handles(n);
            if (!h) break;
            void** slot = k == 0 ? &h->object : k == 1 ? &h->aux : k == 2 ? &h->sink : &h->class_type;
            void* x = *slot;
            if (!x || net_domain_number(net_handle_domain(x)) != domain) continue;
            *slot = nullptr;
            net_release_handle(x);
        }
    }
}

void net_status(int32_t status, int line) {
    if (status) signal_error(int(status), 0, 0, SRC, line);
}

void net_dead_refs_to_null() {
    release_register(Rslt);
    quad_null();
    temps_node hn;
    temps_push(&hn, as_pocket(Rslt.pocket));
    Rslt.pocket = 0;
    pocket* r = without_dead(Rarg.pocket, as_pocket(hn.pocket), 0);
    temps_pop(&hn);
    release_slot(&hn.pocket);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

namespace {

event_hook_fn previous_hook = nullptr;
bool tearing_down = false;   // handles are forgotten, not released, meanwhile

// The interpreter ends: the assembly built for the workspace goes, then the
// AppDomains, unless a teardown is already under way.
void teardown() {
    net_release_active_assembly();
    if (tearing_down) return;
    tearing_down = true;
    net_unload_domains();
    tearing_down = false;
}

// A workspace cleared or loaded holds none of the bridge's objects of the
// one it replaced: their handles are forgotten, nothing is called.
void net_event_hook(uint32_t event) {
    if (previous_hook) previous_hook(event);
    // a host process that loaded the interpreter owns the bridge's end
    if (event == EVENT_ENDING && net_library_loaded() && !in_host_process) teardown();
    if (event == EVENT_NEW_WORKSPACE || event == EVENT_WORKSPACE_CONVERTED) {
        for (int n = 0; n < table_size; n++) table[n] = entry{};
    }
    // a loaded workspace brings the ⎕EXCEPTION it was saved with: gone too
    if (event == EVENT_NEW_WORKSPACE || event == EVENT_WORKSPACE_CONVERTED) net_exception_forget();
}

}  // namespace

void net_objects_install() {
    net_ref_display_hook = ref_display;
    event_hook_chain(EH_DOTNET, net_event_hook, &previous_hook);
}
