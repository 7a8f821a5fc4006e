// The session's menu commands by number, the bracketed names an event's
// action gives some of them ("[WSClear]"), and the commands posted to run
// from a safe point of the interpreter.
#pragma once
#include <cstddef>
#include <cstdint>

// The command a bracketed name stands for, 0 when none (the case counts).
int session_command_number(const char32_t* text, uint64_t n);
// The bracketed name of a command, nullptr when it has none.
const char16_t* session_command_name(int number);
// Carries a command out as the session's menu would: questions are asked at
// once, a command that runs the interpreter is posted.
void session_command(int number);
// Save Session to the current session file: 0 when it failed or was refused.
int session_save_current();
// Runs the posted commands in order. One that leaves for the top level
// (clear, off) does not come back; what was posted after it is dropped.
void session_run_posted_commands();
int session_posted_count();
// A recent workspace was chosen (the session window's RECENT_WS_MESSAGE):
// command is the load (or the latent-free load) to post with the path,
// which the message carried and which is freed here.
void session_recent_chosen(int command, char32_t* path);
// Shows a posted command's line as typed into the session input before it
// runs (six blanks, the command, the quoted path); null where no pane shows
// typed lines.
extern void (*session_command_typed)(const char32_t* text, size_t n);
// Fills the object model's table of session operations and the reader's
// safe point.
void session_commands_install();

// ---- tests ----
// Posted command i (from 0) and its path ("" when it takes none).
int session_posted_number(int i);
const char16_t* session_posted_path(int i);
void session_posted_clear();
// How Save As removes every trace, stop and monitor mark (counts as
// clear_all_line_marks gives them).
extern void (*session_clear_marks)(uint64_t counts[4]);
