// The session window's scheme hot keys on the window layer.
#pragma once
#include "../platform/windows/winapi.h"

// Gives the preview its key state and dispatcher.
void colour_preview_install();
// The session pane's key messages: true when the preview took it.
bool colour_preview_key(unsigned msg, WPARAM wp, LPARAM lp);
