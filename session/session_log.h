// The session log: every line of output and input, newest last, in a ring
// outside the workspace with its own byte budget, and the changed copies of
// lines that the user has edited but not yet run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "line_edit.h"

// Line flags.
constexpr uint8_t LINE_WRITTEN = 0x1, LINE_MODIFIED = 0x2, LINE_INSERTED = 0x4, LINE_PINNED = 0x8,
                  LINE_RUN_START = 0x10;
// Second flags: the empty input line a paste of several lines left below them.
constexpr uint8_t LINE2_PASTE_INPUT = 0x1;

struct modified_line;

struct log_line {
    char32_t* text;     // malloc'd; null for a line never written
    size_t length, capacity;
    uint8_t* attrs;     // one colour code per character, or null
    size_t attr_count;
    uint8_t flags, flags2;
    bool input;         // a line that was run (its text is APL to colour)
    modified_line* mod; // the changed copy, or null
};

// A changed copy: its text and caret state, and its place in the run queue.
struct modified_line {
    edit_line copy;
    log_line* line;
    modified_line* queue_next;
};

// The view of the log in the pane. Line numbers count from the newest line
// (0) up to line_count − 1, the oldest.
struct session_state {
    long line_count;
    long current_line;  // the caret's line
    long bottom_line;   // the line shown on the last row; negative while the log is short
    long caret_column, left_column;
    int rows, cols;
    int redraw;         // the view or a line changed since the last paint
    int repaint_level;
    long modified_count;
};
extern session_state session;

// The log's room in bytes (each line costs its record and its text).
constexpr size_t LOG_LINE_RECORD_BYTES = 88;  // an 11-word record
constexpr size_t LOG_TEXT_HEADER_BYTES = 32;
extern size_t session_log_budget_bytes, session_log_used_bytes;
// The newest line (line 0), or null.
extern log_line* session_newest_line;
// Appends a character to the newest line when it fits in the line's room
// and the log's: the fast path of output. False when the general path must run.
inline bool session_log_append(long column, char32_t ch) {
    log_line* l = session_newest_line;
    size_t c = size_t(column);
    if (!l || !l->text || c < l->length || c >= l->capacity) return false;
    // texts are costed in 8-byte units
    size_t more = ((c + 1) * 4 + 7) / 8 * 8 - (l->length * 4 + 7) / 8 * 8;
    if (session_log_used_bytes + more > session_log_budget_bytes) return false;
    session_log_used_bytes += more;
    for (size_t i = l->length; i < c; i++) l->text[i] = U' ';
    l->text[c] = ch;
    l->length = c + 1;
    return true;
}
// The same for a run of characters from column on (past the line's end):
// blanks only move the column, the rest are written. The count taken, which
// stops at a control character (below 32, or 133) and where a character
// would not fit in the line's room or the log's.
inline size_t session_log_append_run(long column, const uint32_t* s, size_t n) {
    log_line* l = session_newest_line;
    size_t c = size_t(column);
    if (!l || !l->text || column < 0 || c < l->length) return 0;
    // texts are costed in 8-byte units: the longest text the log has room for
    size_t held = (l->length * 4 + 7) / 8 * 8;
    size_t room = session_log_budget_bytes > session_log_used_bytes ? session_log_budget_bytes - session_log_used_bytes : 0;
    size_t limit = (room + held) / 8 * 2;
    if (limit > l->capacity) limit = l->capacity;
    size_t taken = 0, end = l->length;
    for (; taken < n; taken++) {
        uint32_t ch = s[taken];
        if (ch == U' ') continue;
        if (ch < 32 || ch == 133 || c + taken >= limit) break;
        end = c + taken + 1;
    }
    if (end > l->length) {
        session_log_used_bytes += (end * 4 + 7) / 8 * 8 - held;
        for (size_t i = l->length; i < c; i++) l->text[i] = U' ';
        memcpy(l->text + c, s, (end - c) * sizeof(char32_t));
        l->length = end;
    }
    return taken;
}
void session_log_init(size_t budget_bytes);
void session_log_release();
size_t session_log_budget();
size_t session_log_used();

// A new empty line: after = −1 makes it the newest (reverting every pending
// change first when revert is set), otherwise it becomes line after + 1.
log_line* session_insert_line(long after, bool revert);
void session_delete_line(long n);
log_line* session_line(long n);
// The text of line n for display or running: the line under edit, else the
// changed copy, else the line's own text. Null with *count 0 outside the log.
const char32_t* session_line_text(long n, size_t* count);
// The line number of a record, or −1.
long session_line_number(const log_line* l);
// Lines newer than the newest line of this run's start.
long session_lines_since_start();

// Puts a character at a column of the newest line (overtype; a line
// reaching the log's whole room is cut there). The new column.
long session_log_put(long column, char32_t ch);
// Replaces a line's own text with a copy (cut to fit the log's room).
bool session_line_set_text(log_line* l, const char32_t* text, size_t n);

// Changed copies.
modified_line* modified_line_of(long n);
modified_line* modified_line_create(long n);
// Removes the copy of line n; an inserted line is deleted too.
void session_revert_line(long n);
void session_undo_all_modifications();
// Calls f for every changed copy, oldest line first.
void session_for_each_modified(void (*f)(modified_line* m, long n, void* context), void* context);

// Whether line l lies in the ring (for tests and checks).
bool session_log_consistent();
