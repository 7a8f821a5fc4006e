// Direct functions (dfns): the dfn pocket, which is both the value of {...}
// and, while it runs, its own state-indicator frame; calls, returns and tail
// calls; segments, guards and meta-names; scope hiding; frame services.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"
#include "si.h"

// ---- the dfn pocket: class 5, kind 0x14 (tag 0x5145), 32 words ----
// Word 3 is the frame link, word 4 the count of reference words that follow
// (the heap walks words 5 to 5 + count - 1); the rest are plain numbers.
// Positions (body start, segments) count bytes from the start of the code
// pocket, as keyword links do; the caller cursor is an offset from its pocket.
constexpr int DFN_WORDS = 32;
enum dfn_word : int {
    DW_LINK = 3,
    DW_REFS = 4,
    DW_CODE = 5,           // the token stream or code body the dfn lives in
    DW_ALPHA = 6,          // ⍺ while running (a value, or a function with DF_ALPHA_FN)
    DW_OMEGA = 7,          // ⍵ while running
    DW_AA = 8,             // ⍺⍺ while running as an operator
    DW_WW = 9,             // ⍵⍵
    DW_HIDDEN = 10,        // markers of the scopes hidden during the call
    DW_NEXT = 11,          // the caller's next_token_register
    DW_NAMES = 12,         // the name list of the code
    DW_CALLER_CODE = 13,   // the caller's token vector while running
    DW_CALLER_NAMES = 14,  // the caller's name list while running
    DW_NAME_NODE = 15,     // the name of a dfn fixed from text, or 0
    DW_FIX_USER = 16,      // who gave a named dfn its own lines (interned), or 0
    DW_SCALAR_PROGRAM = 17, // the program the integer road runs, 1 when it cannot, or 0 (dfnscalar)
    DW_BODY_START = 18,    // keyword that ends the first segment
    DW_CALLER_CURSOR = 19,
    DW_DEPTH = 20,         // lexical (brace) depth of the {
    DW_SEGMENT = 21,       // keyword that ends the segment being run
    DW_KIND = 22,          // 2 dfn, 4 monadic operator, 5 dyadic operator
    DW_TRACER = 23,
    DW_EACH = 24,          // 1 while the frame runs the items of the each frame beneath
    DW_FLAGS = 25,
    DW_CALLER_STATE = 26,  // packed evaluator cells and the pending function's offset
    DW_CALLS = 27,
    DW_OPEN = 28,          // position of the { keyword
    DW_FIX_TIME = 29,      // seconds since 1970 when a named dfn got its own lines, or 0
};
constexpr uint64_t DFN_REF_WORDS = DW_SCALAR_PROGRAM - DW_CODE + 1;

// DW_FLAGS bits.
constexpr uint64_t DF_CREATED = 0x1;
constexpr uint64_t DF_COMPILED = 0x2;
constexpr uint64_t DF_PLAIN = 0x4;           // lines end like ordinary statements
constexpr uint64_t DF_GUARD = 0x8;           // a guard condition is being evaluated
constexpr uint64_t DF_RESULT_SEEN = 0x10;
constexpr uint64_t DF_FROM_OPERATOR = 0x40;
constexpr uint64_t DF_ALPHA_FN = 0x80;       // ⍺←f made ⍺ a function
constexpr uint64_t DF_STOPS = 0x100;
constexpr uint64_t DF_SKIP_CHECKS = 0x200;
constexpr uint64_t DF_TRACE_REFRESH = 0x400;      // the tracer repaints the frame's window
constexpr uint64_t DF_INTERNAL = 0x2000;          // a primitive's compiled text: the tracer passes it over
constexpr uint64_t DF_UNNAMED = 0x4000;           // fixed from text under a stand-in name: it has none
constexpr unsigned DF_STOP_SETTING_SHIFT = 11;    // two bits: stop on suspension
constexpr uint64_t DF_STOP_SETTING = 3ull << DF_STOP_SETTING_SHIFT;
// DW_TRACER holds the key of the tracer window showing the frame in its low
// byte (0: none; the quick roads stay off while it is set).
constexpr uint64_t DW_TRACER_KEY_MASK = 0xFF;
// Frame flags (beside DFN_SUSPENDED and DFN_NO_SUSPEND): a frame waiting for
// a tail call to pop it. Tail calls here reuse or pop the frame at once, so
// nothing sets it yet; the tracer passes such frames over.
constexpr uint64_t DFN_TAIL_POP = 1ull << 21;

// A localisation frame (or a triples record) that holds a closure's captured
// names: a tail call keeps it for the next round.
constexpr uint64_t LOCALS_CLOSURE_FRAME = 1ull << 24;

inline bool is_dfn_pocket(word v) { return is_pocket_word(v) && frame_tag(as_pocket(v)) == TAG_DFN; }

// ---- values and calls (dfn.cpp) ----
// At a } reached by the walk (the cursor on its code byte at position pos):
// builds the dfn value and leaves the cursor before the {. Returns a step
// result.
int make_dfn(unsigned kind, uint64_t pos);
// The dfn operator in next_token_register read by the walk: bound as an
// operator. Returns a step result.
int dfn_operator_token();
// A function value read from a name is in next_token_register: an operator
// without operands is bound as an operator. Returns a step result.
int named_function_step();
// Calls the derived function in PFUNCTION whose operator is a dfn; never
// returns.
[[noreturn]] void dfn_operator_call();
// Calls the dfn in PFUNCTION with Larg and Rarg; never returns.
[[noreturn]] void parse_call_defined();
// Ends the dfn frame on top; the result stays in Rslt. Returns the machine
// code that continues the caller.
int dfn_return();
[[noreturn]] void dfn_return_and_resume();
// The end of one item of an each whose operand this frame runs: the frame
// takes the next item and starts again; after the last item, or when the
// round cannot simply be repeated, it returns as any dfn does.
[[noreturn]] void dfn_each_next();
// A dfn record for a dfn fixed from text: its code is the assembled body.
pocket* dfn_record_from_body(pocket* body, pocket* name_list, uint64_t first_keyword, unsigned sub_kind);
// Reads the keyword at position pos of the code in code_register.
unsigned dfn_kw_code(uint64_t pos);
uint64_t dfn_kw_link(uint64_t pos);
// Puts the cursor before the keyword at pos (4 bytes, 6 for a line end).
void dfn_cursor_before(uint64_t pos);
// The code's base: positions count from here.
uint8_t* dfn_code_base();
// Interrupt and posted-work checks at a segment start.
void dfn_segment_checks(pocket* frame);

// ---- the each frame, seen from its dfn operand (each.cpp) ----
// True when f is an each frame that is calling its operand and that operand
// is fn.
bool each_frame_calls(pocket* f, word fn);
// True when f is such an each frame with an item after the current one.
bool each_frame_has_next(pocket* f);
// Each frame f (on top) takes Rslt for the current item and moves to the
// next, whose items go to Larg (when there is a left argument) and Rarg.
void each_frame_next(pocket* f);

// ---- segments and meta-names (dfnseg.cpp) ----
// The walk reached a dfn keyword (codes 27-35) whose code byte is under c.
int dfn_keyword_token(uint8_t* c);
// The walk reached the line start of a line inside a running multi-line dfn.
int dfn_line_start(uint8_t* c);
// True when the line start under the cursor belongs to the dfn frame on top.
bool dfn_line_start_applies();
// Whether the walk reaching the segment start at c (a dfn keyword's code
// byte, or a line start) finishes an assignment before it as a statement or
// the result, its value going nowhere.
bool dfn_segment_start_drops_assignment(const uint8_t* c, bool line_start);
// Token 76: ⍺ ⍵ ∇ ⍺⍺ ⍵⍵ ∇∇.
int meta_name(unsigned n);
// The dfn frame whose ⍺ and ⍵ a name inside it reads, or nullptr when a
// function or session level comes first; *space_frame the first namespace
// frame passed on the way.
pocket* meta_frame(pocket** space_frame);

// ---- scope (dfnscope.cpp) ----
// Called before the walk reads an assignment's target name: inside a running
// dfn, a name assigned with ← becomes local to it. Returns the node (it may
// have moved).
pocket* dfn_localise_target(pocket* node);
void capture_scope(pocket* callee, pocket* nearest);
// Whether a dfn called now, enclosed by none, would find locals of dfns on
// the stack hidden (conservative: any dfn frame with plain locals).
bool dfn_call_would_hide_locals();
void release_captured_scope(word* list);
void unshadow_entries(pocket* frame);
// Pops the localisation frames directly beneath the top frame's position.
void dfn_pop_locals();
// The same, for the next round of a tail call: a closure's frame stays.
void dfn_pop_round_locals();
// A round's start as the walk makes it (arguments in, first segment, the
// segment checks); answers the body's first word.
uint64_t dfn_round_prologue();
// A self tail call keeps its frame: the round's locals go.
void dfn_round_reuse_frame();
// Closures: the dfn operands of the dfn operator in PFUNCTION (slot DW_AA or
// DW_WW) are closed over the locals in force; a closure (a token pocket of
// code 108) in PFUNCTION is called with its triples in the axis register,
// which the call swaps in (restore_captured_scope) beneath the new frame.
void close_dfn_operand(int slot);
void dfn_close_operands();
[[noreturn]] void dfn_closure_call();
void restore_captured_scope();

// ---- text (fnrep.cpp) ----
// The name node of name←{...} where dfn d was written, or the name it was
// fixed under; nullptr when none.
pocket* dfn_written_name(pocket* d);

// ---- naming (dfnname.cpp) ----
// The assignment of the dfn in Rarg to a name: a dfn written in the lines of
// the defined function being run gets lines of its own and a fix time; Rarg
// then holds the named dfn.
void dfn_detach();
uint64_t dfn_fix_stamp();

// ---- frames (dfnframe.cpp) ----
int64_t dfn_frame_line(pocket* frame);
pocket* find_scope_frame(pocket* frame, int want_frame);
// The function each frame stands for (as the frame-function hook answers),
// for a walk that passes every frame from the top down. The frames of one
// recursion share their scope, so it is found once per run of them: a deep
// recursion's walk stays linear in its depth.
struct dfn_scope_memo {
    word code;         // the run's code, 0 when no run is open
    bool owner_known;  // owner found for this run
    pocket* owner;     // the run's scope owner
};
pocket* frame_function_walk(pocket* frame, dfn_scope_memo* memo);
[[noreturn]] void dfn_branch(int64_t target);
void dfn_guard_continue(uint64_t position, unsigned depth);
void dfn_install();
// Suspension: a dfn whose own segments span lines is suspended by an error
// (the cut-back's test); → n from the session resumes it at line n.
int dfn_suspends(pocket* frame);
[[noreturn]] void dfn_resume_suspended(int64_t target);
