// Window classes of this interpreter: names carrying a suffix unique to it,
// the list of classes it registered (all unregistered at exit), and the small
// window-relation routines the development windows share.
#pragma once
#include <cstddef>
#include <cstdint>
#include "../platform/windows/winapi.h"

// base followed by this interpreter's suffix (16 hexadecimal digits) in one
// shared buffer: use or copy it before the next call.
const char16_t* instance_class_name(const char16_t* base);
// The same into the caller's own buffer, leaving the shared one alone.
void instance_class_name_into(const char16_t* base, char16_t* out, size_t capacity);
// Whether the window's class name ends with this interpreter's suffix.
bool is_own_window_class(HWND w);
// A null window, or one made with the program's instance.
bool is_own_instance_window(HWND w);
// The instance this program's windows are made with.
uintptr_t program_instance();

// Registers the class and lists its name; its atom, 0 on failure.
uint16_t register_listed_class(const WNDCLASSW* wc);
// Registers wc under instance_class_name of its name with the program's
// instance (the record is completed in place).
uint16_t register_class_from_record(WNDCLASSW* wc);
// Lists a name registered by other means; the listed copy or null.
const char16_t* note_registered_class(const char16_t* name);
// Unregisters every listed class and empties the list.
void unregister_all_classes();
// How many names the list holds (tests).
int registered_class_count();

// GetParent of a child window, else null.
HWND parent_if_child(HWND w);
// The frame a child window sits in: the session pane itself when it is the
// parent, else the parent's parent when the parent is a child too.
HWND enclosing_frame_window(HWND w);
extern HWND session_pane_window;
// Sends to every descendant first (children in z-order, each after its own
// descendants), then to the window; the window's own answer.
LRESULT send_message_recursive(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
// Whether windows activate under the mouse (never, in this window layer).
int focus_follows_mouse();
