// The private-use characters that keyboard layouts and translate tables
// produce for session commands, and their command codes.
#pragma once
#include <cstdint>

// The command code of a character, or 0 when it is no command.
int32_t char_map_lookup(uint32_t ch);
// The command code of a character, or the character itself.
int32_t char_map_translate(uint32_t ch);
