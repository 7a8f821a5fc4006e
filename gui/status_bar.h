// StatusBars and their StatusFields: the bar paints every field (background,
// border, caption and text) and its size grip off-screen and copies the lot;
// fields whose Style names an interpreter state write themselves.
#pragma once
#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"

// ---- painting (status_bar.cpp) ----
void statusbar_paint(int bar);
int statusfield_paint(int field, HDC dc);        // 1; draws only a visible StatusField
int statusfield_caption_width(int field);        // pixels of its Caption, 0 when empty
// The bar's background in dc over area: each visible field with a BCol or
// Picture gets its own, the rest the bar's (its colour or Picture).
void statusbar_erase(int bar, HDC dc, const RECT* area);
// dc clips to the bar's client area less every visible field and its edge.
void statusbar_fields_clip(int bar, HDC dc);
// Sent to the bar's window to erase the off-screen bitmap (wp the memory
// context, lp the rectangle).
constexpr unsigned STATUSBAR_ERASE_MESSAGE = 2165;
bool statusbar_has_grip(int bar);
void statusbar_size_grip(HDC dc, int bar);
// A field's rectangle in its bar; false when it has none to draw.
bool statusfield_rect(int field, RECT* r);
void status_field_made(int field);                // a field has no window: its text, then its bar repaints
void status_field_repaint(int field);

// ---- the interpreter's states (status_fields.cpp) ----
// Style codes of the fields that show a state.
enum : int {
    SF_NONE = 30, SF_CAPSLOCK = 31, SF_NUMLOCK = 32, SF_SCROLLLOCK = 33, SF_CUROBJ = 37, SF_DQLEN = 38,
    SF_TRAP = 39, SF_SI = 40, SF_IO = 41, SF_ML = 42, SF_THREADCOUNT = 47, SF_MMSTATS = 56,
};
int status_field_code(int field);                 // its Style's code, SF_NONE without one
void refresh_status_fields(bool reset);
int refresh_status_field(bool reset, int code);   // codes 38 to 56; others answer code - 38
void refresh_key_fields(bool reset);
void set_status_text(int code, const char16_t* text);
// The CurObj fields show the object whose event is served.
void status_current_object(int n);
// The fields of the "Pause" style show the pause text; red makes it red.
constexpr int SF_PAUSE = 36;
void pause_status_fields(const char16_t* text, bool red);
const char16_t* status_key_text(int code);        // a lock key's indicator now
void status_fields_install();
