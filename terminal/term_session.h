// The session on the terminal: the pane painted from the session log, the
// keys read into the session's input, resizing and Ctrl+C at the prompt.
#pragma once

// Starts the session on the terminal of standard input when standard input
// and standard error are terminals; false leaves console mode in place.
bool term_session_start();
// At exit: saves the log, leaves the screen with the cursor below the last
// line and gives the terminal its mode back. Runs once.
void term_session_end();
