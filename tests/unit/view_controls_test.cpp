// The tree view, list view, header, rich edit and property sheet controls
// driven by messages and injected input, with what their parent hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../platform/comctl/custom_draw.h"
#include "../../platform/comctl/view_controls.h"
#include "window_test_support.h"

namespace view_controls_test {

using window_test_support::key;
using window_test_support::parent_form;
using window_test_support::pump;
using window_test_support::window_text;

namespace {

// One notification as the parent saw it. Which fields are filled depends on the code; item stays
// -1 and handle 0 where the code carries neither.
struct heard {
    int code;
    int item;       // a list view's item or column, a tree view's action
    uintptr_t handle;  // a tree view's new item
    std::u16string text;
    uint32_t flags = 0;   // an info tip's flags
};
// Kept in order of arrival, so tests can check which came first. The window procedure has no other
// way to reach a test, hence the globals.
std::vector<heard> notes;
// SetUp does not reset this, so a test that waits for tips sets it first.
std::u16string tip_answer;   // what the parent puts in an info tip's buffer ("-": leaves it)
// Only the notification code, taken from the high word of wParam; the control's identifier in the
// low word is dropped.
std::vector<unsigned> commands;
LRESULT answer_to = 0;  // what the parent answers this code
int answer_code = 0;

// Plays the application's side: it records what the controls report and gives the answer a test
// has chosen. The structure behind lParam differs by code, so the code decides which cast is used.
LRESULT parent_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) commands.push_back(unsigned(wp >> 16));
    if (m == WM_NOTIFY) {
        auto* h = reinterpret_cast<NMHDR*>(lp);
        // The header holds the code unsigned, while the notification codes are negative numbers.
        // Without the cast the range tests below would not match.
        const int code = int(h->code);
        // focus and paint notes are not what these tests follow
        if (code == NM_SETFOCUS || code == NM_KILLFOCUS || code == NM_CUSTOMDRAW) return 0;
        heard n{code, -1, 0, u""};
        // Taken before the range tests, because these codes lie inside the same ranges but come
        // with another structure.
        if (code == TVN_GETINFOTIPW || code == LVN_GETINFOTIPW) {
            char16_t* buffer;
            int room;
            if (code == TVN_GETINFOTIPW) {
                auto* g = reinterpret_cast<NMTVGETINFOTIPW*>(lp);
                n.handle = g->hItem, buffer = g->pszText, room = g->cchTextMax;
            } else {
                auto* g = reinterpret_cast<NMLVGETINFOTIPW*>(lp);
                n.item = g->iItem, n.flags = g->dwFlags, buffer = g->pszText, room = g->cchTextMax;
            }
            // Read before the answer is written, so the record shows what the control itself put
            // in the buffer.
            n.text = buffer;
            // Strictly less, because the terminator needs a place too: the 11 characters of "about
            // Alpha" need room for 12. An answer that does not fit leaves the buffer as it came.
            if (tip_answer != u"-" && int(tip_answer.size()) < room)
                std::copy(tip_answer.c_str(), tip_answer.c_str() + tip_answer.size() + 1, buffer);
            notes.push_back(n);
            return 0;
        }
        // The tree view's codes run from -400 down. The key notification has a structure of its
        // own, so it is kept out of the casts and recorded below with no item.
        if (code <= -400 && code > -500 && code != TVN_KEYDOWN) {
            if (code == TVN_ENDLABELEDITW || code == TVN_BEGINLABELEDITW) {
                auto* d = reinterpret_cast<NMTVDISPINFOW*>(lp);
                n.handle = d->item.hItem;
                // A null text is how the control reports a cancelled edit. The marker keeps that
                // apart from a label edited to be empty.
                n.text = d->item.pszText ? d->item.pszText : u"<cancel>";
            } else {
                auto* t = reinterpret_cast<NMTREEVIEWW*>(lp);
                n.item = int(t->action);
                n.handle = t->itemNew.hItem;
            }
        } else if (code <= -100 && code > -200 && code != LVN_KEYDOWN) {
            // The list view's codes run from -100 down, and its key notification is left out for
            // the same reason.
            if (code == LVN_ENDLABELEDITW) {
                auto* d = reinterpret_cast<NMLVDISPINFOW*>(lp);
                n.item = d->item.iItem;
                n.text = d->item.pszText ? d->item.pszText : u"<cancel>";
            } else {
                auto* l = reinterpret_cast<NMLISTVIEW*>(lp);
                // A column click names the column in iSubItem; the other notes name the row in
                // iItem.
                n.item = code == LVN_COLUMNCLICK ? l->iSubItem : l->iItem;
            }
        }
        // Codes outside both ranges, such as NM_CLICK, arrive here too with item still -1.
        notes.push_back(n);
        // Only one code at a time gets the chosen answer. Zero for the rest lets the control go on
        // as usual.
        return code == answer_code ? answer_to : 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

bool heard_code(int code) {
    for (const heard& h : notes)
        if (h.code == code) return true;
    return false;
}

// Each test gets a fresh parent window. The records are globals that outlive a test, so they are
// emptied here after the messages from creating the form have been handled.
struct ViewControls : ::testing::Test {
    HWND form = 0;
    void SetUp() override {
        form = parent_form(parent_proc, u"ViewParent");
        ASSERT_NE(form, 0u);
        pump();
        notes.clear();
        commands.clear();
        answer_code = 0;
        answer_to = 0;
    }
    void TearDown() override { platform_windows_reset(); }
    // For a child window the menu argument is the control's identifier. A test with two controls
    // gives the second another one.
    HWND child(const char16_t* cls, uint32_t style, unsigned id = 7) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 200, form, id, 0, nullptr);
    }
    // Takes client coordinates of w and turns them into screen coordinates for the injected input.
    // A double click is down, up, double-click, up: the second press arrives as its own message.
    // Nothing is checked before the queue is pumped.
    void click(HWND w, int x, int y, bool twice = false) {
        POINT p{x, y};
        ClientToScreen(w, &p);
        platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
        if (twice) {
            platform_inject_mouse(WM_LBUTTONDBLCLK, p.x, p.y, MK_LBUTTON);
            platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
        }
        pump();
    }
};

// Returns the new item's handle. The cast is needed because the same structure serves for reading
// text, where the pointer is written through; an insertion only reads it.
HTREEITEM add(HWND tree, HTREEITEM parent, const char16_t* text, HTREEITEM after = TVI_LAST) {
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = after;
    in.item.mask = TVIF_TEXT | TVIF_PARAM;
    in.item.pszText = const_cast<char16_t*>(text);
    in.item.lParam = 0;
    return HTREEITEM(SendMessageW(tree, TVM_INSERTITEMW, 0, LPARAM(&in)));
}

// The room counts the terminator, so a room of 4 gives at most 3 characters. The buffer starts
// zeroed, so a request that fills in nothing reads as empty text.
std::u16string tree_text(HWND tree, HTREEITEM h, int room = 4096) {
    std::vector<char16_t> buf(size_t(room), 0);
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = h;
    it.pszText = buf.data();
    it.cchTextMax = room;
    SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&it));
    return buf.data();
}

// The item may stay 0 for questions about the whole tree, such as its root or its caret.
HTREEITEM next(HWND tree, unsigned how, HTREEITEM h = 0) {
    return HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, how, LPARAM(h)));
}

TEST_F(ViewControls, TreeItemsHandlesOrderAndLongTexts) {
    HWND tree = child(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES);
    ASSERT_NE(tree, 0u);
    HTREEITEM a = add(tree, TVI_ROOT, u"A"), d = add(tree, TVI_ROOT, u"D");
    HTREEITEM b = add(tree, a, u"B"), c = add(tree, a, u"C");
    // TVI_FIRST goes before B, and a handle as the position goes right after that item. The
    // children of A end up as first, B, afterB, C, although they were added in another order.
    HTREEITEM first = add(tree, a, u"first", TVI_FIRST), after_b = add(tree, a, u"afterB", b);
    // Two roots and four children: items below a closed parent count as well.
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 6);
    // depth-first order by the item walks
    EXPECT_EQ(next(tree, TVGN_ROOT), a);
    EXPECT_EQ(next(tree, TVGN_NEXT, a), d);
    EXPECT_EQ(next(tree, TVGN_CHILD, a), first);
    EXPECT_EQ(next(tree, TVGN_NEXT, first), b);
    EXPECT_EQ(next(tree, TVGN_NEXT, b), after_b);
    EXPECT_EQ(next(tree, TVGN_NEXT, after_b), c);
    EXPECT_EQ(next(tree, TVGN_PARENT, c), a);
    EXPECT_EQ(next(tree, TVGN_PARENT, a), 0u);
    EXPECT_EQ(next(tree, TVGN_PREVIOUS, d), a);
    // a text of any length is kept whole; a short buffer gets its start
    std::u16string long_text(5000, u'x');
    // The last character differs, so a text cut short and one kept whole cannot be confused.
    long_text.back() = u'y';
    TVITEMW set{};
    set.mask = TVIF_TEXT;
    set.hItem = d;
    set.pszText = long_text.data();
    ASSERT_TRUE(SendMessageW(tree, TVM_SETITEMW, 0, LPARAM(&set)));
    EXPECT_EQ(tree_text(tree, d, 8000), long_text);
    EXPECT_EQ(tree_text(tree, d, 4), u"xxx");
    // deleting an item takes its subtree, each item told once; handles are not given again
    notes.clear();
    ASSERT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, LPARAM(a)));
    int deleted = 0;
    for (const heard& h : notes) deleted += h.code == TVN_DELETEITEMW;
    // A and its four children. Only D is left in the tree afterwards.
    EXPECT_EQ(deleted, 5);
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 1);
    // B went with its parent, so its handle no longer names an item and the message must fail.
    EXPECT_FALSE(SendMessageW(tree, TVM_DELETEITEM, 0, LPARAM(b)));
    HTREEITEM again = add(tree, TVI_ROOT, u"new");
    // An old handle kept by a caller must not come to mean a new item.
    for (HTREEITEM old : {a, b, c, first, after_b, d}) EXPECT_NE(again, old);
}

TEST_F(ViewControls, TreeExpansionByMessageAndByInput) {
    HWND tree = child(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    HTREEITEM a = add(tree, TVI_ROOT, u"A"), b = add(tree, a, u"B");
    add(tree, TVI_ROOT, u"D");
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, WPARAM(a), TVIS_EXPANDED), 0);
    // the message opens without notifications; an item without children stays shut
    EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(a)));
    // B has no children, so there is nothing to open and the message answers false.
    EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(b)));
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, WPARAM(a), TVIS_EXPANDED), LRESULT(TVIS_EXPANDED));
    EXPECT_FALSE(heard_code(TVN_ITEMEXPANDINGW));
    EXPECT_EQ(next(tree, TVGN_NEXTVISIBLE, a), b);
    // a click on the button closes it, the parent told before and after
    click(tree, TREE_INDENT / 2, TREE_ROW_HEIGHT / 2);
    ASSERT_GE(notes.size(), 2u);
    // Counted from the end, because the click may send other notes before these two.
    EXPECT_EQ(notes[notes.size() - 2].code, TVN_ITEMEXPANDINGW);
    EXPECT_EQ(notes[notes.size() - 2].item, int(TVE_COLLAPSE));
    EXPECT_EQ(notes.back().code, TVN_ITEMEXPANDEDW);
    EXPECT_EQ(notes.back().handle, a);
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, WPARAM(a), TVIS_EXPANDED), 0);
    // a parent that answers non-zero to Expanding keeps it shut
    answer_code = TVN_ITEMEXPANDINGW;
    answer_to = 1;
    notes.clear();
    // A is closed now, so this click asks to open it and the parent's answer of 1 refuses. The
    // Expanded note must be missing too, since nothing happened.
    click(tree, TREE_INDENT / 2, TREE_ROW_HEIGHT / 2);
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, WPARAM(a), TVIS_EXPANDED), 0);
    EXPECT_FALSE(heard_code(TVN_ITEMEXPANDEDW));
    // keys: Down selects, Right opens, Right again goes to the child, Left back
    answer_code = 0;
    SetFocus(tree);
    // There is no caret yet, so Down goes to the first item.
    key(VK_DOWN);
    EXPECT_EQ(next(tree, TVGN_CARET), a);
    key(VK_RIGHT);
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, WPARAM(a), TVIS_EXPANDED), LRESULT(TVIS_EXPANDED));
    key(VK_RIGHT);
    EXPECT_EQ(next(tree, TVGN_CARET), b);
    key(VK_LEFT);
    EXPECT_EQ(next(tree, TVGN_CARET), a);
    // collapsing over the caret moves it up to the closed item
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(b));
    SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, LPARAM(a));
    EXPECT_EQ(next(tree, TVGN_CARET), a);
}

TEST_F(ViewControls, TreeSelectionStatesChecksAndLabelEdits) {
    HWND tree = child(WC_TREEVIEWW, TVS_CHECKBOXES | TVS_EDITLABELS);
    HTREEITEM a = add(tree, TVI_ROOT, u"A"), b = add(tree, TVI_ROOT, u"B");
    // check boxes start unchecked (state image 1); a click on the box checks it
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, WPARAM(a), TVIS_STATEIMAGEMASK), 0x1000);
    // Four pixels in lies on the box; the height is four pixels into the second row, which is B.
    click(tree, 4, TREE_ROW_HEIGHT + 4);
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, WPARAM(b), TVIS_STATEIMAGEMASK), 0x2000);
    // a click on the label selects, the parent hearing Changing then Changed by mouse
    notes.clear();
    click(tree, 20, 4);
    EXPECT_EQ(next(tree, TVGN_CARET), a);
    ASSERT_TRUE(heard_code(TVN_SELCHANGEDW));
    // The list was emptied just before the click, so the first note must be the question that
    // comes before the change.
    EXPECT_EQ(notes[0].code, TVN_SELCHANGINGW);
    EXPECT_EQ(notes[0].item, int(TVC_BYMOUSE));
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, WPARAM(a), TVIS_SELECTED), LRESULT(TVIS_SELECTED));
    // a refused change leaves the caret
    answer_code = TVN_SELCHANGINGW;
    answer_to = 1;
    // A press on B's label, which would move the caret if the parent had not refused.
    click(tree, 20, TREE_ROW_HEIGHT + 4);
    EXPECT_EQ(next(tree, TVGN_CARET), a);
    // F2 edits the label; the parent's non-zero answer takes the new text, zero keeps the old
    answer_code = TVN_ENDLABELEDITW;
    SetFocus(tree);
    // F2 edits the caret item, which is still A because the change to B was refused.
    key(VK_F2);
    HWND editor = HWND(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(editor, 0u);
    SetWindowTextW(editor, u"Apple");
    // A zero wParam ends the edit and offers the text to the parent; a non-zero one, used further
    // down, cancels it.
    SendMessageW(tree, TVM_ENDEDITLABELNOW, 0, 0);
    EXPECT_EQ(notes.back().code, TVN_ENDLABELEDITW);
    EXPECT_EQ(notes.back().text, u"Apple");
    EXPECT_EQ(tree_text(tree, a), u"Apple");
    // The answered code is still the end of a label edit, so the parent now turns "Pear" down and
    // the label stays "Apple".
    answer_to = 0;
    SendMessageW(tree, TVM_EDITLABELW, 0, LPARAM(a));
    SetWindowTextW(HWND(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0)), u"Pear");
    SendMessageW(tree, TVM_ENDEDITLABELNOW, 0, 0);
    EXPECT_EQ(tree_text(tree, a), u"Apple");
    SendMessageW(tree, TVM_EDITLABELW, 0, LPARAM(a));
    SendMessageW(tree, TVM_ENDEDITLABELNOW, 1, 0);
    EXPECT_EQ(notes.back().text, u"<cancel>");
}

// Returns the index the row really got, or -1 if it was refused.
LRESULT insert_row(HWND list, int at, const char16_t* text) {
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = at;
    it.pszText = const_cast<char16_t*>(text);
    return SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it));
}

// The row travels in wParam and the column in the structure, so no mask is needed. The zeroed
// buffer makes a failed request read as empty.
std::u16string list_text(HWND list, int i, int sub = 0, int room = 4096) {
    std::vector<char16_t> buf(size_t(room), 0);
    LVITEMW it{};
    it.iSubItem = sub;
    it.pszText = buf.data();
    it.cchTextMax = room;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), LPARAM(&it));
    return buf.data();
}

TEST_F(ViewControls, ListItemsColumnsAndHeaderClicks) {
    HWND list = child(WC_LISTVIEWW, LVS_REPORT);
    ASSERT_NE(list, 0u);
    HWND header = HWND(SendMessageW(list, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, 0u);
    for (int c = 0; c < 2; c++) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.cx = 100;
        col.fmt = c ? LVCFMT_RIGHT : LVCFMT_LEFT;
        col.pszText = const_cast<char16_t*>(c ? u"Size" : u"Name");
        // The message answers with the index of the new column, here the one asked for.
        EXPECT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(c), LPARAM(&col)), c);
    }
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(insert_row(list, 0, u"b"), 0);
    // A second insertion at 0 pushes "b" down to row 1.
    EXPECT_EQ(insert_row(list, 0, u"a"), 0);
    // An index past the end is brought back to the end: with two rows present, 99 becomes 2.
    EXPECT_EQ(insert_row(list, 99, u"c"), 2);
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<char16_t*>(u"12");
    // Row 1 is "b" by now, so "12" must appear beside it.
    ASSERT_TRUE(SendMessageW(list, LVM_SETITEMTEXTW, 1, LPARAM(&sub)));
    EXPECT_EQ(list_text(list, 1), u"b");
    EXPECT_EQ(list_text(list, 1, 1), u"12");
    // a row below 0 or past the end is no item
    EXPECT_FALSE(SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(-1), LPARAM(&sub)));
    // Past the end is accepted for an insertion, below zero is not; the count that follows shows
    // that no row was added.
    EXPECT_EQ(insert_row(list, -1, u"x"), -1);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    // the header's format: sort arrows and an image reach the column and back
    LVCOLUMNW fmt{};
    fmt.mask = LVCF_FMT;
    // Only the format is in the mask, so the width of 100 set at insertion has to survive this
    // message.
    fmt.fmt = HDF_SORTUP | LVCFMT_IMAGE;
    ASSERT_TRUE(SendMessageW(list, LVM_SETCOLUMNW, 1, LPARAM(&fmt)));
    LVCOLUMNW back{};
    back.mask = LVCF_FMT | LVCF_WIDTH;
    ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, 1, LPARAM(&back)));
    EXPECT_EQ(back.fmt, HDF_SORTUP | LVCFMT_IMAGE);
    EXPECT_EQ(back.cx, 100);
    // a click on the second column's header is the list's ColumnClick of column 1
    notes.clear();
    // Both columns are 100 wide, so 150 lies in the middle of the second. The point is given in
    // the list's own coordinates, as the header sits at its top.
    click(list, 150, HEADER_HEIGHT / 2);
    ASSERT_TRUE(heard_code(LVN_COLUMNCLICK));
    EXPECT_EQ(notes.back().item, 1);
    // dragging the first divider makes the column wider
    POINT p{100, 5}, q{130, 5};
    ClientToScreen(list, &p);
    ClientToScreen(list, &q);
    // The press lands on the divider at 100 and the release 30 further right, so the width goes
    // from 100 to 130. The button has to be held during the move to make it a drag.
    platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    platform_inject_mouse(WM_MOUSEMOVE, q.x, q.y, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, q.x, q.y, 0);
    pump();
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 130);
}

int times_heard(int code) {
    int k = 0;
    for (const heard& h : notes) k += h.code == code;
    return k;
}

// The mouse moves to x, y of w with no button held.
void move_to(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, 0);
    pump();
}

// Moves the test clock on and lets anything now due run. It needs the test clock to be in use and
// takes no real time.
void wait_ms(uint64_t ms) {
    platform_clock_advance(ms);
    pump();
}

TEST_F(ViewControls, TreeAsksForAnItemsInfoTipOnceTheMouseRestsOnIt) {
    // With a clock that moves only by wait_ms, the delay can be tested to the millisecond.
    platform_clock_use_test(true, 1000);
    HWND tree = child(WC_TREEVIEWW, TVS_INFOTIP);
    HTREEITEM a = add(tree, TVI_ROOT, u"Alpha"), b = add(tree, TVI_ROOT, u"Beta");
    tip_answer = u"about Alpha";
    notes.clear();
    move_to(tree, 10, 5);
    // One millisecond short of the delay, so nothing may be asked; the single millisecond added
    // next completes it.
    wait_ms(VIEW_INFOTIP_MS - 1);
    EXPECT_EQ(times_heard(TVN_GETINFOTIPW), 0);
    EXPECT_EQ(treeview_info_tip(tree), u"");
    wait_ms(1);
    ASSERT_EQ(times_heard(TVN_GETINFOTIPW), 1);
    EXPECT_EQ(notes.back().handle, a);
    EXPECT_EQ(notes.back().text, u"");   // the buffer comes empty
    EXPECT_EQ(treeview_info_tip(tree), u"about Alpha");
    // moving on the same item asks nothing more; another item hides the tip until it rests
    move_to(tree, 14, 6);
    wait_ms(VIEW_INFOTIP_MS);
    EXPECT_EQ(times_heard(TVN_GETINFOTIPW), 1);
    tip_answer = u"about Beta";
    // The second row. The old tip must be gone at once, before the new item's delay has passed.
    move_to(tree, 10, TREE_ROW_HEIGHT + 5);
    EXPECT_EQ(treeview_info_tip(tree), u"");
    wait_ms(VIEW_INFOTIP_MS);
    ASSERT_EQ(times_heard(TVN_GETINFOTIPW), 2);
    EXPECT_EQ(notes.back().handle, b);
    EXPECT_EQ(treeview_info_tip(tree), u"about Beta");
    // a press hides it; below the items, or without TVS_INFOTIP, nothing is asked
    click(tree, 10, TREE_ROW_HEIGHT + 5);
    EXPECT_EQ(treeview_info_tip(tree), u"");
    // There are only two rows, so five row heights down is empty space.
    move_to(tree, 10, 5 * TREE_ROW_HEIGHT);
    wait_ms(VIEW_INFOTIP_MS);
    // Placed at 250, below the first tree, which ends at 200, so that the mouse really reaches
    // this one.
    HWND plain = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE, 0, 250, 300, 100, form, 8, 0, nullptr);
    add(plain, TVI_ROOT, u"Gamma");
    move_to(plain, 10, 5);
    wait_ms(VIEW_INFOTIP_MS);
    EXPECT_EQ(times_heard(TVN_GETINFOTIPW), 2);
    // Gives the following tests the real clock back.
    platform_clock_use_test(false);
}

TEST_F(ViewControls, ListInfoTipsComeWithTheLabelWhenItIsCut) {
    platform_clock_use_test(true, 1000);
    HWND list = child(WC_LISTVIEWW, LVS_REPORT);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    // Wide enough for "ab", but far too narrow for the label of the second row.
    col.cx = 60;
    col.pszText = const_cast<char16_t*>(u"Name");
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, LPARAM(&col));
    insert_row(list, 0, u"ab");
    insert_row(list, 1, u"a label far wider than its column");
    tip_answer = u"-";
    notes.clear();
    // without LVS_EX_INFOTIP nothing is asked
    move_to(list, 10, HEADER_HEIGHT + 5);
    wait_ms(VIEW_INFOTIP_MS);
    EXPECT_EQ(times_heard(LVN_GETINFOTIPW), 0);
    // wParam says which style bits to change and lParam gives their new values.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP, LVS_EX_INFOTIP);
    // given is the text in the buffer when the parent is asked, answer is what the parent writes,
    // and kept is the tip shown afterwards. A label shown whole brings LVGIT_UNFOLDED and an empty
    // buffer; a cut one brings the full label, which stays if the parent writes nothing.
    struct {
        int row;
        uint32_t flags;
        const char16_t *given, *answer, *kept;
    } cases[] = {
        {0, LVGIT_UNFOLDED, u"", u"-", u""},
        {1, 0, u"a label far wider than its column", u"-", u"a label far wider than its column"},
        {0, LVGIT_UNFOLDED, u"", u"tip of ab", u"tip of ab"},
    };
    int asked = 0;
    for (const auto& c : cases) {
        tip_answer = c.answer;
        // The first and third cases pass over row 1 and the second passes over row 0, so each case
        // enters its row anew. No time passes between the two moves, so the row passed over asks
        // nothing and the count grows by exactly one.
        move_to(list, 10, HEADER_HEIGHT + 5 + (c.row ? 0 : LIST_ROW_HEIGHT));   // off the item first
        move_to(list, 10, HEADER_HEIGHT + 5 + c.row * LIST_ROW_HEIGHT);
        wait_ms(VIEW_INFOTIP_MS);
        ASSERT_EQ(times_heard(LVN_GETINFOTIPW), ++asked) << c.row;
        EXPECT_EQ(notes.back().item, c.row);
        EXPECT_EQ(notes.back().flags, c.flags) << c.row;
        EXPECT_EQ(notes.back().text, c.given) << c.row;
        EXPECT_EQ(listview_info_tip(list), c.kept) << c.row;
    }
    // an item deleted takes its tip with it
    SendMessageW(list, LVM_DELETEITEM, 0, 0);
    // The last case left "tip of ab" showing for row 0, the row just deleted.
    EXPECT_EQ(listview_info_tip(list), u"");
    platform_clock_use_test(false);
}

TEST_F(ViewControls, ATipGoesWhenTheMouseLeavesForAnotherWindow) {
    platform_clock_use_test(true, 1000);
    // A window without a parent, outside the form, so leaving for it also leaves the form.
    HWND other = CreateWindowExW(0, u"ViewParent", u"G", WS_POPUP | WS_VISIBLE, 600, 100, 100, 100, 0, 0, 0, nullptr);
    HWND tree = child(WC_TREEVIEWW, TVS_INFOTIP);
    add(tree, TVI_ROOT, u"Alpha");
    // Below the tree, which ends at 200, so the two views do not overlap and the mouse can go
    // straight from one to the other.
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 210, 300, 60, form, 8, 0,
                                nullptr);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP, LVS_EX_INFOTIP);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 100;
    col.pszText = const_cast<char16_t*>(u"Name");
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, LPARAM(&col));
    insert_row(list, 0, u"ab");
    tip_answer = u"shown";
    auto tip = [&](bool of_tree) { return of_tree ? treeview_info_tip(tree) : listview_info_tip(list); };
    // the form around the views, a window of its own, and the other view
    struct {
        // Which view shows the tip first, then the window and the client point the mouse leaves
        // for. At x 350 the form is bare, since both views are 300 wide.
        bool of_tree;
        HWND to;
        POINT at;
    } cases[] = {
        {true, form, {350, 20}}, {true, other, {10, 10}}, {true, list, {150, HEADER_HEIGHT + 5}},
        {false, form, {350, 20}}, {false, other, {10, 10}}, {false, tree, {10, 5}},
    };
    for (const auto& c : cases) {
        HWND view = c.of_tree ? tree : list;
        move_to(view, 10, c.of_tree ? 5 : HEADER_HEIGHT + 5);
        wait_ms(VIEW_INFOTIP_MS);
        ASSERT_EQ(tip(c.of_tree), u"shown") << c.of_tree;
        // No time is let pass here: leaving is enough to hide the tip, with no further delay.
        move_to(c.to, c.at.x, c.at.y);
        EXPECT_EQ(tip(c.of_tree), u"") << c.of_tree << " " << c.at.x;
    }
    // moves inside the view keep it
    move_to(list, 10, HEADER_HEIGHT + 5);
    wait_ms(VIEW_INFOTIP_MS);
    // Two pixels to the side and one down is still the same row, so the tip stays.
    move_to(list, 12, HEADER_HEIGHT + 6);
    EXPECT_EQ(listview_info_tip(list), u"shown");
    platform_clock_use_test(false);
}

TEST_F(ViewControls, ListSelectionChecksAndLabelEdits) {
    HWND list = child(WC_LISTVIEWW, LVS_REPORT | LVS_EDITLABELS);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    // The index 99 appends each time, so the rows stay in the order a, b, c.
    for (const char16_t* t : {u"a", u"b", u"c"}) insert_row(list, 99, t);
    // Rows begin below the header, and four pixels in avoids the edge between two rows.
    auto row_y = [](int i) { return HEADER_HEIGHT + i * LIST_ROW_HEIGHT + 4; };
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), 0x1000);
    // a click on a row selects it, told as Changing then Changed
    notes.clear();
    click(list, 60, row_y(1));
    // Starting from -1 includes row 0 in the search, so the answer 1 also says that row 0 is not
    // selected.
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 1);
    ASSERT_TRUE(heard_code(LVN_ITEMCHANGED));
    EXPECT_EQ(notes[0].code, LVN_ITEMCHANGING);
    EXPECT_TRUE(heard_code(NM_CLICK));
    // Ctrl adds, a plain click replaces
    platform_inject_key(VK_CONTROL, true);
    click(list, 60, row_y(2));
    // The key has to be released and handled before the next click, or that click would add to the
    // selection as well.
    platform_inject_key(VK_CONTROL, false);
    pump();
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
    // Rows 1 and 2 were selected; this plain click leaves only row 0.
    click(list, 60, row_y(0));
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    // the check box: a click on it and the space bar toggle it
    click(list, 4, row_y(2));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), 0x2000);
    SetFocus(list);
    key(VK_SPACE, u' ');
    // The space bar acts on the focused row. That is still row 0 from the last plain click, since
    // the click on the box of row 2 did not move the focus.
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), 0x2000);
    // a double click activates
    notes.clear();
    click(list, 60, row_y(1), true);
    EXPECT_TRUE(heard_code(LVN_ITEMACTIVATE));
    // a label edit taken by the parent
    answer_code = LVN_ENDLABELEDITW;
    answer_to = 1;
    // The double click left the focus on row 1, so that is the label F2 opens.
    key(VK_F2);
    HWND editor = HWND(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(editor, 0u);
    SetWindowTextW(editor, u"bee");
    SetFocus(list);  // the editor losing the focus ends the edit
    // No editor any more, so the edit ended on losing the focus and its text was kept, not
    // cancelled.
    EXPECT_EQ(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0), 0);
    EXPECT_EQ(notes.back().text, u"bee");
    EXPECT_EQ(list_text(list, 1), u"bee");
}

TEST_F(ViewControls, ListGroupsStatesWithTheirMaskAndMetrics) {
    HWND list = child(WC_LISTVIEWW, LVS_REPORT);
    EXPECT_EQ(SendMessageW(list, LVM_ENABLEGROUPVIEW, 1, 0), 1);
    EXPECT_EQ(SendMessageW(list, LVM_ISGROUPVIEWENABLED, 0, 0), 1);
    char16_t head[] = u"Fruit";
    // The state asks for collapsed, but the state mask beside it is 0. The mask says which state
    // bits the call may touch, so none takes effect.
    LVGROUP g{sizeof g, LVGF_GROUPID | LVGF_HEADER | LVGF_STATE, head, 0, nullptr, 0, 3, 0, LVGS_COLLAPSED, 0};
    // without a mask the state does not apply; with it, it does
    ASSERT_EQ(SendMessageW(list, LVM_INSERTGROUP, WPARAM(-1), LPARAM(&g)), 0);
    // Here the state mask 0xFF asks for those state bits back; the header needs a buffer and its
    // size as well.
    LVGROUP got{sizeof got, LVGF_STATE | LVGF_HEADER, nullptr, 0, nullptr, 0, 0, 0xFF, 0, 0};
    char16_t buf[32];
    got.pszHeader = buf;
    got.cchHeader = 32;
    ASSERT_EQ(SendMessageW(list, LVM_GETGROUPINFO, 3, LPARAM(&got)), 3);
    EXPECT_EQ(got.state, 0u);
    EXPECT_EQ(std::u16string(buf), u"Fruit");
    // Only the state is in the mask now, so the group keeps its header and its identifier.
    g.mask = LVGF_STATE;
    g.stateMask = LVGS_COLLAPSED;
    ASSERT_EQ(SendMessageW(list, LVM_SETGROUPINFO, 3, LPARAM(&g)), 3);
    SendMessageW(list, LVM_GETGROUPINFO, 3, LPARAM(&got));
    EXPECT_EQ(got.state, LVGS_COLLAPSED);
    // items move into groups; removing the group frees them
    insert_row(list, 0, u"apple");
    LVITEMW it{};
    it.mask = LVIF_GROUPID;
    it.iGroupId = 3;
    ASSERT_TRUE(SendMessageW(list, LVM_SETITEMW, 0, LPARAM(&it)));
    // Cleared so that the 3 checked next can only have come from the list.
    it.iGroupId = 0;
    SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&it));
    EXPECT_EQ(it.iGroupId, 3);
    // The structure still holds the number 3, but its mask names just the state, so the identifier
    // does not count and the insertion is refused.
    EXPECT_EQ(SendMessageW(list, LVM_INSERTGROUP, WPARAM(-1), LPARAM(&g)), -1);  // no identifier given
    EXPECT_EQ(SendMessageW(list, LVM_REMOVEGROUP, 3, 0), 0);
    SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&it));
    EXPECT_EQ(it.iGroupId, I_GROUPIDNONE);
    // metrics: each part kept under its own mask
    LVGROUPMETRICS m{sizeof m, LVGMF_BORDERSIZE, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0};
    SendMessageW(list, LVM_SETGROUPMETRICS, 0, LPARAM(&m));
    // The borders are zero here but are not named in the mask. If they were taken anyway, the 1,
    // 2, 3, 4 set before would be lost.
    LVGROUPMETRICS c{sizeof c, LVGMF_TEXTCOLOR, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF00};
    SendMessageW(list, LVM_SETGROUPMETRICS, 0, LPARAM(&c));
    LVGROUPMETRICS r{sizeof r, LVGMF_BORDERSIZE | LVGMF_TEXTCOLOR | LVGMF_BORDERCOLOR};
    SendMessageW(list, LVM_GETGROUPMETRICS, 0, LPARAM(&r));
    EXPECT_EQ(r.Left, 1u);
    EXPECT_EQ(r.Top, 2u);
    EXPECT_EQ(r.Right, 3u);
    EXPECT_EQ(r.Bottom, 4u);
    EXPECT_EQ(r.crHeader, 0xFFu);
    EXPECT_EQ(r.crFooter, 0xFF00u);
}

// Streams to and from a string.
struct stream_buffer {
    std::string bytes;
    // How far reading has come; writing only appends and does not use it.
    size_t at = 0;
};
// The cookie is the address of the buffer the caller passed. Reporting all n bytes as done and
// returning 0 tells the control to go on.
uint32_t to_buffer(uintptr_t cookie, uint8_t* b, long n, long* done) {
    reinterpret_cast<stream_buffer*>(cookie)->bytes.append(reinterpret_cast<char*>(b), size_t(n));
    *done = n;
    return 0;
}
uint32_t from_buffer(uintptr_t cookie, uint8_t* b, long n, long* done) {
    auto* s = reinterpret_cast<stream_buffer*>(cookie);
    // At most what is left. Once everything has been read this is 0, and reporting 0 bytes is how
    // the control learns that the stream has ended.
    size_t k = std::min(size_t(n), s->bytes.size() - s->at);
    memcpy(b, s->bytes.data() + s->at, k);
    s->at += k;
    *done = long(k);
    return 0;
}

// The buffer can live on the stack because the message returns only after the last callback.
std::string stream_out(HWND w, unsigned format) {
    stream_buffer s;
    EDITSTREAM es{uintptr_t(&s), 0, to_buffer};
    SendMessageW(w, EM_STREAMOUT, format, LPARAM(&es));
    return s.bytes;
}

void stream_in(HWND w, unsigned format, const std::string& bytes) {
    stream_buffer s{bytes, 0};
    EDITSTREAM es{uintptr_t(&s), 0, from_buffer};
    SendMessageW(w, EM_STREAMIN, format, LPARAM(&es));
}

// The size must be set before the call, since it tells the control which version of the structure
// it gets. In the answer, the mask names the attributes that are the same all over the selection.
CHARFORMAT2W char_format_of(HWND w, unsigned which = SCF_SELECTION) {
    CHARFORMAT2W f{};
    f.cbSize = sizeof f;
    SendMessageW(w, EM_GETCHARFORMAT, which, LPARAM(&f));
    return f;
}

TEST_F(ViewControls, RichEditFormatsFollowTheTextAndAgreeOverSelections) {
    HWND rich = child(RICHEDIT_CLASSW, ES_MULTILINE);
    ASSERT_NE(rich, 0u);
    SetWindowTextW(rich, u"one two\r\nthree");
    EXPECT_EQ(window_text(rich), u"one two\r\nthree");
    // bold on "two"; the selection over "one two" does not agree on bold
    SendMessageW(rich, EM_SETSEL, 4, 7);
    CHARFORMAT2W bold{};
    bold.cbSize = sizeof bold;
    // Only weight and size are named, so the face stays the same over the whole text. Heights are
    // in twips, 20 to a point: 240 is 12 points.
    bold.dwMask = CFM_BOLD | CFM_SIZE;
    bold.dwEffects = CFE_BOLD;
    bold.yHeight = 240;
    ASSERT_TRUE(SendMessageW(rich, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&bold)));
    CHARFORMAT2W f = char_format_of(rich);
    EXPECT_TRUE(f.dwMask & CFM_BOLD);
    EXPECT_TRUE(f.dwEffects & CFE_BOLD);
    EXPECT_EQ(f.yHeight, 240);
    SendMessageW(rich, EM_SETSEL, 0, 7);
    f = char_format_of(rich);
    // A cleared mask bit means that the selection is mixed: "one " is not bold and "two" is. The
    // face was never changed, so its bit stays.
    EXPECT_FALSE(f.dwMask & CFM_BOLD);
    EXPECT_FALSE(f.dwMask & CFM_SIZE);
    EXPECT_TRUE(f.dwMask & CFM_FACE);
    // typing after "two" takes its format; the paragraph is centred and a new
    // paragraph typed in it keeps that
    SendMessageW(rich, EM_SETSEL, 7, 7);
    SetFocus(rich);
    key('S', u's');
    // Selects just the typed "s", to see the format it took on.
    SendMessageW(rich, EM_SETSEL, 7, 8);
    EXPECT_TRUE(char_format_of(rich).dwEffects & CFE_BOLD);
    PARAFORMAT2 p{};
    p.cbSize = sizeof p;
    p.dwMask = PFM_ALIGNMENT | PFM_STARTINDENT;
    p.wAlignment = PFA_CENTER;
    // In twips, 1440 to the inch, so this indent is half an inch.
    p.dxStartIndent = 720;
    ASSERT_TRUE(SendMessageW(rich, EM_SETPARAFORMAT, 0, LPARAM(&p)));
    // Between "one" and the space, so Enter splits the centred paragraph in two.
    SendMessageW(rich, EM_SETSEL, 3, 3);
    key(VK_RETURN, u'\r');
    EXPECT_EQ(window_text(rich), u"one\r\n twos\r\nthree");
    // Position 5 lies in the new second paragraph, which must have taken over the alignment and
    // the indent.
    SendMessageW(rich, EM_SETSEL, 5, 5);
    PARAFORMAT2 q{};
    q.cbSize = sizeof q;
    SendMessageW(rich, EM_GETPARAFORMAT, 0, LPARAM(&q));
    EXPECT_EQ(q.wAlignment, PFA_CENTER);
    EXPECT_EQ(q.dxStartIndent, 720);
    // the selection over both kinds of paragraph does not agree on alignment
    SendMessageW(rich, EM_SETSEL, 0, -1);
    SendMessageW(rich, EM_GETPARAFORMAT, 0, LPARAM(&q));
    // "three" was never centred, so the paragraphs differ and the bit is dropped.
    EXPECT_FALSE(q.dwMask & PFM_ALIGNMENT);
    // a bad alignment is refused
    p.wAlignment = 9;
    EXPECT_FALSE(SendMessageW(rich, EM_SETPARAFORMAT, 0, LPARAM(&p)));
}

TEST_F(ViewControls, RichEditRtfRoundTripsTextAndFormats) {
    HWND rich = child(RICHEDIT_CLASSW, ES_MULTILINE);
    HWND other = child(RICHEDIT_CLASSW, ES_MULTILINE, 8);
    // Braces and the backslash are syntax in RTF and have to be escaped. The last three characters
    // before the break lie outside ASCII, and two of them do not fit into one byte either.
    std::u16string text = u"a{b}\\c \u00e9\u0416\u4e2d\r\nsecond\r\n";
    SetWindowTextW(rich, text.c_str());
    // Only the first character gets the format, so the run has to end right after it.
    SendMessageW(rich, EM_SETSEL, 0, 1);
    CHARFORMAT2W f{};
    f.cbSize = sizeof f;
    f.dwMask = CFM_ITALIC | CFM_COLOR | CFM_FACE | CFM_UNDERLINE;
    f.dwEffects = CFE_ITALIC | CFE_UNDERLINE;
    f.crTextColor = 0x0000FF;
    // Eleven characters and the terminator at two bytes each make 24.
    memcpy(f.szFaceName, u"Courier New", 24);
    SendMessageW(rich, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&f));
    // An empty selection in the second paragraph: paragraph formats apply to the whole paragraph
    // around the caret.
    SendMessageW(rich, EM_SETSEL, 12, 12);
    PARAFORMAT2 p{};
    p.cbSize = sizeof p;
    p.dwMask = PFM_ALIGNMENT | PFM_STARTINDENT | PFM_OFFSET;
    p.wAlignment = PFA_RIGHT;
    p.dxStartIndent = 360;
    p.dxOffset = 180;
    SendMessageW(rich, EM_SETPARAFORMAT, 0, LPARAM(&p));
    std::string rtf = stream_out(rich, SF_RTF);
    ASSERT_EQ(rtf.compare(0, 5, "{\\rtf"), 0);
    for (unsigned char c : rtf) ASSERT_LT(c, 0x80) << "RTF is 7-bit";
    stream_in(other, SF_RTF, rtf);
    EXPECT_EQ(window_text(other), text);
    SendMessageW(other, EM_SETSEL, 0, 1);
    CHARFORMAT2W g = char_format_of(other);
    EXPECT_TRUE(g.dwEffects & CFE_ITALIC);
    EXPECT_TRUE(g.dwEffects & CFE_UNDERLINE);
    // An explicit colour and the automatic one exclude each other, so this effect must be off
    // after reading.
    EXPECT_FALSE(g.dwEffects & CFE_AUTOCOLOR);
    EXPECT_EQ(g.crTextColor, 0x0000FFu);
    EXPECT_EQ(std::u16string(g.szFaceName), u"Courier New");
    SendMessageW(other, EM_SETSEL, 1, 2);
    // The character after the formatted one must have stayed upright, or the run grew on the way.
    EXPECT_FALSE(char_format_of(other).dwEffects & CFE_ITALIC);
    SendMessageW(other, EM_SETSEL, 12, 12);
    PARAFORMAT2 q{};
    q.cbSize = sizeof q;
    SendMessageW(other, EM_GETPARAFORMAT, 0, LPARAM(&q));
    EXPECT_EQ(q.wAlignment, PFA_RIGHT);
    EXPECT_EQ(q.dxStartIndent, 360);
    EXPECT_EQ(q.dxOffset, 180);
    // the RTF read again is the same RTF
    EXPECT_EQ(stream_out(other, SF_RTF), rtf);
    // plain text streams: Unicode whole, the narrow form with '?' above 0xFF
    std::string wide = stream_out(rich, SF_TEXT | SF_UNICODE);
    // The bytes are UTF-16 units, so the length is halved.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.data()), wide.size() / 2), text);
    std::string narrow = stream_out(rich, SF_TEXT);
    // The é is 0xE9 and fits into a single byte; each of the two characters after it becomes a
    // question mark.
    EXPECT_EQ(narrow, "a{b}\\c \xe9??\r\nsecond\r\n");
    // a selection streamed in replaces just the selection
    SendMessageW(other, EM_SETSEL, 0, 1);
    // Without SFF_SELECTION the stream would replace the whole text. Here "XY" takes the place of
    // the "a" alone.
    stream_in(other, SF_TEXT | SFF_SELECTION, "XY");
    EXPECT_EQ(window_text(other).substr(0, 4), u"XY{b");
}

TEST_F(ViewControls, RichEditNotifiesAsItsEventMaskAsksAndHoldsItsLimit) {
    HWND rich = child(RICHEDIT_CLASSW, ES_MULTILINE);
    SetFocus(rich);
    commands.clear();
    key('A', u'a');
    // No event has been asked for yet, so typing must not report a change.
    EXPECT_TRUE(commands.empty() || commands.back() != EN_CHANGE);
    SendMessageW(rich, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
    notes.clear();
    key('B', u'b');
    EXPECT_EQ(commands.back(), EN_CHANGE);
    EXPECT_TRUE(heard_code(EN_SELCHANGE));
    // The text is "ab" at this point, so "c" still fits. "d" would be the fourth character: it is
    // refused and the parent gets EN_MAXTEXT.
    SendMessageW(rich, EM_EXLIMITTEXT, 0, 3);
    key('C', u'c');
    key('D', u'd');
    EXPECT_EQ(window_text(rich), u"abc");
    EXPECT_EQ(commands.back(), EN_MAXTEXT);
}

// What the pages of a sheet were told, with the window that heard it. One page can be made to
// refuse one code; refuse_code 0 means that none refuses.
struct page_log {
    std::vector<std::pair<HWND, int>> heard;
    int refuse_code = 0;
    HWND refuser = 0;
};
page_log pages_heard;

LRESULT page_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == WM_NOTIFY) {
        int code = int(reinterpret_cast<NMHDR*>(lp)->code);
        pages_heard.heard.push_back({w, code});
        // The call is recorded even if it is then refused. Each code has its own way to say no:
        // Apply wants PSNRET_INVALID, while the others take any non-zero value.
        if (code == pages_heard.refuse_code && w == pages_heard.refuser)
            return code == PSN_APPLY ? PSNRET_INVALID : 1;
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

TEST_F(ViewControls, PropertySheetPagesActivateApplyAndCancel) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = page_proc;
    wc.lpszClassName = u"TestPage";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND sheet = child(WC_PROPSHEETW, 0);
    ASSERT_NE(sheet, 0u);
    // Created without WS_VISIBLE, because showing and hiding the pages is the sheet's work.
    HWND p1 = CreateWindowExW(0, u"TestPage", u"", WS_CHILD, 0, 0, 10, 10, sheet, 1, 0, nullptr);
    HWND p2 = CreateWindowExW(0, u"TestPage", u"", WS_CHILD, 0, 0, 10, 10, sheet, 2, 0, nullptr);
    pages_heard = page_log{};
    ASSERT_TRUE(SendMessageW(sheet, PSM_ADDPAGE, 0, LPARAM(p1)));
    ASSERT_TRUE(SendMessageW(sheet, PSM_ADDPAGE, 0, LPARAM(p2)));
    // the first page shows at once
    EXPECT_EQ(HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), p1);
    EXPECT_TRUE(IsWindowVisible(p1));
    EXPECT_FALSE(IsWindowVisible(p2));
    // a click on the second tab: the first lets go, the second activates
    pages_heard.heard.clear();
    // Tabs have a fixed width, so five pixels past the first tab width is on the second tab.
    click(sheet, SHEET_TAB_WIDTH + 5, 5);
    ASSERT_EQ(pages_heard.heard.size(), 2u);
    // The order matters: the old page is asked first, so that it can still refuse before the new
    // one is activated.
    EXPECT_EQ(pages_heard.heard[0], std::make_pair(p1, PSN_KILLACTIVE));
    EXPECT_EQ(pages_heard.heard[1], std::make_pair(p2, PSN_SETACTIVE));
    EXPECT_TRUE(IsWindowVisible(p2));
    EXPECT_FALSE(IsWindowVisible(p1));
    // a page that will not let go keeps the sheet on it
    pages_heard.refuse_code = PSN_KILLACTIVE;
    pages_heard.refuser = p2;
    // The second page is current and refuses to let go, so going back to page 0 fails and index 1
    // stays current.
    EXPECT_FALSE(SendMessageW(sheet, PSM_SETCURSEL, 0, 0));
    EXPECT_EQ(SendMessageW(sheet, PSM_HWNDTOINDEX, WPARAM(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), 0), 1);
    // Apply is enabled by a changed page and goes to every page
    pages_heard.refuse_code = 0;
    EXPECT_EQ(SendMessageW(sheet, PSM_QUERYAPPLYENABLED, 0, 0), 0);
    SendMessageW(sheet, PSM_CHANGED, WPARAM(p1), 0);
    EXPECT_EQ(SendMessageW(sheet, PSM_QUERYAPPLYENABLED, 0, 0), 1);
    pages_heard.heard.clear();
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
    int applied = 0;
    for (auto& h : pages_heard.heard) applied += h.second == PSN_APPLY;
    // Both pages are told, although only the first one reported a change.
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(SendMessageW(sheet, PSM_QUERYAPPLYENABLED, 0, 0), 0);
    // a page refusing its values keeps the sheet open and the change pending
    SendMessageW(sheet, PSM_CHANGED, WPARAM(p1), 0);
    pages_heard.refuse_code = PSN_APPLY;
    pages_heard.refuser = p1;
    // OK applies first and closes only if every page agrees. The second page was current, but the
    // sheet turns to the first, which refused, so that its values can be corrected.
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_TRUE(IsWindowVisible(sheet));
    EXPECT_EQ(HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), p1);
    EXPECT_EQ(SendMessageW(sheet, PSM_QUERYAPPLYENABLED, 0, 0), 1);
    // Cancel resets every page and hides the sheet
    pages_heard.refuse_code = 0;
    pages_heard.heard.clear();
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    int reset = 0;
    for (auto& h : pages_heard.heard) reset += h.second == PSN_RESET;
    EXPECT_EQ(reset, 2);
    // The sheet is hidden, not destroyed, which is why it can be shown again below.
    EXPECT_FALSE(IsWindowVisible(sheet));
    // removing the current page shows its neighbour
    ShowWindow(sheet, SW_SHOWNA);
    ASSERT_TRUE(SendMessageW(sheet, PSM_REMOVEPAGE, 0, 0));
    EXPECT_EQ(HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), p2);
    // The second page has moved up to index 0 now that the first is gone.
    EXPECT_EQ(HWND(SendMessageW(sheet, PSM_INDEXTOHWND, 0, 0)), p2);
}

}  // namespace

}  // namespace view_controls_test
