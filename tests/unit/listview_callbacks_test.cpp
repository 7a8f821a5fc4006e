// The list view's texts supplied on request, its repaint under redraw off
// and its sort by parameters, as the Explorer's object list drives them.
#include <gtest/gtest.h>

#include <string>

#include "../../platform/comctl/view_controls.h"
#include "window_test_support.h"

namespace listview_callbacks_test {

using window_test_support::parent_form;
using window_test_support::pump;

namespace {

// How the parent answers a text request: into the given buffer, from a
// buffer of its own, or not at all.
enum answer_kind { INTO_BUFFER, OWN_BUFFER, NOTHING };
// These three are globals because parent_proc is a plain function with no way to reach the
// fixture. A test sets them and the procedure reads them while a message is being sent. SetUp
// resets the count alone, so a test has to set answer and answer_text before it reads a text on
// request.
answer_kind answer = INTO_BUFFER;
const char16_t* answer_text = u"";
int requests = 0;

LRESULT parent_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    // The notification codes are negative numbers while NMHDR holds the code unsigned, so it is
    // compared as an int.
    if (m == WM_NOTIFY && int(reinterpret_cast<NMHDR*>(lp)->code) == LVN_GETDISPINFOW) {
        auto* d = reinterpret_cast<NMLVDISPINFOW*>(lp);
        // Counted before the kind of answer is looked at, so a request that gets no answer counts
        // too.
        requests++;
        // This swaps the pointer and leaves the list's buffer alone, so the list has to take the
        // text from the new address. The string is not written to; the cast only fits the
        // structure's type.
        if (answer == OWN_BUFFER) d->item.pszText = const_cast<char16_t*>(answer_text);
        // Offered room for 4, "2x3 int" fills it with 2, x, 3 and a space and no zero. The list
        // then has to end the text itself to arrive at "2x3".
        if (answer == INTO_BUFFER)
            for (int k = 0; k < d->item.cchTextMax; k++)
                if (!(d->item.pszText[k] = answer_text[k])) break;   // not terminated when it fills the room
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

struct ListViewCallbacks : ::testing::Test {
    HWND form = 0, list = 0;
    void SetUp() override {
        form = parent_form(parent_proc, u"ListCallbackParent");
        ASSERT_NE(form, 0u);
        // The list starts without columns. Tests that insert none still store sub-items 1, 2 and
        // 4, so those texts must not depend on a column being there.
        list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 300, 200, form, 7, 0,
                               nullptr);
        ASSERT_NE(list, 0u);
        pump();
        requests = 0;
    }
    void TearDown() override { platform_windows_reset(); }
    void insert(int at, const char16_t* text, LPARAM param) {
        LVITEMW v{};
        v.mask = LVIF_TEXT | LVIF_PARAM;
        v.iItem = at;
        v.pszText = const_cast<char16_t*>(text);
        v.lParam = param;
        // A failed ASSERT here leaves only this helper, and the test goes on.
        ASSERT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&v)), at);
    }
    void set_sub(int i, int sub, const char16_t* text) {
        LVITEMW v{};
        v.iSubItem = sub;
        v.pszText = const_cast<char16_t*>(text);
        // The item comes from wParam, the sub-item and text from the structure.
        // LPSTR_TEXTCALLBACKW is a marker passed as a pointer, not a string that can be read.
        ASSERT_TRUE(SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(i), LPARAM(&v)));
    }
    // Reads one text through a buffer filled with "#", so a list that writes nothing or forgets
    // the ending zero gives a wrong text and not an empty one. The room counts the ending zero and
    // must not exceed the 64 of the buffer.
    std::u16string text(int i, int sub, int room, LRESULT* count = nullptr) {
        char16_t buf[64];
        for (char16_t& c : buf) c = u'#';
        LVITEMW v{};
        v.iSubItem = sub;
        v.pszText = buf;
        v.cchTextMax = room;
        LRESULT n = SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), LPARAM(&v));
        if (count) *count = n;
        return buf;
    }
};

TEST_F(ListViewCallbacks, TextsOnRequestAreCutToTheRoomAndTerminated) {
    insert(0, u"name", 0);
    set_sub(0, 1, LPSTR_TEXTCALLBACKW);
    set_sub(0, 2, u"stored text");
    struct row {
        answer_kind kind;
        const char16_t* given;
        int room;
        const char16_t* seen;
    } rows[] = {
        {INTO_BUFFER, u"2x3 int", 64, u"2x3 int"},
        {INTO_BUFFER, u"2x3 int", 4, u"2x3"},   // a parent that fills the room unterminated
        {OWN_BUFFER, u"Scalar double", 64, u"Scalar double"},
        {OWN_BUFFER, u"Scalar double", 7, u"Scalar"},
        {NOTHING, u"", 64, u""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.given, r.given + std::char_traits<char16_t>::length(r.given)) + " room " +
                     std::to_string(r.room));
        answer = r.kind;
        answer_text = r.given;
        requests = 0;
        // Starts at a value no text length can have, so the length compared below must come from
        // the list.
        LRESULT n = -1;
        EXPECT_EQ(text(0, 1, r.room, &n), r.seen);
        EXPECT_EQ(n, LRESULT(std::char_traits<char16_t>::length(r.seen)));
        // The rows read the same cell with different answers, so the list must ask anew at each
        // read, and once only.
        EXPECT_EQ(requests, 1);
    }
    // stored texts ask nothing and are cut the same way
    requests = 0;
    EXPECT_EQ(text(0, 2, 64), u"stored text");
    EXPECT_EQ(text(0, 2, 7), u"stored");
    EXPECT_EQ(text(0, 0, 64), u"name");
    EXPECT_EQ(requests, 0);
    // LVM_GETITEMW reads the same way
    answer = INTO_BUFFER;
    answer_text = u"5 char";
    char16_t buf[16] = {};
    LVITEMW v{};
    v.mask = LVIF_TEXT;
    v.iSubItem = 1;
    v.pszText = buf;
    v.cchTextMax = 16;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&v)));
    EXPECT_EQ(std::u16string(buf), u"5 char");
}

TEST_F(ListViewCallbacks, ChangesUnderRedrawOffRepaintOnceWhenItComesBackOn) {
    RECT r;
    // GetUpdateRect only looks at the update region and does not clear it, so each step that needs
    // a clean start calls ValidateRect first.
    auto pending = [&] { return GetUpdateRect(list, &r, 0) != 0; };
    ValidateRect(list, nullptr);
    ASSERT_FALSE(pending());
    SendMessageW(list, WM_SETREDRAW, 0, 0);
    insert(0, u"a", 0);
    insert(1, u"b", 0);
    set_sub(1, 1, LPSTR_TEXTCALLBACKW);
    SendMessageW(list, LVM_DELETEITEM, 0, 0);
    EXPECT_FALSE(pending());
    SendMessageW(list, WM_SETREDRAW, 1, 0);
    EXPECT_TRUE(pending());
    // nothing changed while off: nothing to repaint
    ValidateRect(list, nullptr);
    SendMessageW(list, WM_SETREDRAW, 0, 0);
    SendMessageW(list, WM_SETREDRAW, 1, 0);
    EXPECT_FALSE(pending());
    // with redraw on each change repaints at once
    insert(1, u"c", 0);
    EXPECT_TRUE(pending());
}

// For 10 and 30, a < b holds: ascending gives -1, descending gives 1. Equal parameters give 0 in
// both directions, which leaves their order to the list.
int by_param(LPARAM a, LPARAM b, LPARAM descending) {
    if (a == b) return 0;
    return (a < b) != (descending != 0) ? -1 : 1;
}

TEST_F(ListViewCallbacks, SortByParametersMovesWholeItemsAndKeepsEqualOnesInOrder) {
    const char16_t* names[] = {u"d", u"a", u"c", u"b", u"e"};
    const LPARAM keys[] = {30, 10, 20, 10, 20};
    for (int i = 0; i < 5; i++) {
        insert(i, names[i], keys[i]);
        std::u16string sub = std::u16string(names[i]) + u"-size";
        set_sub(i, 4, sub.c_str());
    }
    LVITEMW focus{};
    focus.state = focus.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 2, LPARAM(&focus));   // "c"
    struct row {
        WPARAM descending;
        // Ascending, the keys group as a b (10), c e (20), d (30). Descending reverses the groups
        // but not the items inside them: d, c e, a b.
        const char16_t* order;
    } rows[] = {{0, u"abced"}, {1, u"dceab"}};   // the second starts from the first's order
    for (const row& r : rows) {
        // The list hands wParam to by_param as its third argument, and the items' lParam values,
        // not their indexes, as the first two.
        ASSERT_TRUE(SendMessageW(list, LVM_SORTITEMS, r.descending, LPARAM(by_param)));
        std::u16string order;
        for (int i = 0; i < 5; i++) {
            std::u16string name = text(i, 0, 64);
            order += name;
            EXPECT_EQ(text(i, 4, 64), name + u"-size");
            LVITEMW v{};
            v.mask = LVIF_PARAM | LVIF_STATE;
            v.iItem = i;
            v.stateMask = LVIS_SELECTED;
            ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&v)));
            // Looked up by name, since the keys 10 and 20 each belong to two items.
            for (int k = 0; k < 5; k++)
                if (name == names[k]) EXPECT_EQ(v.lParam, keys[k]);
            // The selection has to travel with "c", which sits at index 2 after the first sort and
            // at 1 after the second.
            EXPECT_EQ(v.state != 0, name == u"c");
        }
        EXPECT_EQ(order, std::u16string(r.order));
    }
}

// Deleting a column moves the later sub-items down whole: stored texts and
// texts on request alike.
TEST_F(ListViewCallbacks, ADeletedColumnMovesTheLaterSubItemsDown) {
    for (int c = 0; c < 4; c++) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.cx = 50;
        col.pszText = const_cast<char16_t*>(u"c");
        ASSERT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(c), LPARAM(&col)), c);
    }
    insert(0, u"name", 0);
    set_sub(0, 1, u"one");
    set_sub(0, 2, LPSTR_TEXTCALLBACKW);
    set_sub(0, 3, u"three");
    answer = INTO_BUFFER;
    answer_text = u"asked";
    // Sub-item 1 goes with its column, so the text on request moves from 2 to 1 and "three" from 3
    // to 2, leaving 3 empty.
    ASSERT_TRUE(SendMessageW(list, LVM_DELETECOLUMN, 1, 0));
    requests = 0;
    EXPECT_EQ(text(0, 1, 64), u"asked");
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(text(0, 2, 64), u"three");
    EXPECT_EQ(text(0, 3, 64), u"");
    EXPECT_EQ(text(0, 0, 64), u"name");
    // Still one: the reads after the first found stored or empty texts, which send no request.
    EXPECT_EQ(requests, 1);
}

}  // namespace
}  // namespace listview_callbacks_test
