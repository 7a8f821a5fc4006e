// The session's start of docking, without the window layer's names (the
// terminal's key decoder has its own).
#pragma once

// Hooks, the start-up dockers with their creation routines, the Status
// lines' way into the Status window and ⎕SE's docking events.
void dock_session_start();
