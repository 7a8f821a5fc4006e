// CoolBar, CoolBand, ToolControl, ToolButton and ButtonEdit objects and the
// menu toolbar: what the object model, the window code and the files of
// these classes call in each other.
#pragma once
#include <cstdint>

#include "pocket.h"
#include "../platform/windows/winapi.h"

enum : int { BC_COOLBAR = 66, BC_TOOLCONTROL = 67, BC_TOOLBUTTON = 68, BC_COOLBAND = 76, BC_BUTTONEDIT = 89 };
enum : int { BE_SELECT = 30, BE_DROPDOWN = 45 };

// ---- the object model's calls ----
void bar_objects_install();
// The window class and style of such an object's window (nullptr and 0 for other classes).
const char16_t* bar_objects_window_class(int cls);
uint32_t bar_objects_style(int n, int cls);
// The window that a child of object n is made in: a CoolBand's children
// live in its CoolBar's window. 0 when n is no such object.
HWND bar_objects_owner_window(int n);
// Object n's window was just made: bars set themselves up, a band adopts
// its child, a ToolControl makes room for its child control.
void bar_objects_window_made(int n, HWND w);
// A band or tool button takes its place on its bar (once); whether n is one.
bool bar_objects_windowless_made(int n);
// A built property (sync) or one kept as given (other) of a band or
// button, which have no windows, was set; and ⎕WG of a built one (counted,
// nullptr when the record answers).
void bar_objects_sync(int n, int prop);
void bar_objects_other_sync(int n, int id);
pocket* bar_objects_value(int n, int prop);
// A ToolControl's button was clicked (WM_COMMAND at its parent); whether it was one.
bool bar_objects_command(int object, int cls, WPARAM wp);
// The place of a CoolBand among its bar's children by its band's place; -1
// when k is no band on a bar.
int coolband_order_place(int k);

// ---- readers the bar classes share ----
// A value kept as given, as an integer; otherwise when absent or no integer.
int64_t bar_other_int(int n, int id, int64_t otherwise);
// The image a button or band shows: the first of its ImageIndex, -1 when none.
int bar_image_index(int n);
// The first units (at most most) of a text property, in a static buffer
// (an error may leave the caller, so nothing here owns memory).
const char16_t* bar_text_of(int n, int prop, size_t most);

// ---- CoolBar and CoolBand (ctl_coolbar.cpp) ----
int coolband_index_of(int band);               // -1 when none
int coolband_object_at(HWND rebar, int index);
void coolband_insert(int band, int position);
// A band made: into its bar at its place, with its waiting siblings (coolband_places.cpp).
void coolband_place(int band);
void coolband_delete(int band);
void coolband_set_caption(int band);
void coolband_set_colours(int band);
void coolband_set_image(int band);
int coolband_show(int band, bool show);
int coolband_move(int band, int index);
bool coolband_rect(int band, RECT* r);
// Every band's record keeps its place, so that a loaded workspace finds the order.
void coolbar_record_order(HWND rebar);
void coolbar_set_image_list(int coolbar);
void coolband_adopt_child(int band, HWND w);
bool coolband_fit_child(HWND w);
void coolbar_made(int n, HWND w);
pocket* coolband_get(int n, int id);
void coolbar_stage(int id, word value);
bool object_in_coolband(int n);
// A bar's thickness changed: it keeps its near edge, or its far one when aligned there.
void bar_place_in_parent(HWND bar, int n, RECT r);
// The bars after this one in its parent are placed again.
void bar_relayout_siblings(HWND bar);

// ---- ToolControl and ToolButton (ctl_toolcontrol.cpp) ----
int toolbutton_create(int button);
void toolbutton_delete(int button);
void toolbutton_set_caption(int button, bool autosize);
void toolbutton_set_image(int button);
int toolbutton_set_state(int button, int state);
int toolbutton_get_state(int button);
void toolbutton_enable(int button);
void toolbutton_show(int button);
bool toolbutton_show_popup(HWND toolbar, int button);
void toolbutton_click(HWND toolbar, int id);
void toolcontrol_autosize(HWND toolbar);
void toolcontrol_set_image_lists(int toolcontrol);
void toolcontrol_made(int n, HWND w);
void toolcontrol_add_child(HWND toolbar, int child, HWND cw);
// An object's window is about to go: its place in a ToolControl goes first.
void bar_objects_window_dropping(HWND w);
void toolcontrol_place_children(HWND toolbar);
bool toolcontrol_shows_captions(int toolcontrol);
pocket* toolbutton_value(int n, int prop);
// ImageListObj's objects (up to four), 0 for those missing.
void bar_image_lists(int n, int out[4]);
// The reserve of the string pool: captions set again find their string.
int toolbar_string_index(HWND toolbar, const char16_t* text);

// ---- menu toolbar (menu_toolbar.cpp) ----
HWND toolcontrol_menu_buttons(uintptr_t menu, HWND toolbar, HWND window);
// A window's own menu as a menu toolbar child (identifier -2, replacing one it had).
HWND menu_toolbar_create(uintptr_t menu, HWND parent);
bool is_menu_toolbar(HWND w);
bool menu_toolbar_activate(HWND toolbar, char16_t ch);
int menu_toolbar_track(HWND toolbar, int index, uintptr_t menu);
int menu_toolbar_next_popup(HWND toolbar, int from, int step);
void menu_toolbar_rebuild(HWND toolbar);
// The menu toolbar of a ToolControl that owns a MenuBar: made or rebuilt.
void toolcontrol_menubar_changed(int menubar);
void menu_toolbar_detach(HWND toolbar);   // its MenuBar went: no buttons, no subclass
// Alt, F10 or a mnemonic offered to the menu toolbars below a window; whether one took it.
bool menu_toolbars_offer(HWND form, char16_t ch);

// ---- ButtonEdit (ctl_buttonedit.cpp) ----
const char16_t* buttonedit_class_name();   // registered on first use
// The button (or the edit) of a ButtonEdit's container window.
HWND buttonedit_part(HWND container, bool button);
void buttonedit_made(int n, HWND w);
void buttonedit_layout(int n);
void buttonedit_set_image_lists(int n);
