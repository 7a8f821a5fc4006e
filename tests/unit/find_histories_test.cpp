// The Find / Replace histories: one entry per text at the top, the oldest
// dropped at the eleventh, exact comparison, and a chosen entry bringing back
// the options it was searched with.
#include <gtest/gtest.h>
#include <string>
#include "../../gui/find_histories.h"

namespace find_histories_test {

namespace {

std::vector<std::u16string> texts(find_history_kind k) {
    std::vector<std::u16string> t;
    for (const recent_entry& e : find_history(k)) t.push_back(e.path);
    return t;
}

}  // namespace

TEST(FindHistories, ATextOnceAtTheTopAndTheEleventhDropsTheOldest) {
    find_histories_clear();
    find_history_add(FIND_SEARCH, u"", 1);
    EXPECT_TRUE(texts(FIND_SEARCH).empty());
    find_history_add(FIND_SEARCH, u"abc", 1);
    find_history_add(FIND_SEARCH, u"def", 0);
    find_history_add(FIND_SEARCH, u"abc", 2);
    EXPECT_EQ(texts(FIND_SEARCH), (std::vector<std::u16string>{u"abc", u"def"}));
    EXPECT_EQ(find_history(FIND_SEARCH)[0].flags, 2u) << "the options of the latest search";
    find_history_add(FIND_SEARCH, u"ABC", 0);   // compared exactly
    EXPECT_EQ(texts(FIND_SEARCH).size(), 3u);
    for (int i = 0; i < 10; i++) find_history_add(FIND_SEARCH, std::u16string(1, char16_t(u'0' + i)).c_str(), 0);
    EXPECT_EQ(texts(FIND_SEARCH).size(), 10u);
    EXPECT_EQ(texts(FIND_SEARCH).front(), u"9");
    EXPECT_EQ(texts(FIND_SEARCH).back(), u"0");
    EXPECT_TRUE(texts(FIND_REPLACE).empty()) << "the two histories are apart";
}

TEST(FindHistories, AChosenEntryBringsBackItsOptions) {
    find_histories_clear();
    find_history_add(FIND_SEARCH, u"x", 0x21);   // case, wrap
    find_history_add(FIND_SEARCH, u"y", 0x4);    // regex
    EXPECT_EQ(find_history_choose(FIND_SEARCH, 1, 0x100 | 0x4), 0x121u);
    EXPECT_EQ(find_history_choose(FIND_SEARCH, 0, 0x21), 0x4u);
    EXPECT_EQ(find_history_choose(FIND_SEARCH, 5, 0x7), 0x7u);
    find_history_add(FIND_REPLACE, u"z", 0xFF);
    EXPECT_EQ(find_history(FIND_REPLACE)[0].flags, 0x3Fu);
}

}  // namespace find_histories_test
