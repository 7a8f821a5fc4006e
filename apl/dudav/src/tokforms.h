// The forms in which the tokeniser stores tokens: which codes a stored line
// may hold and the bytes each carries before its code byte.
#pragma once
#include <cstdint>

enum token_form : uint8_t {
    STF_NONE,       // never stored
    STF_BYTE,       // the code byte alone (glyphs, brackets, names 112-255)
    STF_INDEXED,    // x, T; or x, T, hi, lo, TK_LONG for an index of 256 or more
    STF_TEXT,       // hi, lo, T: the name-list index of a text entry
    STF_OFFSET,     // hi, lo, T: how far back a dotted item begins
    STF_SEPARATOR,  // lo, hi, T: the length of the statement it closes
    STF_SYSNAME,    // code, T: a system name of the token's class
    STF_META,       // n, T: ⍺ ⍵ ∇ ⍺⍺ ⍵⍵ ∇∇ (0-5)
    STF_IDIOM,      // span, number, T: the phrase before it is one idiom
    STF_KEYWORD,    // 0, hi, lo, code, T (three zero bytes first for the end of a line inside a dfn)
    STF_LONG,       // the long form of a name (112, hi, lo, T) or of an indexed token
};

// The form of a code as the tokeniser writes it.
token_form stored_token_form(uint8_t code);
// The braces of {A} and {R}← in a header line, written as one byte each by
// the fixing code (fnbody.cpp), and never by the tokeniser.
inline bool header_brace_code(uint8_t code) { return code == 108 || code == 109; }
