// The state of one check of a saved image and what its files share:
// private to ws_check.cpp and ws_check_lines.cpp.
#pragma once
#include <cstdint>
#include "pocket.h"

namespace ws_image {

struct image_check {
    word* heap;
    uint64_t words;
    uint64_t base;
    uint64_t* starts;  // one bit per word: an in-use block begins there
    uint64_t* members;  // one bit per word: a node of a symbol tree begins there
    bool bad;
    bool uncounted;
    bool ordered;  // names compare as the search compares them (an 8-bit image's are sorted again later)
    bool current;  // a file of today's revision, in this machine's form
};

inline bool is_start(const image_check& c, uint64_t i) { return (c.starts[i >> 6] >> (i & 63)) & 1; }

// The block a reference names, or nullptr when it names none.
pocket* referenced_block(image_check& c, word v);
// A node's name lies in it, ends and is not empty.
bool name_sound(pocket* node);

// A code pocket's token bytes: a code body's lines, or the one line of a
// token stream (a vector of one-byte cells after its record header).
struct code_view {
    pocket* p;
    const uint8_t* d;
    uint64_t bytes;  // the block's bytes: no position may reach past them
    unsigned lines;
    bool body;
};

bool code_of(image_check& c, word v, code_view* k);
void line_of(const code_view& k, unsigned i, uint64_t* start, uint64_t* last);
// header: the code is a traditional function's, whose first line is its header.
bool code_sound(image_check& c, const code_view& k, pocket* names, bool header);

}  // namespace ws_image
