// Syntax colour codes: one byte per character of a line saying what the
// character is (name, local name, primitive, constant, comment, keyword,
// unmatched bracket…), the table from codes to colour indices, and the
// engine that computes the codes of a set of lines.
#pragma once
#include <cstddef>
#include <cstdint>

// Text kinds of the lines coloured.
constexpr int COLOUR_KIND_FUNCTION = 1;   // line 0 is a function header
constexpr int COLOUR_KIND_SESSION = 2048; // session lines: command lines, no matching across lines

// Codes with a meaning of their own beyond the scanner's kinds.
constexpr uint8_t CC_COMMENT = 1, CC_LOCAL_OFFSET = 25, CC_DFN_NAME = 50, CC_SYSTEM_COMMAND = 54,
                  CC_USER_COMMAND = 55, CC_LAMP = 61, CC_KEYWORD_BASE = 119, CC_UNPAIRED_OFFSET = 68,
                  CC_UNMATCHED = 255, CC_FUNCTION_NAME = 21;

extern uint8_t code_colour_table[256];
void code_colour_table_init();

struct colour_line {
    const char32_t* text;
    size_t length;
    uint8_t* codes;  // length bytes, filled by the engine
};
// Colours the lines (one run: locals of a header apply to the lines after
// it, dfns and control structures pair up across lines). Uses no workspace
// memory; false when scratch memory ran out (the codes are then partial).
bool colour_text_lines(colour_line* lines, size_t count, int kind);

// I-beam 200: Rarg a vector of character vectors, or (lines kind); Rslt one
// 16-bit code vector per line.
void syntax_colour_ibeam();
void syntax_colour_install();
