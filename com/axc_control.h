// ActiveXControl objects towards their container: the container's
// interfaces they hold, the activation verbs, in-place and UI activity, the
// four extents and their link to the window, and the view notifications.
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"
#include "../platform/gdi/gdi.h"
#include "../platform/gdi/gdi_enhmetafile.h"
#include "../platform/windows/winapi.h"
#include "com_iface.h"

struct SIZEL_ {
    int32_t cx, cy;
};

constexpr uint32_t SERVER_INPLACE_ACTIVE = 2;   // server_flags bit beside SERVER_IS_INSTANCE and SERVER_UI_ACTIVE
constexpr HRESULT DV_E_DVASPECT = HRESULT(0x8004006B), DV_E_TYMED = HRESULT(0x80040069),
                  DV_E_FORMATETC = HRESULT(0x80040064), OLE_E_NOCONNECTION = HRESULT(0x80040004),
                  OLE_E_ADVISENOTSUPPORTED = HRESULT(0x80040003);
constexpr int32_t OLEIVERB_PRIMARY = 0, OLEIVERB_SHOW = -1, OLEIVERB_OPEN = -2, OLEIVERB_HIDE = -3,
                  OLEIVERB_UIACTIVATE = -4, OLEIVERB_INPLACEACTIVATE = -5, OLEIVERB_PROPERTIES = -7;
constexpr int32_t NO_POSITION = INT32_MIN;   // a rectangle's left edge that stands for no position

// What an ActiveXControl keeps beside its server part.
struct activex_record {
    int32_t serial;
    bool server_made;             // the server part is set up: extents follow the window
    SIZEL_ extents[4];            // HIMETRIC, for aspects 1, 2, 4 and 8
    HWND container_window;        // a live instance's parent given by its container
    IUnknown* site[12];           // the container's interfaces, each counted
    char16_t* application_name;   // SetHostNames' copies, at most 255 units
    char16_t* document_name;
};

// The record of ActiveXControl n (made on first use), or null for any other object.
activex_record* activex_record_of(int n);
bool is_activex_control(int n);
// Set-up of the server part: 1, or 0 when refused (unnamed: a Status line).
int activex_create_server_part(int n);
void activex_destroy(int n);
void activex_destroy_window(int n);
void activex_set_client_site(int n, IUnknown* site);
void activex_set_host_names(int n, const char16_t* application, const char16_t* document);
HRESULT activex_do_verb(int n, int32_t verb, HWND container, const RECT* position);
HRESULT activex_show(int n, HWND container, const RECT* position);
int activex_hide(int n);
void activex_set_active_object(int n, bool on);
void activex_set_ui_active(int n, bool on);
void activex_set_inplace_active(int n, bool on);
// The extent slot of an aspect (1, 2, 4 or 8), else null.
SIZEL_* activex_extent_slot(int n, uint32_t aspect);
// DV_E_DVASPECT for any other aspect, touching nothing.
HRESULT activex_get_extent(int n, uint32_t aspect, SIZEL_* out);
// E_FAIL before set-up; the view is told either way.
HRESULT activex_set_extent(int n, uint32_t aspect, const SIZEL_* size);
void activex_apply_extent(int n, uint32_t aspect);
void activex_extent_from_size(int n);
void activex_set_position(int n, const RECT& r);
HWND activex_container_window(int n);
IUnknown** activex_site_record(int n);
void activex_view_changed(int n);
// The control drawn through its view object into a new enhanced metafile
// framed by its content extent and described "Tavrel APL"; 0 when none is made.
HENHMETAFILE activex_metafile(int n);
HRESULT activex_translate_accelerator(int n, const MSG* m);
bool activex_is_instance(int n);
bool activex_is_live_form(int n);
uint32_t activex_flags(int n);
// The window procedure's own steps: focus and showing reported to the site.
void activex_window_message(int n, unsigned message, WPARAM w);
// Pixels of a HIMETRIC length and back, by the screen's pixels per inch.
int32_t activex_himetric_to_pixels(int32_t himetric, bool vertical);
int32_t activex_pixels_to_himetric(int32_t pixels, bool vertical);
