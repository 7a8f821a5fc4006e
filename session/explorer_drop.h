// Explorer drag and drop: the drop block of names in the layer's global
// memory, the walk to the window that takes it, the drops on the tree and
// on an object list, and the end of a drag from an object list.
#pragma once
#include <cstdint>
#include "../platform/globalmem/globalmem.h"
#include "../platform/windows/winapi.h"

constexpr unsigned EXPLORER_DROP_ASK = 2235, EXPLORER_DROP = 2204, EXPLORER_DRAG_OVER = 2205;
constexpr uint32_t DRAG_KEY_COPY = 8, DRAG_KEY_SHIFT = 4;
constexpr int DRAG_MOVE = 13, DRAG_COPY = 14, DRAG_CANCEL = 34;

// The block's header: little-endian, the names from byte 40.
struct explorer_drop_header {
    uint32_t names_offset;   // in 16-bit units: 20
    uint32_t keys;
    uint32_t scope;
    int32_t x, y;
    uint8_t zero[20];
};
static_assert(sizeof(explorer_drop_header) == 40, "the names start at byte 40");

// A block for the names (each zero-terminated, an empty one last); 0 when
// memory is short.
HGLOBAL explorer_drop_block(const char16_t* names, uint32_t keys, uint32_t scope, POINT point);
// The host that takes a drop at the window: the first window up the chain
// answering 2235, else the top-level window reached; 0 for a window of
// another program.
HWND explorer_drop_host(HWND under);
// Sends the list's selection to the host under the point: its answer, 0 when
// there is no host or no selection.
intptr_t explorer_drop_send(HWND under, HWND source_list, uint32_t keys, POINT point, int scope);
// The drops the tree host and an object list's container take.
intptr_t explorer_tree_drop(HWND host, HWND under, HGLOBAL block);
intptr_t explorer_tree_drag_over(HWND host, HWND under, HGLOBAL block);
intptr_t explorer_list_drop(HWND container, HWND under, HGLOBAL block);
// The end of a drag from the list: the action (13 move, 14 copy, 34
// nothing; menu_choice is the drop menu's answer after a right drag), then
// the drop or, for a move within the same list, the icon's new place.
int explorer_drag_end(HWND list, HWND under, POINT point, bool right_button, int menu_choice, int scope);
// A GUI object's window that takes the drop itself: its DropObjects event.
extern intptr_t (*explorer_gui_drop_hook)(HWND under, const char16_t* names, POINT point, uint32_t shift);
