// Replacing a file whole: the new image goes to a temporary file made in the
// target's folder, is synced, and is renamed over the target, whose folder is
// then synced; until the rename the old file is untouched.
#pragma once
#include <cstdint>

struct file_replacement {
    int fd;            // the temporary file, -1 when none is open
    char temp[4096];   // its name
    char target[4096];
};
// Opens the temporary file (mode 0644 less the umask; 0600 when private):
// 0, or the status -486 when it cannot be made (the name is too long, the
// folder does not exist or refuses).
int file_replace_begin(file_replacement* r, const char* target, bool private_file);
// Syncs and renames the temporary over the target and syncs the folder: 0,
// -488 when the data could not be made durable, -486 when the rename failed.
// The temporary is gone afterwards in every case.
int file_replace_commit(file_replacement* r);
// Closes and removes the temporary; the target stays as it was.
void file_replace_abandon(file_replacement* r);
