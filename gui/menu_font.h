// The one font owner-drawn menus use, made from the system's menu font and
// made again only when that font changes.
#pragma once
#include "../platform/windows/winapi.h"

// The menu font, 0 before the root window made it.
HFONT gui_menu_font();
// Reads the system's menu font; when it differs from the one held (or none
// is held) the font is made again and every window of the thread is sent
// GM_SET_FONT with it. Whether it was made again.
bool menu_font_refresh();
void menu_font_delete();
