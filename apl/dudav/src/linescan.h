// The line-state scanner: walks one line of APL text lexeme by lexeme with
// the tokeniser's character classes and reports each run (kind, length) to a
// callback, keeping a small state from line to line (dfn depth, bracket
// counts, the last keyword). Nothing is entered in any name list.
#pragma once
#include <cstddef>
#include <cstdint>

// Lexeme kinds.
enum : int {
    LEX_COMMENT = 1, LEX_OPEN_STRING = 2, LEX_BLANKS = 3, LEX_STRING = 4, LEX_NUMBER = 5, LEX_LABEL = 6,
    LEX_NAME = 7, LEX_HASH = 8, LEX_HASHES = 9, LEX_META_IN_DFN = 10, LEX_META_OUTSIDE = 11,
    LEX_NILADIC = 12, LEX_SYSFN = 13, LEX_SYSVAR = 14, LEX_SYSNAME_BAD = 15, LEX_KEYWORD = 16,
    LEX_UNKNOWN_KEYWORD = 17, LEX_GLYPH = 19, LEX_OTHER = 20, LEX_IDIOM = 23, LEX_SYSOP = 24,
};

constexpr int LINE_SCAN_UNMATCHED = 512;  // a closing bracket with none open
constexpr uint8_t LINE_SCAN_LABEL = 0x1;         // a label name is due
constexpr uint8_t LINE_SCAN_BRACES_GLYPHS = 0x2; // braces are plain glyphs

struct line_scan_state {
    const char32_t* text;
    size_t pos, end;
    int dfn_depth;
    int parens, brackets;
    uint8_t keyword;   // code of the last keyword met
    uint8_t flags;
    void* aux;         // the caller's own record, passed through
};

// Returns the state to continue from: it may move the position, or set the
// end to the position to stop.
typedef line_scan_state (*line_scan_callback)(void* result, int kind, size_t length, const line_scan_state& before,
                                              const line_scan_state& after);

// A state at the start of text[0..n) with the given dfn depth.
line_scan_state line_scan_begin(const char32_t* text, size_t n, int dfn_depth);
// One lexeme from the state's position: its kind and length; *after is the
// state past it.
int lexeme_next(const line_scan_state& s, size_t* length, line_scan_state* after);
// Scans to the end, calling the callback per lexeme; the final state goes
// to *final.
void scan_line_states(line_scan_state* final, line_scan_state s, line_scan_callback cb, void* result);
