// Rendering stored token lines back to APL text, into a character buffer
// outside the heap: the error report, ⎕DM, the frame description and the
// representations of definitions all write through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pocket.h"

// A growing buffer of characters; columns count characters. It never
// allocates in the heap, so rendering may hold pockets in plain pointers.
struct render_text {
    char32_t* c;
    size_t len, cap;
};

void rt_put(render_text* t, char32_t c);
void rt_put_ascii(render_text* t, const char* s);
void rt_put16(render_text* t, const char16_t* s);   // a surrogate pair is one character
void rt_put_integer(render_text* t, int64_t v);     // with a high minus
void rt_put_symbol_name(render_text* t, pocket* node);
void rt_put_chars(render_text* t, pocket* chars, bool quoted);

// Renders the tokens of one line of code d (from its line-start byte up to
// last; positions index d) and returns the column of the token that covers
// byte caret (the first token when caret lies left of all, the last when it
// lies right of all; -1 when nothing was written). indent: one blank before
// the first token unless the line starts with a comment or its own blanks.
int64_t render_token_line(render_text* t, const uint8_t* d, pocket* names, uint64_t line_start, uint64_t last,
                          uint64_t caret, bool indent);

// The line of a token stream (bytes d[0..n-1], tokens from first) that holds
// byte position: its line-start byte and its last byte.
bool stream_line_bounds(const uint8_t* d, uint64_t first, uint64_t n, uint64_t position, uint64_t* start,
                        uint64_t* last);
