// Another thread's windows read while that thread makes and destroys them:
// the walks and questions the docking drag's search asks of every top-level
// window must never read a record that is being freed (run under ASan).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../../platform/windows/enum_windows.h"
#include "../../platform/windows/winapi.h"
#include "../../platform/windows/window_extras.h"

namespace window_other_threads_test {

namespace {

struct WindowOtherThreadsTest : ::testing::Test {
    void SetUp() override {
        platform_windows_reset();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"Flicker";
        ASSERT_NE(RegisterClassW(&wc), 0);
    }
    void TearDown() override { platform_windows_reset(); }
};

struct visit_tally {
    uint64_t maker = 0;
    int seen = 0;  // the maker's windows met
};

// What the drag's search asks of a top-level window and its children.
int visit(HWND w, LPARAM data) {
    auto* t = reinterpret_cast<visit_tally*>(data);
    char16_t name[40] = {};
    RECT r;
    bool visible = IsWindowVisible(w);
    GetClassNameW(w, name, 40);
    GetWindowRect(w, &r);
    (void)IsChild(w, w);
    GetWindow(w, GW_OWNER);
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        IsWindowVisible(c);
        GetWindowRect(c, &r);
        GetClassNameW(c, name, 40);
        (void)IsChild(w, c);
    }
    if (visible && GetWindowThreadProcessId(w, nullptr) == t->maker) t->seen++;
    return 1;
}

}  // namespace

// Cycles tuned: enough meetings of a destroy and a read for ASan to see a
// freed record, a few seconds under the sanitizer.
TEST_F(WindowOtherThreadsTest, TheDragsQuestionsReadOtherThreadsWindowsUnderTheLock) {
    constexpr int CYCLES = 20000, PASSES = 20000;
    std::atomic<uint64_t> maker_id{0};
    std::atomic<int> cycles{0}, passes{0};
    std::atomic<bool> first_seen{false}, done{false};
    std::thread maker([&] {
        maker_id = GetCurrentThreadId();
        while (cycles < CYCLES || passes < PASSES) {
            HWND w = CreateWindowExW(WS_EX_TOPMOST, u"Flicker", u"busy", WS_POPUP, 10, 10, 100, 60, 0, 0, 0, nullptr);
            CreateWindowExW(0, u"Flicker", u"", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, w, 1, 0, nullptr);
            CreateWindowExW(0, u"Flicker", u"", WS_CHILD | WS_VISIBLE, 30, 5, 20, 20, w, 2, 0, nullptr);
            ShowWindow(w, SW_SHOWNA);
            // the first window stays until the reader has met it
            if (cycles == 0)
                while (!first_seen) std::this_thread::yield();
            DestroyWindow(w);
            cycles++;
        }
        done = true;
    });
    while (!maker_id) std::this_thread::yield();
    visit_tally tally{maker_id, 0};
    while (!done) {
        EnumWindows(visit, LPARAM(&tally));
        if (tally.seen) first_seen = true;
        passes++;
    }
    maker.join();
    EXPECT_GT(tally.seen, 0);
    // the maker's windows are all gone from the desktop's list
    int left = 0;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (GetWindowThreadProcessId(w, nullptr) == maker_id) left++;
    EXPECT_EQ(left, 0);
}

}  // namespace window_other_threads_test
