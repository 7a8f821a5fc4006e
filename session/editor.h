// Edit windows: the table of open windows, opening a name, the command
// handler that turns keys into edits, and fixing on exit. The core reaches
// it only through the hooks editor_install fills.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "../apl/dudav/src/editobj.h"
#include "edit_buffer.h"

// Keys run from 1; beyond this many windows an opening is refused.
constexpr int EDITOR_WINDOW_LIMIT = 256;

struct edit_window {
    int key = 0;
    uint64_t serial = 0;     // new at every load, never given again: what a press in it belongs to
    uintptr_t handle = 0;    // its window on the layer; 0 while it has none (a terminal view)
    std::u32string name;
    edit_object_info info{};
    edit_text text;
    int wait_mark = 0;       // the waiting ⎕ED that opened it (0 none)
    uint32_t options = 0;    // ⎕ED options it was opened with
    bool record_only = false;  // no frame: driven by commands alone
    bool fixed_once = false;
    bool marks_changed = false;  // monitor marks set for the function at the next fix
    unsigned fixes = 0;      // fixes that succeeded
    std::u32string saved_as; // the variable its text was last saved as (empty: none)
    bool tree = false;       // the frame shows the outline tree pane
    long tree_top = 0;       // the pane's first row shown
    // A method shown inside its class's header and closing lines: the
    // header's line count and the method's (0: the text is the object's own).
    long class_header_lines = 0, method_lines = 0;
    // How the text is coloured: 0 none, 1 APL, 2 JSON, 3 XML.
    int syntax_mode = 0;
    std::vector<std::u32string> loaded;  // the lines as last read from the workspace
    // A window on a file opened by its path (the name is the path), or with
    // link_reading on an item linked to a file: the file's checksum and time
    // as the window last read or wrote it.
    bool file = false;
    bool link_reading = false;
    uint32_t file_checksum = 0;
    int64_t file_mtime = 0;
    // The last syntax check: the lines it saw, which of them passed clean,
    // and the compiler's messages per line.
    std::vector<std::u32string> checked;
    std::vector<uint8_t> check_clean;
    std::vector<std::vector<std::u32string>> check_messages;
    // Per line: the search-match marks of its characters (find_highlight's
    // bit), kept for the painter; empty rows hold none.
    std::vector<std::vector<uint8_t>> match_marks;
};

// Where the editor reads and fixes objects (the core's routines; tests put
// their own store here).
struct editor_object_store {
    int (*read)(const char32_t* name, size_t n, uint32_t kind_wanted, edit_object_lines* out,
                edit_object_info* info);
    void (*fix)(const char32_t* name, size_t n, const edit_object_info* info, edit_object_lines* in,
                edit_fix_result* result);
    // A function's stop lines (null: the store keeps none).
    long (*stops)(const char32_t* name, size_t n, long* lines, size_t cap);
    int (*set_stops)(const char32_t* name, size_t n, const long* lines, size_t count);
    // A function's text fixed without being assigned, its canonical lines
    // given back (0; else it does not fix). Null: no reformatting.
    int (*reformat)(const char32_t* name, size_t n, edit_object_lines* in, edit_object_lines* out);
    // The compiler's diagnostics for a function's text, as edit_object_check
    // (null: nothing is checked).
    int (*check)(const char32_t* name, size_t n, edit_object_lines* in,
                 void (*problem)(void* ctx, long line, const char32_t* text, size_t n), void* ctx);
    // Exactly these lines of the function are monitored (null: none kept).
    int (*set_monitors)(const char32_t* name, size_t n, const long* lines, size_t count);
    // Whether a new dotted name leads through namespaces to a name (null:
    // every name is taken as it stands).
    int (*resolve)(const char32_t* name, size_t n);
    // A function's monitored lines, as stops (null: none kept).
    long (*monitors)(const char32_t* name, size_t n, long* lines, size_t cap);
    // A function's traced lines, as stops (null: none kept).
    long (*traces)(const char32_t* name, size_t n, long* lines, size_t cap);
    int (*set_traces)(const char32_t* name, size_t n, const long* lines, size_t count);
    // Whether the name asked for leads to the object a window shows under
    // another name, as edit_object_same (null: names alone are compared).
    bool (*same)(const char32_t* shown, size_t n, bool script, const char32_t* asked, size_t m);
};
extern editor_object_store editor_objects;

// Opens a trace window (read-only) on the name with the line marked; the
// window's key, 0 when the name has no text, −1 when every key is taken.
int editor_open_trace(const char32_t* name, size_t n, long line);
// The trace window with the key shows another function, the line marked
// (one window serving the stack); false, unchanged, when it cannot.
bool tracer_reuse_window(int key, const char32_t* name, size_t n, long line);
// Marks the line of a trace window (the line the frame stands on).
void tracer_show_line(int key, long line);
// Closes the trace window with the key (its frame left the stack).
void tracer_close(int key);

// Opens the name (a window already open on it, under this name or another
// that leads to the same object, becomes current instead).
// kind: the kind a new name gets (0: function); record_only: no frame.
// → the window's key, 0 when nothing could be opened, −1 when every key
// is taken (WINDOW LIMIT).
int editor_open(const char32_t* name, size_t n, uint32_t kind, uint32_t options, bool record_only,
                int wait_mark);
edit_window* editor_window_by_key(int key);
int editor_window_count();
edit_window* editor_window_at(int index);  // in opening order
// The window that has the keyboard (null: the session).
edit_window* editor_current();
void editor_make_current(int key);  // 0: the session
// TB (+1) and BT (−1): the next window in turn; the session takes its turn
// unless with_session is false.
void editor_cycle(int direction, bool with_session);

// One command code (negative) or typed character on the window. → 1 when
// the window closed.
int editor_command(edit_window* w, int32_t code);
// A press in the marks column: the mark (0x20 trace, 0x40 stop, 0x80
// monitor) of a function window's line flips.
void editor_marks_column_toggle(edit_window* w, long line, uint32_t mark);
// Fixes the window's text for the command (FX −51, S2 −104, EP −7): true
// when it fixed, or had nothing to fix (the window stays open). Only FX
// fixes a window whose text has not changed.
bool editor_fix(edit_window* w, int32_t code = -51);
bool editor_text_changed(const edit_window* w);
void editor_close(edit_window* w);
// The last note to the user (a failed fix, the end of the undo history).
const std::u32string& editor_message(const edit_window* w);

// Search and replace commands (SC RP NX PV RT RA) go to the Find engine
// through this hook; without it they only beep.
extern bool (*editor_find_command_hook)(edit_text* text, int32_t code);
// Told when another window becomes current and after every command on one
// (what the Find dialog allows may have changed).
extern void (*editor_window_changed_hook)();
// Script-file links: asked before a changed window is fixed what becomes of
// an item linked to a file (the save answer's bits, 0 when it is not linked),
// told after the fix (or in its place, when the answer keeps the workspace as
// it is) to write the file as answered, and asked to open a file named to
// )ED; null while no link layer is there (files then open nothing).
extern int (*editor_link_ask_hook)(edit_window* w);
extern void (*editor_after_fix_hook)(const edit_window* w, int answer);
// After a function fixed from the window named itself anew (the window now
// under the new name): the link moves from the old name to it.
extern void (*editor_link_renamed_hook)(const edit_window* w, const std::u32string& old_name);
// A file's window is saved by this hook instead of a fix (true: it may close).
extern bool (*editor_fix_file_hook)(edit_window* w);
// The window open on the file of the path, made current; its key, 0 when none.
int editor_find_file_window(const char32_t* path, size_t n);
// A window on a file's lines (the path is its name); its key, as editor_open.
int editor_open_file_window(const char32_t* path, size_t n, const std::vector<std::u32string>& lines,
                            uint32_t kind, int syntax, uint32_t checksum, int64_t mtime);
extern int (*editor_open_file_hook)(const char32_t* path, size_t n);
// Told before (0) and after (1) a fix that runs code, which may write to
// the session (a script's statements and its errors).
extern void (*editor_fix_output_hook)(int phase);
// The beep of a command that does nothing.
extern void (*editor_beep_hook)();
// Told when a trace window opens (true) and when it closes or becomes an
// edit window (false): the window layer keeps a tracer frame for it.
extern void (*editor_trace_window_hook)(int key, bool opened);

// Names fixed by windows of a wait mark as they closed.
size_t editor_fixed_count(int mark);
const char32_t* editor_fixed_name(int mark, size_t i, size_t* n);
void editor_fixed_clear(int mark);
// Runs until no window of the mark is left (the terminal's loop).
extern void (*editor_wait_hook)(int mark);

// Windows whose value or function was replaced meanwhile show it again
// (an array's window then counts as modified); run before the session waits.
void editor_refresh_from_workspace();

// The syntax a window opens with: APL for functions and scripts; a nested
// array whose first line starts with "{" JSON, with "<" XML; else none.
int editor_initial_syntax(uint32_t kind, int read_only, const std::vector<std::u32string>& lines);
// The Syntax menu: the window is coloured as mode (0-3) from now on.
void editor_set_syntax(edit_window* w, int mode);
// What the caption adds to a window's title: " New Modified Function" and
// the like, " ( coloured as JSON )" for a JSON window; "  Search wrapped"
// alone while a search has just wrapped.
std::u32string editor_title_decoration(const edit_window* w);
// The "AutoFormatScripts" switch: its value before the request; −2
// toggles, 0 or 1 sets, anything else only reads.
int auto_format_scripts(int request);
// Status texts: " Pos: line/count,column"; and for an unchanged window on
// an array its shape and depth, as the flags ask (1 the shape, 2 "Shape:"
// before it, 4 the depth in parentheses, 8 "Depth: " before it); empty
// for a changed window or no array.
std::u32string status_position_text(const edit_window* w);
std::u32string status_shape_text(const edit_window* w, int flags);
// "StatusOnEdit": edit windows show the caret's line, column and the like on
// their last row (messages are shown either way).
extern bool editor_status_line_shown;
// For a function that carries save information, or a dfn: with flag 2
// " Last saved by: ", the user's name, then (flag 4 the date, flag 1 the
// time) ": " and when it was fixed, as far as room allows; else empty.
std::u32string status_last_saved_text(const edit_window* w, int flags, size_t room = 255);
// Queries of the menus and the caption code by window key.
uint32_t window_edit_kind(int key);      // 0 for the session or no window
int window_is_read_only(int key);        // edit: its mode; trace: its frame is not paused
bool editor_can_fix_kind(int key);       // a trace window, or an edit window of a function or script

// "The object ... has changed": −7 to fix and leave, −3 to leave losing the
// changes, 0 to stay.
int32_t editor_ask_save_changes(const edit_window* w);
// EP (−7) fixes and closes the window, 1 when it closed (a failed fix keeps
// it); any other code closes it, losing its changes. Nothing is asked.
int editor_leave(edit_window* w, int32_t code);
// Close All Windows: each window leaves as EP leaves it; with ask, a changed
// edit window is asked about first, and Cancel stops the whole close (false).
// A window whose fix fails stays open, and the others still go.
bool editor_close_all_windows(bool ask);

// Fills the core's hooks: )ED, ⎕ED and the session-window test.
void editor_install();
// Closes every window (the session ends).
void editor_close_all();
