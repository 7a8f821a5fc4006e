// The Find pattern engine: compiling search texts (literal, without case,
// regular expressions), searching with it, the class members above 255, the
// error codes, and the shared state with its "Search Error" report.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../platform/dialogs/questions.h"
#include "../../session/find_pattern.h"
#include "../../session/find_state.h"

namespace find_pattern_test {

namespace {

struct compiled {
    std::vector<int32_t> words;
    bool anchored = false;
    int code = 0;
};

compiled compile(const std::u32string& p, bool ignore_case, bool regex, bool whole_word = false) {
    compiled c;
    c.words.assign(regex_pattern_words(p.size()), 0);
    c.code = regex_compile(p.data(), p.size(), c.words.data(), c.words.data() + c.words.size(), ignore_case, regex,
                           whole_word);
    c.anchored = regex_last_compile.anchored;
    return c;
}

// "pos:len" of the first (or rightmost) match, or "none".
std::string find(const compiled& c, const std::u32string& text, bool first = true) {
    size_t len = 0;
    long at = regex_search(c.words.data(), c.anchored, text.data(), text.size(), &len, first);
    if (at < 0) return at == -1 ? "none" : "cancelled";
    return std::to_string(at) + ":" + std::to_string(len);
}

enum mode { LIT, NOCASE, RE, RE_CASE, WORD };

struct search_case {
    mode m;
    std::u32string pattern, text;
    std::string expect;
};

TEST(FindPattern, SearchesTable) {
    const search_case cases[] = {
        // literal without case: lower-case letters match any case; others exactly
        {NOCASE, U"abc", U"xxABcx", "2:3"},
        {NOCASE, U"ABC", U"xxabc", "2:3"},
        {NOCASE, U"é", U"É é", "2:1"},
        {LIT, U"abc", U"ABC abc", "4:3"},
        {LIT, U"a.c", U"abc a.c", "4:3"},  // no metacharacters without regular expressions
        {LIT, U"∧", U"x^y", "1:1"},        // the APL and is also the ASCII caret
        // letter then "*": the letter and at least one more character (to the end)
        {RE, U"a*", U"xa", "none"},
        {RE, U"a*", U"xab", "1:2"},
        {RE, U"a*c", U"xabbcd", "1:4"},    // the run is as short as the rest allows
        {RE, U"*x", U"a*x", "1:2"},        // a leading star is a literal
        {RE, U"\\(*\\)", U"a*", "1:1"},    // so is one right after a group opens
        {RE, U".*", U"", "none"},
        {RE, U"b.d", U"abcd", "1:3"},
        {RE, U"ab$", U"abab", "2:2"},
        {RE, U"a$b", U"a$b", "0:3"},       // "$" not last is a literal
        {RE, U"∧ab", U"abab", "0:2"},
        {RE, U"∧ab", U"xab", "none"},
        // classes
        {RE, U"[∧0-9]", U"123a", "3:1"},
        {RE, U"[∧0-9]", std::u32string(1, U'\0') + U"5", "none"},  // character 0 never matches
        {RE, U"[]a]", U"x]", "1:1"},       // "]" first is a member when another follows
        {RE, U"[a-]", U"x-", "1:1"},       // "-" before the closing "]" is a member
        {RE, U"[-a]", U"x-", "1:1"},
        {RE, U"[⍳⍴]", U"ab⍴", "2:1"},      // members above 255
        {RE, U"[α-ω]", U"abλ", "2:1"},
        {RE, U"[∧α-ω]x", U"λxax", "2:2"},  // negated ranges above 255
        {RE, U"[∧a]", U"a⍴", "1:1"},
        // groups and back references: the groups again in reverse order
        {RE, U"\\(ab\\)\\(cd\\)\\2\\1", U"xabcdcdab", "1:8"},
        {RE, U"\\(a\\)\\1", U"ab aa", "3:2"},
        // counted repetitions take as many as the rest allows
        {RE, U"xa\\{2\\}", U"xa xaa", "3:3"},
        {RE, U"a\\{2,\\}b", U"aaaab", "0:5"},
        {RE, U"a\\{1,2\\}", U"aaa", "0:2"},
        {RE, U"[0-9]\\{3\\}", U"ab12345", "2:3"},
        {RE, U"\\(ab\\)\\1\\{2\\}", U"abababab", "0:6"},
        {RE, U"\\{x", U"a{x", "1:2"},      // a literal brace where nothing is countable
        // word starts and ends, and the escapes
        {RE, U"\\<ab\\>", U"cab ab", "4:2"},
        {RE, U"a\\N", U"a\rb", "0:2"},
        {RE, U"a\\.b", U"axb a.b", "4:3"},
        // without case in regular-expression mode
        {RE_CASE, U"Ab", U"ab Ab", "3:2"},
        {RE, U"Ab", U"ab", "0:2"},
        // whole words: not inside a longer name; ∆ and ⍙ are word characters
        {WORD, U"ab", U"abc ab", "4:2"},
        {WORD, U"ab", U"ab", "0:2"},
        {WORD, U"ab", U"∆ab ab⍙", "none"},
        {WORD, U"ab", U"x ab y", "2:2"},
    };
    for (const search_case& c : cases) {
        compiled p = compile(c.pattern, c.m != LIT && c.m != RE_CASE, c.m == RE || c.m == RE_CASE, c.m == WORD);
        ASSERT_EQ(p.code, 0) << std::string(c.pattern.begin(), c.pattern.end());
        EXPECT_EQ(find(p, c.text), c.expect) << "pattern #" << (&c - cases);
    }
}

TEST(FindPattern, WithoutFirstMatchTheRightmostIsFound) {
    compiled p = compile(U"ab", true, false);
    EXPECT_EQ(find(p, U"ab ab xab", false), "7:2");
    EXPECT_EQ(find(p, U"ab ab xab", true), "0:2");
    // a stretch of the text: starts and the end are the stretch's
    size_t len;
    std::u32string t = U"ab ab ab";
    EXPECT_EQ(regex_search(p.words.data(), false, t.data(), t.size(), &len, false, 0, 5), 3);
    EXPECT_EQ(regex_search(p.words.data(), false, t.data(), t.size(), &len, true, 1, 3), -1);
    compiled w = compile(U"ab", true, false, true);
    EXPECT_EQ(regex_search(w.words.data(), false, t.data(), t.size(), &len, true, 3, 2), 3);
}

TEST(FindPattern, ErrorCodesAndTexts) {
    struct { std::u32string p; int code; const char16_t* text; } cases[] = {
        {U"\\(a\\(b\\)\\)", 42, u"\\( \\) imbalance"},
        {U"\\(a", 42, u"\\( \\) imbalance"},
        {U"a\\)", 42, u"\\( \\) imbalance"},
        {U"\\(a\\1\\)", 25, u"Digit out of range"},
        {U"\\1", 25, u"Digit out of range"},
        {U"\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)", 43, u"Too many \\("},
        {U"a\\{3,2\\}", 46, u"1st number > 2nd in \\{ \\}"},
        {U"a\\{300\\}", 11, u"Range endpoint too large"},
        {U"a\\{3", 45, u"} expected after \\"},
        {U"a\\{3\\", 45, u"} expected after \\"},
        {U"a\\{,3\\}", 16, u"Bad number"},
        {U"a\\{\\}", 16, u"Bad number"},
        {U"a\\{1,2,3\\}", 44, u"More than 2 numbers in \\{ \\}"},
        {U"[abc", 49, u"[ ] imbalance"},
        {U"ab]", 49, u"[ ] imbalance"},
        {U"[a\rb]", 49, u"[ ] imbalance"},
        {U"a\\", 36, u"Illegal or missing delimiter"},
        {U"a\\\r", 36, u"Illegal or missing delimiter"},
    };
    for (auto& c : cases) {
        compiled p = compile(c.p, true, true);
        EXPECT_EQ(p.code, c.code) << std::string(c.p.begin(), c.p.end());
        EXPECT_EQ(std::u16string(regex_error_text(p.code)), c.text);
        EXPECT_EQ(p.words[0], 0) << "a refused pattern leaves nothing compiled";
    }
    EXPECT_EQ(std::u16string(regex_error_text(41)), u"No remembered search string");
    EXPECT_EQ(std::u16string(regex_error_text(1)), u"Not enough memory to search");
    EXPECT_EQ(std::u16string(regex_error_text(99)), u"Initial path does not exist");
    EXPECT_EQ(std::u16string(regex_error_text(7)), u"Unknown error");
}

TEST(FindPattern, EmptyPatternKeepsThePreviousOneAndClassesNeedRoom) {
    std::vector<int32_t> buf(300, 0);
    EXPECT_EQ(regex_compile(U"", 0, buf.data(), buf.data() + buf.size(), true, true, false), 41);
    ASSERT_EQ(regex_compile(U"ab", 2, buf.data(), buf.data() + buf.size(), true, true, false), 0);
    std::vector<int32_t> before = buf;
    EXPECT_EQ(regex_compile(U"", 0, buf.data(), buf.data() + buf.size(), true, true, false), 0);
    EXPECT_EQ(regex_compile(U"\rx", 2, buf.data(), buf.data() + buf.size(), true, true, false), 0);
    EXPECT_EQ(buf, before);
    // each class takes 34 words; 3n + 256 runs out
    std::u32string many;
    for (int i = 0; i < 20; i++) many += U"[a]";
    EXPECT_EQ(compile(many, true, true).code, 50);
    EXPECT_EQ(compile(U"[a][b]", true, true).code, 0);
    // a class whose ranges above 255 do not fit the room is refused, never written past it
    std::u32string wide = U"[";
    for (char32_t c = 0x400; c < 0x400 + 400; c += 2) wide += c;
    wide += U"]";
    std::vector<int32_t> small(60, 0);
    EXPECT_EQ(regex_compile(wide.data(), wide.size(), small.data(), small.data() + 50, true, true, false), 50);
    EXPECT_EQ(small[50], 0);
    compiled ok = compile(wide, true, true);
    ASSERT_EQ(ok.code, 0);
    EXPECT_EQ(find(ok, U"ab\u0402"), "2:1");
    EXPECT_EQ(find(ok, U"ab\u0401"), "none");
    // so many runs that the matcher would nest too deeply
    std::u32string runs;
    for (int i = 0; i < 1200; i++) runs += U"a*";
    EXPECT_EQ(compile(runs, true, true).code, 50);
}

TEST(FindPattern, ALongMatchIsCancelled) {
    compiled p = compile(U".*.*.*.*.*.*.*x", true, true);
    ASSERT_EQ(p.code, 0);
    std::u32string t(400, U'a');
    regex_cancel = 1;
    EXPECT_EQ(find(p, t), "cancelled");
    EXPECT_EQ(regex_cancel, 0) << "the cancel is taken once";
}

TEST(FindState, SettingTextsCompilesAndReportsRefusals) {
    find_state_init(true);
    EXPECT_EQ(search_options_get(), FIND_WRAP);
    size_t n;
    EXPECT_EQ(search_text_view(&n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(search_set_string(U"abc"), 0);
    EXPECT_TRUE(find_pattern_ready());
    EXPECT_EQ(std::u32string(search_text_view(&n), 3), U"abc");
    EXPECT_TRUE(replace_set_string(U"xyz"));
    EXPECT_EQ(std::u32string(replace_text_view(&n), n), U"xyz");
    // an empty text compiles nothing
    EXPECT_EQ(search_set_text(U"", 0), 0);
    EXPECT_FALSE(find_pattern_ready());
    // a refused pattern is shown and leaves no search text
    search_options_set(FIND_REGEX, 0);
    questions_reset();
    EXPECT_EQ(search_set_string(U"[ab"), 49);
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_EQ(questions_transcript()[0].caption, u"Search Error");
    EXPECT_EQ(questions_transcript()[0].text, u"[ ] imbalance");
    EXPECT_EQ(search_text_view(&n), nullptr);
    // the options: cleared first, then set
    search_options_set(FIND_MATCH_CASE, 0xFFFFFFFFu);
    EXPECT_EQ(search_options_get(), FIND_MATCH_CASE);
    EXPECT_EQ(search_set_string(U"∧ab"), 0);
    EXPECT_FALSE(find_state.anchored) << "∧ anchors only regular expressions";
    search_options_set(FIND_REGEX, 0);
    EXPECT_EQ(search_set_string(U"∧ab"), 0);
    EXPECT_TRUE(find_state.anchored);
    find_state_release();
    questions_reset();
}

}  // namespace

}  // namespace find_pattern_test
