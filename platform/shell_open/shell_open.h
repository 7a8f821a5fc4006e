// Opening a document or web address with the desktop's handler, as the
// shell's "open" verb does: the program that handles it starts on its own.
#pragma once

// Starts the desktop's opener ("xdg-open") on the target; 0 when it was
// started, else an errno value. Nothing waits for it.
int shell_open(const char* target);
