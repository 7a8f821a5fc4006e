// The session line reader: prompt, read, hand system commands and definition
// lines on, tokenise the rest; the trace line and the end of the input.
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include "console_io.h"
#include "dfn_lines.h"
#include "dmx.h"
#include "error_trap.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "syscmd.h"
#include "tokens.h"
#include "util.h"

int terminating_flag = 0;
int end_of_file_flag = 0;
reader_services exec_reader_services = {};

// The session prints no six-blank indent: quiet mode at a console. A script
// prints no prompt either, but its reports keep the indent of the session.
int session_no_indent() { return quiet_mode == 0 && !in_script_mode(); }
static bool prompt_wanted() { return quiet_mode != 0 && !in_script_mode(); }

static bool input_is_redirected() { return !isatty(console_input_fd); }
bool session_input_unattended() { return in_script_mode() || input_is_redirected(); }

void session_ending_check() {
    if (terminating_flag || (end_of_file_flag && input_is_redirected()))
        signal_error(error_code_fatal_stream, 0, 0, "iofun", __LINE__);
}

void session_input_offer_pending();

// A line named in a report, at the indent of the session; a line typed at
// a session that can type lines back holds the prompt's blanks, dropped.
static void report_line(const char32_t* text, size_t n) {
    if (exec_reader_services.type_into_input_line)
        while (n && (*text == U' ' || *text == U'\t')) text++, n--;
    if (!session_no_indent()) host_output_narrow("      ");
    host_output_counted(text, ET_WCHAR32, n);
    host_output_narrow("\n");
}

void session_report_line(const char32_t* text, size_t n) { report_line(text, n); }

void session_report_open_dfn() {
    size_t n = 0;
    const char32_t* opener = dfn_lines_opener(&n);
    if (!opener) return;
    dfn_lines_forget();
    if (console_line_open()) host_output_narrow("\n");
    host_output_narrow("SYNTAX ERROR: The input ended inside a dfn\n");
    report_line(opener, n);
}

static void prompt(int quad_input) {
    reset_interrupt_state();
    if (exec_reader_services.prompt_begin) exec_reader_services.prompt_begin();
    if (quad_input) {
        // the ⎕: prompt starts a line of its own, after any ⍞ output
        if (console_line_open()) host_output_narrow("\n");
        host_output_string(u"⎕:\n", ET_WCHAR16);
    }
    if (prompt_wanted()) host_output_narrow("      ");
    if (exec_reader_services.prompt_end) exec_reader_services.prompt_end();
    if (!quad_input) session_input_offer_pending();
}

// A line the tokeniser refused is offered again for correction where the
// session can type it back; a console cannot, so it prompts anew.
static bool offer_again(const char32_t* text, size_t n) {
    if (!exec_reader_services.type_into_input_line) return false;
    exec_reader_services.type_into_input_line(text, n);
    return true;
}

// Characters 0 inside the line are kept: the line is counted, not terminated.
static void line_to_rarg(const char32_t* text, size_t n) {
    pocket* p = pocket_alloc(ET_WCHAR32, 1, uint64_t(n));
    // The input text lives outside the heap: the allocation cannot move it.
    memcpy(pocket_data(p), text, n * sizeof(char32_t));
    release_register(Rarg);
    Rarg.pocket = as_word(p);
}

// Not a result of the tokeniser: the joined dfn passed one of its limits.
constexpr int SCAN_LIMIT_REFUSED = -5;

static void tokenise_into(void* status) { *static_cast<int*>(status) = tokenise_line(); }

// A dfn joined from many lines of a script or pipe can pass the tokeniser's limits: the
// dfn is refused as a line of it is, naming its opening line. Other errors go on.
static int tokenise_dfn_lines() {
    const char32_t* opener = nullptr;
    size_t opener_n = 0;
    if (exec_reader_services.type_into_input_line || !dfn_lines_continued(&opener, &opener_n)) return tokenise_line();
    int status = 0;
    if (error_trapped(tokenise_into, &status)) return status;
    uint32_t n = last_signalled_error;
    if (n != ERR_LIMIT) signal_error(n, 0, 0, "iofun", __LINE__);
    return SCAN_LIMIT_REFUSED;
}

int session_next_line(int quad_input, int resuming) {
    bool fresh_prompt = !resuming;
    for (;;) {
        // commands a window posted while the last line ran write their
        // output before the prompt, not after it on the input line
        if (fresh_prompt && exec_reader_services.run_posted_commands) exec_reader_services.run_posted_commands();
        if (fresh_prompt) prompt(quad_input);
        fresh_prompt = true;
        release_register(Rarg);
        session_ending_check();
        // the interpreter turns to wait for its next line (evaluated input
        // inside a function is a wait of the running code)
        if (run_event_hooks_hook) run_event_hooks_hook(quad_input ? 12 : 11);
        if (exec_reader_services.run_posted_commands) exec_reader_services.run_posted_commands();
        input_line_evaluated = quad_input;
        line_editor_not_open();
        long got = line_input_callback ? line_input_callback(0) : -1;
        input_line_evaluated = 0;
        // -3: ⎕ input that waited past ⎕RTL
        if (got == -3 && quad_input) ::quad_input(2);
        if (got < 0) return 1;
        // A Ctrl-C while the prompt waited interrupts nothing: the line typed
        // after it runs. A reader that dropped them as it took the line keeps
        // any that came after, when the line was already going.
        if (!prompt_interrupts_dropped()) reset_interrupt_state();
        size_t n = size_t(got);
        const char32_t* t = input_line_text;
        const char32_t* read = t;
        size_t read_n = n;
        bool typed_back = exec_reader_services.type_into_input_line != nullptr;
        bool more_queued = exec_reader_services.input_lines_waiting && exec_reader_services.input_lines_waiting();
        // a console read from a keyboard cannot type a line back, and its
        // user may never type the brace a dfn waits for: a system command
        // runs there, whatever dfn is open or skipped
        bool keyboard_console = !typed_back && !in_script_mode() && !input_is_redirected();
        size_t lead = 0;
        while (lead < n && (t[lead] == ' ' || t[lead] == '\t')) lead++;
        bool command_line = keyboard_console && lead < n && t[lead] == ')';
        // the rest of a refused dfn runs nowhere; at a terminal only the
        // lines pasted with it are its rest, what is typed after them runs
        size_t rest = 0;
        if (!command_line && dfn_lines_skipping(t, n, &rest)) {
            size_t left = 0;
            if (typed_back && !more_queued && dfn_lines_opener(&left)) session_report_open_dfn();
            if (rest >= n) continue;
            t += rest, n -= rest;
            read = t, read_n = n;
        }
        // a line that goes on with a dfn left open is its next statement; a
        // script's is tokenised once, with the line that closes the dfn
        // piped, a dfn's lines are read on without a new prompt until it
        // closes; a keyboard console keeps prompting its user for them
        if (!command_line && !typed_back && dfn_lines_append(t, n)) {
            if (!keyboard_console) fresh_prompt = false;
            continue;
        }
        bool pasted_dfn = dfn_lines_kept_whole();
        if (!command_line) dfn_lines_join(&t, &n);
        input_line_text = t;
        size_t i = 0;
        while (i < n && (t[i] == ' ' || t[i] == '\t')) i++;
        if (i == n) continue;  // an empty line: a new prompt, nothing runs
        if (t[i] == ')') {
            if (system_command_dispatch(t + i, n - i) == 0) {
                fresh_prompt = false;
                continue;
            }
            if (g_debug_flags & 0xC0) heap_check_all(0);
            else if (g_debug_flags & 0x300) heap_scan_namespaces(0);
            continue;
        }
        char32_t first = t[i];
        line_to_rarg(t, n);
        discard_line_name_table();
        int status = tokenise_dfn_lines();
        if (status != 0) {
            const char32_t* opener = nullptr;
            size_t opener_n = 0;
            bool in_dfn = dfn_lines_continued(&opener, &opener_n);
            if (status == -3) host_output_narrow("open quote error\n");
            else if (status == -2) host_output_narrow("too many names\n");
            else if (status == SCAN_LIMIT_REFUSED) host_output_narrow("LIMIT ERROR\n");
            // nothing can be typed back for correction while lines pasted
            // behind it wait to run: the dfn is refused as in a script
            bool as_script = !typed_back || more_queued;
            bool refused_dfn = in_dfn && status != SCAN_OPEN_CONSTRUCT && (!typed_back || (pasted_dfn && more_queued));
            // a quote left open on the line that opens a dfn hides no brace
            // before it: that dfn's lines are skipped too
            bool refused_opener = !in_dfn && status == -3 && as_script && dfn_lines_left_open(t, n);
            if (refused_opener) opener = t, opener_n = n, read_n = 0;
            // at a keyboard the dfn stays open without a line whose quote is
            // left open: its next lines are still its statements
            if (refused_dfn && keyboard_console && status == -3 && dfn_lines_reopen()) {
                report_line(read, read_n);
                host_output_narrow("That line is left out; the dfn is still open:\n");
                opener = dfn_lines_inner_opener(&opener_n);
                report_line(opener, opener_n);
                discard_line_name_table();
                release_slot(&g_root[RW_TOKEN_VECTOR]);
                release_register(Rarg);
                continue;
            }
            if (refused_dfn && status != -3 && status != -2 && status != SCAN_LIMIT_REFUSED)
                host_output_narrow("SYNTAX ERROR\n");
            if (refused_dfn || refused_opener) {
                // nothing can be typed back: the dfn and its line are named
                report_line(opener, opener_n);
                if (read_n && status == -3 && !typed_back) report_line(read, read_n);  // a terminal shows it above
            } else if (!typed_back && (status == -3 || status == -2)) {
                report_line(read, read_n);  // named as other errors name their line
            }
            discard_line_name_table();
            release_slot(&g_root[RW_TOKEN_VECTOR]);
            release_register(Rarg);
            // input_line_text is still the refused line: nothing has read since.
            // A dfn left open goes on with the next line: one queued behind
            // it, the next line of a script or pipe (a reader that cannot
            // type a line back), or the line typed back with more after it.
            if (status == SCAN_OPEN_CONSTRUCT &&
                (!exec_reader_services.type_into_input_line ||
                 (exec_reader_services.input_lines_waiting && exec_reader_services.input_lines_waiting()))) {
                dfn_lines_keep(input_line_text, n, true);
                if (!keyboard_console) fresh_prompt = false;
                continue;
            }
            const char32_t* offered = input_line_text;
            if (status == SCAN_OPEN_CONSTRUCT && exec_reader_services.type_into_input_line &&
                dfn_lines_keep(input_line_text, n, false))
                offered = dfn_lines_offered(&n);
            if (!refused_dfn && !refused_opener && offer_again(offered, n)) fresh_prompt = false;
            else dfn_lines_forget();
            if (refused_dfn || refused_opener) dfn_lines_skip_rest(t, n, opener, opener_n);
            size_t left = 0;
            if (keyboard_console && dfn_lines_opener(&left))
                host_output_narrow("The lines up to this dfn's closing brace are skipped\n");
            continue;
        }
        release_register(Rarg);
        pocket* top = si_top();
        bool in_dfn = top && is_dfn_frame(top);
        if (first == U'∇' && !in_dfn && exec_reader_services.line_editor_open) {
            // The editor takes the line's tokens in Larg and its names in the
            // axis register; what it leaves is released here.
            release_register(Larg);
            Larg.pocket = g_root[RW_TOKEN_VECTOR];
            g_root[RW_TOKEN_VECTOR] = 0;
            exec_reader_services.line_editor_open(0);
            release_register(Larg);
            discard_line_name_table();
            if (g_debug_flags & 0xC0) heap_check_all(0);
            continue;
        }
        if (exec_reader_services.link_control_structures) exec_reader_services.link_control_structures();
        return 0;
    }
}

// ---- the trace line ----

static size_t append_ascii(char16_t* out, size_t at, size_t cap, const char* s) {
    for (; *s && at < cap; s++) out[at++] = char16_t(*s);
    return at;
}

static pocket* wide_text(const char16_t* s, size_t n) {
    pocket* v = pocket_alloc(ET_WCHAR16, 1, n);
    memcpy(pocket_data(v), s, n * sizeof(char16_t));
    return v;
}

// "name[n]" for the function frame on top, beside the value in Rarg (or →
// and the target line), shown as one two-item vector. Rarg and Rslt are
// as they were afterwards.
void session_trace_output(int branch, int64_t target_line) {
    temps_node keep, shown;
    temps_push(&keep, nullptr);
    keep.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    release_register(Rslt);
    temps_push(&shown, nullptr);
    shown.pocket = Rarg.pocket;
    Rarg.pocket = 0;
    Rarg.accessor = 0;

    char16_t label[160];
    size_t n = 0;
    int64_t line = 0;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (frame_class_of(f) != FC_CONTEXT) continue;
        line = int64_t(pword(f, CF_LINE));
        pocket* node = level_name_node(f);
        if (node && (node->flags & SN_WIDE)) {
            for (const char16_t* s = sn_name(node); *s && n < 120; s++) label[n++] = *s;
        } else if (node) {
            for (const uint8_t* s = reinterpret_cast<const uint8_t*>(sn_name(node)); *s && n < 120; s++)
                label[n++] = *s;
        }
        break;
    }
    char digits[48];
    snprintf(digits, sizeof digits, "[%lld]", static_cast<long long>(line));
    n = append_ascii(label, n, 150, digits);
    Rarg.pocket = as_word(pocket_alloc(ET_NESTED, 1, 2));
    // each item is made before the pair is read again: it may have moved
    pocket* text = wide_text(label, n);
    static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[0] = as_word(text);
    pocket* value;
    if (branch) {
        char16_t arrow[40];
        size_t k = 0;
        arrow[k++] = u'→';
        snprintf(digits, sizeof digits, "%lld", static_cast<long long>(target_line));
        k = append_ascii(arrow, k, 40, digits);
        value = wide_text(arrow, k);
    } else {
        value = add_ref(is_pocket_word(shown.pocket) ? as_pocket(shown.pocket) : shared_empty_numeric());
    }
    static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[1] = as_word(value);
    show_line_value(0);
    release_register(Rarg);
    Rarg.pocket = shown.pocket;
    temps_pop(&shown);
    release_register(Rslt);
    Rslt.pocket = keep.pocket;
    temps_pop(&keep);
}
