// The room of the changed lines ("INPUT_SIZE"): what the changed copies cost,
// and the "Input Limit" question when they pass it.
#pragma once
#include <cstddef>

// True when the changed copies fit, or when only one line is changed (a line
// is never refused for its own length); otherwise the keys read ahead are
// dropped, the caret line's edit is reverted, the user is asked whether to
// undo every change, and false tells the caller to abandon what it was doing.
bool session_input_room();
// A paste the room refused at its line `refused` (which was reverted too):
// the user is told how many of its lines were kept, none when the changes
// were undone, and which setting gives more room. True when lines were kept.
bool session_input_paste_cut(long refused, long lines);
