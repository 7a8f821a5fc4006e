// The edit window's text without a window: editing, undo and redo through
// every record kind, the line selection and folded blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../session/edit_buffer.h"

namespace edit_buffer_test {

namespace {

using lines = std::vector<std::u32string>;

// Builds an unattached text, with no window behind it; the cursor starts on row 0.
edit_text text_of(const lines& l) {
    edit_text t;
    edit_text_load(&t, l);
    return t;
}

// Goes character by character, as a keyboard would, so the undo chain sees separate keystrokes.
void type(edit_text* t, const std::u32string& s) {
    for (char32_t c : s) edit_type_char(t, c);
}

// Undoes everything, checks the original text, then redoes everything and
// checks the edited text again.
void round_trip(edit_text* t, const lines& before) {
    // Taken before the first undo, because the edited text exists nowhere else once the undoing
    // starts.
    lines after = edit_all_lines(t);
    // A second argument of 1 undoes and 0 redoes. The step returns false when its chain is empty,
    // which ends both loops however many records a change produced.
    while (editor_undo_step(t, 1)) {}
    EXPECT_EQ(edit_all_lines(t), before);
    while (editor_undo_step(t, 0)) {}
    EXPECT_EQ(edit_all_lines(t), after);
}

TEST(EditBuffer, EachKindOfChangeUndoesAndRedoes) {
    const lines start = {U"∇r←f x", U"r←x+1", U"∇"};
    // The actions are lambdas without captures, so they fit a plain function pointer. Two cases
    // traced: typing at column 3 of a one-character line first pads it with two blanks. In r←x+1
    // at column 3, delete takes the + to give r←x1, then backspace takes the x and leaves r←1.
    struct change {
        const char* what;
        void (*act)(edit_text*);
        lines expected;
    } cases[] = {
        {"typing", [](edit_text* t) { edit_move_cursor(t, 1, 5); type(t, U"×2"); }, {U"∇r←f x", U"r←x+1×2", U"∇"}},
        {"typing past the end pads", [](edit_text* t) { edit_move_cursor(t, 2, 3); type(t, U"⍝"); },
         {U"∇r←f x", U"r←x+1", U"∇  ⍝"}},
        {"split", [](edit_text* t) { edit_move_cursor(t, 1, 2); edit_split_line(t); }, {U"∇r←f x", U"r←", U"x+1", U"∇"}},
        {"join by backspace", [](edit_text* t) { edit_move_cursor(t, 1, 0); edit_backspace(t); },
         {U"∇r←f xr←x+1", U"∇"}},
        {"delete block", [](edit_text* t) { edit_move_cursor(t, 1, 0); edit_delete_block(t); }, {U"∇r←f x", U"∇"}},
        {"open line", [](edit_text* t) { edit_move_cursor(t, 0, 0); edit_open_line(t, false); },
         {U"∇r←f x", U"", U"r←x+1", U"∇"}},
        {"paste", [](edit_text* t) { edit_move_cursor(t, 0, 0); edit_paste_lines(t, {U"a", U"b"}); },
         {U"∇r←f x", U"a", U"b", U"r←x+1", U"∇"}},
        {"delete and backspace in a line",
         [](edit_text* t) { edit_move_cursor(t, 1, 3); edit_delete_char(t); edit_backspace(t); },
         {U"∇r←f x", U"r←1", U"∇"}},
        {"whole text replaced, with a line being typed",
         [](edit_text* t) { edit_move_cursor(t, 1, 0); type(t, U"z"); edit_replace_text(t, {U"a", U"b", U"c", U"d"}); },
         {U"a", U"b", U"c", U"d"}},
    };
    for (const change& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh text for each case, so no undo records carry over from the one before.
        edit_text t = text_of(start);
        c.act(&t);
        EXPECT_EQ(edit_all_lines(&t), c.expected);
        EXPECT_TRUE(t.modified & 1);
        round_trip(&t, start);
    }
}

TEST(EditBuffer, AReplacedTextIsOneUndoStepAndKeepsMarksByPosition) {
    edit_text t = text_of({U"r←f x", U"r←x+1", U"r←r×2"});
    // Setting a mark adds no undo record: after the single undo of the replacement below, the
    // chain is already empty.
    edit_set_line_marks(&t, 1, MARK_STOP_BIT);
    edit_replace_text(&t, {U"r←f x", U" r←x+1"});
    EXPECT_EQ(edit_line_marks(&t, 1), MARK_STOP_BIT);
    ASSERT_TRUE(editor_undo_step(&t, 1));
    EXPECT_EQ(edit_all_lines(&t), (lines{U"r←f x", U"r←x+1", U"r←r×2"}));
    EXPECT_FALSE(editor_undo_step(&t, 1));
}

TEST(EditBuffer, EmptyChainsSayWhyAndAGroupIsOneStep) {
    edit_text t = text_of({U"abc"});
    // A refused step leaves its reason in the text's message, which differs for undo and redo.
    EXPECT_FALSE(editor_undo_step(&t, 1));
    EXPECT_EQ(t.message, U"There is no more undo history");
    EXPECT_FALSE(editor_undo_step(&t, 0));
    EXPECT_EQ(t.message, U"There is no more redo history");

    ASSERT_TRUE(undo_group_open(&t));
    // The false tells the nested opener that it doesn't own the group. It must not close it, which
    // is why a single close follows.
    EXPECT_FALSE(undo_group_open(&t));  // a nested opener joins the open group
    // Typing, a split and more typing would be several records; inside the group a single undo
    // takes them back together and a single redo brings them all in again.
    edit_move_cursor(&t, 0, 3);
    type(&t, U"d");
    edit_split_line(&t);
    type(&t, U"xy");
    undo_group_close(&t);
    EXPECT_EQ(edit_all_lines(&t), (lines{U"abcd", U"xy"}));
    ASSERT_TRUE(editor_undo_step(&t, 1));
    EXPECT_EQ(edit_all_lines(&t), (lines{U"abc"}));
    EXPECT_FALSE(editor_undo_step(&t, 1));
    ASSERT_TRUE(editor_undo_step(&t, 0));
    EXPECT_EQ(edit_all_lines(&t), (lines{U"abcd", U"xy"}));

    // a new change after an undo drops the redo history
    ASSERT_TRUE(editor_undo_step(&t, 1));
    type(&t, U"q");
    EXPECT_FALSE(editor_undo_step(&t, 0));
}

TEST(EditBuffer, OvertypeStrikesAndBackspaceLeavesABlank) {
    edit_text t = text_of({U"abc"});
    // With insert mode off, X replaces b and the cursor moves on to column 2. Backspace then steps
    // back to column 1 and puts a blank there, so c keeps its column.
    t.insert_mode = false;
    edit_move_cursor(&t, 0, 1);
    type(&t, U"X");
    EXPECT_EQ(edit_line_at(&t, 0), U"aXc");
    edit_backspace(&t);
    EXPECT_EQ(edit_line_at(&t, 0), U"a c");
    EXPECT_EQ(t.cursor_column, 1);
}

TEST(EditBuffer, CutsTakeWholeLinesNotAFixedPrefix) {
    // The tail is 1003 characters long, with a distinct ending, so a copy shortened by some fixed
    // buffer would not compare equal.
    std::u32string longline(1000, U'x');
    longline += U"end";
    edit_text t = text_of({U"a" + longline});
    edit_move_cursor(&t, 0, 1);
    edit_cut_line_tail(&t);
    // The cut buffer is reached without naming a text: it is shared, and the next cut from another
    // text replaces what is in it.
    ASSERT_EQ(edit_cut_buffer().size(), 1u);
    EXPECT_EQ(edit_cut_buffer()[0], longline);
    EXPECT_EQ(edit_line_at(&t, 0), U"a");

    edit_text u = text_of({U"1", U"2", U"3", U"4"});
    edit_move_cursor(&u, 2, 0);
    editor_select_line(&u, 1);  // upwards from line 2
    long first, last;
    ASSERT_TRUE(edit_selection_rows(&u, &first, &last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    // Deleting a block also puts its lines in the cut buffer and ends the selection, as the checks
    // after it show.
    edit_delete_block(&u);
    EXPECT_EQ(edit_all_lines(&u), (lines{U"1", U"4"}));
    EXPECT_EQ(edit_cut_buffer(), (lines{U"2", U"3"}));
    EXPECT_FALSE(edit_selection_rows(&u, &first, &last));
}

TEST(EditBuffer, ReadOnlyTextsDoNotChange) {
    edit_text t = text_of({U"1 2 3"});
    // Typing, splitting, deleting a block and backspace are all refused, and the modified flag
    // stays clear as well.
    t.read_only = 1;
    type(&t, U"9");
    edit_split_line(&t);
    edit_delete_block(&t);
    edit_backspace(&t);
    EXPECT_EQ(edit_all_lines(&t), (lines{U"1 2 3"}));
    EXPECT_FALSE(t.modified);
}

TEST(EditBuffer, FoldedBlocksHideTheirBodyFromTheView) {
    edit_text t = text_of({U":Namespace n", U"∇f", U":If 1", U"a", U":EndIf", U"∇", U":EndNamespace"});
    std::vector<outline_block> o = edit_outline(&t);
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0].first, 0);
    EXPECT_EQ(o[0].last, 6);
    EXPECT_EQ(o[1].first, 1);
    EXPECT_EQ(o[1].last, 5);
    EXPECT_EQ(o[2].first, 2);
    EXPECT_EQ(o[2].last, 4);

    edit_move_cursor(&t, 3, 0);
    ASSERT_TRUE(edit_fold_toggle(&t, 1));  // the ∇ block: the cursor goes to its header
    EXPECT_EQ(t.cursor_row, 1);
    EXPECT_EQ(edit_visible_count(&t), 3);
    EXPECT_EQ(line_of_row(&t, 2), 6);
    EXPECT_EQ(row_of_line(&t, 6), 2);
    EXPECT_EQ(row_of_line(&t, 3), -1);
    EXPECT_EQ(line_of_row(&t, 3), -1);
    edit_move_cursor(&t, 4, 0);  // a hidden line gives the cursor to the header
    EXPECT_EQ(t.cursor_row, 1);
    // The same call on the same line unfolds it, and the 7 lines are back.
    ASSERT_TRUE(edit_fold_toggle(&t, 1));
    EXPECT_EQ(edit_visible_count(&t), 7);
    edit_text plain = text_of({U"plain"});
    EXPECT_FALSE(edit_fold_toggle(&plain, 0));
}

// Expanding or collapsing all outlines, or those from a row down, works on
// the blocks as they stood: a block already folded stays so.
TEST(EditBuffer, AllOutlinesOrThoseBelowARowFoldAndUnfoldTogether) {
    const lines src = {U":Namespace n", U"∇f", U":If 1", U"a", U":EndIf", U"∇", U"∇g", U"b", U"∇", U":EndNamespace"};
    struct {
        bool fold_g_first;  // g's block folded before
        bool collapse;
        long from;
        long visible, cursor;
    } cases[] = {
        {false, true, -1, 1, 0},   // collapse all: the namespace's header alone
        {false, true, 2, 6, 2},    // the :If block and g's from row 2 down
        {false, true, 6, 8, 3},    // g's block only: the cursor's row stays shown
        {true, false, -1, 10, 3},  // expand all
        {true, false, 7, 8, 3},    // no block starts on row 7 or below
        {true, false, 6, 10, 3},
    };
    for (const auto& c : cases) {
        edit_text t = text_of(src);
        if (c.fold_g_first) ASSERT_TRUE(edit_fold_toggle(&t, 7));
        edit_move_cursor(&t, 3, 0);
        edit_fold_all(&t, c.collapse, c.from);
        EXPECT_EQ(edit_visible_count(&t), c.visible) << c.collapse << " " << c.from;
        EXPECT_EQ(t.cursor_row, c.cursor) << c.collapse << " " << c.from;
    }
}

TEST(EditBuffer, TheViewFollowsTheCursor) {
    lines l;
    for (int i = 0; i < 50; i++) l.push_back(std::u32string(size_t(i), U'x'));
    edit_text t = text_of(l);
    edit_set_size(&t, 10, 20);
    edit_move_cursor(&t, 30, 40);
    // The view scrolls just far enough. With 10 rows, row 30 is the last one shown when the top is
    // 30 - 10 + 1 = 21; with 20 columns, column 40 gives 40 - 20 + 1 = 21 too.
    EXPECT_EQ(t.top, 21);
    EXPECT_EQ(t.left, 21);
    edit_move_cursor(&t, 100, 0);  // clamped to the last line
    EXPECT_EQ(t.cursor_row, 49);
    edit_move_cursor(&t, 0, 0);
    EXPECT_EQ(t.top, 0);
    EXPECT_EQ(t.left, 0);
}

TEST(EditBuffer, CommentMarksComeAndGoAsOneStep) {
    edit_text t = text_of({U"a←1", U"  ⍝ b", U"c"});
    edit_move_cursor(&t, 0, 0);
    editor_select_line(&t, 2);
    // The mark goes in at column 0 of each selected line, even one that already holds a comment,
    // so removing marks once restores the text exactly.
    edit_comment_lines(&t, true);
    EXPECT_EQ(edit_all_lines(&t), (lines{U"⍝a←1", U"⍝  ⍝ b", U"⍝c"}));
    edit_comment_lines(&t, false);
    // The second removal finds a mark only in the middle line, behind its blanks, and takes just
    // that character; the blank after it stays, making three. Lines without a mark are left alone.
    edit_comment_lines(&t, false);
    EXPECT_EQ(edit_all_lines(&t), (lines{U"a←1", U"   b", U"c"}));
    // Two removals need two undos to return to the marked text, and a third takes back the adding.
    ASSERT_TRUE(editor_undo_step(&t, 1));
    ASSERT_TRUE(editor_undo_step(&t, 1));
    EXPECT_EQ(edit_all_lines(&t), (lines{U"⍝a←1", U"⍝  ⍝ b", U"⍝c"}));
    ASSERT_TRUE(editor_undo_step(&t, 1));
    EXPECT_EQ(edit_all_lines(&t), (lines{U"a←1", U"  ⍝ b", U"c"}));
}

TEST(EditBuffer, ToggleLocalChangesTheHeaderAsOneStep) {
    // The name comes from the body line at the given column. A name already among the locals is
    // taken out, otherwise it is added after the last one, ahead of any blanks and comment. ⎕io
    // matches ⎕IO despite its case, and for ns.v only the first part, ns, is made local.
    struct {
        const char32_t* header;
        const char32_t* body;
        long column;
        const char32_t* after;  // null: refused
    } cases[] = {
        {U"r←f x", U"a←1", 0, U"r←f x;a"},
        {U"r←f x;a;b", U"a←1", 0, U"r←f x;b"},
        {U"r←f x;b; a", U"a←1", 0, U"r←f x;b"},
        {U"r←f x   ⍝ note", U"b←2", 0, U"r←f x;b   ⍝ note"},
        {U"r←f x;⎕IO", U"⎕io←0", 1, U"r←f x"},
        {U"r←f x", U"x←1", 0, nullptr},   // an argument
        {U"r←f x", U"r←1", 0, nullptr},   // the result
        {U"r←f x", U"⎕SE.x", 1, nullptr},
        {U"r←f x", U"+/1", 0, nullptr},   // no name
        {U"r←f x", U"ns.v←1", 1, U"r←f x;ns"},
    };
    for (const auto& c : cases) {
        edit_text t = text_of({c.header, c.body});
        edit_move_cursor(&t, 1, c.column);
        bool done = edit_toggle_local(&t);
        EXPECT_EQ(done, c.after != nullptr) << int(c.body[0]);
        // A refused case has no header to compare and nothing to undo.
        if (!c.after) continue;
        EXPECT_EQ(edit_line_at(&t, 0), c.after);
        EXPECT_EQ(t.cursor_row, 1);
        ASSERT_TRUE(editor_undo_step(&t, 1));
        EXPECT_EQ(edit_line_at(&t, 0), c.header);
        EXPECT_FALSE(editor_undo_step(&t, 1));
    }
    // The cursor is still on row 0, the header itself, where toggling is refused.
    edit_text on_header = text_of({U"r←f x", U"a←1"});
    EXPECT_FALSE(edit_toggle_local(&on_header));
}

TEST(EditBuffer, BlocksMoveAndCommentsAlignAsOneStep) {
    edit_text t = text_of({U"1", U"2", U"3", U"4", U"5"});
    edit_move_cursor(&t, 1, 0);
    editor_select_line(&t, 2);
    edit_move_cursor(&t, 3, 0);
    t.selecting = false;
    edit_selection_clear(&t);
    // The selection made above has been cleared, so there is nothing to move and the call returns
    // false.
    EXPECT_FALSE(edit_move_lines(&t));  // nothing selected
    edit_move_cursor(&t, 1, 0);
    editor_select_line(&t, 2);
    t.selecting = false;
    // The target row is written directly, so that no cursor movement can alter the selection just
    // made.
    t.cursor_row = 4;
    ASSERT_TRUE(edit_move_lines(&t));
    // The block 2, 3 lands below the row the cursor is on, after 5. The selection goes with it, to
    // rows 3 and 4, and the copy below therefore takes the same two lines.
    EXPECT_EQ(edit_all_lines(&t), (lines{U"1", U"4", U"5", U"2", U"3"}));
    long first, last;
    ASSERT_TRUE(edit_selection_rows(&t, &first, &last));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 4);
    edit_copy_lines(&t);
    EXPECT_EQ(edit_cut_buffer(), (lines{U"2", U"3"}));
    ASSERT_TRUE(editor_undo_step(&t, 1));
    EXPECT_EQ(edit_all_lines(&t), (lines{U"1", U"2", U"3", U"4", U"5"}));

    edit_text c = text_of({U"a←1 ⍝ one", U"bb←22      ⍝ two", U"⍝ alone", U"s←'⍝' ⍝ three", U"x←1"});
    edit_move_cursor(&c, 0, 0);
    editor_select_line(&c, 4);
    // Comments are brought to column 8: a←1 has 3 characters and gets 5 blanks, while bb←22 loses
    // some of its own. A line that begins with its comment stays put, a ⍝ inside quotes doesn't
    // count as one, and a line without a comment is untouched.
    edit_align_comments(&c, 8);
    EXPECT_EQ(edit_all_lines(&c), (lines{U"a←1     ⍝ one", U"bb←22   ⍝ two", U"⍝ alone", U"s←'⍝'   ⍝ three", U"x←1"}));
    ASSERT_TRUE(editor_undo_step(&c, 1));
    EXPECT_EQ(edit_line_at(&c, 1), U"bb←22      ⍝ two");
    EXPECT_FALSE(editor_undo_step(&c, 1));
}

TEST(EditBuffer, TheNameUnderTheCursor) {
    // The column just after a name still finds it, as 5 does for foo and 1 for the a of a+b. A
    // dotted name is taken whole, even from its dot. A number gives nothing, and neither does a
    // column well past the end.
    struct {
        const char32_t* line;
        long column;
        const char32_t* name;
    } cases[] = {
        {U"r←foo 12", 2, U"foo"}, {U"r←foo 12", 5, U"foo"},  {U"r←foo 12", 7, U""},
        {U"x←ns.f⍵", 4, U"ns.f"}, {U"⎕NL 3", 1, U"⎕NL"},      {U"a+b", 1, U"a"},
        {U"", 0, U""},            {U"abc", 9, U""},
    };
    for (const auto& c : cases) EXPECT_EQ(edit_name_at(c.line, c.column), c.name) << int(c.column);
}

// Selected text as the window copies it: a stream takes the rest of its
// first line, whole lines between and the head of its last; a block the same
// columns of every row, shorter where a line is; either way round.
TEST(EditBuffer, CharacterAndBlockSelectionsGiveTheirText) {
    const lines start = {U"abcdefgh", U"ijklmnop", U"qr", U"stuvwxyz"};
    // The end column is not included. As a block, columns 2 to 5 take characters 2, 3 and 4, klm
    // and uvw, and nothing from qr, which still gives an empty row. As a stream, the last line
    // gives its first 5 characters, stuvw.
    struct selection {
        long from_row, from_column, to_row, to_column;
        bool block;
        lines text;
    } cases[] = {
        {1, 2, 3, 5, true, {U"klm", U"", U"uvw"}},
        {3, 5, 1, 2, true, {U"klm", U"", U"uvw"}},
        {1, 2, 3, 5, false, {U"klmnop", U"qr", U"stuvw"}},
        {3, 5, 1, 2, false, {U"klmnop", U"qr", U"stuvw"}},
        {0, 1, 0, 4, false, {U"bcd"}},
        {0, 4, 0, 4, false, {}},   // start and end together: nothing
        {2, 1, 2, 9, false, {U"r"}},  // past the end of the line
    };
    for (const selection& c : cases) {
        edit_text t = text_of(start);
        edit_move_cursor(&t, c.from_row, c.from_column);
        // This fixes one end of the selection at the cursor, so it has to come between the two
        // moves; the second move extends the selection.
        edit_char_select_begin(&t, c.block);
        edit_move_cursor(&t, c.to_row, c.to_column);
        EXPECT_EQ(edit_char_selection_text(&t), c.text) << c.from_row << "," << c.from_column << " block " << c.block;
    }
}

// Deleting a selection, and pasting what was copied from one, are one undo
// step each; a block pastes into the same column of the rows below, adding
// rows at the end, a stream splits the line it is pasted into.
TEST(EditBuffer, SelectionsDeleteAndPasteAsOneStep) {
    const lines start = {U"abcdefgh", U"ijklmnop", U"qr", U"stuvwxyz"};
    // Stream paste: bcdefgh and ij go into qr at column 1, so q takes the first piece and r
    // follows the last, giving qbcdefgh and ijr. Block paste: bc and jk go in at column 2 from the
    // last row, which needs a new row padded with two blanks. A row too short for the column is
    // padded as well, as qr is up to column 4.
    struct change {
        const char* what;
        long from_row, from_column, to_row, to_column;
        bool block;
        long paste_row, paste_column;  // −1: delete only
        lines expected;
    } cases[] = {
        {"stream delete", 1, 2, 3, 5, false, -1, 0, {U"abcdefgh", U"ijxyz"}},
        {"one-row delete", 0, 1, 0, 4, false, -1, 0, {U"aefgh", U"ijklmnop", U"qr", U"stuvwxyz"}},
        {"block delete", 1, 2, 3, 5, true, -1, 0, {U"abcdefgh", U"ijnop", U"qr", U"stxyz"}},
        {"stream paste", 0, 1, 1, 2, false, 2, 1, {U"abcdefgh", U"ijklmnop", U"qbcdefgh", U"ijr", U"stuvwxyz"}},
        {"block paste", 0, 1, 1, 3, true, 3, 2, {U"abcdefgh", U"ijklmnop", U"qr", U"stbcuvwxyz", U"  jk"}},
        {"block paste past a short line", 0, 0, 1, 2, true, 1, 4,
         {U"abcdefgh", U"ijklabmnop", U"qr  ij", U"stuvwxyz"}},
    };
    for (const change& c : cases) {
        edit_text t = text_of(start);
        edit_move_cursor(&t, c.from_row, c.from_column);
        edit_char_select_begin(&t, c.block);
        edit_move_cursor(&t, c.to_row, c.to_column);
        if (c.paste_row < 0) {
            EXPECT_TRUE(edit_delete_char_selection(&t)) << c.what;
            // After a delete the cursor is on the upper row, whichever end the selection was
            // started from.
            EXPECT_EQ(t.cursor_row, std::min(c.from_row, c.to_row)) << c.what;
        } else {
            ASSERT_TRUE(edit_copy_char_selection(&t)) << c.what;
            // The cut buffer also remembers whether it holds characters and whether they form a
            // block, and the paste below relies on that.
            EXPECT_TRUE(edit_cut_is_characters());
            EXPECT_EQ(edit_cut_is_block(), c.block);
            // The selection is dropped before the cursor moves to the target, since a move would
            // otherwise extend it.
            edit_char_selection_clear(&t);
            edit_move_cursor(&t, c.paste_row, c.paste_column);
            edit_paste_characters(&t, edit_cut_buffer(), edit_cut_is_block());
        }
        EXPECT_FALSE(t.char_selection) << c.what;
        EXPECT_EQ(edit_all_lines(&t), c.expected) << c.what;
        // Copying adds no record, so a single one covers the delete or the paste.
        ASSERT_EQ(t.undo.size(), 1u) << c.what;
        round_trip(&t, start);
    }
    // a read-only text keeps its selected characters
    edit_text r = text_of(start);
    // Selecting is still allowed in a read-only text; it is the delete that returns false.
    r.read_only = 1;
    edit_char_select_begin(&r, false);
    edit_move_cursor(&r, 1, 0);
    EXPECT_FALSE(edit_delete_char_selection(&r));
    EXPECT_EQ(edit_all_lines(&r), start);
}

}  // namespace

}  // namespace edit_buffer_test
