// The objects' dock states: placements made and mended, the default floating
// rectangle and show state, flags, layouts through the engine, renumbering,
// the engine flags given back, and states that go with a dropped object.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../../apl/dudav/src/event.h"
#include "../../gui/dock_state.h"
#include "../../gui/gui_model.h"
#include "../../platform/windows/window_extras.h"
#include "gui_script_support.h"
#include "test_support.h"
#include "window_test_support.h"

namespace dock_state_test {

namespace {

// The engine table holds plain function pointers, so the fakes can't carry state of their own and
// leave what they receive in these file-scope variables.
std::vector<uint8_t> captured;   // what the fake engine's capture gives
std::vector<uint8_t> restored;
HWND restored_into = 0;
struct flag_call {
    int32_t key;
    uint32_t flags, mask;
};
std::vector<flag_call> flag_calls;
int64_t renamed_old = 0, renamed_new = 0;

// Returns the full size whether or not it copied anything, so a caller can ask for the size with a
// null buffer first and fetch the bytes with a second call. With 4 captured bytes and room for 3,
// nothing is written and the answer is still 4.
uint64_t capture(HWND, uint8_t* out, uint64_t room) {
    if (out && room >= captured.size()) memcpy(out, captured.data(), captured.size());
    return captured.size();
}
// Copies the bytes, since the buffer belongs to the caller and may be gone when the test compares
// them.
bool restore(HWND w, const uint8_t* b, uint64_t n) {
    restored.assign(b, b + n);
    restored_into = w;
    return true;
}

struct DockState : window_test_support::gui_test {
    int form = 0;
    dock_engine_table saved{};
    // The base set-up comes first because the form's record is made in the GUI model, under object
    // 1, the root. The real engine table is saved before the fakes replace it.
    void SetUp() override {
        gui_test::SetUp();
        form = gui_new_record(GC_FORM, 1, nullptr);
        saved = dock_engine;
        // The entries are capture, restore, rename and flag setting, in that order. The rename
        // fake remembers only the latest pair of numbers, whereas the flag fake records every
        // call.
        dock_engine = dock_engine_table{capture, restore,
                                        [](HWND, uint8_t*, uint64_t, int64_t o, int64_t n) {
                                            renamed_old = o;
                                            renamed_new = n;
                                        },
                                        [](int32_t key, uint32_t flags, uint32_t mask) {
                                            flag_calls.push_back({key, flags, mask});
                                            return true;
                                        }};
        captured.clear();
        restored.clear();
        flag_calls.clear();
        restored_into = 0;
    }
    // The real engine table is put back before the windows are reset, so that closing them no
    // longer reaches the fakes.
    void TearDown() override {
        dock_engine = saved;
        gui_windows_reset();
    }
};

TEST_F(DockState, PlacementsAreMadeZeroFilledAndTheOwnKeyIsOneEntry) {
    dock_placement_record p;
    // Peeking must not create an entry, which the next check confirms; dock_placement does create
    // one.
    EXPECT_FALSE(dock_placement_peek(form, -1, &p));
    EXPECT_FALSE(dock_state_exists(form, -1));
    ASSERT_TRUE(dock_placement(form, form, &p));   // the object's number reaches its own entry
    // Or-ing the six fields gives 0 only when each of them is 0.
    EXPECT_EQ(p.left | p.top | p.right | p.bottom | p.flags | p.state, 0);
    EXPECT_TRUE(dock_state_exists(form, -1));
    EXPECT_TRUE(dock_placement_peek(form, -1, &p));
    // a record of the wrong length is replaced by a zero-filled one
    dock_layout_store(form, 5, reinterpret_cast<const uint8_t*>("abc"), 3);
    // This makes an entry that has no placement: the state exists, yet peeking fails and the flags
    // read as -1. Object 0 gets -1 as well.
    dock_state_get(form, 7);
    EXPECT_TRUE(dock_state_exists(form, 7));
    EXPECT_FALSE(dock_placement_peek(form, 7, &p));
    EXPECT_EQ(dock_get_flags(form, 7), -1);
    EXPECT_EQ(dock_get_flags(0, -1), -1);
}

TEST_F(DockState, DefaultRectangleAndShowState) {
    RECT r;
    // An odd starting value shows whether the call wrote to it. With nothing stored the result is
    // 0, the rectangle is the default one and 77 must survive.
    uint32_t show = 77;
    EXPECT_EQ(dock_object_default_rect(form, 3, &r, &show), 0);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 500);
    EXPECT_EQ(show, 77u);
    // show state valid, rectangle not: the default rectangle with the show style
    dock_placement_store(form, 3, dock_placement_record{1, 2, 3, 4, DOCK_SHOW_VALID, 3});
    EXPECT_EQ(dock_object_default_rect(form, 3, &r, &show), 1);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(show, uint32_t(WS_MAXIMIZE | WS_MINIMIZE));
    // The reverse case: the stored rectangle is used, while state 1 is not marked valid and leaves
    // the caller's 5 alone.
    dock_placement_store(form, 3, dock_placement_record{10, 20, 30, 40, DOCK_RECT_VALID, 1});
    show = 5;
    EXPECT_EQ(dock_object_default_rect(form, 3, &r, &show), 1);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 40);
    EXPECT_EQ(show, 5u);
}

TEST_F(DockState, FlagsKeepTheRectangleBit) {
    dock_placement_store(form, -4, dock_placement_record{1, 2, 3, 4, DOCK_RECT_VALID | DOCK_SHOW_VALID | 8, 0});
    // The key comes last here, after the flags, unlike in the other calls. Of the old flags only
    // DOCK_RECT_VALID survives: the show bit and 8 are dropped and 0x200 comes in. The stored
    // coordinates stay as they were.
    EXPECT_EQ(dock_set_flags(form, 0x200, -4), 1);
    EXPECT_EQ(dock_get_flags(form, -4), DOCK_RECT_VALID | 0x200);
    dock_placement_record p;
    ASSERT_TRUE(dock_placement_peek(form, -4, &p));
    EXPECT_EQ(p.left, 1);
    // Object 0 is answered with 1 too, so the result doesn't tell whether the flags were kept.
    EXPECT_EQ(dock_set_flags(0, 1, -4), 1);
}

TEST_F(DockState, SavedPlacementOfATopLevelWindowOnly) {
    HWND top = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED, 50, 60, 200, 100, 0, 0, 0, nullptr);
    HWND child = CreateWindowExW(0, u"Static", u"", WS_CHILD, 5, 5, 20, 20, top, 0, 0, nullptr);
    // A child window also gets the answer 1, but no entry is made for it.
    EXPECT_EQ(dock_save_placement(form, child, 9), 1);
    EXPECT_FALSE(dock_state_exists(form, 9));
    EXPECT_EQ(dock_save_placement(form, top, 9), 1);
    dock_placement_record p;
    ASSERT_TRUE(dock_placement_peek(form, 9, &p));
    // The record holds edges, not sizes: 50 + 200 gives the right edge 250 and 60 + 100 the bottom
    // 160.
    EXPECT_EQ(p.left, 50);
    EXPECT_EQ(p.top, 60);
    EXPECT_EQ(p.right, 250);
    EXPECT_EQ(p.bottom, 160);
    EXPECT_EQ(p.flags & (DOCK_RECT_VALID | DOCK_SHOW_VALID), DOCK_RECT_VALID | DOCK_SHOW_VALID);
    EXPECT_EQ(p.state, 0);
    DestroyWindow(top);
}

TEST_F(DockState, LayoutsGoThroughTheEngineAndAreRenumbered) {
    // A made-up handle will do, because the fake engine merely stores it for comparison.
    HWND w = HWND(uintptr_t(0x1234));
    captured = {1, 2, 3, 4};
    EXPECT_EQ(dock_layout_save(form, w, 0), 1);
    uint64_t n = 0;
    // The copy is an array the caller owns and must release with delete[].
    uint8_t* copy = dock_layout_copy(form, 0, &n);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(copy[3], 4);
    delete[] copy;
    EXPECT_EQ(dock_layout_apply(form, w, 0), 1);
    EXPECT_EQ(restored, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(restored_into, w);
    // a capture that yields nothing leaves no layout
    captured.clear();
    // Saving again with an empty capture removes the layout stored above. The copy is then null
    // and the length is set to 0, no longer 4.
    dock_layout_save(form, w, 0);
    EXPECT_EQ(dock_layout_copy(form, 0, &n), nullptr);
    EXPECT_EQ(n, 0u);
    restored.clear();
    // With no layout stored, the engine's restore must not be called, so the cleared vector stays
    // empty.
    dock_layout_apply(form, w, 0);
    EXPECT_TRUE(restored.empty());
    // a renumbered child renames itself in its parent's own layout; a child of the root does not
    int sub = gui_new_record(GC_SUBFORM, form, nullptr);
    dock_layout_store(form, -1, reinterpret_cast<const uint8_t*>("xy"), 2);
    // The second argument is the old number; the new one is the object's own. The parent form
    // needs a stored layout under key -1 for the rename to have something to work on.
    dock_layout_renumber(sub, 41);
    EXPECT_EQ(renamed_old, 41);
    EXPECT_EQ(renamed_new, sub);
    // Zeroed so that a call would show. The form's parent is the root, so none is expected.
    renamed_old = 0;
    dock_layout_renumber(form, 40);
    EXPECT_EQ(renamed_old, 0);
    // nothing for numbers outside the table
    EXPECT_EQ(dock_layout_save(gui_object_limit() + 5, w, 0), 1);
}

TEST_F(DockState, EngineFlagsGoBackForDockerKeysOnly) {
    dock_placement_store(form, -8, dock_placement_record{0, 0, 0, 0, 0x7FF, 0});
    dock_placement_store(form, 12, dock_placement_record{0, 0, 0, 0, 0x7FF, 0});
    dock_state_get(form, -9);   // no placement: nothing given
    // Of three entries only key -8 is passed on: 12 is not a docker key, and -9 has no placement
    // to take flags from. The flags go out whole, with the mask telling the engine which bits
    // count.
    dock_restore_docker_flags(form);
    ASSERT_EQ(flag_calls.size(), 1u);
    EXPECT_EQ(flag_calls[0].key, -8);
    EXPECT_EQ(flag_calls[0].flags, 0x7FFu);
    EXPECT_EQ(flag_calls[0].mask, uint32_t(DOCK_ENGINE_FLAGS));
}

TEST_F(DockState, ClearedAndDroppedWithTheObject) {
    dock_placement_store(form, -1, dock_placement_record{1, 1, 1, 1, 0, 0});
    int other = gui_new_record(GC_FORM, 1, nullptr);
    dock_placement_store(other, -1, dock_placement_record{2, 2, 2, 2, 0, 0});
    dock_object_state_clear(form);
    EXPECT_FALSE(dock_state_exists(form, -1));
    EXPECT_TRUE(dock_state_exists(other, -1));
    gui_drop_record(other);
    // The new form may be given the number that was just freed, so a state left behind by the
    // dropped one would turn up here.
    int again = gui_new_record(GC_FORM, 1, nullptr);
    EXPECT_FALSE(dock_state_exists(again, -1));   // a new object in the slot starts empty
    // Numbers outside the table must simply be ignored; the test passes if both calls return.
    dock_object_state_clear(0);
    dock_object_state_clear(gui_object_limit() + 3);
}

}  // namespace

TEST(DockStateSession, SavingTheSessionFileKeepsTheLayoutOfEachFormOfTheCurrentObject) {
    static const char32_t* const s[] = {U"'F'⎕WC'Form'", U"'F.S'⎕WC'SubForm'", U"'G'⎕WC'Form'", nullptr};
    // Runs once the script has made its objects. The hooks are called directly instead of saving a
    // real file, and since the capture is 3 bytes long, a kept layout reads as 3 and a missing one
    // as 0.
    auto look = [] {
        captured = {7, 8, 9};
        run_event_hooks(EVENT_SESSION_FILE);
        std::string r;
        for (const char16_t* name : {u"F", u"F.S", u"G"}) {
            uint64_t n = 0;
            // For a missing layout the copy is null, which delete[] accepts.
            delete[] dock_layout_copy(gui_script_support::object(name), 0, &n);
            r += std::to_string(n) + " ";
        }
        return r;
    };
    // a Form's host layout is kept; a SubForm is no Form of the root
    EXPECT_EQ(gui_script_support::run(s, look, false, [] { dock_engine.layout_capture = capture; }), "3 0 3 ");
}

}  // namespace dock_state_test
