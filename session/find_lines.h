// Find and replace over a text of lines: the editor and the session give
// their lines through a small table of functions; the search walks rows from
// a cursor, wraps when asked, and replacements go back through the table.
#pragma once
#include <cstddef>
#include <cstdint>

struct find_lines {
    void* context;
    long (*count)(void* context);
    // The text of a row as shown (the line buffer's for the buffered row).
    const char32_t* (*line)(void* context, long row, size_t* n);
    // Whether a row is folded away; null when nothing folds.
    bool (*hidden)(void* context, long row);
    // Replaces length characters at (row, column) by text[0..n); false when
    // it could not (no memory, a read-only text).
    bool (*replace)(void* context, long row, size_t column, size_t length, const char32_t* text, size_t n);
    // Replace All's one undoable step: opened, closed, and on failure closed
    // and undone at once. Any may be null.
    void (*group_begin)(void* context);
    void (*group_end)(void* context);
    void (*group_undo)(void* context);
    bool listed;  // the window is in the window table: folded rows are skipped
};

struct find_match {
    long row, column;
    size_t length;
};

// The title's "  Search wrapped" note, kept until the next search or cursor
// move takes it; with find_wrap_box the note is a message box instead.
extern bool find_wrapped_note;
extern bool find_wrap_box;
// The session's busy count while a search runs.
extern int find_busy_count;

// From (row, column), direction 1 forward or −1 backward; skip_selection
// when the window's selection starts at the start position (forward only:
// the next match, not the current one). 1 found, 0 not found, −1 cancelled.
// Without a search text the start itself is a match of length 0.
int editor_search(const find_lines* t, bool quiet, int direction, long row, long column, bool skip_selection,
                  find_match* found);

// NX (direction 1) and PV (−1): true when found; " No Match " (forward) or
// " No Match" (backward) is shown when not quiet. The caller selects it.
bool editor_find_next(const find_lines* t, bool quiet, int direction, long row, long column, bool skip_selection,
                      find_match* found);

// RT: replaces the match that starts exactly at (row, column); true when it did.
bool editor_replace_at_cursor(const find_lines* t, long row, long column);

// RA: every match from the top, as one undoable step; the number replaced,
// or −1 when a replacement failed or the search was cancelled (the text is
// then as before, as far as the group undo restores it).
long editor_replace_all(const find_lines* t);

// The matches of the Find pattern in one line text: calls mark for each
// (column, length); a match of no characters moves the scan on by one.
void find_each_match(const int32_t* pattern, bool anchored, const char32_t* text, size_t n,
                     void (*mark)(size_t column, size_t length, void* context), void* context);
