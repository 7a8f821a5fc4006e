// Menus as the resource library holds them, by name or number: the menu
// bars of the Explorer (1203), Find Objects (1205, its list's pop-up 1210), the editor area (1201, 1211 in edit-only
// mode) and the Debugger ("DebuggerMenu"), the pop-ups "WSViewPopup",
// "WSlistDrag", "OOViewPopup", "WindowMenu", "SpyPopup", "PropsPopup" and "OlePopup", and the two ways
// a pop-up is shown.
#pragma once
#include <cstdint>
#include "../platform/windows/menu.h"

constexpr unsigned EXPLORER_MENU_ID = 1203, EDITOR_MENU_ID = 1201, EDIT_ONLY_MENU_ID = 1211;
// Find Objects' menu bar and its list's context menu.
constexpr unsigned FIND_OBJECTS_MENU_ID = 1205, FIND_OBJECTS_POPUP_ID = 1210;

// A new copy of the Explorer's menu bar: File, Edit, Options, View, Tools.
HMENU explorer_menu_load();
// A menu by name (or number, as MAKEINTRESOURCE gives it): a bar whose first
// submenu is the pop-up; 0 when no module holds it.
HMENU named_menu_load(const char16_t* name);
// Tracks the menu's first submenu at the screen point owned by the window:
// show_popup_menu lets the choice arrive as WM_COMMAND (TrackPopupMenu's
// answer, -1 when there is no such menu); popup_menu_choose answers the
// chosen command, 0 when none.
int show_popup_menu(HWND window, const char16_t* name, int x, int y);
unsigned popup_menu_choose(HWND window, const char16_t* name, int x, int y);
