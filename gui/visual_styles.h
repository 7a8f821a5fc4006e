// Themed drawing of the controls the program paints itself: each operation
// says whether it drew, so that its caller can fall back to plain drawing.
#pragma once
#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"

// 1 when the program's activation context was made and activated at start.
bool gui_styles_active();
// The manifest's activation context: 0 when made and activated, else a code.
int activate_manifest_context();
void themes_close();   // at a system theme change: every theme opens again

// Glyph and text boxes of a themed check box or radio button by alignment
// (0 and 3 glyph left, 2 glyph right).
void theme_check_boxes(const RECT& given, int alignment, RECT* glyph, RECT* text);
// The rectangle a header item is drawn in, for a header drawing mode.
RECT theme_header_item_rect(const RECT& given, uint32_t mode);

bool theme_draw_push_button(HWND window, HDC dc, bool hot, bool pressed, const RECT& rect, const char16_t* text,
                            HFONT font, bool parent_background);
bool theme_draw_check(HWND window, HDC dc, const RECT& rect, bool checked, bool hot, int alignment, bool focus,
                      const char16_t* text, bool parent_background);
bool theme_draw_radio(HWND window, HDC dc, const RECT& rect, bool checked, bool hot, int alignment, bool focus,
                      const char16_t* text, bool parent_background);
HPEN header_edge_pen(HWND window);
bool header_theme_colour(HWND window, COLORREF* colour, int property);
bool theme_draw_header_item(HWND window, HDC dc, const RECT& rect, bool pressed, bool hot);
bool theme_draw_header_text(HWND window, HDC dc, const RECT& rect, uint32_t flags, const char16_t* text, int count);
int theme_draw_header_background(HWND window, HDC dc, const RECT& rect, bool hot, bool pressed);
bool theme_draw_combo_button(HWND window, HDC dc, const RECT& rect, bool enabled, bool hot);
int theme_draw_edit_border(HWND window, HDC dc, const RECT& rect, bool hot, bool focused);
bool theme_draw_status_pane(HWND window, HDC dc, const RECT& rect);
