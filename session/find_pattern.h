// The Find pattern engine: compiles a search text (literal, without case, or
// the Find dialect of regular expressions) into a word code and runs it over
// a stretch of 32-bit characters.
#pragma once
#include <cstddef>
#include <cstdint>

// Element codes; adding FP_RUN marks a run of the element, FP_COUNTED a
// counted repetition whose minimum and maximum follow its own operands.
constexpr int32_t FP_GROUP_START = 2, FP_LITERAL = 4, FP_ANY = 8, FP_ANY_RUN = 9, FP_CLASS = 12,
                  FP_END_OF_LINE = 20, FP_END = 22, FP_GROUP_END = 24, FP_BACKREF = 36, FP_WORD_START = 40,
                  FP_WORD_END = 44, FP_LITERAL_NOCASE = 48;
constexpr int32_t FP_RUN = 1, FP_COUNTED = 3;
constexpr int32_t FP_NO_LIMIT = 255;  // a counted maximum of 255 has no upper bound

// A class: 32 words whose low 8 bits hold members 0-255, then the count of
// ranges of larger members and the ranges themselves (first, last), sorted.
constexpr size_t FP_CLASS_BITMAP_WORDS = 32;

// The room a compiled pattern of a search text of n characters is given.
inline size_t regex_pattern_words(size_t n) { return 3 * n + 256; }

// What the last compile left: groups opened and closed, and whether the
// pattern is tied to the start of the text (a leading ∧).
struct regex_compile_state {
    int groups_opened, groups_closed;
    bool anchored;
};
extern regex_compile_state regex_last_compile;

// Compiles n characters into buffer[0..end); 0 or an error code. An empty
// pattern, or one starting with CR, keeps the buffer's previous pattern.
int regex_compile(const char32_t* pattern, size_t n, int32_t* buffer, int32_t* end, bool ignore_case, bool regex,
                  bool whole_word);

// Searches text[start .. start+count) (the whole text when count is
// SIZE_MAX): the match position, or −1 (−2 when cancelled). With first set
// the leftmost match ends the search, else the rightmost is found.
constexpr size_t REGEX_WHOLE_TEXT = SIZE_MAX;
long regex_search(const int32_t* pattern, bool anchored, const char32_t* text, size_t n, size_t* match_length,
                  bool first, size_t start = 0, size_t count = REGEX_WHOLE_TEXT);

// The message of an error code.
const char16_t* regex_error_text(int code);

// A character of names, for whole words and the word codes.
bool regex_word_char(char32_t c);

// The first element of a compiled pattern when it is a plain literal (with
// or without case): its code, with the character in *c; else 0.
int32_t regex_first_literal(const int32_t* pattern, char32_t* c);

// Set from outside (an interrupt) to stop a long match; a search that sees
// it answers −2 and clears it.
extern volatile int regex_cancel;
// Asked now and then during a long match: true stops it as cancelled.
extern int (*regex_interrupt_test)();
