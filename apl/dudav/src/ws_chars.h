// Images of the 8-bit character edition: their characters and names, held as
// ⎕AV positions, become Unicode while the image is still staged.
#pragma once
#include <cstdint>
#include "pocket.h"

struct staged_image;

// Rewrites a staged image that has passed its check: every 8-bit character
// array becomes an array of the narrowest Unicode type and every 8-bit name
// a 16-bit name, each translated through `codes` (the code point of each ⎕AV
// position); the image's free blocks are dropped. The header is left as it
// was: it still tells where the image came from. False when memory runs
// short (the image is then unchanged).
bool image_chars_convert(staged_image* s, const uint32_t* codes);
// Once such an image lies in the heap: the symbol tree of one of its
// namespaces sorted again, since translated names may sort differently.
// Allocates nothing.
void image_space_names_resort(pocket* ns);
