// The remote development protocol inside the interpreter: library link,
// message codec, command table, and the senders the session calls.
#pragma once
#include <cstdint>
#include "pocket.h"

// ---- codec ----
enum nivo_arg_type : int32_t {
    NA_INT = 1, NA_INTS = 2, NA_DOUBLE = 3, NA_DOUBLES = 4, NA_TEXT = 5, NA_TEXTS = 6, NA_TEXT16 = 7, NA_ARRAY = 8,
};
struct nivo_arg {
    const char* name;
    int32_t type;
    uint64_t v0, v1;
    int32_t status;
};
// Ends every argument list.
constexpr nivo_arg* NIVO_END = nullptr;

// Builds the message; null with *status set when it cannot. The caller frees the text.
char* nivo_build_message(const char* name, int* status, uint64_t* length, nivo_arg* const* args);
// Builds and sends; 0, or the build status (nothing sent).
int nivo_send_list(const char* name, nivo_arg* const* args);
template <class... A> int nivo_send(const char* name, A*... args) {
    nivo_arg* list[] = {args..., nullptr};
    return nivo_send_list(name, list);
}
// Reads a message: its command name (a shared buffer) and the argument
// namespace, counted, in *ns; null name and status on failure.
const char* nivo_parse_message(const char* text, int64_t length, word* ns, int* status);
// Extracts each record from the namespace in the slot: the number extracted.
int nivo_get_args_list(word* ns_slot, nivo_arg* const* args);
template <class... A> int nivo_get_args(word* ns_slot, A*... args) {
    nivo_arg* list[] = {args..., nullptr};
    return nivo_get_args_list(ns_slot, list);
}
void nivo_arg_release(nivo_arg* a);
// The record's value from the array in the slot, by type: its status.
int nivo_arg_from_array(nivo_arg* a, word* slot, int type);
// The array form of a record (counted), or null with its status set.
pocket* nivo_arg_to_array(nivo_arg* a);
// A double with the fewest digits that read back as the same value.
int nivo_format_double(double x, char* out, int capacity);
// A character vector of UTF-8 text (counted).
pocket* nivo_text_array(const char* s);
void nivo_codec_install();

// ---- transport ----
// Whether a client is attached (the byte the I-beams and the error path read).
bool nivo_is_connected();
int nivo_transport_send(const char* text, uint64_t length);
// The connection of the listening winsock socket that comes from our own
// end write_end_fd; others are closed. -1 when none comes.
int64_t nivo_accept_own_end(int64_t listener, int write_end_fd);
int nivo_start();
void nivo_transport_install();
// Headless session at start-up: when set, the session reads its lines from
// the protocol and writes its output there and to standard output.
bool nivo_headless_wanted();
// The read end of the library's hand-over pair (-1 while not loaded), and
// the handling of the frames waiting there.
int nivo_wait_fd();
void nivo_poll();
// The terminal session's reader takes the client's lines and commands too.
void nivo_terminal_install();

// ---- dispatch ----
void nivo_dispatch_text(const char* text, int64_t length);
void nivo_reply_internal_error(const char* name, uint32_t error);

// ---- session ----
void nivo_output_char(uint32_t ch);
void nivo_output_run(const uint32_t* s, size_t n);
void nivo_flush_output();
int nivo_set_prompt_type(int type);
void nivo_echo_input(const char32_t* text, uint64_t n);
void nivo_had_error(uint32_t error, uint32_t dmx);
void nivo_disconnect();
void nivo_focus_thread(int32_t tid);
// ⎕WSID as UTF-8, empty for a workspace without a name.
void nivo_wsid_text(char* out, size_t capacity);
void nivo_session_install();
void nivo_session_cmds_install();
// Sends the Status lines to an attached client.
void nivo_status_install();
void nivo_session_at_prompt(int on);
// Takes the oldest line into a malloc'd buffer; false when none waits.
bool nivo_take_line(char32_t** text, uint64_t* n, int* trace);
// The semaphore posted whenever a line is queued.
int nivo_line_semaphore();

// ---- handlers (command id, argument namespace slot) ----
using nivo_handler = void (*)(int id, word* args);
void nivo_identify(int, word*);
void nivo_execute(int, word*);
void nivo_weak_interrupt(int, word*);
void nivo_strong_interrupt(int, word*);
void nivo_set_pw(int, word*);
void nivo_set_thread(int, word*);
void nivo_can_accept(int, word*);
void nivo_connect(int, word*);
void nivo_get_log(int, word*);
void nivo_exit(int, word*);
void nivo_tree_list(int, word*);
void nivo_fix_function(int, word*);
void nivo_get_si_stack(int, word*);
// Drops the node ids handed to the client (on detach).
void nivo_tree_forget();
