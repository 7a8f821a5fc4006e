// Selections in the session: a move with Shift extends the selection from
// where it began to the caret; copying puts its text on the clipboard;
// deleting changes only changed copies, so the log itself stays until the
// lines run or are undone.
#include "session_select.h"
#include "utf8form.h"
#include <cstdlib>
#include <cstring>
#include "input_limit.h"
#include "session_find.h"
#include "session_input.h"
#include "session_log.h"
#include "session_paste.h"
#include "session_view.h"
#include "../platform/clipboard/clipboard.h"

namespace {

long row_of_line(long line) { return session.line_count - line - 1; }
long line_of_row(long row) { return session.line_count - row - 1; }

// The plain move each selection move makes.
int32_t plain_move(int32_t code) {
    switch (code) {
        case -67: return -10;  // Rc: RC
        case -66: return -11;  // Lc: LC
        case -71: return -69;  // Rw: RW
        case -70: return -68;  // Lw: LW
        case -75: return -48;  // Rl: EN
        case -74: return -47;  // Ll: ST
        case -72: return -8;   // Uc: UC
        case -73: return -9;   // Dc: DC
        case -78: return -12;  // Us: US
        case -79: return -13;  // Ds: DS
        case -76: return -16;  // Ul: UL
        case -77: return -17;  // Dl: DL
        default: return 0;
    }
}

// The selection in reading order.
void ordered(long* r0, long* c0, long* r1, long* c1) {
    const session_selection_record& s = session_selection;
    *r0 = s.start_row, *c0 = s.start_column, *r1 = s.end_row, *c1 = s.end_column;
    if (*r0 > *r1 || (*r0 == *r1 && *c0 > *c1)) {
        long t = *r0; *r0 = *r1; *r1 = t;
        t = *c0; *c0 = *c1; *c1 = t;
    }
}

void extend_to_caret(long anchor_row, long anchor_column) {
    session_selection = {anchor_column, anchor_row, session.caret_column, row_of_line(session.current_line), 0};
    session.redraw = 1;
}

bool copy_to_clipboard(const char32_t* t, size_t n) {
    size_t units = 0;
    for (size_t i = 0; i < n; i++) units += t[i] >= 0x10000 ? 2 : 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (units + 1) * sizeof(char16_t));
    if (!h) return false;
    char16_t* d = static_cast<char16_t*>(GlobalLock(h));
    size_t k = 0;
    for (size_t i = 0; i < n; i++) {
        char32_t c = t[i];
        k += utf16_encode_char(c, d + k);
    }
    d[k] = 0;
    GlobalUnlock(h);
    if (!OpenClipboard(0)) {
        GlobalFree(h);
        return false;
    }
    EmptyClipboard();
    bool ok = SetClipboardData(CF_UNICODETEXT, h) != 0;
    if (!ok) GlobalFree(h);
    CloseClipboard();
    return ok;
}

// Deletes columns [from, to) of a line in its changed copy.
bool delete_columns(long line, long from, long to) {
    if (line != session.current_line) {
        session_end_line_edit();
        session.current_line = line;
    }
    session.caret_column = from;
    session_begin_line_edit();
    edit_line* l = session_line_buffer();
    if (!l) return false;
    size_t a = size_t(from) < l->length ? size_t(from) : l->length;
    size_t b = size_t(to) < l->length ? size_t(to) : l->length;
    if (b > a && !edit_line_splice(l, a, b - a, nullptr, 0)) return false;
    l->state[LE_UNCHANGED] = 0;
    line_set_caret(l, int(from), 0);
    return session_input_room();
}

}  // namespace

char32_t* session_selection_text(size_t* n) {
    *n = 0;
    if (session_selection_empty()) return nullptr;
    long r0, c0, r1, c1;
    ordered(&r0, &c0, &r1, &c1);
    size_t total = 0;
    for (long r = r0; r <= r1; r++) {
        size_t len;
        session_line_text(line_of_row(r), &len);
        total += len + 2;
    }
    char32_t* out = static_cast<char32_t*>(malloc((total + 1) * sizeof(char32_t)));
    if (!out) return nullptr;
    size_t k = 0;
    for (long r = r0; r <= r1; r++) {
        size_t len;
        const char32_t* t = session_line_text(line_of_row(r), &len);
        size_t from = r == r0 ? size_t(c0) : 0, to = r == r1 ? size_t(c1) : len;
        if (session_selection.block) from = size_t(c0 < c1 ? c0 : c1), to = size_t(c0 < c1 ? c1 : c0);
        if (to > len) to = len;
        for (size_t i = from; i < to && t; i++) out[k++] = t[i];
        if (r < r1) out[k++] = U'\r', out[k++] = U'\n';
    }
    *n = k;
    return out;
}

bool session_delete_selection() {
    if (session_selection_empty()) return false;
    long r0, c0, r1, c1;
    ordered(&r0, &c0, &r1, &c1);
    bool block = session_selection.block;
    session_selection_clear();
    bool ok = true;
    if (block || r0 == r1) {
        long lo = c0 < c1 ? c0 : c1, hi = c0 < c1 ? c1 : c0;
        if (!block) lo = c0, hi = c1;
        for (long r = r0; r <= r1 && ok; r++) ok = delete_columns(line_of_row(r), lo, hi);
        session.current_line = line_of_row(r0);
    } else {
        // the end row's rest joins the first row at the start column; the
        // rows between, and the end row, become empty changed copies
        size_t tail_n;
        const char32_t* t = session_line_text(line_of_row(r1), &tail_n);
        size_t from = size_t(c1) < tail_n ? size_t(c1) : tail_n;
        char32_t* rest = static_cast<char32_t*>(malloc((tail_n - from + 1) * sizeof(char32_t)));
        if (!rest) return false;
        if (tail_n > from) memcpy(rest, t + from, (tail_n - from) * sizeof(char32_t));
        size_t rest_n = tail_n - from;
        for (long r = r1; r > r0 && ok; r--) ok = delete_columns(line_of_row(r), 0, 1 << 30);
        if (ok) ok = delete_columns(line_of_row(r0), c0, 1 << 30);
        if (ok) {
            edit_line* l = session_line_buffer();
            if (l) edit_line_splice(l, l->length, 0, rest, rest_n);
        }
        free(rest);
    }
    session_end_line_edit();
    session.caret_column = c0;
    session.redraw = 1;
    return ok;
}

bool session_selection_command(int32_t code) {
    if (int32_t plain = plain_move(code)) {
        long anchor_row = row_of_line(session.current_line), anchor_column = session.caret_column;
        if (!session_selection_empty()) {
            anchor_row = session_selection.start_row;
            anchor_column = session_selection.start_column;
        }
        session_input_code(plain);
        extend_to_caret(anchor_row, anchor_column);
        return true;
    }
    switch (code) {
        case -32: {  // CP
            size_t n;
            char32_t* t = session_selection_text(&n);
            if (t) copy_to_clipboard(t, n);
            free(t);
            return true;
        }
        case -81:  // DH
            session_delete_selection();
            return true;
        case -21: {  // CT with a selection; without one the line editor cuts
            if (session_selection_empty()) return false;
            size_t n;
            char32_t* t = session_selection_text(&n);
            if (t) copy_to_clipboard(t, n);
            free(t);
            session_delete_selection();
            return true;
        }
        default: return false;
    }
}

bool session_copy_text(const char32_t* t, size_t n) { return copy_to_clipboard(t, n); }
