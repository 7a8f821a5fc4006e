// Workspace commands that name files, and the helpers they share with the
// loader and the saver.
#pragma once
#include <cstddef>

// A name as the system calls take it (UTF-8); false when it does not fit or
// holds what no file name can.
bool utf32_to_path(const char32_t* s, char* out, size_t room);
// 1 when the file is a saved workspace (magic byte and kind), 0 when it is
// something else, -1 when it cannot be opened.
int is_workspace_file(const char* path);
// Writes ⎕WSID to the session; a name without extension gets a ".".
void write_wsid();
// The name with the extension when its last component has none; a trailing
// "." says "no extension" and is dropped. False when the result would be
// longer than a file name may be.
bool name_with_extension(const char32_t* name, const char16_t* extension, char32_t* out);
