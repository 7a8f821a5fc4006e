// Execute's timed and I-beam forms: the timing switch, ⍎ with a chosen result
// mode, and the timing of the tokeniser alone.
#pragma once
#include <cstdint>

// While 1, the next ⍎ with a numeric left argument (samples, repetitions)
// times its text instead of refusing it; that ⍎ sets it back to 0.
extern uint32_t execute_timing_switch;

// Larg (m, ...) with m 0 or 1: ⍎ Rarg requiring (m=0) or refusing (m=1) a
// result. Does not return.
[[noreturn]] void execute_with_mode();
// Set by a caller that runs ⍎ for a call that need give no value (a niladic
// callback); the next ⍎ takes it and clears it.
extern uint8_t execute_value_optional;
// At a statement's end: the statement is a ⍎ text's whose value the caller
// of ⍎ takes.
bool execute_value_taken();

// Tokenises the text in Rarg (released) as a line whose braces are paired and
// makes it the code register's, the cursor on its last token. Errors as ⍎'s.
void execute_tokenise_rarg();

// Larg (samples, repetitions): tokenises the text in Rarg repetitions times
// per sample for samples+1 samples and leaves in Rslt the int32 tick counts of
// all samples but the first (a warm-up).
void time_tokenising();

// The most samples one timing may take.
constexpr int64_t TIMING_SAMPLES_MAX = 800;

// The performance counter, in ticks of a nanosecond.
int64_t performance_ticks();
