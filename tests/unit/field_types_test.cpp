// Field types in the layer's fixed English locale: text to value, value to
// text, keystroke rules, and keys and pastes checked against an edit window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../../gui/field_types.h"
#include "../../platform/clipboard/clipboard.h"
#include "../../platform/nls/nls.h"
#include "../../platform/windows/controls.h"

namespace field_types_test {

namespace {

// A negative decimals leaves the number of decimals unfixed, so the tests pass -1 unless the count
// itself is under test.
field_state state(int type, int decimals = -1, int focused = 0) {
    field_state s;
    s.type = type, s.decimals = decimals, s.focused = focused;
    return s;
}

// The value of a text (NAN when invalid).
double value_of(int type, const std::u16string& text, int decimals = -1) {
    // Only the answer 1 counts as valid here. The answer 2, an allowed empty text, would also come
    // out as NAN, so the empty case has its own test.
    field_state s = state(type, decimals);
    return field_validate_text(text, &s) == 1 ? s.value : NAN;
}

std::u16string text_of(int type, double v, int decimals = -1, int focused = 0) {
    field_state s = state(type, decimals, focused);
    s.value = v;
    std::u16string out;
    return field_format_value(s, &out) ? out : u"<none>";
}

TEST(Nls, FixedTableAnswersTextsNumbersAndSizes) {
    char16_t b[40];
    // The count includes the terminator: ten characters of picture and one NUL make 11.
    ASSERT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, b, 40), 11);
    EXPECT_EQ(std::u16string(b), u"dd/MM/yyyy");
    // A null buffer of size 0 asks for the size needed and writes nothing: 17 characters and the
    // terminator.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLONGDATE, nullptr, 0), 18);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLONGDATE, b, 5), 0);   // too small
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, b, 40);
    EXPECT_EQ(std::u16string(b), u"Monday");
    // The month name constants run in sequence, so January's plus 11 is December's.
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVMONTHNAME1 + 11, b, 40);
    EXPECT_EQ(std::u16string(b), u"Dec");
    uint32_t n = 0;
    // With LOCALE_RETURN_NUMBER the answer is a binary 32-bit number, not digits. The size is
    // still counted in char16_t units, so the four bytes of n are passed, and reported, as 2.
    ASSERT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICURRDIGITS | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<char16_t*>(&n), 2), 2);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x7777, b, 40), 0);
    const field_locale& l = field_locale_now();
    EXPECT_EQ(l.year_digits, 4);
    EXPECT_EQ(l.am, u"AM");
    // Form 0 puts a negative amount in parentheses with the currency sign inside, which is why -5
    // is written as ($5.00) in ValuesToTexts.
    EXPECT_EQ(l.neg_currency, 0);
}

TEST(Nls, DatesAndTimesAreWrittenByTheirPictures) {
    // The fields are year, month, weekday, day, hour, minute, second and milliseconds. The weekday
    // 0 would mean Sunday, so the name Tuesday expected below can only come from the date.
    SYSTEMTIME t{2024, 3, 0, 5, 13, 7, 9, 0};   // a Tuesday, whatever the record's weekday says
    SYSTEMTIME midnight{1999, 12, 0, 31, 0, 30, 0, 0};
    // A null picture selects the locale's own, short or long by the flags.
    auto date = [](const SYSTEMTIME& st, uint32_t flags, const char16_t* picture) {
        char16_t b[64];
        return GetDateFormatW(LOCALE_USER_DEFAULT, flags, &st, picture, b, 64) ? std::u16string(b) : u"<none>";
    };
    auto time = [](const SYSTEMTIME& st, const char16_t* picture) {
        char16_t b[64];
        return GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, picture, b, 64) ? std::u16string(b) : u"<none>";
    };
    EXPECT_EQ(date(t, 0, nullptr), u"05/03/2024");
    EXPECT_EQ(date(t, DATE_LONGDATE, nullptr), u"Tuesday, 5 March 2024");
    // Besides plain pictures these cover quoting: a doubled quote inside quoted text gives one
    // quote, and a quote left open at the end adds nothing. Time letters are copied as they stand
    // in a date picture.
    const struct {
        const char16_t *picture, *want;
    } pictures[] = {
        {u"d/M/yy", u"5/3/24"},     {u"ddd d MMM yyyy", u"Tue 5 Mar 2024"}, {u"y", u"24"},
        {u"'d''s' dd", u"d's 05"},  {u"hh:mm", u"hh:mm"},                   {u"dd'", u"05"},
    };
    for (const auto& p : pictures) EXPECT_EQ(date(t, 0, p.picture), p.want);
    EXPECT_EQ(time(t, nullptr), u"01:07:09 PM");
    // A single H gives the 24-hour clock without a leading zero, a single t only the first letter
    // of the AM/PM mark, and quoted text is copied without its quotes.
    EXPECT_EQ(time(t, u"H:mm t 'at' s"), u"13:07 P at 9");
    EXPECT_EQ(time(midnight, u"h:mm tt"), u"12:30 AM");   // the first hour of a 12-hour clock is 12
    EXPECT_EQ(time(t, u"dd/MM"), u"dd/MM");               // date letters stand as they are
    char16_t both[64];
    // This call takes date and time letters in one picture, so case matters: MMM is the month's
    // name and mm the minutes.
    ASSERT_GT(nls_date_time_format(&t, u"dd MMM HH:mm", both, 64), 0);
    EXPECT_EQ(std::u16string(both), u"05 Mar 13:07");
    // bad dates and times, sizes
    SYSTEMTIME leap{2023, 2, 0, 29, 0, 0, 0, 0}, late{2024, 1, 0, 1, 24, 0, 0, 0};
    char16_t b[64];
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &leap, nullptr, b, 64), 0);
    // The same day and month become valid once the year is a leap year, so the refusal above was
    // about the calendar and not a fixed range of days.
    leap.wYear = 2024;
    EXPECT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &leap, nullptr, b, 64), 0);
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &late, nullptr, b, 64), 0);
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &t, nullptr, nullptr, 0), 11);   // with the terminator
    // Ten units hold the ten characters of 05/03/2024 but not the terminator, so the call fails.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &t, nullptr, b, 10), 0);
}

TEST(FieldTypes, TextsToValues) {
    struct row {
        int type;
        const char16_t* text;
        double value;   // NAN: invalid
        int decimals;
    };
    // Dates count days with 1 January 1900 as 1, and 1900 is no leap year: 1 March is 31 + 28 + 1
    // = 60. Times count seconds from midnight, so 10:30 PM is 22.5 * 3600 = 81000. A sign or a
    // currency sign with no digits reads as 0, while a trailing minus and parentheses are taken
    // for currency only.
    const row rows[] = {
        {FT_NUMERIC, u"12.5", 12.5, -1},          {FT_NUMERIC, u"-3", -3, -1},
        {FT_NUMERIC, u"\u00AF3", -3, -1},         {FT_NUMERIC, u"3-", NAN, -1},
        {FT_NUMERIC, u"1.2.3", NAN, -1},          {FT_NUMERIC, u"1.5", NAN, 0},
        {FT_NUMERIC, u"1 2", NAN, -1},            {FT_NUMERIC, u"-", 0, -1},
        {FT_LONGNUMERIC, u"1,234,567.5", 1234567.5, 1}, {FT_LONGNUMERIC, u"1.5,0", NAN, -1},
        {FT_CURRENCY, u"($5.00)", -5, -1},        {FT_CURRENCY, u"$12.34", 12.34, -1},
        {FT_CURRENCY, u"12-", -12, -1},           {FT_CURRENCY, u"$", 0, -1},
        {FT_CURRENCY, u"5$x", NAN, -1},           {FT_NUMERIC, u"($5)", NAN, -1},
        {FT_DATE, u"1/1/1900", 1, -1},            {FT_DATE, u"29/02/2020", 43889, -1},
        {FT_DATE, u"31/02/2020", NAN, -1},        {FT_DATE, u"1 Jan 1900", 1, -1},
        {FT_DATE, u"1-march-1900", 60, -1},       {FT_DATE, u"1/13/1900", NAN, -1},
        {FT_DATE, u"1/1", NAN, -1},               {FT_DATE, u"x1/1/1900", NAN, -1},
        {FT_TIME, u"10:30:00 PM", 81000, -1},     {FT_TIME, u"10:30:00 pm", 81000, -1},
        {FT_TIME, u"12:00:00 AM", 0, -1},         {FT_TIME, u"12:00:00 PM", 43200, -1},
        {FT_TIME, u"23:59:59", 86399, -1},        {FT_TIME, u"24:00:00", NAN, -1},
        {FT_TIME, u"10:30", NAN, -1},             {FT_TIME, u"10:30:00 XM", NAN, -1},
    };
    for (const row& r : rows) {
        double v = value_of(r.type, r.text, r.decimals);
        // NAN equals nothing, itself included, so invalid rows need a test of their own instead of
        // a comparison.
        if (std::isnan(r.value)) EXPECT_TRUE(std::isnan(v)) << std::string(r.text, r.text + 0) << r.type;
        else EXPECT_DOUBLE_EQ(v, r.value) << r.type;
    }
}

TEST(FieldTypes, EmptyTextIsValidOnlyWhenAllowed) {
    field_state s = state(FT_NUMERIC);
    // A value other than 0 is set first, so that the reset to 0 by the accepted empty text can be
    // seen.
    s.value = 9;
    EXPECT_EQ(field_validate_text(u"", &s), 0);
    s.valid_if_empty = 1;
    EXPECT_EQ(field_validate_text(u"", &s), 2);
    EXPECT_EQ(s.value, 0);
    field_state c = state(FT_CHAR);
    EXPECT_EQ(field_validate_text(u"anything", &c), 1);
}

TEST(FieldTypes, ValuesToTexts) {
    EXPECT_EQ(text_of(FT_NUMERIC, 0.1), u"0.1");
    EXPECT_EQ(text_of(FT_NUMERIC, 2.5, 2), u"2.50");
    EXPECT_EQ(text_of(FT_NUMERIC, -2.75, 0), u"-3");
    // Negative zero loses its sign in the text.
    EXPECT_EQ(text_of(FT_NUMERIC, -0.0), u"0");
    EXPECT_EQ(text_of(FT_LONGNUMERIC, 1234567.5, 1), u"1,234,567.5");
    EXPECT_EQ(text_of(FT_LONGNUMERIC, 1234567.5, 1, 1), u"1,234,567.5");
    EXPECT_EQ(text_of(FT_LONGNUMERIC, -123456), u"-123,456");
    EXPECT_EQ(text_of(FT_CURRENCY, -5), u"($5.00)");
    // Currency takes two decimals from the locale when none are given and, unlike FT_LONGNUMERIC,
    // writes no thousands separators.
    EXPECT_EQ(text_of(FT_CURRENCY, 1234.5), u"$1234.50");
    EXPECT_EQ(text_of(FT_DATE, 1), u"01/01/1900");
    EXPECT_EQ(text_of(FT_DATE, 43889), u"29/02/2020");
    EXPECT_EQ(text_of(FT_LONGDATE, 43889), u"Saturday, 29 February 2020");
    // With the focus a long date is shown in the short form, which can be typed and read back. The
    // round trip at the end of this test therefore asks for the focused text.
    EXPECT_EQ(text_of(FT_LONGDATE, 43889, -1, 1), u"29/02/2020");
    // This day lies some 547 years before 1900 and gets no text.
    EXPECT_EQ(text_of(FT_DATE, -200000), u"<none>");
    EXPECT_EQ(text_of(FT_TIME, 81000), u"10:30:00 PM");
    // A time field writes midnight's hour as 00, while the h picture of GetTimeFormatW writes 12.
    // Both 00:00:00 AM and 12:00:00 AM read back as 0.
    EXPECT_EQ(text_of(FT_TIME, 0), u"00:00:00 AM");
    EXPECT_EQ(text_of(FT_TIME, 43200), u"12:00:00 PM");
    EXPECT_EQ(text_of(FT_CHAR, 1), u"<none>");
    // what is shown reads back
    for (double v : {-5.0, 0.0, 19.99})
        EXPECT_DOUBLE_EQ(value_of(FT_CURRENCY, text_of(FT_CURRENCY, v)), v);
    for (double v : {0.0, 3599.0, 43200.0, 86399.0}) EXPECT_DOUBLE_EQ(value_of(FT_TIME, text_of(FT_TIME, v)), v);
    // 36525 is 1 January 2000: 100 * 365 days, 24 leap days and 1 for the starting day. The years
    // are written with four digits, so the century survives the round trip.
    for (double v : {1.0, 36525.0, 73000.0}) {
        EXPECT_DOUBLE_EQ(value_of(FT_DATE, text_of(FT_DATE, v)), v);
        EXPECT_DOUBLE_EQ(value_of(FT_LONGDATE, text_of(FT_LONGDATE, v, -1, 1)), v);
    }
}

TEST(FieldTypes, KeystrokeRules) {
    // Each row gives the text before the key, the caret's place in it, and whether the character
    // may go in there.
    struct row {
        int type, decimals;
        const char16_t* text;
        size_t caret;
        char16_t ch;
        bool accepted;
    };
    // A key is judged by what it would lead to. After "3" a 2 is refused, as no day is 32, and
    // after "3/1" a 3 is refused, as no month is 13. After "3/J" an a can still become a month's
    // name but an x cannot. Nothing goes in front of a leading minus or currency sign, and
    // backspace (8) passes even when the decimals are full.
    const row rows[] = {
        {FT_NUMERIC, 2, u"1.23", 4, u'4', false},  {FT_NUMERIC, 2, u"1.2", 3, u'3', true},
        {FT_NUMERIC, 0, u"1", 1, u'.', false},     {FT_NUMERIC, 2, u"1", 1, u'.', true},
        {FT_NUMERIC, 2, u"1.2", 1, u'.', false},   {FT_NUMERIC, -1, u"12", 0, u'-', true},
        {FT_NUMERIC, -1, u"-12", 0, u'-', false},  {FT_NUMERIC, -1, u"-12", 0, u'1', false},
        {FT_NUMERIC, -1, u"12", 1, u',', false},   {FT_LONGNUMERIC, -1, u"12", 1, u',', true},
        {FT_NUMERIC, -1, u"12", 2, u'x', false},   {FT_NUMERIC, 2, u"1.23", 4, 8, true},
        {FT_DATE, -1, u"", 0, u'0', false},        {FT_DATE, -1, u"", 0, u'3', true},
        {FT_DATE, -1, u"3", 1, u'2', false},       {FT_DATE, -1, u"3/", 2, u'0', false},
        {FT_DATE, -1, u"3/1", 3, u'2', true},      {FT_DATE, -1, u"3/1", 3, u'3', false},
        {FT_DATE, -1, u"3/", 2, u'J', true},       {FT_DATE, -1, u"3/J", 3, u'a', true},
        {FT_DATE, -1, u"3/J", 3, u'x', false},     {FT_DATE, -1, u"3", 1, u'a', false},
        {FT_DATE, -1, u"3/1/", 4, u'a', false},    {FT_DATE, -1, u"3/1/", 4, u'/', false},
        {FT_DATE, -1, u"3/1/202", 7, u'0', true},  {FT_DATE, -1, u"3/1/2020", 8, u'0', false},
        {FT_TIME, -1, u"2", 1, u'3', true},        {FT_TIME, -1, u"2", 1, u'4', false},
        {FT_TIME, -1, u"23:5", 4, u'9', true},     {FT_TIME, -1, u"23:5", 4, u'x', false},
        {FT_TIME, -1, u"10:30:00 ", 9, u'p', true}, {FT_TIME, -1, u"10:30:00 P", 10, u'M', true},
        {FT_TIME, -1, u"10:30:00 P", 10, u'X', false},
        {FT_CURRENCY, -1, u"", 0, u'-', true},     {FT_CURRENCY, -1, u"-", 1, u'-', false},
        {FT_CURRENCY, -1, u"5", 1, u'+', true},    {FT_CURRENCY, -1, u"", 0, u'(', true},
        {FT_CURRENCY, -1, u"(5", 2, u')', true},   {FT_CURRENCY, -1, u"(5", 0, u'(', false},
        {FT_CURRENCY, -1, u"5.00", 4, u'1', false}, {FT_CURRENCY, -1, u"", 0, u'$', true},
        {FT_CURRENCY, -1, u"5", 1, u'$', true},    {FT_CURRENCY, -1, u"$5", 0, u'.', false},
        {FT_CURRENCY, -1, u"$5", 0, u'1', false},  {FT_CURRENCY, -1, u"5", 1, u'x', false},
        {FT_CHAR, -1, u"", 0, u'x', true},
    };
    for (const row& r : rows)
        EXPECT_EQ(field_key_rule(r.type, r.decimals, 645, r.text, r.caret, r.ch), r.accepted)
            << "type " << r.type << " caret " << r.caret << " char " << char(r.ch);
}

// Keys typed into a real edit window go through the window's selection.
TEST(FieldTypes, KeysAndPastesAgainstAnEditWindow) {
    // The windows are cleared first and the EDIT class registered after that, since
    // CreateWindowExW needs the class to exist.
    platform_windows_reset();
    system_class_register(u"EDIT");
    HWND e = CreateWindowExW(0, u"EDIT", u"12.3", 0, 0, 0, 100, 20, 0, 0, 0, nullptr);
    ASSERT_NE(e, 0u);
    SendMessageW(e, EM_SETSEL, 4, 4);
    // The one decimal allowed is already there and nothing is selected, so another digit is
    // refused.
    EXPECT_FALSE(field_key_check(e, 0, u'4', FT_NUMERIC, 1, 645));
    SendMessageW(e, EM_SETSEL, 3, 4);   // the selected digit goes
    EXPECT_TRUE(field_key_check(e, 0, u'4', FT_NUMERIC, 1, 645));
    // The check removes the selected text itself but does not insert the character: the window
    // holds "12." and not "12.4".
    EXPECT_EQ(edit_get_text(e, true), u"12.");
    SendMessageW(e, EM_SETSEL, 0, 0);
    // The key code alone is enough here, with no character given: it counts as a minus, which is
    // allowed with the caret at the front.
    EXPECT_TRUE(field_key_check(e, 0x6D, 0, FT_NUMERIC, 1, 645));   // the pad's minus
    EXPECT_TRUE(field_paste_text_check(e, FT_NUMERIC, -1, 645, u"-9"));
    EXPECT_FALSE(field_paste_text_check(e, FT_NUMERIC, -1, 645, u"9x"));
    EXPECT_FALSE(field_paste_text_check(e, FT_NUMERIC, -1, 645, u"9\r"));
    // Digits alone are fine in a numeric field, so it is the length of this paste that is refused.
    EXPECT_FALSE(field_paste_text_check(e, FT_NUMERIC, -1, 645, std::u16string(1021, u'1')));
    EXPECT_TRUE(field_paste_text_check(e, FT_CHAR, -1, 645, u"any\rthing"));
    DestroyWindow(e);
}

void put_clipboard(HWND owner, const std::u16string& text) {
    // A failed assertion here leaves only this helper, not the test that called it.
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    // GHND gives movable memory filled with zeros. The extra unit therefore already holds the
    // terminator, which the copy below does not write.
    HGLOBAL h = GlobalAlloc(GHND, (text.size() + 1) * sizeof(char16_t));
    auto* p = static_cast<char16_t*>(GlobalLock(h));
    text.copy(p, text.size());
    GlobalUnlock(h);
    // Once it is set, the memory belongs to the clipboard, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, h);
    CloseClipboard();
}

TEST(FieldTypes, PasteTakesTheClipboardTextByTheKeystrokeRules) {
    platform_windows_reset();
    clipboard_reset();
    system_class_register(u"EDIT");
    HWND e = CreateWindowExW(0, u"EDIT", u"", 0, 0, 0, 100, 20, 0, 0, 0, nullptr);
    EXPECT_FALSE(field_paste_check(e, false, FT_DATE, -1, 645));   // nothing to paste
    put_clipboard(e, u"29/2/2020");
    // The text passes as if typed key by key: 2, 29, the separator, month 2, then four digits of
    // year.
    EXPECT_TRUE(field_paste_check(e, false, FT_DATE, -1, 645));
    put_clipboard(e, u"29/02/2020");   // a month typed with a leading 0 is refused key by key
    EXPECT_FALSE(field_paste_check(e, false, FT_DATE, -1, 645));
    put_clipboard(e, u"32/01/2020");
    EXPECT_FALSE(field_paste_check(e, false, FT_DATE, -1, 645));
    // The clipboard still holds 32/01/2020, refused just above, so only the flag makes the
    // difference.
    EXPECT_TRUE(field_paste_check(e, true, FT_DATE, -1, 645));    // a multi-line field takes any text
    DestroyWindow(e);
    // The clipboard outlives the window, so it is emptied for the tests that follow.
    clipboard_reset();
}

}  // namespace

}  // namespace field_types_test
