// Edges of child windows kept at a distance from their parent's far edge, or
// at a fixed place, while the parent is resized: a record per window, made
// fresh whenever the program places the window, read after the placement by
// coordinates has computed the new rectangle.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// An edge's mode: not anchored, measured from the parent's far (right or
// bottom) edge, or held where it is.
enum : uint8_t { ANCHOR_NONE = 0, ANCHOR_FAR = 1, ANCHOR_FIXED = 255 };

struct child_anchor_record {
    int32_t left, top, right, bottom;
    uint8_t top_mode, left_mode, bottom_mode, right_mode;
};
struct anchor_modes {
    uint8_t top, left, bottom, right;
};

// The window's record, made zeroed when it has none (null only when that fails).
child_anchor_record* child_anchor_get(HWND w);
void child_anchor_remove(HWND w);
// Stores the modes when given, then measures the window's edges against its
// parent's extent; 0 when no record could be made.
int position_child_window(HWND w, const anchor_modes* modes);
// Every child measured again (with depth, their children first).
void reanchor_children(HWND w, int depth);
// The anchored edges of r in a parent of the given extent; whether the
// window has a record.
int apply_child_anchors(HWND w, RECT* r, SIZE extent);
