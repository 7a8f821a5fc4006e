// The per-window data list: move-to-front look-ups, slots released exactly
// once through their callbacks, empty records freed, and records of
// destroyed windows swept when the next record is made.
#include <gtest/gtest.h>
#include <vector>
#include "../../gui/hwnd_data.h"

namespace hwnd_data_test {

namespace {

std::vector<uintptr_t> released;
void note_release(uintptr_t v) { released.push_back(v); }

struct HwndData : ::testing::Test {
    void SetUp() override {
        hwnd_data_destroy_all();
        platform_windows_reset();
        hwnd_data_hook_lost();
        released.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"HwndDataTest";
        RegisterClassW(&wc);
    }
    void TearDown() override { hwnd_data_destroy_all(); }
    HWND make() { return CreateWindowExW(0, u"HwndDataTest", u"", 0, 0, 0, 10, 10, 0, 0, 0, nullptr); }
};

TEST_F(HwndData, LookUpsCreateNothingAndMoveTheRecordFound) {
    HWND a = make(), b = make();
    EXPECT_EQ(hwnd_data_find(a, 1), 0u);
    EXPECT_EQ(hwnd_record_get(a, 0), nullptr);
    EXPECT_EQ(hwnd_data_record_count(), 0);
    hwnd_slot_set_value(a, 7);
    hwnd_slot_set(b, 1, 9, nullptr);
    ASSERT_EQ((*hwnd_record_get(b, 0))->window, b);
    // a key the record lacks answers 0 but still brings the record forward
    EXPECT_EQ(hwnd_data_find(a, 55), 0u);
    hwnd_data_record** list = hwnd_record_get(b, 0);
    ASSERT_NE(list, nullptr);
    hwnd_record_get(a, 0);
    EXPECT_EQ((*list)->window, a);
    // two windows' slots of one key are independent
    EXPECT_EQ(hwnd_data_find(a, HWD_OBJECT), 7u);
    EXPECT_EQ(hwnd_data_find(b, HWD_OBJECT), 9u);
    // a record without slots is found without creation
    hwnd_record_get(make(), 1);
    EXPECT_EQ(hwnd_data_record_count(), 3);
}

TEST_F(HwndData, CallbacksRunOnceOnTheValueTheyCameWith) {
    HWND w = make();
    hwnd_slot_set(w, 20, 111, note_release);
    hwnd_slot_set(w, 20, 222, note_release);   // the first value is released here
    EXPECT_EQ(released, std::vector<uintptr_t>{111});
    hwnd_slot_set(w, 20, 0, note_release);     // 222 goes; a stored 0 releases nothing later
    hwnd_slot_remove(w, 20);
    EXPECT_EQ(released, (std::vector<uintptr_t>{111, 222}));
    hwnd_slot_set(w, 21, 333, note_release);
    hwnd_slot_set(w, 22, 444, note_release);
    hwnd_record_remove(w);
    EXPECT_EQ(released, (std::vector<uintptr_t>{111, 222, 444, 333}));   // newest slot first
    EXPECT_EQ(hwnd_data_record_count(), 0);
    // an owned block is freed with its slot (the sanitizer tree watches this)
    hwnd_slot_set_owned(w, HWD_PROP_GEOMETRY, malloc(16));
    hwnd_slot_remove(w, HWD_PROP_GEOMETRY);
    EXPECT_EQ(hwnd_data_record_count(), 0);
}

TEST_F(HwndData, RemovingTheLastSlotFreesTheRecord) {
    HWND w = make();
    hwnd_slot_set(w, 1, 5, nullptr);
    hwnd_slot_set(w, 2, 6, nullptr);
    EXPECT_EQ(hwnd_slot_remove(w, 1), 5u);
    EXPECT_EQ(hwnd_data_record_count(), 1);
    EXPECT_EQ(hwnd_slot_remove(w, 1), 0u);   // nothing there: nothing changes
    EXPECT_EQ(hwnd_slot_remove(w, 2), 6u);
    EXPECT_EQ(hwnd_data_record_count(), 0);
    hwnd_record_remove(w);                  // no record: nothing happens
    EXPECT_EQ(hwnd_slot_lookup(w, 3, 0), nullptr);
    hwnd_slot_lookup(w, 3, 1)->value = 8;
    EXPECT_EQ(hwnd_data_find(w, 3), 8u);
}

TEST_F(HwndData, DestroyedWindowsAreSweptByTheNextCreation) {
    HWND gone = make(), kept = make();
    hwnd_slot_set(gone, 30, 77, note_release);
    hwnd_slot_set(kept, 30, 88, note_release);
    DestroyWindow(gone);
    EXPECT_TRUE(released.empty()) << "the record waits for the next creation";
    EXPECT_EQ(hwnd_data_record_count(), 2);
    hwnd_slot_set(make(), 1, 1, nullptr);
    EXPECT_EQ(released, std::vector<uintptr_t>{77});
    EXPECT_EQ(hwnd_data_record_count(), 2);
    EXPECT_EQ(hwnd_data_find(kept, 30), 88u);
}

LRESULT replacement(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    return m == WM_USER + 1 ? 42 : DefWindowProcW(w, m, wp, lp);
}

TEST_F(HwndData, SubclassKeepsTheReplacedProcedureUnderItsKey) {
    HWND w = make();
    WNDPROC old = window_subclass(w, HWD_OFFSCREEN_PAINT, replacement);
    EXPECT_EQ(old, WNDPROC(DefWindowProcW));
    EXPECT_EQ(SendMessageW(w, WM_USER + 1, 0, 0), 42);
    EXPECT_EQ(window_unsubclass(w, HWD_OFFSCREEN_PAINT), old);
    EXPECT_EQ(SendMessageW(w, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(hwnd_data_record_count(), 0);
}

}  // namespace

}  // namespace hwnd_data_test
