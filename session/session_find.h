// The session's Find commands (NX, PV, RT, RA) over the log through the Find
// engine, and the pane's selection that a found match becomes.
#pragma once
#include <cstddef>

// The selection: rows count from the top of the log (row r is line
// line_count − r − 1); empty when start and end are equal.
struct session_selection_record {
    long start_column, start_row, end_column, end_row;
    int block;
};
extern session_selection_record session_selection;

void session_selection_clear();
bool session_selection_empty();
// Whether the character at column of line n (numbered from the newest) lies
// in the selection.
bool session_selection_covers(long line, long column);

// NX is direction −1 (towards newer lines), PV 1 (towards older ones); true
// when a match was found and selected.
bool session_search(int direction, bool quiet);
// RT: replaces the match at the caret; false when there was none.
bool session_replace();
// RA: every match in the log, each held as a changed copy of its line.
long session_replace_all();
