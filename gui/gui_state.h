// State that the window shows beside the record: the cancel button of a
// container, OnTop, the layered attributes of AlphaBlend and MaskCol, an
// Edit's MaxLength, and fonts; the object model tells this module when such
// a property is given and when a window is made.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "../platform/windows/controls.h"

// A property kept as given, checked before anything changes: the error code, 0 when valid.
int gui_other_check(int cls, int id, word v);
// A flag's value: one item (else LENGTH ERROR), 0 or 1 (else DOMAIN ERROR); 0 when valid.
int gui_flag_check(word v);
// A record flag's value as the scalar 0 or 1 it keeps, HasLines' as its two bits; null for other ids.
pocket* gui_flag_spelt(int id, word v);
// A given property (index as gui_property_resolve gives it) is in the record.
void gui_property_applied(int n, int index);
// ⎕WG of a property kept as given that this module answers (counted); nullptr when the record does.
pocket* gui_other_answer(int n, int id);
constexpr int64_t GUI_NO_ALPHA = 256;   // an AlphaBlend of this or more blends nothing
// What a property kept as given reads as while it has not been given (counted); nullptr for empty.
pocket* gui_other_default(int id);
// Object n's window has just been made: it takes its font, OnTop, layered attributes and limit.
void gui_window_made(int n, HWND w);
// A Button's window type bits made again from its Style, Default and pictures.
void gui_button_style_apply(int n, HWND w);
// A Button whose window is a split button, or a command link.
bool button_split_look(int n);
bool button_link_look(int n);
// ⎕WG State of a check box, radio or toggle button: its check (counted);
// nullptr for a Push button, whose record answers.
pocket* button_state_value(int n, HWND w);

// The window side, alone. mask_kind: 0 none, 1 the RGB colour given, 2 the colour 0.
void apply_layered_attributes(HWND w, int mask_kind, COLORREF colour, int alpha);
void apply_on_top(HWND w, bool form, bool on);
// A Form about to be hidden hands the focus it holds to the next form of
// the running ⎕DQ that takes input, else to the root's window (visible_focus.cpp).
void form_hiding(int n, HWND w);
