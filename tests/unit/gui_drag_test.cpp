// Dragging objects with injected mouse on the layer: the drag handles and
// their size, moves ending in DragDrop, resizes ending in Configure, the
// object placed at once when nobody takes the event, refusals, and the XOR
// outline on the screen surface.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/drag_objects.h"
#include "../../gui/gui_model.h"
#include "../../gui/screen_overlay.h"
#include "../../gui/wndproc.h"
#include "../../platform/resources/resources.h"
#include "../../platform/windows/screen_surface.h"
#include "../../platform/windows/window_extras.h"
#include "config.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_drag_test {

using window_test_support::give;
using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;

namespace {

constexpr int WE_DRAGDROP = 11;

// Holds a copy of every event passed to capture, oldest first. It outlives a single gesture, so
// the tests with several rows clear it before each drag; otherwise last() could find an event from
// the row before.
std::vector<gui_raised_event> raised;
// What capture answers to the code raising the event: 0 means nobody took it and the default may
// go ahead, 1 means a handler took it and the object must stay put.
int answer = 0;
// Stands in for gui_raise_event during a test. The hook is a plain function pointer and cannot
// carry state, which is why raised and answer live outside the fixture.
int capture(const gui_raised_event& e) {
    raised.push_back(e);
    return answer;
}

const char16_t* handle_setting = nullptr;
// Answers for DragHandleSize alone and gives null for every other name, so no other setting gets a
// value through the hook while a test runs.
const char16_t* settings(const char16_t* name) {
    std::u16string n(name);
    return n == u"DragHandleSize" ? handle_setting : nullptr;
}

// Builds two forms that do not overlap (the first spans 50 to 350 across, the other starts at 500)
// and a button inside the first, then records events instead of delivering them. Positions and
// sizes are given vertical first: top, left, height, width.
struct GuiDrag : window_test_support::gui_test {
    int form = 0, button = 0, other = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    config_value_fn saved_config = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        platform_reset_facts();
        platform_screen_clear();
        drag_objects_reset();
        saved_config = config_value_hook;
        config_value_hook = settings;
        // A test may leave its last value here (the handle test ends on 9), so it is cleared
        // before any object is made.
        handle_setting = nullptr;
        form = pixel_object(GC_FORM, 1, 50, 50, 200, 300);
        button = pixel_object(GC_BUTTON, form, 20, 40, 30, 90);
        other = pixel_object(GC_FORM, 1, 50, 500, 200, 300);
        // Creation messages are handled before the event hook is swapped below, so whatever they
        // raise never lands in raised.
        pump();
        saved = gui_raise_event;
        gui_raise_event = capture;
        raised.clear();
        answer = 0;
    }
    void TearDown() override {
        // Both hooks go back before the windows are destroyed, so events raised during the
        // teardown do not reach capture.
        gui_raise_event = saved;
        config_value_hook = saved_config;
        gui_windows_reset();
        drag_objects_reset();
    }
    void set_flag(int prop, int v) { give(button, prop, int_scalar_from_i64(v)); }
    void dragable() { gui_other_store(button, 150, int_scalar_from_i64(1)); }
    // The object's whole window rectangle in the client coordinates of the form, the frame in
    // which DragDrop and Configure report positions for the button. MapWindowPoints takes the RECT
    // as two points.
    RECT rect_in_form(int n) {
        RECT r;
        GetWindowRect(window(n), &r);
        MapWindowPoints(0, window(form), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // Injected mouse positions are screen coordinates, so points inside a window go through here
    // first.
    POINT screen(HWND w, int x, int y) {
        POINT p{x, y};
        ClientToScreen(w, &p);
        return p;
    }
    // Press at p, move by (dx, dy) in two steps, release.
    void drag_from(POINT p, int dx, int dy) {
        // Each injected message is pumped before the next one, so the drag has started before the
        // first move arrives and has seen both moves before the release. With dx 15 the moves are
        // 7 and then 15, as the half is an integer division.
        platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        pump();
        platform_inject_mouse(WM_MOUSEMOVE, p.x + dx / 2, p.y + dy / 2, MK_LBUTTON);
        pump();
        platform_inject_mouse(WM_MOUSEMOVE, p.x + dx, p.y + dy, MK_LBUTTON);
        pump();
        platform_inject_mouse(WM_LBUTTONUP, p.x + dx, p.y + dy, 0);
        pump();
    }
    // Searches from the newest event back and answers null if there is none. The pointer is into
    // raised, so it holds only until the next event is captured or the list is cleared.
    const gui_raised_event* last(int event) {
        for (size_t i = raised.size(); i-- > 0;)
            if (raised[i].event == event) return &raised[i];
        return nullptr;
    }
    size_t count(int event) {
        size_t k = 0;
        for (auto& e : raised) k += e.event == event;
        return k;
    }
    // How many screen pixels are not white.
    int marked_pixels() {
        // Counts over the whole screen, not just the form, and ignores the top byte of each pixel.
        // A result of 0 proves an outline was removed only because the idle screen is entirely
        // white here.
        int w, h;
        const std::vector<uint32_t>* px = platform_screen_pixels(&w, &h);
        int k = 0;
        for (uint32_t c : *px) k += (c & 0xFFFFFF) != 0xFFFFFF;
        return k;
    }
};

}  // namespace

TEST_F(GuiDrag, HandlesAreCentredOnTheCornersAndEdgesInTheConfiguredSize) {
    struct row {
        const char16_t* setting;
        int size;
    };
    const row rows[] = {{nullptr, 5}, {u"", 5}, {u"9", 9}};
    for (const row& r : rows) {
        drag_objects_reset();
        handle_setting = r.setting;
        set_flag(PX_SIZEABLE, 1);
        ASSERT_EQ(select_object(button), 1);
        EXPECT_EQ(drag_handle_size(), r.size);
        RECT b = rect_in_form(button);
        // Handles are numbered clockwise from the top-left corner: even numbers are corners and
        // odd ones edge middles, so 3 is the right edge and 4 the bottom-right corner. The resize
        // test relies on the same numbering.
        const POINT centres[8] = {{b.left, b.top},     {(b.left + b.right) / 2, b.top},    {b.right, b.top},
                                  {b.right, (b.top + b.bottom) / 2}, {b.right, b.bottom}, {(b.left + b.right) / 2, b.bottom},
                                  {b.left, b.bottom},  {b.left, (b.top + b.bottom) / 2}};
        for (int i = 0; i < 8; i++) {
            HWND h = drag_handle_window(i);
            ASSERT_TRUE(h && IsWindowVisible(h)) << i;
            RECT hr;
            GetWindowRect(h, &hr);
            MapWindowPoints(0, window(form), reinterpret_cast<POINT*>(&hr), 2);
            EXPECT_EQ(hr.right - hr.left, r.size);
            EXPECT_EQ(hr.bottom - hr.top, r.size);
            // The halving rounds down: size 9 starts 4 pixels before the centre and ends 4 after
            // it, and size 5 has 2 on each side.
            EXPECT_EQ(hr.left, centres[i].x - r.size / 2) << i;
            EXPECT_EQ(hr.top, centres[i].y - r.size / 2) << i;
        }
        EXPECT_EQ(unselect_object(button), 1);
        EXPECT_EQ(drag_handle_window(0), HWND(0));
    }
}

TEST_F(GuiDrag, SelectionSurvivesFocusToNowhereAndGoesWithFocusElsewhere) {
    set_flag(PX_SIZEABLE, 1);
    ASSERT_EQ(select_object(button), 1);
    // The wParam of WM_KILLFOCUS is the window gaining the focus, null if it is none of this
    // thread's. The message is sent directly, so the real focus does not change.
    SendMessageW(window(button), WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(selected_object(), button) << "focus to another program keeps it";
    SendMessageW(window(button), WM_KILLFOCUS, WPARAM(window(form)), 0);
    EXPECT_EQ(selected_object(), 0);
    EXPECT_EQ(select_object(form), 0) << "a Form is never selected";
    set_flag(PX_SIZEABLE, 0);
    EXPECT_EQ(select_object(button), 0);
}

TEST_F(GuiDrag, RefusedDrags) {
    EXPECT_EQ(drag_start(form, 0), 0) << "a Form";
    EXPECT_EQ(drag_start(button, 0), 0) << "neither Moveable nor Dragable";
    EXPECT_EQ(drag_start(button, DRAG_RIGHT), 0) << "not Sizeable";
    // The form now has the same property that makes the button draggable, so this refusal no
    // longer comes from a missing flag.
    gui_other_store(form, 150, int_scalar_from_i64(1));
    EXPECT_EQ(drag_start(form, 0), 0) << "parent is the root";
    EXPECT_FALSE(drag_running());
}

// A move ends in DragDrop for the parent (the object dropped on itself) or
// for the form under the cursor; only a drop on the parent that nobody takes
// moves the object.
TEST_F(GuiDrag, MovesEndInDragDrop) {
    struct row {
        int answer;
        bool onto_other;
        int receiver_index;   // 0 the form, 1 the other form
        bool moved;
    };
    const row rows[] = {{0, false, 0, true}, {1, false, 0, false}, {0, true, 1, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.answer * 10 + r.onto_other);
        dragable();
        answer = r.answer;
        raised.clear();
        RECT before = rect_in_form(button);
        POINT p = screen(window(button), 5, 5);
        int dx = 30, dy = 20;
        // For the drop elsewhere the distance is worked out so that the cursor ends at (100, 100)
        // in the other form's client area.
        if (r.onto_other) {
            POINT o = screen(window(other), 100, 100);
            dx = o.x - p.x, dy = o.y - p.y;
        }
        drag_from(p, dx, dy);
        EXPECT_FALSE(drag_running());
        const gui_raised_event* e = last(WE_DRAGDROP);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->object, r.receiver_index ? other : form);
        EXPECT_EQ(e->other_object, button);
        EXPECT_TRUE(e->other_first);
        ASSERT_EQ(e->real_count, 5);
        if (!r.onto_other) {
            // The numbers run top, left, height, width. For a button at top 20, left 40 moved by
            // 30 across and 20 down, the first two are 40 and 70.
            EXPECT_EQ(e->reals[0], before.top + dy);
            EXPECT_EQ(e->reals[1], before.left + dx);
            EXPECT_EQ(e->reals[2], before.bottom - before.top);
            EXPECT_EQ(e->reals[3], before.right - before.left);
        }
        RECT after = rect_in_form(button);
        EXPECT_EQ(after.left, r.moved ? before.left + dx : before.left);
        EXPECT_EQ(after.top, r.moved ? before.top + dy : before.top);
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(marked_pixels(), 0) << "the outline is gone";
        // put it back for the next row
        MoveWindow(window(button), before.left, before.top, before.right - before.left, before.bottom - before.top, 1);
    }
}

TEST_F(GuiDrag, OutlineIsDrawnWhileDraggingAndPressesAreSwallowed) {
    dragable();
    POINT p = screen(window(button), 5, 5);
    platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    pump();
    // The press alone starts the drag and draws the outline, before any movement. The capture
    // belongs to the parent form, not to the button pressed.
    ASSERT_TRUE(drag_running());
    EXPECT_EQ(dragged_object(), button);
    EXPECT_EQ(GetCapture(), window(form));
    EXPECT_GT(marked_pixels(), 0);
    platform_inject_mouse(WM_MOUSEMOVE, p.x + 7, p.y + 3, MK_LBUTTON);
    pump();
    int moving = marked_pixels();
    EXPECT_GT(moving, 0);
    EXPECT_EQ(count(WE_MOUSEDOWN) + count(WE_MOUSEMOVE), 0u) << "no mouse events while dragging";
    platform_inject_mouse(WM_LBUTTONUP, p.x + 7, p.y + 3, 0);
    pump();
    EXPECT_EQ(marked_pixels(), 0);
    EXPECT_EQ(GetCapture(), HWND(0));
}

// Resizing by a handle moves only its edges; Configure comes first and a
// handler that takes it leaves the object as it was.
TEST_F(GuiDrag, ResizesByHandleEndInConfigure) {
    struct row {
        int handle, dx, dy, answer;
        RECT grow;   // added to left, top, right, bottom when placed at once
    };
    const row rows[] = {
        {4, 15, 10, 0, {0, 0, 15, 10}},   // bottom-right
        {0, -6, -4, 0, {-6, -4, 0, 0}},   // top-left
        {3, 12, 9, 0, {0, 0, 12, 0}},     // right: the vertical movement is ignored
        {4, 15, 10, 1, {0, 0, 0, 0}},     // taken by a handler
        {4, 0, 0, 0, {0, 0, 0, 0}},       // no movement: no event
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.handle * 100 + r.dx);
        // Each row selects afresh, so the handles are built around the button where it stands now.
        drag_objects_reset();
        set_flag(PX_SIZEABLE, 1);
        ASSERT_EQ(select_object(button), 1);
        answer = r.answer;
        raised.clear();
        RECT before = rect_in_form(button);
        RECT hr;
        GetWindowRect(drag_handle_window(r.handle), &hr);
        // One pixel inside the handle's corner, so the press hits the handle and not the button or
        // the form beside it.
        POINT p{hr.left + 1, hr.top + 1};
        drag_from(p, r.dx, r.dy);
        const gui_raised_event* e = last(WE_CONFIGURE);
        if (!r.dx && !r.dy) {
            EXPECT_EQ(e, nullptr);
        } else {
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->object, button);
            RECT want{before.left + r.grow.left, before.top + r.grow.top, before.right + r.grow.right,
                      before.bottom + r.grow.bottom};
            // A handler that takes Configure is still told the rectangle asked for, here 15 wider
            // and 10 taller, while grow is zero because the button must not change. Adding to
            // right and bottom alone suits handle 4, the only one used with answer 1.
            if (r.answer) want = RECT{before.left, before.top, before.right + r.dx, before.bottom + r.dy};
            EXPECT_EQ(e->args[0], want.top);
            EXPECT_EQ(e->args[1], want.left);
            EXPECT_EQ(e->args[2], want.bottom - want.top);
            EXPECT_EQ(e->args[3], want.right - want.left);
        }
        RECT after = rect_in_form(button);
        RECT expect{before.left + r.grow.left, before.top + r.grow.top, before.right + r.grow.right,
                    before.bottom + r.grow.bottom};
        EXPECT_EQ(after.left, expect.left);
        EXPECT_EQ(after.top, expect.top);
        EXPECT_EQ(after.right, expect.right);
        EXPECT_EQ(after.bottom, expect.bottom);
        // The selection outlives the resize, whether it was placed, taken by a handler or had no
        // movement.
        EXPECT_EQ(selected_object(), button);
        EXPECT_EQ(marked_pixels(), 0);
        MoveWindow(window(button), before.left, before.top, before.right - before.left, before.bottom - before.top, 1);
    }
}

TEST_F(GuiDrag, OverlayOnlyUnderComposition) {
    // Without composition the DC is the screen's own, so two can be held at once. Under
    // composition an overlay window is drawn on instead, and a second request gets null until the
    // first is released.
    screen_composition_force(0);
    HDC a = screen_get_dc();
    ASSERT_NE(a, HDC(0));
    HDC b = screen_get_dc();
    EXPECT_NE(b, HDC(0)) << "the screen itself is shared";
    screen_release_dc(b);
    screen_release_dc(a);
    screen_composition_force(1);
    HDC c = screen_get_dc();
    ASSERT_NE(c, HDC(0));
    EXPECT_EQ(screen_get_dc(), HDC(0)) << "one overlay at a time";
    HWND top = WindowFromPoint(POINT{5, 5});
    EXPECT_TRUE(screen_is_overlay(top));
    EXPECT_TRUE(GetWindowLongPtrW(top, GWL_EXSTYLE) & 0x80000) << "layered";
    screen_release_dc(c);
    EXPECT_FALSE(screen_is_overlay(top));
    // Releasing the DC destroys the overlay window, so a handle kept from before is no longer a
    // window.
    EXPECT_FALSE(IsWindow(top));
    // Lifts the forced answer so that the system's own state counts again, also for the tests that
    // run afterwards.
    screen_composition_force(-1);
    EXPECT_FALSE(screen_composition_enabled()) << "no composition on this system";
}

TEST_F(GuiDrag, TheSizeGripShowsTheSizingCursor) {
    int bar = pixel_object(37, form, 170, 0, 30, 300);
    HWND bw = window(bar);
    ASSERT_NE(bw, HWND(0));
    RECT c;
    GetClientRect(bw, &c);
    struct row {
        POINT at;
        bool sizing;
    };
    const row rows[] = {{{c.right - 3, c.bottom - 3}, true}, {{5, 5}, false}};
    for (const row& r : rows) {
        POINT p = screen(bw, r.at.x, r.at.y);
        // drag_set_cursor is passed no point, so the real cursor must be in place before the call.
        // Clearing the cursor shape next keeps the sizing cursor of the first row from being
        // mistaken for a result of the second.
        SetCursorPos(p.x, p.y);
        SetCursor(0);
        drag_set_cursor(bar, bw, 1);
        EXPECT_EQ(GetCursor() == LoadCursorW(0, MAKEINTRESOURCEW(IDC_SIZENWSE)), r.sizing);
    }
}

}  // namespace gui_drag_test
