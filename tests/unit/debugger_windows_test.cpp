// The SI stack and Token Pool windows: the stack's lines as tree items, the
// single line of a stack too large to list, an unchanged stack left alone,
// and the pool's tokens or "Not Available".
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../platform/comctl/tab_model.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/windows/menu.h"
#include "../../session/debugger_threads_menu.h"
#include "../../gui/hwnd_data.h"
#include "../../gui/dialog_subclass.h"
#include "../../session/status_window.h"
#include "../../session/debugger_windows.h"
#include "../../session/debugger_tracers.h"
#include "../../session/editor.h"
#include "../../session/session_frame.h"
#include "../../session/si_frames.h"
#include "../../session/edit_toolbar.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/windows/window_extras.h"
#include "frameview.h"
#include "si.h"
#include "config.h"
#include "options.h"
#include "root.h"
#include "startup.h"
#include "threaddebug.h"
#include "sitext.h"
#include "thread.h"
#include "thread_internal.h"
#include "op.h"
#include "test_support.h"
#include "window_test_support.h"

namespace debugger_windows_test {

namespace {

int fake_lines = 0;

// Lines "g[2]*", "f[1]", ... as the state indicator's walk gives them.
int fake_walk(text_walk* w) {
    w->line_number = -1;
    if (!w->sink(w)) return 0;
    for (int i = 0; i < fake_lines; i++) {
        std::u16string t = i == 0 ? u"g[2]*" : u"f" + std::u16string(1, char16_t(u'0' + i % 10)) + u"[1]";
        size_t n = t.copy(w->text, w->size - 1);
        w->text[n] = 0;
        w->line_number = i;
        if (!w->sink(w)) break;
    }
    return 0;
}

std::u16string item_text(HWND tree, HTREEITEM item) {
    char16_t text[600] = {};
    TVITEMW t{};
    t.mask = TVIF_TEXT;
    t.hItem = item;
    t.pszText = text;
    t.cchTextMax = 600;
    SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&t));
    return text;
}

HTREEITEM first(HWND tree) { return HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); }
int count(HWND tree) { return int(SendMessageW(tree, TVM_GETCOUNT, 0, 0)); }

struct DebuggerWindows : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
        ASSERT_EQ(register_session_classes(), 1);
        debugger_windows_install();
        docker_register(nullptr, u"SIstack", si_stack_create, DOCK_KEY_SISTACK, 0x7E, DOCK_LEFT);
        docker_register(nullptr, u"Token Pool", token_pool_create, DOCK_KEY_TOKEN_POOL, 0x7E, DOCK_RIGHT);
        docker_register(nullptr, u"Threads", threads_create, DOCK_KEY_THREADS, 0x7E, DOCK_RIGHT);
        docker_register(nullptr, u"Debugger", debugger_create, DOCK_KEY_DEBUGGER, 0x40007E, DOCK_BOTTOM);
        si_stack_walk = fake_walk;
        fake_lines = 0;
    }
    void TearDown() override {
        si_stack_walk = si_text_walk;
        token_pool_reset();
        platform_windows_reset();
        si_stack_window = token_pool_window = threads_window = debugger_window = 0;
        debugger_refresh_seen = nullptr;
        docker_unregister_all();
    }
};

TEST_F(DebuggerWindows, SiStackListsTheLinesUpTo255) {
    struct row {
        int lines;
        int items;
        const char16_t* first;
    } rows[] = {{0, 0, u""}, {2, 2, u"g[2]*"}, {255, 255, u"g[2]*"}, {256, 1, u"Stack too large to list"},
                {300, 1, u"Stack too large to list"}};
    fake_lines = 2;
    si_stack_show();
    HWND tree = si_stack_tree();
    ASSERT_NE(tree, 0u);
    EXPECT_EQ(window_test_support::window_text(si_stack_window), u"SIstack (Tid:0)");
    for (const row& r : rows) {
        fake_lines = r.lines;
        si_stack_refresh();
        EXPECT_EQ(count(tree), r.items) << r.lines;
        if (r.items) EXPECT_EQ(item_text(tree, first(tree)), r.first) << r.lines;
    }
}

// Each tool window puts the shared dialog procedure in front of its own with
// its name, behaviour bits and the command it checks.
TEST_F(DebuggerWindows, ToolWindowsAreSubclassedUnderTheirNames) {
    dock_create_request req{DOCK_DEFAULT, DOCK_DEFAULT, DOCK_DEFAULT, DOCK_DEFAULT, 0, WS_OVERLAPPEDWINDOW, 0, {0, 0},
                            0, nullptr, 0};
    struct row {
        HWND (*create)(uint32_t, dock_create_request*);
        const char16_t* name;
        uint32_t flags;
        int32_t command;
    } rows[] = {
        {debugger_create, u"Debugger", 119, 0}, {threads_create, u"Threads", 119, 0},
        {si_stack_create, u"SIStack", 119, 0},  {status_create, u"Status", 32, 16446},
    };
    for (const row& r : rows) {
        HWND w = r.create(0, &req);
        ASSERT_NE(w, 0u) << std::u16string(r.name).size();
        dialog_subclass_record* d = dialog_subclass_record_of(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::u16string(d->name), r.name);
        EXPECT_EQ(d->flags, r.flags);
        EXPECT_EQ(d->command, r.command);
        EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<intptr_t>(&dialog_subclass_proc));
        DestroyWindow(w);
        EXPECT_EQ(dialog_subclass_record_of(w), nullptr);
    }
}

TEST_F(DebuggerWindows, AnUnchangedStackKeepsItsItems) {
    fake_lines = 3;
    si_stack_show();
    HWND tree = si_stack_tree();
    HTREEITEM before = first(tree);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(before));
    si_stack_refresh();
    EXPECT_EQ(first(tree), before);
    EXPECT_EQ(HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), before);
    fake_lines = 4;   // a changed stack is rebuilt
    si_stack_refresh();
    EXPECT_EQ(count(tree), 4);
    EXPECT_NE(first(tree), before);
}

TEST_F(DebuggerWindows, TokenPoolShowsItsTokensOrNotAvailable) {
    token_pool_show();
    HWND text = token_pool_text();
    ASSERT_NE(text, 0u);
    EXPECT_EQ(window_test_support::window_text(text), u"Not Available");
    pocket* tokens = pocket_alloc(ET_INT32, 1, 3);
    int32_t* d = static_cast<int32_t*>(pocket_data(tokens));
    d[0] = 3, d[1] = 17, d[2] = 3;
    test_support::put(REG_RARG, tokens);
    quad_tput_monadic();
    token_pool_refresh();
    EXPECT_EQ(window_test_support::window_text(text), u"3,17,3");
}

std::u16string cell(HWND list, int row, int sub) {
    char16_t text[600] = {};
    LVITEMW it{};
    it.iSubItem = sub;
    it.pszText = text;
    it.cchTextMax = 600;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&it));
    return text;
}

TEST_F(DebuggerWindows, ThreadsListsEachThreadUnderItsColumns) {
    threads_show();
    HWND list = threads_list();
    ASSERT_NE(list, 0u);
    const char16_t* titles[] = {u"Tid", u"Location", u"State", u"Flags", u"Treq"};
    int widths[] = {75, 150, 75, 75, 75};
    for (int i = 0; i < 5; i++) {
        char16_t text[32] = {};
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        c.pszText = text;
        c.cchTextMax = 32;
        ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, WPARAM(i), LPARAM(&c)));
        EXPECT_EQ(std::u16string(text), titles[i]);
        EXPECT_EQ(c.cx, widths[i]);
    }
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_EQ(cell(list, 0, 0), u"Tid:0");
    EXPECT_EQ(cell(list, 0, 1), u"(no stack)");   // idle: nothing on its stack
    EXPECT_EQ(cell(list, 0, 3), u"Normal");
    fake_lines = 2;   // the SI stack's lines are not the thread's own walk
    threads_refresh();
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_EQ(cell(list, 0, 1), u"(no stack)");
    EXPECT_EQ(cell(list, 0, 4), u"");   // waits on no tokens
}

std::vector<int> refreshes;

TEST_F(DebuggerWindows, QueuedRefreshesComeAsOne) {
    ASSERT_NE(docker_show(0, DOCK_KEY_DEBUGGER, nullptr), 0u);
    ASSERT_NE(debugger_window, 0u);
    refreshes.clear();
    debugger_refresh_seen = [](int flags) { refreshes.push_back(flags); };
    debugger_post_refresh(1);
    debugger_post_refresh(2);
    window_test_support::pump();
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0], 3);
}

TEST_F(DebuggerWindows, ThreadTabsKeepThreadOrderAndShowForOtherThreads) {
    ASSERT_NE(docker_show(0, DOCK_KEY_DEBUGGER, nullptr), 0u);
    HWND tabs = debugger_tabs();
    ASSERT_NE(tabs, 0u);
    auto order = [&] {
        std::vector<int> out;
        for (int i = 0, n = int(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)); i < n; i++) {
            TCITEMW t{};
            t.mask = TCIF_PARAM;
            SendMessageW(tabs, TCM_GETITEMW, WPARAM(i), LPARAM(&t));
            out.push_back(int(t.lParam));
        }
        return out;
    };
    debugger_tab_add(0);
    EXPECT_FALSE(IsWindowVisible(tabs));   // thread 0 alone
    debugger_tab_add(3);
    debugger_tab_add(1);
    debugger_tab_add(1);
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 3}));
    EXPECT_TRUE(IsWindowVisible(tabs));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    debugger_tab_remove(3);   // the last: the one before it is chosen
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    debugger_tab_remove(1);
    EXPECT_EQ(order(), (std::vector<int>{0}));
    EXPECT_FALSE(IsWindowVisible(tabs));
}

namespace {

std::vector<HWND> drags;

bool fake_drag(HWND w, int32_t, uint32_t, POINT) {
    drags.push_back(w);
    return true;
}

// A tracer of the thread in its creation parameter (window word 0).
LRESULT tracer_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(w, 0, intptr_t(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    return DefWindowProcW(w, msg, wp, lp);
}

HWND make_tracer(HWND container, uint32_t thread) {
    return CreateWindowExW(0, u"TabDragTracer", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, container, 0, 0,
                           reinterpret_cast<void*>(uintptr_t(thread)));
}

}  // namespace

TEST_F(DebuggerWindows, ATabDraggedTakesItsThreadsTracerOutAndAThreadsLastTracerTakesItsTab) {
    ASSERT_NE(docker_show(0, DOCK_KEY_DEBUGGER, nullptr), 0u);
    HWND tabs = debugger_tabs(), container = GetParent(tabs);
    WNDCLASSW wc{};
    wc.lpfnWndProc = tracer_proc;
    wc.cbWndExtra = 8;
    wc.lpszClassName = u"TabDragTracer";
    RegisterClassW(&wc);
    HWND t0 = make_tracer(container, 0), t3 = make_tracer(container, 3), t3b = make_tracer(container, 3);
    ASSERT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
    uint32_t key = 1001;
    for (HWND t : {t0, t3, t3b}) docker_register_window(t, nullptr, key++, DKF_DOCKABLE);
    auto press = [&](int tab, bool moved) {
        RECT r{};
        SendMessageW(tabs, TCM_GETITEMRECT, WPARAM(tab), LPARAM(&r));
        LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        if (moved) PostMessageW(tabs, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2 + 30, 40));
        SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
        window_test_support::pump();
    };
    drags.clear();
    refreshes.clear();
    dock_drag_loop = fake_drag;
    debugger_refresh_seen = [](int flags) { refreshes.push_back(flags); };
    press(0, false);   // a press alone only chooses the tab, bringing its thread's tracer up
    EXPECT_TRUE(drags.empty());
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(GetWindow(container, GW_CHILD), t0);
    press(1, true);   // dragged: thread 3's top tracer goes on the docking drag, then everything is refreshed
    EXPECT_EQ(drags, std::vector<HWND>{t3b});
    EXPECT_EQ(refreshes, std::vector<int>{255});
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    dock_drag_loop = nullptr;
    DestroyWindow(t3b);   // thread 3 still has a tracer: its tab stays
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
    DestroyWindow(t3);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(IsWindowVisible(tabs));
}

TEST_F(DebuggerWindows, TheThreadsListTellsItsSelectionAndDoubleClicksAndShowsItsOwnPopup) {
    threads_show();
    HWND list = threads_list();
    ASSERT_NE(list, 0u);
    window_test_support::pump();
    auto posted = [&](unsigned command) {
        MSG m;
        bool found = false;
        while (PeekMessageW(&m, threads_window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            found = found || (m.wParam & 0xFFFF) == command;
        return found;
    };
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, LPARAM(&item));
    EXPECT_TRUE(posted(THREADS_CMD_SELECTED));
    NMHDR twice{list, 1001, unsigned(NM_DBLCLK)};
    SendMessageW(threads_window, WM_NOTIFY, 1001, LPARAM(&twice));
    EXPECT_TRUE(posted(THREADS_CMD_SWITCH));
    // the context menu is the thread commands', not the docker's
    menus_reset();
    menu_track_script({THREADS_CMD_REFRESH});
    SendMessageW(threads_window, WM_CONTEXTMENU, WPARAM(list), MAKELPARAM(40, 50));
    ASSERT_EQ(menu_track_transcript().size(), 1u);
    EXPECT_EQ(menu_track_transcript()[0].x, 40);
    EXPECT_TRUE(posted(THREADS_CMD_REFRESH));
    menus_reset();
}

TEST_F(DebuggerWindows, TheContainerTakesTracersAndAnswersForItsThreads) {
    EXPECT_EQ(debugger_tracer_container(false), 0u);   // no Debugger, none opened
    EXPECT_EQ(debugger_focus_thread(), current_thread_number());
    HWND container = debugger_tracer_container(true);
    ASSERT_NE(container, 0u);
    EXPECT_EQ(container, GetParent(debugger_tabs()));
    WNDCLASSW wc{};
    wc.lpfnWndProc = tracer_proc;
    wc.cbWndExtra = 8;
    wc.lpszClassName = u"TabDragTracer";
    RegisterClassW(&wc);
    HWND t0 = make_tracer(container, 0), t3 = make_tracer(container, 3);
    HWND inside = CreateWindowExW(0, u"TabDragTracer", u"", WS_CHILD, 0, 0, 5, 5, t3, 0, 0, nullptr);
    HWND tabs = debugger_tabs();
    EXPECT_EQ(debugger_focus_thread(), 3u);   // the tab chosen last
    EXPECT_FALSE(debugger_tab_mismatch(inside));
    EXPECT_TRUE(debugger_tab_mismatch(t0));
    EXPECT_FALSE(debugger_tab_mismatch(debugger_window));   // not a tracer's
    // a refresh chooses the interpreter's current thread's tab and brings its tracer up
    debugger_refresh(0);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(GetWindow(container, GW_CHILD), t0);
    debugger_raise_tracer(t3);
    EXPECT_EQ(GetWindow(container, GW_CHILD), t3);
    EXPECT_EQ(GetFocus(), t3);
    // the frame passes the SI stack command on; with tracers left it stays
    SendMessageW(debugger_window, WM_COMMAND, 16495, 0);
    EXPECT_NE(si_stack_window, 0u);
    debugger_close_if_empty();
    EXPECT_NE(debugger_window, 0u);
    DestroyWindow(t0);
    DestroyWindow(t3);
    debugger_close_if_empty();   // floating and empty: it goes
    EXPECT_EQ(debugger_window, 0u);
}

TEST_F(DebuggerWindows, ClosingTheDebuggerAsksItsTracersFirst) {
    HWND container = debugger_tracer_container(true);
    ASSERT_NE(container, 0u);
    WNDCLASSW wc{};
    wc.lpfnWndProc = tracer_proc;
    wc.cbWndExtra = 8;
    wc.lpszClassName = u"TabDragTracer";
    RegisterClassW(&wc);
    HWND t0 = make_tracer(container, 0), t3 = make_tracer(container, 3);
    std::vector<HWND> asked;
    static std::vector<HWND>* seen = nullptr;
    seen = &asked;
    for (HWND t : {t0, t3})
        window_subclass(t, 83, [](HWND w, unsigned msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_CLOSE && seen) seen->push_back(w);
            return DefWindowProcW(w, msg, wp, lp);
        });
    SendMessageW(debugger_window, WM_CLOSE, 0, 0);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(IsWindow(t0));
    EXPECT_FALSE(IsWindow(t3));
    EXPECT_EQ(debugger_window, 0u);
    seen = nullptr;
}

namespace {

uint32_t traced_thread = 0;

int read_function(const char32_t*, size_t, uint32_t, edit_object_lines* out, edit_object_info* info) {
    *info = edit_object_info{1, 0, 0, 1};
    static const std::u32string lines[] = {U"g", U"a←1", U"a÷0"};
    for (const std::u32string& l : lines) out->put(out->ctx, l.data(), l.size());
    return 0;
}

std::vector<int> tab_threads(HWND tabs) {
    std::vector<int> out;
    for (int i = 0, n = int(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)); i < n; i++) {
        TCITEMW t{};
        t.mask = TCIF_PARAM;
        SendMessageW(tabs, TCM_GETITEMW, WPARAM(i), LPARAM(&t));
        out.push_back(int(t.lParam));
    }
    return out;
}

}  // namespace

// A suspended function's trace window opens its tracer frame in the Debugger
// (opened for it) under its thread's tab; the trace window itself stays the
// editor's current window, as the terminal shows it.
TEST_F(DebuggerWindows, TraceWindowsGatherInTheDebuggerBehindTheirThreadsTabs) {
    editor_object_store saved = editor_objects;
    editor_objects = {read_function, nullptr};
    tracer_frame_thread = [] { return traced_thread; };
    traced_thread = 0;
    int g = editor_open_trace(U"g", 1, 2);
    ASSERT_GT(g, 0);
    ASSERT_NE(debugger_window, 0u);
    HWND tabs = debugger_tabs(), container = debugger_container(), fg = tracer_frame_of_key(g);
    ASSERT_NE(fg, 0u);
    EXPECT_EQ(GetParent(fg), container);
    EXPECT_EQ(tab_threads(tabs), std::vector<int>{0});
    EXPECT_FALSE(IsWindowVisible(tabs));   // thread 0 alone
    EXPECT_EQ(editor_current()->key, g);
    traced_thread = 2;   // a thread's own error: its tab comes, chosen, with its frame on top
    int h = editor_open_trace(U"h", 1, 2);
    HWND fh = tracer_frame_of_key(h);
    ASSERT_NE(fh, 0u);
    EXPECT_EQ(tab_threads(tabs), (std::vector<int>{0, 2}));
    EXPECT_TRUE(IsWindowVisible(tabs));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(GetWindow(container, GW_CHILD), fh);
    EXPECT_EQ(debugger_focus_thread(), 2u);
    // ED makes it an edit window: it leaves the Debugger and its thread's tab
    edit_window* e = editor_window_by_key(h);
    e->text.cursor_column = 0;
    editor_command(e, -43);
    EXPECT_FALSE(IsWindow(fh));
    EXPECT_EQ(tab_threads(tabs), std::vector<int>{0});
    editor_close(editor_window_by_key(h));
    // closing a tracer frame closes its trace window
    traced_thread = 3;
    int k = editor_open_trace(U"k", 1, 1);
    SendMessageW(tracer_frame_of_key(k), WM_CLOSE, 0, 0);
    EXPECT_EQ(editor_window_by_key(k), nullptr);
    EXPECT_EQ(tracer_frame_of_key(k), 0u);
    EXPECT_NE(debugger_window, 0u);
    // the frame's function left the stack: the empty floating Debugger goes with it
    tracer_close(g);
    EXPECT_FALSE(IsWindow(fg));
    EXPECT_EQ(debugger_window, 0u);
    // closing the Debugger closes the trace windows inside it
    g = editor_open_trace(U"g", 1, 2);
    ASSERT_NE(debugger_window, 0u);
    SendMessageW(debugger_window, WM_CLOSE, 0, 0);
    EXPECT_EQ(editor_window_by_key(g), nullptr);
    EXPECT_EQ(debugger_window, 0u);
    editor_close_all();
    tracer_frame_thread = current_thread_number;
    editor_objects = saved;
}

// The container gives the Debugger's docker "DebuggerMenu", whose items are
// checked as the pop-ups open: the tool windows while they exist, the tracer
// columns as the session shows them.
TEST_F(DebuggerWindows, TheDebuggerCarriesItsMenu) {
    ASSERT_NE(docker_show(0, DOCK_KEY_DEBUGGER, nullptr), 0u);
    HMENU bar = docker_of_window(debugger_window)->menu;
    ASSERT_NE(bar, 0u);
    HMENU windows = GetSubMenu(bar, 0), columns = GetSubMenu(bar, 1);
    for (unsigned id : {16495u, 16496u}) EXPECT_NE(GetMenuState(windows, id, MF_BYCOMMAND), unsigned(-1)) << id;
    for (unsigned id : {16635u, 16636u, 16637u}) EXPECT_NE(GetMenuState(columns, id, MF_BYCOMMAND), unsigned(-1)) << id;
    threads_show();
    SendMessageW(debugger_window, WM_INITMENUPOPUP, WPARAM(windows), 0);
    EXPECT_TRUE(GetMenuState(windows, 16496, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(windows, 16495, MF_BYCOMMAND) & MF_CHECKED);
    DestroyWindow(threads_window);
    SendMessageW(debugger_window, WM_INITMENUPOPUP, WPARAM(windows), 0);
    EXPECT_FALSE(GetMenuState(windows, 16496, MF_BYCOMMAND) & MF_CHECKED);
    // asked again it keeps the one it has; the Debugger gone, its docker has none
    SendMessageW(debugger_container(), 2234, 0, 0);
    EXPECT_EQ(docker_of_window(debugger_window)->menu, bar);
    docker* d = docker_of_window(debugger_window);
    DestroyWindow(debugger_window);
    EXPECT_EQ(d->menu, 0u);
}

}  // namespace
}  // namespace debugger_windows_test

namespace debugger_windows_test {
namespace {

const char16_t* morvane_setting = nullptr;
const char16_t* morvane_lookup(const char16_t* name) {
    return std::u16string(name) == u"MorvaneMode" ? morvane_setting : nullptr;
}

}  // namespace

// Opening the Debugger turns single tracing on for the run, except in
// Morvane mode.
TEST_F(DebuggerWindows, CreatingTheDebuggerTurnsSingleTraceOn) {
    config_value_fn saved = config_value_hook;
    struct row {
        const char16_t* morvane;
        int32_t single;
    } rows[] = {{nullptr, 1}, {u"1", 0}};
    for (const row& r : rows) {
        morvane_setting = r.morvane;
        config_value_hook = morvane_lookup;
        load_interpreter_options();
        ASSERT_EQ(options().single_trace, 0);
        ASSERT_NE(docker_show(0, DOCK_KEY_DEBUGGER, nullptr), 0u);
        EXPECT_EQ(options().single_trace, r.single) << (r.morvane ? "Morvane" : "normal");
        DestroyWindow(debugger_window);
    }
    config_value_hook = saved;
    load_interpreter_options();
}

// Flag 4 chooses the focus thread's row; the window is not told of it as of
// a selection the user made.
TEST_F(DebuggerWindows, RefreshFlag4ChoosesTheFocusThreadsRowQuietly) {
    threads_show();
    HWND list = threads_list();
    ASSERT_NE(list, 0u);
    window_test_support::pump();
    ASSERT_EQ(threads_selected_thread(), -1);
    debugger_refresh(1);   // without flag 4 nothing is chosen
    EXPECT_EQ(threads_selected_thread(), -1);
    debugger_refresh(4);
    EXPECT_EQ(threads_selected_thread(), int64_t(current_thread_number()));
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, threads_window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    // the user's own choice is still told
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, LPARAM(&none));
    EXPECT_TRUE(PeekMessageW(&m, threads_window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(m.wParam & 0xFFFF, THREADS_CMD_SELECTED);
}

namespace {

std::vector<unsigned> tracer_commands;

LRESULT command_tracer_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) tracer_commands.push_back(unsigned(wp & 0xFFFF));
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

// The Debugger's Threads menu carries the thread commands to the chosen
// thread rather than to its first tracer, and is checked and greyed as the
// Threads list stands.
TEST_F(DebuggerWindows, TheDebuggersThreadsMenuRunsTheThreadCommands) {
    ASSERT_NE(docker_show(0, DOCK_KEY_DEBUGGER, nullptr), 0u);
    WNDCLASSW wc{};
    wc.lpfnWndProc = command_tracer_proc;
    wc.cbWndExtra = 8;
    wc.lpszClassName = u"CommandTracer";
    RegisterClassW(&wc);
    HWND tracer = CreateWindowExW(0, u"CommandTracer", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                  debugger_container(), 0, 0, nullptr);
    ASSERT_NE(tracer, 0u);
    HMENU bar = docker_of_window(debugger_window)->menu;
    ASSERT_NE(bar, 0u);
    HMENU threads = GetSubMenu(bar, 2);
    for (unsigned id : {256u, 257u, 258u, 259u, 260u, 261u, 262u, 263u, 265u, 266u})
        EXPECT_NE(GetMenuState(threads, id, MF_BYCOMMAND), unsigned(-1)) << id;
    uint32_t flags = threads_flags;
    tracer_commands.clear();
    SendMessageW(debugger_window, WM_COMMAND, THREADS_CMD_FLAG0, 0);
    SendMessageW(debugger_window, WM_COMMAND, THREADS_CMD_FLAG1, 0);
    EXPECT_EQ(threads_flags, flags ^ 3u);
    SendMessageW(debugger_window, WM_COMMAND, 16404, 0);   // others still go to the tracer
    EXPECT_EQ(tracer_commands, std::vector<unsigned>{16404});
    SendMessageW(debugger_window, WM_INITMENUPOPUP, WPARAM(threads), 0);
    EXPECT_EQ(bool(GetMenuState(threads, THREADS_CMD_FLAG0, MF_BYCOMMAND) & MF_CHECKED), bool(threads_flags & 1u));
    EXPECT_EQ(bool(GetMenuState(threads, THREADS_CMD_FLAG1, MF_BYCOMMAND) & MF_CHECKED), bool(threads_flags & 2u));
    // no Threads list, no thread chosen: the commands on one thread are greyed
    for (unsigned id : {256u, 257u, 261u, 266u}) EXPECT_TRUE(GetMenuState(threads, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    EXPECT_FALSE(GetMenuState(threads, THREADS_CMD_PAUSE_ALL, MF_BYCOMMAND) & MF_GRAYED);
    // the chosen thread's mark goes with the command and shows as a check
    threads_show();
    debugger_refresh(4);
    uint32_t chosen = current_thread_number();
    bool marked = thread_is_uninterruptible(chosen);
    SendMessageW(debugger_window, WM_COMMAND, THREADS_CMD_MARK, 0);
    EXPECT_NE(thread_is_uninterruptible(chosen), marked);
    SendMessageW(debugger_window, WM_INITMENUPOPUP, WPARAM(threads), 0);
    EXPECT_FALSE(GetMenuState(threads, THREADS_CMD_MARK, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(bool(GetMenuState(threads, THREADS_CMD_MARK, MF_BYCOMMAND) & MF_CHECKED), !marked);
    SendMessageW(debugger_window, WM_COMMAND, THREADS_CMD_MARK, 0);
    EXPECT_EQ(thread_is_uninterruptible(chosen), marked);
    threads_flags = flags;
    DestroyWindow(tracer);
}

// The SI stack's line n is the n-th function frame from the top: choosing
// it brings that frame's tracer forward in the Debugger, opening a trace
// window for a frame that has none; the tip of a line is the line itself.
TEST_F(DebuggerWindows, ChoosingAnSiLineRaisesItsFramesTracerAndItsTipIsTheLine) {
    editor_object_store saved = editor_objects;
    editor_objects = {read_function, nullptr};
    pocket* fn = test_support::fix({U"g", U"a←1", U"a÷0"}, U"g");
    ASSERT_NE(fn, nullptr);
    auto push = [&](int64_t line) {
        push_context_frame(CK_PENDENT);
        pocket* f = si_top();
        pword(f, CF_FUNCTION) = as_word(add_ref(fn));
        pword(f, CF_LINE) = uint64_t(line);
        return f;
    };
    push(2);
    push(1);   // the newest: level 0
    EXPECT_EQ(si_frame_window(2), 0u) << "no third frame";
    HWND older = si_frame_window(1);   // no trace window yet: one is opened
    ASSERT_NE(older, 0u);
    int older_key = tracer_frame_key(older);
    EXPECT_EQ(int(frame_tracer_key(traceable_frame(1))), older_key);
    EXPECT_EQ(si_frame_window(1), older) << "found again, not opened twice";
    HWND newer = si_frame_window(0);
    ASSERT_NE(newer, 0u);
    EXPECT_NE(newer, older);
    EXPECT_EQ(GetWindow(debugger_container(), GW_CHILD), newer);

    fake_lines = 2;
    si_stack_show();
    HWND tree = si_stack_tree();
    HTREEITEM second = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(first(tree))));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(second));
    EXPECT_EQ(GetWindow(debugger_container(), GW_CHILD), older) << "the chosen line's tracer on top";
    // a rebuilt tree moves no tracer
    SetWindowPos(newer, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    fake_lines = 3;
    si_stack_refresh();
    EXPECT_EQ(GetWindow(debugger_container(), GW_CHILD), newer);

    char16_t tip[40];
    EXPECT_TRUE(si_tip_line(1, tip, 40));
    EXPECT_EQ(std::u16string(tip), u"f1[1]");
    EXPECT_TRUE(si_tip_line(0, tip, 4));
    EXPECT_EQ(std::u16string(tip), u"g[2") << "cut to the buffer";
    EXPECT_FALSE(si_tip_line(7, tip, 40));
    EXPECT_EQ(tip[0], 0);
    NMTVGETINFOTIPW nm{};
    nm.hdr = NMHDR{tree, 1001, unsigned(TVN_GETINFOTIPW)};
    nm.pszText = tip;
    nm.cchTextMax = 40;
    nm.lParam = 2;
    SendMessageW(si_stack_window, WM_NOTIFY, 1001, LPARAM(&nm));
    EXPECT_EQ(std::u16string(tip), u"f2[1]");

    // the tip stands one pixel up and left of its item, at least the text + 10 wide
    second = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(first(tree))));   // rebuilt
    RECT item{};
    *reinterpret_cast<HTREEITEM*>(&item) = second;
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, 1, LPARAM(&item)));
    POINT at{item.left, item.top};
    ClientToScreen(tree, &at);
    RECT r = si_tip_rect(tree, second);
    EXPECT_EQ(r.left, at.x - 1);
    EXPECT_EQ(r.top, at.y - 1);
    EXPECT_GE(r.right - r.left, item.right - item.left + 1);
    EXPECT_EQ(r.bottom - r.top, item.bottom - item.top);
    pop_frame();
    pop_frame();
    editor_close_all();
    editor_objects = saved;
}

// A tracer frame's stack combo box (310 in its tool bar, child 5) lists the
// SI lines without a leading "#." and chooses its own frame's line; a
// tracer of a thread that is gone is left as it is.
TEST_F(DebuggerWindows, TheTracersStackComboListsTheStackAtItsFrame) {
    editor_object_store saved = editor_objects;
    editor_objects = {read_function, nullptr};
    int g = editor_open_trace(U"g", 1, 2);
    HWND frame = tracer_frame_of_key(g);
    ASSERT_NE(frame, 0u);
    // the frame's own tool bar holds the list in single-trace mode
    HWND combo = toolbar_stack_list(frame);
    ASSERT_NE(combo, 0u);
    static int walked = 0;
    walked = 0;
    si_stack_walk = [](text_walk* w) {
        w->line_number = -1;
        if (!w->sink(w)) return 0;
        const char16_t* texts[] = {u"#.g[2]*", u"h[1]"};
        for (int i = 0; i < 2; i++) {
            size_t n = std::u16string(texts[i]).copy(w->text, w->size - 1);
            w->text[n] = 0;
            w->line_number = i;
            if (!w->sink(w)) break;
        }
        walked++;
        return 0;
    };
    SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(u"stale"));
    debugger_refresh(0);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    char16_t text[20] = {};
    SendMessageW(combo, CB_GETLBTEXT, 0, LPARAM(text));
    EXPECT_EQ(std::u16string(text), u"g[2]*");
    SendMessageW(combo, CB_GETLBTEXT, 1, LPARAM(text));
    EXPECT_EQ(std::u16string(text), u"h[1]");
    EXPECT_EQ(walked, 1);
    // a thread that is gone: no walk of the wrong stack
    SetWindowLongW(frame, 0, int32_t(current_thread_number() + 1));
    debugger_refresh(0);
    EXPECT_EQ(walked, 1);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    si_stack_walk = fake_walk;
    editor_close_all();
    editor_objects = saved;
}

std::vector<std::u16string> combo_lines(HWND combo) {
    std::vector<std::u16string> out;
    for (int i = 0, n = int(SendMessageW(combo, CB_GETCOUNT, 0, 0)); i < n; i++) {
        char16_t text[TEXT_WALK_UNITS] = {};
        SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
        out.push_back(text);
    }
    return out;
}

// Two threads suspended: thread 0 in g, thread 4 (waiting at the session)
// in h called from h. Thread 4's tracer frame lists thread 4's own SI lines
// with its frame's level chosen, and choosing a level there opens or raises
// that level's tracer; thread 0 stays the current thread throughout.
TEST_F(DebuggerWindows, AnotherThreadsTracerListsAndChoosesThatThreadsLevels) {
    using namespace thread_core;
    editor_object_store saved = editor_objects;
    editor_objects = {read_function, nullptr};
    si_stack_walk = si_text_walk;
    apl_thread* self = root_thread();
    pocket* g = test_support::fix({U"g", U"a←1", U"a÷0"}, U"g");
    pocket* h = test_support::fix({U"h", U"b←1", U"b÷0", U"h"}, U"h");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(h, nullptr);
    auto push = [](pocket* fn, unsigned kind, int64_t line) {
        push_context_frame(kind);
        pocket* f = si_top();
        pword(f, CF_FUNCTION) = as_word(add_ref(fn));
        pword(f, CF_LINE) = uint64_t(line);
    };
    // thread 4's own chain: its boundary, h at line 3 calling h suspended at 2
    word own = si_head;
    int64_t own_count = si_frame_count;
    si_head = 0;
    push_slots_frame(MK_THREAD_BOUNDARY, 0, 0);
    push(h, CK_PENDENT, 3);
    push(h, CK_SUSPENDED, 2);
    apl_thread* t = thread_new_record();
    t->number = 4;
    t->state = TS_SESSION;
    t->started = true;
    t->ref(RW_SI) = si_head;
    t->frames = si_frame_count - own_count;
    t->ref(RW_SPACE) = counted_word(root_slot(RS_CURRENT_SPACE));
    t->ref(RW_TREE) = counted_word(root_slot(RS_CURRENT_TREE));
    t->ref(RW_SYSVARS) = counted_word(root_slot(RS_SYSVAR_RECORD));
    list.push_back(t);
    apl_thread_count = int(list.size());
    si_head = own;
    si_frame_count = own_count;
    push(g, CK_SUSPENDED, 1);

    int g_key = editor_open_trace(U"g", 1, 1);
    frame_set_tracer_key(traceable_frame(0), word(g_key));
    tracer_frame_thread = [] { return traced_thread; };
    traced_thread = 4;
    int h_key = editor_open_trace(U"h", 1, 3);
    tracer_frame_thread = current_thread_number;
    // its trace window shows the older level of h
    frame_set_tracer_key(frame_link(as_pocket(t->ref(RW_SI))), word(h_key));
    HWND fg = tracer_frame_of_key(g_key), fh = tracer_frame_of_key(h_key);
    ASSERT_NE(fg, 0u);
    ASSERT_NE(fh, 0u);
    EXPECT_EQ(GetWindowLongW(fh, 0), 4);
    HWND mine = toolbar_stack_list(fg), theirs = toolbar_stack_list(fh);
    ASSERT_NE(theirs, 0u);
    SendMessageW(theirs, CB_RESETCONTENT, 0, 0);
    SendMessageW(theirs, CB_ADDSTRING, 0, LPARAM(u"stale"));

    debugger_refresh(0);
    EXPECT_EQ(combo_lines(mine), std::vector<std::u16string>{u"g[1]* a←1"});
    EXPECT_EQ(combo_lines(theirs), (std::vector<std::u16string>{u"h[2]* b÷0", u"h[3]  h"}));
    EXPECT_EQ(SendMessageW(theirs, CB_GETCURSEL, 0, 0), 1) << "its own frame's level";
    EXPECT_EQ(current_thread_number(), 0u);
    EXPECT_EQ(running_thread, self);

    // level 0 has no trace window: one opens, as thread 4's, and comes forward
    SendMessageW(theirs, CB_SETCURSEL, 0, 0);
    SendMessageW(fh, WM_COMMAND, WPARAM(TRACER_STACK_COMBO_ID | CBN_SELCHANGE << 16), LPARAM(theirs));
    EXPECT_EQ(current_thread_number(), 0u);
    HWND top = GetWindow(debugger_container(), GW_CHILD);
    ASSERT_NE(top, 0u);
    EXPECT_NE(top, fh);
    EXPECT_NE(top, fg);
    EXPECT_EQ(GetWindowLongW(top, 0), 4);
    EXPECT_EQ(int(frame_tracer_key(as_pocket(t->ref(RW_SI)))), tracer_frame_key(top));
    // level 1 raises the tracer it has
    SendMessageW(theirs, CB_SETCURSEL, 1, 0);
    SendMessageW(fh, WM_COMMAND, WPARAM(TRACER_STACK_COMBO_ID | CBN_SELCHANGE << 16), LPARAM(theirs));
    EXPECT_EQ(GetWindow(debugger_container(), GW_CHILD), fh);
    EXPECT_EQ(current_thread_number(), 0u);
    EXPECT_EQ(si_top(), traceable_frame(0));
    EXPECT_EQ(frame_owner_function(si_top()), g);

    // a thread that runs elsewhere keeps its list, and chooses nothing
    t->state = TS_DELAY;
    SendMessageW(theirs, CB_ADDSTRING, 0, LPARAM(u"kept"));
    debugger_refresh(0);
    EXPECT_EQ(SendMessageW(theirs, CB_GETCOUNT, 0, 0), 3);
    SetWindowPos(fg, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SendMessageW(theirs, CB_SETCURSEL, 0, 0);
    SendMessageW(fh, WM_COMMAND, WPARAM(TRACER_STACK_COMBO_ID | CBN_SELCHANGE << 16), LPARAM(theirs));
    EXPECT_EQ(GetWindow(debugger_container(), GW_CHILD), fg);

    // the Threads list shows each thread's own line, the suspended mark first
    threads_show();
    threads_refresh();
    HWND rows = threads_list();
    ASSERT_NE(rows, 0u);
    ASSERT_EQ(SendMessageW(rows, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(cell(rows, 0, 1), u"*g[1]  a←1");
    EXPECT_EQ(cell(rows, 1, 0), u"Tid:4");
    EXPECT_EQ(cell(rows, 1, 1), u"*h[2]  b÷0");
    EXPECT_EQ(current_thread_number(), 0u);

    editor_close_all();
    pop_frame();
    threads_reset();
    editor_objects = saved;
}

// The tree shows in its own copy of the caption font, with any character
// set; the font-change message makes the tree again, filled.
TEST_F(DebuggerWindows, TheSiTreeIsMadeAgainWhenTheFontChanges) {
    fake_lines = 2;
    si_stack_show();
    HWND tree = si_stack_tree();
    ASSERT_NE(tree, 0u);
    HGDIOBJ font = HGDIOBJ(SendMessageW(tree, WM_GETFONT, 0, 0));
    ASSERT_NE(font, HGDIOBJ(0));
    LOGFONTW lf{};
    ASSERT_TRUE(GetObjectW(font, sizeof lf, &lf));
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Arial");
    SendMessageW(si_stack_window, 2220, 0, 0);
    HWND again = si_stack_tree();
    ASSERT_NE(again, 0u);
    EXPECT_FALSE(IsWindow(tree));
    EXPECT_EQ(count(again), 2);
    EXPECT_FALSE(GetObjectW(font, sizeof lf, &lf)) << "the old font went with the old tree";
    RECT c, t;
    GetClientRect(si_stack_window, &c);
    GetClientRect(again, &t);
    EXPECT_EQ(t.right, c.right);
}

}  // namespace debugger_windows_test
