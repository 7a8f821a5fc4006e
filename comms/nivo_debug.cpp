// The debugger's commands from the client: each becomes the command code a
// user would press in the window, queued for the session's reader.
#include "threaddebug.h"
#include "nivo.h"
#include "nivo_windows.h"

namespace {

int32_t window_arg(word* args) {
    nivo_arg win{"win", NA_INT, 0, 0, 0};
    return nivo_get_args(args, &win) == 1 ? int32_t(win.v0) : -1;
}

// Queued even for a missing token: the reader drops a command for no window.
void debug_command(word* args, int32_t code) { nivo_queue_window_command(window_arg(args), code); }

// The text arrives as lines or as one line.
bool take_text(word* args) {
    nivo_window_text_clear();
    nivo_arg lines{"text", NA_TEXTS, 0, 0, 0};
    if (nivo_get_args(args, &lines) == 1) {
        const char* const* t = reinterpret_cast<const char* const*>(lines.v1);
        for (uint64_t i = 0; i < lines.v0; i++) nivo_window_text_add(t[i]);
        nivo_arg_release(&lines);
        return true;
    }
    nivo_arg_release(&lines);
    nivo_arg line{"text", NA_TEXT, 0, 0, 0};
    if (nivo_get_args(args, &line) != 1) return false;
    nivo_window_text_add(reinterpret_cast<const char*>(line.v0));
    nivo_arg_release(&line);
    return true;
}

void fix_window(word* args, int32_t code) {
    nivo_arg win{"win", NA_INT, 0, 0, 0};
    if (nivo_get_args(args, &win) != 1 || !take_text(args)) return;
    nivo_window_command(int32_t(win.v0), code, true);
}

}  // namespace

void nivo_continue(int, word* args) { debug_command(args, -87); }          // RM
void nivo_step_into(int, word* args) { debug_command(args, -44); }         // TC
void nivo_trace_forward(int, word* args) { debug_command(args, -34); }     // FD
void nivo_trace_backward(int, word* args) { debug_command(args, -35); }    // BK
void nivo_run_current_line(int, word* args) { debug_command(args, -4); }   // ER
void nivo_continue_trace(int, word* args) { debug_command(args, -82); }    // BH
void nivo_cutback(int, word* args) { debug_command(args, -7); }            // EP
void nivo_restart_threads(int, word*) { threads_restart(); }
void nivo_fix_and_close(int, word* args) { fix_window(args, -7); }
void nivo_save_changes(int, word* args) {
    fix_window(args, -51);
    nivo_set_stops(args);
}
