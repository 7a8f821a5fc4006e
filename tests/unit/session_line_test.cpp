// The session's input line editing and the session log file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../platform/dialogs/questions.h"
#include "../../session/history.h"
#include "../../session/key_queue.h"
#include "../../session/line_edit.h"
#include "../../session/log_file.h"

namespace session_line_test {

namespace {

// Counts the beeps the editor asks for. Tests expect 0 where a long line must be accepted without
// complaint.
int beeps = 0;
void count_beep() { beeps++; }

// Insert mode and prompt indent are globals that tests change, so they are set both before and
// after each test. The line itself belongs to the fixture and is freed in TearDown.
struct LineEdit : ::testing::Test {
    edit_line l{};
    void SetUp() override {
        beeps = 0;
        session_beep_hook = count_beep;
        edit_insert_mode = 1;
        session_prompt_indent = 1;
    }
    void TearDown() override {
        edit_line_free(&l);
        edit_insert_mode = 1;
        session_prompt_indent = 1;
    }
    // Puts the caret straight into the state, without a command. A test that starts a second line
    // has to free the first one itself.
    void start(const std::u32string& s, int caret = 0, int width = 80) {
        ASSERT_TRUE(edit_line_init(&l, s.data(), s.size(), width));
        l.state[LE_CARET] = caret;
    }
    std::u32string text() const { return std::u32string(l.text, l.length); }
    // One entry for both kinds of input: negative codes are commands, while a typed character is
    // passed as its own code point. For the motions the result is the new caret column.
    int run(int32_t code) { return line_edit_command(&l, code, 0); }
    void type(const std::u32string& s) {
        for (char32_t c : s) run(int32_t(c));
    }
};

TEST_F(LineEdit, TypingInsertsOrOverstrikesAndPadsPastTheEnd) {
    start(U"abc", 1);
    type(U"XY");
    EXPECT_EQ(text(), U"aXYbc");
    EXPECT_EQ(l.state[LE_CARET], 3);
    EXPECT_EQ(l.state[LE_UNCHANGED], 0);
    // Overtype replaces the character at the caret: Z lands on the b in column 3 and the length
    // stays 5.
    edit_insert_mode = 0;
    type(U"Z");
    EXPECT_EQ(text(), U"aXYZc");
    // The line has 5 characters, so columns 5 to 7 are filled with blanks and q lands in column 8.
    l.state[LE_CARET] = 8;  // past the end: blanks fill the gap
    type(U"q");
    EXPECT_EQ(text(), U"aXYZc   q");
    // overtype strikes a character over another: ∘ over ⍟ stays a known pair
    EXPECT_EQ(overstrike_combine(U'a', U'a'), U'a');
    EXPECT_EQ(overstrike_combine(U' ', U'b'), U'b');
    EXPECT_EQ(overstrike_combine(U'b', U' '), U'b');
    EXPECT_EQ(overstrike_combine(U'a', U'b'), U'b');  // no pair: the new one
    // A blank struck over a character leaves that character, as shown just above, so wiping one
    // out needs a code of its own.
    edit_place_char(&l, -26, 0);                       // a destructive blank
    EXPECT_EQ(text()[0], U' ');
}

TEST_F(LineEdit, ALineLongerThanTheHistoryCopyIsTypedWhole) {
    // Starts one short of 2048, the length at which the history cuts its copies. The line then
    // grows past it in three ways: appending to 2048, inserting to 2049 and overtyping at the end
    // to 2050.
    start(std::u32string(2047, U'x'), 2047);
    type(U"y");
    EXPECT_EQ(l.length, 2048u);
    l.state[LE_CARET] = 5;
    type(U"z");  // insert into a line of 2048
    EXPECT_EQ(l.length, 2049u);
    EXPECT_EQ(text()[5], U'z');
    l.state[LE_CARET] = 2049;
    edit_insert_mode = 0;
    type(U"w");  // at column 2049
    EXPECT_EQ(l.length, 2050u);
    EXPECT_EQ(text()[2049], U'w');
    EXPECT_EQ(beeps, 0);
}

TEST_F(LineEdit, BackspaceDeleteAndBlanks) {
    start(U"abcd", 0);
    run(-27);
    EXPECT_EQ(text(), U"abcd");  // at column 0 nothing happens
    // In insert mode the b before the caret goes and the rest closes up, leaving the caret at 1.
    // In overtype the same command blanks the a, moves to 0 and keeps the length.
    l.state[LE_CARET] = 2;
    EXPECT_EQ(run(-27), 1);
    EXPECT_EQ(text(), U"acd");
    edit_insert_mode = 0;
    EXPECT_EQ(run(-27), 0);
    EXPECT_EQ(text(), U" cd");  // overtype keeps the length
    edit_insert_mode = 1;
    l.state[LE_CARET] = 1;
    // This one deletes at the caret, so c goes from column 1. The next command inserts a blank
    // there and leaves the caret where it was, and -108 empties the whole line.
    run(-25);
    EXPECT_EQ(text(), U" d");
    run(-24);
    EXPECT_EQ(text(), U"  d");
    EXPECT_EQ(l.state[LE_CARET], 1);
    run(-108);
    EXPECT_EQ(text(), U"");
    EXPECT_EQ(l.state[LE_CARET], 0);
}

TEST_F(LineEdit, CutKeepsTheWholeTailForPaste) {
    std::u32string long_line(300, U'a');
    // A different last character shows whether the end of a long tail got lost.
    long_line[299] = U'z';
    start(long_line, 0);
    // Cuts from the caret to the end of the line, here all 300 characters. Pasting puts them back
    // at the caret, which stays at 0.
    run(-21);
    EXPECT_EQ(l.length, 0u);
    size_t n;
    const char32_t* cut = cut_buffer_text(&n);
    ASSERT_EQ(n, 300u);
    EXPECT_EQ(cut[299], U'z');
    run(-22);
    EXPECT_EQ(text(), long_line);
    EXPECT_EQ(l.state[LE_CARET], 0);
    // a paste that makes the line longer than 2048 is kept whole
    edit_line_free(&l);
    start(std::u32string(1800, U'b'), 0);
    run(-22);
    EXPECT_EQ(l.length, 2100u);
    EXPECT_EQ(text()[299], U'z');
    EXPECT_EQ(beeps, 0);
    // cutting past the end empties the cut buffer
    l.state[LE_CARET] = 2200;
    run(-21);
    cut_buffer_text(&n);
    EXPECT_EQ(n, 0u);
}

TEST_F(LineEdit, MotionsAndWords) {
    start(U"abc def", 1);
    // From column 1 the next word begins at 4. The end is the column after the last character, 7,
    // where typing would append.
    EXPECT_EQ(run(-69), 4);  // RW: to d
    EXPECT_EQ(run(-68), 0);  // LW: back to a
    EXPECT_EQ(run(-48), 7);  // EN
    EXPECT_EQ(run(-47), 0);  // ST
    EXPECT_EQ(run(-11), 0);  // LC stops at 0
    EXPECT_EQ(run(-10), 1);
    edit_line_free(&l);
    start(U"   ", 0);
    // The line has 3 blanks but the caret goes to column 6, beyond its end. With the prompt indent
    // off the same command gives 0.
    EXPECT_EQ(run(-47), 6);  // a blank line: the prompt's width
    session_prompt_indent = 0;
    EXPECT_EQ(run(-47), 0);
    EXPECT_TRUE(is_word_char(U'⎕'));
    EXPECT_TRUE(is_word_char(U'Ⓑ'));
    EXPECT_FALSE(is_word_char(U'+'));
}

TEST_F(LineEdit, TheViewScrollsToKeepTheCaretVisible) {
    start(std::u32string(100, U'x'), 0, 20);
    line_redraw_state = 0;
    // The view is 20 wide, so to show column 25 its left edge moves to 25 - 20 + 1 = 6. Column 10
    // then lies within 6 to 25 and needs no scrolling, while column 2 moves the edge back to 2.
    EXPECT_EQ(line_set_caret(&l, 25, 0), 2);
    EXPECT_EQ(l.state[LE_LEFT], 6);
    line_redraw_state = 0;
    EXPECT_EQ(line_set_caret(&l, 10, 0), 0);  // still visible
    line_set_caret(&l, 2, 0);
    EXPECT_EQ(l.state[LE_LEFT], 2);
    char32_t seg[5];
    l.text[2] = U'⍳';
    // The segment is counted from the left edge of the view, not from the start of the line: with
    // the edge at 2, its first character is text[2].
    EXPECT_EQ(line_display_segment(&l, 0, 5, seg), 250);
    EXPECT_EQ(seg[0], U'⍳');
}

// ---- the log file ----

struct fixture_lines {
    std::vector<std::u32string> lines;  // newest first
};

// Called by log_file_write to get line i. It hands out a pointer into the fixture's own string, so
// the fixture must live until the write has returned. Type 9 stands for characters of four bytes.
void from_fixture(size_t i, log_text* t, void* ctx) {
    auto* f = static_cast<fixture_lines*>(ctx);
    t->type = 9;
    t->count = f->lines[i].size();
    t->chars = const_cast<char32_t*>(f->lines[i].data());
}

// The process number keeps test runs at the same time from using one another's files.
std::string temp_name(const char* tag) {
    return std::string(testing::TempDir()) + "tavrel_log_" + tag + "_" + std::to_string(getpid()) + ".tlf";
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

// Builds the 12 bytes a log file starts with: two fixed bytes, the version and a zero, then the
// check value and the number of records, both low byte first. The default check is accepted by the
// reader; tests pass another to have the file refused.
std::vector<uint8_t> header(uint8_t version, uint32_t count, uint32_t check = 164) {
    std::vector<uint8_t> h = {0xAA, 0x07, version, 0};
    for (int i = 0; i < 4; i++) h.push_back(uint8_t(check >> (8 * i)));
    for (int i = 0; i < 4; i++) h.push_back(uint8_t(count >> (8 * i)));
    return h;
}

void add_u32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}
// The low half goes first, which keeps the whole number in low-byte-first order.
void add_u64(std::vector<uint8_t>& b, uint64_t v) {
    add_u32(b, uint32_t(v));
    add_u32(b, uint32_t(v >> 32));
}

// The type decides how wide the elements are: four bytes for 9, two for 8, and one for the rest.
// Reading with the wrong width would run past the end or split characters.
std::u32string text_of(const log_text& t) {
    std::u32string s;
    for (uint64_t i = 0; i < t.count; i++) {
        switch (t.type) {
            case 9: s += static_cast<const char32_t*>(t.chars)[i]; break;
            case 8: s += char32_t(static_cast<const uint16_t*>(t.chars)[i]); break;
            default: s += char32_t(static_cast<const uint8_t*>(t.chars)[i]); break;
        }
    }
    return s;
}

TEST(LogFile, WrittenLinesReadBackNewestFirstWithoutTheEmptyInputLine) {
    std::string path = temp_name("round");
    // Newest first, so the empty string at the front is the input line still open, which is not
    // saved. The empty one at the end is an ordinary line and comes back, so 4 lines give 3.
    fixture_lines f{{U"", U"      ⍳3", U"1 2 3", U""}};
    ASSERT_TRUE(log_file_write(path.c_str(), f.lines.size(), from_fixture, &f));
    log_lines got;
    ASSERT_EQ(log_file_read(path.c_str(), 1 << 20, &got), LOG_READ_DONE);
    ASSERT_EQ(got.count, 3u);
    EXPECT_EQ(text_of(got.lines[0]), U"      ⍳3");
    EXPECT_EQ(text_of(got.lines[1]), U"1 2 3");
    EXPECT_EQ(text_of(got.lines[2]), U"");
    log_lines_free(&got);
    unlink(path.c_str());
}

TEST(LogFile, DamagedFilesAreRefusedWithoutHandingOverLines) {
    std::string path = temp_name("bad");
    log_lines got;
    // A file too short for the header counts as no log at all, a wrong check value as a failure,
    // and a header without records as a good but empty log.
    struct { const char* what; std::vector<uint8_t> bytes; log_read_result want; } cases[] = {
        {"empty", {}, LOG_READ_NONE},
        {"short header", {0xAA, 0x07, 2}, LOG_READ_NONE},
        {"bad check", header(2, 0, 165), LOG_READ_FAILED},
        {"no records", header(2, 0), LOG_READ_DONE},
    };
    for (auto& c : cases) {
        write_bytes(path, c.bytes);
        EXPECT_EQ(log_file_read(path.c_str(), 1 << 20, &got), c.want) << c.what;
        // Freeing must work after each of these results, including the refusals.
        log_lines_free(&got);
    }
    // a record that promises more than the file holds
    auto b = header(2, 2);
    add_u32(b, 9 | 9u << 24);
    add_u64(b, 1);
    add_u32(b, 'a');
    add_u32(b, 9 | 9u << 24);
    add_u64(b, 5);
    add_u32(b, 'b');
    write_bytes(path, b);
    EXPECT_EQ(log_file_read(path.c_str(), 1 << 20, &got), LOG_READ_FAILED);
    EXPECT_EQ(got.count, 0u);
    // a huge count must not overflow the space check
    b = header(2, 1);
    add_u32(b, 9 | 9u << 24);
    // At four bytes a character this count needs 2^64 + 4 bytes, which wraps round to 4 in 64 bits
    // and would seem to fit. The reader must see that it exceeds the room given and return no
    // line.
    add_u64(b, 0x4000000000000001ull);
    write_bytes(path, b);
    EXPECT_EQ(log_file_read(path.c_str(), 1 << 20, &got), LOG_READ_DONE);
    EXPECT_EQ(got.count, 0u);
    // a record of numbers is no text
    b = header(2, 1);
    add_u32(b, 3 | 3u << 24);
    add_u64(b, 1);
    add_u32(b, 7);
    write_bytes(path, b);
    EXPECT_EQ(log_file_read(path.c_str(), 1 << 20, &got), LOG_READ_FAILED);
    unlink(path.c_str());
}

TEST(LogFile, VersionOneAndNarrowTypesAndTheSpaceLimit) {
    std::string path = temp_name("v1");
    // Records of version 1 have no type word: the 64-bit count comes first and four-byte
    // characters follow.
    auto b = header(1, 2);
    add_u64(b, 2);
    add_u32(b, 'h');
    add_u32(b, 'i');
    add_u64(b, 1);
    add_u32(b, 'x');
    write_bytes(path, b);
    log_lines got;
    ASSERT_EQ(log_file_read(path.c_str(), 1 << 20, &got), LOG_READ_DONE);
    ASSERT_EQ(got.count, 2u);
    EXPECT_EQ(text_of(got.lines[0]), U"hi");
    log_lines_free(&got);
    // only as many lines as the log has room for: the newest
    ASSERT_EQ(log_file_read(path.c_str(), 16, &got), LOG_READ_DONE);
    EXPECT_EQ(got.count, 1u);
    log_lines_free(&got);
    b = header(2, 1);
    // Type 8 has two bytes to a character, low byte first, so the four bytes below make two
    // characters.
    add_u32(b, 8 | 8u << 24);
    add_u64(b, 2);
    b.insert(b.end(), {0x73, 0x23, 0x41, 0x00});
    write_bytes(path, b);
    ASSERT_EQ(log_file_read(path.c_str(), 1 << 20, &got), LOG_READ_DONE);
    EXPECT_EQ(text_of(got.lines[0]), U"⍳A");
    log_lines_free(&got);
    unlink(path.c_str());
}

TEST(LogFile, NamesGetTheExtensionAndNulIsTheNullDevice) {
    // The extension is added when the last part of the name has no dot; the dot in a.b/log belongs
    // to the folder and does not count. A name ending in a slash or colon has no file part and
    // stays. Nul is matched in any case, with or without folder and extension, but as a whole
    // word, so nullog is an ordinary file.
    struct { const char16_t* in; const char* out; } cases[] = {
        {u"session", "session.tlf"}, {u"a.b/log", "a.b/log.tlf"}, {u"x/log.txt", "x/log.txt"},
        {u"dir/", "dir/"},           {u"c:", "c:"},               {u"", ""},
        {u"nul", "/dev/null"},       {u"NUL.tlf", "/dev/null"},   {u"d/Nul.x", "/dev/null"},
        {u"nullog", "nullog.tlf"},
    };
    char out[2048];
    for (auto& c : cases) {
        ASSERT_TRUE(log_file_name(c.in, out, sizeof out));
        EXPECT_STREQ(out, c.out);
    }
    std::u16string longname(1024, u'a');
    // Refused for the length of the name itself, since its 1024 characters would fit the 2048
    // bytes of out.
    EXPECT_FALSE(log_file_name(longname.c_str(), out, sizeof out));
    // writing to the null device writes nothing and leaves no file
    fixture_lines f{{U"x"}};
    EXPECT_TRUE(log_file_write("/dev/null", 1, from_fixture, &f));
    EXPECT_TRUE(log_file_is_null("nul.tlf"));
}

TEST(LogFile, AFailedWriteLeavesTheOldFile) {
    std::string path = temp_name("keep");
    fixture_lines f{{U"old"}};
    ASSERT_TRUE(log_file_write(path.c_str(), 1, from_fixture, &f));
    // a folder that does not exist: the write fails, nothing is created
    std::string bad = path + ".missing/x.tlf";
    EXPECT_FALSE(log_file_write(bad.c_str(), 1, from_fixture, &f));
    log_lines got;
    ASSERT_EQ(log_file_read(path.c_str(), 1 << 20, &got), LOG_READ_DONE);
    EXPECT_EQ(text_of(got.lines[0]), U"old");
    log_lines_free(&got);
    unlink(path.c_str());
}

}  // namespace

// ---- the recall history ----
namespace {

// Adds an empty history and a cleared transcript to the line fixture. The base SetUp runs first
// and its TearDown before the history is released.
struct History : LineEdit {
    void SetUp() override {
        LineEdit::SetUp();
        history_init(0);
        questions_reset();
    }
    void TearDown() override {
        LineEdit::TearDown();
        history_release();
    }
    void add(const std::u32string& s) { history_add(s.data(), s.size()); }
    // Gives an empty text when nothing was said, so a missing message fails the comparison instead
    // of reading an empty list.
    std::u16string last_message() {
        auto& t = questions_transcript();
        return t.empty() ? u"" : t.back().text;
    }
};

TEST_F(History, BackAndForwardRecallAndRestoreTheTypedLine) {
    add(U"      1+1");
    add(U"      2+2");
    // The typed text must survive the walk: two steps back reach 1+1, the first step forward gives
    // 2+2 and the second brings abc back, with history_position at 0 again.
    start(U"abc", 3);
    ASSERT_TRUE(history_back(&l));
    EXPECT_EQ(text(), U"      2+2");
    // The caret goes behind the six blanks of the prompt, to the first character of the
    // expression.
    EXPECT_EQ(l.state[LE_CARET], 6);
    EXPECT_EQ(l.state[LE_UNCHANGED], 0);
    ASSERT_TRUE(history_back(&l));
    EXPECT_EQ(text(), U"      1+1");
    // A step beyond the oldest line fails with a message and leaves both the text and the place in
    // the history alone, so the following steps forward still count from 1+1.
    EXPECT_FALSE(history_back(&l));
    EXPECT_EQ(last_message(), u"There is no previous line");
    EXPECT_EQ(text(), U"      1+1");
    ASSERT_TRUE(history_forward(&l));
    ASSERT_TRUE(history_forward(&l));
    EXPECT_EQ(text(), U"abc");
    EXPECT_EQ(history_position, 0);
    EXPECT_FALSE(history_forward(&l));
    EXPECT_EQ(last_message(), u"There is no next line");
    EXPECT_EQ(text(), U"abc");
}

TEST_F(History, RepeatsBlanksAndLongLinesAndAFullHistory) {
    add(U"x");
    add(U"x");       // run twice: stored once
    add(U"   ");     // blank: not stored
    add(U"");
    EXPECT_EQ(history_count(), 1u);
    add(std::u32string(3000, U'y'));
    size_t n;
    // Entry 0 is the newest. The text comes with its length in n, which has to be used to read it.
    history_entry(0, &n);
    EXPECT_EQ(n, 2048u);  // kept cut to the line limit
    // a full history drops its oldest entries and keeps the newest
    for (int i = 0; i < 200; i++) add(U"line " + std::u32string(1, char32_t('a' + i % 26)) + std::u32string(i / 26 + 1, U'z'));
    EXPECT_LT(history_count(), 200u);
    const char32_t* t = history_entry(0, &n);
    // The last line added has i = 199, and 199 % 26 = 17 is the letter r. Finding it at 0 shows
    // that the entries dropped were taken from the old end.
    EXPECT_EQ(std::u32string(t, n).substr(0, 6), U"line r");
}

}  // namespace

}  // namespace session_line_test
