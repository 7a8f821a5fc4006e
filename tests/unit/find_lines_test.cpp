// Find and replace over a text of lines: NX and PV from a cursor, wrapping,
// folded rows, anchored patterns, RT at the cursor and RA as one undo step.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../platform/dialogs/questions.h"
#include "../../session/find_lines.h"
#include "../../session/find_state.h"

namespace find_lines_test {

namespace {

struct text_fixture {
    std::vector<std::u32string> lines, saved;
    std::vector<bool> folded;
    int groups = 0, undone = 0;
    bool refuse = false;
    find_lines table;

    explicit text_fixture(std::vector<std::u32string> l) : lines(std::move(l)), folded(lines.size(), false) {
        table.context = this;
        table.count = [](void* c) { return long(static_cast<text_fixture*>(c)->lines.size()); };
        table.line = [](void* c, long r, size_t* n) -> const char32_t* {
            auto& s = static_cast<text_fixture*>(c)->lines[size_t(r)];
            *n = s.size();
            return s.data();
        };
        table.hidden = [](void* c, long r) -> bool { return static_cast<text_fixture*>(c)->folded[size_t(r)]; };
        table.replace = [](void* c, long r, size_t col, size_t len, const char32_t* t, size_t n) {
            auto* f = static_cast<text_fixture*>(c);
            if (f->refuse) return false;
            f->lines[size_t(r)].replace(col, len, t, n);
            return true;
        };
        table.group_begin = [](void* c) {
            auto* f = static_cast<text_fixture*>(c);
            f->saved = f->lines;
        };
        table.group_end = [](void* c) { static_cast<text_fixture*>(c)->groups++; };
        table.group_undo = [](void* c) {
            auto* f = static_cast<text_fixture*>(c);
            f->lines = f->saved;
            f->undone++;
        };
        table.listed = true;
    }
};

void set_search(const char32_t* s, uint32_t options, const char32_t* repl = U"") {
    find_state_init(false);
    search_options_set(options, 0xFFFFFFFFu);
    ASSERT_EQ(search_set_string(s), 0);
    replace_set_string(repl);
}

std::string at(const find_match& m) { return std::to_string(m.row) + "," + std::to_string(m.column) + ":" + std::to_string(m.length); }

TEST(FindLines, NextAndPreviousFromTheCursorWithAndWithoutWrap) {
    text_fixture f({U"ab x", U"y ab ab", U"zzz"});
    set_search(U"ab", 0);
    find_match m;
    struct { long row, col; bool skip; int dir; std::string expect; } cases[] = {
        {0, 0, false, 1, "0,0:2"},
        {0, 0, true, 1, "1,2:2"},   // the selected match is not found again
        {1, 2, true, 1, "1,5:2"},
        {1, 5, false, -1, "1,2:2"}, // backward over the part before the cursor
        {1, 2, false, -1, "0,0:2"},
        {2, 0, false, -1, "1,5:2"},
    };
    for (auto& c : cases) {
        ASSERT_TRUE(editor_find_next(&f.table, false, c.dir, c.row, c.col, c.skip, &m)) << c.expect;
        EXPECT_EQ(at(m), c.expect);
    }
    // without wrap: " No Match " forward, " No Match" backward
    questions_reset();
    EXPECT_FALSE(editor_find_next(&f.table, false, 1, 1, 5, true, &m));
    EXPECT_FALSE(editor_find_next(&f.table, false, -1, 0, 0, false, &m));
    ASSERT_EQ(questions_transcript().size(), 2u);
    EXPECT_EQ(questions_transcript()[0].text, u" No Match ");
    EXPECT_EQ(questions_transcript()[1].text, u" No Match");
    // with wrap the only match above the cursor is found and the note set
    search_options_set(FIND_WRAP, 0);
    EXPECT_TRUE(editor_find_next(&f.table, false, 1, 1, 5, true, &m));
    EXPECT_EQ(at(m), "0,0:2");
    EXPECT_TRUE(find_wrapped_note);
    EXPECT_TRUE(editor_find_next(&f.table, false, -1, 0, 0, false, &m));
    EXPECT_EQ(at(m), "1,5:2");
    // a single match wraps round to itself
    text_fixture one({U"q", U"ab", U"q"});
    EXPECT_TRUE(editor_find_next(&one.table, false, 1, 1, 0, true, &m));
    EXPECT_EQ(at(m), "1,0:2");
    // quiet searches never wrap nor speak
    questions_reset();
    EXPECT_FALSE(editor_find_next(&f.table, true, 1, 1, 5, true, &m));
    EXPECT_TRUE(questions_transcript().empty());
    // without a search text the cursor itself is a match of length 0
    find_state_init(false);
    EXPECT_TRUE(editor_find_next(&f.table, false, 1, 2, 1, false, &m));
    EXPECT_EQ(at(m), "2,1:0");
    questions_reset();
}

TEST(FindLines, FoldedRowsAndAnchoredPatterns) {
    text_fixture f({U"x", U"ab", U"ab"});
    f.folded[1] = true;
    set_search(U"ab", 0);
    find_match m;
    ASSERT_TRUE(editor_find_next(&f.table, true, 1, 0, 0, false, &m));
    EXPECT_EQ(at(m), "2,0:2");
    search_options_set(FIND_HIDDEN_LINES, 0);
    ASSERT_TRUE(editor_find_next(&f.table, true, 1, 0, 0, false, &m));
    EXPECT_EQ(at(m), "1,0:2");
    f.table.listed = false;  // a window not in the table searches every row
    search_options_set(0, FIND_HIDDEN_LINES);
    ASSERT_TRUE(editor_find_next(&f.table, true, 1, 0, 0, false, &m));
    EXPECT_EQ(at(m), "1,0:2");

    text_fixture g({U"xab ab", U"ab ab"});
    set_search(U"∧ab", FIND_REGEX, U"Z");
    ASSERT_TRUE(editor_find_next(&g.table, true, 1, 0, 0, false, &m));
    EXPECT_EQ(at(m), "1,0:2");
    EXPECT_EQ(editor_replace_all(&g.table), 1);
    EXPECT_EQ(g.lines[1], U"Z ab") << "one anchored match a line";
    EXPECT_EQ(g.lines[0], U"xab ab");
}

TEST(FindLines, ReplaceAtTheCursorAndReplaceAll) {
    text_fixture f({U"ab ab", U"cab"});
    set_search(U"ab", 0, U"xyz");
    EXPECT_FALSE(editor_replace_at_cursor(&f.table, 0, 1)) << "the cursor is not at a match";
    EXPECT_EQ(f.lines[0], U"ab ab");
    EXPECT_TRUE(editor_replace_at_cursor(&f.table, 0, 3));
    EXPECT_EQ(f.lines[0], U"ab xyz");
    f.lines[0] = U"ab ab";
    EXPECT_EQ(editor_replace_all(&f.table), 3);
    EXPECT_EQ(f.lines[0], U"xyz xyz");
    EXPECT_EQ(f.lines[1], U"cxyz");
    EXPECT_EQ(f.groups, 1) << "one undoable step";
    f.table.group_undo(f.table.context);
    EXPECT_EQ(f.lines[0], U"ab ab");
    // a replacement holding the search text does not run away
    set_search(U"a", 0, U"aa");
    text_fixture g({U"a a"});
    EXPECT_EQ(editor_replace_all(&g.table), 2);
    EXPECT_EQ(g.lines[0], U"aa aa");
    // a failing replacement leaves the text as it was
    text_fixture h({U"a", U"a"});
    set_search(U"a", 0, U"b");
    h.refuse = true;
    EXPECT_EQ(editor_replace_all(&h.table), -1);
    EXPECT_EQ(h.undone, 1);
    EXPECT_EQ(h.lines[0], U"a");
    // no replacement text: nothing happens
    find_state_init(false);
    search_set_string(U"a");
    EXPECT_EQ(editor_replace_all(&h.table), 0);
    EXPECT_FALSE(editor_replace_at_cursor(&h.table, 0, 0));
    find_state_release();
}

TEST(FindLines, EachMatchOfALine) {
    set_search(U"a", FIND_REGEX);
    std::u32string t = U"banana";
    std::vector<size_t> cols;
    find_each_match(find_state.pattern, find_state.anchored, t.data(), t.size(),
                    [](size_t c, size_t, void* v) { static_cast<std::vector<size_t>*>(v)->push_back(c); }, &cols);
    EXPECT_EQ(cols, (std::vector<size_t>{1, 3, 5}));
    find_state_release();
}

}  // namespace

}  // namespace find_lines_test
