// Menus as the resource library holds them, by name or number: the
// Explorer's menu bar (menu 1203) and the pop-ups "WSViewPopup",
// "WSlistDrag" and "OOViewPopup", and the two ways a pop-up is shown.
#pragma once
#include <cstdint>
#include "../platform/windows/menu.h"

constexpr unsigned EXPLORER_MENU_ID = 1203;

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
