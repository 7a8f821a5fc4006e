// The two-digit year window: the setting's syntax and the expansion of years.
#include <gtest/gtest.h>
#include <vector>
#include "config.h"
#include "yywindow.h"

namespace yywindow_test {

namespace {

const char16_t* setting = nullptr;
const char16_t* parameters(const char16_t* name) {
    return std::u16string(name) == u"YY_WINDOW" ? setting : nullptr;
}

struct window_case {
    const char16_t* value;
    int32_t year;                 // the current year
    std::vector<int32_t> asked;   // two-digit years
    std::vector<int32_t> expect;  // their expansions
};

std::vector<int32_t> expand(const window_case& c) {
    config_value_hook = parameters;
    setting = c.value;
    yy_window_fixed_year = c.year;
    testing::internal::CaptureStderr();
    yy_window_parse();
    testing::internal::GetCapturedStderr();
    std::vector<int32_t> got;
    for (int32_t y : c.asked) got.push_back(yy_window_year(y));
    config_value_hook = nullptr;
    yy_window_fixed_year = 0;
    return got;
}

TEST(YearWindow, ExpandsByTheSettingOrTheLocaleMaximum) {
    const window_case cases[] = {
        {nullptr, 2018, {49, 50}, {2049, 1950}},
        {u"1950", 2018, {0, 49, 50, 99}, {2000, 2049, 1950, 1999}},
        {u"1950,2020", 2018, {21, 20, 50}, {0, 2020, 1950}},
        {u"-50", 2018, {67, 68}, {2067, 1968}},
        {u"-50", 2019, {68, 69}, {2068, 1969}},
        {u"1990,1980", 2018, {85, 0, 99}, {0, 0, 0}},
        {u"950", 2018, {0, 49, 99}, {0, 0, 0}},
        {u"1950x", 2018, {49, 50}, {2049, 1950}},
        {u"1950,", 2018, {49, 50}, {2049, 1950}},
        {u" 1950 , 2020 ", 2018, {20, 21}, {2020, 0}},
        {u"1950,-10", 2018, {8, 9, 50}, {2008, 0, 1950}},
    };
    for (const window_case& c : cases)
        EXPECT_EQ(expand(c), c.expect) << (c.value ? std::u16string(c.value).size() : 0);
}

TEST(YearWindow, InvalidSettingsAreReportedAndIgnored) {
    for (const char16_t* bad : {u"1950,2050", u"1950 2020", u"12345", u"19a50", u"1950,20200", u","}) {
        config_value_hook = parameters;
        setting = bad;
        yy_window_fixed_year = 2018;
        testing::internal::CaptureStderr();
        yy_window_parse();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Invalid YY_WINDOW entry"), std::string::npos);
        EXPECT_EQ(yy_window_year(49), 2049);  // the locale's rule again
        EXPECT_EQ(yy_window_year(50), 1950);
        config_value_hook = nullptr;
        yy_window_fixed_year = 0;
    }
}

}  // namespace

}  // namespace yywindow_test
