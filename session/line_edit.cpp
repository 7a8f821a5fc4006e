// Editing the session's input line, on a plain character buffer outside the
// workspace so that keystrokes never move or fill the workspace.
#include "line_edit.h"
#include <cstdlib>
#include <cstring>
#include "../apl/dudav/src/overstrike.h"
#include "term_width.h"
#include "key_queue.h"

// Keeps an input line in a growing heap buffer and applies editing commands to it.
// line_edit_command tries a code as a caret motion, then as a change or a scroll, and ends in
// line_set_caret, which scrolls to follow the caret; line_display_segment copies out the part to
// show. Text is placed through edit_place_char, steered by edit_insert_mode. The mode, the redraw
// state and the cut buffer are shared by all lines. A line needs edit_line_init before use and
// edit_line_free after it.
int edit_insert_mode = 1;
int session_prompt_indent = 1;
int line_redraw_state = 0;

namespace {

// The cut buffer keeps a whole tail, however long.
char32_t* cut_text = nullptr;
size_t cut_count = 0, cut_capacity = 0;

// Doubles from 64, so a need for 200 gives 256. A failed realloc leaves the old block alone, and
// buffer and capacity change only on success, so the text survives.
bool reserve(char32_t** buf, size_t* cap, size_t n) {
    if (n <= *cap) return true;
    size_t c = *cap ? *cap : 64;
    while (c < n) c *= 2;
    void* p = realloc(*buf, c * sizeof(char32_t));
    if (!p) return false;
    *buf = static_cast<char32_t*>(p);
    *cap = c;
    return true;
}

void mark_changed(edit_line* l) {
    // The first change also switches the colour line_display_segment returns, so the whole line
    // needs drawing again.
    if (l->state[LE_UNCHANGED]) {
        l->state[LE_UNCHANGED] = 0;
        line_redraw_state = 2;
    }
}

int refuse(int c) {
    session_beep_hook();
    return c;
}

int type_char(edit_line* l, int c, int32_t code) {
    mark_changed(l);
    line_redraw_state = 2;
    if (c < 0) c = 0;
    long r = edit_place_char(l, code, size_t(c));
    return r < 0 ? refuse(c) : int(r);
}

void remove_at(edit_line* l, size_t c) {
    if (c >= l->length) return;
    memmove(l->text + c, l->text + c + 1, (l->length - c - 1) * sizeof(char32_t));
    l->length--;
}

int backspace(edit_line* l, int c) {
    if (c <= 0) return 0;
    c--;
    // The caret may stand past the text; then it just moves left, from 6 to 5 in a line of 3, and
    // nothing is deleted.
    if (size_t(c) >= l->length) return c;
    mark_changed(l);
    remove_at(l, size_t(c));
    if (!edit_insert_mode) {
        // overtype keeps the line's length: a blank takes the place
        int saved = edit_insert_mode;
        // The gap is already closed, so the blank has to be inserted: "ABC" with the caret at 2
        // becomes "AC", then "A C".
        edit_insert_mode = 1;
        edit_place_char(l, ' ', size_t(c));
        edit_insert_mode = saved;
    }
    return c;
}

int insert_blank(edit_line* l, int c) {
    mark_changed(l);
    int saved = edit_insert_mode;
    edit_insert_mode = 1;
    edit_place_char(l, ' ', size_t(c));
    edit_insert_mode = saved;
    return c;
}

int paste(edit_line* l, int c) {
    mark_changed(l);
    size_t at = size_t(c);
    for (size_t i = 0; i < cut_count; i++) {
        char32_t ch = cut_text[i];
        // A blank goes in as -26 so that it replaces what is there; as ' ' it would be combined
        // with the old character in overtype mode. The caret stays where the paste began.
        if (edit_place_char(l, ch == ' ' ? -26 : int32_t(ch), at++) < 0) return refuse(c);
    }
    return c;
}

int line_end_column(const edit_line* l) { return int(l->length); }

int visible_width(const edit_line* l) { return l->state[LE_LAST] - l->state[LE_FIRST] + 1; }

}  // namespace

// Overwrites the pointer without freeing it, so a line in use must go through edit_line_free
// first. Reserving n + 1 gives even an empty text a buffer.
bool edit_line_init(edit_line* l, const char32_t* text, size_t n, int width) {
    l->text = nullptr;
    l->length = l->capacity = 0;
    if (!reserve(&l->text, &l->capacity, n + 1)) return false;
    if (n) memcpy(l->text, text, n * sizeof(char32_t));
    l->length = n;
    const int32_t init[8] = {0, 0, width - 1, 0, 0, 1, 250, 249};
    memcpy(l->state, init, sizeof init);
    return true;
}

void edit_line_free(edit_line* l) {
    free(l->text);
    l->text = nullptr;
    l->length = l->capacity = 0;
}

uint32_t overstrike_combine(uint32_t old_char, uint32_t new_char) { return overstrike_strike(old_char, new_char); }

// Returns the column after the one written, or -1 with the line untouched when memory runs out. A
// column past the end is padded up to with blanks: "AB" and column 4 give length 5. Inside the
// text, insert mode opens a blank gap and overtype keeps the old character.
long edit_place_char(edit_line* l, int32_t code, size_t column) {
    size_t n = l->length;
    size_t need = column >= n ? column + 1 : (edit_insert_mode ? n + 1 : n);
    if (!reserve(&l->text, &l->capacity, need)) return -1;
    if (column >= n) {
        for (size_t i = n; i <= column; i++) l->text[i] = ' ';
        l->length = column + 1;
    } else if (edit_insert_mode) {
        memmove(l->text + column + 1, l->text + column, (n - column) * sizeof(char32_t));
        l->text[column] = ' ';
        l->length = n + 1;
    }
    // After an insertion the code meets a blank; in overtype it is combined with the character
    // already there.
    l->text[column] = code == -26 ? U' ' : char32_t(overstrike_combine(l->text[column], uint32_t(code)));
    return long(column + 1);
}

void edit_cut_tail(edit_line* l, size_t column) {
    // Cutting nothing empties the cut buffer, so a later paste does not bring back an older tail.
    if (column >= l->length) {
        cut_count = 0;
        return;
    }
    size_t k = l->length - column;
    if (!reserve(&cut_text, &cut_capacity, k)) {
        cut_count = 0;  // no memory for the tail: the line stays whole
        return;
    }
    memcpy(cut_text, l->text + column, k * sizeof(char32_t));
    cut_count = k;
    l->length = column;
}

const char32_t* cut_buffer_text(size_t* count) {
    *count = cut_count;
    // Still owned here and not null-terminated; the next cut may move or overwrite it.
    return cut_text;
}

bool is_word_char(char32_t ch) {
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return true;
    if (ch >= U'Ⓐ' && ch <= U'Ⓩ') return true;
    static const char32_t more[] = U".⎕_∆⍙¯ÀÄÅÆÉÑÖØÜßàáâäåæçèéêëíîïñóôöøùúûü";
    for (const char32_t* p = more; *p; p++)
        if (*p == ch) return true;
    return false;
}

size_t word_start_right(const char32_t* t, size_t n, size_t c) {
    // past the rest of this word and the blanks after it: the next word's start
    size_t i = c;
    while (i < n && is_word_char(t[i])) i++;
    while (i < n && t[i] == ' ') i++;
    // From column 0 of "AB  CD" the loops stop at 2, then 4. On a symbol such as + neither moves,
    // so one column is taken.
    return i > c ? i : c + 1;
}

size_t word_start_left(const char32_t* t, size_t n, size_t c) {
    if (c == 0) return 0;
    size_t i = c > n ? n : c;
    while (i > 0 && t[i - 1] == ' ') i--;
    while (i > 0 && is_word_char(t[i - 1])) i--;
    return i < c ? i : c - 1;
}

int line_start_column(const edit_line* l) {
    for (size_t i = 0; i < l->length; i++)
        if (l->text[i] != ' ') return int(i);
    return session_prompt_indent ? SESSION_PROMPT_WIDTH : 0;
}

namespace {

// The cells the line's columns from..to−1 take on the screen (a wide
// character two, a column past the text one).
int cells_between(const edit_line* l, int from, int to) {
    int n = 0;
    for (int i = from; i < to; i++) n += i >= 0 && size_t(i) < l->length ? term_char_cells(l->text[i]) : 1;
    return n;
}

}  // namespace

int line_set_caret(edit_line* l, int c, int keep) {
    l->state[LE_CARET] = c;
    if (c < keep) keep = 0;
    int left = l->state[LE_LEFT];
    if (c - keep < left) {
        left = c - keep;
    } else {
        // the caret's character stands whole inside the last column
        int first = l->state[LE_FIRST], last = l->state[LE_LAST];
        // Characters leave on the left until the caret's character fits: with edge 0, last cell
        // 79, keep 0 and the caret at 80, 81 single cells are one too many and the edge becomes 1.
        int cells = cells_between(l, left, c + 1);
        while (left < c && first + cells - 1 - keep > last) cells -= cells_between(l, left, left + 1), left++;
    }
    if (left != l->state[LE_LEFT]) {
        l->state[LE_LEFT] = left;
        line_redraw_state = 2;
    }
    return line_redraw_state;
}

int line_edit_command(edit_line* l, int32_t code, int keep) {
    int c = l->state[LE_CARET];
    int w = visible_width(l);
    bool motion = true;
    switch (code) {
        case -69: c = int(word_start_right(l->text, l->length, size_t(c))); break;   // RW
        case -68: c = int(word_start_left(l->text, l->length, size_t(c))); break;    // LW
        case -48: case -18: c = line_end_column(l); break;                           // EN RL
        case -47: case -19: c = line_start_column(l); break;                         // ST LL
        case -46: case -10: if (size_t(c) < SESSION_LINE_LIMIT || size_t(c) < l->length) c++; break;          // NS RC
        case -45: case -11: if (c > 0) c--; break;                                   // NB LC
        default: motion = false; break;
    }
    if (motion) {
        // Reset before line_set_caret, which raises it to 2 if the motion scrolls.
        line_redraw_state = 0;
        line_set_caret(l, c, keep);
        return c;
    }
    switch (code) {
        case -108:  // IS
            if (l->length) mark_changed(l);
            l->length = 0;
            c = 0;
            break;
        case -27: c = backspace(l, c); break;       // DB
        case -25:                                    // DI
            if (size_t(c) < l->length) {
                mark_changed(l);
                remove_at(l, size_t(c));
            }
            break;
        case -24: c = insert_blank(l, c); break;    // II
        case -22: c = paste(l, c); break;           // PT
        case -21:                                    // CT
            mark_changed(l);
            edit_cut_tail(l, size_t(c));
            break;
        case -15: {                                  // LS
            // One less than the width, so a column stays in view across the jump: with 80 cells,
            // an edge at 100 goes to 21.
            int step = w - 1;
            l->state[LE_LEFT] = l->state[LE_LEFT] > step ? l->state[LE_LEFT] - step : 0;
            c = c > step ? c - step : 0;
            line_redraw_state = 2;
            break;
        }
        case -14: {                                  // RS
            int step = w - 1;
            int max_left = int(l->length) - w;
            int left = l->state[LE_LEFT] + step;
            // Length 200 and width 80 allow an edge of at most 120, so 79 goes to 120, not 158. An
            // edge already there or beyond stays.
            if (left > max_left) left = max_left > l->state[LE_LEFT] ? max_left : l->state[LE_LEFT];
            l->state[LE_LEFT] = left;
            c += step;
            int max_c = int(l->length) - 1;
            if (c > max_c) c = max_c > 0 ? max_c : 0;
            line_redraw_state = 2;
            break;
        }
        default:
            if (code == -26 || code >= 0) c = type_char(l, c, code);
            break;
    }
    line_set_caret(l, c, keep);
    return c;
}

int line_display_segment(const edit_line* l, int start, int width, char32_t* out) {
    // start counts from the scrolled left edge. out needs room for width characters and gets no
    // terminator.
    size_t from = size_t(l->state[LE_LEFT] + start);
    for (int i = 0; i < width; i++) out[i] = from + size_t(i) < l->length ? l->text[from + size_t(i)] : U' ';
    return l->state[LE_UNCHANGED] ? l->state[LE_COLOUR_SAME] : l->state[LE_COLOUR_CHANGED];
}
