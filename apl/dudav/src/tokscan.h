// The tokeniser's working state and the helpers its handlers share (line
// driver, literals, names). Private to the tokeniser's own files.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"
#include "tokens.h"

constexpr unsigned SCAN_PAREN_DEPTH = 256;
constexpr unsigned SCAN_DFN_DEPTHS = 256;

// dfn flag bits, per brace depth
constexpr uint32_t DFN_OMEGA = 0x4, DFN_ALPHA = 0x8, DFN_ALPHA_DEFAULT = 0x10,
                   DFN_ALPHA_ALPHA = 0x80, DFN_OMEGA_OMEGA = 0x100;

struct scan_paren {
    bool ns_mode;
    uint64_t ns_start;
    uint64_t item_start;  // where the parenthesised item begins
};

// Offsets into the stream count bytes from the start of its data (the line
// header is at 0, the first token byte at LINE_HEADER_BYTES).
struct scan_state {
    const char32_t* text;  // the line, copied outside the heap
    uint64_t len;
    uint64_t pos;          // read cursor
    uint64_t wpos;         // next byte to write
    uint64_t cap;          // data bytes the stream's block holds
    // the line header being filled
    uint16_t label, last_keyword;
    uint32_t indent, depth;
    uint8_t pending, script_check;
    uint16_t carried;
    uint32_t blanks;       // blanks and tabs before the current token
    uint64_t stmt_start;   // first byte of the current statement
    bool separator_written;
    unsigned paren_count, bracket_count, paren_sp;
    scan_paren parens[SCAN_PAREN_DEPTH];
    uint64_t tok_start;    // first byte of the token just written
    uint64_t item_start;   // first byte of the item just written
    bool ns_mode;          // after a namespace dot, until the next item is complete
    uint64_t ns_start;     // first byte after that dot
    uint32_t* dfn_flags;
    const idiom_node* idiom_at;
    int64_t idiom_start;   // -1 when no candidate
    bool blank_after_name; // the next name is followed by an unreadable blank
    bool saved_interrupt;
};
extern scan_state g_scan;

inline uint8_t* scan_out() { return static_cast<uint8_t*>(pocket_data(as_pocket(token_register))); }
inline uint8_t scan_last_byte() { return scan_out()[g_scan.wpos - 1]; }
inline uint32_t scan_char(uint64_t i) { return i < g_scan.len ? uint32_t(g_scan.text[i]) : 0; }
inline bool scan_blank(uint32_t c) { return c == ' ' || c == '\t'; }

// Room for n more bytes (the stream may move).
void scan_reserve(uint64_t n);
inline void scan_put(uint8_t b) { scan_out()[g_scan.wpos++] = b; }
// Restores the interrupt flag, then signals.
[[noreturn]] void scan_fail(uint32_t error, int line);

// Token writers (each reserves its own room).
void scan_write_indexed(uint64_t index, uint8_t token);   // 86, 87, 94: x, T [, hi, lo, 95]
void scan_write_hilo(uint64_t value, uint8_t token);      // hi, lo, T
// An unreadable-text token holding n characters; 0, or SCAN_TOO_MANY_NAMES.
int scan_unreadable(const char32_t* text, uint64_t n);

// Name list entries. A character vector of the text, interned and entered;
// the index, or -1 when the list is full.
int64_t scan_enter_text(const char32_t* text, uint64_t n, bool scalar_when_single);
// The array held by *hold is interned and entered (the hold's count is used
// up either way); the index, or -1 when the list is full.
int64_t scan_enter_constant(temps_node* hold);

void scan_idiom_reset();
void scan_idiom_feed(uint32_t c);

// Class handlers: 0 when a token was written, else a scan status.
int scan_number();
int scan_string();
int scan_name();
int scan_system_name();
