// Auxiliary processors: programs started by name ⎕CMD args (or ⎕SH) that
// offer functions to the workspace and serve their calls over the task
// channel; the external function objects that stand for such functions.
#pragma once
#include <cstdint>
#include "pocket.h"

// Token code of an external function object (a closed token pocket): word 3
// the processor's record (counted), word 5 a nested pair of the function's
// name and its numbers (identifier low and high half, class word, call kind).
constexpr unsigned EXTFN_CODE = 232;

// Class word bits that the processor gives each function.
constexpr uint32_t APF_RIGHT = 0x04, APF_LEFT = 0x08, APF_RESULT = 0x20;

// Call kinds of external function objects.
enum external_call_kind : uint32_t { ECK_AUX_PROCESSOR = 0, ECK_NATIVE = 1, ECK_COM = 2, ECK_GUI = 3,
                                     ECK_DOTNET = 4, ECK_TASK = 5 };

// name ⎕CMD args, name ⎕SH args: starts the processor and binds its
// functions in the current namespace.
void quad_cmd_dyadic();
// The call of a COM member used as a function (kind 2), installed by the COM
// module: arguments and result in the registers.
extern void (*com_member_call_hook)();
// The call of a GUI object's method used as a function (kind 3), installed
// by the GUI module: arguments and result in the registers.
extern void (*gui_member_call_hook)();
// The owner an external function object was made with (not counted).
word external_function_owner(pocket* f);
// Calls the external function object in the function register with the
// argument registers by its call kind, checks the array it returned, and
// releases the registers as an operator body does (operator_resume).
void external_call_dispatch();
// A new external function object (count 1): owner (the processor's record,
// an isolate's namespace) and name are not taken over.
pocket* external_function_new(word owner, word name, uint64_t id, uint64_t cls, uint32_t kind);
// A new external function object (count 1) sharing the name and numbers
// record of another (info, as external_function_info gives it), for callers
// that make the same function again and again; owner is not taken over.
pocket* external_function_from_info(word owner, word info);
// The record of an external function object's name and numbers (not counted).
word external_function_info(pocket* f);
// Its class word, its call kind (external_call_kind) and its name.
uint32_t external_function_class(pocket* f);
uint32_t external_function_kind(pocket* f);
word external_function_name(pocket* f);
// The id it was made with.
uint64_t external_function_id(pocket* f);
// The call of an auxiliary-processor function (kind 0): the result in Rslt.
void ap_call();
// The display form of an external function object: its name.
pocket* external_function_display(pocket* f);
// Whether the value is an external function object.
bool is_external_function(word v);
// Whether it is a member of an outside object: it runs no APL code in the
// namespace it was found in, so no call needs that namespace current.
bool is_outside_member_function(word v);
// Ends every processor (the workspace is cleared or the interpreter ends).
void ap_release_all();
// The number of processors running.
int ap_running_count();
// Whether a class word is one a processor may give (the rule its table is
// checked by).
bool ap_class_word_valid(uint64_t cls);
