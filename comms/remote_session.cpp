// The headless session of a client attached at start-up: lines from its
// Execute messages, output to it and to standard output, and the edit and
// trace windows driven by its commands through the keystroke queue.
#include <cstdlib>
#include "console_io.h"
#include "host.h"
#include "idlewait.h"
#include "options.h"
#include "keycodes.h"
#include "root.h"
#include "tracestep.h"
#include "util.h"
#include "../session/editor.h"
#include "../session/key_input.h"
#include "../session/key_queue.h"
#include "../session/tracer.h"
#include "../session/window_keys.h"
#include "nivo.h"
#include "nivo_windows.h"

namespace {

output_callback_fn plain_output = nullptr;
char32_t* current_line = nullptr;
bool traced_line = false;   // the last line was entered to be traced

void remote_output(uint32_t ch) {
    if (plain_output) plain_output(ch);
    nivo_output_char(ch);
}

// The window commands queued by the client, run in turn. At the prompt a
// trace window may let the suspended code go on (the line it gives is put
// in *resume) or quit its function (no return then).
bool run_window_keys(bool at_prompt, const char32_t** resume, size_t* n) {
    int32_t code;
    while (session_next_input_code(&code)) {
        int32_t key = 0;
        int route = session_window_route(code, &key);
        if (route != 2) continue;  // plain keys have no window here
        nivo_run_window_command(key, code);
        if (!at_prompt) {
            tracer_drop_requests();
            continue;
        }
        if (const char32_t* t = tracer_take_resume(n)) {
            *resume = t;
            return true;
        }
        if (tracer_quit_pending()) {
            nivo_windows_sync();
            tracer_take_quit();
        }
    }
    nivo_windows_sync();
    return false;
}

long remote_line_input(int kind) {
    if (!plain_output && output_callback != remote_output) {
        plain_output = output_callback;
        output_callback = remote_output;
    }
    console_output_flush();
    if (kind == 0) {
        // code stopped: its suspended functions show in trace windows
        bool stepped = traced_line;
        traced_line = false;
        tracer_after_resume();
        if (stepped)
            tracer_open_on_error();
        else if (trace_on_error_wanted())
            tracer_open_after_error(true);
        if (editor_window_count()) editor_refresh_from_workspace();
    }
    nivo_windows_sync();
    nivo_session_at_prompt(1);
    nivo_set_prompt_type(kind == 0 ? 1 : 4);
    int sem = nivo_line_semaphore();
    for (;;) {
        const char32_t* resume = nullptr;
        size_t rn = 0;
        if (run_window_keys(kind == 0, &resume, &rn)) {
            nivo_session_at_prompt(0);
            nivo_set_prompt_type(0);
            input_line_text = resume;
            input_line_length = rn;
            return long(rn);
        }
        char32_t* text;
        uint64_t n;
        int trace;
        if (nivo_take_line(&text, &n, &trace)) {
            drop_prompt_interrupts();
            free(current_line);
            current_line = text;
            nivo_session_at_prompt(0);
            nivo_echo_input(text, n);
            nivo_set_prompt_type(0);
            // a traced line stops silently before the first line of a
            // function it runs, in a trace window
            if (trace && kind == 0) {
                trace_step_begin(TRACE_STEP_INTO);
                traced_line = true;
            }
            input_line_text = text;
            input_line_length = n;
            return long(n);
        }
        if (weak_interrupt_waiting()) {
            if (kind != 0 && interrupts_allowed) {
                nivo_session_at_prompt(0);
                return INPUT_ABANDONED;
            }
            reset_interrupt_state();
        }
        // the window layer's queue is pumped by the wait: Execute lands here
        if (idle_wait(&sem, 1, 0) == 0) wait_semaphore_take(sem);
    }
}

// ⎕ED from running code: its windows belong to the client until the last of
// them closes; lines cannot run meanwhile.
void wait_editor_windows(int mark) {
    auto open = [mark]() {
        for (int i = 0; editor_window_at(i); i++)
            if (editor_window_at(i)->wait_mark == mark) return true;
        return false;
    };
    int sem = nivo_line_semaphore();
    nivo_windows_sync();
    while (open() && nivo_is_connected()) {
        const char32_t* resume;
        size_t n;
        run_window_keys(false, &resume, &n);
        if (!open()) break;
        if (weak_interrupt_waiting()) reset_interrupt_state();
        if (idle_wait(&sem, 1, 0) == 0) wait_semaphore_take(sem);
    }
    nivo_windows_sync();
}

}  // namespace

void nivo_session_install() {
    line_input_callback = remote_line_input;
    remote_session_flag = 1;
    // the development environment follows the stack in one trace window
    remote_initialised = 1;
    force_single_trace();
    editor_install();
    tracer_install();
    editor_wait_hook = wait_editor_windows;
}
