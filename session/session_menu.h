// The session window's default menu ("SessionMenu", made here as the
// resource library would hold it) and giving it to the frame.
#pragma once
#include <cstdint>

typedef uintptr_t HMENU;

// A new copy of the "SessionMenu" menu bar: File, Edit, Session, Help with
// the session commands' numbers.
HMENU load_session_menu();
// Before a menu of that bar drops down: the key texts of its commands and the
// states the session gives them (Back and Fwd, Print while printing, Copy
// with a selection). Nothing while another menu is the frame's.
void session_menu_states(HMENU menu);
// While a terminal's menu row shows an edit or trace window's bar (whose
// menus drop down on the session frame): the window the states are for.
struct edit_window;
extern const edit_window* menu_row_window;
// A menu of the Session object's own MenuBar drops down: its items bound to
// session commands take the commands' states (enabled, checked); false when
// the menu is no Menu object below ⎕SE.
bool session_object_menu_states(HMENU menu);
// Makes ⎕SE the Session object over the frame and gives the frame its menu:
// message 2221 first (a taker answers non-zero), else SetMenu; the pane
// keeps its cells. Nothing without a frame unless forced.
void expose_session_menu(bool force);
// "PropertyExposeSE" as a number, 0 when missing.
int property_expose_setting();
// The object the frame carries is shown in the state it has.
void session_window_show_object();
// At the prompt: ⎕SE is the Session object again after a clear or a load,
// and the frame keeps a menu bar.
void session_object_refresh();
// The message that offers the frame its menu.
constexpr unsigned SESSION_MENU_MESSAGE = 2221;
