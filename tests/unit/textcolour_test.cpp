// JSON and XML colouring: codes by token kind, structure errors, comments,
// tags and their parts, and the failure forms.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "textcolour.h"

namespace textcolour_test {

namespace {

std::vector<int> json(const std::vector<std::u32string>& lines, bool* ok = nullptr) {
    std::vector<const char32_t*> p;
    std::vector<size_t> n;
    size_t total = 0;
    for (auto& l : lines) p.push_back(l.data()), n.push_back(l.size()), total += l.size();
    std::vector<uint8_t> out(total, 0);
    bool r = colour_json_text(p.data(), n.data(), lines.size(), out.data());
    if (ok) *ok = r;
    return std::vector<int>(out.begin(), out.end());
}

std::string xml(const std::vector<std::u32string>& lines) {
    std::vector<const char32_t*> p;
    std::vector<size_t> n;
    size_t total = 0;
    for (auto& l : lines) p.push_back(l.data()), n.push_back(l.size()), total += l.size();
    std::vector<uint8_t> out(total, 0);
    colour_xml_text(p.data(), n.data(), lines.size(), out.data());
    return std::string(out.begin(), out.end());
}

std::vector<int> codes(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> v;
    for (auto& r : runs) v.insert(v.end(), size_t(r.second), r.first);
    return v;
}

TEST(TextColour, JsonByTokenKindAndStructure) {
    // {"a":[1,true,null]}
    EXPECT_EQ(json({U"{\"a\":[1,true,null]}"}),
              codes({{63, 1}, {64, 4}, {63, 1}, {67, 1}, {63, 1}, {66, 4}, {63, 1}, {69, 4}, {63, 2}}));
    EXPECT_EQ(json({U"{\"a\" : \"x\\n\", \"b\":-1.5e3}"}),
              codes({{63, 1}, {64, 5}, {63, 1}, {65, 5}, {63, 2}, {64, 4}, {67, 6}, {63, 1}}));
    // stray commas and missing separators: every token but the blank is an error
    EXPECT_EQ(json({U"[1,,2]"}), codes({{70, 6}}));
    EXPECT_EQ(json({U"[1 2]"}), codes({{70, 2}, {63, 1}, {70, 2}}));
    // a second value at the top is an error; the first stays a number
    EXPECT_EQ(json({U"1 2"}), codes({{67, 1}, {63, 1}, {70, 1}}));
    // lines are joined without a line end
    EXPECT_EQ(json({U"[1,", U"2]"}), codes({{63, 1}, {67, 1}, {63, 1}, {67, 1}, {63, 1}}));
    EXPECT_EQ(json({U"{\"a\"}"}), codes({{70, 5}})) << "a key outside a member";
    EXPECT_EQ(json({U"[\"⍴\"]"}), codes({{63, 1}, {65, 3}, {63, 1}}));
}

TEST(TextColour, XmlCommentsTagsAndText) {
    EXPECT_EQ(xml({U"ab<!-- c -->de"}), "NNGGGGGGGGGGNN");
    // a tag: brackets 72 (H), names 73 (I), attribute names with "=" 72, strings 74 (J), blanks 76 (L)
    EXPECT_EQ(xml({U"<a x=\"1\">t</a>"}), "HILHHJJJHNHHIH");
    // a quoted string comes first; a number with an exponent only where no string closes
    EXPECT_EQ(xml({U"<n v=\"1e5\"/>"}), "HILHHJJJJJHH");
    EXPECT_EQ(xml({U"<n v=\"1e5/>"}), "HILHHKKKKHH");
    EXPECT_EQ(xml({U"plain"}), "NNNNN");
    // a tag that drives the inner pattern past its match limit: text colour everywhere
    std::u32string heavy = U"x<" + std::u32string(3000, U'<') + U"a>";
    EXPECT_EQ(xml({heavy}), std::string(heavy.size(), 'N'));
    std::u32string light = U"x<" + std::u32string(10, U'<') + U"a>";
    EXPECT_EQ(xml({light}), "N" + std::string(11, 'H') + "IH") << "the same shape within the limit is a tag";
}

}  // namespace

}  // namespace textcolour_test
