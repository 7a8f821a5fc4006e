// The layer's help, printing and animation, and the
// window procedures built on them: F1 and WM_HELP raising Help, WM_PRINT
// drawing a window and its children into a DC, tooltip-style showing,
// painting off the screen, and a splitter host's drag outline and sorted
// bar lists.
#include <gtest/gtest.h>
#include <vector>
#include "../../gui/animate_show.h"
#include "../../gui/gui_model.h"
#include "../../gui/hwnd_data.h"
#include "../../gui/offscreen_paint.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/animate_window.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/help_info.h"
#include "../../platform/windows/print_messages.h"
#include "../../platform/windows/window_extras.h"
#include "../../session/splitter_bars.h"
#include "../../session/splitter_tree.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace window_help_print_test {

using window_test_support::pump;

namespace {

// Events caught by capture, in the order raised. A test clears this just before the act it checks,
// so that helps() reports that act alone.
std::vector<gui_raised_event> raised;
// Stands in for gui_raise_event while a test runs. It stores a copy of the event and answers 0, so
// no handler of the program runs.
int capture(const gui_raised_event& e) {
    raised.push_back(e);
    return 0;
}

// Picks the events numbered 400 out of raised and flattens each into one row: the object first,
// then its count arguments. An event on object 3 with arguments 2, 5 and 1 becomes {3, 2, 5, 1}.
std::vector<std::vector<int64_t>> helps() {
    std::vector<std::vector<int64_t>> out;
    for (auto& e : raised)
        if (e.event == 400) {
            std::vector<int64_t> row{e.object};
            for (int i = 0; i < e.count; i++) row.push_back(e.args[i]);
            out.push_back(row);
        }
    return out;
}

// A memory picture of the given size, white.
struct picture {
    HDC dc;
    HBITMAP bits;
    // The bitmap the DC was created with, kept so that the destructor can put it back.
    HGDIOBJ old;
    picture(int w, int h) {
        // The bitmap is made to match the screen's DC and not the new memory DC, which starts with
        // a monochrome bitmap and would pass that format on.
        HDC screen = GetDC(0);
        dc = CreateCompatibleDC(screen);
        bits = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(0, screen);
        old = SelectObject(dc, bits);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    // The order matters: a bitmap cannot be deleted while it is selected into a DC, so the old one
    // goes back first.
    ~picture() {
        SelectObject(dc, old);
        DeleteObject(bits);
        DeleteDC(dc);
    }
};

struct WindowHelpPrint : ::testing::Test {
    HWND form = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        platform_reset_facts();
        // The handler is saved before it is replaced, because TearDown puts this value back for
        // the tests that follow.
        saved = gui_raise_event;
        gui_raise_event = capture;
        WNDCLASSW wc{};
        wc.lpfnWndProc = gui_form_wndproc;
        wc.lpszClassName = u"HelpForm";
        wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
        RegisterClassW(&wc);
        // A popup without a frame, so a client point is the screen point less (100, 100). The
        // tests compute their positions from that.
        form = CreateWindowExW(0, u"HelpForm", u"F", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, 0, 0, 0, nullptr);
        // The form answers as object 2, the number the tests expect when a point lies on no
        // control.
        gui_wndproc_tie(form, 2, GC_FORM, nullptr);
        pump();
        // Whatever creating and showing the form raised is dropped here, after the pump has
        // delivered it.
        raised.clear();
    }
    // The windows go while capture is still installed, so an event raised during their destruction
    // stays within the test.
    void TearDown() override {
        platform_windows_reset();
        gui_wndproc_forget_all();
        gui_raise_event = saved;
        // The tooltip test switches these settings; both go back on for whatever test runs next.
        platform_set_tooltip_animation(true, true);
    }
    // Makes a visible 40 × 20 child at (x, y) of the form. The object number serves both as the
    // child's control id and as the object its window procedure raises events for.
    HWND control(int object, int cls, const char16_t* base, int x, int y) {
        HWND w = CreateWindowExW(0, base, u"", WS_CHILD | WS_VISIBLE, x, y, 40, 20, form, uintptr_t(object), 0, nullptr);
        gui_wndproc_attach(w, object, cls);
        return w;
    }
};

TEST_F(WindowHelpPrint, F1OnAControlAndTheContextHelpOfAFormRaiseHelpWhereThePointIs) {
    HWND e = control(3, GC_EDIT, u"EDIT", 10, 10);
    HWND b = control(4, GC_BUTTON, u"BUTTON", 100, 50);
    SetFocus(e);
    // The form is at 100 and the edit at 10 within it, so 115 across is 5 inside the edit and 112
    // down is 2 inside it.
    SetCursorPos(100 + 15, 100 + 12);   // 5, 2 inside the edit
    raised.clear();
    platform_inject_key(VK_F1, true);
    pump();
    platform_inject_key(VK_F1, false);
    pump();
    // The position comes as y then x, relative to the control, and the last 1 tells that F1 was
    // down. One row only: releasing the key raises nothing more.
    EXPECT_EQ(helps(), (std::vector<std::vector<int64_t>>{{3, 2, 5, 1}})) << "the edit's, with F1 down";
    // without a key the child under the point answers, whoever asked
    raised.clear();
    // The item handle names the form although the point lies over the button. The point decides:
    // 210 - 100 - 100 is 10 across and 157 - 100 - 50 is 7 down inside object 4.
    HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, 0, form, 0, {100 + 110, 100 + 57}};
    EXPECT_EQ(SendMessageW(form, WM_HELP, 0, LPARAM(&hi)), 1);
    EXPECT_EQ(helps(), (std::vector<std::vector<int64_t>>{{4, 7, 10, 0}}));
    raised.clear();
    // 190 across is past the button's right edge at 140, so no child is there and the form answers
    // with its own client position.
    hi.MousePos = {100 + 190, 100 + 5};   // on the form itself
    SendMessageW(form, WM_HELP, 0, LPARAM(&hi));
    EXPECT_EQ(helps(), (std::vector<std::vector<int64_t>>{{2, 5, 190, 0}}));
    (void)b;
}

TEST_F(WindowHelpPrint, PrintDrawsTheBackgroundTheClientAndTheChildrenInPlace) {
    HWND b = control(4, GC_BUTTON, u"BUTTON", 100, 50);
    HWND hidden = control(5, GC_BUTTON, u"BUTTON", 10, 10);
    ShowWindow(hidden, SW_HIDE);
    picture p(200, 100);
    RECT all{0, 0, 200, 100};
    // Black to begin with, so that every white pixel found later must have been drawn by WM_PRINT.
    FillRect(p.dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(SendMessageW(form, WM_PRINT, WPARAM(p.dc), PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN), 1);
    EXPECT_EQ(GetPixel(p.dc, 5, 5), RGB(255, 255, 255)) << "the form's background";
    // The point (15, 15) lies within the hidden button's 10 to 49 by 10 to 29, so it would show
    // the button's face if that child were printed.
    EXPECT_EQ(GetPixel(p.dc, 15, 15), RGB(255, 255, 255)) << "a hidden child is left out";
    EXPECT_EQ(GetPixel(p.dc, 101, 51), GetSysColor(COLOR_BTNFACE)) << "the button where it sits";
    // a child prints its client on its own
    picture q(40, 20);
    // The button draws at the picture's own origin here, not at its place (100, 50) on the form.
    SendMessageW(b, WM_PRINTCLIENT, WPARAM(q.dc), PRF_CLIENT);
    EXPECT_EQ(GetPixel(q.dc, 1, 1), GetSysColor(COLOR_BTNFACE));
    // without the erase flag the background stays as it was
    FillRect(p.dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    // Neither PRF_ERASEBKGND nor PRF_CHILDREN is given, so both the form's corner and the button's
    // place must stay black.
    SendMessageW(form, WM_PRINT, WPARAM(p.dc), PRF_CLIENT);
    EXPECT_EQ(GetPixel(p.dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(p.dc, 101, 51), RGB(0, 0, 0));
    ShowWindow(form, SW_HIDE);
    // With PRF_CHECKVISIBLE a hidden window prints nothing and the message answers 0.
    EXPECT_EQ(SendMessageW(form, WM_PRINT, WPARAM(p.dc), PRF_CHECKVISIBLE | PRF_CLIENT), 0);
}

TEST_F(WindowHelpPrint, TooltipStyleShowingFollowsTheSystemSettings) {
    // Created without WS_VISIBLE, because AnimateWindow fails when the window is already in the
    // state asked for.
    HWND tip = CreateWindowExW(0, u"HelpForm", u"", WS_POPUP, 0, 0, 30, 10, 0, 0, 0, nullptr);
    animate_show(tip, SW_SHOWNA);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(platform_last_animation().window, tip);
    EXPECT_EQ(platform_last_animation().time, 200u);
    EXPECT_EQ(platform_last_animation().flags, AW_BLEND);
    EXPECT_EQ(AnimateWindow(tip, 200, AW_BLEND), 0) << "already shown";
    // The first setting turns animation on at all, the second chooses fading. With fading off the
    // window slides, in hiding as in showing.
    platform_set_tooltip_animation(true, false);
    animate_show(tip, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_EQ(platform_last_animation().flags, AW_SLIDE | AW_VER_POSITIVE | AW_HIDE);
    // The window is hidden by now, so the call cannot fail for being shown already; it fails for
    // its flags.
    EXPECT_EQ(AnimateWindow(tip, 200, AW_BLEND | AW_VER_POSITIVE), 0) << "a blend has no direction";
    platform_set_tooltip_animation(false, true);
    animate_show(tip, SW_SHOWNA);
    EXPECT_TRUE(IsWindowVisible(tip));
    // The record still holds the earlier hiding, which proves that showing with animation off
    // never reached AnimateWindow.
    EXPECT_EQ(platform_last_animation().flags, AW_SLIDE | AW_VER_POSITIVE | AW_HIDE) << "shown plainly";
}

int erases = 0, paints = 0;
// Counts the erase and paint messages that get through to the class's own procedure, then lets the
// default handling do the work.
LRESULT counting_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) erases++;
    if (msg == WM_PAINT) paints++;
    return DefWindowProcW(w, msg, wp, lp);
}

TEST_F(WindowHelpPrint, ADoubleBufferedWindowPaintsThroughAPictureOfItsOwn) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = counting_proc;
    wc.lpszClassName = u"Buffered";
    wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, u"Buffered", u"", WS_POPUP | WS_VISIBLE, 10, 10, 60, 40, 0, 0, 0, nullptr);
    HWND b = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 20, 10, 20, 10, top, 1, 0, nullptr);
    enable_double_buffering(top);
    enable_double_buffering(top);   // once is enough
    HDC dc = GetDC(top);
    RECT all{0, 0, 60, 40};
    // The window is blackened directly, so the white read back below can only come from the
    // repaint.
    FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    // Cleared after creation and showing, which may have painted already.
    erases = paints = 0;
    InvalidateRect(top, nullptr, 1);
    UpdateWindow(top);
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255)) << "the background, erased in the picture";
    EXPECT_EQ(GetPixel(dc, 21, 11), GetSysColor(COLOR_BTNFACE)) << "the child with it";
    EXPECT_EQ(erases, 1) << "once, inside the picture";
    // WM_PAINT is taken before it reaches counting_proc, while the erase still arrives there.
    EXPECT_EQ(paints, 0) << "the window's own procedure paints through WM_PRINT only";
    RECT left;
    // Nothing may remain to be updated; a region left invalid would bring WM_PAINT again and
    // again.
    EXPECT_FALSE(GetUpdateRect(top, &left, 0));
    ReleaseDC(top, dc);
    DestroyWindow(top);
    // The data kept for the window must go with it, or a later window given the same handle would
    // find it.
    EXPECT_EQ(hwnd_data_find(top, HWD_OFFSCREEN_PAINT), 0u);
    (void)b;
}

// While a layout pass runs the host keeps its bars sorted by position, one
// list for each direction; afterwards it keeps none.
splitter_bar_lists seen_lists{};
// Tells a pass that was observed from one that was not, since lists that were never copied would
// look like empty ones.
bool lists_seen = false;
// WM_SIZE reaches a pane in the middle of a layout pass, the one time the host has its lists. They
// are copied here because the host drops them when the pass ends.
LRESULT recording_pane(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SIZE)
        if (const splitter_bar_lists* l = splitter_bar_lists_of(GetParent(w))) seen_lists = *l, lists_seen = true;
    return DefWindowProcW(w, msg, wp, lp);
}

TEST_F(WindowHelpPrint, ALayoutPassKeepsTheBarsSortedByPosition) {
    splitter_install();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ListsHost";
    RegisterClassW(&wc);
    wc.lpfnWndProc = recording_pane;
    wc.lpszClassName = u"ListsPane";
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, u"ListsHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
    HWND p[5];
    for (HWND& x : p) x = CreateWindowExW(0, u"ListsPane", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, host, 0, 0, nullptr);
    attach_window_data(host);
    // Sends the host one insert request: a bar between a and b at x, y with the given id. The
    // answer is the new bar's window, or 0 on failure, which the asserts catch.
    auto split = [&](HWND a, HWND b, int x, int y, uint32_t flags, int id) {
        splitter_insert_request q{flags, -1, a, b, x, y, id, 0};
        return HWND(SendMessageW(host, SPM_INSERT, 0, LPARAM(&q)));
    };
    // The vertical bars go in at 200, 300 and 100 as ids 1, 2 and 3, so the order of insertion
    // differs from the order by position, 3, 1, 2.
    ASSERT_TRUE(split(p[0], p[1], 200, 10, SPF_VERTICAL, 1));
    ASSERT_TRUE(split(p[1], p[2], 300, 10, SPF_VERTICAL, 2));
    ASSERT_TRUE(split(p[0], p[3], 100, 10, SPF_VERTICAL, 3));
    // Without SPF_VERTICAL the bar lies across, so it belongs in the other list and must not be
    // counted with the first three.
    ASSERT_TRUE(split(p[3], p[4], 150, 150, 0, 4));
    // Cleared here so that lists seen during the inserts do not pass for those of the layout
    // below.
    lists_seen = false;
    // A changed width gives the pass panes to resize, and only a WM_SIZE lets recording_pane look.
    MoveWindow(host, 0, 0, 420, 300, 1);
    splitter_layout(host);
    ASSERT_TRUE(lists_seen);
    // Index 1 holds the vertical bars, ordered by x, and index 0 the horizontal ones.
    ASSERT_EQ(seen_lists.count[1], 3);
    std::vector<int> ids, at;
    for (int i = 0; i < 3; i++) ids.push_back(seen_lists.bars[1][i]->id), at.push_back(seen_lists.at[1][i]);
    EXPECT_EQ(ids, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(at, (std::vector<int>{100, 200, 300}));
    ASSERT_EQ(seen_lists.count[0], 1);
    EXPECT_EQ(seen_lists.bars[0][0]->id, 4);
    EXPECT_EQ(splitter_bar_lists_of(host), nullptr) << "kept only for the pass";
}

// The outline of a dragged bar is the host's pixels inverted, one pixel
// short at both ends, and gone when the drag ends.
TEST_F(WindowHelpPrint, ADraggedBarShowsAnInvertedOutlineOnItsHost) {
    splitter_install();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"OutlineHost";
    wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, u"OutlineHost", u"", WS_POPUP | WS_VISIBLE, 300, 300, 100, 50, 0, 0, 0, nullptr);
    HWND a = CreateWindowExW(0, u"OutlineHost", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, host, 0, 0, nullptr);
    HWND b = CreateWindowExW(0, u"OutlineHost", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, host, 0, 0, nullptr);
    attach_window_data(host);
    splitter_insert_request q{SPF_VERTICAL, -1, a, b, 50, 10, 7, 0};
    HWND bar = HWND(SendMessageW(host, SPM_INSERT, 0, LPARAM(&q)));
    ASSERT_NE(bar, HWND(0));
    pump();
    // Host and bar are painted in full first, since the test compares pixels before, during and
    // after the drag.
    UpdateWindow(host);
    UpdateWindow(bar);
    RECT r;
    splitter_bar_rect(splitter_node_of_bar(bar), &r);
    // a first drag that moves nothing leaves the bar painted where it stays
    SendMessageW(bar, SPM_BEGIN_DRAG, 0, 0);
    SendMessageW(bar, SPM_END_DRAG, 0, 0);
    HDC dc = GetDC(host);
    int x = r.left;
    // Row 25 is half way down the 50-pixel host, and r.top is the bar's first row, which the
    // outline must leave out.
    COLORREF middle = GetPixel(dc, x, 25), end = GetPixel(dc, x, r.top);
    SendMessageW(bar, SPM_BEGIN_DRAG, 0, 0);
    // The mask keeps the 24 colour bits of a COLORREF, as ~ also sets the unused top byte: white,
    // 0xFFFFFF, must read 0.
    EXPECT_EQ(GetPixel(dc, x, 25), ~middle & 0xFFFFFF);
    EXPECT_EQ(GetPixel(dc, x, r.top), end) << "the outline is one pixel short at its ends";
    SendMessageW(bar, SPM_END_DRAG, 0, 0);
    EXPECT_EQ(GetPixel(dc, x, 25), middle);
    ReleaseDC(host, dc);
}

}  // namespace

}  // namespace window_help_print_test
