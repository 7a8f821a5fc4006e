// What the window procedures of forms, controls and the root share among
// themselves: the tie of a window to its object, passing a message on, and
// the private messages the GUI sends its own windows.
#pragma once
#include <initializer_list>

#include "wndproc.h"
#include "gui_class_hooks.h"

struct wndproc_tie {
    int object = 0, cls = 0;
    WNDPROC base = nullptr;
    LPARAM last_move = -1;    // lParam of the last MouseMove raised
    bool change_pending = false;
    bool key_taken = false;   // the last key-down went to a handler
    bool key_moved = false;   // the last key-down moved the focus or pressed a button
    HWND focus_kept = 0;      // a form's focus window when it was deactivated
    int arranging = -1;       // the window-state operation under way (-1 none, 0 sizing, 3 moving)
    uint32_t dock_word = 0;   // docking state: bit 16 floating allowed, bit 18 dockable
    uint16_t modal_word = 0;  // the modal state a modal end handed over (15 bits)
    uint16_t rows_passed = 0; // the parts whose rows the message in hand passed (ROWS_*)
};
wndproc_tie* wndproc_tie_of(HWND w);
// The parts of the procedures whose rows a message passed without a row for
// it: one that passed every part of its procedure goes to the default.
enum : uint16_t { ROWS_COMMON = 1, ROWS_FORM = 2, ROWS_FORM_MORE = 4, ROWS_FORM_EXTRA = 8, ROWS_FORM_FRAME = 16,
                  ROWS_FORM_DOCK = 32, ROWS_CONTROL = 64, ROWS_CONTROL_MORE = 128, ROWS_CONTROL_PAINT = 256 };
inline void wndproc_rows_passed(wndproc_tie* t, uint16_t part) { t->rows_passed |= part; }

// The base procedure, or the default one (an MDI child's or frame's for forms).
LRESULT wndproc_pass_on(HWND w, const wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp);
// Raises an event; the handler's action code.
int wndproc_raise(int object, int event, std::initializer_list<int64_t> args, int other = 0);
// Whether an action code means the handler took the event, so that what the
// window would do itself waits for the event's default processing.
inline bool wndproc_taken(int action) { return action != 0 && action != 101; }

bool wndproc_focus_next(HWND from, bool back);
HWND wndproc_default_button(HWND w);
bool wndproc_mnemonic_press(HWND from, char16_t key);

// The mouse message a replay message stands for (0 when it is none), and
// the replay message of a mouse event's button (0 for none or several).
unsigned wndproc_mouse_of_replay(unsigned msg);
unsigned wndproc_mouse_replay(int event, int button);

// The form procedure's own rows; *done says whether it took the message.
LRESULT form_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, bool* done);
// The control procedure's rows by class; *done as above.
LRESULT control_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, bool* done);
// The form procedure's rows of menus, colours, notifications, docking and
// the system menu's Move and Size (wndproc_form_rows.cpp); *done as above.
LRESULT form_more_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, bool* done);
// Whether the window and every window up to its form are enabled: a key
// presses no button inside a disabled container.
bool wndproc_chain_enabled(HWND w);
// Whether the form may be moved (its Moveable; so when it has no record).
bool form_moveable(int object);
// A key typed with Alt that has a system meaning (Alt+F4 and the like):
// whether it was used (wndproc_syskeys.cpp).
bool system_key_command(HWND w, int shift, int vk);
// The control procedure's private rows (wndproc_control_more.cpp): a move to
// the rectangle in lParam without Configure, the colours changed (wParam 1
// FCol, 2 BCol), a drop of names, a ComboEx selecting its edit text's item.
constexpr unsigned GM_MOVE_TO_RECT = 2025, GM_COLOURS_CHANGED = 2166, GM_COMBOEX_FOLLOW_EDIT = 2233, GM_TREE_LINES = 2175,
                   GM_CONTEXT_REPLAY = 2241, GM_CONTEXT_REPLAY_TOO = 2242;
LRESULT control_more_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, bool* done);
// The frame rows (painting, presses and moves about it, a combo's closing list): true when one took it.
bool control_frame_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* r);
// WM_CONTEXTMENU passed on while gui_context_menu_replay is set, so that it
// raises no ContextMenu again on its way.
extern bool gui_context_menu_replay;
LRESULT context_menu_replay(HWND w, const wndproc_tie* t, WPARAM wp, LPARAM lp);
// An Edit that keeps a one-line formatting rectangle: one line, right
// justified or in a Grid's cell (there centred).
bool edit_one_line_rect(int n, bool* centred);
// Set while a TrackBar is made a pixel taller and back: its children are not laid out.
extern bool gui_trackbar_refitting;
// Further form rows (wndproc_form_extra.cpp): whether one took the message,
// with its answer in *r. GM_MNEMONIC: a mnemonic key in wParam; GM_MDI_MENUS:
// an MDI frame's frame and window menus. GM_FOCUS_FROM_TRACER: whether a
// form last took the focus from a tracer window (cleared as it is read).
// GM_MODAL_END: the form is visible again and leaves the modal state; wParam,
// when not 0, points to the word whose low 15 bits become its modal word.
constexpr unsigned GM_MNEMONIC = 2128, GM_MDI_MENUS = 2185, GM_FOCUS_FROM_TRACER = 2152, GM_MODAL_END = 5120;
bool form_extra_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* r);
// The docking engine's rows (wndproc_form_dock.cpp): GM_DOCK_CAPTION gives a
// dockable object's window its caption bar; GM_DOCK_SAVE_STATE and
// GM_DOCK_FLOAT_KEEPS keep its floating placement with the object (the
// second answers 1: the engine stores nothing); GM_DOCK_FLOAT_RECT fills
// the RECT in lParam with where it floats.
constexpr unsigned GM_DOCK_CAPTION = 2243, GM_DOCK_SAVE_STATE = 5125, GM_DOCK_FLOAT_KEEPS = 5173,
                   GM_DOCK_FLOAT_RECT = 5174;
bool form_dock_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* r);
// Rows of the window's frame and life (wndproc_form_frame.cpp): whether one
// took the message, with its answer in *r; form_created is what a new form
// window starts with, also when it was made with another procedure.
bool form_frame_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* r);
void form_created(HWND w, int n, int cls);
// The TabBtn or TabButton a SubForm's TabObj names (0 when none), made
// current, or drawn again (wndproc_form_tabs.cpp).
int form_tab_of(int n);
void form_tab_make_current(int n);
void form_tab_redraw(int n);
// A TabBar's own rows there: a press on the bar presses the tab under it and
// brings the bar's form to the front; a command naming one of its TabBtns
// raises Select on it, and the tab becomes current unless a handler takes it
// (false: the command names no tab of the bar).
void form_tabbar_press(HWND w, int bar, LPARAM lp);
bool form_tabbar_command(int bar, WPARAM wp);
// The left and right arrows on a TabBar step from its current tab: true when taken.
bool form_tabbar_key(int bar, int vk);
// The combo box whose list the program opened, closed by a press elsewhere.
extern HWND gui_dropped_combo;
void gui_close_dropped_combo();
// The rows both share (private messages); *done as above.
LRESULT shared_private_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, bool* done);

// The MDIClient among a frame's children, 0 when none.
HWND gui_mdi_client_of(HWND frame);
// Close's default: the object goes (set at install; tests leave the
// window destroyed instead).
extern void (*wndproc_close_object)(int object);
// A form's window state: 0 normal, 1 minimised, 2 maximised.
int wndproc_window_state(HWND w);
void wndproc_set_window_state(HWND w, int state);

// The position a scroll request of a window's own bar moves to: line and
// page steps, the thumb's position, top and bottom, clamped to the range
// (code: -1/1 line, -2/2 page, 0 thumb at position, -3/3 top and bottom).
int gui_scroll_target(HWND w, bool vertical, int code, int position);
void gui_scroll_apply(HWND w, bool vertical, int code, int position);

// Painting of the controls that draw themselves (Static and Label); *done
// as above.
LRESULT control_paint(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, bool* done);

// How a Label draws its caption: DrawText flags (justify: 2 right, 3 or 4
// centred).
unsigned gui_label_format(const char16_t* caption, bool hide_prefix, int justify);

// Expose is not raised while this is set (the program redraws on purpose).
extern int gui_suppress_expose;

// The Scroll event's code of a scroll request (scroll bars and track bars
// share the numbers): ±1 a line, ±2 a page, ±3 an end, 0 the thumb put; 99
// for tracking and the end of scrolling, which raise no Scroll.
int scroll_event_code(unsigned request);
