// Tip windows: a TipField owns a small top-level "TavrelTip" window that
// shows an object's Tip under the mouse; any key, click or the end of the
// object it is shown for hides it. At most one tip shows at a time.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

constexpr unsigned TIP_SET_OWNER = 0x0400 /* WM_USER */, TIP_GET_OWNER = 1025;
constexpr int TIP_BELOW_MOUSE = 16;   // pixels between the mouse and the tip's top

void tip_install();
// The TipField that object n's tips go to: the nearest TipObj up its chain,
// when it names a TipField; 0 otherwise.
int tip_find_tipfield(int n);
void tip_set_text(int tipfield, const char16_t* text);
// Shows the TipField's text under the mouse (screen point) for the owner
// window, or hides it; an empty text shows nothing.
void tip_show(int tipfield, bool show, HWND owner, POINT mouse);
void tip_hide_for(int n);          // before object n's window goes
bool is_tip_window(HWND w);
HWND tip_window_of(int tipfield);
HWND tip_current();                // the tip showing, 0 when none
