// The crash dump: every heap of the process as an image of kind 0, the
// machine stack, then a text appendix of interesting values.
#pragma once
#include <cstdint>

// A dump file being written: a private temporary beside the target that is
// renamed over it when complete.
struct dump_file {
    int fd;
    char temp[4096];
    char target[4096];
};
// Creates the temporary (mode 0600, never following a planted link): 1, or
// 0 when it cannot be made (errno set). Descriptors above 512 are refused.
int crash_dump_open(dump_file* f, const char16_t* name);
// Closes the temporary and puts it in place of the target: 1 when done.
int crash_dump_close(dump_file* f);
// Writes the dump named (UTF-16): 1 when written; 0 when the file could not
// be created and report_failure is 0. With report_failure set, a file that
// cannot be created is reported and the interpreter ends with exit code 3.
int crash_dump_write(const char16_t* name, int code, int error_number, int report_failure);
// The interpreter's current file name, shown after "WSID: " (at most 511 bytes kept).
void crash_dump_file_name_set(const char* name);
// The system-error path's writer (installed at start-up).
void crash_dump_install();
