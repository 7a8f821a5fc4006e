// Letting go of an externalised value: a segment nothing else refers into
// goes at once; one still referred into waits on the released list until
// the pass that gives every such reference a private copy and frees it.
#include <gtest/gtest.h>
#include "externalise.h"
#include "test_support.h"

namespace externalise_release_test {

namespace {

constexpr int RS_RELEASED = 64;

pocket* externalised(pocket* value) {
    test_support::put(REG_RARG, value);
    externalise_value();
    pocket* p = add_ref(as_pocket(Rslt.pocket));
    release_register(Rslt);
    release_register(Rarg);
    return p;
}

TEST(ExternaliseRelease, ASegmentNothingReachesGoesAtOnce) {
    test_support::fresh_workspace();
    externalise_install();
    for (pocket* v : {test_support::vec(ET_INT32, {1, 2, 3}),
                      test_support::nest({test_support::chars(U"ab"), test_support::int_scalar(4)})}) {
        pocket* p = externalised(v);
        void* data = reinterpret_cast<void*>(pword(p, 6));
        ASSERT_TRUE(externalised_segment_holds(data));
        test_support::release(p);
        EXPECT_FALSE(externalised_segment_holds(data));
        EXPECT_EQ(root_slot(RS_RELEASED), 0u);
        EXPECT_EQ(root_slot(RS_EXT_SEGMENTS), 0u);
    }
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(ExternaliseRelease, ReferencesIntoAReleasedSegmentBecomeCopies) {
    test_support::fresh_workspace();
    externalise_install();
    decltype(mapped_view_contains_hook) saved = mapped_view_contains_hook;
    mapped_view_contains_hook = [](const void* a) { return int(externalised_segment_holds(a)); };
    pocket* p = externalised(test_support::nest({test_support::chars(U"abc"), test_support::vec(ET_INT32, {5, 6})}));
    pocket* top = as_pocket(pword(p, 3));
    // a heap array that holds the value and one of its items as they lie
    pocket* keep = test_support::nest({add_ref(top), add_ref(test_support::item(top, 1))});
    temps_node hold;
    temps_push(&hold, keep);
    test_support::release(p);
    ASSERT_NE(root_slot(RS_RELEASED), 0u);  // waits: the segment is still referred into
    EXPECT_TRUE(externalised_segment_holds(top));
    released_regions_dispose();
    EXPECT_EQ(root_slot(RS_RELEASED), 0u);
    EXPECT_FALSE(externalised_segment_holds(top));
    keep = as_pocket(hold.pocket);
    for (int i = 0; i < 2; i++) EXPECT_FALSE(externalised_segment_holds(test_support::item(keep, i))) << i;
    pocket* whole = test_support::item(keep, 0);
    EXPECT_EQ(test_support::values(test_support::item(whole, 1)), test_support::V({5, 6}));
    EXPECT_EQ(test_support::values(test_support::item(keep, 1)), test_support::V({5, 6}));
    // the second pass finds nothing to do
    released_regions_dispose();
    EXPECT_EQ(heap_check_guarded(), 0);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    mapped_view_contains_hook = saved;
}

}  // namespace

}  // namespace externalise_release_test
