// Compiled dfns: where a dfn record keeps its compiled form, the compiler's
// entry and the executor's.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"

// A dfn operator's compiled form is valid for the operand classes it was
// compiled for (bit 0: ⍺⍺ a function, bit 1: ⍵⍵ a function); they ride in
// the record's flags word.
constexpr uint64_t DF_AA_FUNCTION = 1ull << 28;
constexpr uint64_t DF_WW_FUNCTION = 1ull << 29;

// Compiles the dfn record hold->pocket; nullptr when done, otherwise the
// reason it stays interpreted. May allocate.
const char* bc_compile_dfn(temps_node* hold, unsigned operand_classes, bool spaced = false);
// Asks the namespace named for the next compilation about the names the dfn
// held in hold reads and does not assign; runs APL code. Compile with
// spaced set afterwards.
void bc_dfn_source_gather(temps_node* hold, temps_node* values);
// The error number a check-mode row gives the reason the last
// bc_compile_dfn gave.
int bc_dfn_diagnostic_error();
// Gives the record in hold its compiled form (counted in by the caller).
void bc_dfn_attach(temps_node* hold, pocket* bytecode, unsigned operand_classes);
// The compiled form of dfn record d, or nullptr.
pocket* bc_dfn_form(pocket* d);
void bc_dfn_discard(pocket* d);

// The integer road's program word of d (0 none yet, 1 none possible, or the
// program), beside a compiled form or alone.
word dfn_program_get(pocket* d);
void dfn_program_set(pocket* d, word program);  // takes the count of program

// Called as a call of the dfn in PFUNCTION with Larg and Rarg begins: true
// when the compiled form ran the call (Larg, Rarg and PFUNCTION released,
// the result in Rslt); false with the call untouched, for the walk to make.
bool bc_dfn_try();
// The walk is making afresh a call the loop let go (or one beneath it).
bool bc_dfn_walk_remakes();
// A compiled form for the dfn's own frame (it calls out) carries this in
// the flags of its third header word.
constexpr unsigned BC_DFN_FRAMED = 1;
// An operator's unit for its frame: the operand classes it serves (⍺⍺, ⍵⍵
// a function), beside BC_DFN_FRAMED. A form holding the pure loop's unit
// first gives where the frame's starts in its own third header word.
constexpr unsigned BC_DFN_AA_FUNCTION = 2, BC_DFN_WW_FUNCTION = 4;
// A call in the frame giving the dfn's value asks one as the dfn's caller
// does (flag bit of its eval word).
constexpr uint32_t BC_EVAL_AS_CALLER = 128;
// A call of a niladic defined function (flag bit of its eval word).
constexpr uint32_t BC_EVAL_NILADIC = 64;
// A line-check word with this flag stands where a segment starting a new
// line begins (its number that segment's opening keyword): the tracer's step
// test there, as the walk makes it.
constexpr unsigned BC_DFNLINE_STEP = 1;
bool bc_dfn_framed(pocket* d);
// Called when a round of the dfn frame on top is about to start (⍺ and ⍵ in
// the frame, the cursor before its first segment): runs its compiled form
// when it has one for its frame and nothing asks for the walk; otherwise
// returns and the walk runs it.
void bc_dfn_framed_start();
// The frame's run goes on after a call it made has returned (the call
// record on top, the result in Rslt). Never returns.
[[noreturn]] void bc_dfn_framed_resume();
// Compiles a dfn operator at its call when the compile mode asks for it.
void bc_dfn_operator_call_hook(pocket* named_record);
