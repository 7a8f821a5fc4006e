// The isolate bridge: names of a namespace that defines iSyntax whose values
// and calls come from the workspace's iEvaluate.
#pragma once
#include "pocket.h"
#include "names.h"

// The namespace (the current one by default) stands for an isolate, and no
// query is under way.
bool isolate_space(pocket* space = current_space());
// The node is a name of an isolate: its namespace stands for one and the
// name is not a function's local there.
bool isolate_name(pocket* node);
// iSyntax (which 1) or iEvaluate (0) of the current namespace, counted;
// DOMAIN ERROR when it is not a function there.
word isolate_support_function(int which);
// Asks iSyntax what the name is, as a task, and gives it its meaning once it
// answers: a function with arguments is the walk's next token; a value or a
// niladic function is asked of iEvaluate as a task. Either way the walk (or
// the dotted chain whose item the name is) takes it back through the machine:
// no return.
[[noreturn]] int isolate_syntax_query(pocket* symbol);
// The same for a name given as text (counted, taken over): the rest of a
// dotted chain that reaches into the isolate is one name of it.
[[noreturn]] int isolate_name_query(pocket* name);
// The call of an isolate's function object (external call kind 5): iEvaluate
// of its namespace answers as a task (no return).
void isolate_task_call();
// The frame of a task call under way, and its completion once iEvaluate has
// returned (the result in Rslt).
constexpr unsigned TASK_KIND = 0xDB;
void isolate_task_resume();
// Assignment of Rarg to a name of the isolate: iEvaluate is given
// (name 2 0 value); a function or other non-value is SYNTAX ERROR. When the
// caller set isolate_store_may_wait, the store waits on the state indicator
// (isolate_store_waiting is set) for the caller to finish with the line's
// registers and start it as a task; otherwise it is NONCE ERROR.
void isolate_invoke(pocket* symbol, bool function);
extern uint8_t isolate_store_may_wait, isolate_store_waiting;
// Starts the waiting store as a task (no return): the assignment's value
// (Rslt) is the line's when iEvaluate returns, or for an item of a name list
// the list goes on with its next name, or the modified assignment's frame on
// top goes on at its step.
enum { ISOLATE_STORE_LINE = 0, ISOLATE_STORE_ITEM = 1, ISOLATE_STORE_FRAME = 2 };
[[noreturn]] void isolate_store_start(int road);
// Sub-kind of an isolate's value held for an indexed or modified assignment.
constexpr unsigned PH_ISOLATE = 23;
bool is_isolate_value(word v);
// The current value of an isolate's name that is the target of an indexed or
// modified assignment: asked of the isolate once (SYNTAX ERROR unless iSyntax
// calls it a value) and held by the name until the assignment sends the new
// value. Not counted.
word isolate_target_value(pocket* node);
// The name an indexed (a reference) or modified target stands for when it is
// an isolate's name whose value has not been read; else nullptr.
pocket* isolate_unread_target(word target);
// Reads that value as a task (no return): the name holds it once iEvaluate
// returns, and the assignment (the arrow's registers, taken over) or the
// modified assignment's frame on top goes on.
[[noreturn]] void isolate_target_read(pocket* node, bool modify);
// The same for a selective target: once the name holds the value, the chain
// it ends takes its item again, or (in_chain false) the walk takes the
// name's positions where it read the name (no return).
[[noreturn]] void isolate_selection_read(pocket* node, bool in_chain);
// The walk's side of that: the positions of the selective target's name,
// given to the walk as the name's value (no return).
[[noreturn]] void selective_name_read(pocket* node);
// Drops a value held so (an assignment that failed midway left it).
void isolate_target_drop(pocket* node);
// An isolate value met where no task can start (a caller that needs the
// value at once): NONCE ERROR when a value is demanded, else left as it is.
void isolate_value_fetch(word* slot, int demand);
// Set once a name iSyntax is made (or a workspace is loaded): until then no
// namespace can stand for an isolate, and nothing is looked up.
extern bool isolate_names_made;
// Called for every new name of 7 characters.
void note_isolate_name(const void* text, unsigned type);
