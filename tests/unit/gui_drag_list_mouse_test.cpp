// A List with DragItems dragged by injected mouse: the item pressed follows
// the one it is dropped on (copied with Ctrl held), through DragListMove and
// DragListCopy; a handler that takes the event has the positions instead.
// Run as sessions.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/coords.h"
#include "../../gui/event_viewer_feed.h"
#include "../../platform/comctl/lists_bars.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace gui_drag_list_mouse_test {

using gui_script_support::object;

namespace {

struct gesture {
    int from_row, to_row;   // rows of the list; -1 to drop below the list
    bool ctrl, escape;
};
gesture now;

POINT row_point(HWND w, int row) {
    RECT c;
    GetClientRect(w, &c);
    POINT p{10, row < 0 ? c.bottom + 20 : row * LIST_ITEM_HEIGHT + LIST_ITEM_HEIGHT / 2};
    ClientToScreen(w, &p);
    return p;
}

// The list's order as the control shows it, and Items after it.
std::string items_now() {
    int n = object(u"F.L");
    HWND w = HWND(gui_window_handle(n));
    std::string out;
    for (int i = 0; i < int(SendMessageW(w, LB_GETCOUNT, 0, 0)); i++) {
        char16_t t[8] = {};
        SendMessageW(w, LB_GETTEXT, WPARAM(i), LPARAM(t));
        out += char(t[0]);
    }
    word v = gui_other_value(n, gui_property_id(u"Items"));
    std::string items;
    for (uint64_t i = 0; v && i < gui_count(v); i++) {
        char32_t t[2] = {};
        gui_text(gui_items(v)[i], t, 2);
        items += char(t[0]);
    }
    return items == out ? out : out + " (Items " + items + ")";
}

std::string drag() {
    HWND w = HWND(gui_window_handle(object(u"F.L")));
    if (!w) return "no list";
    POINT a = row_point(w, now.from_row), b = row_point(w, now.to_row);
    if (now.ctrl) platform_inject_key(VK_CONTROL, true);
    platform_inject_mouse(WM_LBUTTONDOWN, a.x, a.y, MK_LBUTTON);
    window_test_support::pump();
    platform_inject_mouse(WM_MOUSEMOVE, b.x, b.y, MK_LBUTTON);
    window_test_support::pump();
    std::string mark = std::to_string(drag_list_insert_mark(w));
    if (now.escape) {
        platform_inject_key(VK_ESCAPE, true);
        platform_inject_key(VK_ESCAPE, false);
        window_test_support::pump();
    }
    platform_inject_mouse(WM_LBUTTONUP, b.x, b.y, 0);
    window_test_support::pump();
    if (now.ctrl) platform_inject_key(VK_CONTROL, false);
    std::string queued;
    gui_queue_walk(
        [](int, int event, word m, int32_t, int, void* c) {
            auto* s = static_cast<std::string*>(c);
            if (event != 15 && event != 16) return;
            *s += std::to_string(event) + ":";
            for (uint64_t i = 2; i < gui_count(m); i++) *s += " " + std::to_string(int(gui_num_at(gui_items(m)[i], 0)));
        },
        &queued);
    return items_now() + " mark " + mark + " after " + std::to_string(drag_list_insert_mark(w)) +
           (queued.empty() ? "" : " | " + queued);
}

}  // namespace

TEST(GuiDragListMouse, AnItemDraggedFollowsTheOneItIsDroppedOn) {
    struct row {
        const char32_t* make;
        gesture g;
        const char* want;
    } rows[] = {
        {U"'F.L'⎕WC'List'(,¨'abcd')('DragItems' 1)('Size' 100 100)", {0, 2, false, false}, "bcad mark 2 after -1"},
        {U"'F.L'⎕WC'List'(,¨'abcd')('DragItems' 1)('Size' 100 100)", {3, 1, false, false}, "abdc mark 1 after -1"},
        {U"'F.L'⎕WC'List'(,¨'abcd')('DragItems' 1)('Size' 100 100)", {0, 3, true, false}, "abcda mark 3 after -1"},
        // outside the list, cancelled by Escape, or without DragItems: nothing moves
        {U"'F.L'⎕WC'List'(,¨'abcd')('DragItems' 1)('Size' 100 100)", {1, -1, false, false}, "abcd mark -1 after -1"},
        {U"'F.L'⎕WC'List'(,¨'abcd')('DragItems' 1)('Size' 100 100)", {0, 2, false, true}, "abcd mark 2 after -1"},
        {U"'F.L'⎕WC'List'(,¨'abcd')('Size' 100 100)", {0, 2, false, false}, "abcd mark -1 after -1"},
        // a handler has the positions in ⎕IO and the shift state; the list waits for its default
        {U"'F.L'⎕WC'List'(,¨'abcd')('DragItems' 1)('Size' 100 100)('Event' 'DragListCopy' 1)", {0, 2, true, false},
         "abcd mark 2 after -1 | 16: 1 3 2"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.want);
        now = r.g;
        const char32_t* const s[] = {U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 200)", r.make, nullptr};
        EXPECT_EQ(gui_script_support::run(s, drag), r.want);
    }
}

TEST(GuiDragListMouse, DragItemsSetLaterMakesTheListADragList) {
    static const char32_t* const s[] = {U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 200)",
                                        U"'F.L'⎕WC'List'(,¨'abcd')('Size' 100 100)", U"'F.L'⎕WS'DragItems' 1",
                                        nullptr};
    now = {0, 2, false, false};
    EXPECT_EQ(gui_script_support::run(s, drag), "bcad mark 2 after -1");
}

}  // namespace gui_drag_list_mouse_test
