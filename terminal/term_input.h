// Reading keys from the terminal: waits without using the processor until
// bytes come, a signal arrives or the input ends, and decodes what came.
#pragma once
#include "key_decoder.h"

// How long an unfinished escape sequence may wait for its rest before it is
// taken as it stands (a lone Escape).
constexpr int TERM_ESCAPE_WAIT_MS = 50;  // tuned: terminals send a sequence in one write

enum term_read_result { TERM_READ_KEYS = 1, TERM_READ_SIGNAL = 0, TERM_READ_END = -1 };

// Waits for input on fd and hands every decoded key to the sink. Returns
// TERM_READ_SIGNAL when a signal (Ctrl+C, a resize) ended the wait first, so
// that the caller can look at its flags.
term_read_result term_read_keys(int fd, key_decoder* d, key_event_sink sink, void* context);
// The same after the caller's own wait saw bytes ready: only the keys whose
// bytes wait now (an escape sequence's rest is waited for as above), and
// TERM_READ_SIGNAL when none do, since the bytes seen may be gone (Ctrl+C
// discards the input) and a wait for more would not see the interrupt.
term_read_result term_read_waiting_keys(int fd, key_decoder* d, key_event_sink sink, void* context);

// Keys a reader took past what it wanted (a question's answer and what was
// typed after it in the same burst): the next read, of whoever reads,
// hands them on first, one at a time.
void term_keys_hold(const key_event& e);
bool term_keys_held();
