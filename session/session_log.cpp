// The session log's ring of lines and its byte budget: output allocates line
// after line, and a full log drops its oldest lines, then blanks old texts,
// never the lines on screen or lines with a pending change.
#include "session_log.h"
#include <cstdlib>
#include <cstring>
#include "../apl/dudav/src/overstrike.h"
#include "mouse_select.h"

session_state session = {0, 0, 0, 0, 0, 25, 80, 0, 0, 0};
size_t session_log_budget_bytes = 81920, session_log_used_bytes = 0;
log_line* session_newest_line = nullptr;

namespace {

// The ring holds line pointers oldest first from `oldest`; the newest is at
// oldest + line_count − 1 (modulo the capacity).
log_line** ring = nullptr;
size_t ring_cap = 0, oldest = 0;
size_t& budget = session_log_budget_bytes;
size_t& used = session_log_used_bytes;

void refresh_newest();

size_t text_cost(size_t n) { return LOG_TEXT_HEADER_BYTES + (n * sizeof(char32_t) + 7) / 8 * 8; }
size_t line_cost(const log_line* l) { return LOG_LINE_RECORD_BYTES + (l->text ? text_cost(l->length) : 0); }

// The capacity is a power of two, so that the wrap is a mask.
log_line*& slot(size_t index_from_oldest) { return ring[(oldest + index_from_oldest) & (ring_cap - 1)]; }
size_t index_of(long n) { return size_t(session.line_count - 1 - n); }

bool grow_ring() {
    size_t cap = ring_cap ? ring_cap * 2 : 256;
    log_line** r = static_cast<log_line**>(malloc(cap * sizeof(log_line*)));
    if (!r) return false;
    for (size_t i = 0; i < size_t(session.line_count); i++) r[i] = slot(i);
    free(ring);
    ring = r;
    ring_cap = cap;
    oldest = 0;
    return true;
}

void free_mod(modified_line* m) {
    if (!m) return;
    edit_line_free(&m->copy);
    free(m);
    session.modified_count--;
}

void free_line(log_line* l) {
    used -= line_cost(l);
    if (l->mod) free_mod(l->mod);
    free(l->text);
    free(l->attrs);
    free(l);
}

// Takes the line at ring index i out and frees it.
void remove_index(size_t i) {
    log_line* l = slot(i);
    size_t count = size_t(session.line_count);
    if (i == 0) {
        oldest = (oldest + 1) & (ring_cap - 1);
    } else {
        for (size_t k = i; k + 1 < count; k++) slot(k) = slot(k + 1);
    }
    session.line_count--;
    free_line(l);
    refresh_newest();
}

// Room for more bytes: drop the oldest lines that are neither on screen nor
// changed, then empty old texts. False when even that is not enough.
bool make_room(size_t more) {
    if (used + more <= budget) return true;
    long rows = session.rows;
    long keep = rows + session.bottom_line;
    long shown = session.line_count < rows ? session.line_count : rows;
    if (keep < shown) keep = shown;
    if (keep < 1) keep = 1;
    if (session.line_count > keep) slot(index_of(keep - 1))->flags |= LINE_PINNED;
    // a changed line is stepped over, not a wall: the lines newer than it
    // and older than the screen still go
    size_t i = 0;
    while (used + more > budget && long(i) < session.line_count - keep) {
        if (slot(i)->flags & (LINE_MODIFIED | LINE_INSERTED | LINE_PINNED)) i++;
        else remove_index(i);
    }
    if (session.line_count > keep - 1 && keep >= 1) slot(index_of(keep - 1))->flags &= uint8_t(~LINE_PINNED);
    // then the texts, oldest first; the newest line is the one being written.
    // A line of output gives up its beginning only: one line may hold what
    // the screen shows, and its end is the newest output
    for (i = 0; used + more > budget && i + 1 < size_t(session.line_count); i++) {
        log_line* l = slot(i);
        if (!l->text || !l->length) continue;
        size_t n = l->length, m = 0, over = used + more - budget;
        if (!l->input && !l->mod && text_cost(n) - text_cost(0) > over) {
            m = n - (over + 3) / 4;
            while (m && text_cost(n) - text_cost(m) < over) m--;
        }
        used -= text_cost(n);
        memmove(l->text, l->text + (n - m), m * sizeof(char32_t));
        l->length = m;
        used += text_cost(m);
        if (m && l->attrs && l->attr_count > n - m) {
            memmove(l->attrs, l->attrs + (n - m), l->attr_count - (n - m));
            l->attr_count -= n - m;
        } else {
            free(l->attrs);
            l->attrs = nullptr;
            l->attr_count = 0;
        }
        session.redraw = 1;
    }
    return used + more <= budget;
}

bool reserve_text(log_line* l, size_t n) {
    if (n <= l->capacity && l->text) return true;
    // a line usually grows to the window's width: room for that at once
    size_t c = l->capacity ? l->capacity : size_t(session.cols > 16 ? session.cols : 16);
    while (c < n) c *= 2;
    void* p = realloc(l->text, c * sizeof(char32_t));
    if (!p) return false;
    l->text = static_cast<char32_t*>(p);
    l->capacity = c;
    return true;
}

void refresh_newest() { session_newest_line = session.line_count ? slot(size_t(session.line_count - 1)) : nullptr; }

}  // namespace

void session_log_init(size_t budget_bytes) {
    session_log_release();
    budget = budget_bytes;
}

void session_log_release() {
    while (session.line_count) remove_index(0);
    free(ring);
    ring = nullptr;
    ring_cap = 0;
    oldest = 0;
    used = 0;
    session_newest_line = nullptr;
    session.current_line = 0;
    session.modified_count = 0;
}

size_t session_log_budget() { return budget; }
size_t session_log_used() { return used; }

log_line* session_line(long n) {
    if (n < 0 || n >= session.line_count) return nullptr;
    return slot(index_of(n));
}

long session_line_number(const log_line* l) {
    for (long n = 0; n < session.line_count; n++)
        if (slot(index_of(n)) == l) return n;
    return -1;
}

log_line* session_insert_line(long after, bool revert) {
    if (after < 0 && revert) session_undo_all_modifications();
    if (after >= session.line_count) after = -1;
    make_room(LOG_LINE_RECORD_BYTES);
    if (size_t(session.line_count) + 1 > ring_cap && !grow_ring()) return nullptr;
    log_line* l = static_cast<log_line*>(calloc(1, sizeof(log_line)));
    if (!l) return nullptr;
    size_t count = size_t(session.line_count);
    size_t at = after < 0 ? count : index_of(after);  // ring index the new line takes
    for (size_t k = count; k > at; k--) slot(k) = slot(k - 1);
    slot(at) = l;
    session.line_count++;
    refresh_newest();
    used += LOG_LINE_RECORD_BYTES;
    if (session.bottom_line < 0) session.bottom_line++;
    if (after >= 0 && session.current_line > after) session.current_line++;
    session.redraw = 1;
    return l;
}

void session_delete_line(long n) {
    if (n < 0 || n >= session.line_count) return;
    long top = session.rows + session.bottom_line - 1;  // the line on the top row
    bool on_screen = n >= session.bottom_line && n <= top;
    selection_line_deleted(session.line_count - n - 1);
    remove_index(index_of(n));
    if (on_screen) session.bottom_line--;
    if (session.bottom_line < 1 - session.rows) session.bottom_line = 1 - session.rows;
    if (session.current_line > n) session.current_line--;
    if (session.current_line >= session.line_count) session.current_line = session.line_count - 1;
    if (session.current_line < 0) session.current_line = 0;
    session.redraw = 1;
}

const char32_t* session_line_text(long n, size_t* count) {
    *count = 0;
    log_line* l = session_line(n);
    if (!l) return nullptr;
    if (l->mod) {
        *count = l->mod->copy.length;
        return l->mod->copy.text;
    }
    *count = l->text ? l->length : 0;
    return l->text;
}

long session_lines_since_start() {
    for (long n = 0; n < session.line_count; n++)
        if (slot(index_of(n))->flags & LINE_RUN_START) return n;
    return session.line_count - 1;
}

long session_log_put(long column, char32_t ch) {
    if (!session.line_count || column < 0) return column;
    log_line* l = slot(size_t(session.line_count - 1));
    size_t c = size_t(column);
    size_t n = l->text ? l->length : 0;
    // appending within the text's room: the usual case of output
    if (c == n && n < l->capacity) {
        size_t more = text_cost(n + 1) - text_cost(n);
        if (used + more <= budget) {
            used += more;
            l->text[n] = ch;
            l->length = n + 1;
            l->flags |= LINE_WRITTEN;
            return column + 1;
        }
    }
    size_t new_len = c >= n ? c + 1 : n;
    if (new_len > n || !l->text) {
        size_t more = text_cost(new_len) - (l->text ? text_cost(n) : 0);
        // a line longer than the whole log is cut where it no longer fits
        if (!make_room(more)) return column + 1;
        if (!reserve_text(l, new_len)) return column + 1;
        used += more;
        for (size_t i = n; i < new_len; i++) l->text[i] = U' ';
        l->length = new_len;
    }
    // only a character written over another one can combine with it
    l->text[c] = c >= n || ch == U' ' || l->text[c] == U' ' ? ch : char32_t(overstrike_strike(l->text[c], ch));
    l->flags |= LINE_WRITTEN;
    return column + 1;
}

bool session_line_set_text(log_line* l, const char32_t* text, size_t n) {
    size_t old = l->text ? text_cost(l->length) : 0;
    used -= old;
    l->length = 0;
    size_t room = budget > used + LOG_TEXT_HEADER_BYTES ? (budget - used - LOG_TEXT_HEADER_BYTES) / sizeof(char32_t) : 0;
    // the line itself must survive the trimming it may cause
    uint8_t pinned = l->flags & LINE_PINNED;
    l->flags |= LINE_PINNED;
    bool fits = n <= room || make_room(text_cost(n));
    l->flags = uint8_t((l->flags & ~LINE_PINNED) | pinned);
    if (!fits) {
        room = budget > used + LOG_TEXT_HEADER_BYTES ? (budget - used - LOG_TEXT_HEADER_BYTES) / sizeof(char32_t) : 0;
        if (n > room) n = room & ~size_t(1);
    }
    if (!reserve_text(l, n + 1)) {
        used += text_cost(0);
        return false;
    }
    if (n) memcpy(l->text, text, n * sizeof(char32_t));
    l->length = n;
    used += text_cost(n);
    free(l->attrs);
    l->attrs = nullptr;
    l->attr_count = 0;
    return true;
}

modified_line* modified_line_of(long n) {
    log_line* l = session_line(n);
    return l ? l->mod : nullptr;
}

modified_line* modified_line_create(long n) {
    log_line* l = session_line(n);
    if (!l) return nullptr;
    if (l->mod) return l->mod;
    modified_line* m = static_cast<modified_line*>(calloc(1, sizeof(modified_line)));
    if (!m) return nullptr;
    if (!edit_line_init(&m->copy, l->text, l->text ? l->length : 0, session.cols)) {
        free(m);
        return nullptr;
    }
    m->line = l;
    l->mod = m;
    l->flags |= LINE_MODIFIED;
    session.modified_count++;
    return m;
}

void session_revert_line(long n) {
    log_line* l = session_line(n);
    if (!l || !l->mod) return;
    free_mod(l->mod);
    l->mod = nullptr;
    bool inserted = l->flags & LINE_INSERTED;
    l->flags &= uint8_t(~(LINE_MODIFIED | LINE_INSERTED));
    if (inserted) session_delete_line(n);
    session.redraw = 1;
}

void session_undo_all_modifications() {
    if (!session.modified_count) return;
    for (long n = session.line_count - 1; n >= 0 && session.modified_count; n--)
        if (session_line(n)->mod) session_revert_line(n);
}

void session_for_each_modified(void (*f)(modified_line* m, long n, void* context), void* context) {
    long left = session.modified_count;
    for (long n = session.line_count - 1; n >= 0 && left; n--) {
        log_line* l = session_line(n);
        if (!l->mod) continue;
        left--;
        f(l->mod, n, context);
    }
}

bool session_log_consistent() {
    size_t total = 0;
    long mods = 0;
    for (long n = 0; n < session.line_count; n++) {
        log_line* l = session_line(n);
        if (!l) return false;
        total += line_cost(l);
        if (l->mod) mods++;
    }
    return total == used && mods == session.modified_count;
}
