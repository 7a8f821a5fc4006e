// ⎕R and ⎕S, the search-and-replace system operators on PCRE: shared pieces
// of the general path (pcre.cpp) and the literal fast path (pcre_fast.cpp).
#pragma once
#include <cstdint>
#include "pocket.h"

// Operator body for codes 249 (⎕R) and 250 (⎕S): PFUNCTION the derived
// function, Rarg the input, Larg the optional output tie; result in Rslt.
void search_apply(int resuming, unsigned code);

// The options of one call.
struct search_options {
    int replace;          // ⎕R
    int caseless;         // IC
    int dotall;
    int mode;             // 'L', 'D' or 'M'
    int eol;              // line-end kind written between items
    int neol;
    int64_t ml;
    int om;
    int greedy;
    int result_text;      // 0 Simple, 1 Nested, 2 Implied
    int result_text_given;
    int optimise;
};

// The fast path for literal patterns over one character vector: 2 when the
// call does not qualify, else 0 or 1 with the result in *result (counted).
int search_fast_path(const search_options& o, word patterns, word transformation, word input, word* result);
