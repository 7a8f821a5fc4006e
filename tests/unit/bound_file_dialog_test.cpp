// The session's bound-file dialog: the kept version list is edited in a form
// view, kept in the workspace on OK (so the next bound file's version
// resource is made from it) and left as it was on Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../platform/dialogs/form_view.h"
#include "../../session/session_commands.h"
#include "bound.h"
#include "test_support.h"
#include "version_resource.h"
#include "window_test_support.h"

namespace bound_file_dialog_test {

namespace {

pocket* version_matrix(std::initializer_list<std::u32string> texts) {
    pocket* p = pocket_alloc(ET_NESTED, 2, texts.size());
    p->w[0] = texts.size() / 2, p->w[1] = 2;
    word* d = static_cast<word*>(pocket_data(p));
    for (const std::u32string& t : texts) *d++ = as_word(test_support::chars(t));
    return p;
}

std::u32string text_of(pocket* t) {
    std::u32string s;
    uint64_t n = pocket_element_count(t);
    for (uint64_t k = 0; k < n; k++)
        s += pocket_type(t) == ET_WCHAR32   ? char32_t(static_cast<const uint32_t*>(pocket_data(t))[k])
             : pocket_type(t) == ET_WCHAR16 ? char32_t(static_cast<const uint16_t*>(pocket_data(t))[k])
                                            : char32_t(static_cast<const uint8_t*>(pocket_data(t))[k]);
    return s;
}

// The kept list's texts, row by row, as "id=value".
std::vector<std::u32string> kept() {
    std::vector<std::u32string> out;
    pocket* list = bind_version_list();
    if (!list) return out;
    const word* items = static_cast<const word*>(pocket_data(list));
    for (uint64_t i = 0; i < list->w[0]; i++)
        out.push_back(text_of(as_pocket(items[2 * i])) + U"=" +
                      text_of(as_pocket(items[2 * i + 1])));
    return out;
}

struct BoundFileDialog : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        form_view_script_reset();
        form_view_set_reader(nullptr);
    }
    void TearDown() override {
        bind_version_list_set(nullptr);
        form_view_script_reset();
        platform_windows_reset();
    }
};

}  // namespace

TEST_F(BoundFileDialog, TheKeptVersionListIsEditedAndKeptOnlyOnOK) {
    bind_version_list_set(version_matrix({U"FileVersion", U"1.0", U"CompanyName", U"A\U0001F600"}));
    // each row: the keys typed, the list kept after them
    struct row {
        const char16_t* keys;
        std::vector<std::u32string> after;
    } rows[] = {
        {u"2.5\r", {U"FileVersion=2.5", U"CompanyName=A\U0001F600"}},   // OK
        {u"9\x1b", {U"FileVersion=2.5", U"CompanyName=A\U0001F600"}},   // Cancel
    };
    for (const row& r : rows) {
        form_view_script(r.keys);
        session_command(16666);
        EXPECT_EQ(kept(), r.after);
    }
    // the bound file's version resource is made from the kept list
    static uint8_t bytes[VERSION_RESOURCE_BYTES];
    EXPECT_GT(bind_version_resource(bytes), 0u);
}

}  // namespace bound_file_dialog_test
