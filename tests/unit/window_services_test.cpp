// Services around object windows: redraw that honours the cached
// background, the window-state mark, saved and stored rectangles, and the
// bounded list of GDI objects waiting to be deleted.
#include <gtest/gtest.h>
#include <vector>
#include "../../gui/hwnd_data.h"
#include "../../gui/window_services.h"
#include "../../platform/globalmem/globalmem.h"

namespace window_services_test {

namespace {

// Runs the window services against a real window whose procedure counts background erases, while a
// release callback logs each value a slot lets go. Both records are globals because a window
// procedure and a plain function pointer carry no state of their own. The fixture therefore clears
// them before each test, and the redraw test clears them again for each row.
int erases = 0;
LRESULT counting_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) {
        erases++;
        // A nonzero answer reports the background as erased, so the message does not go on to
        // DefWindowProcW.
        return 1;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

std::vector<uintptr_t> released;
void note_release(uintptr_t v) { released.push_back(v); }

struct WindowServices : ::testing::Test {
    HWND w = 0;
    void SetUp() override {
        hwnd_data_destroy_all();
        platform_windows_reset();
        hwnd_data_hook_lost();
        gdi_defer_flush();
        erases = 0;
        // Cleared after the clean-up calls above, so a release they cause is not counted against
        // the test.
        released.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = counting_proc;
        wc.lpszClassName = u"ServicesTest";
        RegisterClassW(&wc);
        w = CreateWindowExW(0, u"ServicesTest", u"", WS_VISIBLE, 0, 0, 100, 80, 0, 0, 0, nullptr);
        // The window is created visible and so starts with a paint due; taking it here and zeroing
        // the count after lets the first row expect 0 erases.
        paint();
        erases = 0;
    }
    void TearDown() override {
        gdi_defer_flush();
        hwnd_data_destroy_all();
    }
    void paint() {
        PAINTSTRUCT ps;
        paint_begin_clean(w, &ps);
        EndPaint(w, &ps);
    }
};

TEST_F(WindowServices, RedrawErasesWhileABackgroundIsCached) {
    struct row {
        bool cached, erase;
        int erased;
    };
    // Without erase a cached background still erases; a clean paint drops it.
    const row rows[] = {{false, false, 0}, {false, true, 1}, {true, false, 1}, {true, true, 1}};
    for (const row& r : rows) {
        if (r.cached) hwnd_slot_set(w, HWD_ERASE_NEXT, 77, note_release);
        erases = 0;
        released.clear();
        window_mark_redraw(w, nullptr, r.erase);
        paint();
        EXPECT_EQ(erases, r.erased) << r.cached << r.erase;
        // the cache is released exactly once, by the erase or by the paint
        EXPECT_EQ(released, r.cached ? std::vector<uintptr_t>{77} : std::vector<uintptr_t>{});
        EXPECT_EQ(hwnd_data_find(w, HWD_ERASE_NEXT), 0u);
    }
    window_mark_redraw(0, nullptr, true);  // no window: nothing
}

TEST_F(WindowServices, MarksAndSavedRectanglesReadBackAsStored) {
    // Each call stores its argument and returns the mark before it: 0, 5, -1, 2 go in and -1, 0,
    // 5, -1 come out. A stored -1 thus reads the same as no mark.
    EXPECT_EQ(window_state_mark(w, 0), -1) << "no mark yet";
    EXPECT_EQ(window_state_mark(w, 5), 0) << "a mark of 0 is a mark";
    EXPECT_EQ(window_state_mark(w, -1), 5);
    EXPECT_EQ(window_state_mark(w, 2), -1);
    EXPECT_EQ(window_saved_rect_get(w), nullptr);
    window_saved_rect_set(w, RECT{1, 2, 3, 4});
    window_saved_rect_set(w, RECT{-5, 6, 70, 80});
    ASSERT_NE(window_saved_rect_get(w), nullptr);
    EXPECT_EQ(window_saved_rect_get(w)->left, -5);
    EXPECT_EQ(window_saved_rect_get(w)->bottom, 80);
    window_saved_rect_drop(w);
    EXPECT_EQ(window_saved_rect_get(w), nullptr);
    // Filled with 9 so that the 0 read below shows the rectangle is cleared even when the call
    // returns false.
    RECT r{9, 9, 9, 9};
    EXPECT_FALSE(window_stored_client_rect(w, &r));
    EXPECT_EQ(r.left, 0);
    // Going through intptr_t keeps the sign, so the slot's unsigned word reads back as -3.
    hwnd_slot_set(w, HWD_PARENT_CLIENT_TOP, uintptr_t(intptr_t(-3)), nullptr);
    EXPECT_TRUE(window_stored_client_rect(w, &r)) << "one value is enough";
    EXPECT_EQ(r.top, -3);
}

TEST_F(WindowServices, TheTwentyFirstDeferredObjectDeletesTheFirst) {
    std::vector<HANDLE> brushes;
    for (int i = 0; i < GDI_DEFERRED_MAX; i++) {
        brushes.push_back(CreateSolidBrush(RGB(i, 0, 0)));
        gdi_defer_delete(brushes.back());
    }
    EXPECT_EQ(gdi_deferred_count(), GDI_DEFERRED_MAX);
    for (HANDLE b : brushes) EXPECT_NE(handle_record(b), nullptr);
    HGLOBAL block = GlobalAlloc(GHND, 8);
    // Counted with the block already allocated: an equal count later means it is only queued, one
    // less means the flush freed it.
    size_t live = global_blocks_live();
    gdi_defer_delete(HANDLE(block), 1);
    EXPECT_EQ(gdi_deferred_count(), GDI_DEFERRED_MAX);
    EXPECT_EQ(handle_record(brushes[0]), nullptr) << "the oldest went";
    EXPECT_NE(handle_record(brushes[1]), nullptr);
    EXPECT_EQ(global_blocks_live(), live);
    gdi_defer_flush();
    EXPECT_EQ(gdi_deferred_count(), 0);
    EXPECT_EQ(global_blocks_live(), live - 1) << "a memory block is freed as one";
    for (HANDLE b : brushes) EXPECT_EQ(handle_record(b), nullptr);
}

}  // namespace

}  // namespace window_services_test
