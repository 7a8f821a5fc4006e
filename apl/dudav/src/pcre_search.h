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
    int in_enc;           // encoding of an input file without a byte-order mark
    int out_enc;          // encoding code of an output file, 0 Implied
};

// The fast path for literal patterns over one character vector: 2 when the
// call does not qualify, else 0 or 1 with the result in *result (counted).
int search_fast_path(const search_options& o, word patterns, word transformation, word input, word* result);

// Tied native files as input and output. A tie is given negative; one that
// is not tied is FILE TIE ERROR.
void search_tie_check(int64_t tie, bool output);
// The text from the tie's position to its end (counted), decoded as its
// byte-order mark says (only at position 0) or as in_enc; *code is the
// encoding code found.
pocket* search_file_text(int64_t tie, int in_enc, int* code);
// Output appends: the tie moves to the end; an empty file gets the
// byte-order mark the code asks for.
void search_output_open(int64_t tie, int code);
// Writes the text (a character array in the slot) and, unless it ends with
// a line end, the line end of the kind eol.
void search_output_write(int64_t tie, int code, int eol, word* text);
