// The docker menu of a docked or floating tool window: the pop-up at the
// cursor or the window's corner, the docking items added to system menus
// and other menus, and the items' states prepared as a menu opens.
#pragma once
#include "dock.h"

constexpr unsigned DKM_POPUP = 5168, DKM_POPUP_TRACKING = 5140, DKM_MENU_ADD = 5155, DKM_MENU_REMOVE = 5156;

struct dock_popup_record {
    bool at_corner;    // open at the window's top-left corner, not the cursor
    uint32_t flags;    // which items go: 0x100000 Hide Caption, 0x4000 Above Session
    int32_t option;    // handed to the docker
};

// Opens the docker pop-up for w; the command chosen reaches w as WM_COMMAND.
void dock_docker_popup(HWND w, const dock_popup_record* record);
// Appends a separator and the docking items (less those the flags remove);
// how many items were appended.
int dock_system_menu_add(HMENU menu, uint32_t flags);
// Removes from the end of the menu what dock_system_menu_add appended.
void dock_system_menu_remove(HMENU menu, uint32_t flags);
// Checks, enables and names the docker items of a menu for the nearest
// docker from w up its parent chain.
void dock_menu_prepare(HWND w, HMENU menu);
// The nearest window with a docker from w up its parent chain.
HWND dock_nearest_docker_window(HWND w);
