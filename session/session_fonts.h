// The session's fixed-pitch font with its bold and italic variants, the four
// interface fonts made from it, and the cell width and row height every
// session-like window computes with.
#pragma once
#include "../platform/gdi/gdi.h"

// By style bits: 0 regular, 1 italic, 2 bold, 3 bold italic.
extern HFONT session_font_set[4];
extern HFONT ui_font, ui_font_vertical, ui_font_bold, ui_font_bold_vertical;
extern TEXTMETRICW session_metrics, sm_metrics;
extern int session_cell_width, session_row_height;

// With load set: checks the private font file and makes a new base font;
// then rebuilds the variants and interface fonts and measures them.
void session_fonts_init(bool load);
// The base font asked for: 16 high, 8 wide, fixed pitch, face "apl_font".
HFONT create_base_font();
// The frame was given a new font (none: keep the base font and rebuild).
void session_font_change(HFONT font);
// Deletes all eight fonts (harmless twice).
void session_fonts_release();
// Metrics of a font (null: the screen's own) with the fallbacks for
// unusable ones, the maximum width the widest printable character's.
void measure_font(HFONT font, TEXTMETRICW* tm);
// The private font file named by "LoadFontFrom" ("" when none) and whether
// it exists; only its existence is checked.
const char16_t* private_font_file();
bool private_font_found();
// The window message sent with the interface font and the base font.
constexpr unsigned SESSION_FONT_MESSAGE = 2220;
