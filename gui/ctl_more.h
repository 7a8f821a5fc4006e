// Spinner, TabControl and TabButton, TabBar and TabBtn, Calendar,
// DateTimePicker, HotKeyControl and Animation objects: what the object model
// and the window code call in them, and what their files share.
#pragma once
#include <cstdint>
#include <string>

#include "pocket.h"
#include "../platform/windows/winapi.h"

enum : int {
    MC_TABBTN = 40, MC_TABBAR = 41, MC_SPINNER = 57, MC_TABCONTROL = 70, MC_TABBUTTON = 71, MC_CALENDAR = 77,
    MC_DATETIMEPICKER = 78, MC_HOTKEYCONTROL = 81, MC_ANIMATION = 82,
};
bool is_more_class(int cls);
// The class a window of such an object is made from (its own classes
// registered on first use); nullptr for other classes.
const char16_t* more_window_class(int cls);
const char16_t* more_registered_class(int cls);
uint32_t more_object_style(int n, int cls);
// The window is made: it gets what the record holds.
void more_object_made(int n, HWND w);
// A property kept as given (by id) was set: the control follows.
void more_object_synced(int n, int id);
// A built property (Caption, Visible, State) was set, window or none.
void more_property_synced(int n, int prop);
void more_controls_install();

// ---- shared by the files of these objects ----
int64_t more_int_given(int n, const char16_t* name, int64_t otherwise);
word more_message_item(word message, uint64_t k);   // not counted; 0 when absent
[[noreturn]] void more_refuse(uint32_t error, int line);
// A value's numbers (a scalar or vector of simple numbers); false when it is none.
bool more_numbers(word v, double* out, uint64_t cap, uint64_t* count);

// Spinner (ctl_spinner.cpp).
void spinner_stage(int id, word v);
void spinner_check(int id, word v);   // one value's own checks, nothing kept
void spinner_made(int n, HWND w);
void spinner_synced(int n, int id);
pocket* spinner_method(int n, int event, word message, int* handled);
const char16_t* spinner_class_name();
struct spinner_limits {
    double minimum, maximum, value, step;
};
spinner_limits get_spinner_limits(int n);
void set_spinner_limits(int n, spinner_limits l);
int spinner_item_position(int n, const char16_t* text);
void spinner_show_value(int n);
// The acceleration of an up-down: its entries' increments (at most cap), the count.
int spinner_accel_table(double minimum, double maximum, double step, uint32_t* increments, int cap);

// TabControl and TabButton (ctl_tabs.cpp).
const char16_t* tab_class_name();
uint32_t tab_control_style(int n);
void tab_control_made(int n, HWND w);
void tab_button_created(int n);
void tab_button_destroyed(int n);
void tabs_synced(int n, int id);
void tabs_property_synced(int n, int prop);
pocket* tabs_get(int n, int id);
pocket* tabs_method(int n, int event, word message, int* handled);
void tabs_stage(int id, word v);
// The TabObj relation: the object a SubForm, TabBar, TabControl, TabButton or TabBtn is tied to (0 none).
int tab_obj_of(int n);
// A notification from a tab control: whether it was one, with the answer.
bool tabs_notify(LPARAM lp, LRESULT* answer);
void tabs_subform_made(int n);
// A SubForm page of a TabControl whose tab is not the selected one: it stays hidden.
bool tab_page_hidden(int n);
// A page docked into its TabControl: its tab is selected, so it shows alone.
void tab_page_select(int page);

// TabBar and TabBtn (ctl_tabbar.cpp).
const char16_t* tabbar_class_name();
HRGN tab_region_for(int left, int top, int right, int bottom, int side);
void tabbtn_update_geometry(int tab);
std::u16string tabbtn_text(int tab);
bool tab_is_enabled(int tab);
void tabbtn_paint(int tab, HDC dc);
void tabbar_hit(int bar, POINT p);
void tabbar_step(int tab, bool forward);
void tab_set_current(int bar, int tab, bool repaint);
void tabbtn_created(int tab);
void tabbtn_destroyed(int tab);
void tabbar_property_synced(int tab, int prop);
void tabbar_page_tied(int page);
pocket* tabbtn_method(int tab, int event, int* handled);

// Calendar and DateTimePicker (ctl_dates.cpp).
void dates_stage(int id, word v);
void dates_check(int id, word v);   // one value's own checks, nothing kept
void dates_commit(int n);
void dates_made(int n, HWND w);
void dates_synced(int n, int id);
pocket* dates_get(int n, int id);
pocket* dates_method(int n, int event, word message, int* handled);
uint32_t dates_style(int n, int cls);
bool dates_notify(LPARAM lp, LRESULT* answer);

// HotKeyControl (ctl_hotkey.cpp).
void hotkey_made(int n, HWND w);
void hotkey_synced(int n, int id);
pocket* hotkey_get(int n, int id);
void hotkey_stage(int id, word v);

// Animation (ctl_animation.cpp).
pocket* animation_method(int n, int event, word message, int* handled);
uint32_t animation_style(int n);
void animation_destroyed(int n);
