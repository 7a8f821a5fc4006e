// A selection the user makes in an Edit, a multi-line Edit or a Combo's
// edit reaches the object's record, where a member read finds it: after
// each key or click the record holds what ⎕WG reads from the control.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/ctl_lists.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../gui/ctl_selection_sync.h"
#include "../../gui/gui_defer.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/windows/controls.h"
#include "gui_script_support.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_selection_sync_test {

using window_test_support::pump;

namespace {

constexpr int SELTEXT = 138, COMBO = 10;

std::string flat(word v) {
    if (!v) return "none";
    std::string out;
    if (pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY) {
        for (uint64_t i = 0; i < gui_count(v); i++) out += (i ? " " : "") + flat(gui_items(v)[i]);
        return out;
    }
    for (uint64_t i = 0; i < gui_count(v); i++) out += (i ? " " : "") + std::to_string(int(gui_num_at(v, i)));
    return out;
}

// The record's SelText, checked against what the control answers.
std::string record_of(int n) {
    pocket* c = ctl_lists_answer(n, SELTEXT);
    word cw = c ? as_word(c) : 0;
    std::string control = flat(cw), record = flat(gui_other_value(n, SELTEXT));
    if (cw) release_word(cw);
    return record == control ? record : record + " but the control has " + control;
}

void shift_key(int vk) {
    platform_inject_key(VK_SHIFT, true);
    window_test_support::key(vk);
    platform_inject_key(VK_SHIFT, false);
    pump();
}

void click(HWND c, int x, int y) {
    POINT p{x, y};
    ClientToScreen(c, &p);
    platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
    pump();
}

// Every event left to its default processing at once.
int no_handler(const gui_raised_event&) { return 0; }

// The focus in the window of the object named.
HWND focus(const char16_t* name) {
    HWND w = HWND(gui_window_handle(gui_script_support::object(name)));
    if (w) SetFocus(w);
    pump();
    return w;
}

std::string edits_after_input() {
    gui_raise_event = no_handler;
    int e = gui_script_support::object(u"F.E"), m = gui_script_support::object(u"F.M"),
        c = gui_script_support::object(u"F.C");
    std::string out = record_of(e) + ",";
    HWND w = focus(u"F.E");
    if (!w) return "no edit";
    window_test_support::key(VK_END);
    out += record_of(e) + ",";
    shift_key(VK_LEFT);
    shift_key(VK_LEFT);
    out += record_of(e) + ",";
    window_test_support::key('X', u'x');   // replaces the selection
    out += record_of(e) + ",";
    click(w, 8, 5);
    out += record_of(e) + " | ";
    // a multi-line edit: (line column) pairs
    out += record_of(m) + ",";
    if (!focus(u"F.M")) return out + "no multi-line edit";
    window_test_support::key(VK_DOWN);
    shift_key(VK_END);
    out += record_of(m) + " | ";
    // typing in a combo's edit child reaches the combo
    out += record_of(c) + ",";
    if (!focus(u"F.C")) return out + "no combo";   // the combo gives the focus to its edit
    window_test_support::key('Z', u'z');
    out += record_of(c) + ",";
    shift_key(VK_LEFT);
    out += record_of(c) + " | ";
    // a rich edit's keys and typing
    int r = gui_script_support::object(u"F.R");
    out += record_of(r) + ",";
    if (!focus(u"F.R")) return out + "no rich edit";
    window_test_support::key(VK_END);
    shift_key(VK_LEFT);
    out += record_of(r) + ",";
    window_test_support::key('Q', u'q');
    out += record_of(r);
    return out;
}

}  // namespace

TEST(SelectionSync, KeysTypingAndTheMouseInEditsReachTheRecord) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 300)",
        U"'F.E'⎕WC'Edit'('Text' 'hello')('Posn' 10 10)('Size' 24 200)",
        U"'F.M'⎕WC'Edit'('Style' 'Multi')('Text'('ab' 'cd'))('Posn' 50 10)('Size' 60 200)",
        U"'F.C'⎕WC'Combo'('Style' 'DropEdit')('Items' 'one' 'two')('Text' 'abc')('Posn' 130 10)('Size' 100 150)",
        U"'F.R'⎕WC'RichEdit'('Text' 'abc')('Posn' 200 10)('Size' 60 200)",
        nullptr};
    EXPECT_EQ(gui_script_support::run(s, edits_after_input),
              "1 1,6 6,4 6,5 5,2 2 | 1 1 1 1,2 1 2 3 | 1 1,2 2,1 2 | 1 1 1 1,1 3 1 4,1 4 1 4");
}

namespace {

// The record's SelItems of a view, checked against the control's.
std::string items_of(int n) {
    pocket* c = view_sel_items_read(n);
    word cw = c ? as_word(c) : 0;
    std::string control = flat(cw), record = flat(gui_other_value(n, 137));
    if (cw) release_word(cw);
    return record == control ? record : record + " but the control has " + control;
}

std::string views_after_clicks() {
    gui_raise_event = no_handler;
    int t = gui_script_support::object(u"F.T"), l = gui_script_support::object(u"F.L");
    HWND tw = HWND(gui_window_handle(t)), lw = HWND(gui_window_handle(l));
    if (!tw || !lw) return "no views";
    std::string out = items_of(t) + ",";
    // the tree's third item (depth-first) by the mouse: read at once
    HTREEITEM first = HTREEITEM(SendMessageW(tw, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    HTREEITEM third = HTREEITEM(SendMessageW(tw, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(first)));
    RECT r{};
    *reinterpret_cast<HTREEITEM*>(&r) = third;
    if (!SendMessageW(tw, TVM_GETITEMRECT, 1, LPARAM(&r))) return out + "no item rectangle";
    click(tw, r.left + 2, (r.top + r.bottom) / 2);
    out += items_of(t) + " | ";
    // the list view's second item: read at the next safe point
    out += items_of(l) + ",";
    RECT b{};
    if (!SendMessageW(lw, LVM_GETITEMRECT, 1, LPARAM(&b))) return out + "no list rectangle";
    click(lw, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    run_deferred_gui_actions();
    out += items_of(l);
    return out;
}

}  // namespace

TEST(SelectionSync, ClicksInTreeAndListViewsReachTheRecord) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 300)",
        U"'F.T'⎕WC'TreeView'('Items'('aa' 'bb' 'cc'))('Depth' 0 1 0)('Posn' 10 10)('Size' 100 200)",
        U"'F.L'⎕WC'ListView'('Items'('aa' 'bb' 'cc'))('View' 'Report')('Posn' 150 10)('Size' 100 200)",
        nullptr};
    EXPECT_EQ(gui_script_support::run(s, views_after_clicks), "0 0 0,0 0 1 | 0 0 0,0 1 0");
}

}  // namespace gui_selection_sync_test
