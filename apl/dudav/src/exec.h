// Services of the top-level execution machine, the session line reader and the
// error report that the rest of the interpreter calls.
#pragma once
#include <cstdint>
#include "error.h"
#include "pocket.h"
#include "tokens.h"

// ---- state codes ----
// One code space serves the top-level recovery point and the executor resume
// point; every subsystem that jumps to the machine uses these numbers.
enum exec_code : int {
    EXEC_START_LINE = 1,          // start or continue the line
    EXEC_OPERATOR_START = 2,      // operator_resume mode 0 with PFUNCTION's code
    EXEC_CALL_FUNCTION = 3,       // call the function object in PFUNCTION
    EXEC_RETURNED = 7,            // a call returned: result check, then after call
    EXEC_RETURNED_CHECKED = 8,
    EXEC_VALUE = 9,               // result check, then Rslt is a step result 1
    EXEC_FUNCTION = 10,           // apply a pending function, then next
    EXEC_CONTINUE = 11,           // continue the walk at the cursor
    EXEC_OPERAND_13 = 13,
    EXEC_OPERAND_14 = 14,
    EXEC_DEFINED_NEXT = 15,       // call_defined_function mode 3
    EXEC_LINE_END = 17,           // cursor to the end of the line, start it
    EXEC_OPERATOR_START2 = 32,
    EXEC_DEFINED_MODE2 = 33,
    EXEC_STATEMENT_START = 48,    // continue the walk with a statement-start reset
    EXEC_OPERATOR_STEP = 51,      // operator_resume mode 1 with the top frame's kind
    EXEC_SESSION = 52,            // back to the session
    EXEC_RUN_PREPARED = 53,       // run the prepared line
    EXEC_DQ_AFTER_CALLBACK = 54,
    EXEC_OPERATOR_TOP = 55,       // operator_resume mode 0 with the top frame's kind
    EXEC_APPLY_PENDING = 56,
    EXEC_SHOW_RESULT = 58,
    EXEC_DEFINED_MODE6 = 59,
    EXEC_SELECTIVE_DONE = 60,
    EXEC_JOIN_DEFERRED = 62,
    EXEC_JOIN = 63,
    EXEC_FIRST_ENTRY = 66,
    EXEC_DEFINED_MODE7 = 69,
};

// Names the interpreter-control code already uses.
constexpr int STATE_EXECUTE_PREPARED = EXEC_START_LINE;
constexpr int STATE_BACK_TO_SESSION = EXEC_SESSION;
constexpr int STATE_EXECUTE_NEW_LINE = EXEC_RUN_PREPARED;
constexpr int STATE_FIRST_ENTRY = EXEC_FIRST_ENTRY;

// System error raised when a state code reaches the machine that it has no
// action for, or whose serving subsystem is absent (the code is the detail).
constexpr int SYSERR_STATE_CODE = 44;
// System error of a nested entry with nothing to resume while no session runs.
constexpr int SYSERR_NESTED_NOTHING = 43;

// ---- the machine ----
// Entered by long jumps with a state code; never returns. nested: the entry
// resumes the suspended work on top of the state indicator at its first
// start-or-continue action.
[[noreturn]] void immediate_execute(int nested, int initial_code);
[[noreturn]] void immediate_execute(int state_code);
extern fast_jmp_buf executor_resume;       // resume point of the running machine
[[noreturn]] void jump_to_top_level(int state_code);
// As a jump with EXEC_START_LINE, for a caller that has just made the
// statement start at the cursor: the walk goes on without making it again.
[[noreturn]] void exec_walk_started_statement();
// The statement end (⋄, : and the line start), called when the walk returns.
// Returns only when a statement list moved the cursor to its next statement.
void end_statement();
// After a called function returned: VALUE ERROR when a result was expected
// and none came.
void result_check();
// Bit 2: returning to the session skips the destructor and traversal run.
extern uint32_t exit_flags_word;
// The workspace named on the command line (or the default CONTINUE), loaded
// at first entry. A script named at start-up is read by the script argument
// word instead (decode_argument_words), never loaded from here.
extern char16_t* pending_startup_name;
// Set while a host call into the interpreter runs; cleared at the top level.
extern int host_call_in_progress;
// 1 while a hosting program runs the interpreter without a session.
extern int hosted_without_session;

// Services of subsystems the machine dispatches to. Each stays empty until
// its owner installs it; a state code whose service is empty cannot have been
// sent by anyone and is a system error.
struct machine_services {
    void (*operator_resume)(int mode, unsigned kind_or_code);
    void (*call_defined_function)(int mode);
    void (*resume_defined_frame)();             // nested entry: the defined-function frame on top
    void (*dq_resume_after_callback)();
    bool (*dq_frame_is_nq)(pocket* frame);     // the frame holds the event of 1 ⎕NQ
    void (*force_deferred_result)(int context); // deferred Rslt
    void (*run_pending_destructors)(int reason);
    void (*run_pending_traversals)(int reason);
    void (*load_startup)(const char16_t* name);  // leaves for the session when it loads
    void (*quad_input_end)(int mode);           // frame kind 3
    void (*execute_text_end)(int mode);         // frame kind 4
    void (*wrap_derived_function)();            // a derived function left by a statement
};
extern machine_services exec_services;

// ---- the session line reader ----
// Reads the next session line, tokenised, into root word 36. quad_input: the
// state indicator waits for evaluated input (⎕); resuming: no new prompt.
// Returns 0 with a line, 1 when the input source has no input.
int session_next_line(int quad_input, int resuming);
// The session is ending (terminating, or end of file on redirected input):
// signals the internal exit code 32770; otherwise returns.
void session_ending_check();
// At the end of the input: reports a dfn left open by the last lines read.
void session_report_open_dfn();
// The input comes from a script or is redirected: no one is there to answer
// a report by typing the line again.
bool session_input_unattended();
// Names a line in a report, at the indent of the session.
void session_report_line(const char32_t* text, size_t n);
extern int terminating_flag;
// The session prints no six-blank indent before input and failing lines.
int session_no_indent();
extern int end_of_file_flag;
// One trace line for the function frame on top: "name[n]" and the value in
// Rarg, or → and the target line when branch is set.
void session_trace_output(int branch, int64_t target_line);
// Services the reader hands lines to: empty until their owners install them.
struct reader_services {
    // A line opening the definition editor (its tokens in Larg, its names in
    // the axis register).
    void (*line_editor_open)(int header_flags);
    void (*link_control_structures)();          // the line's keywords, first to last
    void (*type_into_input_line)(const char32_t* text, size_t length);
    // Whether further lines wait to be read (several lines entered at once).
    bool (*input_lines_waiting)();
    // Around the prompt's output: it goes where the session's input is.
    void (*prompt_begin)();
    void (*prompt_end)();
    // Commands the session posted (a menu's Clear or Off), run where a
    // typed system command would run.
    void (*run_posted_commands)();
};
extern reader_services exec_reader_services;

// ---- the error report ----
// Writes the report of error n; returns 1 when the caller should treat the
// error as a plain message (no failing line was shown, n below 1000).
int print_error_report(uint32_t n, int caret_adjust);
// The ⎕DM form (3 character vectors) of an error context record, with the
// signalled message of ⎕DMX record (the live one or a snapshot); counted.
pocket* build_diagnostic_message(pocket* context, uint32_t n, pocket* record);
// The name node of a definition (installed by the definitions code).
extern pocket* (*function_value_node_hook)(pocket* definition);
// The line of code holding position, appended to t without outer blanks
// (allocates nothing); false when there is none.
struct render_text;
bool render_code_line(render_text* t, word code, word names, uint64_t position, uint64_t line_hint);
// The innermost frame running a function (a defined function's or a dfn's);
// null when a session or immediate level comes first.
pocket* innermost_function_frame();

// ---- shared with the tokeniser and the evaluator ----
int tokenise_line();                                    // text in Rarg
void evaluator_reset_flags();
extern uint32_t running_flag;
extern uint8_t result_wanted;
extern word next_token_register;
extern word name_table_register;
// The code that hands a call's result in Rslt back to the walk: a call the
// statement end made (next token the line end) finishes the statement with
// its value; otherwise `otherwise`.
inline int returned_value_code(int otherwise = EXEC_RETURNED_CHECKED) {
    if (next_token_register != TK_EOL) return otherwise;
    next_token_register = 0;
    return EXEC_VALUE;
}
extern uint8_t line_state[24];
// One byte per token code 0-222: non-zero for a primitive or system function
// that accepts namespaces as array items.
extern const uint8_t token_attribute_table[223];

// The session loop body, called by the machine whenever it needs a line.
[[noreturn]] void session_loop(int flags);
[[noreturn]] void execute_new_line(int mode, int position);
int reset_line_state(int flag);
