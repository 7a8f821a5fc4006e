// The externalised-data sections of a workspace file: written after the heap
// image, read back into pages of their own, tied to their records in the
// staged heap and handed to the workspace once it is installed.
#pragma once
#include <cstdint>
#include "pocket.h"

struct staged_image;

// One section read back.
struct staged_section {
    uint64_t old_begin, old_end;  // where its words lay when saved
    word* data;                   // where they lie now
    uint64_t words;
    void* map;
    uint64_t map_bytes;
    int64_t delta;        // data - old_begin, in bytes
    uint64_t old_top;     // the saved address of its value
    bool taken;           // tied to a record
};

constexpr uint16_t SECTION_EXTERNALISED = 48;

// Writes one section per live segment: false when a write fails.
bool sections_write(int fd);
// Reads `count` sections from the offset into the staged image: 0, or the
// status that refuses the file. *end receives the offset after the last.
int sections_read(int fd, uint64_t offset, uint32_t count, staged_image* s, uint64_t* end);
// The staged heap has been checked: every externalised record must name the
// value of a section of its own (the record's link and the root lists are
// let go; the install lists the records again). False refuses the image.
bool sections_match(staged_image* s);
// The heap words [lo, hi) were installed from the image: each record tied to
// a section gets that segment, its words moved to where the data lie now.
// The sections are consumed; those no record took are freed.
void sections_adopt(staged_image* s, word* lo, word* hi);
// A staged copy of the workspace made pocket by pocket holds copies of the
// segments' arrays: its records let go of them and keep only their data
// start, which the sections written with the copy answer to.
void sections_unhook_staged(staged_image* s);
// Frees the sections of a staged image.
void sections_discard(staged_image* s);
