// The predefined controls of the window layer and what goes with them:
// buttons, edits with their limit, scroll bars, superclassing, MDI,
// deferred positioning, scrolling, placement, layered attributes, the caret,
// the cursor and the resources module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../platform/resources/resources.h"
#include "../../platform/windows/controls.h"
#include "window_test_support.h"

namespace window_controls_test {

using window_test_support::parent_form;
using window_test_support::pump;
using window_test_support::window_text;

namespace {

// Drives the predefined controls with the calls a program would make, and checks both the state
// they end in and the notes their parent gets. Each test gets a fresh form, adds children to it
// and injects input, which pump() then delivers. The form's procedure appends to this shared list,
// so a test clears it just before the step it measures; otherwise earlier notes would spoil the
// comparison. One test swaps in another procedure that records scroll messages in the same list.
std::vector<std::pair<unsigned, unsigned>> commands;  // (id, code) the parent got

// The low word of wp is the control's id and the high word the notification code. The control's
// handle in lp is not kept, so children whose notes are compared need different ids.
LRESULT parent_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) commands.push_back({unsigned(wp & 0xFFFF), unsigned(wp >> 16)});
    return DefWindowProcW(w, m, wp, lp);
}

struct ControlsTest : ::testing::Test {
    HWND form = 0;
    void SetUp() override {
        form = parent_form(parent_proc, u"Parent");
        ASSERT_NE(form, 0u);
        pump();
        // Cleared after the pump, so whatever the form's creation put in the list does not count.
        commands.clear();
    }
    void TearDown() override { platform_windows_reset(); }
    // Position is in the form's client coordinates, and the id travels in the menu argument, as
    // usual for child windows.
    HWND child(const char16_t* cls, uint32_t style, int x, int y, int w, int h, unsigned id, const char16_t* text = u"") {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, form, id, 0, nullptr);
    }
    // A click at a point of the form's client area.
    void click(int x, int y) {
        // Injected mouse input takes screen coordinates, hence the conversion. Press and release
        // are both queued before the pump, so a test that needs the state in between injects them
        // itself.
        POINT p{x, y};
        ClientToScreen(form, &p);
        platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
        pump();
    }
};

TEST_F(ControlsTest, PredefinedClassesAreThereForSuperclassing) {
    // The mixed spellings are deliberate: class names are matched without regard to case.
    for (const char16_t* name : {u"BUTTON", u"Edit", u"static", u"SCROLLBAR", u"MDICLIENT"}) {
        WNDCLASSW wc{};
        ASSERT_TRUE(GetClassInfoW(0, name, &wc)) << std::string(name, name + 3);
        EXPECT_NE(wc.lpfnWndProc, nullptr);
    }
    WNDCLASSW wc{};
    EXPECT_FALSE(GetClassInfoW(0, u"NOSUCHCLASS", &wc));
    // A superclass of EDIT that upper-cases what is typed and hands the rest
    // to the base procedure.
    static WNDPROC base = nullptr;
    ASSERT_TRUE(GetClassInfoW(0, u"EDIT", &wc));
    // base is static because a lambda that captures nothing is needed to convert to a plain window
    // procedure. It must be set before the first window of the new class is created.
    base = wc.lpfnWndProc;
    wc.lpfnWndProc = [](HWND w, unsigned m, WPARAM wp, LPARAM lp) -> LRESULT {
        // Lower and upper case lie 32 apart, so 'a' (97) becomes 'A' (65); digits and all other
        // messages pass through unchanged.
        if (m == WM_CHAR && wp >= 'a' && wp <= 'z') wp -= 32;
        return CallWindowProcW(base, w, m, wp, lp);
    };
    wc.lpszClassName = u"UpperEdit";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND e = child(u"UpperEdit", 0, 10, 10, 100, 20, 7);
    // Injected keys go to the window with the focus.
    SetFocus(e);
    for (char16_t c : std::u16string(u"ab1")) {
        // A letter's key code is its capital, 'a' - 32, while the character passed along stays
        // lower case. The capitals in the result can therefore only come from the superclass.
        platform_inject_key(c == u'1' ? '1' : c - 32, true, c);
        platform_inject_key(c == u'1' ? '1' : c - 32, false);
    }
    pump();
    EXPECT_EQ(window_text(e), u"AB1");
    // Start and end are both 3: an empty selection, with the caret after the three characters.
    EXPECT_EQ(SendMessageW(e, EM_GETSEL, 0, 0), MAKELPARAM(3, 3));
}

TEST_F(ControlsTest, ButtonsReportClicksAndKeepTheirCheck) {
    HWND push = child(u"BUTTON", BS_PUSHBUTTON, 10, 10, 80, 24, 1, u"Go");
    HWND check = child(u"BUTTON", BS_AUTOCHECKBOX, 10, 40, 80, 24, 2);
    // WS_GROUP opens a radio group that runs up to the next control with that style, so r1 and r2
    // belong together and after starts a group of its own.
    HWND r1 = child(u"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 10, 70, 80, 24, 3);
    HWND r2 = child(u"BUTTON", BS_AUTORADIOBUTTON, 10, 100, 80, 24, 4);
    HWND after = child(u"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 10, 130, 80, 24, 5);
    // Setting the check by message is no click, so id 5 does not appear among the expected notes.
    SendMessageW(after, BM_SETCHECK, BST_CHECKED, 0);
    click(20, 20);
    click(20, 50);
    click(20, 80);
    click(20, 110);
    std::vector<std::pair<unsigned, unsigned>> want{{1, BN_CLICKED}, {2, BN_CLICKED}, {3, BN_CLICKED}, {4, BN_CLICKED}};
    EXPECT_EQ(commands, want);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    // r1 was checked by the third click and lost its check when the fourth chose r2.
    EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(after, BM_GETCHECK, 0, 0), BST_CHECKED) << "another group is left alone";
    EXPECT_EQ(GetFocus(), r2);
    // A press released outside is no click.
    commands.clear();
    // The button covers x 10 to 90 and y 10 to 34, so the first point is inside it and the second
    // well outside.
    POINT in{20, 20}, out{300, 200};
    ClientToScreen(form, &in);
    ClientToScreen(form, &out);
    platform_inject_mouse(WM_LBUTTONDOWN, in.x, in.y, MK_LBUTTON);
    // Pumped between press and release so that the pushed state can be seen.
    pump();
    // The state also carries check and focus bits, so only the pushed bit is compared.
    EXPECT_EQ(SendMessageW(push, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    platform_inject_mouse(WM_LBUTTONUP, out.x, out.y, 0);
    pump();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(SendMessageW(push, WM_GETDLGCODE, 0, 0), LRESULT(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON));
}

TEST_F(ControlsTest, GroupBoxesAndPlainStaticsLetTheMouseThrough) {
    // The first child made lies on top of the later ones.
    HWND group = child(u"BUTTON", BS_GROUPBOX, 150, 10, 200, 200, 10, u"Group");
    HWND label = child(u"STATIC", SS_LEFT, 160, 30, 100, 100, 11, u"Label");
    HWND inner = child(u"BUTTON", BS_PUSHBUTTON, 170, 40, 60, 24, 12);
    HWND noted = child(u"STATIC", SS_NOTIFY, 160, 150, 100, 30, 13);
    // The point (180, 50) lies in group, label and inner alike. The first two are on top, so inner
    // is found only if both let the mouse through.
    POINT p{180, 50};
    ClientToScreen(form, &p);
    EXPECT_EQ(WindowFromPoint(p), inner);
    click(180, 50);
    // This point is below label, which ends at y 130, and inside noted. With SS_NOTIFY a static
    // takes the mouse and reports the click.
    click(170, 160);
    std::vector<std::pair<unsigned, unsigned>> want{{12, BN_CLICKED}, {13, STN_CLICKED}};
    EXPECT_EQ(commands, want);
    (void)group, (void)label, (void)noted;
}

TEST_F(ControlsTest, EditLimitHoldsForTypingAndForWholeTextsOfMultiLineEdits) {
    // One edit per row, all with a limit of 4: first a text is set, then characters are typed at
    // its end. set_result is what WM_SETTEXT returns, 1 if the text was taken whole and 0 if it
    // was cut.
    struct row {
        uint32_t style;
        const char16_t* set;
        LRESULT set_result;
        const char16_t* after_set;
        const char16_t* typed;
        const char16_t* after_typing;
        int maxtext;  // EN_MAXTEXT notes in all
    };
    // In the second row "ab" leaves room for x and y; z is refused and gives the one note. In the
    // fourth, Enter adds two characters, so 1 + 2 = 3 stays under the limit and no note comes. A
    // read-only edit ignores typing without a note, since the limit is not what stops it.
    const row rows[] = {
        {0, u"abcdef", 1, u"abcdef", u"x", u"abcdef", 1},        // a single-line edit takes a long text
        {0, u"ab", 1, u"ab", u"xyz", u"abxy", 1},                // typing stops at the limit
        {ES_MULTILINE, u"abcdef", 0, u"abcd", u"", u"abcd", 1},  // a multi-line edit refuses the rest
        {ES_MULTILINE, u"a", 1, u"a", u"\r", u"a\r\n", 0},       // Enter makes a line break
        {ES_READONLY, u"ab", 1, u"ab", u"x", u"ab", 0},
    };
    // Each edit gets an id of its own, by which its notes are picked out below.
    unsigned id = 20;
    for (const row& r : rows) {
        HWND e = child(u"EDIT", r.style, 10, 10, 200, 60, ++id);
        SendMessageW(e, EM_SETLIMITTEXT, 4, 0);
        EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 4);
        // Cleared before the text is set, so the count covers notes from setting as well as from
        // typing.
        commands.clear();
        EXPECT_EQ(SendMessageW(e, WM_SETTEXT, 0, LPARAM(r.set)), r.set_result);
        EXPECT_EQ(window_text(e), r.after_set);
        SetFocus(e);
        // The expected texts depend on this: typed at the front, xy would come before ab.
        SendMessageW(e, EM_SETSEL, WPARAM(-2), -1);  // the caret to the end
        for (const char16_t* c = r.typed; *c; c++) {
            // One key code serves for every letter, because the text comes from the character
            // argument.
            platform_inject_key(*c == u'\r' ? VK_RETURN : 'X', true, *c);
            platform_inject_key(*c == u'\r' ? VK_RETURN : 'X', false);
        }
        pump();
        EXPECT_EQ(window_text(e), r.after_typing);
        int maxtext = 0;
        for (auto& c : commands) maxtext += c.first == id && c.second == EN_MAXTEXT;
        EXPECT_EQ(maxtext, r.maxtext) << int(id);
        DestroyWindow(e);
    }
    // EM_LIMITTEXT 0 lifts the limit; the default is the documented one.
    HWND e = child(u"EDIT", 0, 0, 0, 10, 10, 40);
    EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), LRESULT(EDIT_DEFAULT_LIMIT));
    // Reading the limit back gives the largest size of a single-line edit, not the 0 that was
    // sent.
    SendMessageW(e, EM_LIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), LRESULT(EDIT_SINGLE_MAX));
}

TEST_F(ControlsTest, EditLinesSelectionAndFocusNotes) {
    HWND e = child(u"EDIT", ES_MULTILINE, 10, 10, 200, 60, 30, u"one\r\ntwo\r\nthree");
    EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 3);
    // Line breaks count as two characters: "one" and its break fill 0 to 4, "two" and its break 5
    // to 9, so the third line starts at 10.
    EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 2, 0), 10);
    // This message takes a character index, not a line number; 10 is in "three", which has 5
    // characters.
    EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 10, 0), 5);
    // The end is exclusive, so 5 to 8 selects just "two".
    SendMessageW(e, EM_SETSEL, 5, 8);
    uint32_t a = 0, b = 0;
    SendMessageW(e, EM_GETSEL, WPARAM(&a), LPARAM(&b));
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 8u);
    SendMessageW(e, EM_REPLACESEL, 0, LPARAM(u"TW"));
    EXPECT_EQ(window_text(e), u"one\r\nTW\r\nthree");
    // Notes from replacing the selection must not mix with the two focus notes expected below.
    commands.clear();
    SetFocus(e);
    RECT caret;
    bool shown = false;
    EXPECT_EQ(platform_caret(&caret, &shown), e);
    EXPECT_TRUE(shown);
    // The selection's replacement left the caret behind "TW": two characters across and one line
    // down.
    EXPECT_EQ(caret.left, 16);  // after "TW" on the second line
    EXPECT_EQ(caret.top, 16);
    SetFocus(form);
    // An edit owns the caret only while it has the focus. Both output pointers may be null.
    EXPECT_EQ(platform_caret(nullptr, nullptr), 0u);
    std::vector<std::pair<unsigned, unsigned>> want{{30, EN_SETFOCUS}, {30, EN_KILLFOCUS}};
    EXPECT_EQ(commands, want);
}

// With a page, the highest position is max - page + 1, so that the last page ends at max: 100 - 10
// + 1 = 91, and 95 is cut to 91. Without a page it is max itself.
TEST_F(ControlsTest, ScrollInfoIsClampedAndWindowBarsHideWhenNothingScrolls) {
    struct row {
        unsigned mask;
        int min, max;
        unsigned page;
        int pos;
        int want_pos;
        unsigned want_page;
    };
    // The rows run on one bar and build on each other. In the fourth, 10 to 20 holds 11 units, so
    // the page of 50 becomes 11 and the only position left is 20 - 11 + 1 = 10. The last row sets
    // only the position, so its zeros for range and page are ignored and -5 is raised to 10.
    const row rows[] = {
        {SIF_ALL, 0, 100, 10, 50, 50, 10},
        {SIF_ALL, 0, 100, 10, 95, 91, 10},   // the last page ends at max
        {SIF_ALL, 0, 100, 0, 200, 100, 0},
        {SIF_ALL, 10, 20, 50, 0, 10, 11},    // a page larger than the range is cut
        {SIF_POS, 0, 0, 0, -5, 10, 11},      // the earlier range stays
    };
    HWND bar = child(u"SCROLLBAR", SBS_VERT, 10, 10, 17, 100, 50);
    for (const row& r : rows) {
        SCROLLINFO si{sizeof si, r.mask, r.min, r.max, r.page, r.pos, 0};
        // The return value is the position after clamping, not the one asked for.
        EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, 1), r.want_pos);
        SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
        ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
        EXPECT_EQ(got.nPos, r.want_pos);
        EXPECT_EQ(got.nPage, r.want_page);
    }
    HWND w = child(u"STATIC", WS_VSCROLL, 100, 10, 100, 100, 51);
    // 0 to 9 is 10 units, which a page of 10 shows in full, so the bar goes and takes its style
    // bit with it.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 9, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, 0);
    EXPECT_FALSE(GetWindowLongPtrW(w, GWL_STYLE) & WS_VSCROLL);
    // Now there are 31 units for a page of 10, so the bar returns.
    si.nMax = 30;
    SetScrollInfo(w, SB_VERT, &si, 0);
    EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & WS_VSCROLL);
    // Returns the position before the call. The new one is cut from 50 to 30 - 10 + 1 = 21.
    EXPECT_EQ(SetScrollPos(w, SB_VERT, 50, 0), 0);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 21);
}

TEST_F(ControlsTest, RedrawingAWindowsOwnBarLeavesItsClientAloneUnlessTheBarComesOrGoes) {
    HWND bar = child(u"SCROLLBAR", SBS_VERT, 10, 10, 17, 100, 50);
    HWND w = child(u"STATIC", WS_VSCROLL, 100, 10, 100, 100, 51);
    SCROLLINFO shown{sizeof shown, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 30, 10, 0, 0};
    // Puts the window's bar on view, so that the first row tests a bar that stays.
    SetScrollInfo(w, SB_VERT, &shown, 0);
    struct row {
        HWND window;
        int bar;
        int max;     // 9 hides a window's bar of page 10, 30 shows it
        int redraw;
        bool invalid;
    } rows[] = {
        {w, SB_VERT, 30, 1, false},   // the bar stays: only it is redrawn
        {w, SB_VERT, 9, 1, true},     // it goes: the frame changes
        {w, SB_VERT, 30, 0, true},    // and comes back, asked or not
        {bar, SB_CTL, 30, 1, true},   // a control is all bar
        {bar, SB_CTL, 30, 0, false},
    };
    for (const row& r : rows) {
        // Both windows start each row with nothing to paint; an update rectangle found afterwards
        // is this row's doing.
        ValidateRect(w, nullptr);
        ValidateRect(bar, nullptr);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, r.max, 10, 5, 0};
        SetScrollInfo(r.window, r.bar, &si, r.redraw);
        RECT u;
        EXPECT_EQ(bool(GetUpdateRect(r.window, &u, 0)), r.invalid) << "max " << r.max << ", redraw " << r.redraw;
    }
}

TEST_F(ControlsTest, BeginPaintBoundsTheDcToTheUpdateRectangleEvenWithoutAClipRegion) {
    HWND w = child(u"STATIC", 0, 10, 10, 100, 100, 52);
    // Gets the first full paint out of the way, so that only the part invalidated below is
    // pending.
    pump();
    RECT part{20, 20, 40, 40};
    ValidateRect(w, nullptr);
    InvalidateRect(w, &part, 0);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    SelectClipRgn(dc, 0);   // the caller's clip only: the update rectangle still holds
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 100, 100};
    // Asks for the whole client area; only the part inside 20 to 40 may turn red.
    FillRect(dc, &all, red);
    DeleteObject(red);
    EndPaint(w, &ps);
    // A DC from GetDC is not bound to the update rectangle, so it can look at pixels on both sides
    // of the edge.
    HDC look = GetDC(w);
    EXPECT_EQ(GetPixel(look, 25, 25), RGB(255, 0, 0));
    // Right and bottom edges are exclusive: 39 is the last pixel painted and 40 the first left
    // alone.
    EXPECT_EQ(GetPixel(look, 39, 39), RGB(255, 0, 0));
    EXPECT_NE(GetPixel(look, 40, 25), RGB(255, 0, 0));
    EXPECT_NE(GetPixel(look, 5, 5), RGB(255, 0, 0));
    ReleaseDC(w, look);
}

// Stores the message number where parent_proc stores an id, and the scroll code from the low word
// of wp as the second value.
LRESULT scroll_note_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == WM_VSCROLL) commands.push_back({unsigned(m), unsigned(wp & 0xFFFF)});
    return DefWindowProcW(w, m, wp, lp);
}

TEST_F(ControlsTest, ScrollBarControlsReportTheirParts) {
    // Replaces the form's procedure for the rest of this test, so WM_COMMAND notes are no longer
    // recorded.
    SetWindowLongPtrW(form, GWLP_WNDPROC, intptr_t(scroll_note_proc));
    HWND bar = child(u"SCROLLBAR", SBS_VERT, 10, 10, 17, 117, 50);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, 0);
    click(15, 15);   // the upper arrow
    click(15, 120);  // the lower arrow
    // The bar runs from y 10 to 127 and the thumb is at the top of its track for position 0, so y
    // 100 falls between the thumb and the lower arrow.
    click(15, 100);  // below the thumb
    // Every click gives two messages, the action and then SB_ENDSCROLL.
    std::vector<std::pair<unsigned, unsigned>> want{{WM_VSCROLL, SB_LINEUP},   {WM_VSCROLL, SB_ENDSCROLL},
                                                    {WM_VSCROLL, SB_LINEDOWN}, {WM_VSCROLL, SB_ENDSCROLL},
                                                    {WM_VSCROLL, SB_PAGEDOWN}, {WM_VSCROLL, SB_ENDSCROLL}};
    EXPECT_EQ(commands, want);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0) << "the owner moves the thumb";
}

TEST_F(ControlsTest, MdiClientMakesActivatesAndDestroysChildren) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefMDIChildProcW;
    wc.lpszClassName = u"Doc";
    ASSERT_NE(RegisterClassW(&wc), 0);
    // The second member is the id of the first child; later ones count up from it, which gives 100
    // and 101 below.
    CLIENTCREATESTRUCT ccs{0, 100};
    // The record must go along as the creation parameter, since the client takes its first child
    // id from there.
    HWND client = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, form, 1, 0, &ccs);
    ASSERT_NE(client, 0u);
    HWND a = CreateMDIWindowW(u"Doc", u"A", 0, CW_USEDEFAULT, CW_USEDEFAULT, 100, 80, client, 0, 0);
    HWND b = CreateMDIWindowW(u"Doc", u"B", 0, CW_USEDEFAULT, CW_USEDEFAULT, 100, 80, client, 0, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(GetWindowLongPtrW(a, GWLP_ID), 100);
    EXPECT_EQ(GetWindowLongPtrW(b, GWLP_ID), 101);
    EXPECT_TRUE(GetWindowLongPtrW(a, GWL_EXSTYLE) & WS_EX_MDICHILD);
    int maxed = -1;
    // The child created last is the active one. The flag behind lp tells whether it is maximised.
    EXPECT_EQ(HWND(SendMessageW(client, WM_MDIGETACTIVE, 0, LPARAM(&maxed))), b);
    EXPECT_EQ(maxed, 0);
    SendMessageW(client, WM_MDIMAXIMIZE, WPARAM(b), 0);
    RECT r;
    GetClientRect(b, &r);
    EXPECT_TRUE(IsZoomed(b));
    SendMessageW(client, WM_MDIACTIVATE, WPARAM(a), 0);
    EXPECT_EQ(HWND(SendMessageW(client, WM_MDIGETACTIVE, 0, LPARAM(&maxed))), a);
    EXPECT_EQ(maxed, 1) << "the maximised state moves to the active child";
    EXPECT_FALSE(IsZoomed(b));
    // The document class has no procedure of its own, so DefMDIChildProcW handles the close: the
    // child is destroyed and b becomes active.
    SendMessageW(a, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(a));
    // The pointer for the maximised flag may be left null.
    EXPECT_EQ(HWND(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)), b);
    SendMessageW(client, WM_MDIDESTROY, WPARAM(b), 0);
    EXPECT_EQ(SendMessageW(client, WM_MDIGETACTIVE, 0, 0), 0);
}

TEST_F(ControlsTest, MdiClientLinesUpItsMinimisedChildrenAlongItsBottom) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefMDIChildProcW;
    wc.lpszClassName = u"IconDoc";
    ASSERT_NE(RegisterClassW(&wc), 0);
    CLIENTCREATESTRUCT ccs{0, 100};
    HWND client = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, form, 1, 0, &ccs);
    ASSERT_NE(client, 0u);
    // The places are given, unlike CW_USEDEFAULT, so that the third child can be checked against
    // its starting top of 50.
    HWND a = CreateMDIWindowW(u"IconDoc", u"A", 0, 10, 10, 100, 80, client, 0, 0);
    HWND b = CreateMDIWindowW(u"IconDoc", u"B", 0, 30, 30, 100, 80, client, 0, 0);
    HWND c = CreateMDIWindowW(u"IconDoc", u"C", 0, 50, 50, 100, 80, client, 0, 0);
    ASSERT_TRUE(a && b && c);
    ShowWindow(a, SW_MINIMIZE);
    ShowWindow(b, SW_MINIMIZE);
    EXPECT_EQ(SendMessageW(client, WM_MDIICONARRANGE, 0, 0), 0);
    auto in_client = [&](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        // A RECT is mapped as two points, from the screen (window 0) to the client's coordinates.
        MapWindowPoints(0, client, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    RECT ra = in_client(a), rb = in_client(b), rc = in_client(c), area;
    GetClientRect(client, &area);
    EXPECT_EQ(ra.bottom, area.bottom);
    EXPECT_EQ(rb.top, ra.top);
    // Which icon comes first is left open: one of the two must start at 0, and the next line wants
    // the other exactly one width away.
    EXPECT_EQ(std::min(ra.left, rb.left), 0);
    EXPECT_EQ(std::abs(rb.left - ra.left), ra.right - ra.left) << "side by side";
    EXPECT_EQ(rc.top, 50) << "a child that is not minimised stays";
    EXPECT_TRUE(IsIconic(a) && IsIconic(b));
}

TEST_F(ControlsTest, DeferredMovesHappenTogetherAtTheEnd) {
    HWND a = child(u"STATIC", 0, 0, 0, 10, 10, 1), b = child(u"STATIC", 0, 0, 0, 10, 10, 2);
    HDWP d = BeginDeferWindowPos(2);
    // Each call returns the handle to use next, or 0 if it failed, so the result must replace d.
    d = DeferWindowPos(d, a, 0, 5, 6, 20, 30, SWP_NOZORDER);
    // With SWP_NOSIZE the zero width and height are ignored; b is still 10 wide at the end.
    d = DeferWindowPos(d, b, 0, 50, 60, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    d = DeferWindowPos(d, a, 0, 7, 8, 20, 30, SWP_NOZORDER);  // the newer request wins
    RECT r;
    GetWindowRect(a, &r);
    POINT p{r.left, r.top};
    ScreenToClient(form, &p);
    // Still at its old place: the requests are only collected until the set is ended.
    EXPECT_EQ(p.x, 0);
    ASSERT_TRUE(EndDeferWindowPos(d));
    EXPECT_FALSE(EndDeferWindowPos(d)) << "a set is used once";
    GetWindowRect(a, &r);
    p = {r.left, r.top};
    ScreenToClient(form, &p);
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 8);
    EXPECT_EQ(r.right - r.left, 20);
    GetWindowRect(b, &r);
    EXPECT_EQ(r.right - r.left, 10);
    // A dead window drops the set.
    d = BeginDeferWindowPos(1);
    // No window has this handle. The failed call also frees the set, so ending it through the old
    // handle fails too.
    EXPECT_EQ(DeferWindowPos(d, 12345, 0, 0, 0, 0, 0, 0), 0u);
    EXPECT_FALSE(EndDeferWindowPos(d));
    // ScrollWindow moves the children and makes the uncovered strip invalid.
    ValidateRect(form, nullptr);
    // Without rectangles the whole client area scrolls, children included: a goes from y 8 to 3,
    // and the lowest 5 rows are uncovered.
    ScrollWindow(form, 0, -5, nullptr, nullptr);
    GetWindowRect(a, &r);
    p = {r.left, r.top};
    ScreenToClient(form, &p);
    EXPECT_EQ(p.y, 3);
    RECT upd;
    ASSERT_TRUE(GetUpdateRect(form, &upd, 0));
    RECT cr;
    GetClientRect(form, &cr);
    EXPECT_EQ(upd.top, cr.bottom - 5);
}

TEST_F(ControlsTest, PlacementRemembersTheNormalPlaceAndAMaximisedMinimise) {
    WINDOWPLACEMENT wp{};
    EXPECT_FALSE(GetWindowPlacement(form, &wp)) << "the record size must be given";
    wp.length = sizeof wp;
    ASSERT_TRUE(GetWindowPlacement(form, &wp));
    EXPECT_EQ(wp.showCmd, unsigned(SW_SHOWNORMAL));
    EXPECT_EQ(wp.rcNormalPosition.left, 100);
    ShowWindow(form, SW_SHOWMAXIMIZED);
    // Minimising a maximised window sets the flag checked below, while the normal rectangle keeps
    // its edges at 100 and 500.
    ShowWindow(form, SW_MINIMIZE);
    ASSERT_TRUE(GetWindowPlacement(form, &wp));
    EXPECT_EQ(wp.showCmd, unsigned(SW_SHOWMINIMIZED));
    EXPECT_EQ(wp.flags, WPF_RESTORETOMAXIMIZED);
    EXPECT_EQ(wp.rcNormalPosition.right, 500);
    // The first restore leads back to the maximised state, and only the second to the normal
    // rectangle.
    ShowWindow(form, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(form));
    ShowWindow(form, SW_RESTORE);
    RECT r;
    GetWindowRect(form, &r);
    EXPECT_EQ(r.left, 100);
    // The record still holds what was read while minimised, so flags and command are set anew
    // before it is passed back.
    wp.flags = 0;
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = {10, 20, 110, 220};
    ASSERT_TRUE(SetWindowPlacement(form, &wp));
    GetWindowRect(form, &r);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.bottom, 220);
}

TEST_F(ControlsTest, LayeredAttributesNeedTheLayeredStyle) {
    EXPECT_FALSE(SetLayeredWindowAttributes(form, 0, 128, LWA_ALPHA));
    // Adds the style bit to those already there, as writing it alone would drop the others.
    SetWindowLongPtrW(form, GWL_EXSTYLE, GetWindowLongPtrW(form, GWL_EXSTYLE) | WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(form, RGB(1, 2, 3), 128, LWA_ALPHA | LWA_COLORKEY));
    COLORREF key = 0;
    uint8_t alpha = 0;
    uint32_t flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(form, &key, &alpha, &flags));
    EXPECT_EQ(key, RGB(1, 2, 3));
    EXPECT_EQ(alpha, 128);
    EXPECT_EQ(flags, LWA_ALPHA | LWA_COLORKEY);
}

TEST_F(ControlsTest, CursorFollowsTheClassUnderThePointerAndResourcesAreShared) {
    HWND e = child(u"EDIT", 0, 10, 10, 100, 20, 1);
    HWND b = child(u"BUTTON", 0, 10, 40, 100, 20, 2);
    HCURSOR ibeam = LoadCursorW(0, MAKEINTRESOURCEW(IDC_IBEAM));
    HCURSOR arrow = LoadCursorW(0, MAKEINTRESOURCEW(IDC_ARROW));
    ASSERT_TRUE(ibeam && arrow);
    // Predefined cursors are shared: loading one again gives the same handle, so the comparisons
    // below can go by handle.
    EXPECT_EQ(LoadCursorW(0, MAKEINTRESOURCEW(IDC_IBEAM)), ibeam);
    POINT p{20, 15};
    ClientToScreen(form, &p);
    platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, 0);
    // Checked without a pump, as injecting the move already sets the cursor.
    EXPECT_EQ(GetCursor(), ibeam);
    POINT at;
    GetCursorPos(&at);
    EXPECT_EQ(at.x, p.x);
    p = {20, 45};
    ClientToScreen(form, &p);
    platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, 0);
    EXPECT_EQ(GetCursor(), arrow);
    pump();
    (void)e, (void)b;
    // The program's named cursors and icons; nothing else.
    HMODULE self = GetModuleHandleW(nullptr);
    HCURSOR grid = LoadCursorW(self, u"GRIDMOVE");
    ASSERT_NE(grid, 0u);
    EXPECT_EQ(platform_resource_name(grid), u"GRIDMOVE");
    EXPECT_NE(LoadIconW(self, u"AplIcon"), 0u);
    EXPECT_EQ(LoadCursorW(self, u"NOSUCH"), 0u);
    // Read straight after the failing call, before another one can replace it.
    EXPECT_EQ(resource_last_error(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadCursorW(0, u"GRIDMOVE"), 0u) << "named cursors are the program's";
    EXPECT_EQ(resource_library_load(u"other.dll"), 0u);
    EXPECT_EQ(resource_last_error(), ERROR_MOD_NOT_FOUND);
    int major = 0, minor = 0;
    common_controls_version(&major, &minor);
    // Major and minor are folded into one number: 6 * 100 + 10 stands for 6.10.
    EXPECT_EQ(major * 100 + minor, 610);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&icc));
}

}  // namespace

}  // namespace window_controls_test

namespace window_controls_test {
namespace {

TEST_F(ControlsTest, ScrollWindowMovesThePixelsThatStayAndWhatWaitsToBePaintedWithThem) {
    pump();
    HDC dc = GetDC(form);
    RECT c;
    GetClientRect(form, &c);
    // A marker at y 40 that must turn up at 35 after scrolling by -5.
    SetPixel(dc, 10, 40, RGB(255, 0, 0));
    SetPixel(dc, 10, 2, RGB(0, 0, 255));   // leaves the rectangle: nothing comes back into it
    ValidateRect(form, nullptr);
    // Waits at 50 to 60 while the pixels move, so it has to travel along to 45 to 55. It is marked
    // after the ValidateRect above, which would have cleared it.
    RECT waiting{0, 50, 20, 60};
    InvalidateRect(form, &waiting, 0);
    RECT part{0, 0, c.right, c.bottom};
    // The same rectangle serves as scroll area and clip, and SW_INVALIDATE adds the uncovered
    // strip to what needs painting.
    ScrollWindowEx(form, 0, -5, &part, &part, 0, nullptr, SW_INVALIDATE);
    EXPECT_EQ(GetPixel(dc, 10, 35), RGB(255, 0, 0)) << "moved up with the rest";
    EXPECT_NE(GetPixel(dc, 10, 40), RGB(255, 0, 0));
    RECT u;
    ASSERT_TRUE(GetUpdateRect(form, &u, 0));
    EXPECT_LE(u.top, 45) << "the part that waited is painted where it landed";
    EXPECT_EQ(u.bottom, c.bottom) << "and the strip uncovered at the foot";
    // a window with a child in the way scrolls nothing and is painted whole
    HWND kid = child(u"static", 0, 5, 30, 20, 20, 77);
    ValidateRect(form, nullptr);
    // The flags do not ask for children to be scrolled, and kid lies inside the area, so the
    // pixels stay where they are and the update reaches up to row 0.
    ScrollWindowEx(form, 0, -5, &part, &part, 0, nullptr, SW_INVALIDATE);
    EXPECT_EQ(GetPixel(dc, 10, 35), RGB(255, 0, 0)) << "nothing moved";
    ASSERT_TRUE(GetUpdateRect(form, &u, 0));
    EXPECT_EQ(u.top, 0);
    DestroyWindow(kid);
    ReleaseDC(form, dc);
}

}  // namespace
}  // namespace window_controls_test
