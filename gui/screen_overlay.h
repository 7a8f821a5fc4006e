// Feedback drawn over the whole screen (the screen's device context, or a
// transparent overlay window when desktop composition is on) and the scroll
// groups whose members scroll together.
#pragma once
#include "../platform/windows/winapi.h"

bool screen_composition_enabled();
// The context to draw feedback on in screen coordinates; null while an
// overlay is already out.
HDC screen_get_dc();
void screen_release_dc(HDC dc);
bool screen_is_overlay(HWND w);
// Tests: the answer of the composition query instead of the system's (-1 the system's again).
void screen_composition_force(int answer);

// The object's HScrollGroup (horizontal) or VScrollGroup; 0 for none.
int scroll_group_of(int n, bool horizontal);
int scroll_group_of_message(int n, unsigned msg);
struct scroll_group_forwarding {
    int source;
    unsigned message;
    int group;
    WPARAM wparam;
    LPARAM lparam;
};
// Visitor: sends the message to object n's window when it is another member
// of the record's group for the message's direction. Always 0.
int scroll_group_forward(int n, const scroll_group_forwarding* f);
