// The window procedures of GUI objects: forms, controls and the root
// window. They turn layer messages into events of the objects tied to the
// windows and hand the rest to the control's base procedure.
#pragma once
#include <cstdint>

#include "../platform/windows/winapi.h"

// Event numbers the procedures raise.
enum : int {
    WE_MOUSEDOWN = 1, WE_MOUSEUP = 2, WE_MOUSEMOVE = 3, WE_MOUSEDBLCLICK = 5, WE_KEYPRESS = 22, WE_SELECT = 30,
    WE_CONFIGURE = 31, WE_CLOSE = 33, WE_CHANGE = 36, WE_GOTFOCUS = 40, WE_LOSTFOCUS = 41, WE_CUSTOM = 95,
    WE_EXITAPP = 132, WE_SYSCOLORCHANGE = 134, WE_DISPLAYCHANGE = 137, WE_ACTIVATEAPP = 139,
    WE_EXPOSE = 32, WE_STATECHANGE = 35, WE_VSCROLL = 38, WE_HSCROLL = 39, WE_MDIACTIVATE = 42,
    WE_MDIDEACTIVATE = 43, WE_WININICHANGE = 133, WE_KEYERROR = 23, WE_GRIDKEYPRESS = 24,
};

// Private messages the GUI sends its own windows. The replay messages stand
// for input whose event's default processing lets it reach the window.
enum : unsigned {
    GM_DEFAULT_BUTTON = 1024, GM_WAKE = 1280, GM_CLICK = 2129, GM_WINDOW_STATE = 2135, GM_CHAR = 2144,
    GM_TAKE_FOCUS = 2145, GM_SYSCHAR = 2146, GM_KEYDOWN = 2148, GM_SYSKEYDOWN = 2160, GM_BUTTON_STATE = 2162,
    GM_OBJECT = 2178, GM_CLICK_AT = 2183, GM_RELEASE_DRAWING = 2188, GM_POINT_OK = 2191, GM_SET_FONT = 2213,
    GM_CLIP_CHANGE = 2252, GM_FOCUS_NEXT = 5157, GM_COPY_TEXT = 5187,
};

// The default processing of the window events whose input or change waits
// for it (StateChange, Expose, KeyPress, the scroll events): whether it
// acted. message: the event's message; its items 2 onward as numbers in
// args (count of them), text of item 2 in text (0 when none).
struct gui_window_default_args {
    int count;
    double args[6];
    char16_t text;   // item 2's one character, when it is one
};
bool gui_window_default(int object, int event, HWND w, const gui_window_default_args& a);
// Whether gui_window_default acts on the event at all (the others need no args).
bool gui_window_default_known(int event);
// Gives the args of a message and runs gui_window_default (the event
// system's hook; set by gui_wndproc_install).
extern bool (*gui_window_default_hook)(int object, int event, uint64_t message);

// One event as the procedures raise it: its number and up to six numbers
// (other_object, when not 0, is added as the name of that object).
struct gui_raised_event {
    int object, event;
    int count;
    int64_t args[6];
    int other_object;
    int real_count;   // numbers in the object's own units follow the integers
    double reals[6];
    // The object item comes right after the event name; other_object -1
    // gives an empty one (no object).
    bool other_first;
};
// Raises an event; the handler's action code (0: no handler, the
// control's own processing runs at once). Tests put their own here.
extern int (*gui_raise_event)(const gui_raised_event& e);
// An event whose two numbers are in the object's own units (a spin's value
// and change, say).
inline int gui_raise_two_reals(int object, int event, double a, double b) {
    gui_raised_event e{};
    e.object = object;
    e.event = event;
    e.real_count = 2;
    e.reals[0] = a;
    e.reals[1] = b;
    return gui_raise_event(e);
}

// The brush a form's control asks for with WM_CTLCOLOR* (text colour set
// in dc), and a form's answer to WM_NOTIFY: -1 leaves either to the
// default. Filled by the colour and notification code.
extern LRESULT (*gui_colour_brush)(int object, HWND w, unsigned msg, HDC dc, HWND child);
extern LRESULT (*gui_notify_handler)(int object, HWND w, WPARAM wp, LPARAM lp);

// Whether the object's field refuses a typed key (then KeyError comes
// instead of the key); null while no object has a field type.
extern bool (*gui_key_refused)(int object, int64_t ch, int vk);

// The procedures, and the one a GUI class's windows are made with.
LRESULT gui_form_wndproc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
LRESULT gui_control_wndproc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
LRESULT gui_root_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
// Told of each message that no row of the root, form or control procedure
// has and that goes to the default (nothing is told when unset). The
// program leaves it unset: the default procedure is the whole of that road.
// Only the tests set it, to see which messages a procedure left unhandled.
extern void (*gui_wndproc_default_hook)(HWND w, unsigned msg);
WNDPROC gui_wndproc_for_class(int cls);

// Ties a window to its object (made with that class): base is the control
// class's own procedure (null for forms: the default procedure).
void gui_wndproc_tie(HWND w, int object, int cls, WNDPROC base);
// A window made for an object takes the procedure of its class; its own
// procedure becomes the base.
void gui_wndproc_attach(HWND w, int object, int cls);
int gui_wndproc_object(HWND w);  // 0 when the window has none
HWND gui_wndproc_window(int object);
void gui_wndproc_forget_all();   // every object window's tie but the root window's
void gui_wndproc_untie(HWND w);   // a window that leaves its object without being destroyed
// Set while the program itself moves or sizes windows: no Configure.
extern int gui_quiet_change;
// The object whose window the user is sizing, or the CoolBar one of whose
// bands is being dragged; 0 otherwise.
extern int gui_sizing_object;
// The object whose window the user is moving; 0 otherwise.
extern int gui_moving_object;
// Whether the object or an ancestor is being sized (gui_sizing_object 2 or
// more), else whether it is the one being moved: its Configure runs at once.
bool object_in_drag_scope(int n);


void gui_wndproc_install();  // the events go to the GUI event queue
// The root object's hidden window, made when first asked for.
HWND gui_root_window();
// The program's GUI icon while the root window lives (0 otherwise).
HANDLE gui_root_icon();

// ---- the mappings, without windows ----
// Shift state of an event: Shift 1, Ctrl 2 (from the mouse keys), Alt 4.
int gui_shift_state(WPARAM mouse_keys, bool alt);
// The mouse event of a message (0 when none) with its y, x, button, shift.
int gui_mouse_event(unsigned msg, WPARAM wp, LPARAM lp, bool alt, int64_t out[4]);
// The mnemonic of a caption: the character after the first single "&",
// upper-cased; 0 when none.
char16_t gui_mnemonic_of(const char16_t* caption);

// ---- the root window's request that ends in error 91 ----
// The request is parked by the root window's procedure; the interpreter's
// top level performs it (signals 91) where a jump is safe.
void gui_root_request_park(WPARAM request);
bool gui_root_request_parked(WPARAM* request);
void gui_root_request_perform();
// Forgets a parked request without signalling it.
void gui_root_request_drop();
// Reads the modifier keys into the session's key state (filled by the session).
extern void (*gui_read_modifier_keys_hook)();
// Whether the window is one of the tracer's (filled by the session): focus
// passing between a form and a tracer raises no GotFocus or LostFocus.
extern bool (*gui_trace_window_hook)(HWND w);
constexpr unsigned GUI_ROOT_REQUEST_MESSAGE = 2248;

// ---- drop shadows: two black child windows at a window's right and bottom ----
void shadow_window(HWND w, HWND parent);
void shadow_window_move(HWND w);
void shadow_window_show(HWND w);
void shadow_window_destroy(HWND w);
// The two shadows of a window (0 when none), for tests.
void shadow_windows_of(HWND w, HWND* right, HWND* bottom);

// ---- keys (wndproc_keys.cpp) ----
// A key-down before its KeyPress: 1 consumed (an accelerator chose an
// object), -1 held without KeyPress (a dead key waiting for the next key),
// 0 go on with *ch (after a held dead key its own KeyPress comes first, and
// Space becomes the dead character).
int gui_key_before_press(HWND w, int object, unsigned msg, WPARAM wp, LPARAM lp, int64_t* ch);
// A key its KeyPress left: Escape, arrows, F10, Ctrl+Tab and mnemonics typed
// without Alt; true when the key was used.
bool gui_dialog_key(HWND w, int object, int cls, unsigned msg, int vk, int64_t ch);
// Whether the object can take the focus (a Scroll only when allowed).
bool object_enabled_visible(int object, bool allow_scroll);
bool object_set_focus(int object);
// The Button with Default (Cancel) set in the object's nearest container
// that has one, 0 when none.
int container_default_button(int object);
int container_cancel_button(int object);
// The form's object with this Accelerator (key and shift state) gets Select.
bool accelerator_select(HWND form, int vk, int shift);
// The object under the given one whose caption has the mnemonic; the
// focus object is asked first. 0 when none.
int mnemonic_find(int object, char16_t ch);
char16_t wchar_upper(char16_t c);
