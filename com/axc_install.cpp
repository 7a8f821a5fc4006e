// ActiveXControl objects in the object model: the OLEServer's identity and
// methods, with the control's own set-up, interface objects and tear-down,
// and the result 4 ⎕NQ of one of its exported events gives.
#include <cstring>

#include "error.h"
#include "axc_ambient.h"
#include "axc_control.h"
#include "axc_objects.h"
#include "ole_server.h"
#include "server_objects.h"
#include "names.h"
#include "root.h"
#include "../gui/gui_class_hooks.h"
#include "../gui/gui_model.h"

// Makes ActiveXControl behave as an OLEServer with additions. activex_install copies the server's
// class row, replaces four entries and puts its own functions in front of the event, release and
// set-up hooks, keeping the earlier ones to call on. Creation or a late set-up makes the server
// part and then fills the empty places of the interface array; destruction and release drop what
// those interfaces hold of the container's. For events, the result is built from the message after
// the earlier hook has run.
extern bool (*nq_server_event_hook)(bool wanted);   // quad_nq.cpp
extern LRESULT (*gui_ambient_invoke_hook)(WPARAM wp, LPARAM lp);   // wndproc_root.cpp
void view_object_let_go(com_iface* p);
void control_data_object_let_go(com_iface* p);

namespace {

// The address of this row is what gets registered, so it must outlive every use of the class;
// activex_install also compares against it to see whether it has already run.
gui_class_hook control_row;
const gui_class_hook* server_row = nullptr;
bool (*fire_before)(bool wanted) = nullptr;
void (*release_before)(int n, server_part* part) = nullptr;
void (*setup_before)(int n, server_part* part) = nullptr;
bool setting_up = false;

void let_go_of(server_interface_array* a) {
    if (!a) return;
    // The hook runs only while a sink is held and clears it, so a second pass through here skips
    // this step.
    if (com_iface* o = a->own[SV_OLE_OBJECT]) {
        auto* ob = reinterpret_cast<ole_object_iface*>(o);
        if (o->release_hook && ob->advise_sink) o->release_hook(o);
    }
    view_object_let_go(a->own[SV_VIEW_OBJECT]);
    control_data_object_let_go(a->own[SV_DATA_OBJECT]);
}

// ToolboxBitmap names a Bitmap: a reference or a name, checked as given.
void stage(int id, word value) {
    constexpr int PID_TOOLBOX_BITMAP = 327;
    if (id == PID_TOOLBOX_BITMAP) {
        pocket* p = is_pocket_word(value) ? as_pocket(value) : nullptr;
        bool reference = p && (pocket_kind_of(p) == KIND_INTERP_RECORD || pocket_kind_of(p) == KIND_PLACEHOLDER);
        bool name = p && gui_is_text(value) && pocket_rank(p) <= 1;
        if (!reference && !name) signal_error(ERR_DOMAIN, 0, 0, "activex", __LINE__);
        return;
    }
    if (server_row && server_row->stage) server_row->stage(id, value);
}

// The run mode is set before the server's own creation step runs. The interfaces come last,
// because they are stored in the array of a server part that must exist by then.
void created(int n) {
    if (server_part* sp = ole_server_part(n)) sp->run_mode = RUN_MULTI_USE;
    if (server_row && server_row->created) server_row->created(n);
    if (activex_create_server_part(n)) activex_add_interfaces(n);
}

// The order matters: sinks and holders are dropped while the interface array can still be found,
// before the control's record and then the server's own state go.
void destroyed(int n) {
    activex_interfaces_let_go(n);
    activex_destroy(n);
    if (server_row && server_row->destroyed) server_row->destroyed(n);
}

// Container reads as the namespace of a new ActiveXContainer.
pocket* get(int n, int id) {
    constexpr int PID_CONTAINER = 320;
    if (id == PID_CONTAINER) {
        int k = activex_container_object(n);
        pocket* ns = k ? gui_space_of_object(k) : nullptr;
        word own = ns ? pword(ns, NS_OWN_REF) : 0;
        return is_pocket_word(own) ? add_ref(as_pocket(own)) : nullptr;
    }
    return server_row && server_row->get ? server_row->get(n, id) : nullptr;
}

// A control whose server part is made late (one a loaded workspace brought,
// whose creation step never ran here) still gets its control's interfaces.
void set_up(int n, server_part* part) {
    if (setup_before) setup_before(n, part);
    // Should making the server part lead back into this hook, the flag stops the inner call from
    // starting a second set-up.
    if (setting_up || gui_class_of(n) != GC_ACTIVEXCONTROL) return;
    setting_up = true;
    if (activex_create_server_part(n)) activex_add_interfaces(n);
    setting_up = false;
}

void released(int n, server_part* part) {
    // The sinks go before the earlier hook is called, since that hook may take the array apart.
    if (part && part->server) let_go_of(part->server->interfaces);
    if (release_before) release_before(n, part);
}

// Item i of the message in the right argument; a scalar comes back as a
// one-item vector of its type. Read again after each allocation: the heap may move.
word message_item(uint64_t i) { return gui_items(Rarg.pocket)[i]; }

// Returns a counted pocket. An item of rank 1 or more is shared, not copied; only a scalar gets a
// new one-item vector.
pocket* as_vector(uint64_t i) {
    word item = message_item(i);
    pocket* p = as_pocket(item);
    if (!is_pocket_word(item) || pocket_rank(p) != 0) return add_ref(p);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        pocket* v = pocket_alloc(ET_NESTED, 1, 1);
        // The allocation may have moved the scalar, so the p from before it is stale and is read
        // again through Rarg.
        p = as_pocket(message_item(i));
        static_cast<word*>(pocket_data(v))[0] = as_word(add_ref(as_pocket(static_cast<word*>(pocket_data(p))[0])));
        return v;
    }
    unsigned type = pocket_type(p);
    pocket* v = pocket_alloc(type, 1, 1);
    p = as_pocket(message_item(i));
    uint32_t bytes = element_type_table[type].bytes;
    // At least a whole 8-byte word is copied: a 2-byte element takes 8 bytes, a 16-byte one takes
    // 16.
    memcpy(pocket_data(v), pocket_data(p), bytes > 8 ? bytes : 8);
    return v;
}

// The message's items from the third on, as they stand after the call.
pocket* event_result(word message) {
    // The first two items are left out: a message of two gives an empty vector, one of three gives
    // a single nested item, and one of five gives a vector of its last three.
    uint64_t k = gui_count(message);
    if (k <= 2) return add_ref(shared_empty_numeric());
    if (k == 3) {
        pocket* one = as_vector(2);
        temps_node held;
        // The temps list keeps the item alive and its address current across the next allocation.
        // Its count then passes to the cell of v, so no add_ref is needed.
        temps_push(&held, one);
        pocket* v = pocket_alloc(ET_NESTED, 1, 1);
        static_cast<word*>(pocket_data(v))[0] = held.pocket;
        temps_pop(&held);
        return v;
    }
    temps_node out;
    temps_push(&out, pocket_alloc(ET_NESTED, 1, k - 2));
    // Each cell first gets a counted zero, so release_slot in the next loop has a real value to
    // release.
    for (uint64_t i = 0; i < k - 2; i++) gui_items(out.pocket)[i] = as_word(add_ref(shared_zero()));
    for (uint64_t i = 2; i < k; i++) {
        word* cell = &gui_items(out.pocket)[i - 2];
        release_slot(cell);
        *cell = as_word(add_ref(as_pocket(gui_items(Rarg.pocket)[i])));
    }
    temps_pop(&out);
    return as_pocket(out.pocket);
}

bool fire(bool wanted) {
    word m = Rarg.pocket;
    // Decided before the earlier hook runs, because the message may change during that call. The
    // element count is tested before item 0 is read.
    bool control = is_pocket_word(m) && pocket_kind_of(as_pocket(m)) == KIND_NESTED_ARRAY &&
                   pocket_element_count(as_pocket(m)) >= 2 &&
                   gui_class_of(gui_object_of_value(gui_items(m)[0])) == GC_ACTIVEXCONTROL;
    if (!fire_before || !fire_before(wanted)) return false;
    if (!control) return true;
    if (!wanted) {
        release_register(Rslt);
        return true;
    }
    // A result the earlier hook left stands; only an empty Rslt is filled from the message.
    if (!Rslt.pocket) Rslt.pocket = as_word(event_result(Rarg.pocket));
    return true;
}

}  // namespace

void activex_add_interfaces(int n) {
    server_interface_array* a = server_of_object(n);
    if (!a) return;
    com_iface** own = a->own;
    // Only empty places are filled, so a repeated call from created or set_up neither leaks nor
    // replaces objects a container may hold, and a place still null is tried again.
    if (!own[SV_OLE_OBJECT]) own[SV_OLE_OBJECT] = object_iface_new(n);
    if (!own[SV_INPLACE_OBJECT]) own[SV_INPLACE_OBJECT] = inplace_object_new(n);
    if (!own[SV_INPLACE_ACTIVE]) own[SV_INPLACE_ACTIVE] = inplace_active_object_new(n);
    if (!own[SV_VIEW_OBJECT]) own[SV_VIEW_OBJECT] = reinterpret_cast<com_iface*>(view_object_new(n));
    if (!own[SV_PERSIST_STREAM]) own[SV_PERSIST_STREAM] = persist_stream_new(n);
    if (!own[SV_PERSIST_STORAGE]) own[SV_PERSIST_STORAGE] = persist_storage_new(n);
    if (!own[SV_CLASS_INFO]) own[SV_CLASS_INFO] = class_info_new(n);
    if (!own[SV_OLE_CONTROL]) own[SV_OLE_CONTROL] = control_iface_new(n);
    if (!own[SV_DATA_OBJECT]) own[SV_DATA_OBJECT] = reinterpret_cast<com_iface*>(control_data_object_new(n));
    if (!own[SV_PROPERTY_BAG]) own[SV_PROPERTY_BAG] = persist_property_bag_new(n);
}

void activex_interfaces_let_go(int n) { let_go_of(server_of_object(n)); }

void activex_install() {
    server_row = gui_class_hook_of(GC_OLESERVER);
    if (server_row && gui_class_hook_of(GC_ACTIVEXCONTROL) != &control_row) {
        control_row = *server_row;
        control_row.stage = stage;
        control_row.created = created;
        control_row.destroyed = destroyed;
        control_row.get = get;
        gui_class_hook_set(GC_ACTIVEXCONTROL, &control_row);
    }
    // The test keeps a second install from storing fire as its own predecessor, which would make
    // it call itself without end. The two hooks below are guarded for the same reason.
    if (nq_server_event_hook != fire) {
        fire_before = nq_server_event_hook;
        nq_server_event_hook = fire;
    }
    if (ole_server_release_hook != released) {
        release_before = ole_server_release_hook;
        ole_server_release_hook = released;
    }
    if (ole_server_setup_hook != set_up) {
        setup_before = ole_server_setup_hook;
        ole_server_setup_hook = set_up;
    }
    gui_ambient_invoke_hook = ambient_invoke_message;
    ambient_interpreter_thread_is_this();
    persist_install();
    activex_ambient_install();
    activex_containment_install();
}
