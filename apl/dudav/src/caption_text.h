// What the session's caption shows of the workspace: its name (⎕WSID) and
// the current namespace's path.
#pragma once
#include <cstddef>

// The workspace name into out (at most cap characters); its length, 0 when
// it has none.
size_t caption_workspace_name(char32_t* out, size_t cap);
