// Graphical children of a form: painted into its window, hit by their exact
// regions, the topmost layer first, and the mouse events that go to them.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/gestures.h"
#include "../../gui/gfx_objects.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gfx_hit_test {

using window_test_support::pump;

namespace {

// Holds what was raised since the last clear, in order. downs_on counts over the whole vector, so
// a test clears it before a second step whose counts must stand alone.
std::vector<gui_raised_event> raised;
int capture(const gui_raised_event& e) {
    raised.push_back(e);
    return 0;
}

// With rows 0 the values make a vector, otherwise a matrix filled row by row: {50, 10, 50, 90} in
// 2 rows is the points (50, 10) and (50, 90), y before x. The number of values must be a multiple
// of rows, because the column count is a whole division while the loop writes every value.
pocket* ints(std::initializer_list<int32_t> v, uint64_t rows = 0) {
    pocket* p = rows ? pocket_alloc_matrix(ET_INT32, rows, v.size() / rows) : pocket_alloc(ET_INT32, 1, v.size());
    if (!rows) p->w[0] = v.size();
    int32_t* d = static_cast<int32_t*>(rows ? pocket_data(p) : pocket_data(p));
    for (int32_t x : v) *d++ = x;
    return p;
}

struct GfxHit : window_test_support::gui_test {
    int (*saved)(const gui_raised_event&) = nullptr;
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        gfx_objects_install();
        saved = gui_raise_event;
        gui_raise_event = capture;
        form = gui_new_record(GC_FORM, 1, nullptr);
        gui_window_make(form);
        pump();
        // Whatever making the window raised is dropped, so each test starts counting from nothing.
        raised.clear();
    }
    void TearDown() override {
        // The hook is a global pointer that outlives the fixture. It is put back before the
        // windows go, so events from their removal no longer reach capture.
        gui_raise_event = saved;
        gui_windows_reset();
    }
    // A graphical object made as ⎕WC makes it: the class checks the values, then keeps them.
    int make(int cls, std::initializer_list<std::pair<int, pocket*>> values) {
        int n = gui_new_record(cls, form, nullptr);
        // Coordinates are set to pixels before the values are staged, so the numbers in the tests
        // can be compared directly with client pixels.
        gui_store(n, REC_PROPS + PX_COORD, gui_text_value(u"RealPixel"));
        gui_set_given(n, PX_COORD, true);
        const gui_class_hook* h = gui_class_hook_of(cls);
        h->stage(-1, 0);
        for (auto& [id, v] : values) h->stage(id, as_word(v));
        // commit is handed no parent, so the parent goes into this global before the call.
        gui_class_pending_parent = form;
        h->commit(0);
        for (auto& [id, v] : values) gui_other_store(n, id, v);
        h->created(n);
        return n;
    }
    // Takes client pixels, x first, unlike the properties, which are y first. The injected mouse
    // works in screen coordinates, hence the conversion. Pending painting is done first because
    // hits rely on the regions it leaves, and pump runs before returning so that callers can read
    // raised at once.
    void click(int x, int y) {
        HWND w = HWND(gui_window_handle(form));
        UpdateWindow(w);
        POINT p{x, y};
        ClientToScreen(w, &p);
        platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
        pump();
    }
    int downs_on(int object) {
        int k = 0;
        for (auto& e : raised) k += e.object == object && e.event == WE_MOUSEDOWN;
        return k;
    }
};

constexpr int POINTS = 17, SIZE = 19, ONTOP = 167, FSTYLE = 34;

TEST_F(GfxHit, AClickInsideAShapeGoesToItAndOutsideToTheForm) {
    // The point is y 10, x 10 and the size 20 high, 30 wide, so the shape covers x 10 to 39 and y
    // 10 to 29.
    int r = make(GC_RECT, {{POINTS, ints({10, 10})}, {SIZE, ints({20, 30})}});
    click(15, 15);
    EXPECT_EQ(downs_on(r), 1);
    EXPECT_EQ(downs_on(form), 0);
    raised.clear();
    click(45, 15);  // right of its right edge (10 + 30 excluded)
    EXPECT_EQ(downs_on(r), 0);
    EXPECT_EQ(downs_on(form), 1);
    // (39, 29) is the last pixel inside at the bottom right; one further to the right finds no
    // child, which is 0.
    EXPECT_EQ(gfx_child_at(form, 39, 29), r);
    EXPECT_EQ(gfx_child_at(form, 40, 29), 0);
}

TEST_F(GfxHit, AnOpenLineIsHitNearItAndTheHigherLayerWins) {
    int line = make(GC_POLY, {{POINTS, ints({50, 10, 50, 90}, 2)}});
    // Three rectangles share one place. The winner is neither the first nor the last made, so only
    // its OnTop of 2 can explain the hit.
    int low = make(GC_RECT, {{POINTS, ints({100, 10})}, {SIZE, ints({20, 20})}, {FSTYLE, ints({0})}});
    int high = make(GC_RECT, {{POINTS, ints({100, 10})}, {SIZE, ints({20, 20})}, {ONTOP, ints({2})}});
    int later = make(GC_RECT, {{POINTS, ints({100, 10})}, {SIZE, ints({20, 20})}});
    // gfx_child_at is asked directly here, before any click has brought the painting up to date.
    UpdateWindow(HWND(gui_window_handle(form)));
    EXPECT_EQ(gfx_child_at(form, 40, 52), line);  // 2 pixels below the line
    EXPECT_EQ(gfx_child_at(form, 40, 56), 0);
    EXPECT_EQ(gfx_child_at(form, 15, 105), high);
    click(40, 51);
    EXPECT_EQ(downs_on(line), 1);
    (void)low, (void)later;
}

TEST_F(GfxHit, AnInvisibleChildIsNeitherDrawnNorHit) {
    int r = make(GC_RECT, {{POINTS, ints({10, 10})}, {SIZE, ints({20, 30})}});
    gui_store(r, REC_PROPS + PX_VISIBLE, int_scalar_from_i64(0));
    gui_set_given(r, PX_VISIBLE, true);
    click(15, 15);
    EXPECT_EQ(downs_on(r), 0);
    EXPECT_EQ(gfx_child_at(form, 15, 15), 0);
}

TEST_F(GfxHit, GesturesRaiseTheirEventsOnTheObjectUnderTheTouchFromACopy) {
    int r = make(GC_RECT, {{POINTS, ints({10, 10})}, {SIZE, ints({20, 30})}});
    HWND w = HWND(gui_window_handle(form));
    UpdateWindow(w);
    POINT on{15, 15}, off{200, 100};
    ClientToScreen(w, &on);
    ClientToScreen(w, &off);
    // The location is in screen pixels, x first. The argument holds 3 in its upper 16 bits and 2
    // in its lower, and the event reports the lower half first.
    GESTUREINFO g{sizeof(GESTUREINFO), 1, GID_PAN, w, int16_t(on.x), int16_t(on.y), 0, 0, 0x00030002, 0};
    raised.clear();
    // The message carries the structure's own address where Windows would put a gesture handle.
    // Sending is synchronous, so raised is ready without a pump.
    SendMessageW(w, WM_GESTURE, 0, LPARAM(&g));
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].object, r);
    EXPECT_EQ(raised[0].event, 494);
    // flags, the touch in the object's units (y x), the argument's halves
    ASSERT_EQ(raised[0].count, 1);
    EXPECT_EQ(raised[0].args[0], 1);
    ASSERT_EQ(raised[0].real_count, 4);
    EXPECT_EQ(raised[0].reals[0], 15);
    EXPECT_EQ(raised[0].reals[1], 15);
    EXPECT_EQ(raised[0].reals[2], 2);
    EXPECT_EQ(raised[0].reals[3], 3);
    // the handle is closed once handled: the queued event reads its own copy
    uint32_t seq = gesture_last_sequence();
    // Spoiling the sender's structure shows that the stored copy does not share its memory.
    g.ullArguments = 0xDEAD;
    ASSERT_NE(gesture_copy(seq), nullptr);
    EXPECT_EQ(gesture_copy(seq)->ullArguments, 0x00030002u);
    // the begin and end notifications raise nothing; a touch off the shape goes to the form
    const uint32_t ids[] = {GID_BEGIN, GID_END, GID_ZOOM, GID_ROTATE, GID_TWOFINGERTAP, GID_PRESSANDTAP};
    // Paired by index with ids; 0 means that no event is expected.
    const int events[] = {0, 0, 493, 495, 496, 497};
    for (int i = 0; i < 6; i++) {
        raised.clear();
        GESTUREINFO k{sizeof(GESTUREINFO), 0, ids[i], w, int16_t(off.x), int16_t(off.y), 0, 0, 0, 0};
        SendMessageW(w, WM_GESTURE, 0, LPARAM(&k));
        EXPECT_EQ(raised.size(), events[i] ? 1u : 0u) << ids[i];
        // EXPECT_EQ lets the test go on after a mismatch, so the emptiness check guards the reads
        // of raised[0].
        if (events[i] && !raised.empty()) {
            EXPECT_EQ(raised[0].event, events[i]);
            EXPECT_EQ(raised[0].object, form);
        }
    }
    // a rotation gives its angle; press-and-tap its upper half and the offset (y x)
    raised.clear();
    GESTUREINFO rot{sizeof(GESTUREINFO), 0, GID_ROTATE, w, int16_t(on.x), int16_t(on.y), 0, 0, 0, 0};
    SendMessageW(w, WM_GESTURE, 0, LPARAM(&rot));
    ASSERT_EQ(raised.size(), 1u);
    ASSERT_EQ(raised[0].real_count, 3);
    // Windows maps arguments 0 to 65535 linearly onto angles from -2π to 2π, so an argument of 0
    // is a full turn backwards, not no turn.
    EXPECT_NEAR(raised[0].reals[2], -6.2831853, 1e-9);
    raised.clear();
    // The upper 32 bits hold 5; the lower 32 hold the offset, y 4 in the high half and x 2 in the
    // low. Here, unlike the pan, the higher parts are reported first.
    GESTUREINFO tap{sizeof(GESTUREINFO), 0, GID_PRESSANDTAP, w, int16_t(on.x), int16_t(on.y), 0, 0,
                    (uint64_t(5) << 32) | (4u << 16) | 2u, 0};
    SendMessageW(w, WM_GESTURE, 0, LPARAM(&tap));
    ASSERT_EQ(raised.size(), 1u);
    ASSERT_EQ(raised[0].real_count, 5);
    EXPECT_EQ(raised[0].reals[2], 5);
    EXPECT_EQ(raised[0].reals[3], 4);
    EXPECT_EQ(raised[0].reals[4], 2);
    // on the form the touch is in the form's own units
    gui_store(form, REC_PROPS + PX_COORD, gui_text_value(u"Prop"));
    gui_set_given(form, PX_COORD, true);
    raised.clear();
    GESTUREINFO pan{sizeof(GESTUREINFO), 0, GID_PAN, w, int16_t(off.x), int16_t(off.y), 0, 0, 0, 0};
    SendMessageW(w, WM_GESTURE, 0, LPARAM(&pan));
    ASSERT_EQ(raised.size(), 1u);
    RECT c;
    GetClientRect(w, &c);
    // Prop units are percentages of the client area, y first: off is 100 pixels down and 200
    // across. In a client area 400 wide, 200 would give 50.
    EXPECT_DOUBLE_EQ(raised[0].reals[0], 100.0 * 100 / c.bottom);
    EXPECT_DOUBLE_EQ(raised[0].reals[1], 200.0 * 100 / c.right);
    EXPECT_NEAR(gesture_rotate_angle(0), -6.2831853, 1e-9);
    EXPECT_NEAR(gesture_rotate_angle(65535), 6.2831853, 1e-6);
}

}  // namespace

}  // namespace gfx_hit_test
