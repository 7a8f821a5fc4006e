// The input line set aside while another thread's output is written, and
// put back under that output with its prompt, typed text and caret; a thread
// that stops and takes the session gets the typed text at its own prompt.
#pragma once

// False (nothing done) when the caret is off the input line or another log
// line holds a change: output would take those.
bool session_input_set_aside();
// After the output: a fresh newest line gets the prompt and the typed text
// (the prompt alone when another prompt took the text).
void session_input_put_back();
// The prompt of a thread that stopped while the line was set aside: the
// typed text comes back on it, where the user goes on typing.
void session_input_to_this_prompt();
