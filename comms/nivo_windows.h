// The protocol's side of the edit and trace windows, the debugger's
// commands, the client's dialogs and the text requests.
#pragma once
#include <cstdint>
#include "pocket.h"

// ---- windows mirrored to the client ----
// Sends what changed in the windows since the last look (opened, closed,
// reloaded, traced line moved, kind or read-only changed); while detached
// it only takes the windows as the client's starting point.
void nivo_windows_sync();
// Runs a command aimed at a window by the client (through the keystroke
// queue); a fix the client asked for is answered with ReplySaveChanges.
void nivo_run_window_command(int32_t key, int32_t code);
// Puts the text into the window (when given) and queues the command for it;
// QT on an edit window closes it at once. False when no window has the key.
bool nivo_window_command(int32_t key, int32_t code, bool has_text);
// Queues the six keys of a command for the window and wakes the reader.
void nivo_queue_window_command(int32_t key, int32_t code);
// The lines held for the next nivo_window_command.
void nivo_window_text_clear();
void nivo_window_text_add(const char* utf8);
// The edit line limit ("NIVO_EDITLINELIMIT", read once): whether a window
// of that many lines may be sent.
bool nivo_within_edit_limit(uint64_t lines);
void nivo_reply_save_changes(int32_t key, int ok);
// The window's stop marks from the message's "win" and "stop" (both needed).
void nivo_set_stops(word* args);

// ---- handlers ----
void nivo_close_window(int, word*);
void nivo_set_line_attributes(int, word*);
void nivo_get_window_layout(int, word*);
void nivo_get_value_tip(int, word*);
void nivo_continue(int, word*);
void nivo_step_into(int, word*);
void nivo_trace_forward(int, word*);
void nivo_trace_backward(int, word*);
void nivo_run_current_line(int, word*);
void nivo_continue_trace(int, word*);
void nivo_cutback(int, word*);
void nivo_restart_threads(int, word*);
void nivo_fix_and_close(int, word*);
void nivo_save_changes(int, word*);
void nivo_get_autocomplete(int, word*);
void nivo_edit(int, word*);
void nivo_save_log(int, word*);

// ---- dialogs on the client ----
// Result codes of the options dialog (the callers' own numbering).
enum nivo_dialog_result : int { ND_ABORT = 0, ND_CANCEL = 1, ND_CONTINUE = 2, ND_IGNORE = 3, ND_NO = 4,
                                ND_OK = 5, ND_RETRY = 6, ND_YES = 8 };
// The options offered for a message-box type and the result of each: the
// count (0 for a type without a set).
int nivo_dialog_options(int type, const char* const** names, const int** results);
// The top-level "token" of a reply's argument object, or -1.
int64_t nivo_reply_token(const char* text, int64_t length);
// Takes a reply on the library's thread: true when it was one of the three
// dialog replies (kept when it answers the dialog waiting, else dropped).
bool nivo_capture_reply(const char* text, int64_t length);
// The client left (the library's thread): a dialog's wait ends.
void nivo_dialog_detached();
int nivo_options_dialog(const int* own_results, const char* text, const char* title, int type, int default_result);
struct nivo_task_button {
    int32_t id;
    const char* text;  // UTF-8; null ends the list
};
int nivo_task_dialog(const char* title, int failure_result, const nivo_task_button* buttons, const char* text,
                     const char* subtext);
// 5 (OK) with the answer in value (at most capacity-1 bytes of UTF-8), or 1.
int nivo_string_dialog(const char* title, const char* text, char* value, int capacity);
void nivo_dialogs_install();
