// The frame's menu bar as one row of a terminal: a menu is chosen with the
// arrows or its mnemonic and drops down below the row; Enter runs an item,
// Escape closes the menu, then the row; Left from the first menu reaches
// the frame's system menu.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef uintptr_t HWND;
typedef uintptr_t HMENU;

struct menu_row_state {
    HWND frame = 0;
    HMENU bar = 0;
    int top = 0;        // the bar's position; -1 the system menu
    int item = -1;      // the open menu's position; -1 none chosen
    bool open = false;  // the chosen menu has dropped down
};
enum menu_row_outcome { MR_GO_ON, MR_LEAVE, MR_COMMAND, MR_SYSCOMMAND };

// Starts on the frame's menu bar, the first menu chosen; false without one.
bool menu_row_begin(menu_row_state* s, HWND frame, HMENU bar);
// The same on the session frame's own menu bar.
bool menu_row_begin_on_frame(menu_row_state* s);
// The frame is sent the item chosen: WM_COMMAND, or WM_SYSCOMMAND for the
// system menu's; nothing when the row was left.
void menu_row_finish(const menu_row_state* s, menu_row_outcome outcome, unsigned id);
// One input code (Enter −4, Escape −7, arrows −8 up, −9 down, −10 right,
// −11 left; a character: a mnemonic). With MR_COMMAND or MR_SYSCOMMAND,
// *id is the item's command, for the frame's WM_COMMAND or WM_SYSCOMMAND.
menu_row_outcome menu_row_code(menu_row_state* s, int32_t code, unsigned* id);

// What the terminal shows: the row with the chosen menu's columns, and the
// open menu's lines at their column (separators empty, grayed items noted).
struct menu_row_view {
    std::u32string row;
    int chosen_from = 0, chosen_to = 0;
    int drop_column = 0;
    std::vector<std::u32string> lines;
    std::vector<bool> grayed, separator;
    int chosen_line = -1;
};
void menu_row_layout(const menu_row_state* s, menu_row_view* v);
