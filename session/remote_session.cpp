// The headless session of a client attached at start-up: lines from its
// Execute messages, output to it and to standard output.
#include <cstdlib>
#include "console_io.h"
#include "host.h"
#include "idlewait.h"
#include "root.h"
#include "util.h"
#include "../comms/nivo.h"

namespace {

output_callback_fn plain_output = nullptr;
char32_t* current_line = nullptr;

void remote_output(uint32_t ch) {
    if (plain_output) plain_output(ch);
    nivo_output_char(ch);
}

long remote_line_input(int kind) {
    if (!plain_output && output_callback != remote_output) {
        plain_output = output_callback;
        output_callback = remote_output;
    }
    console_output_flush();
    nivo_session_at_prompt(1);
    nivo_set_prompt_type(kind == 0 ? 1 : 4);
    int sem = nivo_line_semaphore();
    for (;;) {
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

}  // namespace

void nivo_session_install() {
    line_input_callback = remote_line_input;
    remote_session_flag = 1;
}
