// The performance monitor: counts and times of the interpreter's own steps,
// kept outside the workspace and written as one CSV file per monitor file.
#pragma once
#include <cstdint>
#include "pocket.h"

// The one flag every hook site tests: a monitor file is set.
extern bool aplmon_active;

// Codes of the monitor's own rows beside the token codes.
enum aplmon_code : unsigned {
    AM_TOTAL = 432, AM_MEASUREMENT = 433, AM_UNMEASURED = 434, AM_SIMPLE_INDEX = 435, AM_REACH_INDEX = 436,
    AM_INDEXED_ASSIGN = 437, AM_SELECTIVE_ASSIGN = 438, AM_AP_CALL = 439, AM_NA_CALL = 440, AM_STRANDING = 441,
    AM_NON_PRIMITIVE = 512,
};
// Activity numbers with a measuring caller.
enum aplmon_activity : int { AA_NAME_LOOKUP = 0, AA_SELASSI_PRESCAN = 4, AA_TRADFN_INIT = 5, AA_CONTROL = 15 };

// While set the hooks do nothing: the idiom evaluator's own primitives are
// the idiom's. The error dispatcher clears it.
extern bool aplmon_suspended;
// Callers of the hooks beside the evaluator and the operators: defined-function
// entry (AA_TRADFN_INIT), name lookup, the selective pre-scan, bracket
// indexing, stranding and auxiliary-processor calls. A native call (⎕NA)
// measures itself as aplmon_enter_primitive(left, 0, AM_NA_CALL, 0, right).

// Start of a measured step: its ticket.
uint32_t aplmon_enter(int activity);
// Start of a primitive's call on these values (0 for a side with none).
uint32_t aplmon_enter_primitive(word left, unsigned left_operand, unsigned token, unsigned right_operand, word right);
void aplmon_leave(uint32_t ticket);
// Switches monitoring to `name` (UTF-8; "" stops, nullptr ends without a
// name to keep). Writes the report of the file being left. Answers the name
// left (nullptr when none). FILE NAME ERROR when the new file cannot be made
// or the old report cannot be written.
const char* aplmon_set_file(const char* name);
