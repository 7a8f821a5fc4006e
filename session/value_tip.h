// Value tips under the pointer: resting over a name in the session window
// opens a view of the name's value at the pointer, which closes when the
// pointer moves off the name, a button is pressed or a key is typed.
#pragma once
#include "../platform/windows/winapi.h"

// The tip timer's id on the armed window.
constexpr uintptr_t VALUE_TIP_TIMER = 500;

// The pointer moved over the window: the rest's delay starts again.
void value_tip_arm(HWND w);
// The delay ran out (WM_TIMER of VALUE_TIP_TIMER): the tip, when the
// pointer rests over a name, runs until it closes.
void value_tip_timer(HWND w);
// The tip's view while it is shown (null when none).
HWND value_tip_window();
// Told once the tip shows, before its loop runs (tests look at it here).
extern void (*value_tip_shown_hook)(HWND tip);
// The recorded pointer position is forgotten (tests; a new session).
void value_tip_reset();
