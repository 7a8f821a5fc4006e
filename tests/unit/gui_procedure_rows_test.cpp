// Rows of the root, control and form window procedures: the root window's
// making and end, menu characters, drops of names, quiet moves, changed
// colours, a ComboEx following its edit, the context-menu replay, the drag
// icon, the combo list the program opened, an MDIClient's bars, mnemonic
// messages and an MDI frame's menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../gui/accel_table.h"
#include "../../gui/dock_state.h"
#include "../../gui/drop_query.h"
#include "../../gui/geometry.h"
#include "../../gui/gui_model.h"
#include "../../gui/menu_font.h"
#include "../../gui/menu_objects.h"
#include "../../gui/wndproc.h"
#include "../../gui/wndproc_internal.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/gdi/gdi.h"
#include "../../platform/windows/animate_window.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "../../platform/windows/window_extras.h"
#include "../../session/explorer_drop.h"
#include "window_test_support.h"

namespace gui_procedure_rows_test {

using window_test_support::give;
using window_test_support::made_with_command;
using window_test_support::pixel_object;
using window_test_support::pump;

namespace {

// Sent to a combo with wParam 1, this opens the list on the program's behalf and is noted in
// gui_dropped_combo; CB_SHOWDROPDOWN opens it as the user's.
constexpr unsigned SHOW_DROPDOWN = 2214;
constexpr int CLOSE_UP = 46;

std::vector<std::pair<int, int>> raised;   // object, event
// Stands in for gui_raise_event. It keeps the object and event numbers and answers 0, so a test
// sees what was raised without a handler running.
int capture(const gui_raised_event& e) {
    raised.push_back({e.object, e.event});
    return 0;
}

// One drop as the hook received it. The names are run together in one string, and the point is
// kept y first, the order in which it arrives.
struct dropped {
    int object;
    std::u16string names;
    double y, x;
    int64_t shift;
};
std::vector<dropped> drops;
// Stands in for the drop hook and takes its argument apart: item 0 is the character matrix of
// names, item 1 the point as y then x, item 2 the shift state. The answer 7 is arbitrary, chosen
// so a test can recognise it as the result of the message.
int record_drop(int n, int event, word extra) {
    EXPECT_EQ(event, WE_DROPOBJECTS);
    dropped d{n, u"", 0, 0, 0};
    word m = gui_items(extra)[0];
    auto* t = static_cast<const char16_t*>(pocket_data(as_pocket(m)));
    // The elements are appended in storage order, so the rows of the matrix follow one another
    // with their padding.
    for (uint64_t i = 0; i < pocket_element_count(as_pocket(m)); i++) d.names += t[i];
    word p = gui_items(extra)[1];
    d.y = gui_num_at(p, 0), d.x = gui_num_at(p, 1);
    bool ok;
    d.shift = gui_int_of(gui_items(extra)[2], &ok);
    drops.push_back(d);
    return 7;
}

std::vector<unsigned> font_messages;
// Notes 1 for a GM_SET_FONT with a nonzero lParam and 0 for one without, so both the number of
// messages and their lParam can be checked.
LRESULT font_listener(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == GM_SET_FONT) font_messages.push_back(unsigned(lp != 0));
    return DefWindowProcW(w, msg, wp, lp);
}

// A base procedure that hands the context menu up, as a control may.
std::vector<unsigned> base_seen;
// Notes every message, including those of the window's creation, so a test clears base_seen before
// the step it is about.
LRESULT forwarding_base(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    base_seen.push_back(msg);
    if (msg == WM_CONTEXTMENU && GetParent(w)) return SendMessageW(GetParent(w), msg, wp, lp);
    return DefWindowProcW(w, msg, wp, lp);
}

struct GuiProcedureRows : window_test_support::gui_test {
    // The handler in place before the test, put back in TearDown.
    int (*saved)(const gui_raised_event&) = nullptr;
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        gui_menus_reset();
        menus_reset();
        gui_menus_install();
        form = pixel_object(GC_FORM, 1, 50, 50, 300, 400);
        // The events of making the form are run off before the capture goes in, so a test begins
        // with none of them recorded.
        pump();
        saved = gui_raise_event;
        gui_raise_event = capture;
        raised.clear();
        drops.clear();
    }
    // The hooks go back before the windows are taken down, so events raised on the way do not
    // reach the test's recorders. The drop hook and the menu font are set by single tests but
    // reset here for all, which also covers a test that stops at a failed ASSERT.
    void TearDown() override {
        gui_raise_event = saved;
        gui_drop_objects_post = gui_post_event;
        platform_set_menu_font(nullptr);
        gui_windows_reset();
    }
    // Takes the place of the helper of the same name in window_test_support, which is left out of
    // the using list above.
    HWND window(int n) { return HWND(gui_window_handle(n)); }
    // True if the pair was recorded at least once since the last clear; it tells nothing of order
    // or number.
    bool raised_event(int object, int event) {
        for (auto& e : raised)
            if (e.first == object && e.second == event) return true;
        return false;
    }
};

}  // namespace

TEST_F(GuiProcedureRows, TheRootWindowTiesTheRootAndHoldsTheMenuFontAndIconWhileItLives) {
    HWND root = gui_root_window();
    ASSERT_TRUE(root);
    EXPECT_EQ(gui_wndproc_object(root), 1);
    EXPECT_TRUE(IsWindowVisible(root)) << "shown, off the screen";
    EXPECT_NE(GetActiveWindow(), root) << "without taking the activation";
    ASSERT_TRUE(gui_menu_font());
    // Two font handles can differ and still describe the same font, so the heights are compared
    // and not the handles.
    LOGFONTW held{}, gui{};
    GetObjectW(gui_menu_font(), sizeof held, &held);
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
    EXPECT_EQ(held.lfHeight, gui.lfHeight);
    EXPECT_TRUE(gui_root_icon()) << "the program's GuiIcon";
    // The font, the icon and the tie belong to the root window's lifetime: all three must be gone
    // once it is destroyed.
    DestroyWindow(root);
    EXPECT_EQ(gui_menu_font(), HFONT(0));
    EXPECT_EQ(gui_root_icon(), HANDLE(0));
    EXPECT_EQ(gui_wndproc_object(root), 0);
    // Asking again after the end makes a new window and ties it to object 1, so a caller need not
    // know whether a root exists.
    HWND again = gui_root_window();
    EXPECT_TRUE(again);
    EXPECT_EQ(gui_wndproc_object(again), 1);
}

TEST_F(GuiProcedureRows, TheMenuFontIsMadeAgainOnlyWhenTheSystemsChanges) {
    gui_root_window();
    WNDCLASSW wc{};
    wc.lpfnWndProc = font_listener;
    wc.lpszClassName = u"FontListener";
    RegisterClassW(&wc);
    // A top-level window of the same thread that belongs to no object, to show that the news goes
    // beyond the program's own windows.
    HWND listener = CreateWindowExW(0, u"FontListener", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    // Cleared after the listener is made, so the counts below cover the refreshes alone.
    font_messages.clear();
    EXPECT_FALSE(menu_font_refresh()) << "the same font stays";
    EXPECT_TRUE(font_messages.empty());
    LOGFONTW bigger{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof bigger, &bigger);
    // A negative lfHeight gives the character height, so subtracting 4 makes such a font larger:
    // -11 becomes -15.
    bigger.lfHeight -= 4;
    platform_set_menu_font(&bigger);
    HFONT before = gui_menu_font();
    // The message goes to the root, whose procedure compares the system's menu font with the one
    // held and makes a new one when they differ.
    SendMessageW(gui_root_window(), 0x001A /* WM_WININICHANGE */, 0, 0);
    EXPECT_NE(gui_menu_font(), before);
    LOGFONTW now{};
    GetObjectW(gui_menu_font(), sizeof now, &now);
    EXPECT_EQ(now.lfHeight, bigger.lfHeight);
    ASSERT_EQ(font_messages.size(), 1u) << "every window of the thread hears of it";
    EXPECT_EQ(font_messages[0], 1u);
    DestroyWindow(listener);
    // the system's font back, and the root's with it, for the tests after
    platform_set_menu_font(nullptr);
    SendMessageW(gui_root_window(), 0x001A /* WM_WININICHANGE */, 0, 0);
    GetObjectW(gui_menu_font(), sizeof now, &now);
    // bigger holds the original height less 4, so adding 4 gives the height the test began with.
    EXPECT_EQ(now.lfHeight, bigger.lfHeight + 4);
}

TEST_F(GuiProcedureRows, AMenuCharacterChoosesAPopupItemOrClosesForAChildsMnemonic) {
    int bar = made_with_command(GC_MENUBAR, form);
    int menu = made_with_command(GC_MENU, bar, u"&File");
    made_with_command(GC_MENUITEM, menu, u"&New");
    made_with_command(GC_MENUITEM, menu, u"&Open");
    int button = made_with_command(GC_BUTTON, form, u"&Go");
    (void)bar;
    // The Button inside the Group shows that the search for a mnemonic goes below the form's
    // direct children.
    int group = made_with_command(GC_GROUP, form, u"Box");
    made_with_command(GC_BUTTON, group, u"&Deep");
    HMENU popup = HMENU(gui_menu_handle(menu));
    HWND root = gui_root_window();
    HWND f = window(form);
    int edit = made_with_command(GC_EDIT, form);
    ASSERT_EQ(accelerator_set(f, edit, 'Q', 4), 1);   // Alt+Q, an accelerator of the form's
    // One message and its expected answer: the window asked, the character typed, the menu type
    // for the high word of wParam, and the result.
    struct row {
        HWND w;
        char16_t ch;
        unsigned type;
        LRESULT answer;
    };
    // An answer has the MNC_ code in its high word and, for MNC_EXECUTE, the item's position in
    // its low word. 'o' matches &Open, the second item, which gives MNC_EXECUTE << 16 | 1; the
    // match ignores case. With MF_POPUP the popup's items are searched whichever window is asked.
    // With type 0 the window's own controls and accelerators count, so the root answers 0 where
    // the form closes the menu.
    const row rows[] = {
        {root, u'o', MF_POPUP, LRESULT(MNC_EXECUTE) << 16 | 1},
        {f, u'N', MF_POPUP, LRESULT(MNC_EXECUTE) << 16 | 0},
        {f, u'x', MF_POPUP, 0},
        {f, u'g', 0, LRESULT(MNC_CLOSE) << 16},   // the form's Button
        {root, u'g', 0, 0},                        // not a child of the root
        {f, u'd', 0, LRESULT(MNC_CLOSE) << 16},   // a Button in the form's Group
        {root, u'd', 0, 0},
        {f, u'n', 0, 0},                           // a menu item's is no object's in the form
        {f, u'q', 0, LRESULT(MNC_CLOSE) << 16},   // the form's accelerator
        {root, u'q', 0, 0},
        {f, u'z', 0, 0},
    };
    // The same popup goes with every row, so the answers differ by window, character and type
    // alone.
    for (const row& r : rows)
        EXPECT_EQ(SendMessageW(r.w, WM_MENUCHAR, MAKEWPARAM(r.ch, r.type), LPARAM(popup)), r.answer) << char(r.ch);
}

TEST_F(GuiProcedureRows, NamesDroppedByMessageRaiseDropObjectsOfTheObjectUnderThePoint) {
    gui_drop_objects_post = record_drop;
    int list = pixel_object(CC_LIST, form, 10, 20, 50, 100);
    HWND l = window(list), f = window(form);
    // The point is 5 across and 7 down in the list's client area. It is turned into screen
    // coordinates because the block carries it that way.
    POINT at{5, 7};
    ClientToScreen(l, &at);
    // Each name ends with a null and the list with one more, which the string literal adds itself.
    HGLOBAL block = explorer_drop_block(u"alpha\0b\0", DRAG_KEY_COPY | DRAG_KEY_SHIFT, 0, at);
    ASSERT_TRUE(block);
    struct row {
        HWND w;
        int object;
        double y, x;
    };
    // The same screen point as the form sees it, worked out here because the form's answer is in
    // its own client coordinates.
    POINT on_form = at;
    ScreenToClient(f, &on_form);
    // y comes before x, so the point {5, 7} is expected as 7, 5 for the list. The root is given
    // the screen point unchanged.
    const row rows[] = {{l, list, 7, 5}, {f, form, double(on_form.y), double(on_form.x)},
                        {gui_root_window(), 1, double(at.y), double(at.x)}};
    for (const row& r : rows) {
        drops.clear();
        // The 7 returned by record_drop comes back as the result of the message. One block serves
        // all three sends, so the procedure must leave it to the sender, who frees it after the
        // loop.
        EXPECT_EQ(SendMessageW(r.w, GM_DROP_QUERY, WPARAM(r.w), LPARAM(block)), 7);
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].object, r.object);
        // Two names make a matrix of 2 rows by 5 columns, the longest name's length: "alpha", then
        // "b" with four blanks, 10 characters in all.
        EXPECT_EQ(drops[0].names, std::u16string(u"alphab    ", 10));
        EXPECT_EQ(drops[0].y, r.y);
        EXPECT_EQ(drops[0].x, r.x);
        EXPECT_EQ(drops[0].shift, 3) << "Shift and Ctrl";
    }
    GlobalFree(block);
    // a block without its end raises nothing
    HGLOBAL cut = GlobalAlloc(GHND, 41);
    // Cleared so that an empty list proves this send raised nothing. The answer 0, and not the
    // hook's 7, shows the same.
    drops.clear();
    EXPECT_EQ(SendMessageW(l, GM_DROP_QUERY, 0, LPARAM(cut)), 0);
    EXPECT_TRUE(drops.empty());
    GlobalFree(cut);
}

TEST_F(GuiProcedureRows, AControlMovesQuietlyToTheRectangleItIsGiven) {
    int edit = pixel_object(GC_EDIT, form, 10, 10, 20, 80);
    HWND e = window(edit);
    // Making the Edit may itself raise Configure, so the queue is run and the record cleared
    // before the move.
    pump();
    raised.clear();
    // Left, top, right and bottom in the form's client coordinates: 130 - 30 gives the width of
    // 100 checked below.
    RECT to{30, 40, 130, 64};
    EXPECT_EQ(SendMessageW(e, GM_MOVE_TO_RECT, 0, LPARAM(&to)), 0);
    RECT now;
    // GetWindowRect answers in screen coordinates, so the corner is taken back to the form's
    // client area before it is compared.
    GetWindowRect(e, &now);
    POINT tl{now.left, now.top};
    ScreenToClient(window(form), &tl);
    EXPECT_EQ(tl.x, 30);
    EXPECT_EQ(tl.y, 40);
    EXPECT_EQ(now.right - now.left, 100);
    EXPECT_FALSE(raised_event(edit, WE_CONFIGURE)) << "no Configure for the program's own move";
}

TEST_F(GuiProcedureRows, ChangedColoursReachTreeListAndRichEditControls) {
    int tree = pixel_object(CC_TREEVIEW, form, 10, 10, 80, 80);
    int view = pixel_object(CC_LISTVIEW, form, 10, 100, 80, 80);
    int rich = pixel_object(CC_RICHEDIT, form, 10, 200, 80, 80);
    // BCol 255 0 0 and FCol 0 0 255, as ⎕WS stores them
    auto rgb = [](double r, double g, double b) {
        pocket* p = pocket_alloc(ET_FLOAT64, 1, 3);
        double* d = static_cast<double*>(pocket_data(p));
        d[0] = r, d[1] = g, d[2] = b;
        return p;
    };
    // Both colours are stored, but the sync is asked for BCol alone: the text colours checked
    // below show that one sync brings both to the control.
    for (int n : {tree, view, rich}) {
        give(n, PX_BCOL, rgb(255, 0, 0));
        give(n, PX_FCOL, rgb(0, 0, 255));
        gui_window_sync(n, PX_BCOL);
    }
    EXPECT_EQ(SendMessageW(window(tree), TVM_GETBKCOLOR, 0, 0), LRESULT(RGB(255, 0, 0)));
    EXPECT_EQ(SendMessageW(window(tree), TVM_GETTEXTCOLOR, 0, 0), LRESULT(RGB(0, 0, 255)));
    EXPECT_EQ(SendMessageW(window(view), LVM_GETBKCOLOR, 0, 0), LRESULT(RGB(255, 0, 0)));
    // A ListView paints behind its text with a colour of its own, so BCol has to reach that as
    // well as the background.
    EXPECT_EQ(SendMessageW(window(view), LVM_GETTEXTBKCOLOR, 0, 0), LRESULT(RGB(255, 0, 0)));
    EXPECT_EQ(SendMessageW(window(view), LVM_GETTEXTCOLOR, 0, 0), LRESULT(RGB(0, 0, 255)));
    // the rich edit's background answers as the one it had
    EXPECT_EQ(SendMessageW(window(rich), EM_SETBKGNDCOLOR, 1, 0), LRESULT(RGB(255, 0, 0)));
    // a foreground change alone leaves a rich edit's background
    SendMessageW(window(rich), EM_SETBKGNDCOLOR, 0, LPARAM(RGB(1, 2, 3)));
    // Reading the rich edit's colour replaces it, so the test first set a colour of its own,
    // different from the stored BCol. Had this sync applied BCol too, the answer below would be
    // RGB(255, 0, 0).
    gui_window_sync(rich, PX_FCOL);
    EXPECT_EQ(SendMessageW(window(rich), EM_SETBKGNDCOLOR, 1, 0), LRESULT(RGB(1, 2, 3)));
}

TEST_F(GuiProcedureRows, ATrackBarIsRefittedAndBackWithoutConfigure) {
    int track = pixel_object(CC_TRACKBAR, form, 10, 10, 30, 120);
    HWND t = window(track);
    pump();
    raised.clear();
    RECT before, dirty;
    GetWindowRect(t, &before);
    // Painting now empties the update region, so whatever GetUpdateRect finds after the message
    // was caused by the message.
    UpdateWindow(t);
    ASSERT_FALSE(GetUpdateRect(t, &dirty, 0));
    EXPECT_EQ(SendMessageW(t, GM_COLOURS_CHANGED, 2, 0), 0);
    EXPECT_TRUE(GetUpdateRect(t, &dirty, 0)) << "the size change repaints it";
    // The size is changed and then put back, so the height is the same before and after, and the
    // update region is the only trace.
    RECT after;
    GetWindowRect(t, &after);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_FALSE(raised_event(track, WE_CONFIGURE));
}

TEST_F(GuiProcedureRows, AComboExSelectsTheItemItsEditTextNames) {
    // a ComboEx with an edit of its own
    int c = gui_new_record(CC_COMBOEX, form, nullptr);
    give(c, PX_COORD, gui_text_value(u"Pixel"));
    give(c, PX_SIZE, window_test_support::pair(24, 120));
    // The style is stored before the window is made, so the control is created with its edit.
    gui_other_store(c, 20 /* Style */, gui_text_value(u"DropEdit"));
    gui_window_make(c);
    HWND w = window(c);
    ASSERT_TRUE(w);
    const char16_t* texts[] = {u"one", u"two", u"three"};
    // Each item goes in at the position of its text in the array, so "two" has index 1 and "three"
    // index 2 in the checks below.
    for (int i = 0; i < 3; i++) {
        COMBOBOXEXITEMW it{};
        it.mask = CBEIF_TEXT;
        it.iItem = i;
        it.pszText = const_cast<char16_t*>(texts[i]);
        SendMessageW(w, CBEM_INSERTITEMW, 0, LPARAM(&it));
    }
    // Changes the edit's text alone; the selection moves only when the control is told to follow.
    SetWindowTextW(w, u"two");
    EXPECT_EQ(SendMessageW(w, GM_COMBOEX_FOLLOW_EDIT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(w, CB_GETCURSEL, 0, 0), 1);
    SetWindowTextW(w, u"none");
    SendMessageW(w, GM_COMBOEX_FOLLOW_EDIT, 0, 0);
    EXPECT_EQ(SendMessageW(w, CB_GETCURSEL, 0, 0), 1) << "no item of that text: the selection stays";
    // the list closing up asks for it: the program's open list is forgotten
    SendMessageW(w, SHOW_DROPDOWN, 1, 0);
    SetWindowTextW(w, u"three");
    // The close-up is played by the notification a combo sends its parent: the control's number in
    // the low word of wParam, CBN_CLOSEUP in the high word.
    SendMessageW(window(form), WM_COMMAND, MAKEWPARAM(c, CBN_CLOSEUP), LPARAM(w));
    // The open list is already forgotten when the send returns. The selection and the event are
    // checked after the pump, so work that is posted counts as well.
    EXPECT_EQ(gui_dropped_combo, HWND(0));
    pump();
    EXPECT_EQ(SendMessageW(w, CB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(raised_event(c, CLOSE_UP));
}

TEST_F(GuiProcedureRows, TheContextMenuReplayReachesTheControlWithoutRaisingTheEventAgain) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = forwarding_base;
    wc.lpszClassName = u"ForwardingBase";
    RegisterClassW(&wc);
    HWND c = CreateWindowExW(0, u"ForwardingBase", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, window(form), 0, 0,
                             nullptr);
    int object = gui_new_record(CC_LIST, form, nullptr);
    // The tie is made before the window procedure is changed, so that gui_control_wndproc finds
    // the object and its base procedure from the first message on.
    gui_wndproc_tie(c, object, CC_LIST, forwarding_base);
    SetWindowLongPtrW(c, GWLP_WNDPROC, intptr_t(gui_control_wndproc));
    base_seen.clear();
    raised.clear();
    SendMessageW(c, GM_CONTEXT_REPLAY, WPARAM(c), MAKELPARAM(60, 70));
    ASSERT_FALSE(base_seen.empty());
    // The replay reaches the base procedure as an ordinary WM_CONTEXTMENU, which forwarding_base
    // then sends up to the form.
    EXPECT_EQ(base_seen[0], unsigned(WM_CONTEXTMENU));
    EXPECT_TRUE(raised.empty()) << "the form the base hands it to raises nothing";
    // without the replay the form raises its ContextMenu
    SendMessageW(window(form), WM_CONTEXTMENU, WPARAM(c), MAKELPARAM(60, 70));
    // The same message sent to the form directly does raise an event, so the silence above is due
    // to the replay and not to a form that ignores the message.
    EXPECT_FALSE(raised.empty());
    // The test created this window itself, so it takes it down itself.
    DestroyWindow(c);
}

TEST_F(GuiProcedureRows, AFormIsDraggedByItsIconAndAPressElsewhereClosesTheListTheProgramOpened) {
    HWND f = window(form);
    // wParam 1 is ICON_BIG. The form may have no big icon, so the two handles are compared only
    // when there is one.
    HICON big = HICON(SendMessageW(f, WM_GETICON, 1, 0));
    LRESULT icon = SendMessageW(f, 0x0037 /* WM_QUERYDRAGICON */, 0, 0);
    EXPECT_NE(icon, 0);
    if (big) EXPECT_EQ(icon, LRESULT(big));
    int combo = pixel_object(CC_COMBO, form, 10, 10, 24, 100);
    HWND cw = window(combo);
    SendMessageW(cw, 2214, 1, 0);
    // The list must be open here, or the check after the press would pass without anything having
    // been closed.
    ASSERT_NE(SendMessageW(cw, CB_GETDROPPEDSTATE, 0, 0), 0);
    // A press on the form's frame, outside the combo, is enough to close the list and clear
    // gui_dropped_combo.
    SendMessageW(f, 0x00A4 /* WM_NCRBUTTONDOWN */, 0, 0);
    EXPECT_EQ(SendMessageW(cw, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(gui_dropped_combo, HWND(0));
    // a list the user opened is the user's
    SendMessageW(cw, CB_SHOWDROPDOWN, 1, 0);
    SendMessageW(f, 0x00A7 /* WM_NCMBUTTONDOWN */, 0, 0);
    EXPECT_NE(SendMessageW(cw, CB_GETDROPPEDSTATE, 0, 0), 0);
}

TEST_F(GuiProcedureRows, AMnemonicMessagePressesAControlElseChoosesAMenuBarCommand) {
    int button = pixel_object(GC_BUTTON, form, 10, 10, 24, 80);
    // Storing the caption changes only the record; the sync carries it to the window.
    give(button, PX_CAPTION, gui_text_value(u"&Go"));
    gui_window_sync(button, PX_CAPTION);
    HWND f = window(form);
    HMENU bar = CreateMenu();
    // A plain command in the bar, without a popup, so its mnemonic leads straight to a WM_COMMAND
    // with the number 77.
    AppendMenuW(bar, MF_STRING, 77, u"&Help");
    SetMenu(f, bar);
    pump();
    raised.clear();
    // The answer is 1 both when a control is pressed and when nothing matches, as for 'z' below,
    // and 0 when the menu bar's command is chosen. The raised event is what proves the press.
    EXPECT_EQ(SendMessageW(f, GM_MNEMONIC, u'g', 0), 1);
    pump();
    EXPECT_TRUE(raised_event(button, WE_SELECT));
    EXPECT_EQ(SendMessageW(f, GM_MNEMONIC, u'h', 0), 0) << "the menu bar's item";
    MSG m;
    bool command = false;
    // The queue is read by hand and nothing is dispatched, because pump() would use up the command
    // before the test could see it.
    while (PeekMessageW(&m, f, 0, 0, PM_REMOVE))
        if (m.message == WM_COMMAND && (m.wParam & 0xFFFF) == 77) command = true;
    EXPECT_TRUE(command);
    EXPECT_EQ(SendMessageW(f, GM_MNEMONIC, u'z', 0), 1);
}

// The form's procedure records the mnemonic messages it is sent.
std::vector<WPARAM> mnemonics;
// The procedure that the listener replaces. It must be set before the listener goes in, since
// every message is passed on through it.
WNDPROC form_procedure = nullptr;
LRESULT mnemonic_listener(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == GM_MNEMONIC) mnemonics.push_back(wp);
    return CallWindowProcW(form_procedure, w, msg, wp, lp);
}

TEST_F(GuiProcedureRows, AKeyMenuWithoutAMenuBarComesAsAMnemonicUpperCased) {
    int button = pixel_object(GC_BUTTON, form, 10, 10, 24, 80);
    give(button, PX_CAPTION, gui_text_value(u"&Go"));
    gui_window_sync(button, PX_CAPTION);
    HWND f = window(form);
    form_procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(f, GWLP_WNDPROC));
    SetWindowLongPtrW(f, GWLP_WNDPROC, intptr_t(mnemonic_listener));
    mnemonics.clear();
    pump();
    raised.clear();
    // The character goes in as 'g' and is recorded as 'G'. The form has no menu bar, so the key
    // falls to the mnemonic search and presses the Button.
    SendMessageW(f, WM_SYSCOMMAND, SC_KEYMENU, u'g');
    SendMessageW(f, WM_SYSCOMMAND, SC_KEYMENU, u' ');   // the blank is the system menu's
    pump();
    // Exactly one entry: the blank was not turned into a mnemonic message.
    EXPECT_EQ(mnemonics, std::vector<WPARAM>{WPARAM(u'G')});
    EXPECT_TRUE(raised_event(button, WE_SELECT));
    // The form's own procedure goes back before TearDown destroys the window.
    SetWindowLongPtrW(f, GWLP_WNDPROC, intptr_t(form_procedure));
}

TEST_F(GuiProcedureRows, AnMDIClientLosesItsBarsForAMaximisedChildAndAFrameTakesItsMenusThroughIt) {
    int client = pixel_object(CC_MDICLIENT, form, 0, 0, 200, 300);
    HWND cw = window(client);
    ASSERT_TRUE(cw);
    // ShowScrollBar sets the style bits; the ASSERT makes sure there are bars to lose.
    ShowScrollBar(cw, SB_BOTH, 1);
    ASSERT_TRUE(GetWindowLongPtrW(cw, GWL_STYLE) & WS_VSCROLL);
    // No child is named in wParam, and the client must still give up both bars.
    SendMessageW(cw, WM_MDIMAXIMIZE, 0, 0);
    EXPECT_FALSE(GetWindowLongPtrW(cw, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
    HMENU frame_menu = CreateMenu();
    AppendMenuW(frame_menu, MF_STRING, 5, u"&Window");
    // The message goes to the frame, not to the client. The frame passes the menu on, and it ends
    // up as the frame's own.
    EXPECT_EQ(SendMessageW(window(form), GM_MDI_MENUS, WPARAM(frame_menu), 0), 0);
    EXPECT_EQ(GetMenu(window(form)), frame_menu);
}

TEST_F(GuiProcedureRows, ARightAlignedOneLineEditKeepsItsTextOneLineHighAndItsCaretInSight) {
    struct row {
        const char16_t* justify;
        const char16_t* style;
        bool fitted;
    };
    // An Edit is fitted only when it is right-aligned and has one line; each of the other two rows
    // lacks one of these.
    const row rows[] = {{u"Right", nullptr, true}, {u"Left", nullptr, false}, {u"Right", u"Multi", false}};
    for (const row& r : rows) {
        int n = gui_new_record(GC_EDIT, form, nullptr);
        give(n, PX_COORD, gui_text_value(u"Pixel"));
        give(n, PX_POSN, window_test_support::pair(10, 10));
        give(n, PX_SIZE, window_test_support::pair(40, 80));
        // Justify is kept among the other properties, under a number looked up by name. It and
        // Style are stored before the window is made.
        gui_other_store(n, gui_property_id(u"Justify"), gui_text_value(r.justify));
        if (r.style) give(n, PX_STYLE, gui_text_value(r.style));
        gui_window_make(n);
        HWND e = window(n);
        ASSERT_TRUE(e);
        // The font decides how high one line is, so the rectangle is fitted when the font is set.
        SendMessageW(e, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
        RECT f, c;
        SendMessageW(e, EM_GETRECT, 0, LPARAM(&f));
        GetClientRect(e, &c);
        // A fitted rectangle starts 1024 pixels left of the client area and one pixel down. One
        // that is not fitted still reaches the bottom of the client area.
        EXPECT_EQ(f.left == -1024 && f.top == 1, r.fitted) << int(&r - rows);
        if (!r.fitted) EXPECT_EQ(f.bottom, c.bottom);
        if (r.fitted) {
            // a key replayed with the caret out of sight moves the rectangle towards it
            SetWindowTextW(e, u"a text much wider than the edit that shows it");
            // The caret goes to the start of a right-aligned text wider than the Edit, which lies
            // beyond the left edge.
            SendMessageW(e, EM_SETSEL, 0, 0);
            // Shift does not move the caret, so any change in the rectangle comes from the
            // replay's own handling.
            SendMessageW(e, GM_KEYDOWN, VK_SHIFT, 0);
            RECT moved;
            SendMessageW(e, EM_GETRECT, 0, LPARAM(&moved));
            // The rectangle moves right by a quarter of its width. With a right edge at 76, for
            // example, the width is 1100 and the left edge goes from -1024 to -749.
            EXPECT_EQ(moved.left, f.left + (f.right - f.left) / 4);
        }
        // Each Edit is dropped before the next round, so the rows do not affect one another.
        gui_drop_record(n);
    }
}

namespace {
WNDPROC spied_base = nullptr;
std::vector<std::pair<WPARAM, LPARAM>> margins_asked;
// Notes requests to set margins and passes every message on, so the control behaves as it would
// without the spy.
LRESULT margins_spy(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == EM_SETMARGINS) margins_asked.push_back({wp, lp});
    return CallWindowProcW(spied_base, w, msg, wp, lp);
}
}  // namespace

// The one-line rectangle follows a new size as it follows a new font; such an
// Edit, and a Combo, answer WM_NCCALCSIZE themselves; any other Edit takes
// its margins from a new font.
TEST_F(GuiProcedureRows, TheOneLineRectangleFollowsTheSizeAndOtherEditsTakeTheirMarginsFromTheFont) {
    auto edit = [&](const char16_t* justify) {
        int n = gui_new_record(GC_EDIT, form, nullptr);
        give(n, PX_COORD, gui_text_value(u"Pixel"));
        give(n, PX_POSN, window_test_support::pair(10, 10));
        give(n, PX_SIZE, window_test_support::pair(40, 80));
        gui_other_store(n, gui_property_id(u"Justify"), gui_text_value(justify));
        gui_window_make(n);
        return n;
    };
    int right = edit(u"Right"), left = edit(u"Left");
    HWND e = window(right);
    ASSERT_TRUE(e && window(left));
    SendMessageW(e, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
    RECT before, after, was, c;
    SendMessageW(e, EM_GETRECT, 0, LPARAM(&before));
    GetClientRect(e, &was);
    // The window grows from 80 by 40 to 160 by 60: the rectangle must take up the new width but
    // not the new height.
    MoveWindow(e, 10, 10, 160, 60, 1);
    SendMessageW(e, EM_GETRECT, 0, LPARAM(&after));
    GetClientRect(e, &c);
    // Growth is compared with growth, so borders, and the offset at which the rectangle starts,
    // cancel out.
    EXPECT_EQ(after.right - before.right, c.right - was.right) << "refitted to the wider window";
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top) << "still one line high";

    // WM_NCCALCSIZE: the one-line Edit keeps all but its one-pixel border, a Combo all
    struct row {
        int object;
        bool border;
        RECT want;
    };
    int combo = pixel_object(CC_COMBO, form, 60, 10, 30, 80);
    // The Edit is given the border style first, so there is a border to take off.
    SetWindowLongPtrW(e, GWL_STYLE, GetWindowLongPtrW(e, GWL_STYLE) | WS_BORDER);
    // For a window of 100 by 30 the Edit's client area is 1, 1, 99, 29: one pixel less on each
    // side. The Combo's is the whole rectangle.
    const row rows[] = {{right, true, {1, 1, 99, 29}}, {combo, false, {0, 0, 100, 30}}};
    for (const row& r : rows) {
        RECT rc{0, 0, 100, 30};
        // With wParam 0 the lParam is a single RECT: the window's rectangle going in, the client
        // area coming out.
        EXPECT_EQ(SendMessageW(window(r.object), WM_NCCALCSIZE, 0, LPARAM(&rc)), 0);
        EXPECT_EQ(std::vector<long>({rc.left, rc.top, rc.right, rc.bottom}),
                  std::vector<long>({r.want.left, r.want.top, r.want.right, r.want.bottom}))
            << r.object;
    }

    // another Edit: both margins from the font's own
    wndproc_tie* t = wndproc_tie_of(window(left));
    ASSERT_TRUE(t);
    // A tie without a base procedure stands for DefWindowProcW, so the spy always has something to
    // call. It goes in as the tie's base, where it sees what the control's procedure itself sends
    // down.
    spied_base = t->base ? t->base : DefWindowProcW;
    t->base = margins_spy;
    margins_asked.clear();
    SendMessageW(window(left), WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
    SendMessageW(e, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
    // One request for both margins at once, with the widths left to the font.
    std::vector<std::pair<WPARAM, LPARAM>> want{{EC_LEFTMARGIN | EC_RIGHTMARGIN, EC_USEFONTINFO}};
    EXPECT_EQ(margins_asked, want);
    // The tie is looked up again instead of trusting the earlier pointer, and a base that was null
    // becomes null again.
    if ((t = wndproc_tie_of(window(left)))) t->base = spied_base == DefWindowProcW ? nullptr : spied_base;
}

}  // namespace gui_procedure_rows_test

namespace gui_procedure_rows_test {

// The end of a modal state: the form counts as visible again, keeps the
// modal word it was handed, and the windows the state disabled take input.
TEST_F(GuiProcedureRows, AModalEndShowsTheFormTakesItsModalWordAndEnablesWhatTheStateDisabled) {
    int button = pixel_object(GC_BUTTON, form, 10, 10, 24, 80);
    HWND f = window(form), b = window(button);
    // The stored Visible is 0 at the start, so the 1 read below must have been written by the
    // message.
    give(form, PX_VISIBLE, int_scalar_from_i64(0));
    // Both windows are disabled by hand, as a modal state would leave them, so one message has to
    // enable the form and its child.
    EnableWindow(b, false);
    EnableWindow(f, false);
    // With every bit set the kept word shows the mask: 0xFFFF comes out as 0x7FFF. The message
    // takes the address of the word, not its value.
    uint16_t word = 0xFFFF;
    EXPECT_EQ(SendMessageW(f, GM_MODAL_END, WPARAM(&word), 0), 0);
    bool ok = false;
    EXPECT_EQ(gui_int_of(gui_value(form, REC_PROPS + PX_VISIBLE), &ok), 1);
    EXPECT_EQ(wndproc_tie_of(f)->modal_word, 0x7FFF) << "the low 15 bits";
    EXPECT_TRUE(IsWindowEnabled(f));
    EXPECT_TRUE(IsWindowEnabled(b));
    // without a word the modal word stays
    EXPECT_EQ(SendMessageW(f, GM_MODAL_END, 0, 0), 0);
    EXPECT_EQ(wndproc_tie_of(f)->modal_word, 0x7FFF);
}

}  // namespace gui_procedure_rows_test

namespace gui_procedure_rows_test {

namespace {

std::vector<int> dockers;   // the objects the stand-in engine has as dockers
std::vector<std::pair<uint32_t, uint32_t>> flag_calls;   // flags, mask
// A code above 0 adds the key, without duplicates; any other code just asks. The answer is whether
// the key is a docker after the call: for an unknown key, code 1 gives true and code 0 gives
// false. Nothing is removed, so the test empties the list first.
bool stand_in_docker_set(HWND, int32_t key, int code) {
    bool was = std::find(dockers.begin(), dockers.end(), key) != dockers.end();
    if (code > 0 && !was) dockers.push_back(key);
    return was || code > 0;
}
// Notes the flags and mask in call order and reports success.
bool stand_in_docker_flags(int32_t, uint32_t flags, uint32_t mask) {
    flag_calls.push_back({flags, mask});
    return true;
}

}  // namespace

// A dockable object's window gets its caption bar as it is made: a form's
// with its buttons, a bar's hidden; the floating place of a
// docker is kept with the object and is where it floats out to.
TEST_F(GuiProcedureRows, ADockersCaptionBarAndFloatingPlaceAreTheObjectsOwn) {
    // The whole table is copied, so one assignment at the end undoes the three changes below.
    dock_engine_table saved_engine = dock_engine;
    dock_engine.docker_set = stand_in_docker_set;
    dock_engine.docker_flags = stand_in_docker_flags;
    dock_engine.host_set = nullptr;
    dockers.clear();
    flag_calls.clear();
    // Makes an object of the given class that may dock. Dockable has to be stored before the
    // window is made, because the caption bar is set up during the making.
    auto dockable = [](int cls, int parent) {
        int n = gui_new_record(cls, parent, nullptr);
        give(n, PX_COORD, gui_text_value(u"Pixel"));
        give(n, PX_POSN, window_test_support::pair(120, 140));
        give(n, PX_SIZE, window_test_support::pair(200, 300));
        gui_other_store(n, 376, gui_text_value(u"Always"));   // Dockable
        gui_window_make(n);
        return n;
    };
    int top = dockable(GC_FORM, 1);
    int bar = dockable(36, form);   // a ToolBar
    // Two calls, in the order the objects were made: first the form's, then the bar's. The form's
    // flags are 24702 and its mask is 24694, the same bits without the one of value 8; the bar's
    // flags and mask are equal.
    std::vector<std::pair<uint32_t, uint32_t>> want{{24702, 24702 & ~8u}, {0x100200, 0x100200}};
    EXPECT_EQ(flag_calls, want);
    // not a docker: no caption bar
    EXPECT_EQ(SendMessageW(window(form), GM_DOCK_CAPTION, 0, 0), 0);
    EXPECT_EQ(SendMessageW(window(form), GM_DOCK_FLOAT_KEEPS, 0, 0), 0) << "the engine keeps a plain form's";

    HWND w = window(top);
    RECT r{};
    // Nothing has been kept for this object yet, but the message still answers 1 and fills in a
    // rectangle.
    EXPECT_EQ(SendMessageW(w, GM_DOCK_FLOAT_RECT, 0, LPARAM(&r)), 1);
    EXPECT_EQ(r.left, 100) << "the default before any is kept";
    EXPECT_EQ(r.bottom, 500);
    SetWindowPos(w, 0, 30, 40, 250, 150, SWP_NOZORDER | SWP_NOACTIVATE);
    // Keeps the window's present place. Position 30, 40 with size 250 by 150 gives right 280 and
    // bottom 190 when it is read back.
    EXPECT_EQ(SendMessageW(w, GM_DOCK_SAVE_STATE, 0, 0), 0);
    EXPECT_EQ(SendMessageW(w, GM_DOCK_FLOAT_RECT, 0, LPARAM(&r)), 1);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right, 280);
    EXPECT_EQ(r.bottom, 190);
    SetWindowPos(w, 0, 10, 20, 100, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    // The answer 1 is not the only effect: the call also keeps the new place, so the rectangle
    // read next starts at 10 and ends at 110.
    EXPECT_EQ(SendMessageW(w, GM_DOCK_FLOAT_KEEPS, 0, 0), 1) << "the engine stores nothing";
    SendMessageW(w, GM_DOCK_FLOAT_RECT, 0, LPARAM(&r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 110);
    (void)bar;
    dock_engine = saved_engine;
}

}  // namespace gui_procedure_rows_test
