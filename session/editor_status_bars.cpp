// Status bars of the editor frames on the layer, by window key: made or
// destroyed as StatusOnEdit says, the frame laid out again either way.
#include "editor_status_bars.h"

#include "../gui/window_classes.h"
#include "../platform/comctl/bar_controls.h"
#include "../platform/windows/winapi.h"
#include "editor.h"
#include "editor_bars.h"

namespace {

constexpr int STATUS_BAR_HEIGHT = 20;   // tuned: one row of the status font and its edges

HWND handle_of(int key) {
    edit_window* e = editor_window_by_key(key);
    return e ? HWND(e->handle) : 0;
}

// Looks through the direct children only; 0 when none has the identifier.
HWND child(HWND frame, int id) {
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrW(c, GWLP_ID) == id) return c;
    return 0;
}

int height_of(HWND w) {
    RECT r{0, 0, 0, 0};
    GetWindowRect(w, &r);
    return r.bottom - r.top;
}

void set_parts(HWND bar, HWND frame) {
    RECT c{0, 0, 0, 0};
    GetClientRect(frame, &c);
    int edges[3];
    // a floating frame is a top-level window
    int count = status_bar_parts(!(GetWindowLongPtrW(frame, GWL_STYLE) & WS_CHILD), c.right - c.left, edges);
    // The edges are positions worked out from the frame's width, so they must be set again
    // whenever that width changes.
    SendMessageW(bar, SB_SETPARTS, WPARAM(count), LPARAM(edges));
}

}  // namespace

HWND editor_status_bar_create(HWND frame) {
    if (!frame) return 0;
    // The bar is made with no width; editor_frame_layout has to follow to place and stretch it.
    HWND bar = CreateWindowExW(0, u"msctls_statusbar32", u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, STATUS_BAR_HEIGHT, frame,
                               uintptr_t(EDITOR_STATUS_BAR_ID), 0, nullptr);
    if (bar) set_parts(bar, frame);
    return bar;
}

// Bars take their height from the top and bottom, and the editing area gets what is left. In a
// client area 400 high with a tool bar of 28, a ruler of 20 and a status bar of 20, it runs from
// 48 to 380.
void editor_frame_layout(HWND frame) {
    if (!frame) return;
    RECT c{0, 0, 0, 0};
    GetClientRect(frame, &c);
    int top = c.top, bottom = c.bottom, width = c.right - c.left;
    // The order of the list is the order down the frame; a missing child takes no room.
    for (int id : {EDITOR_TOOL_BAR_ID, RULER_ID}) {
        if (HWND w = child(frame, id)) {
            int h = height_of(w);
            MoveWindow(w, c.left, top, width, h, 1);
            top += h;
        }
    }
    if (HWND bar = child(frame, EDITOR_STATUS_BAR_ID)) {
        int h = height_of(bar);
        if (h <= 0) h = STATUS_BAR_HEIGHT;
        // In a frame too short for all the bars, bottom stops at top, so the area's height becomes
        // 0 and not negative.
        bottom = bottom - h > top ? bottom - h : top;
        MoveWindow(bar, c.left, bottom, width, h, 1);
        set_parts(bar, frame);
    }
    if (HWND area = child(frame, EDITOR_AREA_ID)) MoveWindow(area, c.left, top, width, bottom - top, 1);
}

int editor_status_bar_apply(int key, int value) {
    HWND w = handle_of(key);
    if (!w) return 0;
    HWND frame = enclosing_frame_window(w);
    if (!frame) return 0;
    HWND bar = child(frame, EDITOR_STATUS_BAR_ID);
    // Destroyed before the layout, which looks its children up afresh and so gives the space back
    // to the area. A value other than 0 or 1 only lays the frame out again.
    if (value == 0 && bar) DestroyWindow(bar);
    // Only a bar just made needs its texts asked for.
    if (value == 1 && !bar && editor_status_bar_create(frame)) window_status_refresh(key);
    editor_frame_layout(frame);
    return 0;
}

int window_status_refresh(int key) {
    if (HWND w = handle_of(key)) SendMessageW(w, WINDOW_STATUS_REFRESH, WPARAM(0xFFFFFFFFu), 0);
    return 0;
}

void editor_for_each_window(int (*fn)(int key, int value), int value) {
    // The count is read again at each turn, but fn must not close windows: the later ones would
    // move down and one be skipped.
    for (int i = 0; i < editor_window_count(); i++) {
        edit_window* e = editor_window_at(i);
        if (e && fn(e->key, value)) break;
    }
}
