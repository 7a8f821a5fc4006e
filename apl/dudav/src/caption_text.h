// What the session's caption shows of the workspace: its name (⎕WSID) and
// the current namespace's path.
#pragma once
#include <cstddef>

// The workspace name into out (at most cap characters); its length, 0 when
// it has none.
size_t caption_workspace_name(char32_t* out, size_t cap);
// The current namespace's path, without its leading "#." when strip is set
// (empty at the root then); its length.
size_t caption_space_path(char32_t* out, size_t cap, int strip);
