// What the Explorer's frames share for their bars: the toolbar builder over
// the standard bitmap sets, the rebar with its bands, and the tooltip texts
// of the Explorer's commands.
#pragma once
#include <cstdint>
#include "../platform/comctl/bar_controls.h"

constexpr int EXPLORER_TOOLBAR_ID = 401;

// A button record for toolbar_build: enabled, its caption in its data.
inline TBBUTTON toolbar_button(int bitmap, int command, uint8_t style, const char16_t* text) {
    TBBUTTON b{};
    b.iBitmap = bitmap;
    b.idCommand = command;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = style;
    b.dwData = uintptr_t(text);
    b.iString = -1;
    return b;
}
inline TBBUTTON toolbar_separator() {
    TBBUTTON b{};
    b.fsStyle = BTNS_SEP;
    b.iString = -1;
    return b;
}

// A toolbar of three groups of buttons (TBBUTTON records whose iBitmap is a
// number within their group's set and whose dwData points to the caption):
// groups 1 and 3 draw from the view set, group 2 from the standard set.
// In a rebar the toolbar is the rebar's child and flat; the captions reach
// it only there. Shown when style holds WS_VISIBLE.
HWND toolbar_build(HWND parent, HWND rebar, const TBBUTTON* group1, int n1, const TBBUTTON* group2, int n2,
                   const TBBUTTON* group3, int n3, uint32_t style, bool captions);
// A rebar along the parent's top, or 0 with common controls of 4.70 or older.
HWND rebar_create(HWND parent);
// A band holding child, with a gripper always; index -1 appends.
bool rebar_insert_band(HWND rebar, HWND child, uint32_t band_style, int min_child_height, unsigned id, int index);
// The rebar's band of that identifier, scanning from the last band; -1 when none.
int rebar_band_of_id(HWND rebar, unsigned id);

// The tooltip of an Explorer command, empty for one without a text.
const char16_t* explorer_command_text(unsigned command);
// Fills a TTN_GETDISPINFOW request: the command is the request's control
// identifier when it names a window, else its identifier.
void command_tooltip_text(NMTTDISPINFOW* request);
