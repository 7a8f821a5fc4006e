// Calls of APL functions from C code that must regain control when the
// function has returned: the wrapper frames and run_now_protected.
#pragma once
#include "error.h"
#include "pocket.h"
#include "root.h"

// The wrapper code of a function run from C.
constexpr unsigned WRAP_RUN_FROM_C = 19;
// Callers of run_now_protected, each with a recovery point of its own.
enum wrap_caller : unsigned {
    CALLER_OLE_EVENT = 19,
    CALLER_GUI_EVENT = 24,
    CALLER_BRIDGE = 57,
    CALLER_NATIVE_CALLBACK = 65,
    CALLER_THREAD = 73,
    CALLER_FUTURE = 1,     // a thread whose result and failure go to its future
    CALLER_CALL_IN = 55,   // a script's statements fixed through the machine
    CALLER_RUN_BY_NAME = 56,  // I-beam 800: a function run by name
    CALLER_SEARCH = 249,   // transformation functions of ⎕R and ⎕S
};

// Stores the derived function in PFUNCTION into reference slot 1 of the top
// frame and calls function (counted, taken over) with the arguments in place.
void wrapped_call_start(word function);
// Operator body for wrapper code 19: calls the wrapped function, then jumps
// back to the C caller named by the frame.
void return_to_caller(int resuming);
// Runs the function in PFUNCTION (taken over) on the arguments in Larg/Rarg
// and returns when it has finished: 0 with its value in Rslt, or the number
// of an error the function did not trap, the state indicator cut back to
// where it stood. caller is one of wrap_caller. With suspend_on_error, an
// error that leaves a suspended function above the call keeps its frames and
// goes to the session, as at the top level; the call regains control when
// that function finally returns, or with the error once nothing is suspended.
int run_now_protected(unsigned caller, bool suspend_on_error = false);
// Counts the runs of APL code from C: code that holds places in the workspace
// across a call into other code sees whether APL code ran meanwhile.
extern uint64_t protected_runs;
// The same for a caller outside the interpreter that waits for the call (a
// native library's callback, for instance). An error the function does not
// trap, or an abandon, returns to the caller at once in a process without an
// interactive session (a run-time program, or one reading a script), or when the call's own frame or a ⎕DQ frame is then on
// top of the state indicator; otherwise it suspends in the session, which is
// shown, and the caller waits until the state indicator is cut back to the
// call and the interpreter aborts again (every abort during the call comes
// here). Nested calls each return to their own caller. kept_wrapper and
// kept_frame, when given, are places the compactor updates where the caller
// keeps the wrapper of its function and the call's emptied frame for its
// next call of the same function.
int run_now_guarded_call(unsigned caller, word* kept_wrapper = nullptr, word* kept_frame = nullptr);
// A caller that makes guarded calls one after another from one place (a
// library calling back for each element it handles) keeps its calling line
// once for all of them, and each call puts the registers back to it. The
// record lives on the caller's C stack and owns nothing to destroy: the line
// is held by temporaries nodes, below each call's mark.
constexpr int GUARDED_LINE_REGS = 7;
struct guarded_line {
    temps_node nodes[3 + GUARDED_LINE_REGS];
    temps_node* below;
    word held[3 + GUARDED_LINE_REGS];
    word cursor[1 + GUARDED_LINE_REGS];
    word accessor[GUARDED_LINE_REGS];
    uint8_t cells[24];
    uint8_t flags[5];
    // the machine's own resume points, which each call's executor sets
    fast_jmp_buf resume;
    jmp_buf top;
};
void guarded_line_keep(guarded_line* line);
void guarded_line_restore(guarded_line* line);
int run_now_guarded_call_kept(unsigned caller, guarded_line* line, word* kept_wrapper, word* kept_frame);
// 1 when f is the frame of a call made by run_now_guarded_call: cutting back
// to the most recent suspension stops there, so the abort that follows
// returns to the waiting caller.
bool frame_is_waiting_call(pocket* f);
// 1 when the frame is that of a call from outside (a wrapped call).
int is_outside_call_frame(const pocket* frame);
// 1 when f is the return frame of a call whose C caller waits below it for
// the result or the error: every wrapped call but an APL thread's start,
// whose own boundary frame lies just below, and a script fixed through the
// machine, whose error ends the line that called it.
bool frame_is_call_from_c(pocket* f);
// Makes sure the session can be seen, for a session that may be hidden.
extern void (*session_show_hook)();   // unset: the terminal's session is always shown
// Turns the COM message filter off (0) or back on (a state it answered
// before) and answers the state it replaced; filled by the COM module. APL
// code runs with the filter off while any call from outside is running.
extern uintptr_t (*message_filter_set_hook)(uintptr_t state);
void session_show();
// A transformation function of ⎕R or ⎕S, or a function run by name, is
// ordinary code of the line that called it: an error it does not trap itself
// goes back, unreported, to that call, which signals it again where traps
// around the call can see it. 1 when f is the return frame of such a call.
bool frame_hands_error_back(pocket* f);
// 1 when the innermost protected call is one whose errors are not reported.
bool protected_call_is_quiet();

// The protected calls in progress belong to the APL thread that made them: a
// thread switch takes them (leaving none) and puts them back, together with
// the top-level abort hook and the temporaries' base mark they installed.
struct wrapcall_state {
    void* innermost;
    void* abort_hook;
    void* temps_base_mark;
};
wrapcall_state wrapcall_state_take();
void wrapcall_state_put(const wrapcall_state& s);
