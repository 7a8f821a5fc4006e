// The session's pane on the terminal: every row is painted from the session
// log and only changed cells are written; keys become the session's input
// codes; Ctrl+C at the prompt keeps the half-typed line in the log.
#include "term_session.h"
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>
#include "config.h"
#include "console_io.h"
#include "error.h"
#include "nfile.h"
#include "outstream.h"
#include "exec.h"
#include "fncall.h"
#include "heap.h"
#include "host.h"
#include "keycodes.h"
#include "pocket.h"
#include "root.h"
#include "startup.h"
#include "screenstate.h"
#include "sm_screen.h"
#include "syntaxcolour.h"
#include "sysvars.h"
#include "thread.h"
#include "util.h"
#include "../session/completion_popup.h"
#include "../session/config_lookup.h"
#include "../session/find_state.h"
#include "../session/history.h"
#include "../session/input_timer.h"
#include "../session/key_input.h"
#include "../session/key_queue.h"
#include "../session/pause_mode.h"
#include "../session/remote_input.h"
#include "../session/window_keys.h"
#include "../session/session_input.h"
#include "../session/input_aside.h"
#include "../session/session_find.h"
#include "../session/session_frame.h"
#include "../session/session_commands.h"
#include "../session/session_menu.h"
#include "../session/greeting.h"
#include "../session/menu_row.h"
#include "../session/session_caption.h"
#include "../session/dock_session.h"
#include "status.h"
#include "../session/session_log.h"
#include "../session/session_logfile.h"
#include "../session/session_view.h"
#include "../session/shortcuts.h"
#include "key_decoder.h"
#include "quad_ed.h"
#include "../session/editor.h"
#include "../session/tracer.h"
#include "../session/window_state.h"
#include "term_editor.h"
#include "term_tool_view.h"
#include "../session/tool_views.h"
#include "../session/langbar_row.h"
#include "../session/langbar_menu_row.h"
#include "../gui/session_events.h"
#include "term_input.h"
#include "../platform/console/term_mode.h"
#include "term_question.h"
#include "term_form.h"
#include "term_screen.h"
#include "term_colours.h"
#include "term_width.h"
#include "../session/colour_sets.h"
#include "utf8form.h"

// Syntax colours on the terminal's sixteen colours, by colour index.
uint8_t terminal_colour_of_index(uint8_t index) {
    switch (index) {
        case 129: return 9;    // error: bright red
        case 131: case 140: case 141: return 5;  // system names
        case 133: return 6;    // label
        case 136: return 6;    // number
        case 137: case 149: return 2;  // comment
        case 138: return 4;    // control structure
        case 139: return 3;    // character constant
        case 142: return 13;   // dfn
        default: return TERM_DEFAULT_COLOUR;
    }
}

namespace {

constexpr uint64_t PAINT_INTERVAL_MS = 40;  // tuned: output repaints at most this often
int in_fd = 0, out_fd = -1;
bool active = false, ended = false;
term_screen screen;
key_decoder decoder;
uint64_t last_paint_ms = 0;
int questions_seen = 0;
// The line discipline discards the output not yet read when it takes Ctrl+C:
// the screen is painted whole after each interrupt.
sig_atomic_t interrupts_seen = 0;
session_row row_buffer;
bool caret_hidden = false;  // the character screen asked for no cursor
bool form_is_open = false;  // ⎕SR's form has the terminal: the pane waits

// Output followed by a long computation must still be painted: a one-shot
// timer signals the interpreter thread, whose handler paints unless the
// thread is inside the session's own code (then that code paints on leaving).
constexpr int PAINT_SIGNAL_OFFSET = 3;  // SIGRTMIN + this
volatile sig_atomic_t in_session_code = 0;
volatile sig_atomic_t paint_timer_armed = 0;
timer_t paint_timer;
bool paint_timer_ok = false;

uint64_t now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

void pane_write(const char* b, size_t n, void*) {
    while (n) {
        ssize_t k = write(out_fd, b, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return;  // the terminal went away: nothing more to show
        b += k;
        n -= size_t(k);
    }
}

// Characters through the output table loaded for the terminal's stream.
size_t pane_encode(char32_t c, char* out, size_t cap) {
    return stream_encode_char(uint32_t(c), reinterpret_cast<uint8_t*>(out), cap);
}

// The colour settings changed: "Colours\Settings" bit 2 colours the
// session's lines, bit 1 the function windows; everything is painted again.
void recolour(int mask) {
    if (mask > 0 || colour_settings.mask >= 0) {
        int m = mask > 0 ? mask : colour_settings.mask;
        session_syntax_colouring = (m & 2) != 0;
        term_editor_colouring = (m & 1) != 0;
    }
    term_screen_invalidate(&screen);
    session.redraw = 1;
}

// The session scheme's colours of an index, where a scheme gave them.
void scheme_colour(uint8_t index, term_cell* c) {
    const colour_set* set = colour_set_of(SET_SESSION);
    if (set->given[index] & 1) {
        term_cell_colour(c, colour_set_fg(set, index), false);
        c->attr = uint8_t((c->attr & ~(TERM_BOLD | TERM_ITALIC)) | (set->attr[index] & CK_BOLD ? TERM_BOLD : 0) |
                          (set->attr[index] & CK_ITALIC ? TERM_ITALIC : 0));
    }
    if (set->given[index] & 2) term_cell_colour(c, colour_set_bg(set, index), true);
}

void colour_of(uint8_t code, term_cell* c) {
    c->fg = c->bg = TERM_DEFAULT_COLOUR;
    c->attr = 0;
    c->fg_rgb = c->bg_rgb = 0;
    if (code == COLOUR_CHANGED) c->fg = 3;  // a changed line stands out until it runs or is reverted
    scheme_colour(code, c);
}

// The completion list over the rows below the caret (above it when there is
// no room below), the chosen candidate in reverse video.
void paint_completion_list(long caret_row, long caret_col) {
    int rows = completion_popup_rows();
    if (rows <= 0) return;
    int width = completion_popup_width();
    long top = caret_row + 1 + rows <= screen.rows ? caret_row + 1 : caret_row - rows;
    long left = caret_col + width <= screen.cols ? caret_col : screen.cols - width;
    if (top < 0 || left < 0) return;
    for (int i = 0; i < rows; i++) {
        size_t n;
        bool chosen = false;
        const char32_t* t = completion_popup_row(i, &n, &chosen);
        for (int c = 0; c < width && left + c < screen.cols; c++) {
            term_cell cell;
            cell.ch = t && size_t(c) < n ? t[c] : U' ';
            cell.fg = TERM_DEFAULT_COLOUR;
            cell.bg = 4;
            cell.attr = chosen ? TERM_REVERSE : 0;
            term_screen_put(&screen, int(top + i), int(left + c), cell);
        }
    }
}

// The language bar's row above the pane: the session has one row less while
// it is there.
constexpr uint8_t BAR_FG = 0, BAR_BG = 7;  // tuned: dark on light grey
int bar_rows = 0;
std::u32string bar_text;

// Whether the bar came or went since the last look; the pane is sized anew.
void fit_bar_row() {
    int want = langbar_row_text(&bar_text) ? 1 : 0;
    if (want == bar_rows || screen.rows <= 1) return;
    bar_rows = want;
    session_resize(screen.rows - bar_rows, screen.cols);
    term_screen_invalidate(&screen);
}

// The menu row shown over the session while F10's row is up, else null.
const menu_row_view* menu_overlay = nullptr;
void overlay_menu_row(const menu_row_view& v);

// ---- the log's rows ----
// A line shown with its own text is folded at the pane's width, so that it
// reflows when the width changes; the line under edit and a changed copy keep
// one row, which the line editor scrolls sideways. bottom_line stays the
// session's: the line whose last row is on the last row, unless the caret's
// line would be pushed out of the pane by the rows of the lines around it.
constexpr int PANE_ROWS_MAX = 1024;  // tuned: a taller terminal shows blank rows below
struct pane_row {
    long line;      // −1: below or above the log
    long from, to;  // the characters of a folded row; from −1: the line's one row
};
pane_row pane_rows[PANE_ROWS_MAX];
long fold_starts[PANE_ROWS_MAX + 1];
long painted_caret_row = -1;

bool line_folds(long n) {
    log_line* l = session_line(n);
    return l && !l->mod;
}

// The rows line n takes at the pane's width; the first characters of its
// rows k0 to k0 + count (the last one where the rows after them begin, or
// the line's end) go into fold_starts. The caret's column counts as part of
// its line (past the text as blanks); its row goes to *caret_at.
long fold_line(long n, int cols, long k0, long count, long* caret_at = nullptr) {
    size_t len = 0;
    const char32_t* t = session_line_text(n, &len);
    long end = long(len);
    long caret = n == session.current_line ? session.caret_column : -1;
    if (caret >= end) end = caret + 1;
    long k = 0;
    int x = 0;
    if (k0 == 0) fold_starts[0] = 0;
    if (caret_at) *caret_at = 0;
    for (long i = 0; i < end; i++) {
        int w = i < long(len) && term_char_cells(t[i]) == 2 ? 2 : 1;
        if (x + w > cols && x > 0) {
            k++;
            if (k >= k0 && k <= k0 + count) fold_starts[k - k0] = i;
            x = 0;
        }
        if (i == caret && caret_at) *caret_at = k;
        x += w;
    }
    if (k + 1 >= k0 && k + 1 <= k0 + count) fold_starts[k + 1 - k0] = end;
    return k + 1;
}

long rows_of_line(long n, int cols) { return line_folds(n) ? fold_line(n, cols, 0, 0) : 1; }

// Line n's row k on pane row r, the rows before it above, and the older lines
// above them (k past the line's last row: its last row).
void layout_up(long n, long k, int r, int cols) {
    for (; r >= 0 && n < session.line_count; n++, k = LONG_MAX) {
        if (!line_folds(n)) {
            pane_rows[r--] = {n, -1, -1};
            continue;
        }
        long total = fold_line(n, cols, 0, 0);
        if (k > total - 1) k = total - 1;
        long first = k - r > 0 ? k - r : 0;
        fold_line(n, cols, first, k - first + 1);
        for (long j = k; j >= first; j--) pane_rows[r--] = {n, fold_starts[j - first], fold_starts[j - first + 1]};
    }
    for (; r >= 0; r--) pane_rows[r] = {-1, -1, -1};
}

// Line n's row k on pane row r, its later rows below, and the newer lines
// below them.
void layout_down(long n, long k, int r, int rows, int cols) {
    for (; r < rows && n >= 0; n--, k = 0) {
        if (!line_folds(n)) {
            pane_rows[r++] = {n, -1, -1};
            continue;
        }
        long total = fold_line(n, cols, 0, 0);
        long count = total - k < rows - r ? total - k : rows - r;
        fold_line(n, cols, k, count);
        for (long j = 0; j < count; j++) pane_rows[r++] = {n, fold_starts[j], fold_starts[j + 1]};
    }
    for (; r < rows; r++) pane_rows[r] = {-1, -1, -1};
}

bool caret_in_pane(int rows) {
    for (int r = 0; r < rows; r++) {
        const pane_row& p = pane_rows[r];
        if (p.line != session.current_line) continue;
        if (p.from < 0 || (session.caret_column >= p.from && session.caret_column < p.to)) return true;
    }
    return false;
}

void layout_log(int rows, int cols) {
    long b = session.bottom_line > 0 ? session.bottom_line : 0;
    long tall = 0;
    for (long n = b; n < session.line_count && tall < rows; n++) tall += rows_of_line(n, cols);
    // the lines from the bottom line up fill less than the pane: from the oldest down
    if (tall < rows) layout_down(session.line_count - 1, 0, 0, rows, cols);
    else layout_up(b, LONG_MAX, rows - 1, cols);
    if (caret_in_pane(rows)) return;
    long cur = session.current_line, at = 0;
    long total = line_folds(cur) ? fold_line(cur, cols, 0, 0, &at) : 1;
    long top_line = -1;
    for (int r = 0; r < rows && top_line < 0; r++) top_line = pane_rows[r].line;
    if (top_line >= 0 && cur >= top_line) layout_down(cur, total <= rows ? 0 : at, 0, rows, cols);
    else layout_up(cur, total <= rows ? LONG_MAX : at, rows - 1, cols);
    if (pane_rows[rows - 1].line >= 0) session.bottom_line = pane_rows[rows - 1].line;
}

// The log's rows from screen row top down; the caret's row and cell, or −1.
void paint_log_rows(int top, long* caret_row, long* caret_cell) {
    int rows = screen.rows - top, cols = screen.cols;
    if (rows > PANE_ROWS_MAX) rows = PANE_ROWS_MAX;
    if (rows <= 0 || cols <= 0) return;
    layout_log(rows, cols);
    long cur = session.current_line;
    for (int r = 0; r < screen.rows - top; r++) {
        const pane_row p = r < rows ? pane_rows[r] : pane_row{-1, -1, -1};
        bool folded = p.from >= 0;
        long first = folded ? p.from : 0;
        long caret = p.line == cur && p.line >= 0 ? (folded ? session.caret_column - first : session_caret_pane_column()) : -1;
        if (folded && (caret < 0 || caret >= p.to - p.from)) caret = -1;
        int x = 0;
        if (p.line >= 0) {
            session_paint_line(p.line, int(first), folded ? int(p.to - p.from) : cols, &row_buffer);
            // the log's columns are characters; a wide one takes two cells
            for (int c = 0; c < row_buffer.width; c++) {
                if (c == caret) *caret_row = top + r, *caret_cell = x;
                if (x >= cols) continue;
                term_cell cell;
                cell.ch = row_buffer.chars[c];
                colour_of(row_buffer.colours[c], &cell);
                // syntax colours, where given, take the place of the line's own
                if (row_buffer.coloured) {
                    uint8_t index = code_colour_table[row_buffer.syntax[c]];
                    cell.fg = terminal_colour_of_index(index);
                    cell.attr &= uint8_t(~TERM_RGB_FG);
                    scheme_colour(index, &cell);
                }
                long column = folded ? first + c : session.left_column + c;
                if (session_selection_covers(p.line, column)) cell.attr = TERM_REVERSE;
                int used = term_screen_put_char(&screen, top + r, x, cell);
                x += used ? used : 1;
            }
            if (caret >= row_buffer.width) *caret_row = top + r, *caret_cell = x + (caret - row_buffer.width);
        }
        for (; x < cols; x++) term_screen_put(&screen, top + r, x, term_cell{U' ', TERM_DEFAULT_COLOUR, TERM_DEFAULT_COLOUR, 0});
    }
}

// Mouse buttons are reported while an edit window has the screen (its marks
// column takes presses), with the pointer's moves (its outline and syntax
// columns follow it), and while a form is shown.
bool mouse_reported = false;
void follow_mouse_reporting(bool wanted) {
    if (wanted == mouse_reported) return;
    mouse_reported = wanted;
    if (wanted) term_editor_pointer(-1, -1);   // not known until it moves
    static const char on[] = "\x1b[?1000h\x1b[?1003h\x1b[?1006h", off[] = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";
    pane_write(wanted ? on : off, (wanted ? sizeof on : sizeof off) - 1, nullptr);
}

void paint_now() {
    if (form_is_open) return;
    follow_mouse_reporting(editor_current() != nullptr);
    if (questions_seen != term_questions_asked || interrupts_seen != interrupt_signals_taken) {
        questions_seen = term_questions_asked;
        interrupts_seen = interrupt_signals_taken;
        term_screen_invalidate(&screen);
    }
    if (term_tool_view_paint(&screen) || term_editor_paint(&screen)) {
        // the current edit window has the whole screen
        paint_completion_list(screen.caret_row, screen.caret_col);
        if (menu_overlay) overlay_menu_row(*menu_overlay);
        term_screen_flush(&screen, pane_write, nullptr);
        session.redraw = 0;
        last_paint_ms = now_ms();
        return;
    }
    fit_bar_row();
    if (bar_rows) term_screen_put_row(&screen, 0, bar_text.data(), bar_text.size(), BAR_FG, BAR_BG, 0);
    long cr = -1, cc = -1;
    paint_log_rows(bar_rows, &cr, &cc);
    painted_caret_row = cr;
    if (cr >= 0) paint_completion_list(cr, cc);
    // paused, the session shows no caret
    bool visible = cr >= bar_rows && cr < screen.rows && cc >= 0 && !caret_hidden && !session_pause_mode;
    term_screen_caret(&screen, int(cr), int(cc < screen.cols ? cc : screen.cols - 1),
                      edit_insert_mode ? CARET_BAR : CARET_BLOCK, visible);
    if (menu_overlay) overlay_menu_row(*menu_overlay);
    term_screen_flush(&screen, pane_write, nullptr);
    session.redraw = 0;
    last_paint_ms = now_ms();
}

void arm_paint_timer(uint64_t ms) {
    if (!paint_timer_ok || paint_timer_armed) return;
    struct itimerspec t = {};
    t.it_value.tv_sec = time_t(ms / 1000);
    t.it_value.tv_nsec = long(ms % 1000) * 1000000 + 1;
    paint_timer_armed = 1;
    if (timer_settime(paint_timer, 0, &t, nullptr) != 0) paint_timer_armed = 0;
}

// Output while code runs: painted now and then, not at every character;
// what is not painted now is painted when the timer runs out.
void output_notify() {
    uint64_t since = now_ms() - last_paint_ms;
    if (since >= PAINT_INTERVAL_MS) paint_now();
    else arm_paint_timer(PAINT_INTERVAL_MS - since);
}

// The timer interrupts running code anywhere, also inside malloc: painting
// there allocates and deadlocks on the allocator's lock. It only asks; the
// running code paints at its next line or interrupt check.
void on_paint_timer(int) {
    paint_timer_armed = 0;
    output_paint_request();
}

// Painted at such a check: the heap may be in the middle of a primitive's
// work, so only the session's own log is painted. An edit or trace window
// reads frames and values from the heap and allocates: it waits for the next
// output or for the session to take over again (session.redraw stays set).
void paint_at_safe_point() {
    if (in_session_code || !active || ended || term_question_active || !session.redraw) return;
    if (editor_current() || tool_view_showing()) return;
    if (langbar_row_present() != (bar_rows != 0)) return;  // the pane is resized at the next paint outside
    paint_now();
}

void install_paint_timer() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_paint_timer;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    int sig = SIGRTMIN + PAINT_SIGNAL_OFFSET;
    if (sigaction(sig, &sa, nullptr) != 0) return;
    struct sigevent ev;
    memset(&ev, 0, sizeof ev);
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = sig;
    ev._sigev_un._tid = pid_t(syscall(SYS_gettid));
    paint_timer_ok = timer_create(CLOCK_MONOTONIC, &ev, &paint_timer) == 0;
}

// The interpreter ends its lines with a line feed, as on any character
// stream: in the log that starts a new line at column 0.
void form_close();
void output_callback_session(uint32_t ch) {
    if (remote_input.output) remote_input.output(ch);
    // a redirected standard output takes the results as written, lines
    // ending in line feeds
    int stream = session_output_stream;
    if (stream >= 0 && stream <= 2 && !stream_shown[stream]) {
        output_char(ch);
        return;
    }
    form_close();  // output belongs to the session's pane
    sig_atomic_t outer = in_session_code;
    in_session_code = 1;
    session_output_char(ch == 10 ? 13 : ch);
    in_session_code = outer;
}

// A run: the work above done once, and the characters appended to the
// newest line together where they can be.
void output_run_session(const uint32_t* s, size_t n) {
    if (remote_input.output_run) remote_input.output_run(s, n);
    else if (remote_input.output)
        for (size_t i = 0; i < n; i++) remote_input.output(s[i]);
    int stream = session_output_stream;
    if (stream >= 0 && stream <= 2 && !stream_shown[stream]) {
        for (size_t i = 0; i < n; i++) output_char(s[i]);
        return;
    }
    form_close();
    sig_atomic_t outer = in_session_code;
    in_session_code = 1;
    for (size_t i = 0; i < n;) {
        i += session_output_run(s + i, n - i);
        if (i < n) {
            uint32_t ch = s[i++];
            session_output_char(ch == 10 ? 13 : ch);
        }
    }
    in_session_code = outer;
}


void apply_resize() {
    int rows, cols;
    if (!term_window_size(in_fd, &rows, &cols)) return;
    if (rows != screen.rows || cols != screen.cols) {
        if (!term_screen_resize(&screen, rows, cols)) return;
    } else {
        term_screen_invalidate(&screen);
    }
    session_resize(rows - (rows > 1 ? bar_rows : 0), cols);
    session_frame_fit(rows, cols);
}

// ⎕PW from the window's width; the interpreter is waiting for input here.
void set_print_width(int width) {
    pocket* v = pocket_alloc(ET_INT32, 0, 1);
    *static_cast<int32_t*>(pocket_data(v)) = width;
    release_register(Rarg);
    Rarg.pocket = as_word(v);
    sysvar_assign(SV_PW);
    release_register(Rarg);
}

// Keys typed ahead of a question: what the terminal holds, and a sequence
// half decoded.
void discard_unread_keys() {
    tcflush(in_fd, TCIFLUSH);
    key_decoder_reset(&decoder);
}

// A button's report gives the pointer's cell as well, and is newer than
// the moves the same read reported before it: the pointer the pane follows
// is the read's last report, whichever kind it was.
int button_row = -1, button_col = -1;
bool button_seen = false;

void read_key_sink(const key_event& e, void* context) {
    if (e.vk == VK_MOUSE) {
        int row, col;
        key_decoder_take_pointer(&decoder, &row, &col);
        button_row = e.row, button_col = e.col, button_seen = true;
    }
    terminal_key_sink(e, context);
}

// Waits for keys, a resize or an interrupt without using the processor; the
// wake signal is held back between the look at the flags and the wait.
term_read_result wait_keys(int64_t timeout_ms = -1) {
    sigset_t hold, before;
    sigemptyset(&hold);
    sigaddset(&hold, SIGUSR2);
    sigaddset(&hold, SIGWINCH);
    pthread_sigmask(SIG_BLOCK, &hold, &before);
    term_read_result r = TERM_READ_SIGNAL;
    if (!weak_interrupt_waiting() && !key_decoder_waiting(&decoder) && !term_keys_held()) {
        // an attached development environment's messages wake the wait too
        int remote_fd = remote_input.wait_fd ? remote_input.wait_fd() : -1;
        struct pollfd p[3] = {{in_fd, POLLIN, 0}, {term_resize_fd(), POLLIN, 0}, {remote_fd, POLLIN, 0}};
        // the input time-out ends the wait when its step is due; a form's
        // read may bring a limit of its own
        struct timespec limit, *lp = nullptr;
        long wait_ms = timeout_ms;
        if (uint64_t due = session_input_timer_due()) {
            uint64_t now = now_ms(), ms = due > now ? due - now : 0;
            if (wait_ms < 0 || long(ms) < wait_ms) wait_ms = long(ms);
        }
        if (wait_ms >= 0) {
            limit.tv_sec = time_t(wait_ms / 1000);
            limit.tv_nsec = long(wait_ms % 1000) * 1000000;
            lp = &limit;
        }
        int k = ppoll(p, 3, lp, &before);
        if (k > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) r = TERM_READ_KEYS;
        if (k > 0 && (p[2].revents & POLLIN) && remote_input.poll) {
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
            remote_input.poll();
            if (r != TERM_READ_KEYS) return TERM_READ_SIGNAL;
            pthread_sigmask(SIG_BLOCK, &hold, nullptr);
        }
    } else if (!weak_interrupt_waiting()) {
        r = TERM_READ_KEYS;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // (what the wait saw may have been discarded since: Ctrl+C flushes the input)
    if (r == TERM_READ_KEYS) r = term_read_waiting_keys(in_fd, &decoder, read_key_sink, nullptr);
    int pointer_row, pointer_col;
    if (key_decoder_take_pointer(&decoder, &pointer_row, &pointer_col)) term_editor_pointer(pointer_row, pointer_col);
    else if (button_seen) term_editor_pointer(button_row, button_col);
    button_seen = false;
    // the decoder is done with its bytes: a Pause read goes to the pane
    if (pause_key_waiting()) pause_key_run();
    return r;
}

// The wait while paused: the terminal's keys (only Pause counts), a resize,
// and the window layer's messages, the blink among them. An interrupt or the
// terminal's end ends the pause; the waits outside see either afterwards.
void pause_step() {
    if (weak_interrupt_waiting()) {
        session_pause_mode = 0;
        return;
    }
    paint_now();
    term_read_result r = wait_keys(pause_layer_wait_ms());
    if (term_take_resize()) apply_resize();
    // an input time-out runs out meanwhile: the read ends once the pause does
    session_input_timer_tick(now_ms());
    if (r == TERM_READ_END) session_pause_mode = 0;
    pause_layer_dispatch();
}

// Pause toggles the pause only while the session's own log has the keyboard.
bool pane_has_keys() { return !form_is_open && !editor_current() && !tool_view_current() && !menu_overlay; }

// The ⍞ prompt on the line when the read began: the answer is what follows it,
// as in console mode.
char32_t prompt_text[SESSION_LINE_LIMIT];
size_t prompt_length = 0;

void note_prompt(int kind) {
    prompt_length = 0;
    if (kind == 0) return;
    size_t n;
    const char32_t* t = session_line_text(0, &n);
    size_t c = size_t(session.caret_column);
    if (c > SESSION_LINE_LIMIT) return;
    // blanks written past the text only moved the caret: they are the prompt's too
    for (size_t i = 0; i < c; i++) prompt_text[i] = t && i < n ? t[i] : U' ';
    prompt_length = c;
}

long result_line() {
    size_t n;
    const char32_t* t = session_input_result(&n);
    if (prompt_length && n >= prompt_length) {
        size_t i = 0;
        while (i < prompt_length && t[i] == prompt_text[i]) i++;
        if (i == prompt_length) {
            t += i;
            n -= i;
        }
    }
    prompt_length = 0;
    input_line_text = t;
    input_line_length = n;
    return long(n);
}

long line_input_wait(int kind);

// The next input code: a programmable key being played comes first; a
// function key with a definition starts playing it.
bool next_input_code(int32_t* code) {
    for (;;) {
        int32_t c = pfkey_next_code(0, 0);
        if (c == INPUT_EMPTY_NAME) continue;
        if (c) {
            *code = c;
            return true;
        }
        if (!session_next_input_code(code)) return false;
        if (*code <= -256 && *code > -512 && pfkey_next_code(1, -256 - *code)) continue;
        return true;
    }
}

void run_menu_row(HMENU given = 0);

// The pop-up a right button asked for on an edit window's gutter, as a row.
HMENU column_menu() {
    int wanted = term_editor_take_column_menu();
    if (!wanted || !editor_current()) return 0;
    return wanted == 1 ? marks_column_menu_bar() : outline_column_menu_bar();
}

// ⎕ED called from running code: its windows have the keyboard until the
// last of them closes; the session cannot run lines meanwhile.
void wait_editor_windows(int mark) {
    sig_atomic_t outer = in_session_code;
    in_session_code = 1;
    auto open = [mark]() {
        for (int i = 0; editor_window_at(i); i++)
            if (editor_window_at(i)->wait_mark == mark) return true;
        return false;
    };
    if (!editor_current() || editor_current()->wait_mark != mark)
        for (int i = 0; editor_window_at(i); i++)
            if (editor_window_at(i)->wait_mark == mark) editor_make_current(editor_window_at(i)->key);
    while (open()) {
        int32_t code;
        while (open() && next_input_code(&code)) {
            if (code == INPUT_NO_CODE) continue;
            if (!editor_current() && !tool_view_current()) editor_cycle(1, false);
            if (!term_tool_view_code(code, false)) term_editor_code(code, false);
            if (HMENU m = column_menu()) run_menu_row(m);
            // code runs: a trace window cannot let it go on or quit it
            tracer_drop_requests();
        }
        if (!open()) break;
        paint_now();
        term_read_result r = wait_keys();
        if (term_take_resize()) apply_resize();
        if (r == TERM_READ_END) {
            term_session_end();
            leave_interpreter(0);
        }
        if (weak_interrupt_waiting()) reset_interrupt_state();
    }
    session.redraw = 1;
    term_screen_invalidate(&screen);
    paint_now();
    in_session_code = outer;
}
// ⍞ and ⎕ input under ⎕RTL: the wait ends with TIMEOUT when the limit passes.
constexpr long INPUT_TIMED_OUT = -3;
bool input_timed_out = false;
void input_timeout(int) { input_timed_out = true; }
void input_timer_stop() { session_input_timer(0, nullptr, 0); }

long line_input_session(int kind) {
    in_session_code = 1;
    input_timed_out = false;
    int rtl = kind != 0 || input_line_evaluated ? current_rtl() : 0;
    if (rtl > 0) session_input_timer(rtl, input_timeout, now_ms());
    // a question's caption took the title meanwhile
    static int questions_at_caption = -1;
    if (questions_at_caption != term_questions_asked) session_caption_forget();
    questions_at_caption = term_questions_asked;
    session_caption_refresh();
    long r = line_input_wait(kind);
    input_timer_stop();
    in_session_code = 0;
    // ⎕ input hands the time-out back: the reader takes its input level away first
    if (r == INPUT_TIMED_OUT && kind != 0) signal_error(ERR_TIMEOUT, 0, 0, "termsession", __LINE__);
    return r;
}

// An editor's fix at the prompt may write to the session: what it writes
// starts its own line, and the prompt (with whatever was typed after it)
// comes back below.
bool editor_at_prompt = false;
std::u32string prompt_line_kept;
long prompt_caret_kept = 0;

void fix_output(int phase) {
    if (!editor_at_prompt) return;
    log_line* newest = session_line(0);
    if (phase == 0) {
        size_t n = 0;
        const char32_t* t = session_line_text(0, &n);
        prompt_line_kept.assign(t ? t : U"", t ? n : 0);
        prompt_caret_kept = session.caret_column;
        if (newest) session_line_set_text(newest, U"", 0);
        session.caret_column = 0;
        return;
    }
    size_t n = 0;
    session_line_text(0, &n);
    if (newest && n == 0) {
        session_line_set_text(newest, prompt_line_kept.data(), prompt_line_kept.size());
        session.caret_column = prompt_caret_kept;
    }
    session.redraw = 1;
}

// F10 that no programmable key claims: the frame's menu bar on the top row,
// its open menu below it, until an item runs or Escape leaves.
constexpr int32_t MENU_ROW_KEY = -266;   // F10
// F12 that no programmable key claims: the Status view, where the reasons of
// refusals (a GUI object that cannot be made, a name that cannot be shared) are
constexpr int32_t STATUS_VIEW_KEY = -268;
constexpr uint8_t GREYED_COLOUR = 8;

void overlay_menu_row(const menu_row_view& v) {
    for (int c = 0; c < screen.cols; c++) {
        term_cell cell{U' ', TERM_DEFAULT_COLOUR, TERM_DEFAULT_COLOUR, TERM_REVERSE};
        if (c < int(v.row.size())) cell.ch = v.row[size_t(c)];
        if (c >= v.chosen_from && c < v.chosen_to) cell.attr = 0;
        term_screen_put(&screen, 0, c, cell);
    }
    for (size_t i = 0; i < v.lines.size() && int(i) + 1 < screen.rows; i++) {
        const std::u32string& l = v.lines[i];
        for (size_t k = 0; k < l.size() && v.drop_column + int(k) < screen.cols; k++) {
            term_cell cell{l[k], v.grayed[i] ? GREYED_COLOUR : TERM_DEFAULT_COLOUR, TERM_DEFAULT_COLOUR,
                           int(i) == v.chosen_line ? uint8_t(0) : TERM_REVERSE};
            term_screen_put(&screen, int(i) + 1, v.drop_column + int(k), cell);
        }
    }
    term_screen_caret(&screen, 0, 0, CARET_BLOCK, false);
}

void run_menu_row(HMENU given) {
    menu_row_state st;
    // a view's row holds its docker menu; an edit or trace window's the
    // editor's bar (or the pop-up given), whose commands go to the window
    HWND view = given ? 0 : tool_view_current();
    bool in_editor = !view && editor_current();
    HMENU bar = given ? given : view ? tool_view_menu_bar(view) : in_editor ? editor_menu_row_bar() : 0;
    // the editor's menus take the states of the window, not of the session
    menu_row_window = in_editor ? editor_current() : nullptr;
    if (view || in_editor ? !bar || !menu_row_begin(&st, view ? view : session_frame, bar)
                          : !menu_row_begin_on_frame(&st)) {
        menu_row_window = nullptr;
        tool_view_menu_free(bar);
        term_beep_on(out_fd);
        return;
    }
    // the session's row also holds the language bar's pop-up while there is a bar
    int bar_menu_at = view || in_editor ? -1 : langbar_row_menu_add(st.bar, int(session_caret_pane_column()));
    menu_row_outcome outcome = MR_GO_ON;
    unsigned id = 0;
    while (outcome == MR_GO_ON) {
        menu_row_view v;
        menu_row_layout(&st, &v);
        menu_overlay = &v;
        paint_now();
        int32_t code = INPUT_NO_CODE;
        bool resized = false;
        while (code == INPUT_NO_CODE && !resized) {
            if (session_next_input_code(&code)) continue;
            code = INPUT_NO_CODE;
            term_read_result r = wait_keys();
            if (term_take_resize()) apply_resize(), resized = true;
            if (r == TERM_READ_END) {
                term_session_end();
                leave_interpreter(0);
            }
            // Ctrl+C leaves the row; the prompt takes the interrupt
            if (weak_interrupt_waiting()) outcome = MR_LEAVE, resized = true;
        }
        menu_overlay = nullptr;
        if (code != INPUT_NO_CODE) outcome = menu_row_code(&st, code, &id);
    }
    menu_row_window = nullptr;
    term_screen_invalidate(&screen);
    session.redraw = 1;
    paint_now();
    // an edit or trace window's command is the window's, not the session's
    // command of that number (16387 fixes the window: it saves no workspace)
    if (in_editor && outcome == MR_COMMAND && editor_menu_row_command(id)) outcome = MR_LEAVE;
    bool to_bar = outcome == MR_COMMAND && bar_menu_at >= 0 && st.top == bar_menu_at;
    menu_row_finish(&st, to_bar ? MR_LEAVE : outcome, id);
    langbar_row_menu_remove(st.bar, bar_menu_at, to_bar ? id : 0);
    tool_view_menu_free(bar);
    term_screen_invalidate(&screen);
    session.redraw = 1;
}

// What a menu command left to run at the prompt runs now: its output starts
// the line; a command that goes to the top level does not come back.
void run_menu_commands() {
    if (!session_posted_count()) return;
    // the prompt's blanks, for a command that comes back: written, or only
    // the caret moved past an empty line
    size_t blanks = 0, had = 0;
    const char32_t* was = session_line_text(0, &had);
    while (was && blanks < had && blanks < 16 && was[blanks] == U' ') blanks++;
    if (!had && session.caret_column > 0) blanks = size_t(std::min<long>(long(session.caret_column), 16));
    if (log_line* newest = session_line(0)) session_line_set_text(newest, U"", 0);
    session.caret_column = 0;
    paint_now();
    input_timer_stop();
    in_session_code = 0;
    session_run_posted_commands();
    in_session_code = 1;
    // a command that came back (one that stays at the prompt, as )DROP does)
    // leaves the line after its output without the prompt: it is written again
    static const char32_t prompt[16] = {U' ', U' ', U' ', U' ', U' ', U' ', U' ', U' ',
                                        U' ', U' ', U' ', U' ', U' ', U' ', U' ', U' '};
    size_t n = 0;
    log_line* newest = session_line(0);
    if (newest && blanks && (!session_line_text(0, &n) || !n) && session.caret_column == 0) {
        session_line_set_text(newest, prompt, blanks);
        session.caret_column = long(blanks);
    }
    session.redraw = 1;
}

// The caret is on the input line and no other log line waits changed.
bool input_line_alone() {
    log_line* l = session_line(0);
    return l && session.current_line == 0 && session.modified_count <= (l->mod ? 1 : 0);
}

long line_input_wait(int kind) {
    console_output_flush();  // results sent elsewhere are there before the next line is read
    form_close();
    note_prompt(kind);
    if (session_take_input_line()) {
        if (kind == 0) drop_prompt_interrupts();
        return result_line();
    }
    session_end_line_edit();
    if (kind != 0 && weak_interrupt_waiting() && interrupts_allowed) return INPUT_ABANDONED;
    session.current_line = 0;
    // a thread stopped while a line was half-typed: the line is this prompt's
    if (kind == 0) session_input_to_this_prompt();
    session_scroll_caret_into_view();
    // code stopped: its suspended functions show in trace windows
    if (kind == 0) tracer_after_resume();
    if (kind == 0 && trace_on_error_wanted()) tracer_open_after_error(false);
    if (kind == 0) tracer_open_at_switched_prompt(false);
    // values assigned and functions fixed by the code that ran show anew
    if (kind == 0 && editor_window_count()) editor_refresh_from_workspace();
    if (kind == 0) session_object_refresh();
    {
        // events queued for ⎕SE run now, as the session's own wait runs them
        // (the thread's own, when a thread holds the session for its input);
        // a callback's error comes back to a new prompt
        in_session_code = 0;
        if (gui_run_session_events()) session.redraw = 1;
        in_session_code = 1;
    }
    if (kind == 0) tool_views_refresh();
    // a status line that opened the Status window shows it, as ShowStatusOnError asks
    if (kind == 0 && status_view_show_if_opened()) {
        term_screen_invalidate(&screen);
        session.redraw = 1;
    }
    if (remote_input.at_prompt) remote_input.at_prompt(kind);
    for (;;) {
        // a line from the development environment is entered as if typed
        const char32_t* remote_text;
        size_t remote_n;
        if (remote_input.take_line && remote_input.take_line(&remote_text, &remote_n)) {
            session_type_into_input_line(remote_text, remote_n);
            if (session_input_code(-4)) {
                if (kind == 0) drop_prompt_interrupts();
                paint_now();
                return result_line();
            }
        }
        int32_t code;
        while (next_input_code(&code)) {
            if (key_log_fd >= 0 && code != INPUT_NO_CODE) log_input_code(code);
            if (code == INPUT_NO_CODE) continue;
            if (code == MENU_ROW_KEY) {
                run_menu_row();
                if (kind == 0) run_menu_commands();
                continue;
            }
            if (code == STATUS_VIEW_KEY) {
                // the Status view comes up, opened when it was not
                status_view_show();
                term_screen_invalidate(&screen);
                session.redraw = 1;
                continue;
            }
            // a command the development environment aimed at one of the windows
            int32_t window_key = 0;
            int route = session_window_route(code, &window_key);
            if (route == 1) continue;
            if (route == 2 && remote_input.window_command) {
                remote_input.window_command(window_key, code);
                code = INPUT_NO_CODE;
            }
            if (code != INPUT_NO_CODE && term_tool_view_code(code, true)) {
                // back at the session: its pane is painted whole again
                if (!editor_current() && !tool_view_current()) term_screen_invalidate(&screen), session.redraw = 1;
                continue;
            }
            editor_at_prompt = kind == 0;
            bool to_editor = code == INPUT_NO_CODE || term_editor_code(code, true);
            editor_at_prompt = false;
            if (HMENU m = column_menu()) {
                run_menu_row(m);
                if (kind == 0) run_menu_commands();
                continue;
            }
            if (to_editor) {
                if (!editor_current()) term_screen_invalidate(&screen), session.redraw = 1;
                size_t n = 0;
                if (kind == 0) {
                    // a trace window let the suspended code go on
                    if (const char32_t* t = tracer_take_resume(&n)) {
                        // the prompt is not left behind: the code's output
                        // starts the line
                        if (log_line* newest = session_line(0)) session_line_set_text(newest, U"", 0);
                        session.caret_column = 0;
                        paint_now();
                        input_line_text = t;
                        input_line_length = n;
                        return long(n);
                    }
                    if (tracer_quit_pending()) {
                        // a trace window quits its function: back at the
                        // prompt afresh, the windows following the stack
                        if (log_line* newest = session_line(0)) session_line_set_text(newest, U"", 0);
                        session.caret_column = 0;
                        in_session_code = 0;
                        tracer_take_quit();
                        in_session_code = 1;
                        term_beep_on(out_fd);  // it may not be quit
                    }
                } else {
                    tracer_drop_requests();
                }
                continue;
            }
            // the answer to ⍞ or ⎕ is not traced: TC enters it
            if (code == -44 && kind != 0) code = -4;
            if (session_input_code(code)) {
                // a Ctrl-C at the prompt goes as the line is taken; one after it stops the line
                if (kind == 0) drop_prompt_interrupts();
                paint_now();
                return result_line();
            }
        }
        if (kind == 0 && tracer_take_switch_away()) {
            // the Threads window gave the session to another thread: it
            // takes it now, and this prompt comes afresh when it is back
            if (log_line* newest = session_line(0)) session_line_set_text(newest, U"", 0);
            session.caret_column = 0;
            paint_now();
            in_session_code = 0;
            thread_session_hook();
            in_session_code = 1;
            input_line_text = U"";
            input_line_length = 0;
            return 0;
        }
        // a thread whose delay ends meanwhile runs then, not at the next key;
        // its output goes above the input line (not while older lines hold changes)
        int64_t thread_wake = kind == 0 && input_line_alone() ? thread_session_wake_ms() : -1;
        paint_now();
        term_read_result r = wait_keys(thread_wake);
        if (term_take_resize()) apply_resize();
        session_input_timer_tick(now_ms());
        if (input_timed_out) {
            // the half-typed answer stays in the log, as after Ctrl+C
            session_input_interrupted();
            session_discard_typeahead();
            paint_now();
            return INPUT_TIMED_OUT;
        }
        if (r == TERM_READ_END) {
            term_session_end();
            leave_interpreter(0);
        }
        if (weak_interrupt_waiting()) {
            // Ctrl+C at the prompt: the half-typed line stays in the log
            session_input_interrupted();
            session_discard_typeahead();
            if (kind != 0) return INPUT_ABANDONED;
            reset_interrupt_state();
            session.caret_column = session_prompt_column();
        } else if (thread_wake >= 0 && r != TERM_READ_KEYS && session_input_set_aside()) {
            in_session_code = 0;
            thread_session_hook();
            in_session_code = 1;
            session_input_put_back();
        }
    }
}

// Every error's dispatch comes here, also errors a line handles itself: the
// line edit ends, the lines still queued by Enter run on.
void cancel_input(int) {
    sig_atomic_t outer = in_session_code;
    in_session_code = 1;
    session_flush_output();
    in_session_code = outer;
}

// The prompt belongs to the session, wherever the results go.
int stream_before_prompt = 1;
void prompt_begin() {
    stream_before_prompt = session_output_stream;
    session_output_stream = 2;
}
void prompt_end() { session_output_stream = stream_before_prompt; }

// A command a menu or a window posted shows as a run line of its own, as if
// typed, before its output.
void show_typed_command(const char32_t* text, size_t n) {
    if (!stream_shown[2]) return;
    if (session.current_line != 0) session_end_line_edit();
    size_t had = 0;
    session_line_text(0, &had);
    if (had || session.caret_column > 0) session_new_line();   // output left its line open
    log_line* newest = session_line(0);
    if (!newest) return;
    session_line_set_text(newest, text, n);
    newest->flags |= LINE_WRITTEN;
    newest->input = true;
    session_new_line();
}

void type_into_input_line(const char32_t* text, size_t n) {
    sig_atomic_t outer = in_session_code;
    in_session_code = 1;
    session_type_into_input_line(text, n);
    in_session_code = outer;
}

void beep() { term_beep_on(out_fd); }

// The session's caption is the terminal's title.
void show_caption(const std::u32string& caption) {
    std::string t = "\x1b]2;";
    for (char32_t c : caption) {
        if (c < 0x20 || c == 0x7F) c = U' ';  // no control characters inside the sequence
        char b[4];
        t.append(b, utf8_encode_scalar(c, b));
    }
    t += "\x07";
    pane_write(t.data(), t.size(), nullptr);
}

// An edit window's state changed: its caption row and note row show it.
void window_state_changed(int, int) { session.redraw = 1; }

void flush_pane() {
    if (!in_session_code && session.redraw) {
        in_session_code = 1;
        paint_now();
        in_session_code = 0;
    }
}

// The capabilities the character screen asks of the session: the pane keeps
// its own cells, so clearing and cursor motion are its painting's business;
// the cursor's visibility is kept for the painter.
void cap_nothing(int, int) {}
void cap_hide(int, int) { caret_hidden = true; }
void cap_show(int, int) { caret_hidden = false; }
const termcap_row pane_capabilities[] = {
    {"ce", 'E', cap_nothing}, {"cl", 'L', cap_nothing}, {"cm", 'C', cap_nothing}, {"ks", 'K', cap_nothing},
    {"ti", 'I', cap_nothing}, {"te", 'T', cap_nothing}, {"vi", 'i', cap_hide},    {"ve", 'v', cap_show},
    {"vs", 's', cap_show},
};
int pane_in_use() { return active ? 1 : 0; }
void screen_char(uint32_t ch) { output_callback_session(ch); }

// The flag word of the session's state that protected call-outs set for
// their duration.
uint32_t session_state_flag = 0;
uint32_t swap_flag(uint32_t value) {
    uint32_t old = session_state_flag;
    session_state_flag = value;
    return old;
}


// The form window of the screen manager: while ⎕SR reads, the terminal's
// alternate screen shows the form's cells; the pane comes back after.

// Mouse buttons are reported (xterm's SGR form) while a form is shown.
const char MOUSE_ON[] = "\x1b[?1000h\x1b[?1006h", MOUSE_OFF[] = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";

void form_open() {
    if (!form_is_open) {
        pane_write("\x1b[?1049h", 8, nullptr);
        pane_write(MOUSE_ON, sizeof MOUSE_ON - 1, nullptr);
        mouse_reported = true;
        int r, c;
        while (key_queue_mouse_position(&r, &c)) {}  // cells of clicks no read asked for
    }
    form_is_open = true;
    term_screen_invalidate(&screen);
}

void form_close() {
    if (!form_is_open) return;
    form_is_open = false;
    pane_write(MOUSE_OFF, sizeof MOUSE_OFF - 1, nullptr);
    mouse_reported = false;
    pane_write("\x1b[?1049l", 8, nullptr);
    term_screen_invalidate(&screen);
    session.redraw = 1;
}

// Colour numbers are the RGB values of the output table's colours; 0 keeps
// the terminal's own colours. Attribute flags show as reverse video, the one
// emphasis every terminal has.
void form_colours(const sm_cell& k, term_cell* cell) {
    uint32_t rgb;
    if (k.fg && sm_colour_rgb(k.fg, false, &rgb)) cell->attr |= TERM_RGB_FG, cell->fg_rgb = rgb;
    if (k.bg && sm_colour_rgb(k.bg, true, &rgb)) cell->attr |= TERM_RGB_BG, cell->bg_rgb = rgb;
}

void form_show(const sm_screen_buffer* s, int row, int col, int mode) {
    if (!form_is_open) form_open();
    for (int r = 0; r < screen.rows; r++)
        for (int c = 0; c < screen.cols; c++) {
            term_cell cell = {U' ', TERM_DEFAULT_COLOUR, TERM_DEFAULT_COLOUR, 0};
            if (r < s->rows && c < s->cols) {
                const sm_cell& k = s->cells[r * s->cols + c];
                cell.ch = k.ch ? k.ch : U' ';
                cell.attr = k.flags ? TERM_REVERSE : 0;
                form_colours(k, &cell);
            }
            term_screen_put(&screen, r, c, cell);
        }
    bool visible = mode != 0 && row >= 0 && row < screen.rows && col >= 0 && col < screen.cols;
    term_screen_caret(&screen, row, col, mode == 2 ? CARET_BAR : CARET_BLOCK, visible);
    term_screen_flush(&screen, pane_write, nullptr);
}

int32_t form_next_code(int64_t wait_ms, int* why, int* rows, int* cols) {
    sig_atomic_t outer = in_session_code;
    in_session_code = 1;
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    int64_t start = int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    int32_t code = 0;
    *why = -1;
    while (*why < 0) {
        while (session_next_input_code(&code)) {
            if (key_log_fd >= 0 && code != INPUT_NO_CODE) log_input_code(code);
            if (code != INPUT_NO_CODE) {
                *why = 0;
                break;
            }
        }
        if (*why >= 0) break;
        int64_t left = -1;
        if (wait_ms >= 0) {
            clock_gettime(CLOCK_MONOTONIC, &t);
            left = wait_ms - (int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000 - start);
            if (left <= 0) {
                *why = 1;
                break;
            }
        }
        term_read_result r = wait_keys(left);
        if (term_take_resize()) {
            apply_resize();
            term_screen_invalidate(&screen);
            *rows = screen.rows;
            *cols = screen.cols;
            *why = 3;
        } else if (r == TERM_READ_END) {
            form_close();
            term_session_end();
            leave_interpreter(0);
        } else if (weak_interrupt_waiting()) {
            *why = 2;
        }
    }
    in_session_code = outer;
    return code;
}

}  // namespace

bool term_session_start() {
    if (!session_stream_routing(0, 1, 2)) return false;
    const char* name = ttyname(0);
    out_fd = name ? open(name, O_WRONLY | O_CLOEXEC | O_NOCTTY) : -1;
    if (out_fd < 0) out_fd = dup(2);
    int rows = 24, cols = 80;
    bool sized = term_window_size(in_fd, &rows, &cols);
    if (out_fd < 0 || !term_screen_init(&screen, rows, cols) || !term_raw_begin(in_fd)) {
        if (out_fd >= 0) close(out_fd);
        out_fd = -1;
        return false;
    }
    key_decoder_reset(&decoder);
    // a table file named for the terminal's stream translates what the pane
    // and the form window show; without one the pane writes UTF-8
    int console = stream_console_number();
    if (stream_has_file_table(console) && stream_attach(console, nullptr)) {
        stream_translate_on();
        screen.encode = pane_encode;
    }
    term_questions_install(in_fd, out_fd);
    unread_keys_discard_hook = discard_unread_keys;
    term_form_install(in_fd, out_fd, terminal_key_sink);
    shortcut_load_user_keys();
    find_state_init(config_int_default(u"WrapSearch", 0) != 0);
    find_services_install();
    session_beep_hook = beep;
    session.rows = rows;
    session.cols = cols;
    session_log_init(size_t(session_buffer_bytes[0]));
    history_init(size_t(session_buffer_bytes[3]));
    session_auto_pw = config_int_default(u"auto_pw", 0) != 0;
    session_set_print_width = set_print_width;
    code_colour_table_init();
    colour_recolour_hook = recolour;
    load_colour_settings();
    session_log_file_names();
    session_log_load();
    session.bottom_line = -rows;
    log_line* first = session_insert_line(-1, false);
    if (first) first->flags |= LINE_RUN_START;
    session.current_line = 0;
    session.caret_column = 0;
    session_output_notify = output_notify;
    output_callback = output_callback_session;
    output_run_callback = output_run_session;
    output_run_partner = output_callback_session;
    line_input_callback = line_input_session;
    exec_reader_services.type_into_input_line = type_into_input_line;
    session_command_typed = show_typed_command;
    exec_reader_services.input_lines_waiting = session_queue_waiting;
    exec_reader_services.prompt_begin = prompt_begin;
    exec_reader_services.prompt_end = prompt_end;
    error_services.session_cancel_input = cancel_input;
    error_services.rtl_timer_stop = input_timer_stop;
    session_flag_swap_hook = swap_flag;
    session_output_flush_hook = flush_pane;
    session_termcap_table = pane_capabilities;
    session_termcap_count = int(sizeof pane_capabilities / sizeof pane_capabilities[0]);
    session_window_in_use_hook = pane_in_use;
    screen_output_char_hook = screen_char;
    editor_install();
    tracer_install();
    editor_beep_hook = beep;
    editor_wait_hook = wait_editor_windows;
    editor_fix_output_hook = fix_output;
    window_state_hook = window_state_changed;
    session_caption_hook = show_caption;
    // the terminal is not standard error: until the Status window can be
    // made (below), a Status line has no place to show
    status_window_hook = [](const char16_t*, uint32_t) {};
    sm_window = {form_open, form_show, form_next_code, form_close, beep, key_queue_mouse_position};
    install_paint_timer();
    output_paint_hook = paint_at_safe_point;
    pause_wait_step = pause_step;
    pause_pane_has_keys = pane_has_keys;
    // pastes arrive bracketed, so that their line ends do not run lines;
    // the terminal keeps its own title, which comes back on every way out.
    // Cursor keys and the keypad are set to their normal mode, so that the
    // decoder knows what ESC O means (Alt+Shift+O, or F1 to F4)
    static const char start[] = "\x1b[?2004h\x1b[22;0t\x1b[?1l\x1b>";
    pane_write(start, sizeof start - 1, nullptr);
    term_raw_set_exit_sequence(out_fd, "\x1b[?2004l\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[23;0t");
    // a crash, a closed terminal or a kill keeps the log as an exit does
    term_raw_set_fatal_hook(session_log_save_on_crash);
    error_services.session_log_rescue = session_log_save_on_crash;
    active = true;
    // the frame and its pane on the window layer, sized in the terminal's cells
    create_session_window(sized ? rows : 0, sized ? cols : 0);
    dock_session_start();
    tool_views_install();
    expose_session_menu(false);
    show_greeting(0, nullptr);   // the session is shown
    // its session file is read once the first clear workspace stands
    session_workspace_ready_hook = session_file_load_at_start;
    return true;
}

void term_session_end() {
    if (!active || ended) return;
    ended = true;
    in_session_code = 1;
    form_close();
    if (paint_timer_ok) timer_delete(paint_timer);
    paint_timer_ok = false;
    if (!system_error_in_progress()) session_log_save_at_exit();
    session_frame_destroy();
    paint_now();
    // the shell's prompt goes below the last line shown
    long r = (painted_caret_row >= 0 ? painted_caret_row : session_caret_row()) + 1;
    char m[32];
    if (r < screen.rows) snprintf(m, sizeof m, "\x1b[0m\x1b[%ld;1H", r + 1);
    else snprintf(m, sizeof m, "\x1b[0m\x1b[%d;1H\r\n", screen.rows);
    pane_write(m, strlen(m), nullptr);
    pane_write("\x1b[0 q\x1b[?25h", 11, nullptr);
    term_raw_end();
}
