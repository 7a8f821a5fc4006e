// The terminal pane's mode: raw input with signals kept (Ctrl+C stays
// SIGINT), given back on every way out; the window size and its changes.
#pragma once

// Switches the terminal of fd to raw input, saving its mode. False when fd is
// no terminal or its mode cannot be read or set.
bool term_raw_begin(int fd);
// Gives the saved mode back; safe to call from a signal handler and more than
// once.
void term_raw_end();
bool term_raw_active();
// The window's size; false when it cannot be asked.
bool term_window_size(int fd, int* rows, int* cols);
// Set by SIGWINCH; taking it clears it.
bool term_take_resize();
// Readable after a resize (taking the resize empties it); −1 before raw mode.
int term_resize_fd();
// Bytes written to fd whenever raw mode ends, before the modes are restored
// (the sequence must outlive the session).
void term_raw_set_exit_sequence(int fd, const char* sequence);
// Called once by a fatal signal (with the terminal's mode given back) before
// the signal's earlier action ends the process.
void term_raw_set_fatal_hook(void (*hook)());
