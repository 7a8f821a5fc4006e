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
