// The caption bar of a docked window: its place in the non-client area, its
// buttons and their glyphs and tooltips, the docker menu and its commands,
// and the product suffix of a floating window's title.
#pragma once
#include "dock.h"

enum : unsigned {
    DOCK_CMD_RESTORE = 61728, DOCK_CMD_MINIMIZE = 61472, DOCK_CMD_MAXIMIZE = 61488, DOCK_CMD_CLOSE = 61536,
    DOCK_CMD_UNDOCK = 62528, DOCK_CMD_DOCKABLE = 62480, DOCK_CMD_ABOVE = 62496, DOCK_CMD_HIDE_CAPTION = 62512,
};
constexpr unsigned DKM_SHOW_CAPTION = 5189, DKM_NAME = 5187;

// Pixels the caption takes (0 when hidden).
int dock_caption_thickness(const docker* d);
// The client rectangle less the caption (WM_NCCALCSIZE of a docked window).
void dock_caption_nccalc(HWND w, const docker* d, RECT* r);
// The caption in window coordinates; false when there is none.
bool dock_caption_rect(const docker* d, HWND w, RECT* out);
// Lays out the buttons (3 close, 2 maximise, 1 minimise) and calls back with
// each until one answers non-zero; caption keeps what is left for the title.
int dock_caption_buttons(int (*callback)(int button, const RECT* cell, void* data), void* data, RECT* caption,
                         const docker* d);
// The caption less the 2 pixels kept clear at its button end, where
// dock_caption_buttons lays the buttons out for painting and hit tests.
void dock_caption_button_area(const docker* d, RECT* caption);
// The glyph of a button: its cell in the bitmap.
int dock_caption_glyph(int button, uint32_t split_state);
// The tooltip of a button, within 80 units; empty outside a splitter.
void dock_caption_tip(HWND w, int button, char16_t* out);
// The title a floating window takes for text (at most 256 units with the suffix).
void dock_title_with_suffix(const char16_t* text, char16_t* out);
// The "&Docker" popup less the items the flags remove (0x100000 Hide
// Caption, 0x4000 Above Session); the caller destroys it.
HMENU dock_docker_menu(uint32_t flags);
// A docker command for the window; whether it was one.
bool dock_docker_command(HWND w, unsigned command);

// ---- painting (dock_caption_paint.cpp) ----
// The shared button bitmap (made again when the system colours change) and
// the caption fonts; both freed by dock_caption_resources_free.
void dock_caption_bitmap_load();
void dock_caption_fonts();
void dock_caption_resources_free();
HFONT dock_caption_font(bool bold, bool rotated);
// Fits text to the room along the caption, cutting it to its first
// characters and "..."; the width drawn (0: nothing fits), the text in out
// (258 units).
int dock_caption_fit_text(HDC dc, const char16_t* text, bool vertical, const RECT* room, char16_t* out);
// Paints the caption strip of a docked window into its non-client area.
void dock_caption_paint(HWND w);
