// The FileBox filter walks: the check of a Filters value and the dialog text
// of zero-ended strings built from it.
#include <gtest/gtest.h>
#include <string>
#include "../../gui/gui_filters.h"
#include "error.h"
#include "heap.h"
#include "test_support.h"

namespace gui_filters_test {

namespace {

using test_support::chars;
using test_support::fresh_workspace;
using test_support::nest;

std::u16string text_of(pocket* v) {
    size_t need = filter_text(as_word(v), nullptr, 0);
    std::u16string t(need, u'?');
    EXPECT_EQ(filter_text(as_word(v), t.data(), t.size()), need);
    return t;
}

TEST(FileBoxFilters, PairsGiveDescriptionThenPatternEachEndedByZero) {
    fresh_workspace();
    pocket* v = nest({nest({chars(U"*.txt"), chars(U"Text")}), nest({chars(U"*.*"), chars(U"All")})});
    EXPECT_EQ(filter_value_check(as_word(v)), 0);
    EXPECT_EQ(text_of(v), std::u16string(u"Text\0*.txt\0All\0*.*\0\0", 20));
    // an item of one element is its own description; a text stands for both
    pocket* one = nest({nest({chars(U"*.tws")})});
    EXPECT_EQ(text_of(one), std::u16string(u"*.tws\0*.tws\0\0", 13));
    EXPECT_EQ(text_of(chars(U"*.c")), std::u16string(u"*.c\0*.c\0\0", 9));
    // a character beyond the 16-bit plane is a surrogate pair, never cut
    EXPECT_EQ(text_of(chars(U"\U0001F600")), std::u16string(u"\U0001F600\0\U0001F600\0\0", 7));
}

TEST(FileBoxFilters, RankLengthAndDomainAreCheckedItemByItem) {
    fresh_workspace();
    pocket* matrix = pocket_alloc(ET_WCHAR32, 2, 6);
    matrix->w[0] = 2;
    matrix->w[1] = 3;
    struct row {
        pocket* value;
        int error;
    } rows[] = {
        {matrix, ERR_RANK},
        {nest({nest({chars(U"*.a"), chars(U"A"), chars(U"x")})}), ERR_LENGTH},
        {nest({nest({chars(U"*.a"), test_support::int_scalar(1)})}), ERR_DOMAIN},
        {test_support::int_scalar(3), ERR_DOMAIN},
        {nest({nest({chars(U"*.a"), chars(U"A")}), chars(U"*.b")}), ERR_LENGTH},   // three elements
    };
    for (const row& r : rows) EXPECT_EQ(filter_value_check(as_word(r.value)), r.error);
}

}  // namespace

}  // namespace gui_filters_test
