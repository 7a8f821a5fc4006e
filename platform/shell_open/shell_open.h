// Opening a document or address with the desktop's handler: the stand-in for
// the shell's "open" verb. The target is handed to xdg-open as one argument
// (no shell reads it as a command).
#pragma once
#include <string>
#include <vector>

// True when the handler was started.
bool shell_open(const char16_t* target);
// For tests: while record-only is set the handler is not started and the
// targets asked for are kept, oldest first.
const std::vector<std::u16string>& shell_open_requests();
void shell_open_record_only(bool on);
void shell_open_reset();
