// The structural primitives' shared frame (prototypes, fills, enclosure,
// normal form), shape, reshape and tally, the index generator and the
// assignment driver. Every routine works on the interpreter registers.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"

// ---- prototypes and fills ----
// How a class marker met in a fill is treated: 0 refused (internal callers),
// 1 kept, 2 instantiated (the parser's handlers).
enum prototype_mode : int { PROTO_REFUSE = 0, PROTO_KEEP = 1, PROTO_INSTANTIATE = 2 };

// Rarg -> its prototype in Rslt; 1 when a class marker was made. Rarg stays
// set unless it was its own prototype (then it moved into Rslt).
int array_prototype();
// Monadic ⊂ (no axis): Rarg -> its enclosure in Rslt; Rarg consumed.
void enclose_array();
// Rarg -> the fill for positions no item supplies, in Rslt (the prototype
// itself when a simple scalar, a namespace as a nested scalar, else its
// enclosure); Rarg consumed. Returns the class-marker flag.
int fill_element();
// After a result was filled with prototypes: mode 0 refuses a marker, 1
// keeps it, 2 instantiates it (releasing Larg, Rarg and scratch slot 5).
void prototype_finish(int flag, int mode);
// The class markers in Rslt become one new instance, as a primitive hands
// out its fill; nothing happens when there are none. The constructor may
// leave through the machine, which then resumes the frame below.
void prototype_instances();
// 1 when class markers stand among the items of the value (a prototype about
// to be handed out), at any depth.
int prototype_holds_marker(word v);
// The visit of array_prototype's walk (a traverse_apply before-routine).
uint64_t prototype_visit(word* slot, uint64_t depth, uint64_t mask, word context);

// A nested array in the slot whose items are all simple scalars becomes the
// simple array of their common type; a nested scalar holding a simple scalar
// or a namespace becomes that item.
void nested_content_kind(word* slot);

// Entries of the shared-constant list (root slot 6) that primitives return
// by reference; shared_constant gives the array, not counted.
enum shared_constant_entry : int {
    SC_ZERO = 0, SC_ONE = 1, SC_ZILDE = 2, SC_EMPTY_CHAR = 3,
    SC_VECTOR_0 = 4, SC_VECTOR_1 = 5, SC_VECTOR_2 = 6, SC_BLANK = 7,
    SC_ENCLOSED_EMPTY_CHAR = 9, SC_ENCLOSED_ZILDE = 10,
};
pocket* shared_constant(int entry);
// Filled by the classes: an instance's class marker, and the instance that
// takes the markers' places when a primitive hands out fill items.
extern void (*oo_class_marker_hook)(word* slot);
extern void (*oo_instantiate_markers_hook)();

// Selective-assignment seam of the primitives that may stand inside one. The
// selection walk hands them values, so a reference reaching one directly is a
// form it does not take (NONCE ERROR).
void selassi_hook_begin();

// LIMIT ERROR unless a result of this rank can be built (source mixed, line).
void check_result_rank(uint64_t rank, int line);

// ---- shape, reshape and tally ----
void shape_of();                    // monadic ⍴
void reshape_handler();             // dyadic ⍴ (prototype mode 2)
void reshape_dyadic(int mode);      // shape from Larg
// Rarg reshaped to n extents (at most 15; not checked), cycling its items.
void reshape_array(unsigned n, const uint64_t* extents, int mode);
void prim_tally();                  // monadic ≢
uint64_t tally_of(pocket* p);       // 1 for a scalar or a non-array
void tally_each();                  // ≢¨ : Rarg -> Rslt
pocket* scalar_from_count(uint64_t n);

// ---- index generator ----
void index_generator();             // monadic ⍳

// ---- assignment ----
// Frames of the assignment driver (class 5).
constexpr unsigned MK_MEMBER_ASSIGN = 0x90;   // payload: the member token
constexpr unsigned MK_STRAND_ASSIGN = 0x91;   // list, values, index, count
constexpr unsigned TAG_COMPOSITION = 0x5385;  // the frame of ∘ while its operands run

void assign_handler();              // dyadic ← : Larg target, Rarg value
// Entry 0 starts an assignment; 1 continues a strand after its frame comes
// back; 2 and 4 are the re-entries of indexed and property stores. Returns 1
// when a function value was assigned and is wanted (it is in PFUNCTION).
int iass_assign(int entry);
// Stores Rarg under the name node in Larg; returns the function-value flag.
int assign_name(unsigned token_code);
// Entry 0: a member token in Larg; 1: after its frame comes back. 0 when the
// token is not a member target.
int assign_member_target(int entry);
