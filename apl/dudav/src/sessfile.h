// Session files (".tse"): the session holder (⎕SE, ⎕PW, ⎕PATH) saved alone
// as an image of kind 7 and read back into the workspace.
#pragma once
#include <cstddef>
#include <cstdint>

// Services of the session heap (heap 6) and the image reader that session
// files are built on. Each stays empty until its owner installs it; a save
// or load without them fails with its status.
struct session_file_services {
    void (*heap_create)(uint64_t bytes);  // a fresh session heap (LIMIT ERROR when refused)
    void (*ns_preserve)();                // the session holder copied into a fresh session heap
    void (*ns_restore)();                 // the session heap's holder copied into the current heap
    void (*heap_release)();               // the session heap released
    int (*image_read)(int fd, int replace);  // an image read into the current heap: 0 or a status
    int (*precondition)(int row);         // the status of a refusing precondition row, or 0
};
extern session_file_services session_file;

// Heap bytes for a session file of that length: 4096 for a short file,
// else the length × 15/7 rounded up to a multiple of 8.
uint64_t session_heap_bytes(uint64_t file_length);
// The name with ".tse" added when its last part has no extension, as UTF-8:
// false when it does not fit.
bool session_file_name(const char32_t* name, char* out, size_t room);
// 0, -1 (cannot be opened, sized or read as a session) or the status of the
// first refusing precondition. With messages set, the load's two messages
// are printed; with signal set, an error while the holder is installed is
// signalled again after the clean-up.
int session_load(const char32_t* name, int messages, int signal);
// 0 or a status code.
int session_save(const char32_t* name, int verbose);
