// The line loop's part in a ⋄ list that the walk runs in a defined function.
#pragma once

// Called by the statement end between two statements of a list on a defined
// function's line: the rest may run on the quick road, which then ends the
// line itself (never returning); else the list's index may move on past the
// statements it ran, and the walk takes the next one.
void walk_statement_done();
