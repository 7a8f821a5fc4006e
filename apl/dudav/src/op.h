// Operators: derived functions as token pockets, operator frames on the state
// indicator, the resumption protocol every operator body follows, and the
// services the bodies share.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"

// ---- token pockets ----
// A six-word pocket of kind 9. Words 3 (left link), 4 (code) and 5 (right
// link) each hold a small value below 512 (a token code, never counted) or a
// counted reference to a pocket.
//   derived function   word 4 the operator code, word 3 the left operand,
//                      word 5 the right operand (0 for a monadic operator)
//   wrapper            word 4 0, word 3 the function
//   train              word 4 the middle tine, TP_TRAIN_FLAG set
//   function with axis word 4 98, word 3 the function, word 5 the axis value
//   namespace binding  word 4 69, word 3 the function, word 5 the namespace
constexpr int TP_LEFT = 3, TP_CODE = 4, TP_RIGHT = 5;
constexpr uint64_t TP_TRAIN_FLAG = 0x40, TP_CLOSED_FLAG = 0x80;
// Set when the function ran with every operand down its left chain bound: a
// run of it (an operator's body calling it again) need not look for a
// missing one. A copy, made to change the chain, does not keep it.
constexpr uint64_t TP_BOUND_FLAG = 0x20;
constexpr word SMALL_CODE_LIMIT = 512;
// Codes of the top of the small range that only the interpreter's own frames
// carry (the search and variant operators excepted): never a derived function's.
inline bool internal_operator_code(word c) { return c >= 240 && c <= 255 && (c < 249 || c > 252); }

inline bool is_token_pocket(word w) {
    return w >= SMALL_CODE_LIMIT && pocket_kind_of(as_pocket(w)) == KIND_TOKEN_POCKET;
}
inline word& tp_word(word w, int i) { return pword(as_pocket(w), i); }
inline word counted_word(word v) { if (is_pocket_word(v)) add_ref(as_pocket(v)); return v; }
// The operator code of a function value: its own code when small, word 4 of a
// token pocket, else 0.
inline word function_code(word f) {
    if (f < SMALL_CODE_LIMIT) return f;
    return is_token_pocket(f) ? tp_word(f, TP_CODE) : 0;
}

pocket* token_pocket_new(word code);       // count 1, links 0
pocket* token_pocket_new_from(word* slot); // word 4 takes over the slot's value (slot emptied)
// A namespace (reference) in the slot becomes a nested scalar holding it, so
// it travels as an item (each, outer product).
void enclose_space_ref(word* slot);
// Makes the token pocket in the slot unshared (a copy whose links are counted
// again) before it is changed.
void token_pocket_unshare(word* slot);
// q (new, empty) becomes a copy of the shared token pocket p, whose count the
// copy takes one from.
void token_pocket_take_copy(pocket* q, pocket* p);

// ---- operator frames ----
// Class 5, kind = the operator's code. Word 4 n, words 5..4+n reference
// slots (counted, released with the frame), then plain words. Slot 1 holds
// the derived function by convention. The frame MOVES when the heap
// compacts: re-read it with si_top() after anything that may allocate.
pocket* operator_frame_push(unsigned kind, unsigned ref_slots, unsigned plain_words);
inline word& of_ref(pocket* f, unsigned i) { return pword(f, 4 + i); }          // i from 1
inline word& of_plain(pocket* f, unsigned j) { return pword(f, 5 + pword(f, 4) + j); }  // j from 0
// Unlinks the top frame and releases it with its slots.
void operator_frame_pop();
// The top frame, which must be an operator frame of the given kind (system
// error otherwise: a resumption reached the wrong body).
pocket* operator_frame_top(unsigned kind);

// The ⎕DQ frame's kind, also the operator code under which its callbacks
// run: when one returns the loop resumes through the GUI's service.
constexpr unsigned DQ_CALLBACK_KIND = 6;
// ⎕SR's frame: beside ⎕SR's own code (141), which is the kind the releaser
// reads as a namespace's record.
constexpr unsigned SR_FRAME_KIND = 140;

// ---- resumption ----
// flag 0: first application of the derived function in PFUNCTION, whose word
// 4 is code (arguments in Larg/Rarg). flag 1: continue the frame on top whose
// kind is code; the value of the inner call is in Rslt. With flag 1 it ends by
// jumping to the machine with code 8; with flag 0 it returns when the body is
// done (result in Rslt, Larg/Rarg/PFUNCTION released and cleared) or hands
// over to the machine.
//
// A body applies an inner function like this: PFUNCTION := function (counted),
// Larg/Rarg := arguments (counted), record the next step in the frame, call
// apply_function(0); the inner value is then in Rslt. A primitive returns at
// once; a defined function or dfn leaves through the machine, which calls
// operator_resume(1, kind) when its value is ready, so the code after each
// call must also be the resumption entry of that step. No body keeps state in
// C++ locals across apply_function.
//
// result_expected (evaluator cell 0) is the operators' "result wanted" flag:
// a body keeps the caller's setting in its frame, sets it to 1 before inner
// calls whose value it needs, and restores it before the last one.
void operator_resume(int flag, unsigned code);

// Bodies dispatched by operator_resume. Owners: reduction, scan, each, dot.
void reduce_apply(int resuming, unsigned code, int axis);  // 64 65; axis -1: register/default
void scan_apply(int resuming, unsigned code, int axis);    // 66 67
void each_apply(int resuming);                              // 71
void dot_apply(int resuming);                               // 68
void train_apply(int resuming);                             // trains (frame kind 210)
// ⍺ (?⍴) ⍵ for a scalar ⍵ above 0: 1 when done (Larg and Rarg released).
int random_fill_train(word train);
void power_apply(int resuming);                             // 72
void compose_apply(int resuming);                           // 56
void commute_apply(int resuming);                           // 74
// Function with axis (code 98): puts the axis in the register and applies
// the function.
void axis_apply(int resuming);
// The rank operator f⍤k (code 85).
void rank_apply(int resuming);
// The key operator f⌸ (code 89).
void key_apply(int resuming);
// X∘⍳ and its kin (codes 281, 287-291): monadic; the bound argument (word 3)
// meets the right argument in the search primitive.
void bound_search_apply(unsigned code);
// The I-beam dispatcher (code 75): the left operand is the I-beam number.
void ibeam_apply(int resuming);
// A derived function run through a namespace binding (code 69) has its
// value: the binding's frame and the space frame beneath it go, the
// namespace comes back (dotted.cpp).
void space_bound_finish();

// ---- shared services ----
// 0 when the operand is a function, 1 when it is a value (SYNTAX ERROR when
// missing). Namespace bindings are followed to their function.
int operand_is_value(word value, int strict);
// release_only 1: releases Larg, PFUNCTION, Rarg. 0: takes the nested result
// from reference slot 2 of the top frame, pops the frame and finishes the
// result (prototype of an empty one, simplification, missing items).
void operator_finish(int release_only);
// One round of an item-by-item loop kept in the top operator frame of
// `code` (reference 2 the nested result, 3 the right and 4 the left argument
// or 0; plain words `index` and `count`): when `returned`, stores the value
// of the call just made (none leaves the slot empty) and moves on; then loads
// Larg and Rarg with the next items. Returns their index, or -1 when every
// item is done.
int64_t item_loop_next(unsigned code, int returned, unsigned index, unsigned count);
// The shape of an item-by-item result into the result accessor: the
// arguments' conformed shape (dyadic), or the right argument's.
void each_result_shape(bool dyadic);
// Calls the left operand of the derived function in the frame's first
// reference on Larg/Rarg (one more reference to it in PFUNCTION).
void apply_frame_operand(pocket* frame);
// A nested result of the result accessor's shape, a frame of the kind with
// `words` words after the header, the first `refs` of them reference slots;
// slots 1-4 take PFUNCTION, the result, Rarg and Larg.
void operator_result_begin(unsigned kind, unsigned words, unsigned refs);
void operator_empty_prototype();
// An operator whose result is empty runs its operand once, on its arguments'
// prototypes. An instance's prototype, its class's marker, becomes one new
// instance first, whose constructor may run through the machine: the frame's
// plain word `state` then says which argument was being made when the frame
// resumes (`resumed`). Returns with the items standing alone in reference
// slots 3 (right) and 4 (left) and the state word cleared.
constexpr word EMPTY_MAKING_RIGHT = 16, EMPTY_MAKING_LEFT = 17;
inline bool empty_items_making(word state) { return state == EMPTY_MAKING_RIGHT || state == EMPTY_MAKING_LEFT; }
void empty_operand_items(unsigned code, unsigned state, bool resumed);
// The result of a reduction over an empty axis (result shape already in the
// result accessor); releases Larg, PFUNCTION, Rarg.
void reduction_identity_result(word operand);
// The machine's apply path for a token pocket with its arguments.
int apply_derived_function();
// Operator frames use operator_frame_push, never push_slots_frame: the push
// keeps the walk's next token aside while the body runs.

// ---- module routines ----
// Exact sum of a simple vector into a 16-byte cell; returns the element type
// written (ET_INT32, ET_FLOAT64, ET_CMPX, ET_DECF_DPD) or 0 when not summed.
unsigned vector_sum(unsigned type, uint64_t count, const void* first, void* cell16);
uint32_t axis_mask(unsigned count, const uint32_t* axes);   // INDEX ERROR on a repeat
// The reduction (code 64) and scan (code 66) bodies along a given axis
// (origin 0); the scan takes its argument (counted) into Rarg.
void reduce_along_axis(unsigned axis);
void scan_along_axis(unsigned axis, word argument);
// Rslt, when a simple numeric array, becomes int64 and is marked so that
// nothing narrows it again (the stores of modified and indexed assignment).
void result_to_int64();

// ---- dyadic scalar function with axis ----
// A f[k] B: extends the lower-rank argument along the axes k of the other,
// then the ordinary driver. axes null: the axes come from the axis register.
void scalar_axis_apply(unsigned count, const uint32_t* axes);

// ---- binding (the walk's operator steps) ----
int bind_dyadic_operator();
// Wraps the left (which 0) or right (which 1) operand of the token pocket in
// a namespace binding (code 69): the left one in the current namespace, the
// right one in the namespace the walk came from. Primitives that read no
// system variable, bindings and empty slots are left alone. Allocates:
// returns the pocket's new address.
pocket* bind_to_namespace(pocket* p, int which);
int is_function_operand_word(word f);   // a function, not empty and not a value
// A namespace dot whose left item (ending at the byte given) is a dfn or the
// name of a function is the dot of a product: plus.{⍺×⍵}.
bool dot_follows_function(const uint8_t* item_end);
int needs_left_operand();
// Marks PFUNCTION's chain bound (TP_BOUND_FLAG) once needs_left_operand found
// nothing missing, unless its end is a glyph whose role the context decides.
void mark_chain_bound();
// Whether the pending chain still waits for its left operand (no change made).
bool chain_awaits_operand();
// How many open pockets of the walk's chain lie above the function a dyadic
// operator read now takes as its right operand (the chain's shared pockets
// are copied first, so the slot can change).
unsigned dyadic_operand_depth();
[[noreturn]] void complete_derived();
int function_needs_operand(word f);
[[noreturn]] void function_without_argument();
void make_atop(word f, word g);
void make_fork();
// Monadic handlers of / ⌿ \ ⍀ and [ : with a function on the left they are
// operators.
void slash_operator_handler();
void axis_operator_handler();
