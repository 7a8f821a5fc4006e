// Each window procedure's rows checked whole: every message the root, form
// and control procedures have a row for is taken by a row, not left to the
// default, so a row missing from a procedure shows here by its number.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../../gui/geometry.h"
#include "../../gui/gestures.h"
#include "../../gui/gui_model.h"
#include "../../gui/hover.h"
#include "../../gui/wndproc.h"
#include "../../gui/wndproc_internal.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/windows/controls.h"
#include "window_test_support.h"

namespace gui_wndproc_tables_test {

using window_test_support::pixel_object;
using window_test_support::pump;

namespace {

std::set<unsigned> defaulted;
void note_default(HWND, unsigned msg) { defaulted.insert(msg); }
int handler_answer = 0;   // what every handler answers for the row in hand
int handlers(const gui_raised_event&) { return handler_answer; }
int drop_handler(int, int, uint64_t) { return handler_answer; }

struct row {
    unsigned msg;
    const char* name;
    int cls = 0;      // the class whose row it is (0: the procedure's usual one)
    int answer = 0;   // a handler's answer, for a row that goes on to the default when none takes the event
    int on = 0;       // the class of the object it is put on (0: the procedure's usual parent)
};

struct WindowProcedureTables : window_test_support::gui_test {
    int (*saved)(const gui_raised_event&) = nullptr;
    void (*saved_close)(int) = nullptr;
    int (*saved_drop)(int, int, uint64_t) = nullptr;
    alignas(16) unsigned char zeroes[1024] = {};   // what a pointer in lParam points to
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        saved = gui_raise_event;
        gui_raise_event = handlers;
        saved_drop = drop_files_post;
        drop_files_post = drop_handler;
        saved_close = wndproc_close_object;
        wndproc_close_object = nullptr;
        // the program never sets it; here it shows a message that fell to the default
        gui_wndproc_default_hook = note_default;
        form = pixel_object(GC_FORM, 1, 50, 50, 300, 400);
        pump();
    }
    void TearDown() override {
        gui_wndproc_default_hook = nullptr;
        gui_raise_event = saved;
        drop_files_post = saved_drop;
        wndproc_close_object = saved_close;
        gui_windows_reset();
    }
    // The rows among these whose message went to the default, each sent to
    // a window of its own.
    std::vector<std::string> defaulted_rows(const std::vector<row>& rows, int usual, bool top) {
        std::vector<std::string> out;
        for (const row& r : rows) {
            int cls = r.cls ? r.cls : usual;
            int parent = r.on ? pixel_object(r.on, top ? 1 : form, 0, 0, 200, 300) : top ? 1 : form;
            int n = pixel_object(cls, parent, 10, 10, 60, 120);
            HWND w = HWND(gui_window_handle(n));
            if (!w) {
                out.push_back(std::string(r.name) + " (no window)");
                continue;
            }
            defaulted.clear();
            __builtin_memset(zeroes, 0, sizeof zeroes);
            WPARAM wp = 0;
            // rows that answer only what is theirs get it
            if (r.msg == GM_MOUSE_ENTERED || r.msg == GM_MOUSE_LEFT) {
                hover_change about{w, 0, 0};
                __builtin_memcpy(zeroes, &about, sizeof about);
            } else if (r.msg == WM_TIMER) {
                wp = HOVER_TIP_TIMER;
            } else if (r.msg == WM_GESTURE) {
                GESTUREINFO g{};
                g.dwID = GID_ZOOM;
                __builtin_memcpy(zeroes, &g, sizeof g);
            }
            handler_answer = r.answer;
            SendMessageW(w, r.msg, wp, LPARAM(zeroes));
            handler_answer = 0;
            if (defaulted.count(r.msg)) out.push_back(r.name);
            if (IsWindow(w)) DestroyWindow(w);
            if (r.on && gui_window_handle(parent)) DestroyWindow(HWND(gui_window_handle(parent)));
            pump();
        }
        return out;
    }
};

using names = std::vector<std::string>;

}  // namespace

// The root procedure's rows. Left as not built here: the popup tracking of
// WM_COMMAND and WM_MENUSELECT (popups are tracked to their end before they
// return, so no ⎕DQ list ever holds one), 2211 (only a host posts it, and it
// would run APL inside the procedure) and WM_NCCALCSIZE (no metrics are
// kept to be dropped); 2248 is parked for the interpreter, not passed to
// every thread (no request names a worker thread).
TEST_F(WindowProcedureTables, EveryRowOfTheRootProcedureTakesItsMessage) {
    const std::vector<row> rows = {
        {WM_CREATE, "WM_CREATE"}, {WM_SETFOCUS, "WM_SETFOCUS"}, {WM_CLOSE, "WM_CLOSE"},
        {0x001A, "WM_WININICHANGE"}, {WM_SYSCOLORCHANGE, "WM_SYSCOLORCHANGE"}, {0x001C, "WM_ACTIVATEAPP"},
        {0x007E, "WM_DISPLAYCHANGE"}, {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"}, {WM_COMMAND, "WM_COMMAND"},
        {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"}, {WM_MENUSELECT, "WM_MENUSELECT"}, {WM_ENTERIDLE, "WM_ENTERIDLE"},
        {WM_MEASUREITEM, "WM_MEASUREITEM"}, {WM_DRAWITEM, "WM_DRAWITEM"}, {0x031A, "WM_THEMECHANGED"},
        {WM_MENUCHAR, "WM_MENUCHAR"}, {2188, "2188"}, {2204, "2204"}, {2245, "2245"}, {2248, "2248"},
        {2252, "2252"}, {1280, "1280"}, {WM_DESTROY, "WM_DESTROY"},
    };
    HWND root = gui_root_window();
    ASSERT_NE(root, HWND(0));
    names out;
    for (const row& r : rows) {
        if (r.msg == WM_DESTROY || r.msg == WM_CREATE) continue;   // the root's life: asked below, by living it
        defaulted.clear();
        __builtin_memset(zeroes, 0, sizeof zeroes);
        SendMessageW(root, r.msg, 0, r.msg == WM_WINDOWPOSCHANGING ? LPARAM(zeroes) : 0);
        if (defaulted.count(r.msg)) out.push_back(r.name);
        if (r.msg == GUI_ROOT_REQUEST_MESSAGE) {
            // the request waits for the interpreter; left parked, the next APL line would end in it
            EXPECT_TRUE(gui_root_request_parked(nullptr)) << r.name;
            gui_root_request_drop();
        }
    }
    EXPECT_EQ(out, names{});
    for (unsigned left : {unsigned(WM_NCCALCSIZE), 2211u}) {
        defaulted.clear();
        __builtin_memset(zeroes, 0, sizeof zeroes);
        SendMessageW(root, left, 0, LPARAM(zeroes));
        EXPECT_EQ(defaulted.count(left), 1u) << left << " is left here: a row for it is built now";
    }
    // a message without a row is told as the default's
    defaulted.clear();
    SendMessageW(root, WM_NULL, 0, 0);
    EXPECT_EQ(defaulted.count(WM_NULL), 1u);
    // the root's end and its successor's start: each a row's
    defaulted.clear();
    DestroyWindow(root);
    HWND again = gui_root_window();
    ASSERT_NE(again, HWND(0));
    EXPECT_EQ(gui_wndproc_object(again), 1) << "the new root window stands for the root object";
    EXPECT_EQ(defaulted.count(WM_DESTROY), 0u) << "WM_DESTROY";
    EXPECT_EQ(defaulted.count(WM_CREATE), 0u) << "WM_CREATE";
}

// The form procedure's rows, for a Form unless a row is another class's.
TEST_F(WindowProcedureTables, EveryRowOfTheFormProcedureTakesItsMessage) {
    constexpr int TOOLBAR = 36, MDICLIENT = 35;
    const std::vector<row> rows = {
        {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"}, {WM_SIZE, "WM_SIZE"}, {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_SETFOCUS, "WM_SETFOCUS"}, {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_ENABLE, "WM_ENABLE"},
        {WM_SETTEXT, "WM_SETTEXT"}, {WM_PAINT, "WM_PAINT"}, {WM_CLOSE, "WM_CLOSE"}, {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {5123, "5123"}, {5159, "5159"}, {WM_SYSCOLORCHANGE, "WM_SYSCOLORCHANGE"}, {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {WM_SETCURSOR, "WM_SETCURSOR"}, {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"}, {WM_DRAWITEM, "WM_DRAWITEM"},
        {WM_MEASUREITEM, "WM_MEASUREITEM"}, {WM_SETFONT, "WM_SETFONT"}, {0x0037, "WM_QUERYDRAGICON"},
        {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"}, {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
        {WM_NOTIFY, "WM_NOTIFY"}, {0x0053, "WM_HELP"}, {0x007B, "WM_CONTEXTMENU", 0, 1},
        {WM_NCHITTEST, "WM_NCHITTEST", TOOLBAR}, {WM_NCPAINT, "WM_NCPAINT"}, {WM_NCACTIVATE, "WM_NCACTIVATE"},
        {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"}, {0x00A4, "WM_NCRBUTTONDOWN"}, {0x00A7, "WM_NCMBUTTONDOWN"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"}, {WM_HSCROLL, "WM_HSCROLL"}, {WM_VSCROLL, "WM_VSCROLL"},
        {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"}, {WM_MENUSELECT, "WM_MENUSELECT"}, {WM_ENTERIDLE, "WM_ENTERIDLE"},
        {WM_MENUCHAR, "WM_MENUCHAR"}, {WM_CTLCOLOREDIT, "WM_CTLCOLOREDIT"}, {WM_CTLCOLORSTATIC, "WM_CTLCOLORSTATIC"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"}, {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"}, {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {0x020A, "WM_MOUSEWHEEL"},
        {WM_MDIACTIVATE, "WM_MDIACTIVATE", MDICLIENT}, {WM_MDIMAXIMIZE, "WM_MDIMAXIMIZE", MDICLIENT},
        {0x0233, "WM_DROPFILES", 0, 1}, {0x031A, "WM_THEMECHANGED"}, {1024, "1024"}, {2025, "2025"}, {2128, "2128"},
        {2129, "2129"}, {2135, "2135"}, {2144, "2144"}, {2146, "2146"}, {2148, "2148"}, {2160, "2160"},
        {2145, "2145"}, {2152, "2152"}, {2159, "2159"}, {2166, "2166"}, {2178, "2178"}, {2185, "2185"},
        {2191, "2191"}, {2198, "2198"}, {2204, "2204"}, {2227, "2227"}, {2228, "2228"}, {2241, "2241"},
        {2242, "2242"}, {2243, "2243"}, {3125, "3125"}, {3127, "3127"}, {3128, "3128"}, {3129, "3129"},
        {5193, "5193"}, {5120, "5120"}, {5125, "5125"}, {5129, "5129"}, {5157, "5157"}, {5173, "5173"},
        {5174, "5174"}, {5187, "5187"}, {5189, "5189"},
        {WM_GESTURE, "WM_GESTURE"}, {WM_TIMER, "WM_TIMER"}, {2176, "2176"}, {2177, "2177"}, {2165, "2165"},
        {3031, "3031"}, {3037, "3037"}, {3043, "3043"}, {3050, "3050"}, {3053, "3053"},
        {WM_MBUTTONUP, "WM_MBUTTONUP"}, {WM_RBUTTONUP, "WM_RBUTTONUP"}, {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"},
        {WM_CREATE, "WM_CREATE"}, {WM_CTLCOLORLISTBOX, "WM_CTLCOLORLISTBOX"}, {WM_CTLCOLORBTN, "WM_CTLCOLORBTN"},
        {WM_CTLCOLORSCROLLBAR, "WM_CTLCOLORSCROLLBAR"}, {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"},
        {WM_MBUTTONDBLCLK, "WM_MBUTTONDBLCLK"}, {WM_ENABLE, "WM_ENABLE (Group)", GC_GROUP}, {3124, "3124"},
    };
    // Left to the default here, each for its reason:
    // - WM_GESTURENOTIFY: the layer configures no gestures, so the notice goes on as it came;
    // - 9728 and 9729: a colour button's wrapper answers them before any form sees them;
    // - 3039: a splitter's outline while dragging has no clause among the splitter's requests;
    // - WM_NCCALCSIZE: a child's edge is drawn by its parent just outside it, and its client area,
    //   which the geometry measures, is the whole window.
    // - WM_NCLBUTTONUP and WM_NCLBUTTONDBLCLK: the drag handles are windows of their own, which take
    //   their presses themselves.
    // Not built yet: 1537, the end of the bars' row track (and the track that WM_NCLBUTTONDOWN starts):
    // the parent's tracking of the rows is not described.
    const std::vector<row> left = {
        {0x011A, "WM_GESTURENOTIFY"}, {9728, "9728"}, {9729, "9729"}, {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
        {0x00A2, "WM_NCLBUTTONUP"}, {0x00A3, "WM_NCLBUTTONDBLCLK"}, {1537, "1537"}, {3039, "3039"},
    };
    EXPECT_EQ(defaulted_rows(left, GC_FORM, true).size(), left.size()) << "a row left here is built now: move it up";
    EXPECT_EQ(defaulted_rows(rows, GC_FORM, true), names{});
    EXPECT_EQ(defaulted_rows({{WM_NULL, "WM_NULL"}}, GC_FORM, true), names{"WM_NULL"}) << "no row: the default's";
}

// A TabBar's window runs the form procedure, and the rows with a TabBar
// clause take its messages.
TEST_F(WindowProcedureTables, TheTabBarsRowsOfTheFormProcedureTakeItsMessages) {
    constexpr int TABBAR = 41;
    EXPECT_EQ(gui_wndproc_for_class(TABBAR), gui_form_wndproc);
    const std::vector<row> rows = {
        {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"}, {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_ENABLE, "WM_ENABLE"}, {WM_NCHITTEST, "WM_NCHITTEST"}, {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
        {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_COMMAND, "WM_COMMAND"}, {WM_PAINT, "WM_PAINT"},
        {WM_NCPAINT, "WM_NCPAINT"}, {WM_ERASEBKGND, "WM_ERASEBKGND"}, {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
    };
    EXPECT_EQ(defaulted_rows(rows, TABBAR, false), names{});
    EXPECT_EQ(defaulted_rows({{WM_NULL, "WM_NULL"}}, TABBAR, false), names{"WM_NULL"}) << "no row: the default's";
}

// The control procedure's rows, for a Button unless a row is another
// class's. 2214 and 2188 have rows but no sender here.
TEST_F(WindowProcedureTables, EveryRowOfTheControlProcedureTakesItsMessage) {
    const std::vector<row> rows = {
        {WM_MOVE, "WM_MOVE"}, {WM_SIZE, "WM_SIZE"}, {WM_SETFONT, "WM_SETFONT", GC_EDIT},
        {WM_SETFOCUS, "WM_SETFOCUS"}, {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_PAINT, "WM_PAINT", GC_STATIC},
        {WM_ERASEBKGND, "WM_ERASEBKGND", GC_STATIC}, {WM_SETCURSOR, "WM_SETCURSOR"},
        {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"}, {0x007B, "WM_CONTEXTMENU"},
        {WM_NCHITTEST, "WM_NCHITTEST", GC_LABEL}, {WM_GETDLGCODE, "WM_GETDLGCODE"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"}, {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {0x0128, "WM_UPDATEUISTATE", GC_LABEL}, {0x0302, "WM_PASTE", GC_EDIT}, {UDM_SETPOS, "UDM_SETPOS"},
        {WM_COMMAND, "WM_COMMAND"}, {2025, "2025"}, {2129, "2129"}, {2144, "2144"}, {2146, "2146"},
        {2145, "2145"}, {2148, "2148"}, {2160, "2160"}, {2162, "2162"}, {2166, "2166"}, {2178, "2178"},
        {2183, "2183", GC_EDIT}, {2191, "2191"}, {2204, "2204"}, {2214, "2214"}, {2215, "2215"},
        {2233, "2233"}, {2241, "2241"}, {2242, "2242"},
        {WM_DESTROY, "WM_DESTROY"}, {WM_ENABLE, "WM_ENABLE", GC_LABEL}, {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {0x0053, "WM_HELP"}, {WM_NCCALCSIZE, "WM_NCCALCSIZE", GC_STATIC}, {WM_TIMER, "WM_TIMER"},
        {BM_SETCHECK, "BM_SETCHECK"}, {BM_SETSTATE, "BM_SETSTATE"}, {LB_SETCOLUMNWIDTH, "LB_SETCOLUMNWIDTH", CC_LIST},
        {0x0233, "WM_DROPFILES", 0, 1}, {2175, "2175", CC_TREEVIEW}, {2176, "2176"}, {2177, "2177"},
        {2165, "2165", GC_STATIC}, {2165, "2165 (Button)"}, {2147, "2147"}, {2159, "2159"},
        {WM_NCPAINT, "WM_NCPAINT", GC_STATIC}, {WM_NCPAINT, "WM_NCPAINT (Edit)", GC_EDIT},
        {WM_NCPAINT, "WM_NCPAINT (Button)"}, {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"},
        {WM_NCPAINT, "WM_NCPAINT (an Edit on a Grid)", GC_EDIT, 0, CC_GRID},
        {WM_NCPAINT, "WM_NCPAINT (a Combo on a Grid)", CC_COMBO, 0, CC_GRID},
        {CB_SHOWDROPDOWN, "CB_SHOWDROPDOWN", CC_COMBO}, {WM_GESTURE, "WM_GESTURE"},
        {2137, "2137"}, {2138, "2138"}, {2139, "2139"}, {2140, "2140"}, {2141, "2141"}, {2142, "2142"},
        {2143, "2143"}, {2172, "2172"}, {2173, "2173"}, {2174, "2174"}, {2228, "2228"},
        {PBM_SETPOS, "PBM_SETPOS", CC_PROGRESSBAR},
    };
    // Left to the default here, each for its reason:
    // - BM_GETCHECK: the button keeps its check itself, and the State read is taken from it;
    // - WM_CTLCOLOREDIT from a combo's parts and WM_WINDOWPOSCHANGED of a ComboEx: the layer's combos are
    //   one window, with no child asking for colours or to be placed;
    // - 2200 and 2232: the Spinner's and the ComboEx's own procedures answer them;
    // - WM_GESTURENOTIFY: the gesture handler leaves it to the default after configuring the
    //   gestures, and the layer has no gesture configuration to ask for.
    const std::vector<row> left = {
        {BM_GETCHECK, "BM_GETCHECK"}, {WM_CTLCOLOREDIT, "WM_CTLCOLOREDIT", CC_COMBO},
        {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED", CC_COMBOEX}, {2200, "2200", CC_UPDOWN},
        {2232, "2232", CC_COMBOEX}, {0x011A, "WM_GESTURENOTIFY"},
    };
    EXPECT_EQ(defaulted_rows(left, GC_BUTTON, false).size(), left.size()) << "a row left here is built now: move it up";
    EXPECT_EQ(defaulted_rows(rows, GC_BUTTON, false), names{});
    EXPECT_EQ(defaulted_rows({{WM_NULL, "WM_NULL"}}, GC_BUTTON, false), names{"WM_NULL"}) << "no row: the default's";
}

}  // namespace gui_wndproc_tables_test
