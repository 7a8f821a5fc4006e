// The interpreter's services the bridge library calls back: six interface
// objects, each a static record whose one field is its table of entries;
// every entry gets the object's own address first. Entries not offered
// here answer null.
#include "net_library.h"
#include <pthread.h>
#include "arrutil.h"
#include "elemread.h"
#include "heap.h"
#include "pocket.h"
#include "root.h"
#include "si.h"
#include "status.h"
#include "startup.h"
#include "structural.h"
#include "text.h"
#include "plugin_entries.h"
#include "net_calls.h"
#include "net_objects.h"
#include "names.h"
#include "callin.h"
#include "net_binding.h"
#include "net_metadata_services.h"
#include "../gui/gui_model.h"
#include "../com/variant_convert.h"

namespace {

struct service_object {
    const void* const* table;
};

using self = void*;   // the object's own address, as the library passes it

pthread_mutex_t bridge_lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

uintptr_t not_offered() { return 0; }

// The object wrapper's flags for a value the bridge converts.
constexpr int32_t VARIANT_FROM_BRIDGE_WRAP = 2048;

// ---- host_services ----
uintptr_t status_message(self, int32_t count, const char16_t* text, int32_t flags) {
    if (text) status_write_indented(count, text, uint32_t(flags));
    return 0;
}
void* get_lock(self) { return &bridge_lock; }
uintptr_t hosted_reset(self) { return 0; }
// The objects are static: there is nothing to free.
void release_self(self) {}

// ---- memory_services ----
// Entries 0 to 2 give null instead of signalling: an error inside them ends
// at their own frame, with the temporaries released to its mark.
plugin_error_frame* memory_frames = nullptr;

struct allocation {
    uint64_t a, b, c;
    void* out;
};

void* trapped(void (*body)(void*), allocation* req) {
    req->out = nullptr;
    if (plugin_trapped(&memory_frames, false, body, nullptr, req)) return nullptr;
    return req->out;
}

void* allocate_words(self, uint64_t count) {
    allocation r{count, 0, 0, nullptr};
    return trapped([](void* c) { auto* q = static_cast<allocation*>(c); q->out = getspace(q->a); }, &r);
}
void* allocate_array(self, uint32_t type, uint32_t rank, uint64_t length) {
    allocation r{type, rank, length, nullptr};
    return trapped(
        [](void* c) {
            auto* q = static_cast<allocation*>(c);
            q->out = pocket_alloc(unsigned(q->a), unsigned(q->b), q->c);
        },
        &r);
}
void* allocate_frame(self, uint32_t kind, uint32_t cls, uint64_t count) {
    allocation r{kind, cls, count, nullptr};
    return trapped(
        [](void* c) {
            auto* q = static_cast<allocation*>(c);
            q->out = new_slots_frame(unsigned(q->a), q->b, q->c);
        },
        &r);
}
uintptr_t check_heap(self, int32_t flag) {
    heap_check_all(flag);
    return 0;
}
uintptr_t push_temp(self, temps_node* node) {
    temps_push(node, nullptr);
    return 0;
}
uintptr_t release_temps(self, temps_node* node) {
    temps_release_to_mark(node);
    return 0;
}
uintptr_t pop_temp(self, temps_node* node) {
    g_temps_head = node->link;
    return 1;
}
uintptr_t release_slot_entry(self, word* slot) {
    release_slot(slot);
    return 0;
}
uint64_t element_count(self, pocket* a) {
    if (!a) return 0;
    return pocket_is_array(a) ? pocket_element_count(a) : 1;
}
uintptr_t pick_item(self, word* slot, uint64_t index, word* out) {
    temps_node h;
    temps_push(&h, nullptr);
    array_item_at(&h.pocket, as_pocket(*slot), index);
    temps_pop(&h);
    release_slot(out);
    *out = h.pocket;
    return 0;
}
uintptr_t make_nested(self, word* slot) {
    array_to_pointer_type(slot);
    return 0;
}
uintptr_t bits_to_int16(self, word* slot) {
    pocket* a = as_pocket(*slot);
    unsigned rank = pocket_rank(a);
    temps_node h;
    temps_push(&h, pocket_alloc(ET_INT16, rank, rank ? pocket_shape(a)[0] : 1));
    a = as_pocket(*slot);
    pocket* r = as_pocket(h.pocket);
    for (unsigned k = 1; k < rank; k++) pocket_shape(r)[k] = pocket_shape(a)[k];
    uint64_t n = pocket_element_count(a);
    unsigned t = pocket_type(a);
    const void* from = pocket_data(a);
    int16_t* to = static_cast<int16_t*>(pocket_data(r));
    bool chars = is_simple_char_array(a);
    for (uint64_t i = 0; i < n; i++)
        to[i] = ((chars ? int64_t(element_char(from, t, i)) : element_int(from, t, i)) & 0xFF) != 0;
    temps_pop(&h);
    release_slot(slot);
    *slot = h.pocket;
    return 0;
}
int64_t item_as_integer(self, pocket* a, uint64_t index) {
    if (!a || pocket_kind_of(a) != KIND_SIMPLE_ARRAY || is_simple_char_array(a) ||
        index >= pocket_element_count(a))
        return 0;
    double v = element_double(pocket_data(a), pocket_type(a), index, 0.0);
    unsigned t = pocket_type(a);
    if (t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64)
        return element_int(pocket_data(a), t, index);
    return v == double(int64_t(v)) ? int64_t(v) : 0;
}
pocket* text_from_utf16(self, const char16_t* text, uint64_t count) {
    return utf16_to_char32_array(text, nullptr, 0, count, 0);
}
uintptr_t squeeze(self, pocket* a) {
    if (a) squeeze_array(a);
    return 0;
}
uintptr_t run_deferred_gui(self) {
    if (run_deferred_gui_actions_hook) run_deferred_gui_actions_hook();
    return 0;
}
uintptr_t free_block(self, word* block) {
    heap_free_block(block);
    return 0;
}
uintptr_t simplify(self, word* slot) {
    nested_content_kind(slot);
    return 0;
}
void* workspace_constant(self, uint32_t index) {
    word list = root_slot(RS_CONST_LIST);
    if (index > 14 || !is_pocket_word(list) || index >= pocket_element_count(as_pocket(list))) return nullptr;
    return as_pocket(static_cast<word*>(pocket_data(as_pocket(list)))[index]);
}

// ---- net_services ----
void* namespace_handle(self, pocket* ns) {
    if (!ns) return nullptr;
    int n = gui_object_of_space(ns);
    bool cls = ns_flags(ns) & 0x8;
    if (void* t = net_space_type_handle(ns)) return t;
    net_handles* h = net_object_handles(n);
    if (!h) return nullptr;
    return cls ? h->aux : h->object;
}
int32_t wrap_object(self, void* object, void* aux, word* slot) {
    word ns = 0;
    int n = net_client_for_object(object, aux, &ns);
    if (slot) {
        release_slot(slot);
        *slot = ns;
    } else {
        release_slot(&ns);
    }
    return n;
}
int32_t set_exception(self, void* exception) { return net_exception_store(exception); }
uintptr_t set_object_sink(self, int32_t n, void* sink) {
    if (net_handles* h = net_object_handles(n)) h->sink = sink;
    return 1;
}
void* object_handle_of(self, int32_t n) {
    net_handles* h = net_object_handles(n);
    return h ? h->object : nullptr;
}
int32_t find_object(self, void* object, word* slot) {
    word ns = 0;
    int n = net_find_object_space(object, &ns);
    if (n && slot) {
        release_slot(slot);
        *slot = ns;
    } else if (n) {
        release_slot(&ns);
    }
    return n;
}

// A function run for the bridge, in the AppDomain it calls from.
intptr_t run_function(self, void**, int32_t n, const char16_t* name, word* slot) {
    return net_run_function(n, name, slot);
}
intptr_t run_function_here(self, void**, const char16_t* name, word* slot) { return net_run_function(0, name, slot); }

int32_t start_interpreter(self, void** host) { return net_start_interpreter(host, &bridge_lock); }
// Member names of .NET objects are asked of the bridge at each use: a
// refreshed object has none kept to drop.
uintptr_t refresh_object(self, int32_t) { return 1; }

uintptr_t always_zero() { return 0; }
uintptr_t always_one() { return 1; }
uintptr_t check_heap_quietly(self) {
    heap_check_all(0);
    return 0;
}
// The using handle of an object's namespace, made from its ⎕USING.
void* object_using_handle(self, int32_t n) {
    pocket* ns = gui_space_of_object(n);
    if (!ns) return nullptr;
    temps_node h;
    temps_push(&h, add_ref(ns));
    push_space_frame();
    set_current_space(h.pocket);
    void* r = net_using_handle();
    pop_space_frame();
    temps_pop(&h);
    release_slot(&h.pocket);
    return r;
}
// A namespace's .NET type: a duplicate of a type namespace's handle, else
// the type of its object's value.
void* namespace_type(self, pocket* ns) {
    if (!ns) return nullptr;
    int n = gui_object_of_space(ns);
    if (void* t = net_space_type_handle(ns)) return net_call<void*>(net_handle_domain(t), NW_DUPLICATE, t);
    net_handles* h = net_object_handles(n);
    return h && h->aux ? net_call<void*>(net_domain_for(h->aux), NW_TYPE_OF_OBJECT, h->aux) : nullptr;
}

// A bridge that starts the interpreter with a class; the object number.
int32_t start_with_class(self, void* type, void* aux, const char16_t* domain, const char16_t* assembly,
                         const char16_t* class_name, int64_t kind, int64_t thread, const void* w1, const void* w2,
                         int32_t* result) {
    static net_class_start record;
    record = net_class_start{type, aux, domain, assembly, class_name, kind, thread, {w1, w2}, result};
    return net_start_with_class(&record, &bridge_lock);
}

// A .NET object of an exported class, in the AppDomain of the interface:
// the NetType object made for it.
int32_t bind_type_object(self, void** iface, int32_t n, void* object, void* aux) {
    if (iface && iface[0]) net_state.current_interface = iface;
    return net_class_instance_object(n, object, aux);
}

// A name resolved through ⎕USING: the qualified name put in its place; the
// number of ⎕USING's items.
int32_t using_count(self, word* slot) { return net_using_resolve_name(slot); }
// The .NET type built for the named class, seen from object n.
void* type_for_name(self, int32_t n, const char16_t* name) { return net_find_class_type(n, name); }

// ---- request_services ----
// A request of the bridge's thread goes to the call-in service; its record.
uint8_t* post_request(self, int32_t, int32_t code, const uint8_t* request, uint8_t** out) {
    uint8_t* r = call_in_post(code, request);
    if (out) *out = r;
    return r;
}

// A VARIANT the bridge hands over, as an array in the slot: 0, or the
// error's number with the slot left empty (the error goes no further).
plugin_error_frame* variant_frames = nullptr;
struct variant_request {
    const VARIANT* v;
    word* slot;
};
uintptr_t variant_into_slot(self, const VARIANT* v, word* slot) {
    if (!slot) return ERR_DOMAIN;
    release_slot(slot);
    if (!v) return ERR_DOMAIN;
    variant_request r{v, slot};
    int e = plugin_trapped(
        &variant_frames, false,
        [](void* c) {
            auto* q = static_cast<variant_request*>(c);
            variant_to_array(q->slot, q->v, nullptr, VARIANT_FROM_BRIDGE_WRAP, 0, 0);
        },
        nullptr, &r);
    if (e) release_slot(slot);
    return uintptr_t(e);
}

// The namespace behind a binding, with a reference of its own.
pocket* binding_value(self, int32_t index, int32_t id) {
    pocket* ns = binding_context_space(index, id);
    return ns ? add_ref(ns) : nullptr;
}

template <typename F>
const void* entry(F f) {
    return reinterpret_cast<const void*>(f);
}

const void* const host_table[4] = {entry(status_message), entry(get_lock), entry(hosted_reset), entry(release_self)};
// Entry 10, a value's text, answers null: the value record it would read and
// the two integers it would write are the bridge's, and none is known here.
const void* const memory_table[20] = {
    entry(allocate_words), entry(allocate_array), entry(allocate_frame),   entry(check_heap),
    entry(push_temp),      entry(release_temps),  entry(pop_temp),         entry(release_slot_entry),
    entry(element_count),  entry(pick_item),      entry(not_offered),      entry(make_nested),
    entry(bits_to_int16),  entry(item_as_integer), entry(text_from_utf16), entry(squeeze),
    entry(run_deferred_gui), entry(free_block),   entry(simplify),         entry(workspace_constant)};
// Entry 19, a foreign call request, answers null: the request's form is the
// bridge's and the call-in service's, and this side reads none.
const void* const net_table[23] = {
    entry(namespace_handle), entry(wrap_object), entry(set_exception), entry(run_function), entry(start_with_class),
    entry(bind_type_object), entry(refresh_object), entry(always_zero), entry(check_heap_quietly), entry(run_function_here),
    entry(using_count), entry(set_object_sink), entry(object_handle_of), entry(find_object),
    entry(object_using_handle), entry(type_for_name), entry(always_zero), entry(always_one), entry(start_interpreter),
    entry(not_offered), entry(namespace_type), entry(variant_into_slot), entry(binding_value)};
// The bridge's stub object: two methods that do nothing.
void bridge_stub_method_a() {}
void bridge_stub_method_b() {}
const void* const reserved_table[2] = {entry(bridge_stub_method_a), entry(bridge_stub_method_b)};
const void* const request_table[1] = {entry(post_request)};
const void* const object_table[3] = {entry(net_has_named_item), entry(net_push_named_item), entry(net_named_node)};

const service_object host_services{host_table};
const service_object net_services{net_table};
const service_object memory_services{memory_table};
const service_object reserved_services{reserved_table};
const service_object request_services{request_table};
const service_object object_services{object_table};

}  // namespace

void net_services_fill(bridge_state* s) {
    s->host_services = const_cast<service_object*>(&host_services);
    s->net_services = const_cast<service_object*>(&net_services);
    s->memory_services = const_cast<service_object*>(&memory_services);
    s->reserved_services = const_cast<service_object*>(&reserved_services);
    s->request_services = const_cast<service_object*>(&request_services);
    s->object_services = const_cast<service_object*>(&object_services);
    s->bridge_lock = &bridge_lock;
    // requests the bridge posts from the interpreter's own thread run at once
    call_in_register_own_thread();
}

// The bridge library fetches the interpreter's objects and lock through it:
// into the seven-word record, when given; the host services' address.
extern "C" __attribute__((visibility("default"))) void* Tavrel_GetSTavrel(void** record) {
    if (record) {
        bridge_state s{};
        net_services_fill(&s);
        void* words[7] = {s.host_services, s.net_services,     s.memory_services, s.reserved_services,
                          s.request_services, s.object_services, s.bridge_lock};
        for (int i = 0; i < 7; i++) record[i] = words[i];
    }
    return const_cast<service_object*>(&host_services);
}
