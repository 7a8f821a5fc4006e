// What the object model and the windows that host splitters share with the
// splitter host code (which lives with the session): the private message
// numbers, the records they carry, and the few services the session fills.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

enum : unsigned {
    SPM_INSERT = 3024,         // host: insert a pane (lParam a splitter_insert_request); the new bar
    SPM_FREE = 3025,           // bar: free both subtrees and go
    SPM_SET_POSITION = 3026,   // bar: position lParam (wParam nonzero clears the collapse first)
    SPM_GET_POSITION = 3027, SPM_SET_THICKNESS = 3028, SPM_GET_THICKNESS = 3029,
    SPM_END_DRAG = 3030,
    SPM_CLIENT_RECT = 3031,    // to the host: the usable client rectangle (lParam RECT in and out)
    SPM_PANE_BAR = 3035, SPM_GET_ID = 3036,
    SPM_BAR_DOWN = 3037,       // to the host: the button went down on a bar; nonzero stops the drag
    SPM_BEGIN_DRAG = 3038,
    SPM_DRAGGING = 3039,       // to the host: a drag starts or moves (lParam the outline RECT)
    SPM_MOVED = 3043,          // to the host: after a move (lParam a splitter_move_record)
    SPM_GET_CENTRE = 3045, SPM_GET_FLAGS = 3046, SPM_SET_FLAGS = 3047,
    SPM_GET_COLOUR = 3048, SPM_SET_COLOUR = 3049,
    SPM_CURSOR = 3050,         // to the host: nonzero when it set the cursor itself
    SPM_SET_PANES = 3051, SPM_GET_PANES = 3052,
    SPM_MOVING = 3053,         // to the host: before a move
    SPM_REMOVE_PANE = 3055, SPM_DROP_TARGET = 3056, SPM_LAYOUT = 3057, SPM_NODE_COUNT = 3058, SPM_BAR_COUNT = 3059,
    SPM_SET_PANE_SIZE = 3060, SPM_SET_MINIMUM = 3061, SPM_SET_MAXIMUM = 3062, SPM_PANE_STATE = 3063, SPM_REPLACE_PANE = 3064,
    SPM_ORIENTATION = 3065,    // to a pane: its orientation may have changed
    SPM_COLLAPSE_CHANGED = 3066,
    SPM_HOST_CLOSING = 3067,
    SPM_PREVIOUS_PANE = 3068, SPM_POSITIONS_FROM_BARS = 3069,
};

// Node flags.
enum : uint32_t {
    SPF_VERTICAL = 0x1, SPF_HIDDEN = 0x2, SPF_COLOURED = 0x10, SPF_DISABLED = 0x20, SPF_FROM_FAR = 0x40,
    SPF_AT_MINIMUM = 0x80, SPF_AT_MAXIMUM = 0x100, SPF_KEEP_ORDER = 0x400, SPF_MINIMUM_SET = 0x800,
    SPF_PUSHED_NEAR = 0x1000, SPF_PUSHED_FAR = 0x2000, SPF_MOVING = 0x4000, SPF_MAXIMUM_SET = 0x10000,
};

// The window under the split point stands for a pane given as this.
const HWND SPLIT_WINDOW_UNDER_POINT = HWND(uintptr_t(0xFFFFFFFF));

struct splitter_insert_request {
    uint32_t flags;
    int32_t thickness;   // -1 three pixels, -2 the system frame width
    HWND first, second;
    int32_t x, y;        // the split point in host client coordinates
    int32_t id;
    int32_t minimum;
};

// Moves: 0 final, 1 live during a drag, 2 pushed by a neighbour.
struct splitter_move_record {
    int32_t id;
    int32_t position;
    int32_t mode;
    HWND first, second;
    RECT bar;
};

// The drop-target question of a window dragged for docking, asked of a host
// and of windows that place what docks into them themselves (side 3 top,
// 6 left, 9 bottom, 12 right, -1 none; the rectangle in screen coordinates).
struct splitter_drop_record {
    int32_t side;
    RECT rect;
    POINT cursor;   // screen
};

struct gui_splitter_services {
    // Makes the window a splitter host when it is not one; whether it was.
    bool (*attach)(HWND host);
    // The bar's rectangle in host client coordinates; false for no bar.
    bool (*bar_rect)(HWND bar, RECT* out);
};
extern gui_splitter_services gui_splitter_ops;
