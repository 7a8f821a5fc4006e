// ⎕FMT: the handlers, and the phrase reader that the layout walks with.
#pragma once
#include <cstdint>

void quad_fmt_monadic();
void quad_fmt_dyadic();

// The format text the reader walks, copied out of the heap so that phrase
// texts may point into it across allocations.
void format_spec_set(const char32_t* text, uint64_t length);
// Starts the format text again: cursor, repetition, groups, the data-phrase flag.
void format_reader_reset();
// Makes the next phrase current (the same one while its repetition lasts).
void format_next_phrase();
// A data phrase was read in this walk (set by the walk before the tail).
extern bool format_data_seen;
// The last phrase read entered or repeated a group, or ended at the end of
// the format text.
extern bool format_group_event, format_restarted;
