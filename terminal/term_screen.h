// The terminal pane's screen: the cells the session paints and the cells the
// terminal is known to show; a flush writes only the cells that differ, with
// ANSI colours, reverse video and the caret's place and shape.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t TERM_DEFAULT_COLOUR = 255;  // the terminal's own colour
constexpr uint8_t TERM_REVERSE = 1;
constexpr uint8_t TERM_RGB_FG = 2, TERM_RGB_BG = 4;  // the colour is fg_rgb / bg_rgb (0xRRGGBB)
constexpr uint8_t TERM_BOLD = 8, TERM_ITALIC = 16;
// The cell right of a wide character holds this: the character covers it.
constexpr char32_t TERM_WIDE_TAIL = 0x110000;

struct term_cell {
    char32_t ch;
    uint8_t fg, bg;  // ANSI colours 0 to 15, the 256-colour palette's 16 to 254, or TERM_DEFAULT_COLOUR
    uint8_t attr;    // TERM_REVERSE, TERM_RGB_FG, TERM_RGB_BG, TERM_BOLD, TERM_ITALIC
    uint32_t fg_rgb = 0, bg_rgb = 0;
    bool operator==(const term_cell& o) const {
        return ch == o.ch && fg == o.fg && bg == o.bg && attr == o.attr && fg_rgb == o.fg_rgb && bg_rgb == o.bg_rgb;
    }
};

// The SGR sequence that gives a cell's colours and attributes (from a
// reset); its length. cap must be 80 or more.
int term_cell_sgr(const term_cell& c, char* out, size_t cap);

// DECSCUSR shapes: a steady block for overtype, a steady bar for insert.
constexpr int CARET_BLOCK = 2, CARET_BAR = 6;

// Gives the bytes the terminal takes for a character (an output translate
// table); null: UTF-8.
typedef size_t (*term_char_encoder)(char32_t c, char* out, size_t cap);

struct term_screen {
    int rows, cols;
    term_cell* shown;   // what the terminal shows
    term_cell* wanted;  // what the session painted
    bool shown_valid;   // false: the next flush clears and redraws
    int at_row, at_col; // where the terminal's cursor is, −1 unknown
    term_cell pen;      // colours in force (ch unused)
    bool pen_known;
    int caret_row, caret_col, caret_shape;
    bool caret_visible;
    int shown_shape;    // −1 unknown
    int shown_visible;  // −1 unknown
    term_char_encoder encode;
};

typedef void (*term_writer)(const char* bytes, size_t n, void* context);

bool term_screen_init(term_screen* s, int rows, int cols);
void term_screen_free(term_screen* s);
// A new size: everything is painted again at the next flush.
bool term_screen_resize(term_screen* s, int rows, int cols);
// The terminal's content is unknown (after output that bypassed the screen).
void term_screen_invalidate(term_screen* s);
void term_screen_put(term_screen* s, int row, int col, const term_cell& c);
// Paints a row from text (blank-padded) with one colour pair; a wide
// character takes two cells.
void term_screen_put_row(term_screen* s, int row, const char32_t* text, size_t n, uint8_t fg, uint8_t bg, uint8_t attr);
// Puts a character at the cell and, when it is wide, its tail in the next
// one; the cells it took (0 when a wide one does not fit before the edge,
// which then gets a blank).
int term_screen_put_char(term_screen* s, int row, int col, const term_cell& c);
void term_screen_caret(term_screen* s, int row, int col, int shape, bool visible);
// Writes the differences; the number of cells written.
size_t term_screen_flush(term_screen* s, term_writer w, void* context);
