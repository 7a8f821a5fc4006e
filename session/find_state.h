// The Find state every window shares: the search and replacement texts, the
// compiled pattern and the option bits. Setting the search text compiles it.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t FIND_MATCH_CASE = 0x1, FIND_WHOLE_WORD = 0x2, FIND_REGEX = 0x4, FIND_UPWARDS = 0x8,
                   FIND_WRAP = 0x20, FIND_HIDDEN_LINES = 0x80;

struct find_state_record {
    char32_t* search;  // null when none is stored
    size_t search_n;
    char32_t* replace;
    size_t replace_n;
    int32_t* pattern;  // null when nothing is compiled
    size_t pattern_words;
    bool anchored;     // the pattern began with ∧: a match must start a line
    uint32_t options;
};
extern find_state_record find_state;

// The options as the window table starts them: wrap when asked for.
void find_state_init(bool wrap_search);
void find_state_release();

// Stores and compiles a search text; 0, or the error code after it was shown
// in a box captioned "Search Error" (no search text is left then).
int search_set_text(const char32_t* text, size_t n);
bool replace_set_text(const char32_t* text, size_t n);
int search_set_string(const char32_t* zero_terminated);
bool replace_set_string(const char32_t* zero_terminated);
// The stored text and its count (null and 0 when none).
const char32_t* search_text_view(size_t* n);
const char32_t* replace_text_view(size_t* n);

uint32_t search_options_get();
// Clears first, then sets; the open Find views are told.
void search_options_set(uint32_t set, uint32_t clear);
extern void (*search_options_changed_hook)();

// Whether a non-empty search text is compiled and ready.
bool find_pattern_ready();

// Gives I-beam 4454 the session's Find.
void find_services_install();
