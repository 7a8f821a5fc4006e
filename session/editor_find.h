// Find and replace in an edit or trace window: SC and RP ask for the texts,
// NX and PV find and select the next match, RT and RA replace.
#pragma once
#include <cstdint>

struct edit_text;

// One of the codes SC RP NX PV RT RA on the window's text; false when it
// did nothing (the caller beeps).
bool editor_find_command(edit_text* t, int32_t code);
