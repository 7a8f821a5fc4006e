// The protocol inside the terminal session: the client's lines join the
// keyboard's, its window commands run in the windows, and the session's
// output is mirrored to it.
#include <cstdlib>
#include "nivo.h"
#include "nivo_windows.h"
#include "../session/remote_input.h"

remote_input_hooks remote_input = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

namespace {

char32_t* held_line = nullptr;

void at_prompt(int kind) {
    nivo_windows_sync();
    nivo_session_at_prompt(1);
    nivo_set_prompt_type(kind == 0 ? 1 : 4);
}

bool take_line(const char32_t** text, size_t* n) {
    char32_t* t;
    uint64_t k;
    int trace;
    if (!nivo_take_line(&t, &k, &trace)) return false;
    free(held_line);
    held_line = t;
    nivo_session_at_prompt(0);
    nivo_echo_input(t, k);
    nivo_set_prompt_type(0);
    *text = t;
    *n = size_t(k);
    return true;
}

void output(uint32_t ch) { nivo_output_char(ch); }
void output_run(const uint32_t* s, size_t n) { nivo_output_run(s, n); }

}  // namespace

void nivo_terminal_install() {
    remote_input.wait_fd = nivo_wait_fd;
    remote_input.poll = nivo_poll;
    remote_input.at_prompt = at_prompt;
    remote_input.take_line = take_line;
    remote_input.window_command = nivo_run_window_command;
    remote_input.output = output;
    remote_input.output_run = output_run;
}
