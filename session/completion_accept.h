// Accepting a completion candidate: its missing characters typed into the
// session's keystroke queue, and the choice remembered for its prefix.
#pragma once
#include <cstddef>

// Types candidate[start..n) (number below 100) or, for a workspace folder
// (number 100 + its place in the search path), the command and the folder
// quoted, ahead of the keys already waiting. Typing stops when the queue is
// full. The characters typed.
size_t completion_accept(const char32_t* prefix, size_t prefix_n, const char32_t* candidate, size_t n, size_t start,
                         int number, const char32_t* folder, size_t folder_n);

// The remembered choice for a prefix (null when none), newest first; at
// most "AutoComplete\HistorySize" (10) are kept, none with History off.
const char32_t* completion_remembered(const char32_t* prefix, size_t n, size_t* choice_n);
void completion_history_configure(bool on, int size);
void completion_history_clear();
