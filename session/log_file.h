// The session log file (".tlf"): its names, and reading and writing the log's
// lines, newest first, as typed character records.
#pragma once
#include <cstddef>
#include <cstdint>

// One line's text: element type (0 char8, 7 wchar8, 8 wchar16, 9 wchar32),
// character count and the characters (malloc'd when read from a file).
struct log_text {
    uint8_t type;
    uint64_t count;
    void* chars;
};

// Lines read from a file, newest first; owned by the caller once returned.
struct log_lines {
    log_text* lines;
    size_t count;
};
void log_lines_free(log_lines* l);

// Log file names are kept to this many characters before the extension.
constexpr size_t LOG_NAME_LIMIT = 1023;
// A log file's UTF-8 path with its extension and terminator fits in this.
constexpr size_t LOG_PATH_BYTES = 4 * (LOG_NAME_LIMIT + 8) + 1;

// The extension rule: ".tlf" is added unless the name is empty, ends with a
// separator or has an extension after its last separator. "nul" and
// "nul.<ext>" in any case name the null device. Writes a zero-terminated
// UTF-8 path into out; false when the name is longer than LOG_NAME_LIMIT.
bool log_file_name(const char16_t* name, char* out, size_t out_size);
bool log_file_is_null(const char* path);

enum log_read_result { LOG_READ_NONE, LOG_READ_DONE, LOG_READ_FAILED };
// Reads the lines that fit in space_words words of the log buffer (older
// lines beyond them are left out). The lines go to a fresh list that is
// handed over only on success; a missing, empty or short-headed file gives
// LOG_READ_NONE silently; a damaged one LOG_READ_FAILED with nothing handed
// over.
log_read_result log_file_read(const char* path, uint64_t space_words, log_lines* out);

// Supplies line i (0 newest) of the log being written.
typedef void (*log_line_source)(size_t i, log_text* line, void* context);
// Writes count lines, newest first (an empty newest line is left out),
// through a temporary file renamed over the target, so that a failed write
// leaves the old file whole. Nothing is written for the null device. False
// on failure. Allocates nothing, so a crash's last words may call it.
bool log_file_write(const char* path, size_t count, log_line_source source, void* context);

// "Failed to complete read of log file." and its write form, shown as a
// message box.
void log_file_report(bool writing);
