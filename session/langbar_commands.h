// The language bar's context menu: a blank inserted before an element, an
// element deleted after the question, help for its symbol, and the return to
// the installed elements; each edit is saved at once.
#pragma once
#include <vector>
#include "langbar_window.h"

enum : unsigned { LANGBAR_CMD_BLANK = 100, LANGBAR_CMD_DELETE = 101, LANGBAR_CMD_HELP = 103, LANGBAR_CMD_REVERT = 104 };

// The menu for the element under the pointer (its index; -1 the keyboard
// picture, -2 none): the items greyed where they cannot act. The caller
// destroys it.
HMENU langbar_popup_menu(HWND bar, int element);
// Carries the command out on the element; false when nothing changed.
bool langbar_command(HWND bar, unsigned command, int element);
// Where an edited list is saved (the settings store; tests give their own).
extern bool (*langbar_saver)(const std::vector<langbar_element>& list);
// Where the user's elements are put back to the installed ones (1 done, 0
// failed; the settings store's copy; tests give their own).
extern int (*langbar_resetter)();
// Asks, then puts the installed elements back and shows them; a failed
// copy is told on the session and leaves the elements as they were.
bool langbar_revert(HWND bar);
