// Session files (".tse"): the session holder (⎕SE, ⎕PW, ⎕PATH) saved alone
// as an image of kind 7 and read back into the workspace.
#pragma once
#include <cstddef>
#include <cstdint>

// What a session load or save asks of others: the image reader (a test may
// put a failing one in its place) and the precondition rows.
struct staged_image;
struct session_file_services {
    int (*image_read)(int fd, staged_image* out);  // 0 or a status; the session image staged
    int (*precondition)(int row);                  // the status of a refusing precondition row, or 0
};
extern session_file_services session_file;

// Room a session file of that length needs in the workspace: 4096 bytes
// for a short file, else the length × 15/7 rounded up to a multiple of 8.
uint64_t session_heap_bytes(uint64_t file_length);
// The name with ".tse" added when its last part has no extension, as UTF-8:
// false when it does not fit.
bool session_file_name(const char32_t* name, char* out, size_t room);
// 0, -1 (cannot be opened, sized or read as a session) or the status of the
// first refusing precondition. With signal set, an error while the holder
// is put in place is signalled again after the clean-up. (messages asks for
// the notes on objects a load could not make again: a session image here
// leaves none.)
int session_load(const char32_t* name, int messages, int signal);
// 0 or a status code.
int session_save(const char32_t* name, int verbose);
// A file of that name (with ".tse" as for a save) exists and is no session
// file: saving would overwrite something else.
bool session_file_foreign(const char32_t* name);
// A fresh empty holder with the session's system variables as at CLEAR WS.
void session_holder_reset();
