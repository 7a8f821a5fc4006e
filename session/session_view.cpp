// Session output into the newest log line, the streams the session shows,
// the view's scrolling and resizing and the painting of one row.
#include "session_view.h"
#include <sys/stat.h>
#include <unistd.h>
#include "../apl/dudav/src/console_io.h"
#include "session_input.h"
#include "session_log.h"
#include "../apl/dudav/src/syntaxcolour.h"

int stream_shown[3] = {0, 1, 1};
int session_output_stream = 1;
void (*session_output_notify)() = nullptr;
void (*session_set_print_width)(int width) = nullptr;
int session_auto_pw = 0;
int session_syntax_colouring = 1;

int session_prompt_column() { return session_prompt_indent ? SESSION_PROMPT_WIDTH : 0; }

namespace {

// Kinds of a standard handle: 1 disk file, 3 character device, 4 pipe, 0 unknown.
int handle_kind(int fd, struct stat* st) {
    if (fstat(fd, st) != 0) return 0;
    if (S_ISREG(st->st_mode)) return 1;
    if (S_ISCHR(st->st_mode)) return 3;
    if (S_ISFIFO(st->st_mode) || S_ISSOCK(st->st_mode)) return 4;
    return 6;
}

void publish_caret(bool scroll) {
    long r = session_caret_row();
    if (scroll && (r < 0 || r >= session.rows)) session_scroll_caret_into_view();
}

// The pane looks at the clock only now and then: asking for the time at
// every character would cost more than the character.
constexpr unsigned NOTIFY_EVERY = 64;  // tuned: characters between looks at the clock
unsigned since_notify = 0;

void notify(bool line_end) {
    session.redraw = 1;
    if (++since_notify < NOTIFY_EVERY && !line_end) return;
    since_notify = 0;
    if (session_output_notify) session_output_notify();
}

void notify_run(size_t n) {
    session.redraw = 1;
    since_notify += unsigned(n);
    if (since_notify < NOTIFY_EVERY) return;
    since_notify = 0;
    if (session_output_notify) session_output_notify();
}

// A line wider than the window stays one line: the pane folds it. Only a
// line the whole log cannot hold goes on in a new line, so that the log can
// give up its beginning rather than what comes after.
void put_char(uint32_t ch) {
    long c = session.caret_column;
    session.caret_column = session_log_put(c, char32_t(ch));
    log_line* l = session_newest_line;
    if (c > 0 && l && (!l->text || size_t(c) >= l->length)) {
        session_new_line();
        session.caret_column = session_log_put(0, char32_t(ch));
    }
}

}  // namespace

int session_stream_routing(int in_fd, int out_fd, int err_fd) {
    if (!isatty(in_fd) || !isatty(err_fd)) return 0;
    stream_shown[0] = 0;
    stream_shown[1] = stream_shown[2] = 1;
    // standard output is shown only where it goes to the same place as
    // standard error: redirected results go to their file or pipe
    struct stat so, se;
    int ko = handle_kind(out_fd, &so), ke = handle_kind(err_fd, &se);
    if (ko == 0 || ko != ke) stream_shown[1] = 0;
    else if (ko == 1 && (so.st_dev != se.st_dev || so.st_ino != se.st_ino)) stream_shown[1] = 0;
    stream_shown[2] = isatty(err_fd) ? 1 : 0;
    return 1;
}

size_t session_output_run(const uint32_t* s, size_t n) {
    int st = session_output_stream;
    if (st < 0 || st > 2 || !stream_shown[st]) return 0;
    log_line* newest = session_newest_line;
    if (session.current_line != 0 || line_buffer_open || !newest || newest->mod || !(newest->flags & LINE_WRITTEN) ||
        !newest->text || session.caret_column < 0 || size_t(session.caret_column) < newest->length)
        return 0;
    size_t taken = session_log_append_run(session.caret_column, s, n);
    if (!taken) return 0;
    session.caret_column += long(taken);
    if (session_caret_row() >= session.rows) session_scroll_caret_into_view();
    notify_run(taken);
    return taken;
}

void session_output_char(uint32_t ch) {
    int s = session_output_stream;
    if (s < 0 || s > 2 || !stream_shown[s]) {
        output_char(ch);
        return;
    }
    // the common case, a character added to the newest line being written
    log_line* newest = session_newest_line;
    if (ch >= 32 && ch != 133 && session.current_line == 0 && !line_buffer_open &&
        newest && !newest->mod && (newest->flags & LINE_WRITTEN) &&
        newest->text && size_t(session.caret_column) >= newest->length &&
        (ch == 32 || session_log_append(session.caret_column, char32_t(ch)))) {
        session.caret_column++;
        if (session_caret_row() >= session.rows) session_scroll_caret_into_view();
        notify(false);
        return;
    }
    if (session.current_line != 0 || line_buffer_open) {
        session_end_line_edit();
        session.current_line = 0;
    }
    log_line* l = session_line(0);
    if (!l) {
        session_insert_line(-1, false);
        l = session_line(0);
        if (!l) return;
    }
    if (l->mod) {
        // output takes the input line back from a pending change
        session_revert_line(0);
        session.caret_column = 0;
        session.left_column = 0;
    } else if (!l->text && !(l->flags & LINE_WRITTEN)) {
        session.caret_column = 0;
    }
    l->flags |= LINE_WRITTEN;
    switch (ch) {
        case 8:
            if (session.caret_column > 0) session.caret_column--;
            break;
        case 10: session_line_feed(); break;
        case 13: case 133: session_new_line(); break;
        case 32:
            if (l->text && size_t(session.caret_column) < l->length) session_log_put(session.caret_column, U' ');
            session.caret_column++;
            break;
        default: put_char(ch); break;
    }
    publish_caret(true);
    notify(ch == 13 || ch == 133 || ch == 10);
}

void session_new_line() {
    session_insert_line(-1, true);
    session.current_line = 0;
    session.caret_column = 0;
    session.left_column = 0;
    session.redraw = 1;
}

void session_line_feed() {
    long c = session.caret_column;
    session_new_line();
    // written already, so that the next character keeps the column
    if (log_line* l = session_line(0)) l->flags |= LINE_WRITTEN;
    session.caret_column = c;
}

long session_caret_row() { return session.rows + session.bottom_line - session.current_line - 1; }

long session_caret_pane_column() {
    long c = session.caret_column - session.left_column;
    if (line_buffer_open) c = session_line_buffer()->state[LE_CARET] - session_line_buffer()->state[LE_LEFT];
    return c;
}

void session_scroll_to(long b) {
    long least = 1 - session.rows, most = session.line_count - session.rows;
    if (b > most) b = most;
    if (b < least) b = least;
    if (b != session.bottom_line) session.redraw = 1;
    session.bottom_line = b;
}

void session_scroll_caret_into_view() {
    long r = session_caret_row();
    if (r >= session.rows) session_scroll_to(session.current_line);
    else if (r < 0) session_scroll_to(session.current_line - session.rows + 1);
}

void session_vscroll(int kind, long amount) {
    long b = session.bottom_line, rows = session.rows;
    switch (kind) {
        case 0: b += amount < 0 ? 1 : -1; break;
        case 1: b = amount < 0 ? b + rows - 1 : b + 1 - rows; break;
        case 2: b = amount == 0 ? session.line_count - rows : 0; break;
        case 3: b = session.line_count - rows - amount + 1; break;
        default: return;
    }
    if (kind == 2 && amount == 1 && session.line_count < rows) b = session.line_count - rows;
    session_scroll_to(b);
}

void session_resize(int rows, int cols) {
    if (rows < 1 || cols < 1) return;
    int old_rows = session.rows, old_cols = session.cols;
    session.rows = rows;
    session.cols = cols;
    long b = session.bottom_line;
    if (b < 0) {
        b = b + old_rows - rows;
        if (b > 0) b = 0;
    } else if (rows >= session.line_count) {
        b = session.line_count - rows;
    } else if (rows > old_rows) {
        long nb = b + old_rows - rows;
        b = nb > 0 ? nb : 0;
    }
    session.bottom_line = b;
    if (line_buffer_open) {
        edit_line* l = session_line_buffer();
        l->state[LE_LAST] = cols - 1;
        line_set_caret(l, l->state[LE_CARET], 0);
    }
    session.redraw = 1;
    if (cols != old_cols && session_auto_pw && session_set_print_width)
        session_set_print_width(cols > 42 ? cols : 42);
}

namespace {

// The codes of a line of APL as the session colours it, for the columns
// from `from` on (a line longer than the room is coloured only so far).
void syntax_codes(const char32_t* text, size_t n, long from, int width, session_row* out) {
    static uint8_t codes[2 * SESSION_ROW_MAX];
    size_t upto = size_t(from + width);
    if (upto > n) upto = n;
    if (from < 0 || upto > sizeof codes) return;
    colour_line l = {text, upto, codes};
    colour_text_lines(&l, 1, COLOUR_KIND_SESSION);
    uint8_t last = upto ? codes[upto - 1] : 0;
    // a comment, an open string or a command line colours on to the edge
    uint8_t trail = last == 1 || last == 2 || last == 54 ? last : 3;
    for (int i = 0; i < width; i++) {
        size_t k = size_t(from + i);
        out->syntax[i] = k < upto ? codes[k] : trail;
    }
    out->coloured = true;
}

}  // namespace

void session_paint_line(long n, int first_column, int width, session_row* out) {
    if (width > SESSION_ROW_MAX) width = SESSION_ROW_MAX;
    if (width < 0) width = 0;
    out->width = width;
    out->coloured = false;
    uint8_t colour = COLOUR_PLAIN;
    const char32_t* text = nullptr;
    size_t count = 0;
    long from = first_column + session.left_column;
    log_line* l = session_line(n);
    out->line = l ? n : -1;
    if (l && line_buffer_open && n == session.current_line) {
        edit_line* b = session_line_buffer();
        int code = line_display_segment(b, first_column, width, out->chars);
        for (int i = 0; i < width; i++) out->colours[i] = uint8_t(code);
        if (session_syntax_colouring) syntax_codes(b->text, b->length, first_column + b->state[LE_LEFT], width, out);
        return;
    }
    if (l && l->mod) {
        text = l->mod->copy.text;
        count = l->mod->copy.length;
        from = first_column + l->mod->copy.state[LE_LEFT];
        colour = l->mod->copy.state[LE_UNCHANGED] ? COLOUR_PLAIN : COLOUR_CHANGED;
    } else if (l) {
        text = l->text;
        count = l->text ? l->length : 0;
    }
    for (int i = 0; i < width; i++) {
        size_t k = size_t(from + i);
        out->chars[i] = from + i >= 0 && k < count ? text[k] : U' ';
        out->colours[i] = colour;
    }
    if (l && session_syntax_colouring && (l->mod || l->input) && text) syntax_codes(text, count, from, width, out);
    // per-character colours from the line's attributes
    if (l && !l->mod && l->attrs) {
        for (int i = 0; i < width; i++) {
            size_t k = size_t(from + i);
            if (from + i >= 0 && k < l->attr_count) out->colours[i] = l->attrs[k];
        }
    }
}
