// The compiled form of defined functions: the word layout shared by the
// compiler, the executor and the dump, and the entry points of each.
#pragma once
#include <cstdint>
#include "pocket.h"

// Word 0 of every compiled form; a form holding another number is stale.
constexpr int32_t BC_VERSION = 18;

// Every opcode in its number's order, with the name the dump shows it by: the
// enum and the names both come from this list. WALK: the line is the walk's,
// the executor hands it to the line loop. DFNLINE: a compiled dfn enters a new
// line of its body (the walk's line checks).
#define BC_OPCODE_LIST(X) \
    X(HDR_SYSVARS, "hdr_sysvars")    \
    X(HDR_SLOTS, "hdr_slots")        \
    X(HDR_USLOTS, "hdr_uslots")      \
    X(RET, "ret")                    \
    X(EVAL, "eval")                  \
    X(LOAD, "load")                  \
    X(STORE, "store")                \
    X(OPTOS, "optos")                \
    X(DERV, "derv")                  \
    X(STRAND, "strand")              \
    X(VELT, "velt")                  \
    X(QUADCONS, "quadcons")          \
    X(QUADVAR, "quadvar")            \
    X(SETQUADVAR, "setquadvar")      \
    X(JUMPFALSE, "jumpfalse")        \
    X(JUMPTRUE, "jumptrue")          \
    X(TAILRECURSE, "tailrecurse")    \
    X(TOKOFF, "tokoff")              \
    X(BRACKETINDEX, "bracketindex")  \
    X(ARGUMENT, "argument")          \
    X(JUMP, "jump")                  \
    X(DEFINED, "defined")            \
    X(BRANCH, "branch")              \
    X(TARGET, "target")              \
    X(FORIN, "forin")                \
    X(FORCOND, "forcond")            \
    X(FORVELT, "forvelt")            \
    X(ERROR, "error")                \
    X(WRAP, "wrap")                  \
    X(UNWRAP, "unwrap")              \
    X(WALK, "walk")                  \
    X(DFNLINE, "dfnline")

enum bc_opcode : unsigned {
#define BC_OPCODE_ENUM(op, text) BC_##op,
    BC_OPCODE_LIST(BC_OPCODE_ENUM)
#undef BC_OPCODE_ENUM
    BC_OPCODE_COUNT
};
static_assert(BC_DFNLINE == 31, "opcode numbers are part of the compiled form");

inline constexpr const char* bc_opcode_names[BC_OPCODE_COUNT] = {
#define BC_OPCODE_TEXT(op, text) text,
    BC_OPCODE_LIST(BC_OPCODE_TEXT)
#undef BC_OPCODE_TEXT
};
inline const char* bc_opcode_name(unsigned op) { return op < BC_OPCODE_COUNT ? bc_opcode_names[op] : "???"; }

enum bc_register : unsigned { BR_NONE = 0, BR_LARG = 1, BR_RARG = 2, BR_RSLT = 3, BR_SCRATCH = 4 };
enum bc_operand_kind : unsigned {
    BK_REGISTER = 0, BK_SYM_ARRAY = 1, BK_SYM_FUNCTION = 2, BK_SYM_NILADIC = 3, BK_SYM_MONADIC_OP = 4,
    BK_SYM_DYADIC_OP = 5, BK_TOKEN = 6, BK_SLOT = 7, BK_LST = 8, BK_PARENT = 9, BK_ROOT = 10,
    BK_NAMEDCONST = 11, BK_OPERAND = 12, BK_RAWLST = 13, BK_RAWSYM = 14,
    // obj.member as a function: obj's name here, the member's in the
    // argument word that follows
    BK_MEMBER = 15,
};

inline unsigned bc_op(uint32_t w) { return w & 31; }
inline unsigned bc_sub(uint32_t w) { return (w >> 5) & 7; }
inline bool bc_copy(uint32_t w) { return (w >> 8) & 1; }
inline unsigned bc_kind(uint32_t w) { return (w >> 9) & 15; }
inline unsigned bc_index(uint32_t w) { return w >> 13; }
inline unsigned bc_number(uint32_t w) { return w >> 8; }
inline uint32_t bc_word(unsigned op, unsigned sub, bool copy, unsigned kind, unsigned index) {
    return op | sub << 5 | unsigned(copy) << 8 | kind << 9 | index << 13;
}
inline uint32_t bc_numbered(unsigned op, unsigned number, unsigned flags = 0) { return op | flags << 5 | number << 8; }

// Compile modes: root slot 33 bits 1-3 (value bit 1 fix time, 2 dfn
// operators at call, 4 dfns at creation).
unsigned compile_mode();
void set_compile_mode(unsigned mode);

// Compiles the traditional function or dfn record `fn` (held by the caller
// where the heap walk sees it). check: collect diagnostics and leave them in
// Rslt as an n-by-4 matrix (nothing when there are none). source: 1 when the
// classes names have now may be trusted for names outside the function
// (checked again at every read), 0 when such names stop the compilation. Compiles nothing
// when a compiled form is present. Never signals a diagnostic; workspace
// errors (WS FULL) abandon the compilation and go their ordinary way.
void bc_compile(pocket* fn, int check, int source);
// The compiled form of a function record when it is current; a stale one is
// released on sight.
pocket* bc_compiled_form(pocket* fn);
// Releases the compiled form (nothing else was added to the record).
void bc_discard(pocket* fn);
// The dump text of the compiled form, appended to Rslt (a wchar16 vector).
void bc_dump(pocket* fn, pocket* name_node);

// The line loop's entry: runs the compiled form of the function in frame f
// from line `line`; returns the line the loop runs next (the line count:
// the function ends), or -1 when the line must be interpreted.
int64_t bc_run_lines(pocket* frame, uint64_t line);

// Calls of defined functions from compiled lines (bccall.cpp). The line's
// values and place wait in a frame of BC_CALL_FRAME_KIND above the
// function's own while the callee runs; its return continues the line.
struct temps_node;
constexpr unsigned BC_CALL_FRAME_KIND = 0xCC;
// PFUNCTION becomes the function that the name node holds (SYNTAX ERROR when
// it no longer holds one that takes a right argument).
void bc_load_function(pocket* node);
// Applies PFUNCTION to Larg and Rarg. form (the compiled form the line runs
// from) and the slots (the line's values) are the top of the temporaries
// stack; resume_pc is the word the line goes on from. Returns when the
// function did (all as it was, the result in Rslt); otherwise the line goes
// on through bc_call_resume.
// wanted: the caller needs a result (a call whose value may be none asks none).
// niladic: PFUNCTION is a niladic defined function (bc_load_niladic), called
// with no arguments. keep_rarg: Rarg waits in the call's record and is in
// Rarg again when the line goes on.
void bc_call(temps_node* form, temps_node* slots, unsigned nslots, uint32_t resume_pc, bool wanted = true,
             bool niladic = false, bool keep_rarg = false);
// PFUNCTION becomes the niladic function the name node holds (SYNTAX ERROR
// when it no longer holds one).
void bc_load_niladic(pocket* node);
// X[…] where X (Larg) is an instance whose class has a default property:
// PFUNCTION becomes the niladic getter the walk calls for it. 1: the getter
// selects with the items (Rarg and the item frames are taken); 2: it gives
// the whole value, which the bracket then indexes: the items wait over the
// call (the first in the call's record, the others in their slots) and the
// bracket word runs again, bc_default_value putting that value in Larg; 0,
// with nothing done, when X is no such instance.
int bc_default_getter();
void bc_default_value();
// The machine's continuation when the callee has returned: never returns.
[[noreturn]] void bc_call_resume();
// The executor's side of it: the line loop's step for the frame beneath the
// call frame; the form the call frame holds; the call frame's values moved
// into form and slots and the frame popped (its pc returned).
int64_t bc_run_resumed(pocket* frame);
pocket* bc_call_form();
uint32_t bc_call_take_back(temps_node* form, temps_node* slots, unsigned nslots);
// The line loop from the line in the frame on top (fncall.cpp).
[[noreturn]] void bc_lines_go_on();

// Larg f Rarg for a scalar function f between two scalar numbers, when it
// cannot fail and needs no wider type: the result into Rslt, the arguments
// released. False, with nothing done, otherwise. May allocate.
bool bc_scalar_apply(unsigned f);
