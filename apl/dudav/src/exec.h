// Services of the top-level execution machine, the session line reader and the
// error report that the interpreter-control code calls.
#pragma once
#include <cstdint>
#include "error.h"
#include "pocket.h"

// Top-level state codes used across modules.
constexpr int STATE_EXECUTE_PREPARED = 1;
constexpr int STATE_BACK_TO_SESSION = 52;
constexpr int STATE_EXECUTE_NEW_LINE = 53;
constexpr int STATE_FIRST_ENTRY = 66;

// The machine: entered by long jumps with a state code; never returns.
[[noreturn]] void immediate_execute(int state_code);
extern fast_jmp_buf executor_resume;       // resume point of the running machine
[[noreturn]] void jump_to_top_level(int state_code);

// Reads the next session line into the code register (tokenised) and returns
// the state code with which it is to be executed.
int session_next_line(int kind1_frame, int continuation);
int print_error_report(uint32_t n, int token_pending);  // 1 when printed
int tokenise_line();                                    // text in Rarg
void evaluator_reset_flags();
extern uint32_t running_flag;
extern uint8_t result_wanted;
extern word next_token_register;
extern word name_table_register;
extern uint8_t line_state[24];
// One byte per token code 0-222: non-zero for a primitive or system function
// that accepts namespaces as array items.
extern const uint8_t token_attribute_table[223];

// The session loop body, called by the machine whenever it needs a line.
[[noreturn]] void session_loop(int flags);
[[noreturn]] void execute_new_line(int mode, int position);
int reset_line_state(int flag);
