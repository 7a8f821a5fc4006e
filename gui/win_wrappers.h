// Small routines over the window layer that the GUI code calls instead of
// repeating the same few calls: style bits, procedures, creation under the
// per-instance class name, rectangles, scrolling by the wheel, file-name
// extensions and the common-controls version.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

constexpr int32_t RECT_UNSET = int32_t(0x80000000);   // a left edge meaning "no rectangle"

// Whether any of the bits was already set (the style is then otherwise unchanged).
bool window_add_style(HWND w, uint32_t bits);
bool window_remove_style(HWND w, uint32_t bits);
bool window_long_set_bits(HWND w, int index, uint32_t bits);
bool window_long_clear_bits(HWND w, int index, uint32_t bits);
bool window_set_client_edge(HWND w);
bool window_clear_client_edge(HWND w);
LRESULT call_previous_proc(WNDPROC previous, HWND w, unsigned msg, WPARAM wp, LPARAM lp);
HWND top_level_window(HWND w);
bool window_is_button(HWND w);
bool window_is_normal(HWND w);
HWND create_own_window(uint32_t ex_style, const char16_t* base_class, const char16_t* caption, uint32_t style, int x,
                       int y, int width, int height, HWND parent, uintptr_t menu_or_id, void* param);
void window_frame_changed(HWND w);
// Nothing happens, and 0 comes back, for an unset rectangle.
int move_window_rect(HWND w, const RECT* r, int repaint);
void window_rect_in_parent(HWND w, RECT* out);
// The union of the children's rectangles in the parent's client coordinates.
bool child_windows_bounds(HWND w, RECT* out);
// Packed: height in the high 16 bits, width in the low 16.
uint32_t text_extent(HDC dc, const char16_t* text, int length);
// Font sizes between pixels and points on a device (the screen for none):
// through twentieths of a point, each step rounded as the device mapping does.
int pixels_to_points(int pixels, HDC dc);
int points_to_pixels(int points, HDC dc);
int get_shift_state();                 // 1 shift, 2 ctrl, 4 alt
bool is_modifier_vkey(int vk);
// Wheel notches become line scrolls (WM_VSCROLL); whether the message was
// handled (no button or modifier held).
bool wheel_scroll(HWND w, WPARAM wp);
extern int wheel_scroll_lines;         // lines per notch, as the system's setting
void wheel_scroll_reset();
// The windows' texts, in order, two line breaks between each, put on the
// clipboard as Unicode text: CloseClipboard's answer, 0 when they could not be.
int copy_windows_text(int count, const HWND* windows);
// Appends the extension when the last path component has none and it fits.
void ensure_extension(char16_t* name, const char16_t* extension, int size);
// The common-controls version, and whether it is at least 4.minor (with a
// line on the status window when it is not and report is set).
void common_controls_set_version(uint32_t major, uint32_t minor);
bool need_common_controls(uint32_t minor, bool report);
// An edit's formatting rectangle one line of its font high: 1 pixel from the
// top (-1 when the line does not fit), or centred; margins of 3, the left one
// -1024 for a right-aligned edit.
void edit_fit_rect(HWND edit, bool centre);
// A single-line edit with a formatting offset keeps its caret in sight: the
// rectangle moves by a quarter of its width towards it.
void edit_caret_rect(int object);
// With the system's snap setting on, the cursor goes to the centre of a
// top-level window's default button.
void snap_cursor_to_default_button(HWND w);
// Shows or hides without redrawing; after hiding, the place it took (a
// Combo's with its list's row) is redrawn in the parent, erased unless a Button.
void show_without_redraw(HWND w, bool show, int class_code);
// An MDIClient's icons by WM_MDIICONARRANGE, any other window's by the layer.
void arrange_icons(int object);
