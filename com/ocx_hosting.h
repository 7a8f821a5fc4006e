// Hosting registered controls in forms: the OCXClass record that stands for
// a control's class, the OCXControl created from it, the in-place container
// interfaces the control talks to, and the control's properties by name.
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"
#include "../platform/windows/winapi.h"
#include "com_iface.h"
#include "ole_client.h"
#include "pocket.h"

struct RECT;

constexpr int GC_OCXCLASS_CODE = 58, GC_OCXCONTROL_CODE = 59;
// Message numbers of the refusals.
constexpr int OCX_MSG_BAD_CLSID = 372, OCX_MSG_NO_CLSID = 373, OCX_MSG_NO_FACTORY = 374, OCX_MSG_NO_DISPATCH = 377,
              OCX_MSG_NOT_CREATED = 379;
// Verbs the container asks for.
constexpr int32_t OLEIVERB_SHOW = -1, OLEIVERB_INPLACEACTIVATE = -5, OLEIVERB_PROPERTIES = -7;
constexpr uint32_t OLEMISC_SETCLIENTSITEFIRST = 0x20000, OLEMISC_INVISIBLE_AT_RUN_TIME = 0x400;

// ---- the class (ocx_class.cpp) ----
// The class identifier from the object's ClassID, else its ClassName (written
// back into ClassID); 0 or 372/373.
int ocx_resolve_clsid(int32_t n, CLSID* out);
// Null when ClassID is empty or no class identifier.
CLSID* ocx_class_id_of_object(int32_t n, CLSID* out);
// The class record of OCXClass n; *out is handed out at once (release it on
// failure with ocx_class_record_release). 0 or 372/373/374.
int ocx_class_create(int32_t n, ole_client_record** out);
void ocx_class_record_release(ole_client_record* r);
// The record of OCXClass n (not counted), or null.
ole_client_record* ocx_class_record(int32_t n);
// Drops the class object's reference to its record.
void ocx_class_release(int32_t n);
// ToolboxBitmap of an OCXClass (an OCXControl answers for its class).
pocket* ocx_tool_bitmap(int32_t n);

// ---- the control (ocx_control.cpp) ----
// Creates the control of OCXControl n from its class record: 0, 377 or 379.
int ocx_control_create(int32_t n, ole_client_record* cls);
void ocx_attach_client_site(int32_t n, uint32_t misc_status);
void ocx_read_control_info(int32_t n);
void ocx_run_and_show(int32_t n);
void ocx_set_host_names(int32_t n);
void ocx_do_verb(int32_t n, int32_t verb);
// The ShowProperties method: a failed verb is shown in a box.
void ocx_show_property_sheet(int32_t n);
// VerbList: a vector of verb names; null when there is no enumerator.
pocket* ocx_verb_list(int32_t n);
uintptr_t ocx_container_window(int32_t n);
uintptr_t ocx_control_window(int32_t n);
// The control's window takes ocx_control_window_proc, the old procedure
// kept in the site and the site on the window; false when it has no window.
bool ocx_subclass_control_window(int32_t n);
LRESULT ocx_control_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
// The site goes: the window it subclassed (if still there) gets its own procedure back.
struct ocx_site;
void ocx_unsubclass_control_window(ocx_site* s);
void ocx_set_extent(int32_t n, const RECT& r, bool store);
void ocx_reapply_extent(int32_t n);
// The control stands at r now (it moved itself): the object follows.
void ocx_rect_taken(int32_t n, const RECT& r);
// The object's rectangle in its parent's pixels.
void ocx_object_rect(int32_t n, RECT* out);
void ocx_send_mnemonic(int32_t n, uint32_t key);
// The OCXClass object n's control was made from; 0 when none.
int32_t ocx_class_object(int32_t n);
// The class record control n was made from; null when none.
ole_client_record* ocx_control_class_record(int32_t n);
// The rectangle last given to the control (ole_rect).
bool ocx_stored_rect(int32_t n, RECT* out);

// ---- the view, class verbs and placing (ocx_view.cpp) ----
// Draws the control's view into dc at the object's rectangle.
void ocx_draw(int32_t n, uintptr_t dc);
// The class's registered verb names in number order; null when it has none registered.
pocket* ocx_class_verb_list(const CLSID& clsid);
bool ocx_is_object_dispatch(int32_t n, IDispatch* d);
void ocx_view_install();

// ---- ambient values (ocx_ambient.cpp) ----
struct ocx_font_desc {
    char16_t face[256];
    int64_t size_cy;   // points × 10000
    int16_t weight;
    int16_t charset;
    bool italic, underline, strike;
};
uint32_t ocx_ambient_fore_colour(int32_t n);
uint32_t ocx_ambient_back_colour(int32_t n);
void ocx_ambient_font(int32_t n, ocx_font_desc* out);
LCID ocx_object_locale(int32_t n);
void ocx_ambient_font_changed(int32_t n);
void ocx_ambient_colour_changed(int32_t n, bool fore);
// A click on hosted control n: it is activated in place with its own user interface.
void ocx_ui_activate(int32_t n);
// The site's font object (an IFontDisp, not counted) for object n's
// ambient font, made again only when that font changed; null when none is made.
IUnknown* ocx_ambient_font_object(int32_t n);
// The site of n goes: its font object with it.
void ocx_ambient_font_drop(int32_t n);

// ---- properties by name (ocx_props.cpp) ----
// The value is left in the value register; false when the name is no member.
bool ocx_get_property(int32_t n, const char16_t* name);
// The value is taken from Rarg; false when the put failed.
bool ocx_set_property(int32_t n, const char16_t* name);
// Settings given before the control existed: kept per object in order.
void ocx_pending_add(int32_t n, word name, word value);
int ocx_apply_pending_properties(int32_t n);
void ocx_pending_drop(int32_t n);
// Number 0 holds the settings of an object not yet made.
void ocx_pending_move(int32_t from, int32_t to);
// A new ⎕WC begins: the waiting settings of an earlier one count no more (allocates nothing).
void ocx_pending_reset();

// ---- in-place container interfaces (ocx_inplace.cpp) ----
com_iface* inplace_frame_new(int32_t object_number);
com_iface* inplace_site_new(int32_t object_number);
com_iface* inplace_ui_window_new(int32_t object_number);
com_iface* simple_frame_site_new(int32_t object_number);

void ocx_class_install();
void ocx_control_install();
void ocx_classes_forget();
void ocx_controls_forget();
void ocx_hosting_install();
