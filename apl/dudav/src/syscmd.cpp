// System commands: the command buffer, the table and the dispatcher, commands
// run from text, the column listing of the name lists, file-name arguments,
// option words and the option-parser probe.
#include "syscmd.h"
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include "accessor.h"
#include "error.h"
#include "exec.h"
#include "heap.h"
#include "host.h"
#include "ibeam.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "sysvars.h"
#include "text.h"

// Cell SYSCMD_LINE_MAX holds the sentinel, which ends the blank and word scans in syscmd_dispatch,
// so code that fills the buffer must stop before that cell. Dispatch and the handlers work in this
// one shared buffer, so a nested command overwrites the line of the outer one.
char32_t syscmd_buffer[SYSCMD_BUFFER_CELLS];
uint64_t syscmd_line_length = 0;
uint64_t syscmd_length2 = 0;
// Nonzero while listing output has left a line without its newline. Dispatch and
// syscmd_call_handler zero it before a handler runs and end the line afterwards if it is set.
int syscmd_line_open = 0;
// Zero makes syscmd_output take its width from current_pw(); any other value is a fixed width and
// also changes when a full line counts as ended.
uint32_t syscmd_output_width = 0;

// Root slot holding the numbers of the commands that may run (empty: all).
constexpr int RS_SYSCMD_ALLOWED = 51;

// Fills the handler column of rows whose session handler does the work, since dispatch prefers the
// session handler when a row has one.
void syscmd_nothing(char32_t*) {}
void syscmd_incorrect(char32_t*) { host_output_narrow("Incorrect command\n"); }

// One row per command, in the order of syscmd_number.
const syscmd_entry syscmd_table[SYSCMD_COUNT + 1] = {
    {u"CLEAR",    nullptr,           clear_command},
    {u"CMD",      shell_command,     syscmd_nothing},
    {u"CONTINUE", nullptr,           continue_command},
    {u"COPY",     nullptr,           copy_command},
    {u"CS",       cs_command,        syscmd_nothing},
    {u"DROP",     drop_command,      syscmd_nothing},
    {u"ED",       ed_command,        syscmd_nothing},
    {u"ERASE",    nullptr,           erase_command},
    {u"EVENTS",   nullptr,           events_command},
    {u"FNS",      nullptr,           fns_command},
    {u"LIB",      lib_command,       syscmd_nothing},
    {u"LOAD",     nullptr,           load_command_handler},
    {u"METHODS",  nullptr,           methods_command},
    {u"NS",       ns_command,        syscmd_nothing},
    {u"OBS",      nullptr,           obs_command},
    {u"OBJECTS",  nullptr,           obs_command},
    {u"OFF",      nullptr,           off_command},
    {u"OPS",      nullptr,           ops_command},
    {u"PCOPY",    nullptr,           pcopy_command},
    {u"PROPS",    nullptr,           props_command},
    {u"READ",     syscmd_incorrect,  syscmd_nothing},
    {u"RESET",    nullptr,           reset_command},
    {u"SAVE",     nullptr,           save_command_handler},
    {u"SH",       shell_command,     syscmd_nothing},
    {u"SI",       nullptr,           si_command},
    {u"SINL",     nullptr,           sinl_command},
    {u"HOLDS",    nullptr,           holds_command},
    {u"TID",      nullptr,           tid_command},
    {u"VARS",     nullptr,           vars_command},
    {u"WSID",     nullptr,           wsid_command},
    {u"XLOAD",    nullptr,           xload_command_handler},
    {u"CLASSES",  nullptr,           classes_command},
    {u"SIC",      nullptr,           reset_command},
    {nullptr, nullptr, nullptr},
};

// ---- the buffer ----
void syscmd_buffer_clear() {
    for (int i = 0; i < SYSCMD_BUFFER_CELLS; i++) syscmd_buffer[i] = U' ';
    syscmd_buffer[SYSCMD_LINE_MAX] = SYSCMD_SENTINEL;
    syscmd_line_length = 0;
    syscmd_length2 = 0;
}

// A line of exactly SYSCMD_LINE_MAX characters fits, with the sentinel just behind it.
void syscmd_buffer_set_line(const char32_t* text, size_t n) {
    syscmd_buffer_clear();
    // A longer line keeps the sentinel inside it, so that an argument running
    // past the buffer is refused rather than cut.
    size_t k = n > size_t(SYSCMD_LINE_MAX) ? size_t(SYSCMD_LINE_MAX) : n;
    for (size_t i = 0; i < k; i++) syscmd_buffer[i] = text[i];
    // The extra 1 counts the sentinel as part of an overlong line, which is how syscmd_file_arg
    // comes to see it and refuse the argument.
    syscmd_line_length = n > k ? k + 1 : k;
}

int syscmd_buffer_has_text() {
    for (uint64_t i = 0; i < syscmd_line_length; i++)
        if (syscmd_buffer[i] != U' ') return 1;
    return 0;
}

static void end_line() { host_output_narrow("\n"); }

// A slot that holds no pocket puts no limit on commands, while a list without items refuses them
// all. The numbers are row indices of syscmd_table, so reordering the table changes what a stored
// list permits.
static bool command_allowed(int number) {
    word list = root_slot(RS_SYSCMD_ALLOWED);
    if (!is_pocket_word(list)) return true;
    temps_node hold;
    // The list is held by a reference of its own on the temps chain while the accessor reads it;
    // that reference is dropped again after the pop.
    temps_push(&hold, add_ref(as_pocket(list)));
    accessor a;
    acc_init_target(&a, &hold.pocket, ET_INT32);
    bool found = false;
    for (uint64_t i = 0; i < a.count && !found; i++) {
        a.routine(&a);
        found = a.value.i32 == number;
    }
    temps_pop(&hold);
    release_word(hold.pocket);
    return found;
}

// Finds the command word, looks it up and runs it. A row with a session handler returns here for
// the clean-up below; any other row goes through syscmd_to_interpreter, which leaves for the top
// level, so syscmd_call_handler does its own line ending and buffer clearing.
int syscmd_dispatch() {
    int saved_heap = current_heap_number();
    if (saved_heap != WORKSPACE_HEAP) heap_switch(WORKSPACE_HEAP);
    syscmd_line_open = 0;
    char32_t* p = syscmd_buffer;
    while (*p == U' ') p++;
    // The first non-blank character is dropped without being looked at, so text handed to
    // syscmd_run must bring its own leading character.
    if (*p != SYSCMD_SENTINEL) p++;  // the ")"
    char32_t* word_start = p;
    while (*p != U' ' && *p != SYSCMD_SENTINEL) {
        // Only the command word is raised to upper case, in place, to match the table; the
        // argument keeps its case.
        if (*p >= U'a' && *p <= U'z') *p -= 32;
        p++;
    }
    uint64_t n = uint64_t(p - word_start);
    int number = -1;
    // With an empty word n is 0, the loop does not start, and the line is reported as incorrect.
    for (int i = 0; n && syscmd_table[i].name; i++) {
        const char16_t* name = syscmd_table[i].name;
        uint64_t k = 0;
        while (k < n && name[k] && uint32_t(name[k]) == uint32_t(word_start[k])) k++;
        // Both the typed word and the table name must be used up, so abbreviations fail: "SI"
        // stops at the N of SINL, and "SINL" compared with SI ends with k = 2 while n = 4.
        if (k == n && !name[k]) { number = i; break; }
    }
    if (number < 0 || !command_allowed(number)) {
        host_output_narrow("Incorrect command\n");
    } else if (syscmd_table[number].session_handler) {
        // The handler receives the position just after the command word, on a blank or on the
        // sentinel, and skips the blanks itself.
        syscmd_table[number].session_handler(p);
    } else {
        syscmd_to_interpreter(p, number);
    }
    if (syscmd_line_open) end_line();
    syscmd_buffer_clear();
    if (current_heap_number() != saved_heap) heap_switch(saved_heap);
    return 1;
}

int system_command_dispatch(const char32_t* text, size_t n) {
    syscmd_buffer_set_line(text, n);
    return syscmd_dispatch();
}

// ---- commands run from text ----
// The innermost syscmd_run's recovery point and what it saved.
struct run_state {
    // Lives in the stack frame of run_prepared and is linked to the enclosing run through outer,
    // so it must be unlinked before that frame goes away.
    jmp_buf point;
    error_hook_fn saved_hook;
    int saved_heap;
    temps_node* saved_temps;
    run_state* outer;
};
static run_state* active_run = nullptr;

// Installed as the one-shot error hook during a run. It cancels input with the workspace heap
// current, then goes back to the run's heap, and releases the newer temps before the jump because
// their nodes lie in the frames that the jump discards.
static void syscmd_run_error_hook(uint32_t) {
    if (current_heap_number() != WORKSPACE_HEAP) heap_switch(WORKSPACE_HEAP);
    if (error_services.session_cancel_input) error_services.session_cancel_input(-7);
    if (current_heap_number() != active_run->saved_heap) heap_switch(active_run->saved_heap);
    temps_release_above(active_run->saved_temps);
    longjmp(active_run->point, 1);
}

// A command that leaves for the top level never comes back to its syscmd_run:
// the runs' hooks are taken down first, so no hook jumps into a dead frame.
static void runs_abandon() {
    while (active_run) {
        one_shot_error_hook = active_run->saved_hook;
        active_run = active_run->outer;
    }
}

// Appends at *at and moves it on. The limit check comes before each store, so the sentinel cell is
// never overwritten; 0 means the text did not fit and may be partly written.
static int put_text(uint64_t* at, const char16_t* t) {
    for (; *t; t++) {
        if (*at >= uint64_t(SYSCMD_LINE_MAX)) return 0;
        syscmd_buffer[(*at)++] = char32_t(*t);
    }
    return 1;
}

// Runs the line already in the buffer with errors caught. The result is 0 whether the command
// finished or an error jumped back, so it tells callers that the line was run, not that it
// succeeded.
static int run_prepared(uint64_t length) {
    syscmd_line_length = length;
    run_state st;
    st.saved_hook = one_shot_error_hook;
    st.saved_heap = current_heap_number();
    st.saved_temps = g_temps_head;
    st.outer = active_run;
    active_run = &st;
    one_shot_error_hook = syscmd_run_error_hook;
    // Everything in st is filled in before setjmp and left alone afterwards, so the values are
    // still good when the error hook jumps back here. Both ways out then share the restoring lines
    // below.
    if (!setjmp(st.point)) syscmd_dispatch();
    g_temps_head = st.saved_temps;
    one_shot_error_hook = st.saved_hook;
    active_run = st.outer;
    return 0;
}

// Returns 0 when the line was run, 1 for an argument that is given but empty, and 2 when the line
// is too long. A null argument means a command without one. Six blanks, a three-character command,
// a blank and a one-character argument make a line of length 11.
int syscmd_run(const char16_t* command, const char16_t* argument) {
    if (argument && !*argument) return 1;
    syscmd_buffer_clear();
    uint64_t at = 0;
    int fits = put_text(&at, u"      ") && put_text(&at, command) && put_text(&at, u" ") &&
               (!argument || put_text(&at, argument));
    if (!fits) {
        syscmd_buffer_clear();  // nothing of a line that does not fit is kept
        return 2;
    }
    return run_prepared(at);
}

// The quotes let an argument with blanks through check_file_name_arg, which refuses blanks in an
// unquoted name. The results are those of syscmd_run.
int syscmd_run_quoted(const char16_t* command, const char16_t* argument) {
    if (!argument) return syscmd_run(command, nullptr);
    if (!*argument) return 1;
    syscmd_buffer_clear();
    uint64_t at = 0;
    int fits = put_text(&at, u"      ") && put_text(&at, command) && put_text(&at, u" \"") &&
               put_text(&at, argument) && put_text(&at, u"\"");
    if (!fits) {
        syscmd_buffer_clear();
        return 2;
    }
    return run_prepared(at);
}

// Takes the bare name in either case and returns its row, the number that syscmd_call_handler
// expects, or -1.
int syscmd_find(const char16_t* name) {
    for (int i = 0; syscmd_table[i].name; i++) {
        // Rows that only report an incorrect command count as not found, so READ gives -1.
        if (syscmd_table[i].session_handler == syscmd_incorrect) continue;
        const char16_t* e = syscmd_table[i].name;
        uint64_t k = 0;
        while (e[k] && name[k] && towlower(wint_t(e[k])) == towlower(wint_t(name[k]))) k++;
        if (!e[k] && !name[k]) return i;
    }
    return -1;
}

// ---- the interpreter side ----
void syscmd_call_handler(uint64_t offset, int number) {
    syscmd_line_open = 0;
    // a ⎕WSID still held as a placeholder is resolved, so handlers find text
    word* cell = sysvar_slot_quiet(SV_WSID);
    if (cell && is_pocket_word(*cell) && pocket_kind_of(as_pocket(*cell)) == KIND_PLACEHOLDER) {
        temps_node hold;
        // The placeholder is resolved through hold, which has its own reference. The slot is then
        // looked up afresh, takes over that reference, and the old word is released only after the
        // slot has its new value.
        temps_push(&hold, add_ref(as_pocket(*cell)));
        resolve_value_pocket(&hold.pocket, 0, 0);
        temps_pop(&hold);
        cell = sysvar_slot_quiet(SV_WSID);
        word old = *cell;
        *cell = hold.pocket;
        release_word(old);
    }
    syscmd_table[number].handler(syscmd_buffer + offset);
    if (syscmd_line_open) end_line();
    syscmd_buffer_clear();
}

void syscmd_to_interpreter(char32_t* position, int number) {
    // The position is passed on as an offset, from which syscmd_call_handler rebuilds the pointer
    // into the same buffer.
    syscmd_call_handler(uint64_t(position - syscmd_buffer), number);
    // This has to follow the handler: while the handler runs, an error in it must still find the
    // hook of the enclosing syscmd_run.
    runs_abandon();
    // Run while code runs (a command a window posted, taken by ⎕DQ's pump):
    // the running line stops as after an interrupt, else the session would go
    // on inside its frames. Done after the handler: an error in it comes back
    // to the pump, whose frames must still stand.
    if (running_flag) si_unwind_to_boundary(0);
    abort_to_top_level(-1);
}

// ---- listing output ----
static uint64_t list_room = 0, list_column = 0;

void write_text_of_type(const void* text, unsigned type, uint64_t n) {
    // Types other than 8 and 9 are written as one-byte characters.
    unsigned t = type == 8 ? ET_WCHAR16 : type == 9 ? ET_WCHAR32 : ET_WCHAR8;
    host_output_counted(text, t, n);
}

// Moves to the next multiple of 8, by at least one blank: from column 5 it writes 3, from column 8
// it writes 8.
static void tab_stop() {
    uint64_t gap = 8 - list_column % 8;
    if (gap > list_room) {
        if (list_room) {
            end_line();
            list_column = 0;  // the line is ended: the next text must not end another
        }
        // With no room left, the next non-empty text takes the new-line branch of syscmd_output,
        // which sets the room again.
        list_room = 0;
    } else {
        for (uint64_t i = 0; i < gap; i++) host_output_narrow(" ");
        list_column += gap;
        list_room -= gap;
    }
}

// Writes one item of a column listing and returns the column reached. With width 80, column 72 and
// 10 characters to write, only 8 cells are left: the line is ended, SYSOUT_INDENT writes 8 blanks,
// and the item leaves column 18 and room 62.
uint64_t syscmd_output(const void* text, unsigned type, uint64_t length, unsigned flags) {
    uint64_t width = syscmd_output_width ? syscmd_output_width : uint64_t(current_pw());
    if (flags & SYSOUT_NEW_LISTING) {
        if (syscmd_line_open) end_line();
        list_room = (flags & SYSOUT_NO_WIDTH) ? UINT32_MAX : width;
        list_column = 0;
    }
    if (flags & SYSOUT_TAB_BEFORE) tab_stop();
    if (text) {
        if (length > list_room) {
            // Under a fixed width, a line with no room left is taken as ended already, so a
            // newline here would leave an empty line.
            if (list_column && !(syscmd_output_width && list_room == 0)) end_line();
            list_room = width;
            list_column = 0;
            if (flags & SYSOUT_INDENT) {
                host_output_narrow("        ");
                list_column = 8;
                list_room = width > 8 ? width - 8 : 0;
            }
            // Text longer than a whole fresh line is cut, not carried over to the next.
            if (length > list_room) length = list_room;
        }
        write_text_of_type(text, type, length);
        list_room -= length;
        list_column += length;
    }
    if (flags & SYSOUT_TAB_AFTER) tab_stop();
    // Without a fixed width every call leaves the line open. With one, a line that is full or
    // still untouched needs no newline.
    syscmd_line_open = !(syscmd_output_width && (list_room == 0 || list_room == width));
    return list_column;
}

// ---- file-name arguments ----
static void unacceptable() { host_output_narrow("unacceptable char\n"); }

// Copies the argument, without its outer blanks, to destination, which needs one cell more than
// the argument for the terminator. Null means refused, with the message already shown; an empty
// argument is accepted and gives an empty string.
char32_t* syscmd_file_arg(char32_t* position, char32_t* destination) {
    char32_t* end = syscmd_buffer + syscmd_line_length;
    char32_t* p = position;
    while (p < end && *p == U' ') p++;
    while (end > p && end[-1] == U' ') end--;
    uint64_t n = p < end ? uint64_t(end - p) : 0;
    for (uint64_t i = 0; i < n; i++) {
        if (p[i] == SYSCMD_SENTINEL) { unacceptable(); return nullptr; }
        destination[i] = p[i];
    }
    destination[n] = 0;
    if (n) {
        uint64_t len;
        if (check_file_name_arg(destination, &len, n)) { unacceptable(); return nullptr; }
        // Removing quotes can make the name shorter, so it is ended again at its new length.
        destination[len] = 0;
    }
    return destination;
}

// Returns 0 for a good name and 1 for a refused one, and removes the quotes in place. For example
// "a""b" is 6 characters and becomes a"b with length 3. A quoted name that is refused may already
// be partly rewritten.
int check_file_name_arg(char32_t* text, uint64_t* out_length, uint64_t count) {
    if (count == 0 || text[0] != U'"') {
        for (uint64_t i = 0; i < count; i++)
            if (text[i] == U' ') return 1;
        *out_length = count;
        return 0;
    }
    // A lone quote and an empty pair of quotes are both refused.
    if (count <= 2 || text[count - 1] != U'"') return 1;
    uint64_t k = 0;
    for (uint64_t i = 1; i + 1 < count; i++) {
        char32_t c = text[i];
        if (c == U'"') {
            // The bound keeps the closing quote from serving as half of a doubled one: in "a"" the
            // quote at index 2 of 4 has only the closing quote after it, so the name is refused.
            if (i + 2 < count && text[i + 1] == U'"') i++;  // a doubled quote stands for one
            else return 1;
        }
        if (k < uint64_t(SYSCMD_FILE_NAME_MAX)) text[k++] = c;  // written behind the reading
    }
    for (uint64_t i = k; i < count; i++) text[i] = 0;
    *out_length = k;
    return 0;
}

// The reverse of check_file_name_arg: my ws with length 5 becomes "my ws" with length 7. A name
// without blanks or quotes is left alone and gets no terminator. The caller's array must have room
// for the longest result, 257 inner cells, two quotes and the terminator, 260 in all.
void quote_file_name(char32_t* text, uint64_t* length) {
    uint64_t n = *length;
    bool needs = false;
    for (uint64_t i = 0; i < n; i++)
        if (text[i] == U' ' || text[i] == U'"') needs = true;
    if (!needs) return;
    constexpr uint64_t inner_max = 257;
    // Built apart from the input because the result outgrows it, and writing in place would
    // overwrite characters not yet read.
    char32_t out[inner_max + 2];
    uint64_t k = 0;
    out[k++] = U'"';
    for (uint64_t i = 0; i < n; i++) {
        uint64_t need = text[i] == U'"' ? 2 : 1;
        // k - 1 is the number of inner cells so far. A doubled quote goes in whole or not at all,
        // so a cut never leaves half of one.
        if (k - 1 + need > inner_max) break;
        out[k++] = text[i];
        if (need == 2) out[k++] = U'"';
    }
    out[k++] = U'"';
    memcpy(text, out, k * sizeof(char32_t));
    text[k] = 0;
    *length = k;
}

// ---- option words ----
static int options_quiet = 0;   // the probe parses without showing messages

static void option_report(const char* message, const char* name) {
    if (options_quiet) return;
    host_output_narrow(message);
    host_output_narrow(name);
    host_output_narrow("\n");
}

static bool word_end(char32_t c) { return c == 0 || c == U' '; }

// The number after "=", truncated toward zero to 32 bits; *end after it.
static int64_t option_number(char32_t* p, char32_t** end) {
    // The characters are gathered as plain ASCII for strtod, with the high minus turned into "-":
    // ¯2.7e1 is read as -2.7e1 and gives -27.
    char buf[64];
    int k = 0;
    auto take = [&](char c) { if (k < 63) buf[k++] = c; };
    if (*p == U'¯' || *p == U'-') { take('-'); p++; }
    while (*p >= U'0' && *p <= U'9') take(char(*p++));
    if (*p == U'.') { take('.'); p++; while (*p >= U'0' && *p <= U'9') take(char(*p++)); }
    // The E is taken only when a digit or a minus follows. In 5EX the number stops at the E, and
    // the parser then refuses the option because no word ends there.
    if ((*p == U'E' || *p == U'e') && (p[1] == U'¯' || p[1] == U'-' || (p[1] >= U'0' && p[1] <= U'9'))) {
        take('e');
        p++;
        if (*p == U'¯' || *p == U'-') { take('-'); p++; }
        while (*p >= U'0' && *p <= U'9') take(char(*p++));
    }
    buf[k] = 0;
    *end = p;
    double v = strtod(buf, nullptr);
    if (!(v == v)) return 0;
    // The limits are applied to the double, before the conversion, because converting a double
    // that is out of range is undefined.
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483648LL;
    return int64_t(v);
}

// A text value: quoted to its closing quote, or unquoted to a blank (a "-"
// in it gives none). Null when there is none; *end after the value.
static char32_t* option_text_value(char32_t* p, char32_t** end) {
    char32_t* first;
    uint64_t n;
    if (*p == U'"') {
        first = p + 1;
        char32_t* q = first;
        while (*q && *q != U'"') q++;
        // Without a closing quote the value is refused, with *end on the terminator so that the
        // parser stops there.
        if (!*q) { *end = q; return nullptr; }
        n = uint64_t(q - first);
        *end = q + 1;
    } else {
        first = p;
        char32_t* q = p;
        bool minus = false;
        while (!word_end(*q)) minus |= *q++ == U'-';
        *end = q;
        if (minus) return nullptr;
        n = uint64_t(q - first);
    }
    // The copy belongs to the descriptor that receives it, and the parser's caller frees it. An
    // empty value gives an empty string, not null.
    char32_t* v = static_cast<char32_t*>(malloc((n + 1) * sizeof(char32_t)));
    if (!v) return nullptr;
    memcpy(v, first, n * sizeof(char32_t));
    v[n] = 0;
    return v;
}

// Compares without regard to case and needs the whole name, followed by a blank, the end or "=".
// So -int=3 finds int, while -into=3 does not, because an o follows the name.
static option_descriptor* option_match(char32_t* q, option_descriptor* d, uint64_t* name_length) {
    for (; d && d->name; d++) {
        uint64_t k = 0;
        while (d->name[k] && fold_upper(uint32_t(uint8_t(d->name[k]))) == fold_upper(uint32_t(q[k]))) k++;
        if (!d->name[k] && (word_end(q[k]) || q[k] == U'=')) {
            *name_length = k;
            return d;
        }
    }
    return nullptr;
}

// Reads the options out of text and overwrites them with blanks, then returns the first non-blank
// character left: -int=5 foo returns the position of foo. Null means failure. An unknown option
// stops the parse at once, whereas other errors are reported and the parse goes on. Descriptors
// may hold allocated text even after a failure, so the caller frees it either way.
char32_t* parse_command_options(char32_t* text, option_descriptor* descriptors) {
    bool failed = false;
    char32_t* p = text;
    while (*p) {
        if (*p == U' ') { p++; continue; }
        // A word that does not start with "-" is stepped over whole, so a minus inside it starts
        // no option.
        if (*p != U'-') {
            // one word; a quoted stretch keeps its blanks
            while (!word_end(*p)) {
                if (*p == U'"') {
                    p++;
                    while (*p && *p != U'"') p++;
                    if (*p) p++;
                    break;
                }
                p++;
            }
            continue;
        }
        uint64_t k = 0;
        option_descriptor* d = option_match(p + 1, descriptors, &k);
        if (!d) {
            if (!options_quiet) {
                host_output_narrow("invalid option: -");
                uint64_t n = 0;
                while (p[1 + n]) n++;
                host_output_counted(p + 1, ET_WCHAR32, n);
                host_output_narrow("\n");
            }
            return nullptr;
        }
        // A repeated option is still parsed, so its text is blanked and later errors are reported
        // too.
        if (d->given) { option_report("option has already been specified: ", d->name); failed = true; }
        d->given = 1;
        char32_t* r = p + 1 + k;
        // When a needed parameter is missing, end stays here and only the option's name is
        // blanked.
        char32_t* end = r;
        if (d->kind == 0) {
            d->value = 1;
            if (*r == U'=') {
                option_report("option does not take a parameter: ", d->name);
                failed = true;
                while (!word_end(*end)) end++;
            }
        } else if (*r != U'=') {
            option_report("option requires a parameter: ", d->name);
            failed = true;
        } else if (d->kind == 1) {
            d->value = option_number(r + 1, &end);
            if (!word_end(*end)) {
                option_report("invalid value for option: ", d->name);
                failed = true;
                while (!word_end(*end)) end++;
            }
        } else {
            // Releases the value of an earlier occurrence before it is replaced.
            free(d->text);
            d->text = option_text_value(r + 1, &end);
            if (!d->text || !word_end(*end)) {
                option_report("invalid value for option: ", d->name);
                failed = true;
                while (!word_end(*end)) end++;
            }
        }
        // Blanking keeps the length, so the rest of the text stays where it was and the returned
        // pointer lies inside the caller's own array.
        for (char32_t* b = p; b < end; b++) *b = U' ';
        p = end;
    }
    if (failed) return nullptr;
    p = text;
    while (*p == U' ') p++;
    return p;
}

// I-beam 2329: the parser run over the argument with the options null, int
// and str; the result is success, the remaining text and the three values.
void option_parser_probe() {
    if (!is_pocket_word(Rarg.pocket) || !is_simple_char_array(as_pocket(Rarg.pocket)))
        signal_error(ERR_DOMAIN, 0, 0, "syscmd", __LINE__);
    uint64_t n = array_element_count(as_pocket(Rarg.pocket));
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, 5));
    // One cell more than the argument, for the terminator the parser needs; the vector is cut back
    // to n at the end. Each vector goes into the result as soon as it exists, before the next
    // allocation.
    pocket* t = pocket_alloc(ET_WCHAR32, 1, n + 1);
    static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[1] = as_word(t);
    // The value of str is part of the argument, so n cells are enough for it.
    pocket* s = pocket_alloc(ET_WCHAR32, 1, n);
    static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[4] = as_word(s);
    // From here to the freeing of the text value nothing allocates in the
    // workspace, so the two vectors stay where they are.
    word* items = static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)));
    // Read back from the result because the second allocation may have moved the first vector.
    t = as_pocket(items[1]);
    s = as_pocket(items[4]);
    acc_init_target(&right_accessor, &Rarg.pocket, ET_WCHAR32);
    char32_t* text = static_cast<char32_t*>(pocket_data(t));
    for (uint64_t i = 0; i < n; i++) {
        right_accessor.routine(&right_accessor);
        text[i] = right_accessor.value.u32;
    }
    text[n] = 0;
    option_descriptor d[4] = {{"null", 0, 0, 0, nullptr}, {"int", 1, 0, 0, nullptr},
                              {"str", 2, 0, 0, nullptr}, {nullptr, 0, 0, 0, nullptr}};
    // Switched off again straight after the call, as later parses must show their messages.
    options_quiet = 1;
    int ok = parse_command_options(text, d) != nullptr;
    options_quiet = 0;
    uint64_t sn = 0;
    if (d[2].text) {
        while (d[2].text[sn] && sn < n) sn++;
        memcpy(pocket_data(s), d[2].text, sn * sizeof(char32_t));
        free(d[2].text);
    }
    pocket_shrink_to(s, sn);
    pocket_shrink_to(t, n);
    // A failed parse gives a zero here and no error; the other items are filled in all the same.
    // The text item keeps all n characters, with the parsed options blanked.
    items[0] = as_word(add_ref(ok ? shared_one() : shared_zero()));
    items[2] = as_word(add_ref(d[0].value ? shared_one() : shared_zero()));
    // This allocates, so it comes after the last use of items, and the slot is then reached
    // through Rslt again.
    pocket* iv = scalar_int_array(int32_t(d[1].value));
    static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[3] = as_word(iv);
}

void syscmd_install_services() { ibeam_install(2329, option_parser_probe); }
