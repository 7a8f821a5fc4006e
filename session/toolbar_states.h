// Edit and trace tool bars (their rows per window kind and their commands'
// codes), the states and shortcut texts of menu items before a menu drops
// down, the menu-command mapping, and the sizing-border hit test.
#pragma once
#include <cstddef>
#include <cstdint>
#include "../platform/windows/menu.h"
#include "../platform/windows/winapi.h"

struct toolbar_row {
    int64_t command;
    int64_t style;             // 0 push button, 1 separator, 2 check button
    const char16_t* tooltip;
    int image;
    int32_t code;
};
constexpr int TOOLBAR_ROWS = 34;
extern const toolbar_row toolbar_button_table[TOOLBAR_ROWS + 1];   // ends with command -1

// Window kinds: 0 the session, 1 trace, 2 edit. edit_kind bits: 1 Function,
// 0x700 a script.
struct toolbar_window {
    int kind;
    uint32_t edit_kind;
    bool edit_only;
};
// Whether row i (from 0) shows for the window.
bool toolbar_row_shown(int i, const toolbar_window& w);
// The rows shown, in order.
size_t toolbar_rows_for(const toolbar_window& w, int* rows, size_t cap);
// A button's image: that of the first row with its command.
int toolbar_row_image(int i);
// The code of a command: the first row with it; 0 when none.
int32_t toolbar_command_code(int64_t command);

// The code a menu command runs (toolbar_menu_command's plain rows); 0 when
// the command is not one of them.
int32_t menu_command_code(int command);

// A menu command the session's own commands leave: its code queued to the
// focused window, or the switch it flips; 1 always.
int toolbar_menu_command(int command);
// An edit or trace window's own command (its menus' and those only the
// keys reach): run by toolbar_menu_command; false for the session's.
bool editor_window_command(int command);

// The "Help" (stop false) or "Stop" caption: each "%s" becomes the name and,
// for Stop, "%i" the line; written to out (size units) when built. Any
// other '%' sequence, or a text that would not fit out, leaves it unbuilt.
bool menu_caption_expand(const char16_t* caption, const char16_t* name, long line, bool stop, char16_t* out,
                         size_t size);

// The item carrying the command (its identifier), or 0.
typedef unsigned (*menu_item_finder)(HMENU menu, int command);
unsigned menu_find_command(HMENU menu, int command);
// The key text of a command code in out; 0 when it has none. Filled by the
// shortcut owner; the default gives the user's key, else the default key.
extern size_t (*shortcut_key_text)(int32_t code, char16_t* out, size_t size);
// Appends the current key of each command's code after its item's text (cut
// at its first tab).
void menu_shortcut_texts(HMENU menu, menu_item_finder finder);
void menu_item_shortcut_text(HMENU menu, int32_t code, unsigned item);

struct edit_window;

// What the states of a resource menu depend on.
struct menu_facts {
    int kind;                 // -1 not in the window table
    uint32_t edit_kind;
    bool read_only, busy, printing, has_selection, can_undo, can_redo;
    bool topmost_trace;       // a trace window that is the topmost frame's
    uint64_t columns_shown;   // bit n: gutter column n
    bool tree_shown;
    int syntax_mode;          // 0 Nothing, 1 APL, 2 JSON, 3 XML
    bool auto_format_scripts, highlight_matches;
    const edit_window* window;   // the pane's edit window, null for none
};
// The item states of a menu from the program's resources (File, Edit, View,
// Syntax) and the column items any of them holds.
void menu_resource_states(HMENU menu, const menu_facts& f);

// 1 checked, 0 unchecked, -1 not a check command: 16434 always, the
// Explorer (16441), "ShowStatusOnError" (16447), and the Debugger, SI stack,
// Threads and Token Pool windows (16494 to 16497) while they exist.
int command_check_state(int command);
// Whether part of the window cannot be seen: cut by the screen or a
// parent's client area, or under a visible top-level window above it.
bool window_partly_hidden(HWND w);

// A sizing hit-test code (HTLEFT ... HTBOTTOMRIGHT) for a screen point
// packed as x in the low and y in the high signed 16 bits; 0 outside the bands.
int frame_hit_test(HWND w, LPARAM point);
