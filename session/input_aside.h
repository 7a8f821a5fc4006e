// The input line set aside while another thread's output is written, and
// put back under that output with its prompt, typed text and caret.
#pragma once

// False (nothing done) when the caret is off the input line or another log
// line holds a change: output would take those.
bool session_input_set_aside();
// After the output: a fresh newest line gets the prompt and the typed text.
void session_input_put_back();
