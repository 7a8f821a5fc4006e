// The SI stack's lines tied to windows: the tracer of the frame at a level,
// the tip of a line, where the tree's tip stands, and the stack combo box
// of a tracer's tool bar.
#pragma once
#include <cstddef>
#include <cstdint>
#include "../platform/comctl/view_controls.h"
#include "../platform/windows/winapi.h"

// Control identifiers of a tracer frame's tool bar (child 5) and its stack combo box.
constexpr int TRACER_TOOLBAR_ID = 5, TRACER_STACK_COMBO_ID = 310;

// The tracer frame of the state-indicator frame at level (0 the newest
// function or dfn frame); a trace window is opened for the frame when it
// has none. 0 when there is no such frame or no window can show it.
HWND si_frame_window(int64_t level);
// Line number of the SI stack's walk into out (cap units with its end);
// false when the walk has no such line.
bool si_tip_line(int64_t number, char16_t* out, size_t cap);
// Where the tree's tip over item goes (screen): one pixel up and left of the
// item, as wide as the item + 1 or its text + 10, kept in the work area.
RECT si_tip_rect(HWND tree, HTREEITEM item);
// A tracer frame with a stack combo box gets the SI lines of its thread
// (without a leading "#."), its own frame's line chosen; the current
// thread's tracers only, since the walk reads the current thread's stack.
void tracer_fill_stack_combo(HWND frame);
// Over every tracer frame in the Debugger.
void tracer_fill_stack_combos();
