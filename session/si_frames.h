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
// (without a leading "#."), its own frame's line chosen. The thread is made
// current for the walk; a thread that runs elsewhere or is gone leaves the
// list as it is.
void tracer_fill_stack_combo(HWND frame);
// The tracer of the frame's thread's state-indicator level (a trace window
// opened for it when it has none) brought forward in the Debugger, with that
// thread current for the moment; the tracer, or 0 when there is none or the
// thread cannot be made current.
HWND tracer_raise_level(HWND frame, int64_t level);
// Over every tracer frame in the Debugger.
void tracer_fill_stack_combos();
