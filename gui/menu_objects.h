// The native parts of MenuBar, Menu, MenuItem and Separator objects and the
// menu messages of the form window procedure.
#pragma once
#include <cstdint>

#include "pocket.h"
#include "../platform/windows/menu.h"

enum : int { GC_MENUBAR = 6, GC_MENU = 7, GC_MENUITEM = 8, GC_SEPARATOR = 9 };

void gui_menus_install();
// ⎕WG of a built property the menu answers (counted), nullptr when it does not.
pocket* gui_menu_value(int n, int prop);
// A built property, or one kept as given (by id), was set.
void gui_menu_sync(int n, int prop);
void gui_menu_other_sync(int n, int id);
// ⎕DQ of a popup Menu: pops it up and answers true; false for any other object.
bool gui_menu_dq(int n);
// The form's menu messages; *done when taken.
LRESULT gui_menu_message(int object, HWND w, unsigned msg, WPARAM wp, LPARAM lp, bool* done);
// An MDI child became active: its own MenuBar goes on the frame, else the
// frame form's own.
void gui_menu_mdi_activated(int child);
// A menu of object's window w changed: the bar that shows it follows. A
// window answering GM_MENU_DRAWS_ITSELF non-zero draws its own bar.
constexpr unsigned GM_MENU_DRAWS_ITSELF = 2226;
void menu_changed(HWND w, int object);
// WM_MENUCHAR for object: in an open popup (type MF_POPUP) the item whose
// mnemonic ch is, as MNC_EXECUTE with its position; else MNC_CLOSE when a
// child of the object has that mnemonic; else 0.
LRESULT menu_char_match(int object, char16_t ch, unsigned type, HMENU menu);
// The menu handle of a MenuBar or Menu, 0 for none.
uintptr_t gui_menu_handle(int n);
// The Menu object whose menu handle it is, 0 for none.
int gui_menu_object_of_handle(uintptr_t menu);
void gui_menus_reset();
// A loaded workspace's menus made again, their entries at their places.
void gui_menus_after_load();
