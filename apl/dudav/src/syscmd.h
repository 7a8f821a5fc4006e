// System commands: the command buffer, the table of 33 commands and its
// dispatcher, running a command from text, the listing output of the name
// lists, file-name arguments and option words.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pocket.h"

// The buffer: 2048 characters, the sentinel ⌷ at 2048, then 16 blanks.
constexpr int SYSCMD_LINE_MAX = 2048;
constexpr int SYSCMD_BUFFER_CELLS = SYSCMD_LINE_MAX + 1 + 16;
constexpr char32_t SYSCMD_SENTINEL = U'⌷';
extern char32_t syscmd_buffer[SYSCMD_BUFFER_CELLS];
extern uint64_t syscmd_line_length;
extern uint64_t syscmd_length2;

// Listing-output state.
extern int syscmd_line_open;        // the current line holds text to be ended
extern uint32_t syscmd_output_width;  // replaces ⎕PW when not 0

// A handler receives the position after the command word in the buffer.
using syscmd_handler = void (*)(char32_t* position);
struct syscmd_entry {
    const char16_t* name;            // upper case, without ")"; null ends the table
    syscmd_handler session_handler;  // runs inside the dispatcher, or null
    syscmd_handler handler;          // runs on the interpreter side when session_handler is null
};
constexpr int SYSCMD_COUNT = 33;
extern const syscmd_entry syscmd_table[SYSCMD_COUNT + 1];

enum syscmd_number : int {
    CMD_CLEAR = 0, CMD_CMD, CMD_CONTINUE, CMD_COPY, CMD_CS, CMD_DROP, CMD_ED, CMD_ERASE, CMD_EVENTS,
    CMD_FNS, CMD_LIB, CMD_LOAD, CMD_METHODS, CMD_NS, CMD_OBS, CMD_OBJECTS, CMD_OFF, CMD_OPS,
    CMD_PCOPY, CMD_PROPS, CMD_READ, CMD_RESET, CMD_SAVE, CMD_SH, CMD_SI, CMD_SINL, CMD_HOLDS,
    CMD_TID, CMD_VARS, CMD_WSID, CMD_XLOAD, CMD_CLASSES, CMD_SIC,
};

void syscmd_buffer_clear();
// Copies a session line (from its ")" on) into the buffer; a line longer than
// the buffer is cut at 2048 characters, where the sentinel then stands.
void syscmd_buffer_set_line(const char32_t* text, size_t n);
// Runs the command in the buffer: 1 after an unknown or refused command and
// after a session-side handler; does not return after an interpreter-side one.
int syscmd_dispatch();
// The session line reader's entry: the line (its first non-blank is ")")
// into the buffer, then the dispatcher.
int system_command_dispatch(const char32_t* text, size_t n);
// 0 run (also after an error), 1 an empty argument was given, 2 too long.
int syscmd_run(const char16_t* command, const char16_t* argument);
int syscmd_run_quoted(const char16_t* command, const char16_t* argument);
int syscmd_find(const char16_t* name);   // -1 when none
int syscmd_buffer_has_text();
[[noreturn]] void syscmd_to_interpreter(char32_t* position, int number);
void syscmd_call_handler(uint64_t offset, int number);
void syscmd_nothing(char32_t* position);
void syscmd_incorrect(char32_t* position);

// Listing output flags.
constexpr unsigned SYSOUT_NEW_LISTING = 1, SYSOUT_TAB_AFTER = 2, SYSOUT_TAB_BEFORE = 4,
                   SYSOUT_NO_WIDTH = 8, SYSOUT_INDENT = 16;
// type 7 (8-bit), 8 (UTF-16) or 9 (32-bit); text may be null. Returns the column.
uint64_t syscmd_output(const void* text, unsigned type, uint64_t length, unsigned flags);
void write_text_of_type(const void* text, unsigned type, uint64_t n);

// File names: destinations hold at least SYSCMD_FILE_ARG_CELLS characters.
constexpr int SYSCMD_FILE_NAME_MAX = 260;
constexpr int SYSCMD_FILE_ARG_CELLS = SYSCMD_LINE_MAX + 1;
char32_t* syscmd_file_arg(char32_t* position, char32_t* destination);
int check_file_name_arg(char32_t* text, uint64_t* out_length, uint64_t count);
// text has room for 259 characters and the terminator.
void quote_file_name(char32_t* text, uint64_t* length);

// Option words ("-name", "-name=value").
struct option_descriptor {
    const char* name;   // lower case
    int kind;           // 0 switch, 1 integer, 2 text
    int given;
    int64_t value;      // switch 1, integer value
    char32_t* text;     // text value: malloc'd, 0-terminated; the caller frees
};
// descriptors end with a null name. The text's first non-blank, or null.
char32_t* parse_command_options(char32_t* text, option_descriptor* descriptors);
void option_parser_probe();   // I-beam 2329: Rarg -> Rslt
void syscmd_install_services();  // the command module's I-beams

// Interpreter-side and session-side handlers of the namespace, editor, exit
// and clear commands.
void ns_command(char32_t* position);
void cs_command(char32_t* position);
void ed_command(char32_t* position);
void off_command(char32_t* position);
void clear_command(char32_t* position);
// Handlers owned by the workspace, listing, shell and library commands.
void continue_command(char32_t* position);
void copy_command(char32_t* position);
void pcopy_command(char32_t* position);
void drop_command(char32_t* position);
void erase_command(char32_t* position);
// The event (0), method (1) or property (2) names of the object a namespace
// stands for, as a vector of names (counted), or nullptr when it stands for
// none; the GUI object model and the classes fill it.
extern pocket* (*object_member_names_hook)(int which, pocket* space);
void events_command(char32_t* position);
void fns_command(char32_t* position);
void lib_command(char32_t* position);
void load_command_handler(char32_t* position);
void xload_command_handler(char32_t* position);
void save_command_handler(char32_t* position);
void methods_command(char32_t* position);
void obs_command(char32_t* position);
void ops_command(char32_t* position);
void props_command(char32_t* position);
void reset_command(char32_t* position);
void shell_command(char32_t* position);
void si_command(char32_t* position);
void sinl_command(char32_t* position);
// The listings behind them (silist.cpp): )SI, and )SINL with each function's
// localised names. si_list_frame lists one frame of the walk from the top;
// extra runs after each listed function or dfn line and returns the last
// frame it consumed.
struct pocket;
using si_list_extra_fn = pocket* (*)(pocket* frame);
pocket* si_list_frame(pocket* frame, si_list_extra_fn extra);
void si_list_command();
void sinl_list_command();
void holds_command(char32_t* position);
void tid_command(char32_t* position);
void vars_command(char32_t* position);
void wsid_command(char32_t* position);
void classes_command(char32_t* position);

// ---- the exit, the editor entry and the command module's services ----
// Name listings: every name of the class in the current namespace whose
// first unit lies in [first, last], in tree order, each followed by a tab
// stop; with a mask, only namespaces whose flags word has one of its bits.
// Returns the number of names written.
uint64_t list_names_of_class(unsigned name_class, uint32_t first, uint32_t last, uint64_t mask);
// A new listing line: label, a blank and the number.
void write_label_number(const char16_t* label, int number);
// The decimal value of value (the first digit) followed by the digits from
// next to end; -1 when one is not a digit or the value passes 32 bits.
int64_t parse_decimal_digits(int64_t value, const char32_t* next, const char32_t* end);
// The work of )RESET: the state indicator emptied; with compact, the heap is
// compacted afterwards.
void release_thread_context(int compact);

// Ends the interpreter: text null and flag 0 is ⎕OFF (the code from Larg).
[[noreturn]] void interpreter_exit(const char32_t* text, int flag);
int edit_name(void* window, int flags, int type_bits, int path_flag);
void ed_words(char32_t* position, char32_t* end);
void ed_one_name(char32_t* first, char32_t* end, int type_bits);
uint64_t current_space_name(char16_t* destination, uint64_t size, int drop_root);
void user_name();                         // ⎕AN into Rslt
// Clears the workspace once control reaches the top level (announce: write
// "clear ws"); the caller then leaves for the top level.
void request_clear_at_top_level(int announce);
// Set while a session window exists (the console session has none).
extern int (*session_window_exists_hook)();
// Told after )LOAD, )XLOAD or )SAVE succeeded, ⎕WSID naming the workspace:
// the session keeps its list of recent workspaces. Null without one.
extern void (*workspace_named_hook)();
// The editor's entry, installed by the editor: the name in Rarg.
extern int (*editor_frame_window_hook)(int kind, int flags, int type_bits, int64_t key);
// Register slot of the name being edited.
constexpr int REG_EDIT_NAME = 5;
