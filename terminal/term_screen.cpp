// The terminal pane's cell grid and the flush that sends only changed cells.
#include "term_screen.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "term_width.h"
#include "utf8form.h"

namespace {

constexpr term_cell BLANK = {U' ', TERM_DEFAULT_COLOUR, TERM_DEFAULT_COLOUR, 0};
// A shown cell whose content is not known: it is written whatever is wanted.
constexpr char32_t UNKNOWN_CELL = 0x110001;

// Output is gathered and handed to the writer in large pieces.
struct out_buffer {
    char data[8192];  // tuned: a full 80×25 repaint is a few writes
    size_t n;
    term_writer w;
    void* ctx;
};

void flush_out(out_buffer* b) {
    if (b->n) b->w(b->data, b->n, b->ctx);
    b->n = 0;
}

void put(out_buffer* b, const char* p, size_t n) {
    if (b->n + n > sizeof b->data) flush_out(b);
    memcpy(b->data + b->n, p, n);
    b->n += n;
}

void put_str(out_buffer* b, const char* p) { put(b, p, strlen(p)); }

void put_char(out_buffer* b, char32_t c, term_char_encoder encode) {
    char u[512];
    size_t k;
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = U' ';
    if (encode) {
        put(b, u, encode(c, u, sizeof u));
        return;
    }
    k = utf8_encode_char(c, u);
    put(b, u, k);
}

void set_pen(term_screen* s, out_buffer* b, const term_cell& c) {
    if (s->pen_known && s->pen.fg == c.fg && s->pen.bg == c.bg && s->pen.attr == c.attr && s->pen.fg_rgb == c.fg_rgb &&
        s->pen.bg_rgb == c.bg_rgb)
        return;
    char sgr[80];
    term_cell_sgr(c, sgr, sizeof sgr);
    put_str(b, sgr);
    s->pen = c;
    s->pen_known = true;
}

void move_to(term_screen* s, out_buffer* b, int row, int col) {
    if (s->at_row == row && s->at_col == col) return;
    char m[32];
    snprintf(m, sizeof m, "\x1b[%d;%dH", row + 1, col + 1);
    put_str(b, m);
    s->at_row = row;
    s->at_col = col;
}

// Whole rows that moved up or down by one are scrolled (a scroll region and
// a line feed or reverse index) instead of written again; screens larger
// than this are not worth the row comparisons.
constexpr int SCROLL_MAX_ROWS = 128;       // tuned
constexpr long SCROLL_MAX_CELLS = 16384;   // tuned

bool rows_equal(const term_screen* s, const term_cell* a, int ra, const term_cell* b, int rb) {
    const term_cell* x = a + size_t(ra) * size_t(s->cols);
    const term_cell* y = b + size_t(rb) * size_t(s->cols);
    for (int c = 0; c < s->cols; c++)
        if (!(x[c] == y[c])) return false;
    return true;
}

// Scrolls rows top to bottom of what the terminal shows by one, up (the
// top row leaves) or down; the row coming in is blank.
void scroll_region(term_screen* s, out_buffer* b, int top, int bottom, bool up) {
    char m[48];
    // the row scrolled in takes the colours in force: the plain ones
    snprintf(m, sizeof m, "\x1b[0m\x1b[%d;%dr\x1b[%d;1H%s\x1b[r", top + 1, bottom + 1, (up ? bottom : top) + 1,
             up ? "\n" : "\x1bM");
    put_str(b, m);
    s->pen = BLANK;
    s->pen_known = true;
    s->at_row = s->at_col = -1;  // resetting the region homes the cursor on some terminals only
    size_t w = size_t(s->cols);
    term_cell* cells = s->shown;
    if (up) memmove(cells + size_t(top) * w, cells + size_t(top + 1) * w, sizeof(term_cell) * w * size_t(bottom - top));
    else memmove(cells + size_t(top + 1) * w, cells + size_t(top) * w, sizeof(term_cell) * w * size_t(bottom - top));
    term_cell* fresh = cells + size_t(up ? bottom : top) * w;
    for (size_t c = 0; c < w; c++) fresh[c] = BLANK;
}

// Marks in done (one per row) the rows it has brought up to date; screens too
// large for the comparison of every row pair are left to the row pass.
void scroll_pass(term_screen* s, out_buffer* b, uint8_t* done) {
    int R = s->rows;
    if (R > SCROLL_MAX_ROWS || long(R) * s->cols > SCROLL_MAX_CELLS || R < 2) return;
    // upward moves: new rows d … e − 1 are old rows d + 1 … e
    for (int i = 0; i < R;) {
        int d = i;
        while (d < R && rows_equal(s, s->wanted, d, s->shown, d)) done[d++] = true;
        if (d >= R - 1) break;
        int e = d;
        while (e < R - 1 && rows_equal(s, s->wanted, e, s->shown, e + 1)) e++;
        if (e > d) {
            scroll_region(s, b, d, e, true);
            for (int k = d; k < e; k++) done[k] = true;
        }
        i = e + 1;
    }
    // downward moves, over the rows not yet settled: new rows i + 1 … d are
    // old rows i … d − 1
    for (int i = 0; i < R - 1;) {
        if (done[i]) {
            i++;
            continue;
        }
        int j = i;
        while (j < R && !done[j]) j++;
        if (j >= R) j = R - 1;
        int d = i;
        while (d < j && rows_equal(s, s->wanted, d + 1, s->shown, d)) d++;
        if (d > i) {
            scroll_region(s, b, i, d, false);
            for (int k = i + 1; k <= d; k++) done[k] = true;
        }
        i = d + 1;
    }
}

bool alloc_cells(term_screen* s, int rows, int cols) {
    size_t n = size_t(rows) * size_t(cols);
    term_cell* a = static_cast<term_cell*>(malloc(n * sizeof(term_cell)));
    term_cell* b = static_cast<term_cell*>(malloc(n * sizeof(term_cell)));
    if (!a || !b) {
        free(a);
        free(b);
        return false;
    }
    for (size_t i = 0; i < n; i++) a[i] = b[i] = BLANK;
    free(s->shown);
    free(s->wanted);
    s->shown = a;
    s->wanted = b;
    s->rows = rows;
    s->cols = cols;
    return true;
}

}  // namespace

int term_cell_sgr(const term_cell& c, char* sgr, size_t cap) {
    if (cap < 80) {
        if (cap) sgr[0] = 0;
        return 0;
    }
    int k = snprintf(sgr, cap, "\x1b[0");
    if (c.attr & TERM_BOLD) k += snprintf(sgr + k, cap - size_t(k), ";1");
    if (c.attr & TERM_ITALIC) k += snprintf(sgr + k, cap - size_t(k), ";3");
    if (c.attr & TERM_REVERSE) k += snprintf(sgr + k, cap - size_t(k), ";7");
    if (c.attr & TERM_RGB_FG)
        k += snprintf(sgr + k, cap - size_t(k), ";38;2;%u;%u;%u", c.fg_rgb >> 16, (c.fg_rgb >> 8) & 0xFF, c.fg_rgb & 0xFF);
    else if (c.fg >= 16 && c.fg != TERM_DEFAULT_COLOUR)
        k += snprintf(sgr + k, cap - size_t(k), ";38;5;%d", c.fg);
    else if (c.fg != TERM_DEFAULT_COLOUR)
        k += snprintf(sgr + k, cap - size_t(k), ";%d", c.fg < 8 ? 30 + c.fg : 90 + (c.fg & 7));
    if (c.attr & TERM_RGB_BG)
        k += snprintf(sgr + k, cap - size_t(k), ";48;2;%u;%u;%u", c.bg_rgb >> 16, (c.bg_rgb >> 8) & 0xFF, c.bg_rgb & 0xFF);
    else if (c.bg >= 16 && c.bg != TERM_DEFAULT_COLOUR)
        k += snprintf(sgr + k, cap - size_t(k), ";48;5;%d", c.bg);
    else if (c.bg != TERM_DEFAULT_COLOUR)
        k += snprintf(sgr + k, cap - size_t(k), ";%d", c.bg < 8 ? 40 + c.bg : 100 + (c.bg & 7));
    k += snprintf(sgr + k, cap - size_t(k), "m");
    return k;
}

bool term_screen_init(term_screen* s, int rows, int cols) {
    *s = term_screen{};
    s->shown_shape = s->shown_visible = -1;
    s->caret_shape = CARET_BAR;
    s->caret_visible = true;
    return term_screen_resize(s, rows, cols);
}

void term_screen_free(term_screen* s) {
    free(s->shown);
    free(s->wanted);
    s->shown = s->wanted = nullptr;
}

bool term_screen_resize(term_screen* s, int rows, int cols) {
    if (rows < 1 || cols < 1) return false;
    if (!alloc_cells(s, rows, cols)) return false;
    term_screen_invalidate(s);
    return true;
}

void term_screen_invalidate(term_screen* s) {
    s->shown_valid = false;
    s->at_row = s->at_col = -1;
    s->pen_known = false;
    s->shown_shape = s->shown_visible = -1;
}

void term_screen_put(term_screen* s, int row, int col, const term_cell& c) {
    if (row < 0 || col < 0 || row >= s->rows || col >= s->cols) return;
    s->wanted[size_t(row) * size_t(s->cols) + size_t(col)] = c;
}

void term_screen_put_row(term_screen* s, int row, const char32_t* text, size_t n, uint8_t fg, uint8_t bg, uint8_t attr) {
    if (row < 0 || row >= s->rows) return;
    int c = 0;
    for (size_t i = 0; i < n && c < s->cols; i++) {
        int used = term_screen_put_char(s, row, c, term_cell{text[i], fg, bg, attr});
        c += used ? used : 1;
    }
    for (; c < s->cols; c++) term_screen_put(s, row, c, term_cell{U' ', fg, bg, attr});
}

int term_screen_put_char(term_screen* s, int row, int col, const term_cell& c) {
    if (term_char_cells(c.ch) < 2) {
        term_screen_put(s, row, col, c);
        return 1;
    }
    if (col + 1 >= s->cols) {
        term_cell b = c;
        b.ch = U' ';
        term_screen_put(s, row, col, b);
        return 0;
    }
    term_cell tail = c;
    tail.ch = TERM_WIDE_TAIL;
    term_screen_put(s, row, col, c);
    term_screen_put(s, row, col + 1, tail);
    return 2;
}

void term_screen_caret(term_screen* s, int row, int col, int shape, bool visible) {
    s->caret_row = row;
    s->caret_col = col;
    s->caret_shape = shape;
    s->caret_visible = visible;
}

size_t term_screen_flush(term_screen* s, term_writer w, void* context) {
    out_buffer b;
    b.n = 0;
    b.w = w;
    b.ctx = context;
    size_t written = 0;
    // the caret is hidden while cells are written, so that it does not flicker
    if (s->shown_visible != 0) put_str(&b, "\x1b[?25l");
    s->shown_visible = 0;
    bool was_shown = s->shown_valid;
    if (!s->shown_valid) {
        put_str(&b, "\x1b[0m\x1b[H\x1b[2J");
        s->pen = BLANK;
        s->pen_known = true;
        s->at_row = s->at_col = 0;
        size_t n = size_t(s->rows) * size_t(s->cols);
        for (size_t i = 0; i < n; i++) s->shown[i] = BLANK;
        s->shown_valid = true;
    }
    // a row the scroll pass settled is not compared again
    uint8_t* settled = static_cast<uint8_t*>(calloc(size_t(s->rows) + 1, 1));
    if (settled && was_shown) scroll_pass(s, &b, settled);
    for (int r = 0; r < s->rows; r++) {
        if (settled && settled[r]) continue;
        term_cell* want = s->wanted + size_t(r) * size_t(s->cols);
        term_cell* have = s->shown + size_t(r) * size_t(s->cols);
        // a wide character shown whose right half changes is gone as a whole
        for (int c = 1; c < s->cols; c++)
            if (have[c].ch == TERM_WIDE_TAIL && !(want[c] == have[c])) have[c - 1].ch = UNKNOWN_CELL;
        for (int c = 0; c < s->cols; c++) {
            if (want[c] == have[c]) continue;
            int at = c;
            // the tail of an unchanged wide character: the character again
            if (want[c].ch == TERM_WIDE_TAIL) {
                if (c == 0 || term_char_cells(want[c - 1].ch) < 2) {
                    term_cell blank = want[c];
                    blank.ch = U' ';
                    want[c] = blank;
                    if (want[c] == have[c]) continue;
                } else {
                    at = c - 1;
                }
            }
            const term_cell& cell = want[at];
            move_to(s, &b, r, at);
            set_pen(s, &b, cell);
            put_char(&b, cell.ch, s->encode);
            have[at] = cell;
            written++;
            int next = at + 1;
            if (term_char_cells(cell.ch) == 2 && at + 1 < s->cols) {
                if (want[at + 1].ch == TERM_WIDE_TAIL) have[at + 1] = want[at + 1];
                else have[at + 1].ch = UNKNOWN_CELL;  // covered without a tail: written again
                // a wide character shown on the cell it covered loses its right half
                if (at + 2 < s->cols && have[at + 2].ch == TERM_WIDE_TAIL) have[at + 2].ch = UNKNOWN_CELL;
                next = at + 2;
                c = at + 1;
            } else if (at + 1 < s->cols && have[at + 1].ch == TERM_WIDE_TAIL) {
                // a narrow character over a wide one's left half clears its right half
                have[at + 1].ch = UNKNOWN_CELL;
            }
            // after the last column the terminal's cursor waits to wrap: its place is unknown
            if (next < s->cols) s->at_col = next;
            else s->at_row = s->at_col = -1;
        }
    }
    if (s->caret_visible) {
        int row = s->caret_row < s->rows ? s->caret_row : s->rows - 1;
        int col = s->caret_col < s->cols ? s->caret_col : s->cols - 1;
        move_to(s, &b, row, col);
        if (s->shown_shape != s->caret_shape) {
            char q[16];
            snprintf(q, sizeof q, "\x1b[%d q", s->caret_shape);
            put_str(&b, q);
            s->shown_shape = s->caret_shape;
        }
        put_str(&b, "\x1b[?25h");
        s->shown_visible = 1;
    }
    free(settled);
    flush_out(&b);
    return written;
}
