// Images of 32-bit interpreters: a heap of 4-byte words rebuilt as a staged
// heap of 8-byte words, before the image is checked.
#pragma once
#include <cstdint>
#include "ws_load.h"

// The 32-bit image as read: its root area (129 words) and heap words
// (`words` of them, then the end word), references against `base`; `swap`
// when the words are in the other byte order. Both buffers are scribbled on.
struct narrow_image {
    uint8_t* root;
    uint8_t* heap;
    uint64_t words;
    uint64_t base;
    bool swap;
};

// Fills out's heap (pages of its own), words, base and root with the widened
// image, in this machine's byte order, every reference moved to its block's
// new place. 0, WS_NOT_A_WS when a block cannot be widened or a reference
// names no block, WS_TOO_LARGE when the widened heap would pass
// `limit_bytes` or memory runs short.
int image_widen(narrow_image* in, staged_image* out, uint64_t limit_bytes);
