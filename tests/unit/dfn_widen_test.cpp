// Dfn records of an older image: a record with fewer reference words comes
// to today's layout after the load, its references, plain words and every
// reference to it (the state indicator's head among them) moved.
#include <gtest/gtest.h>
#include "dfn.h"
#include "dfn_widen.h"
#include "test_support.h"
#include "ws.h"
#include "ws_upgrade.h"

namespace dfn_widen_test {

namespace {

constexpr uint64_t OLD_REFS = DFN_REF_WORDS - 3;  // three reference words short
constexpr uint64_t PLAIN = DFN_WORDS - DW_CODE - DFN_REF_WORDS;

// A dfn record of the older layout, held by `holders` items of a nested
// vector (returned) and, when on_si, by the state indicator's head.
pocket* old_dfn(pocket* code, pocket* omega, pocket** holders, bool on_si) {
    word* b = getspace(DW_CODE + OLD_REFS + PLAIN);
    auto* r = reinterpret_cast<pocket*>(b);
    memset(b + 1, 0, (DW_CODE + OLD_REFS + PLAIN - 1) * 8);
    r->flags = TAG_DFN;
    pword(r, DW_REFS) = OLD_REFS;
    pword(r, DW_CODE) = as_word(code);  // the record takes both counts
    pword(r, DW_OMEGA) = as_word(omega);
    for (uint64_t i = 0; i < PLAIN; i++) pword(r, int(DW_CODE + OLD_REFS + i)) = 100 + i;
    pocket* v = pocket_alloc(ET_NESTED, 1, 3);
    for (int i = 0; i < 3; i++) static_cast<word*>(pocket_data(v))[i] = as_word(r);
    r->ref_count = 3;
    if (on_si) {
        pword(r, DW_LINK) = si_head;  // the head's count moves to the link
        si_head = as_word(add_ref(r));
        si_frame_count++;
    }
    *holders = v;
    return r;
}

bool short_dfn_left() {
    for (word* p = g_heap.start; *p;) {
        int64_t s = int64_t(*p);
        auto* q = reinterpret_cast<pocket*>(p);
        if (s < 0 && pocket_kind_of(q) == KIND_INTERP_RECORD && frame_tag(q) == TAG_DFN &&
            pword(q, DW_REFS) < DFN_REF_WORDS)
            return true;
        p += s < 0 ? -s : s;
    }
    return false;
}

TEST(DfnWiden, ASuspendedShortRecordComesToTodaysLayout) {
    test_support::fresh_workspace();
    pocket* code = test_support::chars(U"{⍵}");
    pocket* omega = test_support::int_scalar(7);
    pocket* holders;
    word old_head = si_head;
    old_dfn(code, omega, &holders, true);
    temps_node hold;
    temps_push(&hold, holders);
    image_upgrade(0x0E04);
    pocket* w = as_pocket(si_head);
    ASSERT_EQ(frame_tag(w), TAG_DFN);
    EXPECT_EQ(pocket_block_words(w), uint64_t(DFN_WORDS));
    EXPECT_EQ(pword(w, DW_REFS), DFN_REF_WORDS);
    EXPECT_EQ(pword(w, DW_LINK), old_head);
    // every reference moved: three items and the head, no count more
    EXPECT_EQ(w->ref_count, 4u);
    for (int i = 0; i < 3; i++) EXPECT_EQ(static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[i], as_word(w));
    EXPECT_EQ(pword(w, DW_CODE), as_word(code));
    EXPECT_EQ(pword(w, DW_OMEGA), as_word(omega));
    EXPECT_EQ(code->ref_count, 1u);
    EXPECT_EQ(omega->ref_count, 1u);
    for (uint64_t i = OLD_REFS; i < DFN_REF_WORDS; i++) EXPECT_EQ(pword(w, int(DW_CODE + i)), 0u) << i;
    for (uint64_t i = 0; i < PLAIN; i++) EXPECT_EQ(pword(w, int(DW_CODE + DFN_REF_WORDS + i)), 100 + i) << i;
    EXPECT_FALSE(short_dfn_left());
    // a second run finds nothing to do
    image_upgrade(0x0E04);
    EXPECT_EQ(as_pocket(si_head), w);
    EXPECT_EQ(w->ref_count, 4u);
    EXPECT_EQ(heap_check_guarded(), 0);
    // the state indicator as it was
    si_head = pword(w, DW_LINK);
    pword(w, DW_LINK) = 0;
    w->ref_count--;
    si_frame_count--;
    temps_pop(&hold);
    release_slot(&hold.pocket);
}

TEST(DfnWiden, ImagesOfTheCurrentRevisionAreLeftAlone) {
    test_support::fresh_workspace();
    pocket* code = test_support::chars(U"{⍵}");
    pocket* omega = test_support::int_scalar(7);
    pocket* holders;
    pocket* r = old_dfn(code, omega, &holders, false);
    image_upgrade(WS_REVISION);
    EXPECT_EQ(as_pocket(static_cast<word*>(pocket_data(holders))[0]), r);
    EXPECT_EQ(pword(r, DW_REFS), OLD_REFS);
    image_upgrade(0x0F00);
    EXPECT_NE(as_pocket(static_cast<word*>(pocket_data(holders))[0]), r);
    EXPECT_FALSE(short_dfn_left());
    test_support::release(holders);
}

}  // namespace

}  // namespace dfn_widen_test
