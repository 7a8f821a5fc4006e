// The interface objects an exported control offers its container (and the
// one a control site offers its control), each made for one object number.
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"
#include "../platform/gdi/gdi.h"
#include "com_iface.h"
#include "pocket.h"

// IOleObject: the single advise sink Advise gave, counted.
struct ole_object_iface {
    com_iface head;
    IUnknown* advise_sink;
};
com_iface* object_iface_new(int32_t n);
com_iface* control_iface_new(int32_t n);
// The site's IOleContainer, answering with the site's shared IUnknown.
com_iface* container_iface_new(int32_t n);
com_iface* inplace_object_new(int32_t n);
com_iface* inplace_active_object_new(int32_t n);
com_iface* class_info_new(int32_t n);

// IViewObject2: the container's advise sink and what it asked for.
struct view_object {
    com_iface head;
    uint32_t advise_aspects;
    uint32_t advise_flags;
    IUnknown* advise_sink;
};
view_object* view_object_new(int32_t n);
// The view's sink told of a change of aspect 1 (nothing for another object).
void view_object_changed(com_iface* p);

// IDataObject: the OLE data advise holder, made on first need.
struct IDataAdviseHolder;
struct control_data_object {
    com_iface head;
    IDataAdviseHolder* advise_holder;
};
control_data_object* control_data_object_new(int32_t n);
void control_data_object_changed(com_iface* p);

com_iface* persist_storage_new(int32_t n);
com_iface* persist_stream_new(int32_t n);
com_iface* persist_property_bag_new(int32_t n);

// The site's IDispatch: the ambient properties, and the events a control fires.
struct ambient_dispatch {
    com_iface head;
    IID event_iid;
};
ambient_dispatch* com_iface_new_idispatch(int32_t n);

// Drops what the control's interface objects hold of the container's
// (advise sinks and holders) before the array goes.
void activex_interfaces_let_go(int n);
// Entries of the server's array an ActiveXControl adds to an OLEServer's.
void activex_add_interfaces(int n);

// The state value read from a container's stream becomes the object's state.
void server_load_state(int n, word* slot);
void persist_install();

// Makes ActiveXControl objects creatable; after the OLEServer's and the server events' installs.
void activex_install();

// The nearest ActiveXControl at or above object n (a live instance only), 0 when none.
int activex_control_of(int n);
int activex_live_control_of(int n);
// AmbientChanged posted to the containers inside n, or to n itself when none took it.
int activex_notify_ambient(int n, int32_t dispid);
// A change the container announced, taken by n's children and then n: forms
// take their colours again, windows their fonts. 1.
int activex_ambient_changed(int n, int32_t dispid);
void activex_ambient_install();
// The container's font for the objects inside the live control around n
// that have none of their own (kept with the control), 0 when it gives none.
HFONT activex_ambient_font(int n);
void activex_ambient_font_drop(int n);
// The container announced a change of its font: the next use asks it again.
void activex_ambient_font_stale(int n);
void activex_ambient_font_install();

// A window inside the control around n was activated: the control becomes
// the active object of its container and UI active.
void activex_activate_for(int n);
// The OLEServer, ActiveXControl or NetType object behind a namespace, or
// behind the namespace a variable refers to (else the current one) for a
// variable or function node; 0 when none.
int exportable_object_of_space(pocket* ns);
int exportable_object_of_name(pocket* node);
void activex_containment_install();

// A new ActiveXContainer under control n, its namespace named Container in
// the control's; its object number, 0 when none is made.
int activex_container_object(int n);
// Whether container k holds its control's current site record (taken again first unless refresh).
bool activex_container_current(int k, bool refresh);
IUnknown** activex_container_site(int k);

// The ambient colour of the container around object n (an ActiveXContainer,
// or an object inside a live control): shared, overwritten by the next call;
// black fore and white back when the container does not say. Null without a site.
struct ambient_colour_record {
    uint8_t flag, red, green, blue;
};
ambient_colour_record* ole_ambient_colour(int n, bool fore);
