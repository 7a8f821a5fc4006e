// What the editor reads of a named object and how an edited text becomes
// the object again; both run under their own error trap, so an error ends
// only the step, never the session's input.
#pragma once
#include <cstddef>
#include <cstdint>

struct edit_object_lines {
    // Receives the lines read.
    void (*put)(void* ctx, const char32_t* text, size_t n);
    // Gives line i of the text to fix.
    const char32_t* (*get)(void* ctx, size_t i, size_t* n);
    size_t count;  // lines to fix
    void* ctx;
};

struct edit_object_info {
    uint32_t kind;      // edit kind bit (0: the name has no value)
    int read_only;      // a picture: the value is shown, not edited
    int name_class;     // the name's class before the read (0 new)
    int separator;      // a character vector: 1 line feeds, 0 carriage returns
    // A variable's value: its rank (−1 for no array), shape and depth.
    int rank = -1;
    uint64_t shape[15] = {};
    int64_t depth = 0;
    // A function's save information (who fixed it last and when, seconds
    // since 1970, 0 when no time is kept); saved is 0 when it has none.
    int saved = 0;
    int64_t saved_at = 0;
    char32_t saved_by[64] = {};
    size_t saved_by_length = 0;
    // A function of a scripted namespace whose own lines are not in the
    // script (it was fixed apart from it).
    int unscripted = 0;
};

// Reads the object named by name[0..n) in the current namespace; kind_wanted
// is the kind a new name gets (0: function). 0, or the error number.
int edit_object_read(const char32_t* name, size_t n, uint32_t kind_wanted, edit_object_lines* out,
                     edit_object_info* info);

// The outcome of a fix.
struct edit_fix_result {
    int error;          // 0, or the error number of a failure that is no defect of the text
    long bad_line;      // a function that does not fix: the first bad line (0-based), else −1
    int class_changed;  // the name now holds another class of object
    char32_t name[256];  // the name fixed (a function may name itself anew)
    size_t name_length;
    int taken;  // not fixed: the header names another member of the script (in name)
    int keeps_name;  // not fixed: a namespace inside a script named anew in its text (in name)
};

// Fixes the lines as the kind under the name (a function under the name of
// its header).
void edit_object_fix(const char32_t* name, size_t n, const edit_object_info* info, edit_object_lines* in,
                     edit_fix_result* result);

// Reformats a function's text: the lines read through in are fixed as ⎕FX
// would fix them but bound to no name (in the namespace of a dotted name's
// first part), and the definition's canonical lines go to out. 0, −1 when
// the text does not fix, or the error number.
int edit_object_reformat(const char32_t* name, size_t n, edit_object_lines* in, edit_object_lines* out);

// The compiler's diagnostics for a function's text (the lines through in):
// the text is fixed bound to no name in a scratch namespace and compiled in
// checking mode, its names read in the namespace of the name; each problem goes to `problem` with its line (0-based)
// and message. 1 when it fixed (problems or not), 0 when it does not fix,
// or the error number.
int edit_object_check(const char32_t* name, size_t n, edit_object_lines* in, void (*problem)(void* ctx, long line, const char32_t* text, size_t n),
                      void* ctx);

// The stop settings of the function named: the lines that carry a stop,
// at most cap of them, through lines; their count, or −1 on a failure.
long edit_object_stops(const char32_t* name, size_t n, long* lines, size_t cap);
// Gives the function named exactly the stops on the lines; 0, or the error number.
int edit_object_set_stops(const char32_t* name, size_t n, const long* lines, size_t count);
// The same for monitoring: exactly the lines are monitored, with fresh counters.
int edit_object_set_monitors(const char32_t* name, size_t n, const long* lines, size_t count);
// The function's monitored lines, as edit_object_stops.
long edit_object_monitors(const char32_t* name, size_t n, long* lines, size_t cap);
// The same for tracing.
long edit_object_traces(const char32_t* name, size_t n, long* lines, size_t cap);
int edit_object_set_traces(const char32_t* name, size_t n, const long* lines, size_t count);

// ---- items linked to script files ----
// The file the item under the name is linked to (an entry of the linked
// items that names the name's node): its path into out (at most cap
// characters); the length, 0 when the item is not linked.
size_t edit_object_link_path(const char32_t* name, size_t n, char32_t* out, size_t cap);
// The checksum and modification time with which the item's link last read
// or wrote its file; false when the item is not linked.
bool edit_object_link_reading(const char32_t* name, size_t n, uint32_t* checksum, int64_t* mtime);
// Asks and writes: the lines in the slot go to the link's file (the save
// question and the write, link_save_prompt of the session); 0 or an error.
using edit_link_save_fn = int (*)(uint64_t* holder_slot, uint64_t* lines_slot, int kind, int* answer);
// After the editor fixed a linked item: the file's lines, the item's own
// replaced by the window's, are saved through `save`; once written, the new
// definition stays linked with the window's line count. 0 when the name is
// not linked or its file was written; else the error (-1: declined) — the
// answer in *answer. Without write (the answer leaves the file) a member's
// file is not read.
int edit_object_save_linked(const char32_t* name, size_t n, uint32_t kind, edit_object_lines* in,
                            edit_link_save_fn save, int* answer, bool write = true);
// A method of a class script named anew in its header: the class is fixed
// again from its lines (as its window would fix it), so that the class and
// its new instances have the method by its new name; its link stays.
void edit_object_refix_class(const char32_t* name, size_t n);
// A member whose own lines the file no longer holds is not written.
constexpr int EDIT_MEMBER_NOT_IN_FILE = -2;
// Before the fix: `save` is asked about the item's file (no lines are
// given); 0 when the name is not linked, else what it returns.
int edit_object_ask_linked(const char32_t* name, size_t n, uint32_t kind, edit_link_save_fn save, int* answer);
// A function fixed under a new name from the window of a linked one: the
// link follows the new name (its file now holds that text) and the old name
// is no longer linked. Both names lie in the same namespace.
void edit_object_link_follow(const char32_t* old_name, size_t n, const char32_t* new_name, size_t m);

// ---- script files opened by path ----
// Reads the file for a window: its lines through out, the kind and syntax
// its lines decide (16 and 0 when none), and the checksum and modification
// time it was read with; the path becomes a file-backed variable of the
// root namespace. 0, or the error number.
int edit_file_read(const char32_t* path, size_t n, edit_object_lines* out, int* kind, int* syntax,
                   uint32_t* checksum, int64_t* mtime);
// Saves a file's window: the lines go through `save` (the question and the
// write) with a link that remembers the file as the window read it, so a
// file changed meanwhile is noticed; an answer that fixes then fixes the
// file as ⎕FIX of its path would. 0 or the error number (-1: declined);
// the answer, and the file's new checksum and time once written (the
// path's file-backed variable takes them too).
int edit_file_save(const char32_t* path, size_t n, uint32_t kind, edit_object_lines* in, edit_link_save_fn save,
                   int* answer, uint32_t* checksum, int64_t* mtime);

// ---- the session's editor events ----
// Fix (820), Format (821) and AfterFix (822) of the session's object, run by
// the GUI layer: Rarg holds the event's argument items; the answer is −1
// when no handler takes the event, 0 refused, 1 go on, 2 go on with the
// text in Rslt (counted) in place of the editor's. A negated event asks
// only whether a handler is there (1) or not (−1).
extern int (*session_editor_event_hook)(int event);
// Raises the event with the lines, the namespace of the name, the name and
// the name the text defines (found): the hook's answer, the replacement
// lines through out for 2. A handler that fails refuses (0).
int edit_object_event(int event, const char32_t* name, size_t n, const char32_t* found, size_t fn,
                      edit_object_lines* in, edit_object_lines* out);
// Whether the name asked for leads to the object that the name shown in a
// window leads to (both read in the current namespace): the same name node,
// or, for a window on a script, the namespace the script made.
bool edit_object_same(const char32_t* shown, size_t n, bool script, const char32_t* asked, size_t m);
// The editor's error trap and a dotted name's namespace, for its other files.
uint32_t edit_run_trapped(void (*step)(void*), void* ctx);
long edit_enter_name_space(const char32_t* s, size_t n);
