// The edit field and drop-down list inside a combo box, whether a plain
// combo box or a ComboEx window wrapping one.
#pragma once
#include "../platform/windows/winapi.h"

HWND find_combo_edit(HWND combo);
// The class name holds "ComboEx" (or "ComboBoxEx") anywhere.
bool is_combo_ex(HWND w);
// The client rectangles of the combo box and of its edit field, each when given.
void combo_client_rects(HWND combo, RECT* whole, RECT* edit);
