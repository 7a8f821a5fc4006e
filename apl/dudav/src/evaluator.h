// The evaluator: the right-to-left walk over a line's tokens, stranding,
// function application through the handler tables, and name evaluation.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"
#include "tokens.h"

// ---- the evaluator flag block: 24 one-byte cells, each 0 or 1 ----
// The first nineteen travel with an APL thread as one integer (bit k is cell
// k), so their order is part of the saved-workspace format.
extern uint8_t evaluator_cells[24];
enum evaluator_cell : int {
    EC_RESULT_EXPECTED = 0,
    EC_RESULT_EXPECTED_SAVED = 1,
    EC_VALUE_IS_ITEM = 2,
    EC_LARG_IS_ITEM = 3,
    EC_ASSIGN_TARGET_PENDING = 4,
    EC_RESULT_OPTIONAL = 8,
    EC_STRAND_CONTEXT = 11,
    EC_TRACER_STEPPING = 12,
    EC_DEFERRED_TOUCHED = 14,
    EC_CLASS_SCRIPT = 16,
    EC_NESTED_DEFERRED = 18,
};
#define result_expected (evaluator_cells[EC_RESULT_EXPECTED])
#define result_expected_saved (evaluator_cells[EC_RESULT_EXPECTED_SAVED])
#define value_is_item (evaluator_cells[EC_VALUE_IS_ITEM])
#define larg_is_item (evaluator_cells[EC_LARG_IS_ITEM])
#define assign_target_pending (evaluator_cells[EC_ASSIGN_TARGET_PENDING])
#define result_optional (evaluator_cells[EC_RESULT_OPTIONAL])
#define strand_context (evaluator_cells[EC_STRAND_CONTEXT])
#define tracer_stepping (evaluator_cells[EC_TRACER_STEPPING])
uint32_t evaluator_flags_pack();
void evaluator_flags_unpack(uint32_t bits);
void evaluator_reset_flags();

// Non-zero while the statement being finished produced a function (set by
// the statement end of the machine).
extern uint8_t function_statement;
// Futures, isolates and properties: off in a workspace that holds none.
extern word deferred_values_enabled;
// Machine flags that the assignment driver reads: the value of the
// expression is used further left; a function or operator stands right of
// the arrow (1, 2); deferred items of an assigned value are to be forced.
extern uint8_t value_wanted_flag, function_value_flag, deferred_items_flag;
// The statement just ended assigned a function (f←{⍵}): its value is the
// assignment's, not a function for ⍎ to hand on.
extern uint8_t function_assigned_flag;
// The axis given to the pending function by [ ]: a counted value or 0.
extern word axis_register;

// ---- step results ----
enum step_result : int { STEP_NONE = 0, STEP_VALUE = 1, STEP_FUNCTION = 2, STEP_MONADIC_OP = 4, STEP_DYADIC_OP = 5 };

// ---- the walk ----
// The cursor is code_register.cursor: the address of the next token byte to
// read in the token vector of code_register.pocket. The line's names and
// constants are in name_table_register (entry k is pocket word k + 3).
void eval_statement_start();
// Handles the step result given, then reads tokens until a statement end
// (⋄, : or the line start); returns 103 with next_token_register 103.
int eval_walk(int step);
// [next] after a call: the result becomes the right argument and the
// function just read becomes the pending one.
void eval_next_after_call();
// Set when the walk stopped at a statement end, until it walks again: the
// pending function is then applied by the statement end, and the value of an
// assignment applied there is not wanted.
extern uint8_t statement_end_reached;
// Whether a function whose result is shy makes it: the walk goes on to the
// left of the call, the statement's value is asked for, or the statement ends
// a ⍎ text whose caller uses the value.
bool shy_result_wanted();
// The last clause alone: the statement ends a ⍎ text whose caller uses the value.
bool execute_wants_shy_result();
void finish_pending();
// An error raised while a function runs is reported under that function:
// apply_function moves the cursor beside the function's token for the call
// (function_token_offset: the byte below it, from the token vector's start;
// 0 unknown) and puts it back after. walk_cursor_restore puts it back where a
// handler left through the machine; walk_cursor is the walk's position
// meanwhile.
extern word function_token_offset;
void cursor_to_function();
// Inline: the walk calls it at every function, and the cursor is seldom moved.
extern uint8_t walk_cursor_moved;
void walk_cursor_put_back();
inline void walk_cursor_restore() {
    if (walk_cursor_moved) walk_cursor_put_back();
}
const uint8_t* walk_cursor();
// The walk's place beside the function (four words, offsets), kept across
// APL code that runs lines of its own.
void walk_place_save(word* four);
void walk_place_restore(const word* four);
// The walk's cursor as an offset from the token vector's start, as
// function_token_offset counts.
word walk_cursor_offset();
// Statement list of a line with diamonds (a class-6 frame, kind 0): word 4
// the statement count, word 5 the index of the running statement, words 6 on
// the offsets from the token vector's start of each statement's last token
// byte, leftmost statement first. Returns 1 when the cursor now stands at the
// next statement, 0 when the list ended (the frame is then popped).
int statement_list_step();
// The walk has jumped to the last separator of another line (the line that
// closes a dfn opened earlier): the statement list now holds that line's
// statements, its first (the rest of the jumping statement) running.
void statement_list_restart();
// 1 when the byte at the cursor ends a statement (⋄, :, line start) or the
// line.
bool token_ends_statement(const uint8_t* cursor);
// A function name in an assignment's target that is applied, not assigned.
bool applied_function_name(pocket* node, const uint8_t* left);

// ---- stranding ----
void strand_join(int left_is_item, int right_is_item, int lookahead);
// Where the positions of the code the walk reads count from (a function
// body's record, else the token vector's data), and its first token byte
// (after a line's header, or a body's line table): no look-ahead goes
// further left.
uint8_t* parse_token_base();
uint8_t* parse_line_first_token();

// ---- function application ----
int apply_function(int forced);
void force_deferred_value(word* slot, int use, int code, int context);
uint8_t deferred_use_mask(unsigned code);
[[noreturn]] void call_function_object();

// ---- names ----
int evaluate_name(pocket* symbol, int allow_path, int not_call);
pocket* variable_value(pocket* symbol);   // counted for the caller
void parse_is_assign_token();
pocket* relookup_symbol(pocket* symbol);
void result_before_niladic();

// ---- handler tables and fillers ----
[[noreturn]] void handler_value_error();
[[noreturn]] void handler_internal_error();
[[noreturn]] void handler_needs_left();
[[noreturn]] void handler_no_left();
[[noreturn]] void handler_nonce_error();
[[noreturn]] void handler_syntax_error();
void conjugate();
const char16_t* token_name(unsigned code);
extern const char16_t token_glyph_table[112];
struct token_class_row { int32_t operand_class, product_left, dotted_item; };
extern token_class_row token_class_table[256];  // filled before main
// The migration level ⎕ML of the current namespace, read at each call.
int current_migration_level();

// With a function in PFUNCTION: 1 when it ends in a form that must be wrapped
// before an arrow (code 0, or the slash family or ← with nothing left of it).
int parse_peek_token();
// The machine's check that a function left a result where one is expected.
void result_check();
