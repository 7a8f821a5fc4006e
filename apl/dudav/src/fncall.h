// Defined functions at run time: calling, the line loop, return and branch;
// localisation of header names; control structures; the SI walkers and listing.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"

// ---- call, line loop, return, branch ----
// Modes: 0 call the function in PFUNCTION (arguments in Larg/Rarg); 1 a line
// finished; 2 a branch set the line; 3 re-run the current line; 4 resume after
// a branch into a suspended function; 5 continue from the tracer; 6 a
// deferred value was forced; 7 the line's value was consumed. Never returns.
[[noreturn]] void call_defined_function(int mode);
// A niladic call's start: the caller's registers wait in a new evaluation
// frame and the function (counted anew) stands in PFUNCTION.
void push_niladic_call(pocket* function);
// A call's function-valued result waits in register slot 5 until it is
// delivered: it becomes the next function the walk applies. Never returns.
constexpr int REG_FUNCTION_RESULT = 5;
#define function_result_register (reg(REG_FUNCTION_RESULT))
[[noreturn]] void deliver_function_result();
// Walking down to the session base: true when the nearest function level is
// a suspended defined function or a suspended dfn.
bool nearest_level_suspended();
// ⎕ evaluated input. 0: an evaluation and an input frame (context kind 3)
// go on the SI above the asking expression and the machine goes back to the
// session, which reads the input line with the ⎕: prompt. 1: the input line
// has ended: its frames go and its value is handed to the asking expression
// (SYNTAX ERROR for a function, VALUE ERROR when a value is wanted and there
// is none). Never returns.
[[noreturn]] void quad_input(int mode);
// Rslt: the lines of the function in Rarg at which it can stop (int16): 0,
// then each line that is neither empty nor only a comment (line 1, lines with
// a stop, trace or monitor mark and the last line always), ending with the
// last line.
void stoppable_lines();
// Replaces the session's flag word that protected call-outs set for their
// duration and returns the old value. The session keeps the word when it has
// installed the hook; without a session a word of our own stands in.
uint32_t swap_session_flag(uint32_t value);
extern uint32_t (*session_flag_swap_hook)(uint32_t value);
// The → primitive: the target in Rarg. Returns only for an empty target (no
// branch: the next statement runs).
void branch_to_line();
// The function record of a name's value, when it is a defined function.
pocket* defined_function_of(word value);
// Evaluates a name whose value is a defined function: a niladic one is run now
// (its result comes back as a value), any other becomes the next function.
int defined_function_name(pocket* function);
void check_valence(uint32_t header_flags);
// Set by the name.Member road as it calls a niladic method: how far right of
// the walk's place a chain reading would stand during the call (the chain's
// end), where a missing result is reported. The call consumes it at once.
extern uint8_t member_call_span;
// Set by a continuation that calls a defined function itself, no walk
// reading its token (a field's trigger): the call, niladic too, comes back
// to the continuation on top of the state indicator.
extern uint8_t continuation_call;
// The top frame's function takes code_register (the cursor at its current
// line, none before the first line or past the last) and
// name_table_register back from the frame.
void restore_code_position();
// The namespace and current object saved in a context frame become current
// again: a suspended function resumes where it ran, whatever the session did.
void resume_frame_space(pocket* frame);
// Installs the machine's services of this module (idempotent).
void fncall_install();
// Line of a function frame: the line that holds the code offset (1-origin
// lines of the body, 0 for the header or when unknown).
int64_t table_binary_search(pocket* body, uint64_t offset);

// ---- localisation ----
// Pushes the class-4 frame of a call and gives the header names their call
// values: locals and result without value, labels their line numbers, the
// arguments from Larg and Rarg (moved). The frame is linked before it is
// filled and its empty entries are skipped by the restore, so an error half
// way leaves every other name untouched.
void localise_by_header(pocket* function);
// The template of a function (an unlinked class-4 frame: node, label value,
// entry type 0 local, 1 label, 2 left argument, 3 right argument or one of
// its names, 7 result name, 15 system variable), built when it is fixed;
// nullptr for an operator or an invalid header. Counted.
pocket* localisation_frame_new(pocket* function);
pocket* function_template(pocket* function);   // word 9 of the record, or nullptr
bool template_type_known(uint64_t type);       // an entry type the templates are made with
// The call's localisation from the template of the function in PFUNCTION.
void localise_from_template();
// type 3 right-argument names, 7 result names: how many in a name list, -1
// for a single name, 0 for none.
int64_t count_class_members(pocket* function, unsigned type);
// The per-name step: entry k of the frame on top takes node's current value
// and state; the node takes value (moved in) and class.
void rebind_local_name(uint64_t k, pocket* node, word value, unsigned cls);
unsigned value_name_class(word value);
unsigned argument_name_class(word value);
// Word 0 of entry k of a localisation frame (three words each): the node
// (counted), the value it hides, and that value's state: the name class in
// the low bits and the node's localised and bit-30 marks as they were.
word* local_entry(pocket* frame, uint64_t k);
// An unlinked localisation frame of n empty entries, counted.
pocket* locals_frame_new(uint64_t n);
constexpr uint64_t LOCAL_STATE_CLASS_MASK = 0xF;
constexpr uint64_t LOCAL_STATE_LOCALISED = 1ull << 30;
constexpr uint64_t LOCAL_STATE_ATTR30 = 1ull << 31;
// The cell that holds a name's value (a system variable's slot, else the
// node's own); the state an entry saves for it; putting a saved state back.
word* local_value_cell(pocket* node);
uint64_t local_state_of(pocket* node);
void local_state_restore(pocket* node, uint64_t state);
// ⎕CS inside a function moves entry k's name to target (see localise.cpp).
word move_local_entry(pocket* frame, uint64_t k, pocket* target);
void move_local_slot(pocket* frame, uint64_t k, word* old_slot, word* new_slot);
// Pop of the localisation frame on top (installed as the SI's hook).
void release_localisation_frame();
// Workspace commands see global values between direction 0 and direction 1
// (localise_swap.cpp). A localised system variable of a namespace's block is
// exchanged in the block in force where its frame ran (in an instance, the
// block of its function's level). With block_only, only those are: the
// others are the running workspace's own.
void si_swap_localised_values(int direction, bool block_only = false);
// The holder of the block in force in an instance at the level of fn, or
// with no function at that of the pending class object (set by the class
// levels; nullptr for a space without levels).
extern word* (*instance_level_block_hook)(pocket* space, word fn, word object);
// The class levels told of a call in an instance (phase 0 before its names
// are localised, 1 once its frame is pushed).
extern void (*oo_call_level_hook)(pocket* fn, int phase);

// ---- control structures ----
// The keyword token whose code byte is at position (from pw of the code).
[[noreturn]] void ctl_jump(uint64_t position, int after);
void ctl_execute(unsigned code, uint64_t link, unsigned depth, uint64_t position);
int ctl_condition();
pocket* ctl_pop_to_depth(int64_t depth);
// The running function's frame (class 3, kind 9), or nullptr.
pocket* ctl_function_frame();
// Set before a jump whose target line's closing clause-end keyword is to be
// passed over, so that the :ElseIf or :Case expression on it is evaluated.
extern int ctl_skip_clause_end;
// Set by a jump into a line with diamonds: 1 + the index of the statement of
// the target line that runs first (0: no such jump).
extern uint64_t ctl_start_statement;
// The line a jump to the keyword at position lands on (after: the statement
// after the keyword's); on a line with diamonds also 1 + the index of the
// statement it lands on, else 0.
int64_t jump_landing(pocket* body, uint64_t position, int after, uint64_t* statement);
// Structure records: class-5 records of this kind hang from the running
// function frame's word 4, newest first, linked through their link words.
constexpr unsigned MK_STRUCTURE = 0xC4;
enum structure_slot : int { SR_VALUE = 0, SR_NAMES = 1, SR_DEPTH = 2, SR_OPENER = 3, SR_INDEX = 4, SR_COUNT = 5 };
pocket* ctl_push_record(unsigned depth, unsigned opener, word* value_slot);
// Drops the innermost structure record; leaving a :With makes the namespace
// that was current before it current again.
void pop_frame_restore_space();
// A branch of the running function to line: the :With blocks it leaves end
// as :EndWith ends them, the namespace before each current again.
void ctl_branch_leaves(int64_t line);
// The object current now (root slot 47) becomes the one the innermost
// defined function's frame resumes with; :EndWith calls it after restoring.
void note_function_instance();
// Rarg := the value kept in the innermost structure record of a function's
// frame (given, or under the given temporary frame), counted; empty when none.
void ctl_frame_value(pocket* frame);
// Keyword fields of the running function's code.
unsigned kw_code(uint64_t position);
uint64_t kw_link(uint64_t position);
unsigned kw_depth(uint64_t position);
[[noreturn]] void ctl_exit(uint64_t position);
// Loop actions (ctrlloop).
void ctl_in(uint64_t position, int each);
// :InEach (ctrl_ineach): the record over several arrays, and the item of step
// i into *out (empty): a vector of every array's element i.
void ctl_in_each(uint64_t position);
void ctl_in_each_item(word* out, pocket* values, uint64_t i);
void ctl_for_step(uint64_t position, unsigned depth);
void ctl_end_for(uint64_t position, unsigned depth);
void ctl_continue(uint64_t position);
void ctl_leave(uint64_t position);
void ctl_with(uint64_t position, unsigned depth);
void ctl_end_with(unsigned depth);
void ctl_hold(uint64_t position, unsigned depth);
void ctl_end_hold(unsigned depth);
// :Disposable keeps its .NET objects in its record; they are disposed when
// the block ends, is left or is cut back.
void ctl_disposable(unsigned depth);
void ctl_end_disposable(unsigned depth);
constexpr unsigned CTL_DISPOSABLE = 66;
// Whether a value holds only .NET objects that can be disposed (filled by
// the bridge's module; without it nothing can).
extern bool (*net_check_disposable_hook)(word value);

// ---- SI walkers ----
// A level as the walker hands it to a callback: the code it runs, the name
// table, the position (an offset from the code pocket, NO_CURSOR none), the
// namespace current there, and whether it is a suspended function's level.
struct si_level {
    word code, names, cursor, space, next_token;
    uint8_t line_state[24];
    int suspended;
    pocket* frame;   // the level's frame (held while the callback runs)
};
// A callback returns 0 to stop the walk.
using si_level_fn = int (*)(si_level* level, void* user);
using si_frame_fn = int (*)(pocket* frame, void* user);
// Levels from the top: defined functions, dfns, threads. 1 when stopped.
int si_walk(si_level_fn function_level, si_level_fn dfn_level, si_level_fn thread_level, void* user);
extern pocket* si_walk_cursor;   // the frame being visited
int64_t level_line_number(const si_level* level);
void collect_si_entries(int64_t limit);   // ⎕LC into Rslt
void si_names();                          // ⎕SI into Rslt
void si_levels_vector();                  // ⎕XSI into Rslt
int si_listed_count();                    // the levels )SI lists
void si_namespaces(int form);             // ⎕NSI (0) or ⎕RSI (1) into Rslt
void si_stack();                          // ⎕STACK into Rslt
void quad_state();                        // ⎕STATE: Rarg -> Rslt

// ---- SI listing ----
void si_list(int with_locals);
