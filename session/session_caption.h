// The session's caption: the "SESSION" caption template filled with the
// workspace name, the current namespace and the product, set again when
// either changed.
#pragma once
#include <string>

// Computes the caption; only when it differs from the one set, it is set
// (the hook shows it). True when it changed.
bool session_update_caption();
// Something else set the title meanwhile: the next update sets it again.
void session_caption_forget();
extern void (*session_caption_hook)(const std::u32string& caption);
// Before the session waits for a line: the caption follows a new ⎕WSID or
// current namespace.
void session_caption_refresh();
