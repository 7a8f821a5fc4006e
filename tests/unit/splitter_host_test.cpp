// Splitter hosts: the tree a host's client area is split by, bar positions
// within pane limits, collapsing, dragging a bar with the mouse, and layouts
// saved as blocks and rebuilt from them (damaged blocks left alone).
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <vector>
#include "../../session/splitter_tree.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "test_support.h"

namespace splitter_host_test {

namespace {

struct notice {
    unsigned msg;
    int32_t id;
    int mode;
};
std::vector<notice> notices;

// Input as the user gives it, each message handled before the next comes.
void mouse(unsigned msg, int x, int y, unsigned keys) {
    platform_inject_mouse(msg, x, y, keys);
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}
std::map<HWND, int64_t> docker_keys;

LRESULT host_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == SPM_BAR_DOWN) notices.push_back({msg, int32_t(wp), -1});
    if (msg == SPM_MOVED) notices.push_back({msg, int32_t(wp), reinterpret_cast<splitter_move_record*>(lp)->mode});
    return DefWindowProcW(w, msg, wp, lp);
}

LRESULT pane_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == 5122) return LRESULT(docker_keys[w]);
    return DefWindowProcW(w, msg, wp, lp);
}

RECT place(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(0, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct SplitterHost : ::testing::Test {
    HWND host = 0;
    HWND panes[4] = {};
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        notices.clear();
        docker_keys.clear();
        splitter_install();
        WNDCLASSW wc{};
        wc.lpfnWndProc = host_proc;
        wc.lpszClassName = u"SplitTestHost";
        RegisterClassW(&wc);
        wc.lpfnWndProc = pane_proc;
        wc.lpszClassName = u"SplitTestPane";
        RegisterClassW(&wc);
        host = make_host();
        for (HWND& p : panes) p = pane(host);
    }
    void TearDown() override {
        splitter_dock_create = nullptr;
        platform_windows_reset();
    }
    static HWND make_host() {
        // a 400 × 300 client area at 50,50 on the screen
        return CreateWindowExW(0, u"SplitTestHost", u"", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, 0, 0, 0, nullptr);
    }
    static HWND pane(HWND in) {
        return CreateWindowExW(0, u"SplitTestPane", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, in, 0, 0, nullptr);
    }
    HWND split(HWND in, HWND a, HWND b, int x, int y, uint32_t flags, int thickness = -1) {
        attach_window_data(in);
        splitter_insert_request q{flags, thickness, a, b, x, y, 7, 0};
        return HWND(SendMessageW(in, SPM_INSERT, 0, LPARAM(&q)));
    }
    int position(HWND bar) {
        int32_t p = 0;
        SendMessageW(bar, SPM_GET_POSITION, 0, LPARAM(&p));
        return p;
    }
    uint32_t flags(HWND bar) {
        int32_t f = 0;
        SendMessageW(bar, SPM_GET_FLAGS, 0, LPARAM(&f));
        return uint32_t(f);
    }
};

TEST_F(SplitterHost, InsertedSplitsPlacePanesAndBarsAcrossTheClientArea) {
    HWND bar = split(host, panes[0], panes[1], 100, 150, SPF_VERTICAL);
    ASSERT_TRUE(bar);
    // a 3-pixel bar centred on x 100
    EXPECT_TRUE(same(place(panes[0]), RECT{0, 0, 99, 300}));
    EXPECT_TRUE(same(place(bar), RECT{99, 0, 102, 300}));
    EXPECT_TRUE(same(place(panes[1]), RECT{102, 0, 400, 300}));
    // a horizontal split inside the right pane, with the window under the point
    HWND inner = split(host, SPLIT_WINDOW_UNDER_POINT, panes[2], 300, 200, 0);
    ASSERT_TRUE(inner);
    EXPECT_TRUE(same(place(panes[1]), RECT{102, 0, 400, 199}));
    EXPECT_TRUE(same(place(panes[2]), RECT{102, 202, 400, 300}));
    EXPECT_EQ(SendMessageW(host, SPM_NODE_COUNT, 0, 0), 5);
    EXPECT_EQ(SendMessageW(host, SPM_BAR_COUNT, 0, 0), 2);
    EXPECT_EQ(HWND(SendMessageW(host, SPM_PANE_BAR, 0, LPARAM(panes[2]))), inner);
    EXPECT_EQ(HWND(SendMessageW(host, SPM_PREVIOUS_PANE, 0, LPARAM(panes[2]))), panes[1]);
    int32_t state = 0;
    EXPECT_EQ(SendMessageW(host, SPM_PANE_STATE, 0, LPARAM(&state)), 0);   // the host is no pane
    EXPECT_EQ(SendMessageW(host, SPM_PANE_STATE, WPARAM(panes[2]), LPARAM(&state)), 1);
    EXPECT_EQ(uint32_t(state), 0x20000u);
    // the host grows: panes and bars follow
    MoveWindow(host, 50, 50, 600, 400, 1);
    EXPECT_TRUE(same(place(panes[2]), RECT{102, 202, 600, 400}));
    // removing panes gives their room back; the last one leaves the root alone
    EXPECT_EQ(SendMessageW(host, SPM_REMOVE_PANE, 0, LPARAM(panes[1])), 1);
    EXPECT_TRUE(same(place(panes[2]), RECT{102, 0, 600, 400}));
    EXPECT_EQ(SendMessageW(host, SPM_REMOVE_PANE, 0, LPARAM(panes[1])), 0);
    // the pane left over goes up into the root, which keeps only the host
    EXPECT_EQ(SendMessageW(host, SPM_REMOVE_PANE, 0, LPARAM(panes[2])), 1);
    EXPECT_EQ(SendMessageW(host, SPM_REMOVE_PANE, 0, LPARAM(panes[0])), 0);
    EXPECT_EQ(SendMessageW(host, SPM_NODE_COUNT, 0, 0), 1);
    EXPECT_EQ(splitter_root(host)->pane, host);
    EXPECT_EQ(SendMessageW(host, SPM_BAR_COUNT, 0, 0), 0);
}

TEST_F(SplitterHost, BarThicknessAndFarEdgePositions) {
    struct row {
        int32_t given, pixels;
    } rows[] = {{-1, 3}, {-2, GetSystemMetrics(SM_CXSIZEFRAME)}, {8, 8}};
    for (const row& r : rows) {
        HWND h = make_host(), a = pane(h), b = pane(h);
        HWND bar = split(h, a, b, 200, 10, SPF_VERTICAL, r.given);
        int32_t t = 0;
        SendMessageW(bar, SPM_GET_THICKNESS, 0, LPARAM(&t));
        EXPECT_EQ(t, r.pixels);
        EXPECT_EQ(place(bar).right - place(bar).left, r.pixels);
    }
    // counted from the right edge, a bar keeps its distance when the host is resized
    HWND bar = split(host, panes[0], panes[1], 300, 10, SPF_VERTICAL | SPF_FROM_FAR);
    EXPECT_EQ(position(bar), 300);
    MoveWindow(host, 50, 50, 500, 300, 1);
    EXPECT_EQ(position(bar), 400);
    EXPECT_EQ(place(panes[1]).left, 402);
}

TEST_F(SplitterHost, MovesStayWithinPaneLimitsAndMarkTheCollapse) {
    struct row {
        int min1, max1, min2, max2, near_edge, position;
        uint32_t collapse;
    } rows[] = {
        {-1, -1, -1, -1, 149, 150, 0},                 // free
        {50, -1, -1, -1, 10, 52, SPF_AT_MINIMUM},      // stops at the first pane's minimum
        {-1, 120, -1, -1, 250, 121, SPF_AT_MAXIMUM},   // and at its maximum
        {-1, -1, 80, -1, 390, 318, SPF_AT_MAXIMUM},    // leaves the second pane its minimum
        {-1, -1, -1, 100, 20, 299, SPF_AT_MINIMUM},    // and no more than its maximum
    };
    for (const row& r : rows) {
        HWND h = make_host(), a = pane(h), b = pane(h);
        HWND bar = split(h, a, b, 200, 10, SPF_VERTICAL);
        SendMessageW(h, SPM_SET_MINIMUM, WPARAM(a), r.min1);
        SendMessageW(h, SPM_SET_MAXIMUM, WPARAM(a), r.max1);
        SendMessageW(h, SPM_SET_MINIMUM, WPARAM(b), r.min2);
        SendMessageW(h, SPM_SET_MAXIMUM, WPARAM(b), r.max2);
        splitter_move(splitter_node_of_bar(bar), r.near_edge, 0, 0);
        EXPECT_EQ(position(bar), r.position) << r.near_edge;
        EXPECT_EQ(flags(bar) & (SPF_AT_MINIMUM | SPF_AT_MAXIMUM), r.collapse) << r.near_edge;
    }
}

TEST_F(SplitterHost, CollapseToEitherSideAndBack) {
    HWND bar = split(host, panes[0], panes[1], 200, 10, SPF_VERTICAL);
    SendMessageW(host, SPM_SET_MINIMUM, WPARAM(panes[0]), 40);
    SendMessageW(host, SPM_SET_MINIMUM, WPARAM(panes[1]), 60);
    splitter_set_collapse(bar, SPF_AT_MINIMUM);
    EXPECT_EQ(position(bar), 0 + 40 + 1 + 1);
    EXPECT_EQ(place(panes[0]).right, 41);
    splitter_set_collapse(bar, SPF_AT_MAXIMUM);
    EXPECT_EQ(position(bar), 400 - 1 - 60 - 1);
    EXPECT_EQ(place(panes[1]).right - place(panes[1]).left, 60);
    // back to the minimum first, then to where the bar stood
    splitter_set_collapse(bar, 0);
    EXPECT_EQ(flags(bar) & (SPF_AT_MINIMUM | SPF_AT_MAXIMUM), uint32_t(SPF_AT_MINIMUM));
    splitter_set_collapse(bar, 0);
    EXPECT_EQ(flags(bar) & (SPF_AT_MINIMUM | SPF_AT_MAXIMUM), 0u);
    EXPECT_EQ(position(bar), 200);
}

TEST_F(SplitterHost, DraggingTheBarMovesItLiveAndTellsTheHost) {
    HWND bar = split(host, panes[0], panes[1], 200, 10, SPF_VERTICAL);
    // screen coordinates: the host's client area starts at 50,50
    mouse(WM_LBUTTONDOWN, 250, 100, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, 280, 100, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, 310, 100, MK_LBUTTON);
    mouse(WM_LBUTTONUP, 310, 100, 0);
    EXPECT_EQ(position(bar), 260);
    EXPECT_EQ(place(panes[1]).left, 262);
    ASSERT_GE(notices.size(), 4u);
    EXPECT_EQ(notices.front().msg, unsigned(SPM_BAR_DOWN));
    EXPECT_EQ(notices.front().id, 7);
    EXPECT_EQ(notices[1].mode, 1);
    EXPECT_EQ(notices.back().msg, unsigned(SPM_MOVED));
    EXPECT_EQ(notices.back().mode, 0);
    EXPECT_EQ(GetCapture(), HWND(0));
    // dragged below the first pane's minimum: stopped there, collapsed, its place kept
    SendMessageW(host, SPM_SET_MINIMUM, WPARAM(panes[0]), 100);
    mouse(WM_LBUTTONDOWN, 310, 100, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, 60, 100, MK_LBUTTON);
    mouse(WM_LBUTTONUP, 60, 100, 0);
    EXPECT_EQ(position(bar), 102);
    EXPECT_EQ(flags(bar) & SPF_AT_MINIMUM, uint32_t(SPF_AT_MINIMUM));
    splitter_set_collapse(bar, 0);
    EXPECT_EQ(position(bar), 260);
}

TEST_F(SplitterHost, LayoutsSaveAndRestore) {
    HWND bar = split(host, panes[0], panes[1], 100, 10, SPF_VERTICAL);
    split(host, panes[1], panes[2], 300, 200, 0);
    splitter_move(splitter_node_of_bar(bar), 139, 0, 0);
    docker_keys[panes[0]] = 11;
    docker_keys[panes[1]] = 12;
    docker_keys[panes[2]] = 13;
    uint64_t n = splitter_layout_save(host, nullptr, 0);
    ASSERT_EQ(n, 8u + 5 * 96);
    std::vector<uint8_t> block(n);
    ASSERT_EQ(splitter_layout_save(host, block.data(), n), n);
    EXPECT_TRUE(splitter_layout_valid(block.data(), n));
    // rebuilt in a smaller host: docked windows by key, positions inside the client area
    HWND other = CreateWindowExW(0, u"SplitTestHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 120, 300, 0, 0, 0, nullptr);
    static std::map<int64_t, HWND> made;
    made.clear();
    splitter_dock_create = [](HWND h, int64_t key, const RECT*, int) {
        HWND p = pane(h);
        made[key] = p;
        return p;
    };
    ASSERT_TRUE(splitter_layout_restore(other, block.data(), n));
    EXPECT_EQ(SendMessageW(other, SPM_NODE_COUNT, 0, 0), 5);
    EXPECT_EQ(made.size(), 3u);
    HWND restored = HWND(SendMessageW(other, SPM_PANE_BAR, 0, LPARAM(made[11])));
    EXPECT_EQ(position(restored), 120 - 1);
    EXPECT_EQ(place(made[13]).top, 202);
    // rekeyed: the first record with the old key
    EXPECT_TRUE(splitter_layout_rekey(block.data(), n, 12, 22));
    EXPECT_FALSE(splitter_layout_rekey(block.data(), n, 12, 23));
}

TEST_F(SplitterHost, DamagedLayoutBlocksAreRefused) {
    split(host, panes[0], panes[1], 100, 10, SPF_VERTICAL);
    split(host, panes[1], panes[2], 300, 200, 0);
    uint64_t n = splitter_layout_save(host, nullptr, 0);
    std::vector<uint8_t> good(n);
    splitter_layout_save(host, good.data(), n);
    // post-order: 0 pane0, 1 pane1, 2 pane2, 3 the inner split, 4 the root
    auto at = [](std::vector<uint8_t>& b, int record, int offset, int64_t v) {
        memcpy(b.data() + 8 + record * 96 + offset, &v, 8);
    };
    struct row {
        const char* what;
        void (*damage)(std::vector<uint8_t>&, decltype(at)&);
        uint64_t cut;
    } rows[] = {
        {"count beyond the block", [](std::vector<uint8_t>& b, decltype(at)&) { b[0] = 6; }, 0},
        {"block cut short", [](std::vector<uint8_t>& b, decltype(at)&) {}, 100},
        {"two roots", [](std::vector<uint8_t>& b, decltype(at)& f) { f(b, 0, 0, -1); }, 0},
        {"parent that does not hold it", [](std::vector<uint8_t>& b, decltype(at)& f) { f(b, 0, 0, 3); }, 0},
        {"one child only", [](std::vector<uint8_t>& b, decltype(at)& f) { f(b, 3, 16, -1); }, 0},
        {"both children the same", [](std::vector<uint8_t>& b, decltype(at)& f) { f(b, 3, 16, 1); }, 0},
        {"a cycle", [](std::vector<uint8_t>& b, decltype(at)& f) {
             // 3 and 4 hold each other; 0 and 1 claim 4 as well
             f(b, 4, 0, 3); f(b, 3, 0, 4); f(b, 4, 8, 3); f(b, 4, 16, 2); f(b, 3, 8, 4); f(b, 3, 16, 1); f(b, 2, 0, 4);
             f(b, 1, 0, 3); f(b, 0, 0, 1);
         }, 0},
        {"record size too small", [](std::vector<uint8_t>& b, decltype(at)&) { b[4] = 8; }, 0},
    };
    HWND other = CreateWindowExW(0, u"SplitTestHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, 0, 0, 0, nullptr);
    HWND a = pane(other), b = pane(other);
    split(other, a, b, 100, 10, SPF_VERTICAL);
    for (const row& r : rows) {
        std::vector<uint8_t> block = good;
        r.damage(block, at);
        uint64_t length = r.cut ? r.cut : block.size();
        EXPECT_FALSE(splitter_layout_valid(block.data(), length)) << r.what;
        EXPECT_FALSE(splitter_layout_restore(other, block.data(), length)) << r.what;
        // the host keeps what it had
        EXPECT_EQ(SendMessageW(other, SPM_NODE_COUNT, 0, 0), 3) << r.what;
    }
    EXPECT_FALSE(splitter_layout_valid(nullptr, 0));
}

}  // namespace

namespace {

TEST_F(SplitterHost, ParallelBarsArePushedAndComeBack) {
    HWND outer = split(host, panes[0], panes[1], 100, 10, SPF_VERTICAL);
    HWND inner = split(host, panes[1], panes[2], 300, 10, SPF_VERTICAL);
    splitter_node* n = splitter_node_of_bar(outer);
    struct row {
        int near_edge, outer_at, inner_at;
        bool pushed;
    } rows[] = {
        {199, 200, 300, false},   // room enough: the inner bar stays
        {339, 340, 342, true},    // pushed ahead, one bar's half apart each side
        {319, 320, 322, true},    // and follows back
        {249, 250, 300, false},   // no further than where it stood
    };
    for (const row& r : rows) {
        splitter_move(n, r.near_edge, 0, 0);
        EXPECT_EQ(position(outer), r.outer_at) << r.near_edge;
        EXPECT_EQ(position(inner), r.inner_at) << r.near_edge;
        EXPECT_EQ((flags(inner) & SPF_PUSHED_FAR) != 0, r.pushed) << r.near_edge;
    }
    // set straight: the neighbour still gives way
    SendMessageW(outer, SPM_SET_POSITION, 1, 360);
    EXPECT_EQ(position(inner), 362);
    EXPECT_EQ(place(panes[2]).left, 364);
}

}  // namespace

namespace {

TEST_F(SplitterHost, DropTargetsAreTheSidesOfThePaneUnderTheCursor) {
    HWND bar = split(host, panes[0], panes[1], 200, 10, SPF_VERTICAL);
    // client points; the client area starts at 50,50 on the screen
    struct row {
        int x, y;
        HWND dragged;
        int side;
        LRESULT found;
    } rows[] = {
        {31, 150, 0, -1, 0},          // deep inside the pane: no target
        {29, 150, 0, 6, 1},           // near its left edge
        {100, 10, 0, 3, 1},           // near its top
        {100, 290, 0, 9, 1},          // near its bottom
        {180, 150, 0, 12, 1},         // near its right edge, by the bar
        {250, 150, 0, -1, 0},         // the second pane's middle
        {231, 150, panes[0], -1, 0},  // the dragged pane is looked past: the host's whole area
        {29, 150, panes[0], 6, 1},
    };
    for (const row& r : rows) {
        splitter_drop_record d{};
        d.cursor = POINT{r.x + 50, r.y + 50};
        EXPECT_EQ(SendMessageW(host, SPM_DROP_TARGET, WPARAM(r.dragged), LPARAM(&d)), r.found) << r.x << "," << r.y;
        EXPECT_EQ(d.side, r.side) << r.x << "," << r.y;
    }
    EXPECT_EQ(SendMessageW(host, SPM_NODE_COUNT, 0, 0), 3);   // the tree is whole again
    splitter_drop_record d{};
    d.cursor = POINT{29 + 50, 150 + 50};
    SendMessageW(host, SPM_DROP_TARGET, 0, LPARAM(&d));
    EXPECT_EQ(d.rect.left, 50);
    EXPECT_EQ(d.rect.right, 50 + 199);
    // a side the split is collapsed towards is named but refused
    SendMessageW(host, SPM_SET_MINIMUM, WPARAM(panes[0]), 100);
    splitter_set_collapse(bar, SPF_AT_MINIMUM);
    EXPECT_EQ(SendMessageW(host, SPM_DROP_TARGET, 0, LPARAM(&d)), 0);
    EXPECT_EQ(d.side, 6);
    const char16_t* names[] = {dock_side_name(3), dock_side_name(6), dock_side_name(9), dock_side_name(12),
                               dock_side_name(-1), dock_side_name(4)};
    EXPECT_EQ(std::u16string(names[0]) + names[1] + names[2] + names[3] + names[4] + names[5],
              u"TopLeftBottomRightNone");
}

}  // namespace

namespace {

TEST_F(SplitterHost, PaneSizesSetAndPositionsReadFromTheBars) {
    HWND bar = split(host, panes[0], panes[1], 200, 10, SPF_VERTICAL);
    split(host, panes[1], panes[2], 300, 150, 0);
    POINT size{120, 80};
    EXPECT_EQ(SendMessageW(host, SPM_SET_PANE_SIZE, WPARAM(panes[0]), LPARAM(&size)), 1);
    EXPECT_EQ(place(panes[0]).right - place(panes[0]).left, 120);
    EXPECT_EQ(SendMessageW(host, SPM_SET_PANE_SIZE, WPARAM(panes[2]), LPARAM(&size)), 1);
    EXPECT_EQ(place(panes[2]).bottom - place(panes[2]).top, 80);
    EXPECT_EQ(SendMessageW(host, SPM_SET_PANE_SIZE, WPARAM(host), LPARAM(&size)), 0);
    // a bar moved by hand: its position follows it
    MoveWindow(bar, 50, 0, 3, 300, 1);
    SendMessageW(host, SPM_POSITIONS_FROM_BARS, 0, 0);
    EXPECT_EQ(position(bar), 51);
}

}  // namespace

namespace {

TEST_F(SplitterHost, ABarCountedFromTheFarEdgePushesItsNeighbourWhenTheHostShrinks) {
    HWND a = split(host, panes[0], panes[1], 300, 10, SPF_VERTICAL);
    HWND b = split(host, panes[1], panes[2], 350, 10, SPF_VERTICAL | SPF_FROM_FAR);
    EXPECT_EQ(position(b), 350);
    MoveWindow(host, 50, 50, 340, 300, 1);
    EXPECT_EQ(position(b), 290);
    EXPECT_EQ(position(a), 288);
    MoveWindow(host, 50, 50, 400, 300, 1);
    EXPECT_EQ(position(b), 350);
    EXPECT_EQ(position(a), 300);
    EXPECT_EQ(flags(a) & (SPF_PUSHED_NEAR | SPF_PUSHED_FAR), 0u);
}

}  // namespace

}  // namespace splitter_host_test
