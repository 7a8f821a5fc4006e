// The list box, combo box, ComboEx, track bar, progress bar and up-down
// models: their messages, and the notifications their parent gets when the
// user clicks and types (input injected through the window layer's queue).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../platform/comctl/lists_bars.h"
#include "window_test_support.h"

namespace comctl_lists_test {

using window_test_support::parent_form;
using window_test_support::pump;
using window_test_support::window_text;

namespace {

// One message the parent received. For WM_COMMAND and WM_NOTIFY, id and code name the control and
// the notification; for scroll messages id is 0 and code is the scroll request. pos holds the
// scroll position, the up-down step or the ComboEx item index, otherwise 0.
struct heard {
    unsigned msg, id, code;
    int pos;
    HWND from;
};
// Filled by parent_proc in order of arrival. SetUp, child and key empty it, but click does not, so
// a test that clicks after other input clears it itself when it needs to.
std::vector<heard> parent_heard;
int refuse_delta = 0;                 // the answer to UDN_DELTAPOS
std::u16string callback_text = u"?";  // what CBEN_GETDISPINFOW fills in

// Records what the controls tell their parent and plays the parent's part where an answer is
// needed. Everything except UDN_DELTAPOS then goes on to DefWindowProcW.
LRESULT parent_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    // lp is the control's window; commands from menus and accelerators have 0 there and are left
    // out.
    if (m == WM_COMMAND && lp)
        parent_heard.push_back({m, unsigned(wp & 0xFFFF), unsigned(wp >> 16), 0, HWND(lp)});
    // The position is the high word read as a signed 16-bit number, so 0xFFFF would be recorded as
    // -1.
    if (m == WM_HSCROLL || m == WM_VSCROLL)
        parent_heard.push_back({m, 0, unsigned(wp & 0xFFFF), int(int16_t(wp >> 16)), HWND(lp)});
    if (m == WM_NOTIFY) {
        auto* h = reinterpret_cast<NMHDR*>(lp);
        int pos = 0;
        if (h->code == UDN_DELTAPOS) pos = reinterpret_cast<NMUPDOWN*>(lp)->iDelta;
        if (h->code == CBEN_GETDISPINFOW) {
            auto* nm = reinterpret_cast<NMCOMBOBOXEXW*>(lp);
            pos = int(nm->ceItem.iItem);
            if (nm->ceItem.mask & CBEIF_TEXT) {
                // The text is the current callback_text and the item's digit, so item 1 gives
                // "?1". One digit is enough only for items 0 to 9.
                std::u16string t = callback_text + char16_t(u'0' + nm->ceItem.iItem);
                // One unit is kept for the terminator: a cchTextMax of 16 takes at most 15
                // characters. The sender must give at least 1.
                size_t n = std::min(t.size(), size_t(nm->ceItem.cchTextMax - 1));
                t.copy(nm->ceItem.pszText, n);
                nm->ceItem.pszText[n] = 0;
            }
            // A fixed value that the ComboEx test looks for when it reads an item back.
            if (nm->ceItem.mask & CBEIF_INDENT) nm->ceItem.iIndent = 3;
        }
        parent_heard.push_back({m, unsigned(h->idFrom), h->code, pos, h->hwndFrom});
        // A nonzero answer forbids the step, so this result must not be replaced by that of
        // DefWindowProcW.
        if (h->code == UDN_DELTAPOS) return refuse_delta;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// Keeps the order of arrival, so comparing the whole vector also proves that nothing else was sent
// and that the sequence is right.
std::vector<unsigned> codes(unsigned msg) {
    std::vector<unsigned> out;
    for (const heard& h : parent_heard)
        if (h.msg == msg) out.push_back(h.code);
    return out;
}

// What the first notification of that code carried.
int first_pos(unsigned msg) {
    for (const heard& h : parent_heard)
        if (h.msg == msg) return h.pos;
    // Lies outside the steps the tests expect, so a missing notification fails the check and is
    // not mistaken for a step of 0.
    return -999;
}

// Asks for the length first, sizes the buffer for the text and its terminator, then cuts the
// terminator off. The defaults suit a list box; for a combo box pass the two CB_ messages. A
// negative length, as for a bad index, gives "<err>".
std::u16string lb_text(HWND w, int i, unsigned len_msg = LB_GETTEXTLEN, unsigned get_msg = LB_GETTEXT) {
    LRESULT n = SendMessageW(w, len_msg, WPARAM(i), 0);
    if (n < 0) return u"<err>";
    std::u16string t(size_t(n) + 1, 0);
    SendMessageW(w, get_msg, WPARAM(i), LPARAM(t.data()));
    t.resize(size_t(n));
    return t;
}

// Gives each test a parent window that records, and helpers that send input through the window
// layer's queue and pump it until the controls have acted.
struct ComctlLists : ::testing::Test {
    HWND form = 0;
    void SetUp() override {
        form = parent_form(parent_proc, u"ListsParent");
        ASSERT_NE(form, 0u);
        pump();
        parent_heard.clear();
        // callback_text is not reset here, so a test that changes it must put it back.
        refuse_delta = 0;
    }
    void TearDown() override { platform_windows_reset(); }
    // Creates a control and forgets what its creation sent, so the test begins with an empty
    // record.
    HWND child(const char16_t* cls, uint32_t style, int x, int y, int w, int h, unsigned id, const char16_t* text = u"") {
        HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, form, id, 0, nullptr);
        pump();
        parent_heard.clear();
        return c;
    }
    // Presses and releases at a point of the control's client area. The point is converted because
    // injected mouse input is in screen coordinates.
    void click(HWND c, int x, int y) {
        POINT p{x, y};
        ClientToScreen(c, &p);
        platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
        pump();
    }
    // The focus is set and pumped before the record is cleared, so focus notifications do not mix
    // with those of the key. Afterwards parent_heard holds only what this one key caused.
    void key(HWND c, int vk) {
        SetFocus(c);
        pump();
        parent_heard.clear();
        platform_inject_key(vk, true);
        platform_inject_key(vk, false);
        pump();
    }
};

TEST_F(ComctlLists, ListBoxKeepsItemsWholeSortsAndFinds) {
    // Class names are matched without regard to case, so "LISTBOX" here and "ListBox" below make
    // the same control.
    HWND l = child(u"LISTBOX", LBS_NOTIFY | LBS_SORT, 0, 0, 100, 64, 7);
    std::u16string long_text(5000, u'x');
    EXPECT_EQ(SendMessageW(l, LB_ADDSTRING, 0, LPARAM(u"pear")), 0);
    // Sorting ignores case: "Apple" goes before "pear" to index 0, then "fig" goes between them to
    // index 1.
    EXPECT_EQ(SendMessageW(l, LB_ADDSTRING, 0, LPARAM(u"Apple")), 0);
    EXPECT_EQ(SendMessageW(l, LB_ADDSTRING, 0, LPARAM(u"fig")), 1);
    EXPECT_EQ(SendMessageW(l, LB_ADDSTRING, 0, LPARAM(long_text.c_str())), 3);
    EXPECT_EQ(SendMessageW(l, LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(lb_text(l, 0), u"Apple");
    EXPECT_EQ(lb_text(l, 2), u"pear");
    EXPECT_EQ(lb_text(l, 3), long_text);   // no cut at 1023
    EXPECT_EQ(SendMessageW(l, LB_GETTEXTLEN, 4, 0), LB_ERR);
    // A start of -1 searches from the top. LB_FINDSTRING matches a beginning and ignores case, so
    // "PE" finds "pear"; the exact search needs the whole text, so "pe" fails.
    EXPECT_EQ(SendMessageW(l, LB_FINDSTRING, WPARAM(-1), LPARAM(u"PE")), 2);
    EXPECT_EQ(SendMessageW(l, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"pe")), LB_ERR);
    // Index 9 is past the end of four items, and the insertion is refused rather than moved to the
    // end.
    EXPECT_EQ(SendMessageW(l, LB_INSERTSTRING, 9, LPARAM(u"z")), LB_ERR);
    // Returns the number of items left, and the later ones move up, so "fig" becomes item 0.
    EXPECT_EQ(SendMessageW(l, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(lb_text(l, 0), u"fig");
    SendMessageW(l, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(l, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ComctlLists, SingleSelectionFollowsClicksAndKeys) {
    HWND l = child(u"ListBox", LBS_NOTIFY, 0, 0, 100, 64, 7);
    for (const char16_t* t : {u"a", u"b", u"c", u"d"}) SendMessageW(l, LB_ADDSTRING, 0, LPARAM(t));
    EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(l, LB_SETSEL, 1, 0), LB_ERR);   // a single-selection list has no LB_SETSEL
    // Three pixels into the second row, which is item 1.
    click(l, 10, LIST_ITEM_HEIGHT + 3);
    EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 1);
    std::vector<unsigned> c = codes(WM_COMMAND);
    // Searched for and not compared whole, because a click may also bring notifications about the
    // focus.
    EXPECT_NE(std::find(c.begin(), c.end(), LBN_SELCHANGE), c.end());
    key(l, VK_DOWN);
    EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(codes(WM_COMMAND), std::vector<unsigned>{LBN_SELCHANGE});
    key(l, VK_END);
    EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 3);
    key(l, VK_DOWN);   // already at the end: no change, no notification
    EXPECT_TRUE(codes(WM_COMMAND).empty());
    // the program's own change is not notified, and an index past the end clears
    EXPECT_EQ(SendMessageW(l, LB_SETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(l, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), LB_ERR);
    // The record was last cleared by the key call above, so this covers both LB_SETCURSEL calls.
    EXPECT_TRUE(codes(WM_COMMAND).empty());
}

TEST_F(ComctlLists, MultipleSelectionTogglesAndReadsBack) {
    HWND l = child(u"ListBox", LBS_NOTIFY | LBS_MULTIPLESEL, 0, 0, 100, 80, 7);
    for (const char16_t* t : {u"a", u"b", u"c", u"d"}) SendMessageW(l, LB_ADDSTRING, 0, LPARAM(t));
    // For LB_SETSEL, wParam switches the selection on or off and an index of -1 means all items.
    SendMessageW(l, LB_SETSEL, 1, -1);
    EXPECT_EQ(SendMessageW(l, LB_GETSELCOUNT, 0, 0), 4);
    SendMessageW(l, LB_SETSEL, 0, -1);
    SendMessageW(l, LB_SETSEL, 1, 2);
    click(l, 5, 3);   // toggles the first on
    int got[8] = {0};
    // The 8 is the room in got; the result is how many indexes were written, in ascending order.
    ASSERT_EQ(SendMessageW(l, LB_GETSELITEMS, 8, LPARAM(got)), 2);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 2);
    click(l, 5, 2 * LIST_ITEM_HEIGHT + 3);   // and the third off
    EXPECT_EQ(SendMessageW(l, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(l, LB_GETSEL, 2, 0), 0);
    // Both are refused: index 7 does not exist, and LB_SETCURSEL is for single-selection lists
    // only.
    EXPECT_EQ(SendMessageW(l, LB_SETSEL, 1, 7), LB_ERR);
    EXPECT_EQ(SendMessageW(l, LB_SETCURSEL, 1, 0), LB_ERR);
}

TEST_F(ComctlLists, ComboBoxPassesItemsToItsListAndTextToItsEdit) {
    HWND c = child(u"COMBOBOX", CBS_DROPDOWN, 0, 0, 120, 100, 9, u"typed");
    for (const char16_t* t : {u"one", u"two"}) SendMessageW(c, CB_ADDSTRING, 0, LPARAM(t));
    EXPECT_EQ(SendMessageW(c, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(lb_text(c, 1, CB_GETLBTEXTLEN, CB_GETLBTEXT), u"two");
    EXPECT_EQ(window_text(c), u"typed");
    // new items leave the edit's text alone
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    SendMessageW(c, CB_ADDSTRING, 0, LPARAM(u"three"));
    EXPECT_EQ(window_text(c), u"typed");
    // Choosing an item, unlike adding one, does replace the edit's text.
    EXPECT_EQ(SendMessageW(c, CB_SETCURSEL, 0, 0), 0);
    EXPECT_EQ(window_text(c), u"three");
    // the edit selection through the combo box
    SendMessageW(c, CB_SETEDITSEL, 0, MAKELPARAM(1, 3));
    uint32_t a = 0, b = 0;
    SendMessageW(c, CB_GETEDITSEL, WPARAM(&a), LPARAM(&b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 3u);
    // typing in the edit child is an edit change of the combo box
    HWND edit = GetWindow(c, GW_CHILD);
    while (edit && GetWindowLongPtrW(edit, GWLP_ID) != LPARAM(COMBO_EDIT_ID)) edit = GetWindow(edit, GW_HWNDNEXT);
    // The walk looks for the child's id and not its place among the children; it ends with 0 if no
    // child has that id.
    ASSERT_NE(edit, 0u);
    SetFocus(edit);
    pump();
    // Cleared after the focus has moved, so that only the typing is recorded.
    parent_heard.clear();
    platform_inject_key('X', true, u'X');
    platform_inject_key('X', false);
    pump();
    std::vector<unsigned> got = codes(WM_COMMAND);
    EXPECT_NE(std::find(got.begin(), got.end(), CBN_EDITCHANGE), got.end());
    // The parent must see the combo box's id and window, not those of the edit child in which the
    // key was typed.
    EXPECT_EQ(parent_heard.back().id, 9u);
    EXPECT_EQ(parent_heard.back().from, c);
}

TEST_F(ComctlLists, DropDownListSelectsWithKeysAndDrops) {
    HWND c = child(u"ComboBox", CBS_DROPDOWNLIST, 0, 0, 120, 100, 9);
    for (const char16_t* t : {u"one", u"two", u"six"}) SendMessageW(c, CB_ADDSTRING, 0, LPARAM(t));
    EXPECT_EQ(SendMessageW(c, CB_GETEDITSEL, 0, 0), CB_ERR);   // no edit child
    // Nothing is selected yet, so the first press of Down chooses item 0.
    key(c, VK_DOWN);
    EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(window_text(c), u"one");
    EXPECT_EQ(codes(WM_COMMAND), std::vector<unsigned>{CBN_SELCHANGE});
    key(c, VK_F4);
    EXPECT_EQ(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0), 1);
    EXPECT_EQ(codes(WM_COMMAND), std::vector<unsigned>{CBN_DROPDOWN});
    key(c, VK_ESCAPE);
    EXPECT_EQ(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0), 0);
    std::vector<unsigned> got = codes(WM_COMMAND);
    // Closing with Escape may bring other notifications as well, so the close-up is only searched
    // for.
    EXPECT_NE(std::find(got.begin(), got.end(), CBN_CLOSEUP), got.end());
}

TEST_F(ComctlLists, ComboExAsksItsParentForTextsSuppliedOnRequest) {
    HWND x = child(u"ComboBoxEx32", CBS_DROPDOWNLIST, 0, 0, 120, 100, 11);
    COMBOBOXEXITEMW it{};
    it.mask = CBEIF_TEXT | CBEIF_INDENT;
    // These two special values stand in place of a text and an indent, so the control must ask the
    // parent with CBEN_GETDISPINFOW when it needs them.
    it.pszText = LPSTR_TEXTCALLBACKW;
    it.iIndent = I_INDENTCALLBACK;
    for (int i = 0; i < 2; i++) {
        it.iItem = i;
        EXPECT_EQ(SendMessageW(x, CBEM_INSERTITEMW, 0, LPARAM(&it)), i);
    }
    // An index of -1 appends, which makes this item 2.
    it.iItem = -1;
    it.mask = CBEIF_TEXT;
    it.pszText = const_cast<char16_t*>(u"own");
    EXPECT_EQ(SendMessageW(x, CBEM_INSERTITEMW, 0, LPARAM(&it)), 2);
    EXPECT_EQ(SendMessageW(x, CB_GETCOUNT, 0, 0), 3);
    HWND combo = HWND(SendMessageW(x, CBEM_GETCOMBOCONTROL, 0, 0));
    // Reading through the inner combo box must also lead to the parent, which answers "?" and the
    // item's digit.
    EXPECT_EQ(lb_text(combo, 1, CB_GETLBTEXTLEN, CB_GETLBTEXT), u"?1");
    EXPECT_EQ(lb_text(combo, 2, CB_GETLBTEXTLEN, CB_GETLBTEXT), u"own");
    // a read asks anew
    callback_text = u"!";
    char16_t buf[16];
    COMBOBOXEXITEMW get{};
    get.mask = CBEIF_TEXT | CBEIF_INDENT;
    get.iItem = 0;
    get.pszText = buf;
    get.cchTextMax = 16;
    ASSERT_EQ(SendMessageW(x, CBEM_GETITEMW, 0, LPARAM(&get)), 1);
    EXPECT_EQ(std::u16string(buf), u"!0");
    // The indent was given as I_INDENTCALLBACK, so this 3 comes from parent_proc.
    EXPECT_EQ(get.iIndent, 3);
    callback_text = u"?";
    // The items are 0 to 2. CBEM_GETITEMW reports failure with 0, not with -1 as the CB_ messages
    // do.
    get.iItem = 3;
    EXPECT_EQ(SendMessageW(x, CBEM_GETITEMW, 0, LPARAM(&get)), 0);
    // the combo box's notifications reach the parent as the ComboEx's
    key(combo, VK_DOWN);
    ASSERT_FALSE(codes(WM_COMMAND).empty());
    EXPECT_EQ(parent_heard.back().from, x);
    EXPECT_EQ(parent_heard.back().code, CBN_SELCHANGE);
    // Sent to the ComboEx but checked on the inner combo box, which holds the items.
    SendMessageW(x, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(ComctlLists, TrackBarMovesByKeysClicksAndDrags) {
    HWND t = child(u"msctls_trackbar32", 0, 0, 0, 116, 30, 5);   // a channel of 100 pixels
    // The low word is the lower end and the high word the upper, so the range is 0 to 10 and one
    // step is 10 pixels of the channel.
    SendMessageW(t, TBM_SETRANGE, 1, MAKELPARAM(0, 10));
    SendMessageW(t, TBM_SETPAGESIZE, 0, 4);
    SendMessageW(t, TBM_SETPOS, 1, 50);   // limited to the range
    EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 10);
    key(t, VK_LEFT);
    EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 9);
    // The key press gives the line step and its release ends the tracking.
    ASSERT_EQ(codes(WM_HSCROLL), (std::vector<unsigned>{TB_LINEUP, TB_ENDTRACK}));
    EXPECT_EQ(parent_heard[0].from, t);
    key(t, VK_HOME);
    EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 0);
    key(t, VK_PRIOR);   // at the start: stays
    EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 0);
    parent_heard.clear();
    // At position 0 the thumb is near pixel 8, so a click at 100 is to its right and adds one page
    // of 4.
    click(t, 100, 15);   // right of the thumb: a page on
    EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 4);
    EXPECT_EQ(codes(WM_HSCROLL), (std::vector<unsigned>{TB_PAGEDOWN, TB_ENDTRACK}));
    // the thumb (at pixel 48) dragged to pixel 78: tracking, then the position
    parent_heard.clear();
    // The channel starts 8 pixels in, half of the 116 - 100 left over. Position 4 is therefore at
    // 8 + 4 * 10 = 48, and pixel 78 is (78 - 8) / 10 = 7.
    POINT p{48, 15}, q{78, 15};
    ClientToScreen(t, &p);
    ClientToScreen(t, &q);
    platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    platform_inject_mouse(WM_MOUSEMOVE, q.x, q.y, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, q.x, q.y, 0);
    pump();
    EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 7);
    EXPECT_EQ(codes(WM_HSCROLL), (std::vector<unsigned>{TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}));
    // The first message, TB_THUMBTRACK, already carries the new position before the button is
    // released.
    EXPECT_EQ(parent_heard[0].pos, 7);
    // a vertical one tells by WM_VSCROLL
    HWND v = child(u"msctls_trackbar32", TBS_VERT, 200, 0, 30, 116, 6);
    key(v, VK_DOWN);
    EXPECT_EQ(codes(WM_VSCROLL), (std::vector<unsigned>{TB_LINEDOWN, TB_ENDTRACK}));
}

TEST_F(ComctlLists, ProgressBarKeepsItsPositionInRangeAndSteps) {
    HWND b = child(u"msctls_progress32", 0, 0, 0, 100, 20, 4);
    SendMessageW(b, PBM_SETRANGE32, 10, 20);
    // Setting the range also brings the position into it, here up to the lower end.
    EXPECT_EQ(SendMessageW(b, PBM_GETPOS, 0, 0), 10);
    EXPECT_EQ(SendMessageW(b, PBM_SETPOS, 25, 0), 10);   // the old position
    EXPECT_EQ(SendMessageW(b, PBM_GETPOS, 0, 0), 20);
    PBRANGE r{};
    // wParam 1 asks for the lower end as the result; the structure receives both ends.
    EXPECT_EQ(SendMessageW(b, PBM_GETRANGE, 1, LPARAM(&r)), 10);
    EXPECT_EQ(r.iHigh, 20);
    SendMessageW(b, PBM_SETPOS, 15, 0);
    SendMessageW(b, PBM_SETSTEP, 4, 0);
    SendMessageW(b, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessageW(b, PBM_GETPOS, 0, 0), 19);
    SendMessageW(b, PBM_STEPIT, 0, 0);   // past the end: from the start again
    // 19 + 4 = 23 is 3 past the end, so the bar goes on at 10 + 3 = 13.
    EXPECT_EQ(SendMessageW(b, PBM_GETPOS, 0, 0), 13);
    // Unlike PBM_STEPIT, a delta does not wrap: 13 - 50 stops at 10. The result is the position
    // before the change.
    EXPECT_EQ(SendMessageW(b, PBM_DELTAPOS, WPARAM(-50), 0), 13);
    EXPECT_EQ(SendMessageW(b, PBM_GETPOS, 0, 0), 10);
}

TEST_F(ComctlLists, UpDownOffersEachStepToItsParent) {
    HWND buddy = child(u"Edit", 0, 0, 0, 60, 20, 3);
    // UDS_SETBUDDYINT makes the control write its position into the buddy's text, which starts
    // once UDM_SETBUDDY names the edit.
    HWND u = child(u"msctls_updown32", UDS_SETBUDDYINT | UDS_ARROWKEYS, 60, 0, 16, 20, 8);
    SendMessageW(u, UDM_SETBUDDY, WPARAM(buddy), 0);
    SendMessageW(u, UDM_SETRANGE32, 1, 3);
    SendMessageW(u, UDM_SETPOS32, 0, 2);
    EXPECT_EQ(window_text(buddy), u"2");
    click(u, 8, 2);   // the up arrow
    EXPECT_EQ(SendMessageW(u, UDM_GETPOS32, 0, 0), 3);
    // The parent is asked before the position changes, and the step offered is 1.
    ASSERT_EQ(codes(WM_NOTIFY), std::vector<unsigned>{UDN_DELTAPOS});
    EXPECT_EQ(first_pos(WM_NOTIFY), 1);
    EXPECT_EQ(codes(WM_VSCROLL), (std::vector<unsigned>{SB_THUMBPOSITION, SB_ENDSCROLL}));
    EXPECT_EQ(window_text(buddy), u"3");
    click(u, 8, 2);   // at the upper end without wrapping: stays
    EXPECT_EQ(SendMessageW(u, UDM_GETPOS32, 0, 0), 3);
    refuse_delta = 1;   // the parent refuses: nothing moves
    parent_heard.clear();
    key(u, VK_DOWN);
    EXPECT_EQ(SendMessageW(u, UDM_GETPOS32, 0, 0), 3);
    EXPECT_EQ(codes(WM_NOTIFY), std::vector<unsigned>{UDN_DELTAPOS});
    // A refused step must send no scroll message either, since the position did not change.
    EXPECT_TRUE(codes(WM_VSCROLL).empty());
    refuse_delta = 0;
    // a range whose upper end is below the lower: the up arrow counts down
    HWND wrap = child(u"msctls_updown32", UDS_WRAP, 100, 0, 16, 20, 9);
    SendMessageW(wrap, UDM_SETRANGE, 0, MAKELPARAM(0, 5));   // upper 0, lower 5
    SendMessageW(wrap, UDM_SETPOS, 0, 0);
    click(wrap, 8, 2);
    // The up arrow moves towards the upper value, which is 0 here, so the step offered is -1.
    EXPECT_EQ(first_pos(WM_NOTIFY), -1);
    EXPECT_EQ(SendMessageW(wrap, UDM_GETPOS, 0, 0), 5);   // wrapped from 0 to the other end
}

}  // namespace

}  // namespace comctl_lists_test
