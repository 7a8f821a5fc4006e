// The docking manager on the window layer: the start-up dockers, docking
// into a host and floating by re-creation, the drop-target answers, Ctrl+Tab
// between panes, layouts kept and restored, and the save reminder.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "../../gui/task_dialogs.h"
#include "../../appmain/app_main.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/window_extras.h"
#include "../../session/dock.h"
#include "../../session/dock_caption.h"
#include "../../session/session_commands.h"
#include "../../session/session_frame.h"
#include "../../session/splitter_tree.h"
#include "startup.h"
#include "test_support.h"
#include "window_test_support.h"

namespace dock_manager_test {

namespace {

// Each creation request in the order it was made, copied before create_tool fills in defaults. The
// tests read it by index, so one that shows a second window and wants requests[0] again clears the
// list first.
std::vector<dock_create_request> requests;
// One hand-over message as a tool window received it. The window is kept with it because the order
// between the new and the old window is what FloatAndDockByReCreation checks.
struct notice {
    HWND w;
    unsigned msg;
    WPARAM wp;
    LPARAM lp;
};
std::vector<notice> notices;
// What a tool window returns to DKM_LEAVING: with 0 the old window is destroyed after the
// hand-over, with 1 it survives. SetUp puts it back to 0, as a left-over 1 would keep old windows
// alive in later tests.
LRESULT leaving_answer = 0;
std::vector<int> keys_seen;
std::vector<HWND> caption_repaints;

// Window procedure of the tools and of the session pane, which share a class, so messages to the
// pane are recorded too. The messages are noted and passed on to DefWindowProcW, except
// DKM_LEAVING, whose answer has to be the test's own.
LRESULT tool_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == DKM_TAKE_OVER || msg == DKM_LEAVING) notices.push_back({w, msg, wp, lp});
    if (msg == DKM_LEAVING) return leaving_answer;
    if (msg == WM_KEYDOWN) keys_seen.push_back(int(wp));
    if (msg == DKM_REPAINT_CAPTION) caption_repaints.push_back(w);
    return DefWindowProcW(w, msg, wp, lp);
}

// Stands for a tool's creation function. The request is saved untouched, then DOCK_DEFAULT becomes
// 0 for a position and 100 for a size. WS_VISIBLE is taken out of the style, so the window starts
// hidden and showing it is left to the docking code.
HWND create_tool(uint32_t, dock_create_request* c) {
    requests.push_back(*c);
    int x = c->x == DOCK_DEFAULT ? 0 : c->x, y = c->y == DOCK_DEFAULT ? 0 : c->y;
    int cx = c->width == DOCK_DEFAULT ? 100 : c->width, cy = c->height == DOCK_DEFAULT ? 100 : c->height;
    return CreateWindowExW(0, u"DockTestTool", u"Tool", c->style & ~WS_VISIBLE, x, y, cx, cy, c->parent, 0, 0,
                           nullptr);
}

docker_create_fn callback_for(uint32_t) { return create_tool; }

// Size of the host's splitter tree. The session pane alone is 1 node, and each docked window adds
// two, a split and a leaf: 3 with one docked, 5 with two.
int node_count(HWND host) { return int(SendMessageW(host, SPM_NODE_COUNT, 0, 0)); }

// Gives each test a fresh 800 by 600 frame that is a docking host, with the session pane as its
// client, and the start-up dockers registered to create recording tool windows.
struct DockManager : ::testing::Test {
    HWND frame = 0, pane = 0;
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        docker_unregister_all();
        // The registered dockers and the stored docking state outlive the windows, so both are
        // emptied here as well. A floating rectangle or layout kept from an earlier test would
        // otherwise change where windows open.
        dock_state_clear();
        requests.clear();
        notices.clear();
        keys_seen.clear();
        leaving_answer = 0;
        splitter_install();
        dock_init();
        WNDCLASSW wc{};
        // The frame's class has nothing but DefWindowProcW, so the answers it gives to SPM_ and
        // DKM_ messages come from the docking code and not from the test.
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"DockTestFrame";
        RegisterClassW(&wc);
        wc.lpfnWndProc = tool_proc;
        wc.lpszClassName = u"DockTestTool";
        RegisterClassW(&wc);
        frame = CreateWindowExW(0, u"DockTestFrame", u"S", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, 0, nullptr);
        pane = CreateWindowExW(0, u"DockTestTool", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, frame, 0, 0, nullptr);
        session_frame = frame;
        // The dockers must be known before a test shows one by key: docker_show with an
        // unregistered key returns 0.
        dock_register_startup(callback_for);
        // Makes the frame a host under the session's key. The mask of all ones accepts every
        // docker key, and pane becomes the first leaf of the tree. A failure here keeps the test
        // body from running.
        ASSERT_TRUE(dock_attach_record(frame, DOCK_KEY_SESSION, 0xFFFFFFFFu, pane, 0, 0));
    }
    void TearDown() override {
        dock_exit();
        session_frame = 0;
        // This hook is a global that the window reset does not cover, so it is cleared by hand
        // before the next test.
        splitter_dock_create = nullptr;
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
    }
    // The docker's current window, looked up afresh at each call. Docking and floating create a
    // new window, so a handle taken before such a change can be dead afterwards.
    HWND tool(uint32_t key) { return docker_window(docker_find_by_key(key)); }
};

TEST_F(DockManager, StartUpDockersKeepTheirKeysFlagsAndSides) {
    struct row {
        const char16_t* name;
        uint32_t key, flags, side;
    } rows[] = {
        {u"LanguageBar", 0x80000800, 0x104E, 0}, {u"Explorer", 0x80000020, 0x7E, 0},
        {u"debugger", 0x80000001, 0x40007E, 9},  {u"SISTACK", 0x80000002, 0x7F, 6},
        {u"Threads", 0x80000100, 0x7F, 12},      {u"Token Pool", 0x80000400, 0x7F, 12},
        {u"Editor", 0x80000008, 0x7F, 12},       {u"Status", 0x80000004, 0x40007E, 0},
        {u"Spy", 0x80000200, 0x7E, 0},
    };
    for (const row& r : rows) {
        // The names are found without regard to case: "debugger" and "SISTACK" reach the dockers
        // whose titles read Debugger and SIstack.
        docker* d = docker_find_by_name(r.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->key, r.key);
        EXPECT_EQ(d->flags, r.flags);
        EXPECT_EQ(d->side, r.side);
        EXPECT_EQ(d->option, -1);
        EXPECT_EQ(d->caption_thickness, -4);
    }
    // newest first; registering a key again only resets its option
    EXPECT_EQ(docker_index(0x80000200), 0);
    // Nine dockers are registered, so the first one, LanguageBar, has been pushed to index 8 while
    // Spy, the last, is at 0.
    EXPECT_EQ(docker_index(0x80000800), 8);
    EXPECT_EQ(docker_at_index(8)->key, 0x80000800u);
    docker_find_by_key(0x80000001)->option = 5;
    // The key is already taken, so the new name, flags and side are dropped and the docker keeps
    // its place at index 6. Just the option goes from 5 back to -1.
    docker_register(nullptr, u"Other", nullptr, 0x80000001, 0, 0);
    EXPECT_EQ(docker_index(0x80000001), 6);
    EXPECT_EQ(docker_find_by_key(0x80000001)->option, -1);
    EXPECT_EQ(docker_find_by_name(u"Other"), nullptr);
}

TEST_F(DockManager, DockedDebuggerTakesAQuarterOfTheFrameHeightPlusThree) {
    HWND w = docker_show(frame, DOCK_KEY_DEBUGGER, nullptr);
    ASSERT_NE(w, 0u);
    ASSERT_EQ(requests.size(), 1u);
    const dock_create_request& c = requests[0];
    EXPECT_EQ(c.parent, frame);
    // 600 / 4 + 3 is 153, so the strip starts at y = 447 and spans the full 800 of width. The
    // three added pixels belong to the size asked for, not to the frame.
    EXPECT_EQ(c.height, 600 / 4 + 3);
    EXPECT_EQ(c.y, 600 - (600 / 4 + 3));
    EXPECT_EQ(c.width, 800);
    EXPECT_TRUE(c.style & WS_CHILD);
    EXPECT_EQ(GetParent(w), frame);
    EXPECT_TRUE(docker_find_by_key(DOCK_KEY_DEBUGGER)->flags & DKF_DOCKED);
    EXPECT_EQ(node_count(frame), 3);
    // the split holds the session pane above and the Debugger below
    int32_t state = 0;
    // The message returns 1 when the window is a pane of this host, and writes the pane's state
    // bits through the pointer in lParam.
    ASSERT_EQ(SendMessageW(frame, SPM_PANE_STATE, WPARAM(w), LPARAM(&state)), 1);
    EXPECT_TRUE(state & 0x20000);
    EXPECT_TRUE(state & SPF_FROM_FAR);
    EXPECT_FALSE(state & SPF_VERTICAL);
    // shown without activation: the focus stays where it was
    EXPECT_NE(GetFocus(), w);
}

TEST_F(DockManager, FloatingDockerWithoutStoredRectangleOpensAtTheDefault) {
    HWND w = docker_show(0, DOCK_KEY_SISTACK, nullptr);
    ASSERT_NE(w, 0u);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parent, 0u);
    EXPECT_EQ(requests[0].x, 100);
    EXPECT_EQ(requests[0].y, 100);
    EXPECT_EQ(requests[0].width, 700);
    EXPECT_EQ(requests[0].height, 400);
    EXPECT_FALSE(docker_find_by_key(DOCK_KEY_SISTACK)->flags & DKF_DOCKED);
    // A floating window takes the focus when shown, unlike a docked one.
    EXPECT_EQ(GetFocus(), w);
    // moved, it is stored; shown again it opens there
    MoveWindow(w, 50, 60, 300, 200, 1);
    // With the old window gone the second show has to create another, and the request it makes
    // carries the rectangle kept from the move. The size counts too: height 200 instead of the
    // default 400.
    DestroyWindow(w);
    requests.clear();
    ASSERT_NE(docker_show(0, DOCK_KEY_SISTACK, nullptr), 0u);
    EXPECT_EQ(requests[0].x, 50);
    EXPECT_EQ(requests[0].height, 200);
}

TEST_F(DockManager, FloatAndDockByReCreation) {
    HWND docked = docker_show(frame, DOCK_KEY_THREADS, nullptr);
    ASSERT_NE(docked, 0u);
    // 800 / 4 + 3 is 203, so the pane starts at x = 597. For a docker on the right the quarter is
    // taken from the width, and the split is vertical.
    EXPECT_EQ(requests[0].x, 800 - (800 / 4 + 3));   // the right side
    EXPECT_TRUE(docker_find_by_key(DOCK_KEY_THREADS)->flags & DKF_VERTICAL);
    // A value easy to recognise: it comes back below as wParam of DKM_LEAVING, which shows that
    // the docker's option travels with that message.
    docker_find_by_key(DOCK_KEY_THREADS)->option = 7;
    notices.clear();
    HWND floating = docker_show(0, DOCK_KEY_THREADS, nullptr);
    ASSERT_NE(floating, 0u);
    ASSERT_NE(floating, docked);
    EXPECT_FALSE(IsWindow(docked));
    EXPECT_EQ(tool(DOCK_KEY_THREADS), floating);
    EXPECT_EQ(node_count(frame), 1);   // the split went with the pane
    // The order matters: the new window hears DKM_TAKE_OVER first, with the old handle in wParam,
    // while the old window still exists and can be read. The old one gets DKM_LEAVING after that
    // and is then destroyed.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].w, floating);
    EXPECT_EQ(notices[0].msg, unsigned(DKM_TAKE_OVER));
    EXPECT_EQ(HWND(notices[0].wp), docked);
    EXPECT_EQ(notices[1].w, docked);
    EXPECT_EQ(notices[1].msg, unsigned(DKM_LEAVING));
    EXPECT_EQ(notices[1].wp, WPARAM(7));
    // an old window that answers 5159 stays
    leaving_answer = 1;
    HWND again = docker_show(frame, DOCK_KEY_THREADS, nullptr);
    ASSERT_NE(again, 0u);
    // The refusal keeps the old window alive but not registered: the docker already points to the
    // new docked window, and the floating one is left over on its own.
    EXPECT_TRUE(IsWindow(floating));
    EXPECT_EQ(tool(DOCK_KEY_THREADS), again);
}

// Two ways to fail, a docker registered with no callback at all and a key nobody registered. Both
// return 0, and the node count of 1 shows that no split was left in the tree for a pane that was
// not created.
TEST_F(DockManager, FailedCreationLeavesNoWindow) {
    docker_register(nullptr, u"Nothing", nullptr, 0x80001000, 0x7E, 0);
    EXPECT_EQ(docker_show(frame, 0x80001000, nullptr), 0u);
    EXPECT_EQ(docker_show(frame, 0x12345, nullptr), 0u);
    EXPECT_EQ(node_count(frame), 1);
}

TEST_F(DockManager, HostsAnswerTheDropQuestions) {
    HWND ed = CreateWindowExW(0, u"DockTestTool", u"E", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, 0, 0, 0, nullptr);
    // The window's own handle serves as its docker key, so the docker can be found from the window
    // and cannot collide with that of another live window.
    docker_register_window(ed, create_tool, uint32_t(ed), 0x3C0208);
    EXPECT_TRUE(docker_find_by_key(uint32_t(ed))->flags & DKF_TRANSIENT);
    HWND mdi = CreateWindowExW(0, u"DockTestFrame", u"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, frame, 0, 0, nullptr);
    ASSERT_TRUE(dock_attach_record(mdi, DOCK_KEY_EDITOR, 0, 0, 0, DHF_MDI | DHF_NO_SPLIT));
    HWND tabs = CreateWindowExW(0, u"DockTestFrame", u"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 30, frame, 0, 0, nullptr);
    ASSERT_TRUE(dock_attach_record(tabs, DOCK_KEY_SISTACK, 0x80000010, 0, 0, 0));
    struct row {
        HWND host;
        uint32_t key;
        LRESULT answer;
    } rows[] = {
        {frame, uint32_t(ed), -1},          // an editor window only where MDI children go
        {mdi, uint32_t(ed), 1},             // whatever the host's mask
        {mdi, DOCK_KEY_DEBUGGER, -1},       // mask 0 takes no other key
        {frame, DOCK_KEY_DEBUGGER, 1},      // mask -1 takes all
        {tabs, DOCK_KEY_DEBUGGER, -1},      // 0x80000001 is not within 0x80000010
        {tabs, 0x80000010, 1},
    };
    // A key fits when its bits all lie in the mask: 0x80000001 and 0x80000010 share just the top
    // bit, so tabs refuses the Debugger. The MDI flag overrides this for the editor window, which
    // mdi takes in spite of its mask 0.
    for (const row& r : rows) EXPECT_EQ(SendMessageW(r.host, DKM_ACCEPTS, r.key, 0), r.answer) << r.key;
    DestroyWindow(ed);
    EXPECT_EQ(docker_find_by_key(uint32_t(ed)), nullptr);   // made for one window, freed with it
}

// The frame answers for a cursor close to one of its edges: 29 pixels from the left is near
// enough, 31 is not. The strip offered has the size a docked window gets, 203 wide at a side and
// 153 high at the bottom.
TEST_F(DockManager, DropTargetsNearAnEdgeOnly) {
    HWND w = docker_show(0, DOCK_KEY_SISTACK, nullptr);
    ASSERT_NE(w, 0u);
    // the frame is at 0,0 on the screen with an 800 × 600 client area
    struct row {
        POINT at;
        LRESULT answer;
        int side;
        RECT strip;
    } rows[] = {
        {{29, 300}, 1, 6, {0, 0, 800 / 4 + 3, 600}},
        {{31, 300}, -1, -1, {}},
        {{400, 580}, 1, 9, {0, 600 - (600 / 4 + 3), 800, 600}},
        {{790, 300}, 1, 12, {800 - (800 / 4 + 3), 0, 800, 600}},
    };
    for (const row& r : rows) {
        // The cursor is the one input; side and rect are filled in by the frame.
        splitter_drop_record t{};
        t.cursor = r.at;
        EXPECT_EQ(SendMessageW(frame, DKM_DROP_TARGET, WPARAM(w), LPARAM(&t)), r.answer) << r.at.x;
        // On a refusal just the answer counts, so the row's side and strip are not compared.
        if (r.answer != 1) continue;
        EXPECT_EQ(t.side, r.side);
        EXPECT_EQ(t.rect.left, r.strip.left);
        EXPECT_EQ(t.rect.top, r.strip.top);
        EXPECT_EQ(t.rect.right, r.strip.right);
        EXPECT_EQ(t.rect.bottom, r.strip.bottom);
    }
    // offered the frame at the left edge, the floating window docks there
    SetCursorPos(10, 300);
    dock_request q{};
    // The offer goes to the dragged window, with the host under the cursor in wParam. The answer 1
    // means the window was re-created there, so w must not be used afterwards and the new handle
    // comes from tool().
    EXPECT_EQ(SendMessageW(w, DKM_OFFER, WPARAM(frame), LPARAM(&q)), 1);
    HWND docked = tool(DOCK_KEY_SISTACK);
    EXPECT_EQ(GetParent(docked), frame);
    EXPECT_EQ(node_count(frame), 3);
    // a docked window dropped on nothing floats
    EXPECT_EQ(SendMessageW(docked, DKM_OFFER, 0, LPARAM(&q)), 1);
    // Floating re-creates the window once more, hence another look-up instead of the docked
    // handle.
    EXPECT_FALSE(is_child_window(tool(DOCK_KEY_SISTACK)));
    // a floating one dropped on nothing stays as it is
    EXPECT_EQ(SendMessageW(tool(DOCK_KEY_SISTACK), DKM_OFFER, 0, LPARAM(&q)), 0);
}

TEST_F(DockManager, CtrlTabMovesToThePaneBeforeExceptFromTheFirst) {
    HWND left = docker_show(frame, DOCK_KEY_SISTACK, nullptr);
    HWND bottom = docker_show(frame, DOCK_KEY_DEBUGGER, nullptr);
    ASSERT_NE(left, 0u);
    ASSERT_NE(bottom, 0u);
    // Control has to be down while Tab is handled and is released before the pump ends, so the key
    // state does not leak into the next press.
    auto ctrl_tab = [] {
        platform_inject_key(VK_CONTROL, true);
        window_test_support::key(VK_TAB);
        platform_inject_key(VK_CONTROL, false);
        window_test_support::pump();
    };
    // The splitter itself is asked which pane comes before, so the test does not depend on how the
    // tree orders the two docked windows and the session pane.
    HWND before = HWND(SendMessageW(frame, SPM_PREVIOUS_PANE, 0, LPARAM(bottom)));
    ASSERT_NE(before, 0u);
    SetFocus(bottom);
    ctrl_tab();
    EXPECT_EQ(GetFocus(), before);
    // Ctrl+Tab was consumed, so no tool window saw the Tab. Control itself may have been recorded,
    // which is why just the last key is looked at.
    EXPECT_TRUE(keys_seen.empty() || keys_seen.back() != VK_TAB);
    // the SIstack is the first pane: nothing moves and the key reaches it
    ASSERT_EQ(SendMessageW(frame, SPM_PREVIOUS_PANE, 0, LPARAM(left)), 0);
    SetFocus(left);
    // Emptied so that a Tab found below belongs to the second press. The release of Control is no
    // WM_KEYDOWN, so Tab stays the last entry.
    keys_seen.clear();
    ctrl_tab();
    EXPECT_EQ(GetFocus(), left);
    ASSERT_FALSE(keys_seen.empty());
    EXPECT_EQ(keys_seen.back(), VK_TAB);
}

TEST_F(DockManager, LayoutKeptAtTheHostsEndAndRestoredInTheNext) {
    ASSERT_NE(docker_show(frame, DOCK_KEY_DEBUGGER, nullptr), 0u);
    ASSERT_NE(docker_show(frame, DOCK_KEY_SISTACK, nullptr), 0u);
    // Two splits and three leaves: the session pane, the Debugger and the SIstack.
    ASSERT_EQ(node_count(frame), 5);
    // The layout is saved as the host is destroyed, so it has to be read after this line.
    DestroyWindow(frame);
    uint64_t n = 0;
    const uint8_t* block = dock_stored_layout(0, &n);
    ASSERT_NE(block, nullptr);
    // A header of 8 bytes and 96 for each node: 488 bytes for the five nodes.
    EXPECT_EQ(n, 8u + 5u * 96u);
    requests.clear();
    frame = CreateWindowExW(0, u"DockTestFrame", u"S", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, 0, nullptr);
    pane = CreateWindowExW(0, u"DockTestTool", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, frame, 0, 0, nullptr);
    session_frame = frame;
    dock_init();
    // Attaching a host with the same key is what restores the layout. No docker_show is called
    // here, yet both tools are created again, which is why requests was cleared just before.
    ASSERT_TRUE(dock_attach_record(frame, DOCK_KEY_SESSION, 0xFFFFFFFFu, pane, 0, 0));
    EXPECT_EQ(node_count(frame), 5);
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(GetParent(tool(DOCK_KEY_DEBUGGER)), frame);
    EXPECT_EQ(GetParent(tool(DOCK_KEY_SISTACK)), frame);
    // The session pane has a new handle, and the restored tree must hold that one in its client
    // leaf and not the handle from before.
    EXPECT_EQ(splitter_leaf_of_pane(splitter_root(frame), pane) != nullptr, true);
}

TEST_F(DockManager, ClosingTheOnlyDockedPaneGivesTheClientTheWholeHost) {
    HWND w = docker_show(frame, DOCK_KEY_DEBUGGER, nullptr);
    ASSERT_NE(w, 0u);
    DestroyWindow(w);
    // Closing the window leaves the docker registered, merely without a window, so it can be shown
    // again.
    EXPECT_EQ(tool(DOCK_KEY_DEBUGGER), 0u);
    EXPECT_EQ(node_count(frame), 1);
    RECT r;
    GetWindowRect(pane, &r);
    EXPECT_EQ(r.bottom - r.top, 600);
}

TEST_F(DockManager, DockByNameAndResetAll) {
    HWND w = dock_window_by_name(u"status", u"", DOCK_BOTTOM, 120, 0);
    ASSERT_NE(w, 0u);
    // The size argument is measured across the docked edge: it is the height for a window at the
    // bottom, and the width for Threads at the right.
    EXPECT_EQ(requests[0].height, 120);
    EXPECT_EQ(GetParent(w), frame);
    HWND t = dock_window_by_name(u"Threads", u"Status", DOCK_RIGHT, 90, 0);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(GetParent(t), frame);   // the Status window is no host: the frame takes it
    EXPECT_EQ(requests[1].width, 90);
    dock_close_by_name(u"THREADS");
    EXPECT_FALSE(IsWindow(t));
    // Resetting floats what is docked by re-creation, so the Status window is looked up again
    // below. Its stored flags are forgotten too, which reads as -1.
    session_command(session_command_number(U"[ResetDocking]", 14));   // the frame's command
    HWND floating = tool(DOCK_KEY_STATUS);
    ASSERT_NE(floating, 0u);
    EXPECT_FALSE(is_child_window(floating));
    EXPECT_EQ(dock_stored_flags(DOCK_KEY_STATUS), -1);
}

TEST_F(DockManager, CaptionTakesItsStripUnlessHidden) {
    HWND left = docker_show(frame, DOCK_KEY_SISTACK, nullptr);   // left side: a vertical caption
    ASSERT_NE(left, 0u);
    docker* d = docker_find_by_key(DOCK_KEY_SISTACK);
    int t = GetSystemMetrics(SM_CYCAPTION);
    RECT wr, c, cap;
    GetWindowRect(left, &wr);
    GetClientRect(left, &c);
    // The caption is cut from the width because the split is vertical: the client area is narrower
    // than the window by the height of a system caption.
    EXPECT_EQ(c.right, wr.right - wr.left - t);
    ASSERT_TRUE(dock_caption_rect(d, left, &cap));
    EXPECT_EQ(cap.left, 0);
    EXPECT_EQ(cap.right, t);
    EXPECT_EQ(cap.bottom, wr.bottom - wr.top);
    // Hiding the caption gives the strip back to the client area at once, without re-creating the
    // window: left stays valid and its client width becomes the full window width.
    SendMessageW(left, WM_COMMAND, DOCK_CMD_HIDE_CAPTION, 0);
    EXPECT_TRUE(d->flags & DKF_CAPTION_HIDDEN);
    GetClientRect(left, &c);
    EXPECT_EQ(c.right, wr.right - wr.left);
    EXPECT_FALSE(dock_caption_rect(d, left, &cap));
    // floating: no caption of ours
    HWND floating = docker_show(0, DOCK_KEY_THREADS, nullptr);
    EXPECT_FALSE(dock_caption_rect(docker_find_by_key(DOCK_KEY_THREADS), floating, &cap));
}

TEST_F(DockManager, CaptionButtonsAndTheirGlyphsAndTips) {
    HWND w = docker_show(frame, DOCK_KEY_DEBUGGER, nullptr);
    ASSERT_NE(w, 0u);
    docker* d = docker_find_by_key(DOCK_KEY_DEBUGGER);
    RECT cap{0, 0, 200, 18};
    std::vector<std::pair<int, RECT>> cells;
    // Lays out the buttons from the right end and calls back once for each. The rectangle is
    // shrunk in place as it goes, so afterwards cap holds the room left for title and grip.
    dock_caption_buttons(
        [](int b, const RECT* r, void* data) {
            static_cast<std::vector<std::pair<int, RECT>>*>(data)->push_back({b, *r});
            return 0;
        },
        &cells, &cap, d);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].first, 3);   // close at the right end, then maximise, then minimise
    EXPECT_EQ(cells[0].second.right, 200);
    EXPECT_EQ(cells[0].second.left, 200 - 13);
    EXPECT_EQ(cells[0].second.top, 3);   // centred: (18 - 12) / 2
    EXPECT_EQ(cells[1].second.right, cells[0].second.left - 2);
    EXPECT_EQ(cells[2].first, 1);
    // Cells are 13 wide with 2 between them: close at 187 to 200, maximise at 172 to 185, minimise
    // at 157 to 170, which leaves the rest ending at 155.
    EXPECT_EQ(cap.right, cells[2].second.left - 2);
    struct row {
        int button;
        uint32_t state;
        int cell;
    } glyphs[] = {{1, 0x20000 | SPF_VERTICAL, 8}, {1, SPF_VERTICAL, 12}, {3, 0, 6}, {2, 0x20000, 1}};
    // The cell depends on the pane's state as well as on the button: button 1 in a vertical split
    // is cell 8 with bit 0x20000 set and cell 12 without it.
    for (const row& r : glyphs) EXPECT_EQ(dock_caption_glyph(r.button, r.state), r.cell);
    char16_t tip[80];
    struct tip_row {
        int button;
        const char16_t* text;
    } tips[] = {{3, u"Close Debugger"}, {1, u"Minimize Debugger"}, {2, u"Maximize Debugger"}};
    for (const tip_row& r : tips) {
        dock_caption_tip(w, r.button, tip);
        EXPECT_EQ(std::u16string(tip), r.text);
    }
    // The same button undoes a minimise, so its tip changes from Minimize to Restore.
    SendMessageW(w, WM_COMMAND, DOCK_CMD_MINIMIZE, 0);
    dock_caption_tip(w, 1, tip);
    EXPECT_EQ(std::u16string(tip), u"Restore Debugger");
    SendMessageW(w, WM_COMMAND, DOCK_CMD_UNDOCK, 0);   // floats: no tips outside a splitter
    HWND floating = tool(DOCK_KEY_DEBUGGER);
    ASSERT_NE(floating, 0u);
    EXPECT_FALSE(is_child_window(floating));
    dock_caption_tip(floating, 3, tip);
    EXPECT_EQ(std::u16string(tip), u"");
}

TEST_F(DockManager, FloatingTitlesCarryTheProductSuffix) {
    HWND w = docker_show(0, DOCK_KEY_EXPLORER, nullptr);
    ASSERT_NE(w, 0u);
    SetWindowTextW(w, u"Explorer");
    EXPECT_EQ(window_test_support::window_text(w), u"Explorer - Tavrel APL-64");
    std::u16string long_title(300, u'a');
    SetWindowTextW(w, long_title.c_str());
    // The title is cut to 237 characters so that the 16 of the suffix still fit whole, 253 in all.
    // It is the title that gives way, not the suffix.
    EXPECT_EQ(window_test_support::window_text(w), std::u16string(237, u'a') + u" - Tavrel APL-64");
    HWND docked = docker_show(frame, DOCK_KEY_EXPLORER, nullptr);
    SetWindowTextW(docked, u"Explorer");
    EXPECT_EQ(window_test_support::window_text(docked), u"Explorer");
}

TEST_F(DockManager, DockerMenuItemsLessTheRemovedOnes) {
    // Reads the identifiers by position; the separator shows up as 0.
    auto items = [](HMENU m) {
        std::vector<unsigned> ids;
        for (int i = 0, n = GetMenuItemCount(m); i < n; i++) ids.push_back(GetMenuItemID(m, i));
        return ids;
    };
    HMENU all = dock_docker_menu(0);
    EXPECT_EQ(items(all), (std::vector<unsigned>{61728, 61472, 61488, 61536, 0, 62528, 62480, 62496, 62512}));
    // Each of the two flags takes one item away, here the last two of the full menu. The caller
    // owns the menus returned and destroys them.
    HMENU fewer = dock_docker_menu(DKF_NO_ABOVE_ITEM | DKF_NO_HIDE_ITEM);
    EXPECT_EQ(items(fewer), (std::vector<unsigned>{61728, 61472, 61488, 61536, 0, 62528, 62480}));
    DestroyMenu(all);
    DestroyMenu(fewer);
}

TEST_F(DockManager, FocusChangesRepaintTheCaptionsOfBothSides) {
    HWND a = docker_show(frame, DOCK_KEY_SISTACK, nullptr);
    HWND b = docker_show(frame, DOCK_KEY_THREADS, nullptr);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    // A child inside a, to show that focus on a descendant counts as focus in the docked window.
    HWND inner = CreateWindowExW(0, u"DockTestTool", u"", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, a, 0, 0, nullptr);
    SetFocus(b);
    window_test_support::pump();
    // Docking the two windows and focusing b cause repaints of their own; they are pumped out and
    // dropped so that the list holds just what the next change brings.
    caption_repaints.clear();
    SetFocus(inner);   // the focus goes into a from b
    window_test_support::pump();
    EXPECT_NE(std::find(caption_repaints.begin(), caption_repaints.end(), a), caption_repaints.end());
    EXPECT_NE(std::find(caption_repaints.begin(), caption_repaints.end(), b), caption_repaints.end());
    caption_repaints.clear();
    SetFocus(a);   // still inside a: no change to show
    window_test_support::pump();
    // The focus moved from the child to its docked parent, so b was not involved and must not be
    // repainted.
    EXPECT_EQ(std::find(caption_repaints.begin(), caption_repaints.end(), b), caption_repaints.end());
}

TEST_F(DockManager, WindowMenuListsTheDockedWindows) {
    HWND a = docker_show(frame, DOCK_KEY_SISTACK, nullptr);
    HWND b = docker_show(frame, DOCK_KEY_DEBUGGER, nullptr);
    SetWindowTextW(a, u"SIstack");
    SetWindowTextW(b, u"Debugger");
    SetFocus(b);
    HMENU m = CreatePopupMenu();
    AppendMenuW(m, MF_STRING, 16584, u"&Cascade");
    for (int round = 0; round < 2; round++) {   // a rebuild replaces the entries
        dock_window_list_menu(frame, m);
        // The test's own item, one more item at position 1 and the two windows. If the second
        // round added to the first instead of replacing it, the count would be above 4.
        ASSERT_EQ(GetMenuItemCount(m), 4) << round;
        EXPECT_EQ(GetMenuItemID(m, 0), 16584u);
        std::vector<unsigned> ids{GetMenuItemID(m, 2), GetMenuItemID(m, 3)};
        // Both lists are sorted because the order of the entries in the menu is not what is
        // tested.
        std::sort(ids.begin(), ids.end());
        std::vector<unsigned> want{0x8000u + unsigned(docker_index(DOCK_KEY_DEBUGGER)),
                                   0x8000u + unsigned(docker_index(DOCK_KEY_SISTACK))};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(ids, want);
        // The identifier is 0x8000 plus the docker's index, 0x8006 for the Debugger at index 6.
        // Indexes shift when another docker is registered, newest first, so the identifiers are
        // computed and not written out.
        unsigned debugger_id = 0x8000u + unsigned(docker_index(DOCK_KEY_DEBUGGER));
        EXPECT_TRUE(GetMenuState(m, debugger_id, MF_BYCOMMAND) & MF_CHECKED);
    }
    // the command of an entry activates its window
    SetFocus(frame);
    SendMessageW(frame, WM_COMMAND, 0x8000u + unsigned(docker_index(DOCK_KEY_SISTACK)), 0);
    EXPECT_EQ(GetFocus(), a);
    DestroyMenu(m);
}

// The save reminder needs the settings store and someone at the display.
struct seen_dialog {
    // What the replaced task dialog was given, and in ticked the answer its check box is to
    // return. The texts are copied, so they can be compared after the dialog's configuration is
    // gone.
    int calls = 0;
    std::u16string title, main, verification;
    int ticked = 0;
} seen;
int display_user(const char16_t*, const char16_t*, const std::vector<int>&, int) { return 0; }
// Takes the place of the themed task dialog: it records the texts and returns at once with OK
// pressed and the check box as the test set it. Absent texts become empty strings, as a null
// pointer cannot be assigned to a u16string.
long entry(const task_dialog_config* c, int* pressed, int*, int* verified) {
    seen.calls++;
    seen.title = c->title ? c->title : u"";
    seen.main = c->main_instruction ? c->main_instruction : u"";
    seen.verification = c->verification ? c->verification : u"";
    *pressed = IDOK;
    *verified = seen.ticked;
    return 0;
}

TEST_F(DockManager, AboveSessionReCreatesTheWindowAndRemindsUntilSilenced) {
    seen = {};   // a repeated run counts its own reminders
    std::string dir = test_support::make_temp_folder("dock_manager_test");
    // The registry is pointed at a temporary folder, so the "do not ask again" mark starts out
    // absent and is removed with the folder at the end.
    registry_set_folder(dir.c_str());
    registry_set_read_only(false);
    install_process_services();
    setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\DockManagerTest", 1);
    unsetenv("TAVREL_NOPOPUPS");
    // The settings root is forgotten after INIFILE is set, and again after it is unset, so that a
    // root worked out under the other value is not used.
    settings_root_forget();
    questions_reset();
    themed_task_dialog = entry;
    questions_set_asker(display_user);

    HWND w = docker_show(0, DOCK_KEY_SPY, nullptr);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(GetWindow(w, GW_OWNER), 0u);
    // Set before the toggle, because the dialog runs inside it and reads the tick there.
    seen.ticked = 1;
    dock_toggle_flag(w, DKF_ABOVE_SESSION);
    HWND owned = tool(DOCK_KEY_SPY);
    // Staying above the session means being owned by the frame, and the window is re-created to
    // get that owner. The later toggle therefore has to go through owned and not w.
    EXPECT_NE(owned, w);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), frame);
    EXPECT_TRUE(dock_stored_flags(DOCK_KEY_SPY) & DKF_ABOVE_SESSION);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.title, u"Tavrel APL-64");
    EXPECT_EQ(seen.main, u"You must save your session file for this change to be remembered");
    EXPECT_EQ(seen.verification, u"Do not ask this question again");
    dock_toggle_flag(owned, DKF_DOCKABLE);   // ticked once: not shown again
    // The flag still changes, as the next check shows; the tick silences just the reminder.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_FALSE(docker_find_by_key(DOCK_KEY_SPY)->flags & DKF_DOCKABLE);

    // The dialog and asker hooks are globals pointing into this test, so they are taken out before
    // other tests run, and the registry lets go of the folder before it is deleted.
    themed_task_dialog = nullptr;
    questions_set_asker(nullptr);
    unsetenv("INIFILE");
    settings_root_forget();
    registry_set_folder(nullptr);
    (void)test_support::remove_temp_folder(dir);
}

}  // namespace
}  // namespace dock_manager_test
