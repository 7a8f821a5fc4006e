// Colour buttons (an owner-drawn button with a swatch and a drop-down arrow)
// and the colour palette they drop down.
#pragma once
#include <cstdint>

#include "../platform/windows/winapi.h"

constexpr int32_t HWD_COLOUR_BUTTON = 28, HWD_COLOUR_PARENT = 29;
constexpr uint32_t CB_NO_ARROW = 0x1, CB_NO_OTHER = 0x2;
// Private messages: to the parent before the palette opens (9729) and after a
// choice (9728, lParam the colour's address; answer 0 to take it); to the
// button, repaint (2176, 2177).
constexpr unsigned CBM_CHOSEN = 9728, CBM_DROPPING = 9729, CBM_REPAINT1 = 2176, CBM_REPAINT2 = 2177;

struct colour_button_record {
    uint32_t flags;  // first: the style table reads and writes this word
    WNDPROC previous;
    uint32_t colour;
    uint32_t* colours;
    uint32_t count;
    uint32_t* custom;
    uint32_t custom_count;
    int32_t columns, rows;
};

extern const uint32_t builtin_palette[16];
// The process-wide custom colours a new button copies.
extern uint32_t shared_custom_colours[16];

HWND colour_button_create(uint32_t ex_style, const char16_t* caption, uint32_t style, int x, int y, int w, int h,
                          HWND parent, int id, uint32_t flags);
// Gives an existing "Button" window the colour button's record and procedures.
void colour_button_attach(HWND w, uint32_t flags);
colour_button_record* colour_button_of(HWND w);
void colour_button_set(HWND w, uint32_t colour);
uint32_t colour_button_colour(HWND w);
int64_t colour_button_flags(HWND w);
int64_t colour_button_set_flags(HWND w, uint32_t value, uint32_t mask);
void colour_button_set_colours(HWND w, const uint32_t* colours, uint32_t count);
void colour_button_set_custom(HWND w, const uint32_t* colours, uint32_t count);
uint32_t colour_button_get_colours(HWND w, bool custom, uint32_t* buffer);
void colour_button_set_grid(HWND w, int columns, int rows);
// The swatch rectangle of a client rectangle.
RECT colour_button_swatch(HWND w, RECT client);
void colour_button_draw(HWND w, HDC dc, RECT r, bool focus_only);
// Opens the palette under the button (as a click does).
void colour_button_drop(HWND w);

// The GUI's answer to 9728 and 9729 sent to a parent: true when it took it.
extern bool (*colour_button_parent_message)(HWND parent, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* answer);
// ColorButton objects (ctl_colorbutton.cpp).
void colour_button_object_made(int n, HWND w);
void colour_button_object_synced(int n, int id);
void colour_button_class_install();

// The palette.
struct palette_request {
    HWND owner;
    uint32_t style;          // WS_POPUP, bit 1 with the "&Other..." button
    const uint32_t* colours;
    uint32_t count;
    uint32_t* custom;        // 16 entries
    uint32_t colour;         // in: preselected; out: chosen
    int x, y, columns, rows, cell_width, cell_height, gap;
};
constexpr uint32_t PALETTE_OTHER = 0x2;
int palette_run(palette_request* r);
const char16_t* palette_class_name();
// The palette's window rectangle for a request (screen).
RECT palette_rect(const palette_request* r);
// The cell under a client point, -1 for none.
int palette_hit(HWND palette, int x, int y);
// Called once the palette is shown and has the capture: the tests' sign of
// readiness, where they post the mouse and keys the palette is to take.
extern void (*palette_shown_hook)(HWND palette);
// Private palette messages.
constexpr unsigned PM_COLOURS = 1124, PM_GRID = 1125, PM_GAP = 1126, PM_CELL = 1127, PM_CHOOSE = 1128,
                   PM_PRESELECT = 1129, PM_CUSTOM = 1130;
