// The form procedure's rows of the window's frame and life: the system
// menu trimmed and greyed by the object's flags, the hit test of bars, a
// bar handing on the focus, the keyboard cues reset when a form shows, a
// quiet placement at a rectangle, and hosted controls told of fonts,
// colours and clicks.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../../gui/gui_class_hooks.h"
#include "../../gui/geometry.h"
#include "../../gui/dock_state.h"
#include "../../gui/gui_docking.h"
#include "../../gui/gui_model.h"
#include "../../gui/session_object.h"
#include "../../gui/wndproc.h"
#include "../../gui/wndproc_internal.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/windows/menu.h"
#include "../../platform/windows/window_extras.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace gui_wndproc_form_frame_test {

using window_test_support::give;
using window_test_support::pair;
using window_test_support::pixel_object;
using window_test_support::pump;

namespace {

constexpr int TOOLBAR = 36, STATUSBAR = 37;

std::vector<std::pair<int, int>> raised;   // object, event
int capture(const gui_raised_event& e) {
    raised.push_back({e.object, e.event});
    return 0;
}

std::vector<std::pair<unsigned, WPARAM>> base_seen;
LRESULT recording_base(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    base_seen.push_back({msg, wp});
    return DefWindowProcW(w, msg, wp, lp);
}

struct FormFrameRows : window_test_support::gui_test {
    int (*saved)(const gui_raised_event&) = nullptr;
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        form = pixel_object(GC_FORM, 1, 50, 50, 300, 400);
        pump();
        saved = gui_raise_event;
        gui_raise_event = capture;
        raised.clear();
        base_seen.clear();
    }
    void TearDown() override {
        gui_raise_event = saved;
        gui_windows_reset();
    }
    HWND window(int n) { return HWND(gui_window_handle(n)); }
    // A window of the form procedure standing for object n of class cls.
    HWND stand_in(int n, int cls, HWND parent, int x, int y, int cx, int cy) {
        // registered again when an earlier case's reset took the class away
        WNDCLASSW wc{};
        if (!GetClassInfoW(0, u"FrameRowsStandIn", &wc)) {
            wc = {};
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"FrameRowsStandIn";
            RegisterClassW(&wc);
        }
        HWND w = CreateWindowExW(0, u"FrameRowsStandIn", u"", WS_CHILD | WS_VISIBLE, x, y, cx, cy, parent, 0, 0, nullptr);
        gui_wndproc_tie(w, n, cls, recording_base);
        SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(gui_form_wndproc));
        return w;
    }
};

void other(int n, const char16_t* name, int64_t v) { gui_other_store(n, gui_property_id(name), int_scalar_from_i64(v)); }

std::vector<unsigned> menu_ids(HMENU m) {
    std::vector<unsigned> out;
    for (int i = 0, count = GetMenuItemCount(m); i < count; i++) out.push_back(GetMenuItemID(m, i));
    return out;
}

}  // namespace

// A form framed as a dialog keeps in its system menu only the commands its
// buttons, Moveable and Sizeable allow, and loses the separator when most
// went; any other border keeps the whole menu.
TEST_F(FormFrameRows, ADialogFramedFormsSystemMenuKeepsWhatItsButtonsAndFlagsAllow) {
    struct row {
        int border, min, max, moveable, sizeable;
        std::vector<unsigned> kept;
    };
    const unsigned SEP = 0;
    const std::vector<row> cases = {
        {2, 1, 1, 1, 1, {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SEP, SC_CLOSE}},
        {2, 0, 1, 1, 1, {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MAXIMIZE, SEP, SC_CLOSE}},
        {2, 1, 0, 1, 1, {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SEP, SC_CLOSE}},
        {2, 0, 0, 1, 1, {SC_MOVE, SC_SIZE, SEP, SC_CLOSE}},   // three went: the separator stays
        {2, 0, 0, 1, 0, {SC_MOVE, SC_CLOSE}},
        {2, 0, 0, 0, 0, {SC_CLOSE}},
        {0, 0, 0, 0, 0, {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SEP, SC_CLOSE}},
    };
    for (const row& c : cases) {
        int n = gui_new_record(GC_FORM, 1, nullptr);
        give(n, PX_COORD, gui_text_value(u"Pixel"));
        give(n, PX_POSN, pair(10, 10));
        give(n, PX_SIZE, pair(100, 200));
        give(n, PX_BORDER, int_scalar_from_i64(c.border));
        give(n, PX_MOVEABLE, int_scalar_from_i64(c.moveable));
        give(n, PX_SIZEABLE, int_scalar_from_i64(c.sizeable));
        other(n, u"MinButton", c.min);
        other(n, u"MaxButton", c.max);
        gui_window_make(n);
        ASSERT_NE(window(n), HWND(0));
        EXPECT_EQ(menu_ids(GetSystemMenu(window(n), 0)), c.kept)
            << "Border " << c.border << " MinButton " << c.min << " MaxButton " << c.max << " Moveable " << c.moveable
            << " Sizeable " << c.sizeable;
    }
}

// Opening a window object's system menu greys the commands its flags
// forbid; a dialog or tool frame leaves them, and other menus are not touched.
TEST_F(FormFrameRows, TheSystemMenuGreysTheCommandsTheFlagsForbid) {
    HWND f = window(form);
    give(form, PX_MOVEABLE, int_scalar_from_i64(0));
    other(form, u"MinButton", 0);
    HMENU m = GetSystemMenu(f, 0);
    auto greyed = [&](unsigned id) { return (GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    SendMessageW(f, WM_INITMENUPOPUP, WPARAM(m), MAKELPARAM(0, 0));
    EXPECT_FALSE(greyed(SC_MOVE)) << "not opened as the system menu";
    SendMessageW(f, WM_INITMENUPOPUP, WPARAM(m), MAKELPARAM(0, 1));
    EXPECT_TRUE(greyed(SC_MOVE));
    EXPECT_TRUE(greyed(SC_MINIMIZE));
    EXPECT_FALSE(greyed(SC_MAXIMIZE));
    EXPECT_FALSE(greyed(SC_SIZE));
    // made Moveable again, it is enabled again
    give(form, PX_MOVEABLE, int_scalar_from_i64(1));
    SendMessageW(f, WM_INITMENUPOPUP, WPARAM(m), MAKELPARAM(0, 1));
    EXPECT_FALSE(greyed(SC_MOVE));
    give(form, PX_MOVEABLE, int_scalar_from_i64(0));
    give(form, PX_BORDER, int_scalar_from_i64(3));
    SendMessageW(f, WM_INITMENUPOPUP, WPARAM(m), MAKELPARAM(0, 1));
    EXPECT_FALSE(greyed(SC_MOVE)) << "a tool frame keeps its menu as it is";
}

// A Session's ToolBar at the top is sized by its bottom 4 pixels and its
// StatusBar at the bottom by its top 4; other bars are dragged by their body
// only when Moveable.
TEST_F(FormFrameRows, BarsAnswerTheHitTestByTheirPlaceAndMoveable) {
    int session = gui_new_record(GC_SESSION, 1, nullptr);
    int top = gui_new_record(TOOLBAR, session, nullptr), bottom = gui_new_record(STATUSBAR, session, nullptr);
    HWND f = window(form);
    HWND t = stand_in(top, TOOLBAR, f, 0, 0, 400, 30), s = stand_in(bottom, STATUSBAR, f, 0, 250, 400, 20);
    RECT tr, sr;
    GetWindowRect(t, &tr);
    GetWindowRect(s, &sr);
    auto hit = [](HWND w, int x, int y) { return SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
    EXPECT_EQ(hit(t, tr.left + 10, tr.bottom - 2), HTBOTTOM);
    EXPECT_EQ(hit(t, tr.left + 10, tr.bottom - 10), HTCLIENT);
    EXPECT_EQ(hit(s, sr.left + 10, sr.top + 1), HTTOP);
    EXPECT_EQ(hit(s, sr.left + 10, sr.top + 10), HTCLIENT);
    // not Sizeable: no edge to size it by
    give(top, PX_SIZEABLE, int_scalar_from_i64(0));
    EXPECT_EQ(hit(t, tr.left + 10, tr.bottom - 2), HTCLIENT);
    // a bar of a form is dragged when Moveable
    int bar = pixel_object(TOOLBAR, form, 40, 0, 30, 400);
    HWND b = window(bar);
    RECT br;
    GetWindowRect(b, &br);
    EXPECT_EQ(hit(b, br.left + 5, br.top + 5), HTCLIENT);
    give(bar, PX_MOVEABLE, int_scalar_from_i64(1));
    EXPECT_EQ(hit(b, br.left + 5, br.top + 5), HTCAPTION);
}

// A bar keeps no focus: its form takes it.
TEST_F(FormFrameRows, ABarHandsTheFocusToItsParent) {
    int bar = pixel_object(TOOLBAR, form, 0, 0, 30, 400);
    SetFocus(window(form));
    pump();
    SetFocus(window(bar));
    pump();
    EXPECT_EQ(GetFocus(), window(form));
}

// Shown, a form starts with hidden focus and mnemonic cues.
TEST_F(FormFrameRows, AWindowBeingShownHasItsKeyboardCuesSetUpAgain) {
    HWND w = stand_in(gui_new_record(GC_SUBFORM, form, nullptr), GC_SUBFORM, window(form), 10, 10, 50, 50);
    ShowWindow(w, SW_HIDE);
    pump();
    base_seen.clear();
    SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    pump();
    constexpr unsigned CHANGE_UI_STATE = 0x0127;
    int seen = 0;
    for (auto& [msg, wp] : base_seen)
        if (msg == CHANGE_UI_STATE) {
            seen++;
            EXPECT_EQ(wp, WPARAM(3 | (3 << 16))) << "initialised, focus and accelerators hidden";
        }
    EXPECT_EQ(seen, 1);
}

// The program places a form at a rectangle without Configure.
TEST_F(FormFrameRows, AFormHandedARectangleMovesThereQuietly) {
    HWND f = window(form);
    RECT r{20, 30, 320, 230};
    EXPECT_EQ(SendMessageW(f, GM_MOVE_TO_RECT, 0, LPARAM(&r)), 0);
    RECT now;
    GetWindowRect(f, &now);
    EXPECT_EQ(now.left, 20);
    EXPECT_EQ(now.top, 30);
    EXPECT_EQ(now.right - now.left, 300);
    for (auto& e : raised) EXPECT_NE(e.second, WE_CONFIGURE);
}

// A Group's new caption is drawn again in its band at the top, inside the
// Group and in its parent, and nowhere else.
TEST_F(FormFrameRows, AGroupsNewCaptionIsDrawnAgainInItsBand) {
    int group = pixel_object(GC_GROUP, form, 40, 40, 100, 150);
    HWND g = window(group), f = window(form);
    UpdateWindow(f);
    UpdateWindow(g);
    RECT r;
    ASSERT_FALSE(GetUpdateRect(g, &r, 0));
    SetWindowTextW(g, u"New");
    ASSERT_TRUE(GetUpdateRect(g, &r, 0));
    EXPECT_EQ(r.top, 0);
    EXPECT_GT(r.bottom, 0);
    EXPECT_LT(r.bottom, 50) << "the caption's band, not the whole Group";
    ASSERT_TRUE(GetUpdateRect(f, &r, 0));
    EXPECT_LE(r.top, 40);
    EXPECT_LT(r.bottom, 90);
}

// A page tied to a tab, and what is on it, take their activation from the
// tab: their own non-client activation is refused; a SubForm on no tab's
// page keeps its own.
TEST(FormFrameRowsOfPages, APageOfATabAndWhatIsOnItRefuseTheirOwnNonClientActivation) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 300)",
        U"'F.B'⎕WC'TabBar' ⋄ 'F.B.A'⎕WC'TabBtn' 'One' ⋄ 'F.P'⎕WC'SubForm'('TabObj' 'F.B.A')",
        U"'F.P.S'⎕WC'SubForm'('Posn' 5 5)('Size' 20 20)",
        U"'F.Q'⎕WC'SubForm'('Posn' 100 100)('Size' 20 20)",
        U"'F.T'⎕WC'TabControl'('Posn' 120 0) ⋄ 'F.T.A'⎕WC'TabButton' 'One' ⋄ 'F.T.P'⎕WC'SubForm'('TabObj' 'F.T.A')",
        nullptr};
    auto look = [] {
        std::string out;
        for (const char16_t* name : {u"F.P", u"F.P.S", u"F.Q", u"F.T.P"}) {
            HWND w = HWND(gui_window_handle(gui_script_support::object(name)));
            if (!w) return std::string("no window");
            out += SendMessageW(w, WM_NCACTIVATE, 1, 0) ? "1" : "0";
        }
        return out;
    };
    EXPECT_EQ(gui_script_support::run(s, look), "0010");
}

// A window inside a tab object takes its activation from the tab: its own
// non-client activation is refused.
TEST_F(FormFrameRows, AnObjectInsideATabRefusesItsOwnNonClientActivation) {
    constexpr int TABBTN = 40;
    int tab = gui_new_record(TABBTN, form, nullptr);
    HWND inside = stand_in(gui_new_record(GC_SUBFORM, tab, nullptr), GC_SUBFORM, window(form), 0, 0, 40, 40);
    HWND beside = stand_in(gui_new_record(GC_SUBFORM, form, nullptr), GC_SUBFORM, window(form), 50, 0, 40, 40);
    EXPECT_EQ(SendMessageW(inside, WM_NCACTIVATE, 1, 0), 0);
    EXPECT_NE(SendMessageW(beside, WM_NCACTIVATE, 1, 0), 0);
}

// A press with any button on the form's frame closes the list the program opened.
TEST_F(FormFrameRows, APressOnTheFrameClosesTheListTheProgramOpened) {
    int combo = pixel_object(CC_COMBO, form, 10, 10, 24, 100);
    HWND c = window(combo), f = window(form);
    for (unsigned press : {unsigned(WM_NCLBUTTONDOWN), 0x00A4u, 0x00A7u}) {
        SendMessageW(c, 2214, 1, 0);
        ASSERT_NE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0), 0);
        SendMessageW(f, press, HTCAPTION, 0);
        EXPECT_EQ(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0), 0) << press;
    }
}

// A dock move asked of a form without a DockMove callback answers 0, and
// one that comes without its drop record is no question at all.
TEST_F(FormFrameRows, ADockMoveAskedWithoutACallbackOrARecordAnswersNothing) {
    constexpr unsigned DOCK_MOVE = 3125;
    int other = pixel_object(GC_FORM, 1, 10, 10, 100, 100);
    dock_drop_record drop{};
    drop.side = 1;
    EXPECT_EQ(SendMessageW(window(form), DOCK_MOVE, WPARAM(window(other)), LPARAM(&drop)), 0);
    EXPECT_EQ(SendMessageW(window(form), DOCK_MOVE, WPARAM(window(other)), 0), 0);
}

namespace {
std::vector<std::pair<int, int>> told;   // object, what (1 fore, 2 back, 3 font, 4 click)
void colour_news(int n, bool fore) { told.push_back({n, fore ? 1 : 2}); }
void font_news(int n) { told.push_back({n, 3}); }
void click_news(int n) { told.push_back({n, 4}); }
}  // namespace

// Hosted controls under a form hear of its new font and colours, and one
// clicked on is activated in place.
TEST_F(FormFrameRows, HostedControlsHearOfFontsColoursAndClicks) {
    auto saved_colour = gui_ambient_colour_hook;
    auto saved_font = gui_ambient_font_hook;
    auto saved_click = gui_inplace_activate_hook;
    gui_ambient_colour_hook = colour_news;
    gui_ambient_font_hook = font_news;
    gui_inplace_activate_hook = click_news;
    told.clear();
    HWND f = window(form);
    SendMessageW(f, GM_COLOURS_CHANGED, 3, 0);
    SendMessageW(f, GM_COLOURS_CHANGED, 2, 0);
    SendMessageW(f, WM_SETFONT, 0, 1);
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{form, 1}, {form, 2}, {form, 2}, {form, 3}}));
    // a click over a hosted control, and one beside it
    int ocx = gui_new_record(GC_OCXCONTROL, form, nullptr);
    HWND c = stand_in(ocx, GC_OCXCONTROL, f, 10, 10, 60, 40);
    told.clear();
    POINT p{20, 20};
    ClientToScreen(f, &p);
    SetCursorPos(p.x, p.y);
    SendMessageW(f, WM_MOUSEACTIVATE, WPARAM(f), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    POINT q{200, 200};
    ClientToScreen(f, &q);
    SetCursorPos(q.x, q.y);
    SendMessageW(f, WM_MOUSEACTIVATE, WPARAM(f), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{ocx, 4}}));
    (void)c;
    gui_ambient_colour_hook = saved_colour;
    gui_ambient_font_hook = saved_font;
    gui_inplace_activate_hook = saved_click;
}

}  // namespace gui_wndproc_form_frame_test

namespace gui_wndproc_form_frame_test {

namespace {
int docker = 0;   // the object the stand-in engine counts as a docker
bool stand_in_docker(HWND, int32_t key, int) { return key == docker; }
}  // namespace

// Asked after an item, a docker answers whether it is there (lParam when
// positive, else wParam); a window that is no docker answers 0.
TEST_F(FormFrameRows, ADockerTellsWhetherTheItemAskedOfItIsThere) {
    constexpr unsigned ITEM_INFO = 3124;
    auto saved_set = dock_engine.docker_set;
    dock_engine.docker_set = stand_in_docker;
    int sub = pixel_object(GC_SUBFORM, form, 10, 10, 50, 50), other = pixel_object(GC_BUTTON, form, 80, 10, 20, 50);
    HWND w = window(sub);
    ASSERT_TRUE(w);
    docker = 0;
    EXPECT_EQ(SendMessageW(w, ITEM_INFO, WPARAM(other), 0), 0) << "no docker";
    docker = sub;
    struct row {
        WPARAM wp;
        LPARAM lp;
        LRESULT want;
    } rows[] = {{WPARAM(other), 0, 1}, {0, LPARAM(other), 1}, {WPARAM(other), LPARAM(gui_object_limit() + 7), -1},
                {WPARAM(gui_object_limit() + 7), 0, -1}, {0, 0, -1}};
    for (const row& r : rows) EXPECT_EQ(SendMessageW(w, ITEM_INFO, r.wp, r.lp), r.want) << r.wp << " " << r.lp;
    dock_engine.docker_set = saved_set;
}

}  // namespace gui_wndproc_form_frame_test
