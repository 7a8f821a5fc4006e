// Links in window text: prefixes tried in table order, link characters, the
// link under a point with its window columns, opening, and "URLHighlight".
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../session/url_links.h"

namespace url_links_test {

namespace {

std::vector<uint32_t> text(const std::u32string& s) { return std::vector<uint32_t>(s.begin(), s.end()); }

TEST(UrlLinks, TheSpanUnderAColumn) {
    struct row {
        std::u32string line;
        size_t column;
        size_t start, length;  // length 0: no link
    } rows[] = {
        {U"see www.example.com, then", 6, 4, 16},        // the comma is a link character
        {U"see www.example.com, then", 21, 0, 0},        // past the blank
        {U"xhttp://a.b and www.c.d", 2, 0, 0},           // a letter before: http:// not accepted...
        {U"xhttp://a.b and www.c.d", 17, 16, 7},          // ...the next prefix is
        {U"www.a.b http://c.d", 2, 0, 0},                // http:// is found first: the www. link is not
        {U"www.a.b http://c.d", 9, 8, 10},
        {U"mailto:me@x.org!", 3, 0, 16},
        {U"https://h/p?q=1#f (x)", 0, 0, 17},
        {U"", 0, 0, 0},
        {U"text a@b.c only", 7, 0, 0},                   // no prefix: never a link under the mouse
        {U"  http://x", 1, 0, 0},                         // left of every link
    };
    for (const row& r : rows) {
        std::vector<uint32_t> t = text(r.line);
        size_t start = 99;
        size_t n = url_span_at(t.data(), t.size(), r.column, &start);
        EXPECT_EQ(n, r.length) << std::string(r.line.begin(), r.line.end()) << " @" << r.column;
        if (r.length) {
            EXPECT_EQ(start, r.start);
        }
    }
}

std::vector<std::vector<uint32_t>> lines;
bool line_of(void*, int64_t i, const uint32_t** t, size_t* n) {
    if (i < 0 || i >= int64_t(lines.size())) return false;
    *t = lines[size_t(i)].data();
    *n = lines[size_t(i)].size();
    return true;
}

TEST(UrlLinks, TheLinkUnderAPointFillsTheBufferUpTo255Characters) {
    std::u32string long_link = U"http://" + std::u32string(248, U'a');  // 255
    lines = {text(U"no link here"), text(U"go to www.x.org now"), text(long_link), text(long_link + U"b")};
    link_view v{8, 16, 2, 0, 3, line_of, nullptr};
    int a = 0, b = 0;
    // row 1, window column 9: text column 9 - 3 + 2 = 8, inside "www.x.org" (6..15)
    EXPECT_EQ(link_at_point(v, 9 * 8 + 3, 16 + 5, &a, &b), 9u);
    EXPECT_EQ(std::u16string(link_buffer), u"www.x.org");
    EXPECT_EQ(a, 6 - 2 + 3);
    EXPECT_EQ(b, 15 - 2 + 3);
    EXPECT_EQ(link_at_point(v, 9 * 8, 5, &a, &b), 0u);        // a line without a link
    EXPECT_EQ(link_at_point(v, 9 * 8, 16 * 7, &a, &b), 0u);   // past the last line
    EXPECT_EQ(link_at_point(v, 8 * 8, 32, &a, &b), 255u);     // exactly 255: copied
    EXPECT_EQ(link_buffer[255], 0);
    EXPECT_EQ(link_at_point(v, 8 * 8, 48, &a, &b), 0u);       // 256: none
}

std::u16string shell_got, mail_got;
int fake_shell(const char16_t* t) { return shell_got = t, 0; }
void fake_mail(const char16_t* t, const char16_t*) { mail_got = t; }

TEST(UrlLinks, OpeningSendsWebLinksToTheShellAndMailToTheHandler) {
    auto old = url_shell_open;
    url_shell_open = fake_shell;
    struct row {
        const char16_t* text;
        bool with_handler;
        const char16_t* shell;
        const char16_t* mail;
    } rows[] = {
        {u"www.x.org", true, u"www.x.org", u""},
        {u"https://x", true, u"https://x", u""},
        {u"a@b.c", true, u"", u"a@b.c"},
        {u"mailto:a@b.c", false, u"mailto:a@b.c", u""},
        {u"ftp://x", true, u"", u""},
    };
    for (const row& r : rows) {
        shell_got.clear();
        mail_got.clear();
        url_open(r.text, r.with_handler ? fake_mail : nullptr);
        EXPECT_EQ(shell_got, r.shell);
        EXPECT_EQ(mail_got, r.mail);
    }
    url_shell_open = old;
}

TEST(UrlLinks, HighlightSettingIsReadOnce) {
    struct row {
        const char* value;
        int expected;
    } rows[] = {{nullptr, 1}, {"", 1}, {"0", 0}, {"2", 2}, {"off", 0}};
    for (const row& r : rows) {
        if (r.value) setenv("URLHighlight", r.value, 1);
        else unsetenv("URLHighlight");
        url_highlight_set(-1);
        EXPECT_EQ(url_highlight_setting(), r.expected) << (r.value ? r.value : "(none)");
    }
    setenv("URLHighlight", "0", 1);
    url_highlight_set(5);
    EXPECT_EQ(url_highlight_setting(), 5);  // kept: not read again
    unsetenv("URLHighlight");
    url_highlight_set(-1);
}

}  // namespace

}  // namespace url_links_test
