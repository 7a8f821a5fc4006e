// Marking search matches in visible lines: marks set and cleared pass by
// pass, rows repainted only when their marks change, the option.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "../../session/find_highlight.h"
#include "../../session/find_state.h"

namespace find_highlight_test {

namespace {

struct window_fixture {
    std::vector<std::u32string> lines;
    std::map<long, std::vector<uint8_t>> attrs;
    std::vector<long> repainted;
    highlight_lines table;
    explicit window_fixture(std::vector<std::u32string> l) : lines(std::move(l)) {
        table.context = this;
        table.count = [](void* c) { return long(static_cast<window_fixture*>(c)->lines.size()); };
        table.line = [](void* c, long r, size_t* n) -> const char32_t* {
            auto& s = static_cast<window_fixture*>(c)->lines[size_t(r)];
            *n = s.size();
            return s.data();
        };
        table.attributes = [](void* c, long r, bool make) -> uint8_t* {
            auto* f = static_cast<window_fixture*>(c);
            auto it = f->attrs.find(r);
            if (it == f->attrs.end()) {
                if (!make) return nullptr;
                it = f->attrs.emplace(r, std::vector<uint8_t>(f->lines[size_t(r)].size() + 1, 0)).first;
            }
            return it->second.data();
        };
        table.release_attributes = [](void* c, long r) { static_cast<window_fixture*>(c)->attrs.erase(r); };
        table.invalidate_row = [](void* c, long r) { static_cast<window_fixture*>(c)->repainted.push_back(r); };
    }
    std::string marks(long r) {
        std::string s;
        auto it = attrs.find(r);
        for (size_t k = 0; k < lines[size_t(r)].size(); k++)
            s += it != attrs.end() && (it->second[k] & ATTR_SEARCH_MATCH) ? '^' : '.';
        return s;
    }
};

TEST(FindHighlight, MarksMatchesOfVisibleLinesPassByPass) {
    find_state_init(false);
    ASSERT_EQ(highlight_matches_option(1), 1) << "on unless the settings say otherwise";
    window_fixture w({U"abcab", U"xx", U"ab"});
    highlight_visible_lines(&w.table, U"AB", 2, 0, 2);  // row 2 is out of view
    EXPECT_EQ(w.marks(0), "^^.^^");
    EXPECT_EQ(w.marks(1), "..");
    EXPECT_EQ(w.marks(2), "..");
    EXPECT_EQ(w.attrs.count(1), 0u) << "no vector for a line without marks";
    EXPECT_EQ(w.repainted, std::vector<long>({0}));
    // the same again: nothing changes, nothing is repainted
    w.repainted.clear();
    highlight_visible_lines(&w.table, U"AB", 2, 0, 3);
    EXPECT_EQ(w.repainted, std::vector<long>({2}));
    // an empty box clears the marks and gives the vectors back
    w.repainted.clear();
    highlight_visible_lines(&w.table, U"", 0, 0, 3);
    EXPECT_EQ(w.marks(0), ".....");
    EXPECT_TRUE(w.attrs.empty());
    EXPECT_EQ(w.repainted, std::vector<long>({0, 2}));
    // an invalid regular expression marks nothing
    search_options_set(FIND_REGEX, 0);
    highlight_visible_lines(&w.table, U"ab", 2, 0, 3);
    highlight_visible_lines(&w.table, U"[ab", 3, 0, 3);
    EXPECT_TRUE(w.attrs.empty());
    // ^ in the box also marks the APL and
    search_options_set(0, FIND_REGEX);
    window_fixture apl({U"a∧b^c"});
    highlight_visible_lines(&apl.table, U"^", 1, 0, 1);
    EXPECT_EQ(apl.marks(0), ".^.^.");
    // with the option off nothing is marked and old marks stay
    EXPECT_EQ(highlight_matches_option(0), 1);
    highlight_visible_lines(&apl.table, U"", 0, 0, 1);
    EXPECT_EQ(apl.marks(0), ".^.^.");
    EXPECT_EQ(highlight_matches_option(-2), 0);
    EXPECT_EQ(highlight_matches_option(5), 1) << "above 1 only asks";
    find_state_release();
}

}  // namespace

}  // namespace find_highlight_test
