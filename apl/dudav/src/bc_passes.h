// The tidying passes run over a traditional function's words before its
// line table is written: unreachable words, needless jumps, linked jumps.
#pragma once
#include <cstdint>

// code[0..n) holds the words (the first `header` words are the header);
// line_code[0..lines) the word each line starts at (line 0: the return).
// Removes what never runs or changes nothing, moving every jump target and
// line start with the words; n shrinks accordingly.
void bc_tidy_words(uint32_t* code, unsigned& n, unsigned header, uint32_t* line_code, unsigned lines);
