// The session pane's drop target for Unicode text dragged in by OLE: a
// two-pixel caret on the character grid shows where the text lands, and the
// drop pastes it there. It never answers a move, so the source keeps its text.
#pragma once
#include "../platform/com/ole_drop.h"

// Registers a new target for the window; nothing when none can be made.
void register_text_drop_target(HWND w);
