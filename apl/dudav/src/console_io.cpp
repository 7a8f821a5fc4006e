// The console reader and writer: reads session lines from the input's
// standard stream (its encoding as marked or set) into the input line,
// writes session output as UTF-8 with its stream's line end.
#include "console_io.h"
#include "utf8form.h"
#include "fnbody.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include "config.h"
#include "host.h"
#include "keycodes.h"
#include "outstream.h"
#include "root.h"
#include "startup.h"
#include "error.h"
#include "exec.h"
#include "syscmd.h"
#include "util.h"
#include "../../../platform/console/console_mode.h"
#include "../../../platform/console/stdio_stream.h"
#include "key_decoder.h"
#include "term_width.h"

int console_input_fd = 0;
int console_writer_fd = 1;

// ---- writer ----
// Output goes through the C stream of the writer's descriptor, so that every
// way out of the process (which flushes the C streams) writes it.
static bool out_dead = false;

static FILE* writer() { return console_writer_fd == 2 ? stderr : stdout; }

void output_failure_message(int e) {
    char m[200];
    int k = snprintf(m, sizeof m, "Tavrel APL: cannot write the session output: %s\n", strerror(e));
    if (k > 0 && write(2, m, size_t(k)) < 0) return;  // nowhere left to say it
}

[[noreturn]] static void output_failed(int e) {
    out_dead = true;
    console_mode_restore();
    if (e != EPIPE) output_failure_message(e);
    _exit(e == EPIPE ? 0 : 2);
}

void console_output_flush() {
    if (!out_dead && fflush(writer()) == EOF) output_failed(errno);
}

static inline void put_byte(FILE* f, int b) {
    if (putc_unlocked(b, f) == EOF) output_failed(errno);
}

static bool line_open = false;
bool console_line_open() { return line_open; }

// Set when the writer's stream was given a table file: characters then go
// out as the table's bytes instead of UTF-8.
static bool translate_output = false;

void console_output_translation_setup() {
    translate_output = false;
    if (!stream_has_file_table(console_writer_fd) || !stream_attach(console_writer_fd, nullptr)) return;
    stream_translate_on();
    translate_output = true;
}

// The line end the writer's stream was given (SetOutputEncoding); LF when
// none was. Out of line: the character path stays short.
static const int32_t* const writer_line_end = stdio_stream_line_end_cell(console_writer_fd);

[[gnu::noinline]] static void put_line_end(FILE* f) {
    switch (writer_line_end ? *writer_line_end : LE_UNKNOWN) {
        case LE_CRLF: put_byte(f, '\r'); break;
        case LE_NEL: put_byte(f, 0xC2); put_byte(f, 0x85); return;
        case LE_NONE: return;
        default: break;
    }
    put_byte(f, '\n');
}

void output_char(uint32_t c) {
    if (out_dead) return;
    line_open = c != '\n';
    FILE* f = writer();
    if (translate_output) {
        uint8_t b[512];
        size_t n = stream_encode_char(c, b, sizeof b);
        for (size_t i = 0; i < n; i++) put_byte(f, b[i]);
        return;
    }
    // written out here rather than by the shared encoder: every character of
    // the session's output passes, and a buffer between costs a tenth more
    if (c < 0x80) {
        if (c == '\n') put_line_end(f);
        else put_byte(f, int(c));
        return;
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x800) { put_byte(f, int(0xC0 | c >> 6)); put_byte(f, int(0x80 | (c & 0x3F))); }
    else if (c < 0x10000) {
        put_byte(f, int(0xE0 | c >> 12)); put_byte(f, int(0x80 | ((c >> 6) & 0x3F))); put_byte(f, int(0x80 | (c & 0x3F)));
    } else {
        put_byte(f, int(0xF0 | c >> 18)); put_byte(f, int(0x80 | ((c >> 12) & 0x3F)));
        put_byte(f, int(0x80 | ((c >> 6) & 0x3F))); put_byte(f, int(0x80 | (c & 0x3F)));
    }
}

// ---- reader ----
// The bytes and characters come from the input descriptor's standard
// stream, which keeps what was read ahead and the input's end.
static stdio_stream* input_stream() { return stdio_stream_of(console_input_fd); }

static char32_t* line_buf = nullptr;   // grows as needed: lines are never cut
static size_t line_cap = 0;

static bool line_reserve(size_t n) {
    if (n <= line_cap) return true;
    size_t cap = line_cap ? line_cap : 256;
    while (cap < n) cap *= 2;
    void* p = realloc(line_buf, cap * sizeof(char32_t));
    if (!p) return false;
    line_buf = static_cast<char32_t*>(p);
    line_cap = cap;
    return true;
}

// Set while ⍞ reads: a Ctrl-C then ends the wait for input, where the
// session's prompt lets it pass.
static bool abandon_on_interrupt = false;

static bool interrupt_ends_input() { return weak_interrupt_waiting() && interrupts_allowed; }

// Waits for input with Ctrl-C held back between the look at the flag and the
// wait, so that one arriving in between still ends the wait. False when an
// interrupt ends it.
static bool wait_for_input() {
    sigset_t hold, before;
    sigemptyset(&hold);
    sigaddset(&hold, SIGINT);
    pthread_sigmask(SIG_BLOCK, &hold, &before);
    for (;;) {
        if (interrupt_ends_input()) break;
        struct pollfd p = {console_input_fd, POLLIN, 0};
        // ready, at its end or failed: the read tells which
        if (ppoll(&p, 1, nullptr, &before) >= 0 || errno != EINTR) break;
    }
    // A Ctrl-C that came with the input is taken as soon as it is let through,
    // and wins: the line typed after it is not the answer to ⍞.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return !interrupt_ends_input();
}

void (*console_input_wait_hook)(int fd) = nullptr;

// Before the stream waits for the console's input: threads whose waits end
// run, and ⍞ gives way to a Ctrl-C.
static bool console_wait(int fd) {
    if (fd != console_input_fd) return true;
    if (console_input_wait_hook) console_input_wait_hook(fd);
    return !abandon_on_interrupt || wait_for_input();
}
static const int installed = (stdio_stream_wait_hook = console_wait, 0);

bool console_input_ready() {
    if (stdio_stream_input_waiting(console_input_fd)) return true;
    struct pollfd p = {console_input_fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// Next byte of input, -1 at the end, INPUT_ABANDONED after a Ctrl-C (⍞ only).
static int next_byte() {
    int32_t b = stream_next_byte(input_stream());
    return b == STREAM_ABANDONED ? int(INPUT_ABANDONED) : b;
}

// With "-DK" every input code read goes to the key log: a character as
// itself or through the control table, the end of input as 0.
static void log_read(long c) {
    if (key_log_fd < 0) return;
    int32_t code = c < 0 ? 0 : redirected_input_code(int32_t(c));
    if (code != INPUT_NO_CODE) log_input_code(code);
}

constexpr uint32_t ERR_EOF_INTERRUPT = 1005;

// A script or piped lines end as )OFF ends them: modules close their files
// and write their reports. A session typed at a terminal is told that its
// input ended, which a trap may take; the session ends at its next read
// (the terminating flag), with exit code 2.
[[noreturn]] static void end_of_input() {
    // Ctrl-D at a terminal leaves the prompt open: end its line, so that the
    // shell's next prompt or the report starts on a line of its own.
    if (isatty(console_input_fd) && !out_dead) output_char('\n');
    session_report_open_dfn();
    line_editor_report_open();
    console_output_flush();
    end_of_file_flag = 1;
    terminating_flag = 1;
    if (!session_input_unattended()) signal_error(ERR_EOF_INTERRUPT, 0, 0, "iofun", 970);
    console_mode_restore();
    interpreter_exit(U")OFF", 0);
}

// The stream's next character, every line end (a CR LF pair among them)
// made one line feed; -1 at the end, INPUT_ABANDONED after a Ctrl-C. A
// reader of a whole line looks its stream up once.
static long next_char(stdio_stream* in) {
    int32_t c = stream_read_char(in);
    return c == STREAM_ABANDONED ? long(INPUT_ABANDONED) : long(c);
}
static long next_char() { return next_char(input_stream()); }

// The next key typed at the terminal as a character (Enter as 13), -1 when
// none waits and the wait flag is clear; keys that type nothing pass by.
struct typed_key {
    long c;
};

static void take_key(const key_event& e, void* context) {
    typed_key* k = static_cast<typed_key*>(context);
    if (k->c >= 0) return;
    if (e.is_char) k->c = long(e.ch);
    else if (e.vk == VK_RETURN) k->c = 13;
    else if (e.vk == VK_TAB && !e.mods) k->c = '\t';
    else if (e.vk == VK_BACK) k->c = 8;
}

static long terminal_key(bool wait) {
    static key_decoder decoder;
    typed_key k = {-1};
    while (k.c < 0) {
        if (!wait && !console_input_ready()) return -1;
        int b = next_byte();
        if (b < 0) return b == int(INPUT_ABANDONED) ? b : 0;
        uint8_t byte = uint8_t(b);
        key_decoder_feed(&decoder, &byte, 1, take_key, &k);
        if (k.c < 0 && key_decoder_waiting(&decoder) && !console_input_ready()) key_decoder_flush(&decoder, take_key, &k);
    }
    return k.c;
}

long session_input_char(int fd, int wait) {
    if (hosted_without_session || !isatty(fd)) {
        long c = next_char();
        if (c == INPUT_ABANDONED) return c;
        return c < 0 ? 0 : c == '\n' ? 13 : c;
    }
    return terminal_key(wait != 0);
}

// ---- a terminal in console mode ----
// Its keys are read raw and decoded as the terminal session decodes them,
// and the line is edited as at a console: characters are echoed, Backspace
// rubs out the last, Enter ends the line, Ctrl+D on an empty line ends the
// input; other keys (arrows, function keys, Escape) do nothing.
constexpr int CONSOLE_ESCAPE_WAIT_MS = 50;  // tuned: as the terminal session waits

struct key_line {
    size_t n;
    bool done, eof;
};

static void echo(const char* s) {
    for (; *s; s++) output_char(uint32_t(uint8_t(*s)));
}

static void line_key(const key_event& e, void* context) {
    key_line* l = static_cast<key_line*>(context);
    if (l->done) return;
    if (e.is_char || (!e.is_char && e.vk == VK_TAB && !e.mods)) {
        uint32_t c = e.is_char ? e.ch : '\t';
        if (c < 32 && c != '\t') return;
        if (!line_reserve(l->n + 1)) return;  // no memory: nothing more is typed
        line_buf[l->n++] = char32_t(c);
        output_char(c);
    } else if (e.vk == VK_RETURN || (e.mods == KEYMOD_CTRL && (e.vk == 'J' || e.vk == 'M'))) {
        l->done = true;
        echo("\n");
    } else if (e.vk == VK_BACK) {
        if (!l->n) return;
        int w = term_char_cells(line_buf[--l->n]);
        for (int i = 0; i < w; i++) echo("\b \b");
    } else if (e.vk == 'D' && e.mods == KEYMOD_CTRL && !l->n) {
        l->done = l->eof = true;
    }
    console_output_flush();
}

static long terminal_line() {
    static key_decoder decoder;
    key_decoder_reset(&decoder);
    key_line l = {0, false, false};
    while (!l.done) {
        // an Escape alone waits a moment for the rest of its key
        if (key_decoder_waiting(&decoder) && !stream_input_waiting(input_stream())) {
            struct pollfd p = {console_input_fd, POLLIN, 0};
            if (poll(&p, 1, CONSOLE_ESCAPE_WAIT_MS) == 0) {
                key_decoder_flush(&decoder, line_key, &l);
                continue;
            }
        }
        int b = next_byte();
        if (b == int(INPUT_ABANDONED)) {
            console_set_line_mode();
            return INPUT_ABANDONED;
        }
        if (b < 0) {
            // the end of the input: what was typed is the last line
            key_decoder_flush(&decoder, line_key, &l);
            if (!l.done) l.eof = l.n == 0;
            break;
        }
        uint8_t byte = uint8_t(b);
        key_decoder_feed(&decoder, &byte, 1, line_key, &l);
    }
    console_set_line_mode();
    if (l.eof) end_of_input();
    // a Ctrl-C at the prompt goes with it as the line is taken; one after runs against the line
    if (!abandon_on_interrupt) drop_prompt_interrupts();
    line_open = false;
    input_line_text = line_buf;
    input_line_length = l.n;
    return long(l.n);
}

long console_input_callback(int kind) {
    bool keys = console_io_enabled && !no_console && console_fd == console_input_fd && isatty(console_input_fd);
    // keys typed once the prompt shows are read raw, not edited by the line discipline
    if (keys) console_set_raw_mode();
    console_output_flush();
    abandon_on_interrupt = kind != 0;
    // a Ctrl-C before ⍞ began ends it too, whatever input waits
    if (abandon_on_interrupt && interrupt_ends_input()) {
        if (keys) console_set_line_mode();
        return INPUT_ABANDONED;
    }
    if (keys) return terminal_line();
    size_t n = 0, at = 0;  // the line's length and the place the next character goes
    stdio_stream* in = input_stream();
    long c = next_char(in);
    if (c == INPUT_ABANDONED) return INPUT_ABANDONED;
    log_read(c);
    if (c < 0) {
        // there is nothing more to read
        end_of_input();
    }
    while (c >= 0 && c != '\n') {
        if (!line_reserve(n + 1)) {  // no memory: the rest of the line is dropped
            while (c >= 0 && c != '\n') c = next_char(in);
            break;
        }
        // Control characters act by their input codes as at a console:
        // Backspace blanks the character before, Ctrl+X cuts the rest of the
        // line, every other command (Escape, Ctrl+C, Ctrl+V…) and character
        // without a code is dropped. A tab stays a tab, so that one inside
        // a quoted string reads as written.
        int32_t code = c < 32 && c != '\t' && c != 0 ? redirected_input_code(int32_t(c)) : int32_t(c);
        if (code == -27) {
            if (at) line_buf[--at] = U' ';
        } else if (code == -21) {
            n = at;
        } else if (code >= 0) {
            line_buf[at++] = char32_t(c);
            if (at > n) n = at;
        }
        c = next_char(in);
        if (c != INPUT_ABANDONED) log_read(c);
    }
    if (c == INPUT_ABANDONED) return INPUT_ABANDONED;
    if (!abandon_on_interrupt) drop_prompt_interrupts();
    // the line typed ends the output line it was typed on
    line_open = false;
    input_line_text = line_buf;
    input_line_length = n;
    return long(n);
}
