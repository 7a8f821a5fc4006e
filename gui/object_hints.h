// Hints of objects shown in the objects their HintObj names.
#pragma once
#include "../platform/windows/winapi.h"

// From the object upward, the object named by the first HintObj given; 0 for none.
int gui_hint_object(int n);
// Shows object n's Hint in its hint object; 0 clears the hint last shown.
void gui_show_hint(int n);
// A menu entry was selected (WM_MENUSELECT's parameters): its hint shown, or cleared.
void gui_menu_select_hint(WPARAM wp, LPARAM lp);
// Whether a text posted to the status line is showing: hover then shows no
// hints (the session fills it; null, none is).
extern bool (*hint_status_busy)();
