// The mouse on a docked window's caption: what a point hits, the button held
// pressed, and the clicks and double clicks that minimise, maximise, restore
// or close the pane.
#pragma once
#include "dock.h"

// Handles the caption's share of a non-client mouse message; true with
// *answer set when the message is taken.
bool dock_caption_mouse(HWND w, docker* d, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* answer);
// The button (1 minimise, 2 maximise, 3 close) drawn pressed on the window; 0 none.
int dock_caption_pressed(HWND w);
