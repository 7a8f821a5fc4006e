// The terminal pane's raw mode and its restoration on exit, on the fatal
// signals and through the console-mode restore that the error paths call.
#include "term_mode.h"
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct termios saved;
volatile sig_atomic_t raw_fd = -1;
volatile sig_atomic_t resize_flag = 0;
bool hooks_installed = false;

const int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGQUIT, SIGHUP};
constexpr int FATAL_COUNT = sizeof fatal_signals / sizeof fatal_signals[0];
struct sigaction previous[FATAL_COUNT];
void (*fatal_hook)() = nullptr;
volatile sig_atomic_t fatal_hook_ran = 0;

void on_fatal(int s) {
    term_raw_end();
    // a fault inside the hook comes back here and goes straight on
    if (fatal_hook && !fatal_hook_ran) {
        fatal_hook_ran = 1;
        fatal_hook();
    }
    // the handler that was there before (or the default) finishes the job
    for (int i = 0; i < FATAL_COUNT; i++)
        if (fatal_signals[i] == s) sigaction(s, &previous[i], nullptr);
    raise(s);
}

// A resize may be delivered to any thread: the pipe wakes the pane's wait
// wherever the signal landed.
int resize_pipe[2] = {-1, -1};

void on_winch(int) {
    resize_flag = 1;
    if (resize_pipe[1] >= 0) {
        int saved = errno;
        char b = 1;
        if (write(resize_pipe[1], &b, 1) < 0) errno = saved;  // full: a wake is already waiting
        errno = saved;
    }
}

void install_hooks() {
    if (hooks_installed) return;
    hooks_installed = true;
    if (pipe2(resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) resize_pipe[0] = resize_pipe[1] = -1;
    atexit(term_raw_end);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_fatal;
    // on the fault handlers' own stack where there is one: a stack that
    // overflowed cannot take the handler
    sa.sa_flags = SA_NODEFER | SA_ONSTACK;
    for (int i = 0; i < FATAL_COUNT; i++) sigaction(fatal_signals[i], &sa, &previous[i]);
    sa.sa_handler = on_winch;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, nullptr);
}

}  // namespace

bool term_raw_begin(int fd) {
    if (raw_fd >= 0) return true;
    if (!isatty(fd) || tcgetattr(fd, &saved) != 0) return false;
    struct termios raw = saved;
    raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | IEXTEN);
    raw.c_lflag |= ISIG;  // Ctrl+C interrupts running code as ever
    // a read takes what is there and never waits (the waits are polls, which
    // see the signals' wakes): the bytes a poll saw may be gone before the
    // read, discarded with the input when the line discipline takes Ctrl+C
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    install_hooks();
    raw_fd = fd;
    if (tcsetattr(fd, TCSADRAIN, &raw) != 0) {
        raw_fd = -1;
        return false;
    }
    return true;
}

namespace {
int exit_fd = -1;
const char* exit_sequence = nullptr;
}  // namespace

void term_raw_set_exit_sequence(int fd, const char* sequence) {
    exit_fd = fd;
    exit_sequence = sequence;
}

void term_raw_end() {
    int fd = raw_fd;
    if (fd < 0) return;
    raw_fd = -1;
    // modes the session switched on go off on every way out (only write() here:
    // a fatal signal may have brought us)
    if (exit_fd >= 0 && exit_sequence) {
        ssize_t k = write(exit_fd, exit_sequence, strlen(exit_sequence));
        (void)k;
    }
    tcsetattr(fd, TCSADRAIN, &saved);
}

bool term_raw_active() { return raw_fd >= 0; }

void term_raw_set_fatal_hook(void (*hook)()) { fatal_hook = hook; }

bool term_window_size(int fd, int* rows, int* cols) {
    struct winsize w;
    if (ioctl(fd, TIOCGWINSZ, &w) != 0 || w.ws_row == 0 || w.ws_col == 0) return false;
    *rows = w.ws_row;
    *cols = w.ws_col;
    return true;
}

bool term_take_resize() {
    if (resize_pipe[0] >= 0) {
        char b[64];
        while (read(resize_pipe[0], b, sizeof b) > 0) {}
    }
    if (!resize_flag) return false;
    resize_flag = 0;
    return true;
}

int term_resize_fd() { return resize_pipe[0]; }
