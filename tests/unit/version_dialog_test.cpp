// The version-list editor as a form view: its Add choice by target kind and
// the identifiers listed, and rows edited, added and deleted, kept only on OK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../platform/dialogs/form_view.h"
#include "../../session/version_dialog.h"
#include "window_test_support.h"

namespace version_dialog_test {

namespace {

using rows_t = std::vector<version_text_row>;
using pairs_t = std::vector<std::pair<std::u16string, std::u16string>>;

pairs_t pairs(const rows_t& rows) {
    pairs_t out;
    for (const version_text_row& r : rows) out.push_back({r.id, r.value});
    return out;
}

struct VersionDialog : ::testing::Test {
    void SetUp() override {
        platform_windows_reset();
        form_view_script_reset();
        form_view_set_reader(nullptr);
    }
    void TearDown() override {
        form_view_script_reset();
        platform_windows_reset();
    }
};

}  // namespace

TEST_F(VersionDialog, AddItemsByKindAndThoseAlreadyListed) {
    EXPECT_EQ(version_add_items(2).size(), 8u);
    EXPECT_EQ(version_add_items(2)[0], u"AssemblyCompanyAttribute");
    std::vector<std::u16string> file = version_add_items(3);
    ASSERT_EQ(file.size(), 11u);
    EXPECT_EQ(file[3], u"FileVersion");
    rows_t rows{{u"Comments", u"x"}};
    EXPECT_FALSE(version_add_item_free(u"Comments", rows));
    EXPECT_TRUE(version_add_item_free(u"CompanyName", rows));
    rows_t file4{{u"File", u"1.2"}};   // a beginning matches over the shorter length
    EXPECT_FALSE(version_add_item_free(u"FileVersion", file4));
    EXPECT_FALSE(version_add_item_free(u"FileDescription", file4));
    rows_t empty{{u"", u""}};
    for (const std::u16string& item : file) EXPECT_FALSE(version_add_item_free(item, empty)) << int(item.size());
}

TEST_F(VersionDialog, RowsAreEditedAndKeptOnlyOnOK) {
    rows_t rows{{u"FileVersion", u"1.0"}, {u"CompanyName", u"Old"}};
    // the first value has the focus: type a new one, Enter (OK)
    form_view_script(u"2.5\r");
    EXPECT_EQ(version_dialog_edit(0, 3, &rows), 1);
    EXPECT_EQ(pairs(rows), (pairs_t{{u"FileVersion", u"2.5"}, {u"CompanyName", u"Old"}}));
    // changed and a row deleted, then cancelled: the list stays
    rows_t before = rows;
    form_view_script(u"9\t\t\t\t\t \x1b");   // type, Tab to Delete row and press it, then Escape
    EXPECT_EQ(version_dialog_edit(0, 3, &rows), 0);
    EXPECT_EQ(pairs(rows), pairs(before));
    const auto& shown = form_view_last_lines();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], u"== Version Information ==");
    for (const std::u16string& line : shown) EXPECT_EQ(line.find(u"Old"), std::u16string::npos);   // it was deleted
}

TEST_F(VersionDialog, AddPutsTheChosenIdentifierAfterTheRow) {
    rows_t rows{{u"Comments", u"c"}};
    // from the value: Tab to the Add choice (its first free item is CompanyName), Tab to Add, press it;
    // the new row's value has the focus: type, Enter (OK)
    form_view_script(u"\t\t x\r");
    EXPECT_EQ(version_dialog_edit(0, 3, &rows), 1);
    EXPECT_EQ(pairs(rows), (pairs_t{{u"Comments", u"c"}, {u"CompanyName", u"x"}}));
    rows_t other{{u"", u""}};   // an empty identifier takes every item: only Other is left
    form_view_script(u"\t\t \r");
    EXPECT_EQ(version_dialog_edit(0, 3, &other), 1);
    EXPECT_EQ(pairs(other), (pairs_t{{u"", u""}, {u"Other", u""}}));
}

}  // namespace version_dialog_test
