// Numeric and date fields of the screen manager: numbers written and read
// in each number class, and day numbers shown and read through the date
// pictures of a format file.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "config.h"
#include "sm_date.h"
#include "sm_format.h"
#include "sm_number.h"
#include "yywindow.h"
#include "temp_root.h"

namespace sm_fields_test {

namespace {

std::u32string written(double v, int dec, int type) {
    char32_t out[512];
    int n = sm_write_number(v, dec, type, out);
    return std::u32string(out, size_t(n));
}

TEST(ScreenFields, NumbersAreWrittenInTheirClassHalfUp) {
    struct write_case {
        double v;
        int dec, type;
        std::u32string text;
    };
    const write_case cases[] = {
        {1234567.891, 2, 52, U"1234567.89"},
        {1234567.891, 2, 62, U"1,234,567.89"},
        {-1234.5, 1, 81, U"-1.234,5"},
        {7, 2, 72, U"7,00"},
        {0.125, 2, 52, U"0.13"},   // half up, not to even
        {-0.5, 0, 5, U"-1"},       // half up on the magnitude, sign kept
        {0.05, 3, 53, U"0.050"},
        {123, 0, 6, U"123"},       // three digits take no separator
        {1000, 0, 8, U"1.000"},
    };
    for (const write_case& c : cases) {
        EXPECT_EQ(written(c.v, c.dec, c.type), c.text) << c.v << " " << c.type;
        EXPECT_EQ(sm_number_width(c.v, c.dec, c.type), int(c.text.size())) << c.v << " " << c.type;
    }
}

TEST(ScreenFields, TypedNumbersAreReadByTheirClass) {
    struct read_case {
        std::u32string text;
        int type;
        bool ok;
        double v;
        int int_digits, frac_digits;
    };
    const read_case cases[] = {
        {U"1,234.5", 62, true, 1234.5, 4, 1},
        {U"1.234,5", 82, true, 1234.5, 4, 1},
        {U"  -0.25 ", 52, true, -0.25, 1, 2},
        {U"¯3", 5, true, -3, 1, 0},
        {U"3,5", 7, true, 3.5, 1, 1},
        {U"3.5", 7, false, 0, 0, 0},     // the point of class 7 is the comma
        {U"1,234", 5, false, 0, 0, 0},   // class 5 has no separator
        {U"12a", 52, false, 0, 0, 0},
        {U"-", 5, false, 0, 0, 0},
        {U"   ", 5, false, 0, 0, 0},
        {U"1.2.3", 52, false, 0, 0, 0},
        {U"- 3", 5, false, 0, 0, 0},
    };
    for (const read_case& c : cases) {
        double v = 0;
        int id = 0, fd = 0;
        bool ok = sm_read_number(c.text.data(), int(c.text.size()), c.type, &v, &id, &fd);
        ASSERT_EQ(ok, c.ok) << c.type;
        if (!ok) continue;
        EXPECT_DOUBLE_EQ(v, c.v);
        EXPECT_EQ(id, c.int_digits);
        EXPECT_EQ(fd, c.frac_digits);
    }
}

TEST(ScreenFields, DayNumbersCountFromTheFirstOfJanuary1900) {
    struct day_case {
        int64_t n;
        int32_t y, m, d;
    };
    const day_case cases[] = {
        {1, 1900, 1, 1}, {59, 1900, 2, 28}, {60, 1900, 3, 1},  // 1900 is no leap year
        {36584, 2000, 2, 29}, {45730, 2025, 3, 15}, {SM_LAST_DAY, 9999, 12, 31},
    };
    for (const day_case& c : cases) {
        int32_t y, m, d;
        sm_day_to_date(c.n, &y, &m, &d);
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.n;
        EXPECT_EQ(sm_date_to_day(c.y, c.m, c.d), c.n);
    }
}

// A format file of three date pictures in a temporary folder (the text
// after the colon is the picture, leading blanks and all).
struct ScreenDateFields : ::testing::Test {
    static inline std::string path;
    static const char16_t* parameters(const char16_t* name) {
        static std::u16string value;
        if (std::u16string(name) != u"APLF") return nullptr;
        value.assign(path.begin(), path.end());
        return value.c_str();
    }
    void SetUp() override {
        std::string dir_path = test_support::make_temp_folder("smfields");
        char* dir = dir_path.data();
        ASSERT_FALSE(dir_path.empty());
        path = std::string(dir) + "/dates.TFT";
        FILE* f = fopen(path.c_str(), "w");
        fputs("D : Sun Mon Tue Wed Thu Fri Sat\n"
              "M : January February March April May June\n"
              "M : July August September October November December\n"
              "F0 =no date:DD/MM/YYYY\n"
              "F1 :DAY DD MON YYYY\n"
              "F2 :D* MON* YYYY\n", f);
        fclose(f);
        config_value_hook = parameters;
        format_table_forget();
        yy_window_fixed_year = 2026;
        yy_window_parse();
    }
    void TearDown() override {
        unlink(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
        config_value_hook = nullptr;
        format_table_forget();
        yy_window_fixed_year = 0;
        yy_window_parse();
    }
};

TEST_F(ScreenDateFields, DatesAreShownByTheirPicture) {
    ASSERT_EQ(format_load_error(), 0);
    struct show_case {
        int64_t n;
        int type;
        std::u32string text;
    };
    const show_case cases[] = {
        {45730, 90, U"15/03/2025"},
        {45730, 91, U"Sat 15 Mar 2025"},
        {45733, 92, U"18 March 2025"},
        {45725, 92, U"10 March 2025"},
        {0, 90, U"no date"},           // the alternative text
        {0, 91, U"DAY DD MON YYYY"},   // without one, the picture itself
    };
    for (const show_case& c : cases) {
        char32_t out[SM_DATE_TEXT_MAX];
        int n = sm_format_date(c.n, c.type, out);
        EXPECT_EQ(std::u32string(out, size_t(n)), c.text) << c.n << " " << c.type;
    }
}

TEST_F(ScreenDateFields, TypedDatesAreReadBackToDayNumbers) {
    struct read_case {
        std::u32string text;
        int type;
        int64_t n;  // 0: does not read
    };
    const read_case cases[] = {
        {U"15/03/2025", 90, 45730},
        {U"15/03/25  ", 90, 45730},        // two digits through the year window
        {U"5/3/2025", 90, 45720},          // one digit before the picture's next character
        {U"31/02/2025", 90, 0},
        {U"15/13/2025", 90, 0},
        {U"15/03/1899", 90, 0},            // before the first day
        {U"15-03-2025", 90, 0},
        {U"Sat 15 Mar 2025", 91, 45730},
        {U"sat 15 mar 2025", 91, 45730},   // names without regard to case
        {U"Fri 15 Mar 2025", 91, 0},       // the wrong weekday
        {U"15 march 2025", 92, 45730},
        {U"15 Marc 2025", 92, 0},
    };
    for (const read_case& c : cases) {
        int64_t n = 0;
        bool ok = sm_read_date(c.text.data(), int(c.text.size()), c.type, &n);
        EXPECT_EQ(ok ? n : 0, c.n) << c.type << " " << std::string(c.text.begin(), c.text.end());
    }
}

}  // namespace

}  // namespace sm_fields_test
