// Rendering stored code back to text: the token bytes are only read, so a
// rendering that stops part way (an error, an interrupt) or runs twice never
// changes the function it shows.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "fnbody.h"
#include "heap.h"
#include "linerender.h"
#include "names.h"
#include "quadavu.h"
#include "root.h"
#include "tokens.h"
#include "test_support.h"

namespace linerender_test {

namespace {

void fresh() {
    release_slot(&name_table_register);
    test_support::fresh_workspace();
    token_register = 0;
}

std::vector<uint8_t> body_image(pocket* record) {
    pocket* body = record_body(record);
    uint64_t end = body_line_last(body, body_line_count(body) - 1) + 1;
    const uint8_t* b = body_bytes(body);
    return std::vector<uint8_t>(b, b + end);
}

std::u32string render_all(pocket* record) {
    render_text t = {nullptr, 0, 0};
    int level = 0;
    for (unsigned i = 0; i < body_line_count(record_body(record)); i++) {
        body_line_render(&t, record, i, &level);
        rt_put(&t, U'\n');
    }
    std::u32string s(t.c, t.len);
    free(t.c);
    return s;
}

// Every kind of token that takes more than one byte: names, constants,
// strings, comments, system names, keywords, dfn braces and guards, labels.
TEST(LineRender, StreamIsOnlyRead) {
    fresh();
    pocket* f = test_support::fix({U"r←f y;i", U":If y≡'it''s' ⍝ a remark", U"L: r←1 2 3.5 ¯4E21",
                                       U":For i :In ⍳⎕IO+2", U"r←{⍺←0 ⋄ ⍵>0:⍺+⍵ ⋄ 0::⍬}/y", U":EndFor",
                                       U":Else", U"r←⎕NC'y' ⋄ →L", U":EndIf"},
                                      U"f");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> before = body_image(f);
    std::u32string first = render_all(f);
    EXPECT_EQ(body_image(f), before);
    EXPECT_EQ(render_all(f), first);
    EXPECT_EQ(body_image(f), before);
    // the text reads back as typed, indented by depth
    EXPECT_NE(first.find(U"\n :If y≡'it''s' ⍝ a remark\n"), std::u32string::npos);
    EXPECT_NE(first.find(U"\n     :For i :In ⍳⎕IO+2\n         r←{"), std::u32string::npos);
    EXPECT_NE(first.find(U"\n :Else\n     r←⎕NC'y' ⋄ →L\n :EndIf\n"), std::u32string::npos);
    test_support::release(f);
}

}  // namespace

TEST(LineRender, PrimitiveGlyphList) {
    fresh();
    primitive_glyph_list();
    pocket* r = as_pocket(Rslt.pocket);
    ASSERT_EQ(pocket_type(r), ET_INT16);
    ASSERT_EQ(pocket_rank(r), 1u);
    std::u16string got;
    const int16_t* v = static_cast<const int16_t*>(pocket_data(r));
    for (uint64_t i = 0; i < pocket_element_count(r); i++) got += char16_t(uint16_t(v[i]));
    // codes 0-25, then a sample of the later ones, in code order; codes
    // without a glyph (13, 26, 27, 76, 80, 81, 86-88, 90-93, 95, 104, 105)
    // leave no entry
    EXPECT_EQ(got.size(), 112u - 16u);
    EXPECT_EQ(got.substr(0, 13), u"01+-×÷⌈⌊*⍟|!○");
    EXPECT_EQ(got.substr(13, 12), u"~∨∧⍱⍲<≤=≥>≠ ");
    EXPECT_EQ(got.substr(got.size() - 16), u"⌸ ()[];⍝⋄::⍬{}∇:");
    release_register(Rslt);
}

// An unreadable byte and the bytes of an old-style comment are ⎕AV
// positions, shown as the characters the mapping gives them.
TEST(LineRender, StoredBytesReadThroughTheAvMapping) {
    fresh();
    // line start; byte 10 unreadable; comment of the one byte 14
    const uint8_t line[] = {TK_EOL, 10, TK_ERR_MORVANE, 14, 2, TK_LAMP_MORVANE};
    render_text t = {nullptr, 0, 0};
    render_token_line(&t, line, nullptr, 0, sizeof line - 1, ~uint64_t(0), false);
    std::u32string s(t.c, t.len);
    free(t.c);
    EXPECT_EQ(s, std::u32string(1, char32_t(avu_default_table[10])) + U"⍝" + char32_t(avu_default_table[14]));
    EXPECT_EQ(avu_stack_top(), nullptr);  // the table pushed for the render is gone
}

}  // namespace linerender_test
