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

// How a line of a listing is indented. level: the control-structure depth,
// kept by the caller from line to line of one function and moved by the
// line's keywords. stored_blanks: the leading blanks kept with the line, used
// when "AutoFormat" is off for a function that keeps its typed layout; -1
// when it keeps none. continued: the line goes on text already written, so no
// blanks go before it. listing: the line stands in a listing, where a label
// is written at the line's start and its statement at the indentation column.
// Set while a listing must be indented whatever "AutoFormat" says.
extern int render_auto_format_forced;

struct render_indent {
    int level;
    int stored_blanks;
    bool continued;
    bool listing;
};

// The first byte of the token whose last byte is at p, read backwards from
// p; false when the token would reach below floor.
bool token_first_within(const uint8_t* d, uint64_t p, uint64_t floor, uint64_t* first);
// Renders the tokens of one line of code d (from its line-start byte up to
// last; positions index d) and returns the column of the token that covers
// byte caret (the first token when caret lies left of all, the last when it
// lies right of all; -1 when nothing was written). indent: one blank before
// the first token unless the line starts with a comment or its own blanks.
int64_t render_token_line(render_text* t, const uint8_t* d, pocket* names, uint64_t line_start, uint64_t last,
                          uint64_t caret, bool indent);
// The same, indented as a line of a listing: "AutoFormat" on (or no kept
// layout) gives level × "TabStops" + 1 blanks, the statement after a label
// starts at that column, and a line that opens with a comment or its own
// blanks keeps its spacing. ind nullptr: no blanks before the line.
int64_t render_token_line(render_text* t, const uint8_t* d, pocket* names, uint64_t line_start, uint64_t last,
                          uint64_t caret, render_indent* ind);

// The line of a token stream (bytes d[0..n-1], tokens from first) that holds
// byte position: its line-start byte and its last byte.
bool stream_line_bounds(const uint8_t* d, uint64_t first, uint64_t n, uint64_t position, uint64_t* start,
                        uint64_t* last);

// The lines of dfn d's text, from its { to its }, appended to t; lines after
// the first are preceded by CR and what prefix writes for their number (1, 2,
// ...; prefix may be nullptr). ind nullptr renders them without indentation.
void dfn_render_lines(render_text* t, pocket* d, void (*prefix)(render_text*, unsigned), render_indent* ind);

// Rslt ← the nonzero entries of the token glyph table, in code order, as an
// int16 vector.
void primitive_glyph_list();
