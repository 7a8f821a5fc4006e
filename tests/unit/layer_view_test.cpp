// Layer windows read back as terminal rows: report lists under their column
// titles, trees indented by level with only open branches, rich text in its
// colours, and the caption.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../platform/comctl/view_controls.h"
#include "../../session/layer_view.h"
#include "window_test_support.h"

namespace layer_view_test {

using window_test_support::parent_form;
using window_test_support::pump;

namespace {

std::u32string u32(const char* s) {
    std::u32string r;
    for (; *s; s++) r += char32_t(static_cast<unsigned char>(*s));
    return r;
}

struct LayerView : ::testing::Test {
    HWND form = 0;
    void SetUp() override {
        form = parent_form(DefWindowProcW, u"LayerViewParent");
        ASSERT_NE(form, 0u);
        pump();
    }
    void TearDown() override { platform_windows_reset(); }
    HWND child(const char16_t* cls, uint32_t style, const char16_t* text = u"") {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 200, form, 7, 0, nullptr);
    }
};

void column(HWND list, int i, const char16_t* title, int width) {
    LVCOLUMNW c{};
    c.mask = LVCF_WIDTH | LVCF_TEXT;
    c.cx = width;
    c.pszText = const_cast<char16_t*>(title);
    SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), LPARAM(&c));
}

void item(HWND list, int row, std::vector<const char16_t*> cells) {
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = row;
    it.pszText = const_cast<char16_t*>(cells[0]);
    SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it));
    for (size_t k = 1; k < cells.size(); k++) {
        LVITEMW s{};
        s.iSubItem = int(k);
        s.pszText = const_cast<char16_t*>(cells[k]);
        SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), LPARAM(&s));
    }
}

HTREEITEM add(HWND tree, HTREEITEM parent, const char16_t* text) {
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<char16_t*>(text);
    return HTREEITEM(SendMessageW(tree, TVM_INSERTITEMW, 0, LPARAM(&in)));
}

}  // namespace

// Columns take their pixel width in cells and widen to their longest text
// (a terminal's column cannot be dragged wider) up to twice that or 32
// cells, beyond which a cell is cut one blank short; a title is never cut,
// and the selected row is marked.
TEST_F(LayerView, AReportListShowsItsColumnTitlesAndWidensColumnsToTheirCellsUpToALimit) {
    HWND list = child(WC_LISTVIEWW, LVS_REPORT);
    column(list, 0, u"Tid", 40);        // 5 cells
    column(list, 1, u"Location", 16);   // narrower than its title: 9 cells
    column(list, 2, u"State", 80);
    std::u16string long_line(40, u'x');
    item(list, 0, {u"0", u"(no stack)", u"Session"});
    item(list, 1, {u"12345678", u"f[3]", u"Running"});
    item(list, 2, {u"2", long_line.c_str(), u"Ready"});
    LVITEMW st{};
    st.stateMask = LVIS_SELECTED;
    st.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 1, LPARAM(&st));
    std::vector<layer_view_row> rows = layer_view_rows(form);
    ASSERT_EQ(rows.size(), 4u);
    auto cell = [](const std::string& t, size_t cells) { return t + std::string(cells - t.size(), ' '); };
    auto text = [](const std::string& t) { return u32(t.c_str()); };
    EXPECT_EQ(rows[0].text, text(cell("Tid", 9) + cell("Location", 32) + "State"));
    EXPECT_TRUE(rows[0].heading);
    EXPECT_EQ(rows[1].text, text(cell("0", 9) + cell("(no stack)", 32) + "Session"));
    EXPECT_FALSE(rows[1].selected);
    EXPECT_EQ(rows[2].text, text(cell("12345678", 9) + cell("f[3]", 32) + "Running"));
    EXPECT_TRUE(rows[2].selected);
    EXPECT_EQ(rows[3].text, text(cell("2", 9) + std::string(31, 'x') + " Ready"));
    // without its header the list shows only its items
    SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) | LVS_NOCOLUMNHEADER);
    EXPECT_EQ(layer_view_rows(form).size(), 3u);
}

TEST_F(LayerView, ATreeIsIndentedByLevelAndShowsOnlyOpenBranches) {
    HWND tree = child(WC_TREEVIEWW, TVS_HASBUTTONS);
    HTREEITEM a = add(tree, TVI_ROOT, u"#");
    HTREEITEM b = add(tree, a, u"ns");
    add(tree, b, u"f");
    add(tree, TVI_ROOT, u"⎕SE");
    std::vector<layer_view_row> rows = layer_view_rows(form);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, U"⊞ #");
    EXPECT_EQ(rows[1].text, U"⎕SE");
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(a));
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(b));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(b));
    rows = layer_view_rows(form);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].text, U"⊟ #");
    EXPECT_EQ(rows[1].text, U"  ⊟ ns");
    EXPECT_TRUE(rows[1].selected);
    EXPECT_EQ(rows[2].text, U"    f");
    EXPECT_EQ(rows[3].text, U"⎕SE");
}

// Each line of a rich text is a row; a character coloured by the program
// keeps its colour, one in the automatic colour has none of its own.
TEST_F(LayerView, RichTextRowsKeepTheirColours) {
    HWND rich = child(RICHEDIT_CLASSW, ES_MULTILINE | ES_READONLY);
    SendMessageW(rich, WM_SETTEXT, 0, LPARAM(u"plain\r\n"));
    CHARFORMAT2W f{};
    f.cbSize = sizeof f;
    f.dwMask = CFM_COLOR;
    f.crTextColor = 0x0000FF;  // red
    SendMessageW(rich, EM_SETSEL, 7, 7);
    SendMessageW(rich, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&f));
    SendMessageW(rich, EM_REPLACESEL, 0, LPARAM(u"red ⍳\r\n"));
    std::vector<layer_view_row> rows = layer_view_rows(form);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, U"plain");
    EXPECT_EQ(rows[1].text, U"red ⍳");
    ASSERT_EQ(rows[1].colours.size(), 5u);
    EXPECT_EQ(rows[1].colours[4], 0x0000FFu);
    EXPECT_EQ(rows[0].colours[0], LAYER_VIEW_DEFAULT_COLOUR);
    // reading the colours leaves the caret where it was
    CHARRANGE sel{-1, -1};
    SendMessageW(rich, EM_EXGETSEL, 0, LPARAM(&sel));
    EXPECT_EQ(sel.cpMin, sel.cpMax);
    EXPECT_GT(sel.cpMin, 7);
}

// A character beyond 16 bits is one cell with one colour; a lone surrogate
// is a cell of its own and leaves the character after it whole.
TEST_F(LayerView, RichTextRowsHoldOneColourPerCharacter) {
    HWND rich = child(RICHEDIT_CLASSW, ES_MULTILINE | ES_READONLY);
    const char16_t text[] = {u'a', char16_t(0xD83D), u'x', char16_t(0xD83D), char16_t(0xDE00), u'b', 0};
    SendMessageW(rich, WM_SETTEXT, 0, LPARAM(text));
    std::vector<layer_view_row> rows = layer_view_rows(form);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, (std::u32string{U'a', char32_t(0xD83D), U'x', U'\U0001F600', U'b'}));
    EXPECT_EQ(rows[0].colours.size(), rows[0].text.size());
}

// Hidden controls and push buttons show nothing; a container shows the
// rows of its children; the caption row is the window's title.
TEST_F(LayerView, HiddenControlsAndButtonsShowNothingAndContainersShowTheirChildren) {
    SetWindowTextW(form, u"Status");
    EXPECT_EQ(layer_view_caption(form), U" Status");
    child(u"BUTTON", 0, u"&Close");
    HWND hidden = CreateWindowExW(0, u"STATIC", u"hidden", WS_CHILD, 0, 0, 10, 10, form, 8, 0, nullptr);
    ASSERT_NE(hidden, 0u);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"LayerViewBox";
    RegisterClassW(&wc);
    HWND box = child(u"LayerViewBox", 0, u"");
    HWND inner = CreateWindowExW(0, u"EDIT", u"one\r\ntwo", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 50, 50, box,
                                 9, 0, nullptr);
    ASSERT_NE(inner, 0u);
    std::vector<layer_view_row> rows = layer_view_rows(form);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, U"one");
    EXPECT_EQ(rows[1].text, U"two");
    EXPECT_TRUE(layer_view_rows(0).empty());
}

// Up and Down of a view move the selection of its list or tree, within
// their ends; a window with neither has none to move.
TEST_F(LayerView, TheSelectionOfAListOrTreeMovesWithinItsEnds) {
    EXPECT_FALSE(layer_view_move_selection(form, 1));
    HWND list = child(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL);
    column(list, 0, u"Tid", 40);
    for (int i = 0; i < 3; i++) item(list, i, {u"t"});
    auto selected = [&] { return int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); };
    struct step {
        int move, row;
    } steps[] = {{1, 0}, {1, 1}, {5, 2}, {-1, 1}, {-9, 0}};
    for (const step& s : steps) {
        EXPECT_TRUE(layer_view_move_selection(form, s.move));
        EXPECT_EQ(selected(), s.row) << s.move;
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    }
    DestroyWindow(list);
    HWND tree = child(WC_TREEVIEWW, TVS_HASBUTTONS);
    HTREEITEM a = add(tree, TVI_ROOT, u"#");
    HTREEITEM b = add(tree, a, u"ns");
    HTREEITEM c = add(tree, TVI_ROOT, u"⎕SE");
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(a));
    auto caret = [&] { return HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); };
    EXPECT_TRUE(layer_view_move_selection(form, 1));
    EXPECT_EQ(caret(), a);
    layer_view_move_selection(form, 1);
    EXPECT_EQ(caret(), b);   // into the open branch
    layer_view_move_selection(form, 4);
    EXPECT_EQ(caret(), c);
    layer_view_move_selection(form, -1);
    EXPECT_EQ(caret(), b);
}

}  // namespace layer_view_test
