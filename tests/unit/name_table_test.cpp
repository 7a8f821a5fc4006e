// Sorted name tables: case-blind search, the exact-case pick within a run of
// names equal but for case, searches by number, arrays of every character
// type, and sorting that stays within the table it is given.
#include <gtest/gtest.h>
#include <string>
#include "../../gui/name_table.h"
#include "heap.h"
#include "test_support.h"

namespace name_table_test {

namespace {

const char16_t* const names[] = {u"Visible", u"Caption", u"caption", u"Event", u"Size", u"Posn"};
constexpr int N = 6;

}  // namespace

TEST(NameTable, CaseBlindAndExactCaseSearch) {
    name_table_entry t[N];
    name_table_build(names, t, N);
    // the capitalised spelling was given first and stays first in its run
    int64_t first = name_table_index(t, N, u"CAPTION");
    ASSERT_GE(first, 0);
    EXPECT_EQ(std::u16string(t[first].name), u"Caption");
    struct { const char16_t* name; const char16_t* exact; } rows[] = {
        {u"caption", u"caption"}, {u"Caption", u"Caption"}, {u"CAPTION", nullptr},
        {u"size", nullptr}, {u"Size", u"Size"}, {u"Cap", nullptr}, {u"Captions", nullptr}, {u"", nullptr},
    };
    for (auto& r : rows) {
        const name_table_entry* e = name_table_find_exact(t, N, r.name);
        if (!r.exact) {
            EXPECT_EQ(e, nullptr);
        } else {
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(std::u16string(e->name), r.exact);
        }
    }
    EXPECT_EQ(name_table_index(t, N, u"posn"), name_table_index(t, N, u"POSN"));
    EXPECT_EQ(t[name_table_index(t, N, u"posn")].number, 5);
    EXPECT_EQ(name_table_index(t, N, u"Nothing"), -1);
}

TEST(NameTable, ByNumberAndSortKeepsToItsCount) {
    name_table_entry t[6] = {{u"a", 7, 0}, {u"b", 3, 0}, {u"c", 7, 0}, {u"d", -2, 0}, {u"e", 9, 0}, {u"f", 1, 0}};
    // only the first four are the table: the rest must stay where they are
    name_table_sort(t, 4, NTO_NUMBER);
    int64_t want[6] = {-2, 3, 7, 7, 9, 1};
    for (int i = 0; i < 6; i++) EXPECT_EQ(t[i].number, want[i]) << i;
    name_table_entry key{nullptr, 7, 0};
    const name_table_entry* e = name_table_search(t, 4, key, NTO_NUMBER);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->number, 7);
    key.number = 9;   // beyond the count
    EXPECT_EQ(name_table_search(t, 4, key, NTO_NUMBER), nullptr);
    EXPECT_EQ(name_table_search(t, 4, key, 2), nullptr);
}

TEST(NameTable, ArraysOfEveryCharacterType) {
    test_support::fresh_workspace();
    name_table_entry t[N];
    name_table_build(names, t, N);
    const char16_t word[] = u"EVENTS";   // the array holds the first five only
    for (unsigned type : {ET_CHAR8, ET_WCHAR8, ET_WCHAR16, ET_WCHAR32}) {
        pocket* a = pocket_alloc(type, 1, 5);
        for (int i = 0; i < 5; i++) {
            void* d = pocket_data(a);
            if (type == ET_WCHAR16) static_cast<char16_t*>(d)[i] = word[i];
            else if (type == ET_WCHAR32) static_cast<char32_t*>(d)[i] = word[i];
            else static_cast<uint8_t*>(d)[i] = uint8_t(word[i]);
        }
        const name_table_entry* e = name_table_find_array(t, N, a);
        ASSERT_NE(e, nullptr) << type;
        EXPECT_EQ(std::u16string(e->name), u"Event");
        a->w[0] = 4;   // "EVEN" names nothing
        EXPECT_EQ(name_table_find_array(t, N, a), nullptr) << type;
        a->w[0] = 0;
        EXPECT_EQ(name_table_find_array(t, N, a), nullptr) << type;
        test_support::release(a);
    }
    pocket* n = pocket_alloc(ET_INT32, 1, 1);
    EXPECT_EQ(name_table_find_array(t, N, n), nullptr);
    test_support::release(n);
}

}  // namespace name_table_test
