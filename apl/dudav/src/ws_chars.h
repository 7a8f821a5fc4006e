// Images of the 8-bit character edition: their characters and names, held as
// ⎕AV positions, become Unicode after the image is installed.
#pragma once
#include <cstdint>

// Converts every 8-bit character array and every name held in 8-bit
// characters of the workspace heap through `codes` (the code point of each
// ⎕AV position); the symbol trees are sorted again. Allocates.
void image_chars_to_unicode(const uint32_t* codes);
