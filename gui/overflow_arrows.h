// Overflow arrows: a ToolBar, StatusBar or TabBar whose HScroll or VScroll
// is negative gets no scroll bars; when its children do not fit it shows a
// strip of four arrow buttons in its frame and scrolls the children itself.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// Window-data keys of the bar's window: whether each strip is shown.
constexpr int32_t HWD_OVERFLOW_H = 37, HWD_OVERFLOW_V = 38;
constexpr int OVERFLOW_STRIP_LONG = 65, OVERFLOW_STRIP_THICK = 17, OVERFLOW_BUTTON_WIDE = 16;
constexpr uintptr_t OVERFLOW_REPEAT_TIMER = 1004;
constexpr unsigned OVERFLOW_REPEAT_MS = 150;   // tuned: how often a held arrow scrolls again

struct overflow_axis {
    int32_t range, position, line, page;
};

// The bar's HScroll (vertical false) or VScroll; 0 when not given or the
// object is no bar.
int overflow_setting(int n, bool vertical);
// A bar with HScroll or VScroll -2: it shows and hides its strips itself.
bool overflow_auto(int n);
// 1 when the bar's effective edge style has a visible frame, else 0.
int overflow_frame_width(int n);
// The room a strip takes along its axis: 2w + 65.
int overflow_strip_length(HWND w);
// Shows or hides a strip (keys 37, 38), recomputing the frame on a change;
// the previous state.
bool overflow_arrows_set(int n, bool vertical, bool shown);
bool overflow_arrows_shown(HWND w, bool vertical);
// Whether the children need the strips now, with ranges for scrolling.
void overflow_arrows_update(int n);
// The strip of that axis is shown and the bar scrolls by it (-2).
bool overflow_axis_active(int n, bool vertical);
// Action -2 page back, -1 line back, 1 line forward, 2 page forward.
void overflow_scroll(int n, HWND w, bool vertical, int action);
const overflow_axis* overflow_state(int n, bool vertical);
// A strip's rectangle in window coordinates; false when it is not shown.
bool overflow_strip_rect(HWND w, bool vertical, RECT* r);
void overflow_arrows_paint(HDC window_dc, int n);
bool overflow_arrows_hit(int n, HWND w, POINT screen);
// A press (or only the release) on an arrow; whether a button was hit. A
// press scrolls, then repeats while the button is held.
bool overflow_arrow_press(int n, HWND w, POINT screen, bool release_only);
// The index of the button shown pressed (-1 none), for tests.
int overflow_pressed_button(HWND w, bool vertical);

// A bar's window was made (HScroll or VScroll -1 shows its strip at once)
// and its parent's children changed.
void overflow_window_made(int n, HWND w);
// The bar window procedure's part; true when the message was taken.
bool overflow_message(HWND w, int n, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* result);
