// The session's pause mode: Pause in the session pane stops the session
// taking keys until Pause comes again; messages go on being dispatched and
// the "Pause" status fields blink "PAUSE" in red meanwhile.
#pragma once
#include <cstdint>

// The window layer's handle, without its key names (the terminal's key
// decoder has its own).
typedef uintptr_t HWND;

// The mode itself is session_pause_mode (the core's, so that every
// interrupt can switch it off).

constexpr uintptr_t PAUSE_BLINK_TIMER = 1005;   // the pane's timer
constexpr unsigned PAUSE_BLINK_MS = 400;        // the blink's half period

// Toggled at every blink while paused: the fields show the empty text.
extern bool pause_blink;

// Pause in the session pane: switches the mode. Turned on, it dispatches
// messages until the mode is off again, then gives the pane its caret back.
void toggle_pause(HWND pane);
// A key message the session's windows drop while paused: every key and
// character but Pause's own press and release.
bool pause_drops_key(unsigned msg, uintptr_t wp);

// One step of the wait while paused; the default takes one message of the
// window layer (waiting for it, or for an interrupt) and dispatches it. The
// terminal session reads its keys here as well.
extern void (*pause_wait_step)();
// The terminal's Pause key: taken at the next pause_key_run, outside the
// key decoder, when the session pane has the keyboard (pause_pane_has_keys,
// set by the terminal session; unset, it has); false when it is a key of
// another window. Keys after it are dropped while it waits.
extern bool (*pause_pane_has_keys)();
bool pause_key_from_terminal();
bool pause_key_waiting();
// Hands a waiting terminal Pause to the session pane as its key press.
void pause_key_run();
// For a wait of its own while paused: milliseconds until the window layer's
// next timer (-1: none), and the layer's waiting messages dispatched.
long pause_layer_wait_ms();
void pause_layer_dispatch();
