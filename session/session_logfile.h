// The log kept between runs: read when the session starts, written at exit;
// and the session file ("SESSION_FILE") the session starts with.
#pragma once
#include <cstddef>

// Works out the exit log file's path (empty when none is kept).
void session_log_file_names();
// Reads the exit log file into the (empty) log; false when it was damaged.
bool session_log_load();
// Writes the log to the exit log file unless "LOG_FILE_INUSE" is 0 or the
// run must not save.
void session_log_save_at_exit();
// The same on the way out of a crash (a system error or a fatal signal):
// nothing allocated, no message box, and the old file stays whole when the
// write fails. Either writes the log once.
void session_log_save_on_crash();
// Set when the session is torn down without saving.
extern int session_do_not_save;
// Loads the session file named by "SESSION_FILE" (at most 256 characters),
// unless this is a run-time program.
constexpr size_t SESSION_FILE_NAME_CHARS = 256;
void session_file_load_at_start();

// The log file the Save, Save As and Open commands use: "LOG_FILE" with the
// extension rule until a dialog chooses another, as UTF-8 (empty: none).
const char* session_current_log_file();
bool session_set_current_log_file(const char16_t* name);
// New log: the whole log goes and one empty first line of this run stands
// alone; the current log file is "LOG_FILE" again.
void session_log_clear();
// Open log: the log becomes the file's lines with a new first line of this
// run below them; a damaged file is reported and its lines read so far stay.
void session_log_open(const char16_t* path);
// Save log: the whole log written to the current log file; false (and
// reported) when it could not be.
bool session_save_log();
// The session file the session started with, or last loaded or saved under
// (empty: none).
const char32_t* session_current_session_file();
void session_set_current_session_file(const char32_t* name);
