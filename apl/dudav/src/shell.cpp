// Shell commands: monadic ⎕SH and ⎕CMD run a command through /bin/sh and give
// or show its output lines, their nested form starts a program without
// waiting, and the )SH and )CMD commands show the output in the session.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "elemread.h"
#include "disp1.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "host.h"
#include "root.h"
#include "shell.h"
#include "intthread.h"
#include "idlewait.h"
#include "names.h"
#include "syscmd.h"
#include "util.h"
#include "nfile.h"
#include "utf8form.h"

extern char** environ;

// Message ids of the catalogue.
constexpr int32_t MSG_SHELL_NO_START = 63, MSG_SHELL_LINE_LONG = 64, MSG_SHELL_FAILED = 65,
                  MSG_PROGRAM_NOT_CREATED = 69;
// Lines grow in steps of this many characters (tuned: most output lines are
// far shorter); the session form refuses a line longer than one step.
constexpr size_t SHELL_LINE_STEP = 2048;
// Longest command line and window mode of the nested form, in characters.
constexpr uint64_t PROGRAM_LINE_MAX = 8191, WINDOW_MODE_MAX = 31;
// How long one wait for output lasts before a Ctrl-C is looked at (ms).
constexpr int SHELL_POLL_MS = 100;

// ---- the running command ----
// One command runs at a time. What it holds lives here rather than in the
// frames an error crosses, so that the error hook can give it all back: the
// pipe is closed and the child reaped on every path.
static pid_t shell_child = -1;
static int shell_fd = -1;
static int shell_key = -1;  // the pipe the child table knows the child by
static char* shell_command_text = nullptr;
static uint8_t* shell_bytes = nullptr;       // the output read so far
static size_t shell_bytes_length = 0, shell_bytes_capacity = 0;
static char32_t* shell_line = nullptr;       // one decoded line
static char32_t* shell_rendered = nullptr;   // the same after overstrikes and tabs
static size_t shell_line_capacity = 0;

// Waits for the child; a signal death is 128 + the signal; -1 when unknown.
static int shell_reap(bool stop_it) {
    if (shell_child <= 0) return -1;
    pid_t pid = shell_child;
    shell_child = -1;
    siginfo_t info{};
    // still running: stop it and all it started (it is reaped below)
    if (stop_it && waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0)
        kill(-pid, SIGTERM);
    int key = shell_key;
    shell_key = -1;
    return child_process_status(key);
}

static void shell_free_buffers() {
    free(shell_command_text), shell_command_text = nullptr;
    free(shell_bytes), shell_bytes = nullptr;
    shell_bytes_length = shell_bytes_capacity = 0;
    free(shell_line), shell_line = nullptr;
    free(shell_rendered), shell_rendered = nullptr;
    shell_line_capacity = 0;
}

static void shell_abandon(uint32_t) {
    if (shell_fd >= 0) close(shell_fd), shell_fd = -1;
    shell_reap(true);
    shell_free_buffers();
}

// ---- the command text ----

// The characters of a simple character array (any rank: the ravel) as
// UTF-8 into shell_command_text; an empty array of any type is the empty
// command. DOMAIN ERROR for anything else or a NUL, which the shell could
// not be given.
static size_t command_text_of(pocket* p, const char* prefix) {
    uint64_t n = pocket_element_count(p);
    if (n && (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || !is_char_type(pocket_type(p))))
        signal_error(ERR_DOMAIN, 0, 0, "shell", __LINE__);
    size_t lead = strlen(prefix);
    char* t = static_cast<char*>(malloc(lead + 4 * n + 1));
    if (!t) signal_error(ERR_WS_FULL, 0, 0, "shell", __LINE__);
    shell_command_text = t;
    memcpy(t, prefix, lead);
    size_t o = lead;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = pocket_char(p, i);
        if (c == 0 || c > 0x10FFFF) {
            shell_free_buffers();
            signal_error(ERR_DOMAIN, 0, 0, "shell", __LINE__);
        }
        o += utf8_encode_char(c, t + o);
    }
    t[o] = 0;
    return o - lead;
}

// ---- starting and reading ----

// Starts /bin/sh -c on shell_command_text with standard input from
// /dev/null, standard output on a pipe (shell_fd) and standard error shared,
// in a process group of its own so that abandoning the command stops all of it.
static int shell_start() {
    fflush(stdout);
    int fd = child_process_start(shell_command_text, 1);
    if (fd < 0) return errno;
    shell_child = child_process_pid(fd);
    shell_fd = shell_key = fd;
    return 0;
}

// Reads what is there (waiting for it): the count, 0 at the end. A Ctrl-C
// stops the command and the read with INTERRUPT.
static size_t shell_read(uint8_t* buffer, size_t n) {
    for (;;) {
        if (interrupt_requested) {
            interrupt_requested = 0;
            signal_error(ERR_INTERRUPT, 0, 0, "shell", __LINE__);
        }
        pollfd p{shell_fd, POLLIN, 0};
        int r = poll(&p, 1, SHELL_POLL_MS);
        if (r == 0 || (r < 0 && errno == EINTR)) continue;
        ssize_t k = read(shell_fd, buffer, n);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return k < 0 ? 0 : size_t(k);
    }
}

static void shell_read_all() {
    for (;;) {
        if (shell_bytes_capacity - shell_bytes_length < 4096) {
            size_t cap = shell_bytes_capacity ? 2 * shell_bytes_capacity : 16384;
            uint8_t* b = static_cast<uint8_t*>(realloc(shell_bytes, cap));
            if (!b) signal_error(ERR_WS_FULL, 0, 0, "shell", __LINE__);
            shell_bytes = b;
            shell_bytes_capacity = cap;
        }
        size_t k = shell_read(shell_bytes + shell_bytes_length, shell_bytes_capacity - shell_bytes_length);
        if (k == 0) return;
        shell_bytes_length += k;
    }
}

// One UTF-8 character from s (n bytes left, n > 0) into *c; its length. A byte
// that starts no valid sequence stands for itself.
static size_t utf8_take(const uint8_t* s, size_t n, uint32_t* c) {
    unsigned b = s[0];
    size_t len = 0;
    uint32_t cp = 0;
    if (b < 0x80) { *c = b; return 1; }
    if (b >= 0xC2 && b <= 0xDF) cp = b & 0x1F, len = 2;
    else if (b >= 0xE0 && b <= 0xEF) cp = b & 0x0F, len = 3;
    else if (b >= 0xF0 && b <= 0xF4) cp = b & 0x07, len = 4;
    bool ok = len && len <= n;
    for (size_t k = 1; ok && k < len; k++) {
        if ((s[k] & 0xC0) != 0x80) ok = false;
        else cp = cp << 6 | (s[k] & 0x3F);
    }
    if (ok && len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (ok && len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ok = false;
    if (!ok) { *c = b; return 1; }
    *c = cp;
    return len;
}

// Decodes bytes [from, to) into shell_line (carriage returns dropped) and
// renders it into shell_rendered; the rendered length.
static size_t shell_render(size_t from, size_t to) {
    size_t need = to - from + 1;
    // tabs widen a line up to eight times
    if (8 * need > shell_line_capacity) {
        size_t cap = (8 * need + SHELL_LINE_STEP) / SHELL_LINE_STEP * SHELL_LINE_STEP;
        char32_t* a = static_cast<char32_t*>(realloc(shell_line, cap * sizeof(char32_t)));
        if (a) shell_line = a;
        char32_t* b = a ? static_cast<char32_t*>(realloc(shell_rendered, cap * sizeof(char32_t))) : nullptr;
        if (b) shell_rendered = b;
        if (!a || !b) signal_error(ERR_WS_FULL, 0, 0, "shell", __LINE__);
        shell_line_capacity = cap;
    }
    size_t n = 0;
    for (size_t i = from; i < to;) {
        uint32_t c;
        i += utf8_take(shell_bytes + i, to - i, &c);
        if (c != '\r') shell_line[n++] = c;
    }
    return render_overstrike_line(shell_rendered, shell_line, ET_WCHAR32, n, shell_line_capacity);
}

// A character vector of the narrowest character type that holds the text.
static pocket* text_vector(const char32_t* t, size_t n) {
    uint32_t top = 0;
    for (size_t i = 0; i < n; i++) top |= t[i];
    unsigned type = top < 0x100 ? ET_WCHAR8 : top < 0x10000 ? ET_WCHAR16 : ET_WCHAR32;
    pocket* v = pocket_alloc(type, 1, n);
    void* d = pocket_data(v);
    for (size_t i = 0; i < n; i++) {
        if (type == ET_WCHAR8) static_cast<uint8_t*>(d)[i] = uint8_t(t[i]);
        else if (type == ET_WCHAR16) static_cast<uint16_t*>(d)[i] = uint16_t(t[i]);
        else static_cast<uint32_t*>(d)[i] = t[i];
    }
    return v;
}

// The line ends of the output read: the number of lines (a last line without
// a line feed counts when it is not empty).
static uint64_t shell_line_count() {
    uint64_t n = 0;
    for (size_t i = 0; i < shell_bytes_length; i++)
        if (shell_bytes[i] == '\n') n++;
    if (shell_bytes_length && shell_bytes[shell_bytes_length - 1] != '\n') n++;
    return n;
}

// The output as a vector of character vectors in Rslt.
static void shell_lines_result() {
    uint64_t n = shell_line_count();
    release_register(Rslt);
    pocket* r = pocket_alloc(ET_NESTED, 1, n);
    if (n == 0) {
        r->w[0] = 0;
        static_cast<word*>(pocket_data(r))[0] = as_word(add_ref(shared_empty_char()));
    }
    Rslt.pocket = as_word(r);
    size_t start = 0;
    for (uint64_t k = 0; k < n; k++) {
        size_t end = start;
        while (end < shell_bytes_length && shell_bytes[end] != '\n') end++;
        size_t len = shell_render(start, end);
        pocket* line = text_vector(shell_rendered, len);
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[k] = as_word(line);
        start = end + 1;
    }
}

// ---- the forms ----

// Runs the command in shell_command_text; the output lines become Rslt.
static void shell_capture() {
    one_shot_error_hook = shell_abandon;
    int e = shell_start();
    if (e) signal_error(ERR_DOMAIN, MSG_SHELL_NO_START, uint64_t(e) << 32 | 1, "shell", __LINE__);
    shell_read_all();
    close(shell_fd), shell_fd = -1;
    int status = shell_reap(false);
    if (status < 0) signal_error(ERR_DOMAIN, MSG_SHELL_FAILED, 0, "shell", __LINE__);
    shell_lines_result();
    one_shot_error_hook = nullptr;
    shell_free_buffers();
}

// Runs the command with its output lines written to the session; a line
// longer than one step is LIMIT ERROR, status 127 (the shell could not run
// the command) DOMAIN ERROR.
static void shell_show() {
    one_shot_error_hook = shell_abandon;
    int e = shell_start();
    if (e) signal_error(ERR_DOMAIN, MSG_SHELL_NO_START, uint64_t(e) << 32 | 1, "shell", __LINE__);
    uint8_t chunk[4096];
    size_t line_start = 0;
    for (;;) {
        size_t k = shell_read(chunk, sizeof chunk);
        size_t need = shell_bytes_length + k;
        if (need > shell_bytes_capacity) {
            size_t cap = need + sizeof chunk;
            uint8_t* b = static_cast<uint8_t*>(realloc(shell_bytes, cap));
            if (!b) signal_error(ERR_WS_FULL, 0, 0, "shell", __LINE__);
            shell_bytes = b, shell_bytes_capacity = cap;
        }
        if (k) memcpy(shell_bytes + shell_bytes_length, chunk, k);
        shell_bytes_length += k;
        for (;;) {
            size_t end = line_start;
            while (end < shell_bytes_length && shell_bytes[end] != '\n') end++;
            bool whole = end < shell_bytes_length;
            if (!whole && !(k == 0 && end > line_start)) break;
            if (end - line_start > SHELL_LINE_STEP)
                signal_error(ERR_LIMIT, MSG_SHELL_LINE_LONG, 0, "shell", __LINE__);
            size_t len = shell_render(line_start, end);
            host_output_counted(shell_rendered, ET_WCHAR32, len);
            host_output_narrow("\n");
            line_start = whole ? end + 1 : end;
        }
        if (k == 0) break;
        if (line_start > sizeof chunk) {
            memmove(shell_bytes, shell_bytes + line_start, shell_bytes_length - line_start);
            shell_bytes_length -= line_start;
            line_start = 0;
        } else if (line_start == shell_bytes_length) {
            shell_bytes_length = line_start = 0;
        }
        if (shell_bytes_length - line_start > SHELL_LINE_STEP)
            signal_error(ERR_LIMIT, MSG_SHELL_LINE_LONG, 0, "shell", __LINE__);
    }
    close(shell_fd), shell_fd = -1;
    int status = shell_reap(false);
    if (status < 0 || status == 127) signal_error(ERR_DOMAIN, MSG_SHELL_FAILED, 0, "shell", __LINE__);
    one_shot_error_hook = nullptr;
    shell_free_buffers();
}

// The nested form: (command line) (window mode). The program starts in a
// session of its own, detached, and is not waited for; the window mode has
// no meaning here but is checked, and a mode not known starts nothing (¯1).
static int64_t start_program(pocket* r) {
    if (pocket_rank(r) != 1) signal_error(ERR_RANK, 0, 0, "shell", __LINE__);
    if (pocket_shape(r)[0] != 2) signal_error(ERR_LENGTH, 0, 0, "shell", __LINE__);
    pocket* line = as_pocket(static_cast<word*>(pocket_data(r))[0]);
    pocket* mode = as_pocket(static_cast<word*>(pocket_data(r))[1]);
    for (pocket* p : {mode, line})
        if (!is_pocket_word(as_word(p)) || pocket_rank(p) != 1) signal_error(ERR_RANK, 0, 0, "shell", __LINE__);
    if (pocket_shape(mode)[0] > WINDOW_MODE_MAX) signal_error(ERR_LENGTH, 0, 0, "shell", __LINE__);
    if (pocket_shape(line)[0] > PROGRAM_LINE_MAX) signal_error(ERR_LENGTH, 0, 0, "shell", __LINE__);
    for (pocket* p : {mode, line})
        if (pocket_shape(p)[0] && (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || !is_char_type(pocket_type(p))))
            signal_error(ERR_DOMAIN, 0, 0, "shell", __LINE__);
    char m[WINDOW_MODE_MAX + 1];
    uint64_t mn = pocket_shape(mode)[0];
    for (uint64_t i = 0; i < mn; i++) {
        uint32_t c = pocket_char(mode, i);
        m[i] = char(c >= 'a' && c <= 'z' ? c - 32 : c < 0x80 ? c : '?');
    }
    m[mn] = 0;
    static const char* const known[] = {"", "NORMAL", "HIDDEN", "MAXIMIZED", "MAXIMISED",
                                        "MINIMIZED", "MINIMISED", "UNFOCUSED"};
    bool ok = false;
    for (const char* k : known) ok = ok || strcmp(k, m) == 0;
    if (!ok) return -1;
    command_text_of(line, "exec ");
    // The program's pid travels back through a pipe from the middle process,
    // which ends at once, so no child is left for us to reap later.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0) {
        int e = errno;
        shell_free_buffers();
        signal_error(ERR_DOMAIN, MSG_PROGRAM_NOT_CREATED, uint64_t(e) << 32 | 1, "shell", __LINE__);
    }
    fflush(stdout);
    pid_t middle = fork();
    if (middle == 0) {
        child_signal_mask_reset();
        setsid();
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        char sh[] = "/bin/sh", dash_c[] = "-c";
        char* argv[] = {sh, dash_c, shell_command_text, nullptr};
        pid_t pid = -1;
        int64_t out = posix_spawn(&pid, "/bin/sh", &fa, nullptr, argv, environ) ? -1 : pid;
        ssize_t w = write(fds[1], &out, sizeof out);
        (void)w;
        _exit(0);
    }
    close(fds[1]);
    int64_t pid = -1;
    int e = errno;
    if (middle > 0) {
        ssize_t k = read(fds[0], &pid, sizeof pid);
        if (k != sizeof pid) pid = -1;
        int status;
        while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {}
        e = ECHILD;
    }
    close(fds[0]);
    shell_free_buffers();
    if (pid < 0) signal_error(ERR_DOMAIN, MSG_PROGRAM_NOT_CREATED, uint64_t(e) << 32 | 1, "shell", __LINE__);
    return pid;
}

// ⎕SH R and ⎕CMD R.
void quad_cmd_monadic() {
    pocket* r = as_pocket(Rarg.pocket);
    if (pocket_kind_of(r) == KIND_NESTED_ARRAY) {
        int64_t pid = start_program(r);
        release_register(Rarg);
        release_register(Rslt);
        Rslt.pocket = as_word(int_scalar_from_i64(pid));
        return;
    }
    size_t n = command_text_of(r, "");
    if (interrupt_requested) {
        interrupt_requested = 0;
        shell_free_buffers();
        signal_error(ERR_INTERRUPT, 0, 0, "shell", __LINE__);
    }
    release_register(Rarg);
    if (result_wanted || result_expected || execute_wants_shy_result()) {
        if (n == 0) {
            // nothing is started for an empty command
            shell_free_buffers();
            release_register(Rslt);
            pocket* v = pocket_alloc(ET_NESTED, 1, 1);
            static_cast<word*>(pocket_data(v))[0] = as_word(add_ref(shared_empty_char()));
            Rslt.pocket = as_word(v);
            return;
        }
        shell_capture();
    } else {
        shell_show();
    }
}

// )SH and )CMD: the rest of the command line is the command.
void shell_command(char32_t* text) {
    while (*text == U' ') text++;
    uint64_t n = 0;
    while (text[n] && text[n] != SYSCMD_SENTINEL) n++;
    while (n && text[n - 1] == U' ') n--;
    pocket* v = text_vector(text, n);
    temps_node hold;
    temps_push(&hold, v);
    command_text_of(as_pocket(hold.pocket), "");
    temps_pop(&hold);
    release_word(hold.pocket);
    shell_show();
}
