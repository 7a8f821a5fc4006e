// Field types of edit fields: the locale snapshot the rules read, text
// validation, value formatting, and the keystroke and paste checks.
#pragma once
#include <cstdint>
#include <string>

#include "../platform/windows/winapi.h"
#include "decquad.h"

enum field_type : int {
    FT_NONE = 0, FT_NUMERIC = 1, FT_LONGNUMERIC = 2, FT_DATE = 3, FT_LONGDATE = 4, FT_CURRENCY = 5,
    FT_PASSWORD = 6, FT_TIME = 7, FT_CHAR = 8, FT_COUNT = 10,
};
int field_type_of_name(const char16_t* name, size_t n);

struct field_locale {
    char16_t thousand, decimal, date_sep, time_sep;
    std::u16string currency, am, pm, short_date, long_date;
    int pos_currency, currency_digits, neg_currency, lead_zero, clock24, year_digits;
    std::u16string days[7], short_days[7], months[12], short_months[12];   // Monday first
    std::u16string up_months[12], up_short_months[12];
};
void field_locale_load();
const field_locale& field_locale_now();   // loaded on first use

struct field_state {
    int kind = 5;              // 5: a double; 12: a decimal (dec), read under ⎕FR 1287
    double value = 0;
    decQuad dec{0, 0x2208000000000000ull};
    int focused = 0;
    int decimals = -1;         // negative: as many as the representation holds
    int type = FT_NONE;
    int valid_if_empty = 0;
    int fr = 645;              // ⎕FR
};

// 0 invalid, 1 valid (value in the state), 2 empty and acceptable (value 0).
int field_validate_text(const std::u16string& text, field_state* st);
// The text of the state's value; false when the type shows none.
bool field_format_value(const field_state& st, std::u16string* out);
// The keystroke rule: whether ch may go in at caret of text (the text
// without the selection).
bool field_key_rule(int type, int decimals, int fr, const std::u16string& text, size_t caret, char16_t ch);
// The same for an edit window: the caret at the selection's start, the
// selection removed; the numeric pad's +, - and / keys stand for their characters.
bool field_key_check(HWND w, int vk, char16_t ch, int type, int decimals, int fr);
// Whether pasted text may go in: each character by the keystroke rule at the
// moving caret; a carriage return, or a result of 1025 characters or more, refuses it.
bool field_paste_text_check(HWND w, int type, int decimals, int fr, const std::u16string& pasted);
// Whether WM_PASTE may go ahead: the clipboard's text checked as above,
// any text accepted when any_text is set; no text on the clipboard refuses.
bool field_paste_check(HWND w, bool any_text, int type, int decimals, int fr);
// The window's text, with the selection removed when asked.
std::u16string edit_get_text(HWND w, bool without_selection);
