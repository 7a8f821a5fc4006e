// Image lists of item controls: the ImageList objects a TreeView, ListView
// or ComboEx names in ImageListObj, handed to its window.
#pragma once
#include <cstdint>

// Hands the object's ImageList objects to its window (nothing for other classes).
void gui_apply_image_list(int n);
// The handle of the ImageList at place 0-2 of the object's ImageListObj, 0 for none.
uintptr_t gui_image_list_handle(int n, int place);
// The ImageList object itself at that place, 0 for none (the window need not exist yet).
int gui_image_list_object(int n, int place);
// The items are shown again with their images after the ImageList changed.
void gui_refresh_item_images(int n);
// A property of object n was set, or its window made (id -1).
void item_image_lists_synced(int n, int id);
