// The clipboard viewer's thread and the ClipChange event it leads to.
#pragma once
#include "../platform/windows/winapi.h"

constexpr unsigned CLIPBOARD_VIEWER_LEAVE = 2258;

// Starts the viewer thread once per process (never inside a host program)
// and returns once its window is in the viewer chain.
void start_clipboard_viewer();
// The root window heard of a change: ClipChange for every Clipboard object.
void clipboard_changed_message();
// ⎕DQ of the root waits for changes while a Clipboard object handles them.
bool clipboard_viewer_keeps_waiting();
