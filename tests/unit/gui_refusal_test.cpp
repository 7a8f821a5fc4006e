// The message a refused keyword carries: its prefix and the value's own characters,
// read in the value's character width, at most 256 of them.
#include <gtest/gtest.h>
#include <cstring>
#include <string>

#include "../../gui/gui_model.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_refusal_test {
namespace {

const char* const names[] = {"Left", "Right", nullptr};

pocket* chars(unsigned type, const std::u32string& s) {
    pocket* p = pocket_alloc(type, 1, s.size());
    for (size_t i = 0; i < s.size(); i++) {
        void* d = pocket_data(p);
        if (type == ET_WCHAR32) static_cast<char32_t*>(d)[i] = s[i];
        else if (type == ET_WCHAR16) static_cast<char16_t*>(d)[i] = char16_t(s[i]);
        else static_cast<uint8_t*>(d)[i] = uint8_t(s[i]);
    }
    return p;
}

struct GuiRefusal : window_test_support::gui_test {};

TEST_F(GuiRefusal, TheMessageShowsTheValueInAnyCharacterWidth) {
    const std::u32string long_name(300, U'\U0001F600');
    struct {
        unsigned type;
        std::u32string value;
        std::u16string shown;
    } cases[] = {
        {ET_CHAR8, U"Zzz", u"Zzz"},   // one byte a character: nothing read beyond the value
        {ET_WCHAR8, U"Zzz", u"Zzz"},
        {ET_WCHAR16, U"Z\u00e9z", u"Z\u00e9z"},
        {ET_WCHAR32, U"a\U0001F600b", u"a\U0001F600b"},   // beyond 16 bits: a surrogate pair, not cut
        {ET_WCHAR32, long_name, std::u16string(256, u'\0')},
    };
    std::u16string smiles;
    for (int i = 0; i < 256; i++) smiles += u"\U0001F600";
    cases[4].shown = smiles;
    for (const auto& c : cases) {
        pocket* v = chars(c.type, c.value);
        int index = -1;
        EXPECT_EQ(gui_keyword_check_any_case(as_word(v), names, &index, "Bad: "), int(ERR_DOMAIN));
        const char16_t* r = gui_value_refusal();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::u16string(r), u"Bad: " + c.shown) << c.type;
        release_word(as_word(v));
    }
}

}  // namespace
}  // namespace gui_refusal_test
