// The session window's default menu ("SessionMenu", made here as the
// resource library would hold it) and giving it to the frame.
#pragma once
#include <cstdint>

typedef uintptr_t HMENU;

// A new copy of the "SessionMenu" menu bar: File, Edit, Session, Help with
// the session commands' numbers.
HMENU load_session_menu();
// Gives the session frame its menu: message 2221 first (a taker answers
// non-zero), else SetMenu; the pane keeps its cells. Nothing without a
// frame unless forced.
void expose_session_menu(bool force);
// The message that offers the frame its menu.
constexpr unsigned SESSION_MENU_MESSAGE = 2221;
