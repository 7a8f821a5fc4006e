// The session's selection without a terminal: its text over several rows,
// deleting it in changed copies (the log's own text kept until the lines run
// or are undone), and pasting several lines as changed copies.
#include <gtest/gtest.h>
#include <string>
#include "../../session/history.h"
#include "../../session/session_find.h"
#include "../../session/session_input.h"
#include "../../session/session_log.h"
#include "../../session/session_paste.h"
#include "../../session/session_select.h"
#include "../../session/session_view.h"

namespace session_select_test {

namespace {

std::u32string text_of(long n) {
    size_t k;
    const char32_t* t = session_line_text(n, &k);
    return t ? std::u32string(t, k) : std::u32string();
}

// A log of the given lines, oldest first, and an empty input line.
void log_of(std::initializer_list<std::u32string> lines) {
    session_input_finish(0);
    session_log_init(81920);
    history_init(10240);
    session.rows = 10;
    session.cols = 40;
    session.bottom_line = -10;
    session.caret_column = 0;
    session.left_column = 0;
    stream_shown[1] = stream_shown[2] = 1;
    session_insert_line(-1, false);
    for (const auto& l : lines) {
        for (char32_t c : l) session_output_char(uint32_t(c));
        session_output_char(13);
    }
    session.current_line = 0;
    session_selection_clear();
}

TEST(SessionSelect, TextAndDeleteOverSeveralRows) {
    log_of({U"abcdef", U"ghij", U"klmnop"});
    // rows from the top: 0 abcdef, 1 ghij, 2 klmnop, 3 the input line
    session_selection = {2, 0, 3, 2, 0};
    size_t n;
    char32_t* t = session_selection_text(&n);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::u32string(t, n), U"cdef\r\nghij\r\nklm");
    free(t);
    ASSERT_TRUE(session_delete_selection());
    EXPECT_EQ(text_of(3), U"abnop") << "the end row's rest joins the first row";
    EXPECT_EQ(text_of(2), U"");
    EXPECT_EQ(text_of(1), U"");
    EXPECT_TRUE(session_selection_empty());
    // undoing the changes brings the log's own text back
    session_undo_all_modifications();
    EXPECT_EQ(text_of(3), U"abcdef");
    EXPECT_EQ(text_of(1), U"klmnop");
    // a block selection takes the same columns of every row
    session_selection = {1, 0, 3, 2, 1};
    t = session_selection_text(&n);
    EXPECT_EQ(std::u32string(t, n), U"bc\r\nhi\r\nlm");
    free(t);
    ASSERT_TRUE(session_delete_selection());
    EXPECT_EQ(text_of(3), U"adef");
    EXPECT_EQ(text_of(2), U"gj");
    EXPECT_EQ(text_of(1), U"knop");
    session_undo_all_modifications();
}

TEST(SessionPaste, SeveralLinesBecomeChangedCopiesThatUndoRemoves) {
    session_prompt_indent = 1;
    log_of({U"old"});
    long lines_before = session.line_count;
    EXPECT_EQ(session_paste_text(U"x←1\r\ny←2\nz←3\n", 13), 3);
    EXPECT_EQ(text_of(3), U"x←1");
    EXPECT_EQ(text_of(2), U"      y←2") << "further lines stand at the prompt's indent";
    EXPECT_EQ(text_of(1), U"      z←3");
    EXPECT_EQ(text_of(0), U"") << "a fresh input line below";
    session_undo_all_modifications();
    // the pasted lines go with the undo; the fresh input line stays
    EXPECT_EQ(session.line_count, lines_before + 1);
    EXPECT_EQ(text_of(2), U"old");
    EXPECT_EQ(text_of(1), U"");
}

}  // namespace

}  // namespace session_select_test
