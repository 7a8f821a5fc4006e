// State-indicator lines and error reports, from a session in a child process
// whose functions are really suspended: the walk's lines and its stops, an
// error inside a walk, and the three report texts.
#include <gtest/gtest.h>
#include <string>
#include "sitext.h"
#include "test_support.h"

namespace sitext_test {

namespace {

int report_fd = -1;

std::string narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; s++) {
        char16_t c = *s;
        if (c == u'\r') out += "<CR>";
        else if (c == u'\n') out += "<LF>";
        else if (c < 128) out += char(c);
        else if (c < 0x800) out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
        else out += char(0xE0 | c >> 12), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// The sink keeps every call; user is the line after which it stops (0 never).
std::string walked;
int keep(text_walk* w) {
    if (w->flags & TW_START) walked += "start;";
    else walked += std::to_string(w->line_number) + ":" + narrow(w->text) + ";";
    return !w->user || w->line_count < int64_t(w->user);
}
int fail_on_second(text_walk* w) {
    keep(w);
    if (w->line_count == 2) signal_error(ERR_DOMAIN, 0, 0, "test", __LINE__);
    return 1;
}

std::string walk(text_walk_sink sink, uintptr_t stop, uint32_t flags) {
    walked.clear();
    char16_t buffer[TEXT_WALK_UNITS];
    text_walk w{};
    w.sink = sink;
    w.text = buffer;
    w.size = TEXT_WALK_UNITS;
    w.flags = flags;
    w.user = stop;
    int64_t frames = si_frame_count;
    int r = si_text_walk(&w);
    walked += "|" + std::to_string(r) + "," + std::to_string(w.error_code) + "," +
              std::to_string(si_frame_count == frames);
    return walked;
}

std::string reports(uint32_t n) {
    error_report r;
    error_report_build(&r, n);
    std::string out = narrow(r.message) + "|" + narrow(r.stack) + "|" + narrow(r.source);
    error_report_free(&r);
    return out;
}

const char32_t* const session_lines[] = {
    U"⎕FX 'R←G X' 'A←1' 'R←undefined+X'",
    U"⎕FX 'R←F X' 'R←0' 'R←{G ⍵}X'",
    U"⎕FX 'R←H X' 'R←1' '⍝ more' 'R←{' 'B←⍵' 'F B' '}X'",
    U"H 1",
};
constexpr int SETUP_LINES = 4;

std::string results;

long lines(int) {
    static int n = 0;
    if (n == 0) {
        // nothing on the state indicator yet
        results += walk(keep, 0, TW_QUALIFY) + "\n" + reports(6) + "\n";
    }
    if (n < SETUP_LINES) {
        input_line_text = session_lines[n++];
        return long(std::char_traits<char32_t>::length(input_line_text));
    }
    results += walk(keep, 0, 0) + "\n";
    results += walk(keep, 0, TW_QUALIFY) + "\n";
    results += walk(keep, 3, 0) + "\n";
    results += walk(fail_on_second, 0, 0) + "\n";
    results += walk(keep, 0, 0) + "\n";   // the state indicator is as it was
    results += reports(6) + "\n" + reports(1234) + "\n";
    test_support::end_child_session(report_fd, results);
}

}  // namespace

TEST(SiText, WalksAndErrorReports) {
    std::string got = test_support::run_child_session(&report_fd, lines);
    std::vector<std::string> rows;
    for (size_t a = 0, b; (b = got.find('\n', a)) != std::string::npos; a = b + 1) rows.push_back(got.substr(a, b - a));
    ASSERT_EQ(rows.size(), 9u) << got;
    // an empty state indicator: the start call and no line
    EXPECT_EQ(rows[0], "start;|0,0,1");
    EXPECT_EQ(rows[1], "VALUE ERROR|Stack not available.<CR><LF> On line zero of a function?<CR><LF> Error has been "
                       "[]Signalled?|Source not available (On line zero of a function?)<CR><LF>");
    const std::string levels =
        "0:G[2]* R←undefined+X;1:{ Single-Line Dfn };2:F[2]  R←{G ⍵}X;3:H[5]  F B;4:H[3]  R←{;";
    EXPECT_EQ(rows[2], "start;" + levels + "|0,0,1");
    EXPECT_EQ(rows[3], "start;0:#.G[2]* R←undefined+X;1:{ Single-Line Dfn };2:#.F[2]  R←{G ⍵}X;3:#.H[5]  F B;"
                       "4:#.H[3]  R←{;|0,0,1");
    EXPECT_EQ(rows[4], "start;0:G[2]* R←undefined+X;1:{ Single-Line Dfn };2:F[2]  R←{G ⍵}X;|0,0,1");
    // an error raised in the walk ends it, and the state indicator stands
    EXPECT_EQ(rows[5], "start;0:G[2]* R←undefined+X;1:{ Single-Line Dfn };|-1,11,1");
    EXPECT_EQ(rows[6], "start;" + levels + "|0,0,1");
    // a dfn's entry is named by the function it is written in, as in ⎕XSI
    EXPECT_EQ(rows[7], "Function \"G\" caused a \"VALUE ERROR\" on line 2|#.G[2]<CR><LF>#.F[2]<CR><LF>#.F[2]<CR><LF>"
                       "#.H[5]<CR><LF>#.H[3]<CR><LF>|R←G X<CR><LF>A←1<CR><LF>R←undefined+X<CR><LF>");
    // every error number has a text here, so the quoted form is used
    EXPECT_EQ(rows[8].substr(0, rows[8].find('|')), "Function \"G\" caused a \"ERROR 1234\" on line 2");
}

}  // namespace sitext_test
