// I-beam 4454: APL code reads and sets the session Find's search and replace
// texts, through services the session fills (none without a session window).
#pragma once
#include <cstddef>
#include <cstdint>

struct find_text_services {
    // which 0: the search text, 1: the replace text; null with *n 0 when none
    const char32_t* (*text)(int which, size_t* n);
    // clears the bits of clear, then sets those of set, and tells the windows
    void (*set_flags)(uint32_t set, uint32_t clear);
    // a text the pattern compiler refuses is reported and leaves none stored
    void (*set_search)(const char32_t* t, size_t n);
    void (*set_replace)(const char32_t* t, size_t n);
};
extern find_text_services find_services;

void search_text_ibeam();
