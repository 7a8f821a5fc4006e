// Printing code in colour: banner templates, wrap points and leads, line
// numbers, page totals from the measuring pass, list separators, objects
// that could not be opened, colours from the print scheme, the spooler's
// pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../apl/dudav/src/syntaxcolour.h"
#include "../../platform/spooler/spooler.h"
#include "../../session/colour_sets.h"
#include "../../session/print_layout.h"

namespace print_layout_test {

namespace {

std::vector<std::u16string> texts(const std::vector<banner_line>& lines) {
    std::vector<std::u16string> t;
    for (const banner_line& l : lines) t.push_back(l.rule ? u"<rule>" : l.text);
    return t;
}

// The page's lines as text, each run at its column.
std::vector<std::u16string> page_lines(const print_result& r, int page, int rows) {
    std::vector<std::u16string> out(static_cast<size_t>(rows));
    for (const print_run& run : r.runs) {
        if (run.page != page) continue;
        std::u16string& l = out[size_t(run.line)];
        if (l.size() < size_t(run.column)) l.resize(size_t(run.column), u' ');
        l.replace(size_t(run.column), run.text.size(), run.rule ? u"<rule>" : run.text);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

print_source function(std::vector<std::u32string> lines) {
    print_source s;
    s.kind = PK_FUNCTION;
    s.lines = std::move(lines);
    return s;
}

}  // namespace

TEST(PrintLayout, BannerTemplates) {
    print_fields f;
    f.wsname = u"MYWS";
    f.date = u"2026-12-18";
    f.objname = u"foo";
    f.page = 2;
    f.total = 7;
    struct {
        const char16_t* tmpl;
        int width;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"{PD}{RJ}Page {CP} of {TP}", 30, {u"2026-12-18         Page 2 of 7"}},
        {u"{HL}x", 30, {u"<rule>", u"x"}},
        {u"{{WS}", 30, {u"{WS}"}},
        {u"<{ ws }>", 30, {u"<MYWS>"}},
        {u"a{XYZ}b", 30, {u"ab"}},
        {u"x{CR}", 30, {u"x", u""}},
        {u"x{cr}y", 30, {u"x", u"y"}},
        {u"{OB}{HL}end", 30, {u"foo", u"<rule>", u"end"}},
        {u"{NS}", 30, {u"#"}},
        {u"abcdefghij", 4, {u"abcd"}},
        {u"tail{WS", 30, {u"tail"}},
        {u"", 30, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(texts(banner_expand(c.tmpl, f, c.width)), c.lines);
    // a field that overflows the line's buffer ends the line; the template
    // goes on after its next CR
    f.author = std::u16string(2100, u'a');
    auto long_lines = texts(banner_expand(u"{AU}skipped{CR}next", f, 5000));
    ASSERT_EQ(long_lines.size(), 2u);
    EXPECT_EQ(long_lines[0].size(), BANNER_LINE_UNITS);
    EXPECT_EQ(long_lines[1], u"next");
}

TEST(PrintLayout, WrapPoints) {
    struct {
        const char32_t* line;
        int width;
        bool header;
        size_t end;
    } cases[] = {
        {U"abc defgh ijk", 10, false, 10},     // a blank just past the width: exactly there
        {U"abcdef ghijklm", 10, false, 7},     // after the blank
        {U"abcdefg(hijklm", 10, false, 7},     // before "("
        {U"abcdef⋄ghijklm", 10, false, 6},     // before "⋄"
        {U"r←f;abc;defghi", 10, true, 8},      // ";" in a header as a blank
        {U"r←f;abc;defghi", 10, false, 10},    // not elsewhere
        {U"a bcdefghijklmn", 10, false, 10},   // a blank before the lower bound does not count
        {U"short", 10, false, 5},
    };
    for (const auto& c : cases) {
        std::u32string l = c.line;
        EXPECT_EQ(print_wrap_point(l.data(), l.size(), 0, c.width, nullptr, 0, c.header), c.end)
            << std::string(l.begin(), l.end());
    }
    // codes: a run of code 19 ends the piece after it, or at its start
    std::u32string l = U"aaaaaa+++bbbbbbbb";
    std::vector<uint8_t> codes(l.size(), 5);
    codes[6] = codes[7] = codes[8] = 19;
    EXPECT_EQ(print_wrap_point(l.data(), l.size(), 0, 12, codes.data(), codes.size(), false), 9u);
    EXPECT_EQ(print_wrap_point(l.data(), l.size(), 0, 7, codes.data(), codes.size(), false), 6u);
    EXPECT_EQ(print_wrap_point(l.data(), l.size(), 0, 8, codes.data(), codes.size(), false), 8u);
    EXPECT_EQ(print_line_number(0), u"[0]   ");
    EXPECT_EQ(print_line_number(1234567), u"[12345");
}

// Numbers, leads of continuation pieces, and headers and footers whose page
// total comes from the measuring pass.
TEST(PrintLayout, PagesWithNumbersLeadsAndBanners) {
    print_settings s;
    s.line_nums_fns = true;
    s.wrap_with_spaces = true;
    s.wrap_lead_spaces = 2;
    s.do_header = true;
    s.header = u"{OB}{RJ}{CP}/{TP}";
    s.do_footer = true;
    s.footer = u"{HL}";
    print_geometry g{16, 5};  // a header, three body lines, a footer
    print_source f = function({U"r←f x", U"r←x+1 2 3 4 5 6 7", U"r←r"});
    print_result r = print_job({f}, false, g, s, print_fields{});
    EXPECT_EQ(r.pages, 2);
    EXPECT_EQ(page_lines(r, 1, 5),
              (std::vector<std::u16string>{u"r←f x        1/2", u"[0]   r←f x", u"[1]   r←x+1 2 3 ", u"  4 5 6 7",
                                           u"<rule>"}));
    EXPECT_EQ(page_lines(r, 2, 5), (std::vector<std::u16string>{u"r←f x        2/2", u"[2]   r←r", u"", u"", u"<rule>"}));

    // the wrap text instead of blanks, cut to half the width
    s.wrap_with_text = true;
    s.wrap_lead_text = u"→→→→→→→→→→";
    s.do_header = s.do_footer = false;
    s.line_nums_fns = false;
    r = print_job({function({U"abcdefghijklmnopqrstuvwxyz"})}, false, g, s, print_fields{});
    EXPECT_EQ(page_lines(r, 1, 5), (std::vector<std::u16string>{u"abcdefghijklmnop", u"→→→→→→→→qrstuvwx",
                                                                 u"→→→→→→→→yz"}));
    // more blanks than the width: half the width; exactly the width leaves
    // nothing, which is reported and ends the object
    s.wrap_lead_text.clear();
    s.wrap_with_text = false;
    s.wrap_lead_spaces = 17;
    r = print_job({function({U"abcdefghijklmnopqrstuvwxyz", U"next"})}, false, g, s, print_fields{});
    EXPECT_EQ(page_lines(r, 1, 5), (std::vector<std::u16string>{u"abcdefghijklmnop", u"        qrstuvwx",
                                                                 u"        yz", u"next"}));
    EXPECT_TRUE(r.status.empty());
    s.wrap_lead_spaces = 16;
    r = print_job({function({U"abcdefghijklmnopqrstuvwxyz", U"next"})}, false, g, s, print_fields{});
    EXPECT_EQ(page_lines(r, 1, 5), (std::vector<std::u16string>{u"abcdefghijklmnop"}));
    EXPECT_EQ(r.status, (std::vector<std::u16string>{u"Unable to print using the current print settings."}));
}

// A list: separators by kind with the namespace line, an object that starts
// on a new page when it does not fit, and an object without a window printed
// as its kind line while the list goes on.
TEST(PrintLayout, ListsAndSeparators) {
    print_settings s;
    s.do_sep_fn = true;
    s.sep_fn = u"== {OB} in {NS}";
    s.do_sep_var = true;
    s.sep_var = u"-- {OB}";
    s.do_sep_other = true;
    s.sep_other = u"?? {OB}";
    print_source a = function({U"a", U"x←1"});
    a.nsname = u"#.ns";
    print_source v;
    v.kind = PK_OTHER;
    v.name = u"v";
    v.lines = {U"1 2 3", U"4 5 6"};
    print_source gone;
    gone.kind = PK_UNOPENED;
    gone.name = u"gone";
    gone.kind_text = u"Namespace";
    print_source b = function({U"b", U"y←2"});
    print_result r = print_job({a, v, gone, b}, true, print_geometry{20, 6}, s, print_fields{});
    EXPECT_EQ(r.pages, 2);
    EXPECT_EQ(page_lines(r, 1, 6), (std::vector<std::u16string>{u"== a in #.ns", u"a", u"x←1", u"-- v", u"1 2 3",
                                                                 u"4 5 6"}));
    EXPECT_EQ(page_lines(r, 2, 6), (std::vector<std::u16string>{u"?? gone", u"  (Namespace)  ", u"== b in #", u"b",
                                                                 u"y←2"}));
}

// In colour each run takes the print set's colours of its index; line
// numbers use index 0x82; the spooler gets the pages.
TEST(PrintLayout, ColoursAndTheSpooler) {
    code_colour_table_init();
    colour_set* p = colour_set_of(SET_PRINT);
    colour_set saved = *p;
    uint8_t comment = code_colour_table[1];
    p->fg[comment][0] = 0, p->fg[comment][1] = 128, p->fg[comment][2] = 0;
    p->fg[0x82][0] = 200, p->fg[0x82][1] = 0, p->fg[0x82][2] = 0;
    print_settings s;
    s.in_colour = true;
    s.line_nums_fns = true;
    print_source f = function({U"f", U"x ⍝ note"});
    f.codes = {{}, {5, 5, 1, 1, 1}};  // the comment's code runs on past the stored codes
    print_result r = print_job({f}, false, print_geometry{30, 10}, s, print_fields{});
    ASSERT_EQ(r.pages, 1);
    bool saw_number = false, saw_comment = false;
    for (const print_run& run : r.runs) {
        if (run.text == u"[1]   ") saw_number = run.fg == 200u;
        if (run.text == u"⍝ note") saw_comment = run.index == comment && run.fg == 0x008000u;
    }
    EXPECT_TRUE(saw_number);
    EXPECT_TRUE(saw_comment);
    *p = saved;

    setenv("TAVREL_PRINTERS", "Stand-in,LPT1", 1);
    spooler_reset();
    HDC dc = spooler_create_dc("Stand-in", "LPT1", spooler_default_devmode());
    ASSERT_TRUE(dc);
    ASSERT_TRUE(StartDocW(dc, u"f"));
    EXPECT_EQ(print_draw_runs(uintptr_t(dc), r, 8, 16), 1);
    EndDoc(dc);
    spooler_delete_dc(dc);
    ASSERT_EQ(spooler_jobs().size(), 1u);
    EXPECT_EQ(spooler_jobs()[0].pages.size(), 1u);
    unsetenv("TAVREL_PRINTERS");
}

}  // namespace print_layout_test
