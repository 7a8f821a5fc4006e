// The mouse on a docked caption: hit tests of its buttons and the rest of
// it, the pressed button, clicks that collapse, restore and close the pane,
// and the double click that maximises it.
#include <gtest/gtest.h>
#include <vector>
#include "../../platform/windows/controls.h"
#include "../../session/dock.h"
#include "../../session/dock_caption.h"
#include "../../session/dock_caption_mouse.h"
#include "../../session/session_frame.h"
#include "../../session/splitter_tree.h"
#include "test_support.h"
#include "window_test_support.h"

namespace dock_caption_mouse_test {

namespace {

// Each is sent with the hit-test code in wParam, which tells the caption which button or part is
// meant.
constexpr unsigned NC_DOWN = 0x00A1, NC_UP = 0x00A2, NC_TWICE = 0x00A3;

// Replaces each DOCK_DEFAULT by a fixed value, 0 for a position and 100 for a size, since
// CreateWindowExW would take it literally. The window is created hidden whatever style was asked
// for.
HWND create_tool(uint32_t, dock_create_request* c) {
    int x = c->x == DOCK_DEFAULT ? 0 : c->x, y = c->y == DOCK_DEFAULT ? 0 : c->y;
    int cx = c->width == DOCK_DEFAULT ? 100 : c->width, cy = c->height == DOCK_DEFAULT ? 100 : c->height;
    return CreateWindowExW(0, u"CaptionMouseTool", u"Tool", c->style & ~WS_VISIBLE, x, y, cx, cy, c->parent, 0, 0,
                           nullptr);
}

docker_create_fn callback_for(uint32_t) { return create_tool; }

// Stores each button's rectangle under its own number. Because at() checks the range, a number
// above 3 throws instead of writing past the four cells.
int collect(int button, const RECT* cell, void* data) {
    static_cast<std::vector<RECT>*>(data)->at(size_t(button)) = *cell;
    return 0;
}

// Each test starts with the debugger docked in a session frame, and with its caption and button
// rectangles measured, so that points can be computed instead of written as fixed coordinates.
struct DockCaptionMouse : ::testing::Test {
    HWND frame = 0, pane = 0, w = 0;
    RECT caption{}, rest{};
    std::vector<RECT> cells = std::vector<RECT>(4);
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
        splitter_install();
        dock_init();
        WNDCLASSW wc{};
        // The class has only default handling, so special answers on the caption must come from
        // the docking code.
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"CaptionMouseTool";
        RegisterClassW(&wc);
        frame = CreateWindowExW(0, u"CaptionMouseTool", u"S", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, 0, nullptr);
        pane = CreateWindowExW(0, u"CaptionMouseTool", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, frame, 0, 0,
                               nullptr);
        session_frame = frame;
        dock_register_startup(callback_for);
        // The session pane is attached first, so that the debugger has something to dock against.
        ASSERT_TRUE(dock_attach_record(frame, DOCK_KEY_SESSION, 0xFFFFFFFFu, pane, 0, 0));
        w = docker_show(frame, DOCK_KEY_DEBUGGER, nullptr);   // docked at the bottom: a caption along the top
        ASSERT_NE(w, 0u);
        docker* d = docker_of_window(w);
        ASSERT_TRUE(dock_caption_rect(d, w, &caption));
        // Goes in as the whole caption and comes back as the part left beside the buttons.
        rest = caption;
        dock_caption_buttons(collect, &cells, &rest, d);
    }
    void TearDown() override {
        dock_exit();
        session_frame = 0;
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
    }
    // A point of the window (window coordinates) as the mouse messages carry it.
    LPARAM at(int x, int y) {
        RECT wr;
        GetWindowRect(w, &wr);
        // Hit-test messages carry screen coordinates, x in the low 16 bits and y in the next 16.
        // The cast keeps a negative x from spilling into y.
        return LPARAM(uint16_t(wr.left + x)) | LPARAM(uint16_t(wr.top + y)) << 16;
    }
    LPARAM centre(const RECT& r) { return at((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    // Asks the parent splitter, which writes the pane's flags into s. Nonzero means minimised or
    // maximised, without saying which.
    int collapsed() {
        int32_t s = 0;
        SendMessageW(GetParent(w), SPM_PANE_STATE, WPARAM(w), LPARAM(&s));
        return int(s & (SPF_AT_MINIMUM | SPF_AT_MAXIMUM));
    }
    void click(LRESULT code) {
        SendMessageW(w, NC_DOWN, WPARAM(code), 0);
        SendMessageW(w, NC_UP, WPARAM(code), 0);
        // Handles the queued messages before the caller looks at the result.
        window_test_support::pump();
    }
};

}  // namespace

TEST_F(DockCaptionMouse, ButtonsAndTheRestOfTheCaptionAreHitWhereTheyLie) {
    struct row {
        LPARAM point;
        LRESULT code;
    } rows[] = {
        {centre(cells[1]), HTMINBUTTON}, {centre(cells[2]), HTMAXBUTTON}, {centre(cells[3]), HTCLOSE},
        {at(rest.left + 3, (caption.top + caption.bottom) / 2), HTCAPTION},
    };
    for (const row& r : rows) EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, r.point), r.code);
    // below the caption the default answers
    EXPECT_NE(SendMessageW(w, WM_NCHITTEST, 0, at(caption.left + 5, caption.bottom + 20)), HTCAPTION);
    // floating, the window's own frame answers
    HWND floating = docker_show(0, DOCK_KEY_DEBUGGER, nullptr);
    ASSERT_NE(floating, 0u);
    // The points are computed from w, so it must name the floating window before the next hit
    // test.
    w = floating;
    EXPECT_NE(SendMessageW(w, WM_NCHITTEST, 0, centre(cells[3])), HTCLOSE);
}

TEST_F(DockCaptionMouse, AClickIsAPressAndAReleaseOnTheSameButton) {
    SendMessageW(w, NC_DOWN, WPARAM(HTMINBUTTON), 0);
    // The pressed button is reported by its cell number, 1 for minimise, and 0 means none.
    EXPECT_EQ(dock_caption_pressed(w), 1);
    SendMessageW(w, NC_UP, WPARAM(HTMAXBUTTON), 0);   // let go elsewhere: nothing
    window_test_support::pump();
    // Letting go elsewhere still ends the press, so a later release cannot complete it.
    EXPECT_EQ(dock_caption_pressed(w), 0);
    EXPECT_EQ(collapsed(), 0);
    click(HTMINBUTTON);
    EXPECT_NE(collapsed(), 0);
    click(HTMINBUTTON);   // minimised, the same button restores
    EXPECT_EQ(collapsed(), 0);
    click(HTMAXBUTTON);
    EXPECT_NE(collapsed(), 0);
    click(HTMAXBUTTON);
    EXPECT_EQ(collapsed(), 0);
    // Closing comes last because it destroys the window that the earlier steps query.
    click(HTCLOSE);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(DockCaptionMouse, ADoubleClickOnTheCaptionMaximisesOrRestores) {
    SendMessageW(w, NC_TWICE, WPARAM(HTCAPTION), 0);
    window_test_support::pump();
    int state = collapsed();
    EXPECT_NE(state, 0);
    SendMessageW(w, NC_TWICE, WPARAM(HTCAPTION), 0);
    window_test_support::pump();
    EXPECT_EQ(collapsed(), 0);
    // a double click on a button is no caption's
    SendMessageW(w, NC_TWICE, WPARAM(HTCLOSE), 0);
    window_test_support::pump();
    // The window would be gone if the double click had counted as a click on the close button.
    EXPECT_TRUE(IsWindow(w));
}

}  // namespace dock_caption_mouse_test
