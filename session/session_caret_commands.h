// The session's commands on what the caret stands on: the editor on its
// name, a file in the editor, the next window, the selection moved to it.
#pragma once

// While positive, ED and TC do nothing in the session. A locked workspace
// would set it as it loads, but no field of the workspace image holds a
// lock and nothing saves one: it stays 0 outside tests.
extern int session_edit_lock;

// ED: an edit window on the name at the caret; false (and a beep) when the
// caret stands on no name the editor opens.
bool session_edit_at_caret();
// OF: the Open dialog, and the chosen file in an edit window.
void session_open_file();
// EP: the session keeps the keys only while no other window is open; the
// next one takes them.
void session_exit_pane();
// MV and DD: the selected text pasted at the caret and selected there;
// false when nothing is selected.
bool session_move_block();
