// Interpreter start-up and the run loop: decodes the argument words, reads the
// start-up settings, creates the heap, reports a failed start, installs the
// console callbacks and runs the session loop body that feeds the executor.
#include "databind.h"
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "thread.h"
#include "crashinfo.h"
#include "intthread.h"
#include "weak_references.h"
#include "arith_direct.h"
#include "arrutil.h"
#include "config.h"
#include "dmx.h"
#include "console_io.h"
#include "cpufeatures.h"
#include "error.h"
#include "file_links.h"
#include "exec.h"
#include "heap.h"
#include "host.h"
#include "keycodes.h"
#include "root.h"
#include "si.h"
#include "json.h"
#include "zip.h"
#include "bound.h"
#include "wsextras.h"
#include "startup.h"
#include "trap_running.h"
#include "trtable.h"
#include "cfile.h"
#include "syntaxcolour.h"
#include "completion.h"
#include "util.h"
#include "../../../platform/console/console_mode.h"

// ---- process-wide start-up state ----
uint32_t host_flags = 0;
int console_session_flag = 0;
uint32_t threads_flags = 0;
int interpreter_started = 0;
const char16_t* argument_words[ARGUMENT_WORDS_MAX];
int argument_word_count = 0;
char16_t* command_line_copy = nullptr;

// Argument words store 0 or 1 in session_mode and quiet_mode, so a 2 still there after decoding
// shows that no word chose a value.
uint8_t session_mode = 2, quiet_mode = 2, session_b_flag = 1, shutdown_latent_flag = 1;
uint8_t no_latent_expression = 0, session_a_flag = 0, keyboard_trace_flag = 0;
uint32_t session_e_word = 0, navigate_word = 0;
uint8_t script_mode_bytes[6];
char16_t startup_workspace_name[WS_NAME_MAX] = u"./CONTINUE";

// One bit for each reason the start can fail. Bit number i picks reason_texts[i], and the bits
// 0x20 and 0x40 also choose the exit code.
uint32_t startup_error_bits = 0;
int startup_exit_code = 1;
uint8_t cfile_create_type = 14;
int flock_yield = 0, flock_pause = 0;
int compat_5977 = 1, compat_12021 = 0;
int processor_count = 1, apl_max_threads = 1;
int64_t user_number = 0;
uint8_t latent_pending = 0, trace_latent_answer = 0;
int interrupt_poll_ms = 0;
uint64_t last_poll_ms = 0;
int interrupt_thread_id = 0;
qa_redirect_fn qa_redirect_hook = nullptr;
std_streams_fn std_streams_hook = nullptr;
uint8_t std_stream_on_null[3];
void* c_stack_base = nullptr;

namespace {
bool user_number_read = false;
const char* remote_init_error_text = nullptr;  // set with bit 0x40 by the remote-protocol start

// Indexed by bit number, so the order is tied to the masks set in interpreter_startup: 0x10 is bit
// 4 and finds the APL_FLOCK text. A null entry falls through to the unspecified text, except that
// bit 0x40 first tries remote_init_error_text.
const char* const reason_texts[7] = {
    "the environment variable APL_FCREATE_PROPS_C contains an illegal value",
    "the environment variable APL_FCREATE_PROPS_J contains an illegal value",
    "the value in the environment variable APL_FCREATE_PROPS_J requires that APL_FCREATE_PROPS_C be set to 1",
    nullptr,
    "the values in the environment variable APL_FLOCK_YIELD and/or APL_FLOCK_PAUSE contain an illegal value",
    "the NIVO library could not be loaded",
    nullptr,
};

// Takes exactly one set bit. Zero must not be passed, since __builtin_ctz has no defined result
// for it.
const char* reason_text(uint32_t bit) {
    int i = __builtin_ctz(bit);
    if (bit == 0x40 && remote_init_error_text) return remote_init_error_text;
    if (i < 7 && reason_texts[i]) return reason_texts[i];
    return "there is an unspecified error";
}

// Matches the whole rest of the word, not a prefix. If p is the shorter text, its final zero
// differs from the letter in word and the loop stops there, so nothing past the end is read.
bool rest_is(const char16_t* p, const char16_t* word, bool any_case) {
    for (; *word; p++, word++) {
        char16_t a = *p, b = *word;
        if (any_case) {
            if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
            if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
        }
        if (a != b) return false;
    }
    return *p == 0;
}

// A whole decimal number and nothing else (no blanks, no sign).
bool parse_whole(const char16_t* v, int64_t* out) {
    // Every failure leaves *out as it was, so callers can put a default there before the call.
    if (!v[0]) return false;
    int64_t r = 0;
    for (; *v; v++) {
        if (*v < u'0' || *v > u'9') return false;
        // Checked before the multiplication, so that r * 10 + 9 still fits in 64 bits. The limit
        // is 922337203685477579, which makes 9223372036854775799 the largest number accepted.
        if (r > (INT64_MAX - 9) / 10) return false;
        r = r * 10 + (*v - u'0');
    }
    *out = r;
    return true;
}

}  // namespace

void startup_set_remote_error(const char* text) { remote_init_error_text = text; }

// Ctrl-C: a host line is refused, the running primitive stops with
// INTERRUPT at its next element fetch, and a loop at its next check.
void weak_interrupt_raise() {
    session_pause_mode = 0;   // a paused session goes on
    interrupt_requested = 1;
    if (weak_interrupt_pending_flag) *weak_interrupt_pending_flag = 1;
    console_interrupt_handler(SIGINT);
}
void strong_interrupt_nothing() {}

namespace {

// Runs from the recovery branch of interpreter_startup. The console mode goes back first, so that
// the message is written to a terminal in its ordinary state.
void report_failed_startup() {
    console_mode_restore();
    char reasons[1200];
    size_t n = startup_reasons_text(startup_error_bits, reasons, sizeof reasons);
    if (startup_error_bits & 0x20) startup_exit_code = 5;
    // Tested after 0x20, so exit code 6 wins when both bits are set. With neither bit the code
    // stays what it was, 1 from the beginning of the start.
    if (startup_error_bits & 0x40) startup_exit_code = 6;
    char message[1400];
    snprintf(message, sizeof message, "Tavrel APL could not initialise%s%s.", n ? " because " : "", reasons);
    startup_message(message);
}

}  // namespace

int is_noninteractive() { return (host_flags & HOST_RUNTIME) || console_session_flag; }

// Keeps the pointer and makes no copy, so the text must live as long as the words are in use.
// Returns 0 and drops the word when the table is full.
int argument_word_add(const char16_t* w) {
    if (argument_word_count >= ARGUMENT_WORDS_MAX) return 0;
    argument_words[argument_word_count++] = w;
    return 1;
}

void argument_words_reset() { argument_word_count = 0; }

// Replaces the whole flag word, so a caller that wants to add bits must merge them first. Bit 0x8
// switches the keyboard trace on, and a later call without that bit does not switch it off.
void set_debug_flags(uint32_t bits) {
    g_debug_flags = bits;
    if (bits & 0x8) keyboard_trace_flag = 1;
}

// Flushes stdout first, so that text printed earlier appears before the message. The message
// itself goes straight to descriptor 2 and does not wait in the stderr buffer.
void startup_message(const char* text) {
    fflush(stdout);
    size_t n = strlen(text);
    if (write(2, text, n) < 0 || write(2, "\n", 1) < 0) return;
}

// Joins the reasons from the lowest bit up and returns the length of the text. For bits 0x13 the
// separators are nothing, then a comma while 0x10 is still left, then "and" before the last,
// giving "A, B and C". cap must be at least 1, because the ending zero is stored at once.
size_t startup_reasons_text(uint32_t bits, char* out, size_t cap) {
    size_t n = 0;
    out[0] = 0;
    bool first = true;
    for (uint32_t bit = 1; bits && n < 1024; bit <<= 1) {
        if (!(bits & bit)) continue;
        bits &= ~bit;
        const char* sep = first ? "" : bits ? ", " : " and ";
        int k = snprintf(out + n, cap - n, "%s%s", sep, reason_text(bit));
        if (k < 0) break;
        n += size_t(k);
        // snprintf returns the length it wanted to write, which can be more than the room left.
        // Cutting n back to cap - 1 makes it the length really stored.
        if (n >= cap) { n = cap - 1; break; }
        first = false;
    }
    return n;
}

// ---- integer settings ----
int read_bounded_int_setting(const char16_t* name, int64_t* value, int64_t maximum) {
    const char16_t* v = config_lookup_wide(name);
    if (!v || !v[0]) return 0;
    int64_t r;
    if (!parse_whole(v, &r) || r > maximum) return -1;
    *value = r;
    return 0;
}

// Strict about the text: a blank, a sign, a stray letter or a value above the maximum gives the
// default, with no error to the caller.
int64_t read_int_setting_or_default(const char16_t* name, int64_t maximum, int64_t dflt) {
    const char16_t* v = config_lookup_wide(name);
    int64_t r;
    if (!v || !parse_whole(v, &r) || r > maximum) return dflt;
    return r;
}

// More forgiving than the other two readers: it skips leading blanks, takes a sign and stops at
// the first character that is not a digit. With a maximum of 128, "8x" gives 8, "-3" and "abc"
// give 1, and "500" gives 128. The default is returned as it is, without being held to the
// maximum.
int64_t read_positive_int_setting(const char16_t* name, int64_t dflt, int64_t maximum) {
    const char16_t* v = config_lookup_wide(name);
    if (!v || !v[0]) return dflt;
    while (*v == u' ' || *v == u'\t') v++;
    bool neg = *v == u'-';
    if (*v == u'-' || *v == u'+') v++;
    int64_t r = 0;
    for (; *v >= u'0' && *v <= u'9'; v++)
        if (r <= maximum) r = r * 10 + (*v - u'0');
    if (neg || r < 1) return 1;
    return r > maximum ? maximum : r;
}

void record_processor_count() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 when it cannot tell, and one processor is assumed then.
    processor_count = n > 0 ? int(n) : 1;
}

void read_thread_limits() {
    // Must come first, because the count is both the default and the base of the ceiling: with 8
    // processors APL_MAX_THREADS defaults to 8 and is cut to 128.
    record_processor_count();
    apl_max_threads = int(read_positive_int_setting(u"APL_MAX_THREADS", processor_count,
                                                    int64_t(processor_count) * 16));
    parallel_threshold = uint64_t(
        read_positive_int_setting(u"APL_MIN_PARALLEL", int64_t(PARALLEL_THRESHOLD_DEFAULT), 2147483647));
}

// ---- argument words ----
static void enter_script_mode() {
    session_mode = 0;
    session_b_flag = 0;
    quiet_mode = 0;
    for (uint8_t& b : script_mode_bytes) b = 1;
    // An empty name keeps enter_interpreter from setting pending_startup_name, so a script starts
    // in the clear workspace.
    startup_workspace_name[0] = 0;
}

static void set_workspace_name(const char16_t* w) {
    size_t n = u16_length(w);
    // A longer name is cut to WS_NAME_MAX - 1 units, which leaves room for the ending zero.
    if (n >= WS_NAME_MAX) n = WS_NAME_MAX - 1;
    memcpy(startup_workspace_name, w, n * sizeof(char16_t));
    startup_workspace_name[n] = 0;
}

// Word 0 is skipped. A word with "+" or "-" in front is a run of one-letter switches, apart from a
// few whole words tested by rest_is. Any other word names the workspace, and the last such word
// wins. Letters that are not known are passed over.
void decode_argument_words() {
    for (int i = 1; i < argument_word_count; i++) {
        const char16_t* w = argument_words[i];
        if (w[0] == u'+') {
            for (const char16_t* p = w + 1; *p; p++) {
                if (*p == u'q') quiet_mode = 1;
                else if (*p == u's') session_mode = 1;
            }
            continue;
        }
        if (w[0] != u'-') {
            set_workspace_name(w);
            continue;
        }
        // Tested before the letters are taken singly. Otherwise the E would set session_e_word and
        // the D would take "ITONLY" as debug letters.
        if (rest_is(w + 1, u"EDITONLY", true)) {
            // the next word is the file to edit, not a workspace
            if (i + 1 < argument_word_count) {
                if (!edit_only_start(argument_words[++i])) exit(0);  // edited by another process
                startup_workspace_name[0] = 0;
            }
            continue;
        }
        bool skip_next = false;
        for (const char16_t* p = w + 1; *p; p++) {
            char16_t c = *p;
            if (c == u'C') session_mode = 0;
            else if (c == u'D') {
                uint32_t bits = g_debug_flags;
                // In this switch "continue" moves on to the next debug letter, while "break"
                // reaches the break below it and ends the scan. "-DKM" adds 0x8 and 0x10 to the
                // current bits. A letter that is not listed clears all of them, including those
                // set before.
                for (p++; *p; p++) {
                    switch (*p) {
                    case u'1': case u'd': bits |= 0x1; continue;
                    case u'c': bits |= 0x2; continue;
                    case u'4': bits |= 0x4; continue;
                    case u'K': bits |= 0x8; continue;
                    case u'M': bits |= 0x10; continue;
                    case u'S': bits |= 0x20; continue;
                    case u'W': bits |= 0x40; continue;
                    case u'w': bits |= 0x80; continue;
                    case u'h': bits |= 0x100; continue;
                    case u'H': bits |= 0x200; continue;
                    case u'q':
                        // The hook gets the rest of the word after the q, which is why no more
                        // debug letters are read from it.
                        if (qa_redirect_hook) qa_redirect_hook(p + 1);
                        session_mode = 0;
                        quiet_mode = 0;
                        break;
                    default:
                        bits = 0;
                        break;
                    }
                    break;
                }
                set_debug_flags(bits);
                // The inner loop may have left p on the ending zero, and another p++ by the outer
                // loop would step beyond the word.
                break;
            } else if (c == u'E' || c == u'e') session_e_word = 1;
            else if (c == u'F') {
                if (rest_is(p, u"F64", true)) break;  // 64-bit files: the only kind
            } else if (c == u'N' || c == u'n') {
                if (rest_is(p, u"Navigate", true)) {
                    no_latent_expression = 1;
                    navigate_word = 1;
                    break;
                }
            } else if (c == u'a') session_a_flag = 1;
            else if (c == u'b') session_b_flag = 0;
            else if (c == u'c') return;  // the remaining words are left alone
            else if (c == u'q') quiet_mode = 0;
            else if (c == u's') {
                bool script = false;
                if (rest_is(p, u"sleep", false)) sleep(30);
                else if (rest_is(p, u"script -sleep", false)) { sleep(30); script = true; }
                else if (rest_is(p, u"script", false)) script = true;
                if (script) {
                    enter_script_mode();
                    run_script_file(argument_word_count, argument_words, i + 1);
                    // Steps over the script's name, which would otherwise be taken as a workspace
                    // name on the next turn.
                    skip_next = true;
                    break;
                }
            } else if (c == u'x') no_latent_expression = 1;
        }
        if (skip_next) i++;
    }
}

// Puts the file on descriptor 0. On failure it returns -1 with errno set, and run_script_file
// builds its message from that.
int script_file_open(const char16_t* path) {
    char narrow[4096];
    if (utf16_to_utf8_lossless(path, narrow, sizeof narrow) < 0) { errno = ENAMETOOLONG; return -1; }
    int fd = open(narrow, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    // A folder opens, but reads as no lines at all: refuse it here.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    // When standard input was closed, open itself can return 0. The file is then already in place,
    // and closing it would lose it.
    if (fd != 0) {
        if (dup2(fd, 0) < 0) { close(fd); return -1; }
        close(fd);
    }
    // A first line "#!..." names the interpreter for the shell: drop it.
    char head[2];
    // pread does not move the file position, so a script without "#!" is still read from its first
    // byte. On a pipe pread fails and nothing is dropped.
    if (pread(0, head, 2, 0) == 2 && head[0] == '#' && head[1] == '!') {
        char c;
        ssize_t k;
        // Reads one byte at a time so that the position ends just after the newline. A larger read
        // would swallow lines of the script.
        while ((k = read(0, &c, 1)) == 1 && c != '\n') {}
    }
    return 0;
}

// The script file is the word after the script switch, whatever words came
// before it; it becomes standard input.
int run_script_file(int count, const char16_t* const* words, int index) {
    // With no word after the switch, standard input stays as it is and script mode reads from
    // there.
    if (index >= count) return -1;
    if (script_file_open(words[index]) == 0) return 0;
    // Saved at once, because the conversion and formatting calls below may change errno.
    int e = errno;
    char path[4096];
    if (utf16_to_utf8_lossless(words[index], path, sizeof path) < 0) strcpy(path, "?");
    char message[4200];
    snprintf(message, sizeof message, "Tavrel APL: cannot open script %s: %s", path, strerror(e));
    startup_message(message);
    leave_interpreter(1);
}

// ---- start-up ----
static volatile int startup_reporting = 0;

void interpreter_startup() {
    startup_exit_code = 1;
    startup_error_bits = 0;
    startup_reporting = 0;
    dmx_catalogue_init();
    processor_features_probe();
    vector_kernel_thresholds_set();
    if (!c_stack_base) c_stack_base = __builtin_frame_address(0);
    // A longjmp to startup_recovery_point comes back here with a nonzero value, and this branch
    // then ends the process. The point must be set before the steps below that can fail.
    if (setjmp(startup_recovery_point)) {
        // a system error has reported itself and chosen its exit code
        if (system_error_in_progress()) leave_interpreter(pending_exit_code);
        if (!startup_reporting) {
            startup_reporting = 1;
            // Sets the recovery point again, so that a failure inside the report returns here,
            // skips the report and still leaves with the exit code.
            if (setjmp(startup_recovery_point) == 0) report_failed_startup();
        }
        leave_interpreter(unsigned(startup_exit_code));
    }
    read_startup_parameters();
    read_thread_limits();
    decode_argument_words();
    read_session_buffer_sizes();
    // Has to follow decode_argument_words, which is where "-DK" sets bit 0x8.
    key_log_requested = (g_debug_flags & 0x8) != 0;  // "-DK"
    open_key_log();

    int64_t c = 1, j = 1;
    const char16_t* v = config_lookup_wide(u"APL_FCREATE_PROPS_C");
    if (v && v[0] && (!parse_whole(v, &c) || c > 1)) startup_error_bits |= 0x1;
    v = config_lookup_wide(u"APL_FCREATE_PROPS_J");
    if (v && v[0] && (!parse_whole(v, &j) || j > 3)) startup_error_bits |= 0x2;
    if (!(startup_error_bits & 0x3)) {
        // c is 0 or 1 and j is 0 to 3, so each pair has its own number from 8 to 15. The defaults
        // of 1 and 1 give 13. A negative answer means the pair is not allowed and becomes reason
        // 0x4.
        int code = cfile_type_code(int(8 + 4 * c + j));
        if (code < 0) startup_error_bits |= 0x4;
        else cfile_create_type = uint8_t(code);
    }
    int64_t yield = 0, pause = 0;
    v = config_lookup_wide(u"APL_FLOCK_YIELD");
    // Both lock settings share one reason bit. When the yield value is refused, the pause value is
    // not read and stays 0.
    if (v && v[0] && (!parse_whole(v, &yield) || yield > 2)) startup_error_bits |= 0x10;
    else if (read_bounded_int_setting(u"APL_FLOCK_PAUSE", &pause, 2147483647) < 0) startup_error_bits |= 0x10;
    flock_yield = int(yield);
    flock_pause = int(pause);
    compat_5977 = int(read_int_setting_or_default(u"TAVREL_5977", 2, 1));
    compat_12021 = int(read_int_setting_or_default(u"TAVREL_12021", 1, 0));
    product_road_limit(int(read_int_setting_or_default(u"TAVREL_PRODUCT_ROAD", 2, 2)));

    size_t wn = u16_length(startup_workspace_name);
    // The length test comes first because the pointer is moved back three characters from the end.
    // The match is on capitals only, so "x.qa" stays an ordinary workspace name.
    if (wn >= 3 && rest_is(startup_workspace_name + wn - 3, u".QA", false)) {
        // The hook must run before the next call, which overwrites the same name buffer.
        if (qa_redirect_hook) qa_redirect_hook(startup_workspace_name);
        set_workspace_name(u"./CONTINUE");
        session_mode = 0;
        quiet_mode = 0;
    }
    if (std_streams_hook) std_streams_hook();
    console_io_enabled = (host_flags & HOST_CONSOLE_IO) ? 1 : 0;
    console_setup();
    load_stream_tables();
    console_output_translation_setup();
    elapsed_ms_since_start();

    // Read once in a process: a second start keeps the number from the first. Text that does not
    // begin with a number gives 0.
    if (!user_number_read) {
        user_number_read = true;
        if (const char* id = getenv_shadow("APLNID")) user_number = strtoll(id, nullptr, 10);
    }
    heap_init();
    arrutil_ibeams_install();
    pheaddump_install();
    json_install();
    zip_ibeams_install();
    cfile_install();
    thread_ibeams_install();
    weak_ref_ibeams_install();
    workspace_extras_install();
    syntax_colour_install();
    completion_install();
    fp_environment_check();
    // An action that was set before the start is kept, and the default fills in only when there is
    // none.
    if (!weak_interrupt_action) weak_interrupt_action = weak_interrupt_raise;
    if (!strong_interrupt_action) strong_interrupt_action = strong_interrupt_nothing;
    install_signal_handlers();
    crash_handlers_install();
    start_interrupt_thread();
    if (run_event_hooks_hook) run_event_hooks_hook(0);
    // The bad settings found above are acted on only here, so one report can list several of them.
    if (startup_error_bits) signal_error(ERR_VALUE, 0, 0, "dozudor", 814);
    enter_interpreter();
}

int start_returns_to_host = 0;
bool (*session_start_hook)() = nullptr;
void (*session_workspace_ready_hook)() = nullptr;

void enter_interpreter() {
    // There is no session window here: the console callbacks serve every mode.
    output_callback = output_char;
    // a host that brings its own line source (a test driver) keeps it
    if (!line_input_callback) line_input_callback = console_input_callback;
    // the session on a terminal takes both callbacks over; without one it
    // falls back to console mode
    if (session_mode == 1 && !in_script_mode() && session_start_hook && !session_start_hook()) session_mode = 0;
    clear_workspace();
    // session_mode is tested again because a session_start_hook that refused has just changed it
    // from 1 to 0.
    if (session_mode == 1 && session_workspace_ready_hook) session_workspace_ready_hook();
    // a bound program starts its own workspace; when that is refused it
    // goes on with the clear one
    int bound_loaded = bound_program_running && load_bound_workspace();
    if (session_mode == 0 || in_script_mode()) {
        setvbuf(stderr, nullptr, _IONBF, 0);
        release_slot(&root_slot(RS_WINDOW_TABLE));
        release_slot(&root_slot(22));
        fflush(stderr);
    }
    startup_finished = 1;
    // A host that asked for control back gets it with the workspace ready, but before the startup
    // name is passed on and the loop is entered.
    if (start_returns_to_host) return;
    // The name is held back when a bound workspace was loaded, so the default "./CONTINUE" does
    // not take its place.
    if (!bound_loaded && startup_workspace_name[0]) pending_startup_name = startup_workspace_name;
    run_session_loop();
}

void run_session_loop() {
    interpreter_started = 1;
    immediate_execute(STATE_FIRST_ENTRY);
}

// ---- output streams ----
void (*session_output_flush_hook)() = nullptr;

// Stream 1 is standard output, and any other number means stderr.
void flush_output_stream(int n) {
    // the session on a terminal shows what it holds
    if (session_output_flush_hook) session_output_flush_hook();
    if (n == 1) {
        console_output_flush();
        if (fflush(stdout) != 0) stream_error_check();
    } else if (fflush(stderr) != 0) {
        stream_error_check();
    }
}

// A reader that went away (a closed pipe) is the normal end of a pipeline: the
// process ends quietly and nothing is saved. Other failures are fatal stream
// errors.
void stream_error_check() {
    // Relies on errno still being the one from the failed flush, so nothing may be called between
    // the flush and this line.
    int e = errno;
    // These two mean try again, so the failure is let pass.
    if (e == EINTR || e == EAGAIN) return;
    if (e == EPIPE) {
        console_mode_restore();
        leave_interpreter(0);
    }
    output_failure_message(e);
    signal_error(error_code_fatal_stream, 0, 0, "dozudor", 974);
}

// ---- the session loop body ----
latent_fetch_fn latent_expression_fetch = nullptr;
void (*latent_prelude_hook)() = nullptr;

void start_latent_expression() {
    release_register(Rarg);
    Rarg.pocket = latent_expression_fetch ? latent_expression_fetch() : 0;
    // Only results below -1 count as an error here; -1 itself goes on to be executed.
    if (tokenise_right_arg() < -1) signal_error(ERR_DOMAIN, 0, 0, "dozudor", 990);
    release_register(Rarg);  // the text is in the tokens: not a value to show
    trace_latent_answer = 0;  // no debugger question without a session window
    execute_new_line(0, 0);
}

// Flag 2 skips the clean-up and goes straight to reading a line. Flag 4 means that the text to run
// is already in the right argument register. Flag 1 adds a check of the name table.
void session_loop(int flags) {
    if (!(flags & 2)) {
        temps_release_to_mark(nullptr);  // down to, not including, the base mark
        // A pending latent expression holds off the quit, since the empty stack would otherwise
        // end the process before the expression had run.
        if (!(flags & 4) && (host_flags & HOST_QUIT_ON_EMPTY_SI) && !latent_pending) {
            pocket* top = si_top();
            if (!top || frame_class_of(top) == FC_BASE) quit_interpreter();
        }
        // The letters W and w after "-D" ask for the full heap check, h and H for the namespace
        // scan. With both kinds set, the full check is the one that runs.
        if (g_debug_flags & 0xC0) heap_check_all(0);
        else if (g_debug_flags & 0x300) heap_scan_namespaces(0);
        release_slot(&root_slot(RS_PENDING_SIGNAL));
        if (flags & 4) {
            if (interrupt_requested && interrupts_allowed) {
                // Cleared before the error is signalled, so this test cannot raise the request
                // again until interrupts are allowed once more.
                interrupts_allowed = 0;
                signal_error(ERR_INTERRUPT, 0, 0, "dozudor", 1038);
            }
            si_unwind_to_boundary(0);
            if (tokenise_right_arg() < -1) signal_error(ERR_DOMAIN, 0, 0, "dozudor", 1041);
            release_register(Rarg);
            if (interrupt_poll_ms) {
                uint64_t now = uint64_t(elapsed_ms_since_start());
                if (now - last_poll_ms > uint64_t(interrupt_poll_ms)) last_poll_ms = now;
            }
            execute_new_line(0, 0);
        }
        release_register(code_register);
        release_slot(&root_slot(RS_ERROR_CONTEXT));
        trap_actions_over();
        reset_interrupt_state();
        interrupts_allowed = 1;
        if (latent_pending) {
            // Cleared before anything runs, so an expression that fails and comes back to this
            // loop is not started a second time.
            latent_pending = 0;
            if (auto prelude = latent_prelude_hook) {
                // Taken out of the global before the call, so that one setting of the hook gives
                // one run. It runs even when no_latent_expression holds back the expression
                // itself.
                latent_prelude_hook = nullptr;
                prelude();
            }
            if (!no_latent_expression) start_latent_expression();
        }
        // the next-line event comes from the read itself (session_next_line),
        // once for every line, so component-file holds end at every prompt
        if (flags & 1) {
            word nt = name_table_register;
            if (is_pocket_word(nt)) {
                pocket* p = as_pocket(nt);
                // The order matters: rank, length and type are confirmed before the first data
                // byte is read as an int8.
                if (pocket_rank(p) == 1 && pocket_shape(p)[0] == 1 && pocket_type(p) == ET_INT8 &&
                    static_cast<int8_t*>(pocket_data(p))[0] == 2)
                    system_error(72);
            }
        }
    }
    temps_release_to_mark(nullptr);  // down to, not including, the base mark
    // data sources hear of the line's assignments once it is done
    send_binding_notices();
    trace_latent_answer = 0;
    pocket* top = si_top();
    int kind1 = top && frame_kind_of(top) == 1 ? 1 : 0;
    int code = session_next_line(kind1, (flags & 2) ? 1 : 0);
    flush_output_stream(2);
    // a line to run has had its prompt's interrupts dropped; one since is its own
    if (code != 0) reset_interrupt_state();
    // Dropped before each line is executed, so a hook set during one line does not last into the
    // next.
    one_shot_error_hook = nullptr;
    execute_new_line(code, 0);
}
