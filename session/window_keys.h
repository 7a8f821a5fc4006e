// Keys aimed at one window: the select-window code and a window key in the
// keystroke queue make that window the target of the next command.
#pragma once
#include <cstdint>

constexpr int32_t KEY_SELECT_WINDOW = -87027;

// Queues the six entries that run the command in the window with the key.
int session_queue_window_command(int32_t key, int32_t code);

// The reader's look at each input code. 0: an ordinary code; 1: taken here
// (the select code or the key after it); 2: the command aimed at the window
// whose key is put in *key (it may name no window).
int session_window_route(int32_t code, int32_t* key);
// Forgets a half-read selection (the queue was emptied).
void session_window_route_reset();
