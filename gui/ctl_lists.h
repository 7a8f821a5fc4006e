// List, Combo, ComboEx, TrackBar, ProgressBar and UpDown objects: what the
// object model and the window procedures call in them.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "../platform/windows/winapi.h"

// The window class of such an object (nullptr for other classes) and the
// control styles its properties give.
const char16_t* ctl_lists_window_class(int cls);
uint32_t ctl_lists_style(int n, int cls);
// A property kept as given was stored by ⎕WS: the control follows.
void ctl_lists_other_set(int n, int id);
// ⎕WG of a property kept as given that the control answers (counted); nullptr when the record does.
pocket* ctl_lists_answer(int n, int id);
// A control's WM_COMMAND notification reached its parent (the control's object and class).
void ctl_lists_command(int object, int cls, unsigned code);
// A track bar's or up-down's scroll message reached its parent.
void ctl_bars_scroll(HWND control, unsigned msg, WPARAM wp);
void ctl_lists_install();
// A property kept as given checked before anything changes (Edit's SelText): the error code, 0 when valid.
int ctl_lists_other_check(int cls, int id, word v);
// Object n's window was just made.
void ctl_lists_window_made(int n, HWND w);

// SelText of an Edit or RichEdit (ctl_seltext.cpp); a rich-edit control
// counts a line break as one position where its text holds CR LF.
int edit_sel_text_check(word v);
void edit_sel_text_write(int n, HWND w);
pocket* edit_sel_text_read(HWND w, bool rich = false);

// The bars' half (ctl_bars.cpp), called from the lists' hook rows.
void bars_stage(int id, word value);
void bars_check(int id, word value);   // one value's own checks, nothing kept
void bars_commit(int n);
void bars_created(int n, HWND w);
void bars_other_set(int n, int id);
pocket* bars_answer(int n, int id);
bool is_comctl_bar_class(int cls);
uint32_t bars_style(int n, int cls);
// A TrackBar given a VScroll bar stands upright.
bool trackbar_vertical(int n);
// UDN_DELTAPOS of an UpDown object: the answer, -1 when the control is no such object's.
struct NMHDR;
LRESULT bars_delta(HWND control, NMHDR* h);
// The default processing of Scroll and Spin; whether it acted.
bool bars_default(int n, int event, word message);
// A ProgressBar's position kept in its limits: past the top it wraps round while Wrap is set.
int64_t progress_position(int n, int64_t pos, int64_t low, int64_t high);
// The bars' and the Spinner's part of the check of a kept property, in the order the values are given.
int bars_other_check(int cls, int id, word v);
// Their Wrap as the record keeps it, a scalar 0 or 1, and an UpDown's Limits, a float
// pair (counted); nullptr for anything else.
pocket* bars_value_spelt(int cls, int id, word v);

// Scroll objects (ctl_scroll.cpp), called from the lists' hook rows and the
// window code: the orientation and edge (Align code) that VScroll, HScroll
// and Align give, the control's style, and the class's checks and answers.
bool scroll_is_vertical(int n);
int scroll_align(int n);
uint32_t scroll_style(int n);
int scroll_other_check(int id, word v);
void scroll_stage(int id, word value);
void scroll_check(int id, word value);   // one value's own checks, nothing kept
void scroll_commit(int n);
void scroll_made(int n, HWND w);
void scroll_other_set(int n, int id);
pocket* scroll_answer(int n, int id);
// A scroll message of a Scroll object's control reached its parent.
void scroll_object_message(HWND control, WPARAM wp);
// The default processing of Scroll: the code and position of the message.
bool scroll_default(int n, int event, word message);

// A drag list's item from moves (or, with copy, is copied) to follow the
// item at to, in the control and in Items; false for a position outside the
// list (ctl_draglist.cpp).
bool drag_list_move(int n, HWND w, int64_t from, int64_t to, bool copy);
// The default action of DragListMove (15) and DragListCopy (16): positions from the message.
bool drag_list_default(int n, int event, word message, HWND w);
// A List with DragItems 1 is made a drag list; its notices to its parent
// (the message registered as the drag lists') end in DragListMove or, with
// Ctrl held at the drop, DragListCopy; result of the notice.
void drag_list_make(int n, HWND w);
bool drag_list_notice_message(unsigned msg);
LRESULT drag_list_notice(WPARAM wp, LPARAM lp);
bool drag_list_dragging(HWND w);   // Escape is the drag's, to cancel it
