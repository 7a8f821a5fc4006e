// The directory list control: an edit field, a list of folders and five
// buttons, whose window text is the folders joined by CR LF.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

enum : int {
    DIRLIST_BROWSE = 100, DIRLIST_ADD = 101, DIRLIST_REMOVE = 102, DIRLIST_UP = 103, DIRLIST_DOWN = 104,
    DIRLIST_EDIT = 105, DIRLIST_LIST = 106, DIRLIST_TAKE = 200,
};
constexpr unsigned DIRLIST_CHANGED = 1001;   // the parent's notification code

HWND directory_list_create(HWND parent, int id, uint32_t style, int x, int y, int width, int height);
LRESULT directory_list_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
void directory_list_layout(HWND w);
