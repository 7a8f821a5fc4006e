// Session paste: the first line typed at the caret, every further line a new
// changed copy just newer than the last, the cut tail of the caret line typed
// back after the last line. Undoing the changes removes the pasted lines.
#include "session_paste.h"
#include "utf8form.h"
#include <cstdlib>
#include <cstring>
#include "input_limit.h"
#include "session_find.h"
#include "session_input.h"
#include "session_log.h"
#include "session_view.h"
#include "../platform/clipboard/clipboard.h"

namespace {

char32_t* pending = nullptr;
size_t pending_n = 0;
bool has_pending = false;

void type_text(edit_line* l, const char32_t* t, size_t n) {
    for (size_t i = 0; i < n; i++) line_edit_command(l, t[i] == U' ' ? -26 : int32_t(t[i]), 0);
}

// A new line just newer than the caret line holding the text, the caret at
// its end; it becomes the caret line.
bool insert_below(const char32_t* t, size_t n) {
    session_end_line_edit();
    long c = session.current_line;
    log_line* l = session_insert_line(c - 1, false);
    if (!l) return false;
    long at = session_line_number(l);
    modified_line* m = modified_line_create(at);
    if (!m) {
        session_delete_line(at);
        return false;
    }
    l->flags |= LINE_INSERTED;
    // input, so it stands at the prompt's indent as a typed line does
    static const char32_t indent[SESSION_PROMPT_WIDTH] = {U' ', U' ', U' ', U' ', U' ', U' '};
    size_t k = size_t(session_prompt_column());
    if (!edit_line_splice(&m->copy, 0, 0, indent, k) || !edit_line_splice(&m->copy, k, 0, t, n)) return false;
    m->copy.state[LE_UNCHANGED] = 0;
    session.current_line = at;
    session.caret_column = long(k + n);
    line_set_caret(&m->copy, int(k + n), 0);
    session.repaint_level = 2;
    return session_input_room();
}

}  // namespace

bool edit_line_splice(edit_line* l, size_t column, size_t length, const char32_t* text, size_t n) {
    if (column > l->length) column = l->length;
    if (length > l->length - column) length = l->length - column;
    size_t total = l->length - length + n;
    if (total + 1 > l->capacity) {
        size_t c = l->capacity ? l->capacity : 64;
        while (c < total + 1) c *= 2;
        void* p = realloc(l->text, c * sizeof(char32_t));
        if (!p) return false;
        l->text = static_cast<char32_t*>(p);
        l->capacity = c;
    }
    memmove(l->text + column + n, l->text + column + length, (l->length - column - length) * sizeof(char32_t));
    if (n) memcpy(l->text + column, text, n * sizeof(char32_t));
    l->length = total;
    return true;
}

bool session_paste_pending_set(const char32_t* text, size_t n) {
    char32_t* c = static_cast<char32_t*>(malloc((n + 1) * sizeof(char32_t)));
    if (!c) return false;
    if (n) memcpy(c, text, n * sizeof(char32_t));
    free(pending);
    pending = c;
    pending_n = n;
    has_pending = true;
    return true;
}

bool session_paste_pending_take(std::u32string* text) {
    if (!has_pending) return false;
    text->assign(pending, pending_n);
    has_pending = false;
    free(pending);
    pending = nullptr;
    pending_n = 0;
    return true;
}

long session_paste_text(const char32_t* text, size_t n) {
    session_selection_clear();
    // the lines: a final line end adds none
    size_t lines = 1;
    for (size_t i = 0; i < n; i++) {
        if (text[i] == U'\r' && i + 1 < n && text[i + 1] == U'\n') i++;
        if ((text[i] == U'\r' || text[i] == U'\n') && i + 1 < n) lines++;
    }
    session_begin_line_edit();
    edit_line* l = session_line_buffer();
    if (!l) return 0;
    // the caret line's tail comes back after the last pasted line
    size_t caret = size_t(l->state[LE_CARET]);
    char32_t* tail = nullptr;
    size_t tail_n = 0;
    if (lines > 1 && caret < l->length) {
        tail_n = l->length - caret;
        tail = static_cast<char32_t*>(malloc(tail_n * sizeof(char32_t)));
        if (!tail) return 0;
        memcpy(tail, l->text + caret, tail_n * sizeof(char32_t));
        l->length = caret;
    }
    size_t i = 0;
    long done = 0;
    bool ok = true;
    while (ok && i <= n && done < long(lines)) {
        size_t e = i;
        while (e < n && text[e] != U'\r' && text[e] != U'\n') e++;
        if (done == 0) {
            type_text(l, text + i, e - i);
            // a line that holds nothing still counts as changed when a tail left it
            if (tail_n) l->state[LE_UNCHANGED] = 0;
            ok = session_input_room();
            session_end_line_edit();
        } else {
            ok = insert_below(text + i, e - i);
        }
        done++;
        if (e < n && text[e] == U'\r' && e + 1 < n && text[e + 1] == U'\n') e++;
        i = e + 1;
    }
    // the lines kept wait to be run, the rest of the paste to be typed: on a
    // fresh input line below them
    if (!ok && session_input_paste_cut(done, long(lines))) {
        session_end_line_edit();
        if (session_insert_line(-1, false)) {
            session.current_line = 0;
            session.caret_column = session_prompt_column();
        }
    }
    if (ok && lines > 1) {
        long last = session.current_line;
        // below the newest line a fresh input line follows
        if (last == 0) {
            session_end_line_edit();
            log_line* fresh = session_insert_line(-1, false);
            if (fresh) {
                fresh->flags2 |= LINE2_PASTE_INPUT;
                session.current_line = last + 1;
            }
        }
        if (tail_n) {
            session_begin_line_edit();
            edit_line* b = session_line_buffer();
            if (b) {
                size_t at = b->length;
                edit_line_splice(b, at, 0, tail, tail_n);
                line_set_caret(b, int(at), 0);
                session.caret_column = long(at);
            }
            session_end_line_edit();
        }
    }
    free(tail);
    session.redraw = 1;
    session_scroll_caret_into_view();
    return done;
}

long session_paste(int source) {
    if (has_pending) {
        has_pending = false;
        long r = session_paste_text(pending, pending_n);
        free(pending);
        pending = nullptr;
        pending_n = 0;
        return r;
    }
    if (!OpenClipboard(0)) return 0;
    long r = 0;
    if (source == 1) {
        if (HGLOBAL h = GetClipboardData(CF_TEXT)) {
            const char* t = static_cast<const char*>(GlobalLock(h));
            size_t n = t ? strlen(t) : 0;
            char32_t* w = static_cast<char32_t*>(malloc((n + 1) * sizeof(char32_t)));
            if (w) {
                for (size_t k = 0; k < n; k++) w[k] = uint8_t(t[k]);
                GlobalUnlock(h);
                CloseClipboard();
                r = session_paste_text(w, n);
                free(w);
                return r;
            }
            GlobalUnlock(h);
        }
    } else if (HGLOBAL h = GetClipboardData(CF_UNICODETEXT)) {
        const char16_t* t = static_cast<const char16_t*>(GlobalLock(h));
        size_t n = 0;
        while (t && t[n]) n++;
        char32_t* w = static_cast<char32_t*>(malloc((n + 1) * sizeof(char32_t)));
        size_t k = 0;
        for (size_t j = 0; w && j < n; j++) {
            char32_t c = t[j];
            if (utf16_high(c) && j + 1 < n && utf16_low(t[j + 1]))
                c = utf16_join(c, t[++j]);
            w[k++] = c;
        }
        GlobalUnlock(h);
        CloseClipboard();
        if (w) r = session_paste_text(w, k);
        free(w);
        return r;
    }
    CloseClipboard();
    return r;
}
