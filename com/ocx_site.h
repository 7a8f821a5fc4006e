// The container's side every OLE object carries: the site interface objects
// offered to the object, the table of the object's own interfaces, the event
// list, and the lookups that find them from a GUI object number.
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"
#include "com_iface.h"

// One event interface an object knows, newest first.
struct event_connection {
    event_connection* next;
    IID iid;
    com_iface* sink;   // null until a sink is made for it
};

// The object's own interfaces, each counted once.
enum : int {
    CT_UNKNOWN = 0, CT_OLE_OBJECT = 1, CT_INPLACE_OBJECT = 2, CT_INPLACE_ACTIVE = 3, CT_VIEW_OBJECT2 = 5,
    CT_PERSIST_STREAM_INIT = 6, CT_CONNECTION_POINTS = 11, CT_DISPATCH = 12, CT_CLASS_INFO = 13,
    CT_OLE_CONTROL = 14, CT_SLOTS = 15
};
struct control_interface_table {
    IUnknown* slots[CT_SLOTS];
};

// The site interface objects, one per interface the container offers, and a spare.
enum : int {
    SI_UNKNOWN = 0, SI_CLIENT_SITE = 1, SI_ADVISE_SINK = 2, SI_ITEM_CONTAINER = 3, SI_INPLACE_SITE = 4,
    SI_INPLACE_UI_WINDOW = 5, SI_INPLACE_FRAME = 6, SI_DISPATCH = 7, SI_CONTROL_SITE = 8,
    SI_SIMPLE_FRAME_SITE = 9, SI_CONTAINER = 10, SI_SLOTS = 12
};
struct site_interface_set {
    com_iface* slots[SI_SLOTS];
};

struct control_info {
    uint32_t size;
    void* accelerators;
    uint16_t accelerator_count;
    uint32_t flags;
};

// A hosted control's site (OCXControl, NetControl).
struct ocx_site {
    site_interface_set* interfaces;
    control_interface_table* control;
    event_connection* events;
    uint32_t misc_status;
    control_info info;
    int32_t object_number;
    void* previous_window_procedure;
};

// ---- making and freeing ----
// Null when the set cannot be had; an object that cannot be made leaves its slot null.
site_interface_set* site_interface_set_new(int32_t object_number);
void site_interface_set_free(site_interface_set* s);
// Slot 0 holds the object's IUnknown: the other slots are asked for.
void ocx_query_control_interfaces(control_interface_table* t);
// A table around an IUnknown (counted here) with the other slots filled; null when short of memory.
control_interface_table* control_interface_table_new(IUnknown* unknown);
void control_interface_table_release(control_interface_table* t);
void ocx_site_free(ocx_site* s);
// The site a hosted control's object keeps (taken over), and its tear-down.
void ocx_site_attach(int32_t object_number, ocx_site* s);
// The site a hosted control's object keeps; null for other objects.
ocx_site* ocx_hosted_site(int32_t object_number);
void ocx_site_destroy(int32_t object_number);

// ---- the site IUnknown ----
HRESULT site_query_interface(com_iface* p, const IID& iid, void** out);
ULONG site_add_ref(com_iface* p);
ULONG site_release(com_iface* p);
// For objects that own themselves: freed when the count comes to 0.
ULONG iface_release_free(com_iface* p);

// ---- lookups by object number (null, or the answer shown, for other classes) ----
control_interface_table* ocx_site_record(int32_t n);
site_interface_set* ocx_object_site(int32_t n);
IDispatch* ocx_dispatch_record(int32_t n);
event_connection** ocx_event_list(int32_t n);
uint32_t ocx_misc_status(int32_t n);
bool ocx_acts_like_label(int32_t n);
bool ocx_takes_focus(int32_t n);
bool ocx_visible_at_run_time(int32_t n);

// ---- keys (ocx_accelerators.cpp) ----
struct MSG;
// 1 when the in-place object of the OCXControl or NetControl the message's
// window belongs to (the first object found from it up through its parents)
// translated it.
int ocx_translate_accel(const MSG* m);
// Offers the pump's keys to hosted controls first.
void ocx_accelerators_install();
