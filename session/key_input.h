// The session's input codes from its key queue: typed characters, keys
// turned into commands through the shortcut table, and the markers that
// pass an entry through untranslated.
#pragma once
#include <cstdint>

// The next input code when the entries it needs are all queued: true with
// the code (−87024 for a key without a command); false, taking nothing, when
// more entries must come first.
bool session_next_input_code(int32_t* code);
// The last code came from a selecting move typed with Alt as well: the
// selection it makes is a block.
extern bool input_code_block;
