// The format phrase shared by dyadic ⍕ and ⎕FMT: the current phrase record,
// its symbols and decorators, and the field formatters that write one value
// into one field of a character result.
#pragma once
#include <cstdint>
#include "decquad.h"

// Qualifier flags of a phrase.
constexpr uint32_t FQ_B = 1u << 0;  // blank a zero value
constexpr uint32_t FQ_C = 1u << 1;  // thousands separators
constexpr uint32_t FQ_L = 1u << 2;  // left-justify
constexpr uint32_t FQ_Z = 1u << 3;  // zero-fill the integer part
constexpr uint32_t FQ_K = 1u << 4;  // scaling given
constexpr uint32_t FQ_O = 1u << 5;  // replacement texts given

// Decorators, in their order in the record.
enum format_decorator : int { FD_M = 0, FD_N, FD_P, FD_Q, FD_R, FD_S, FD_COUNT };

// Symbols, in their order in the table.
enum format_symbol : int { FS_DIGIT = 0, FS_ZDIGIT, FS_OVERFLOW, FS_POINT, FS_SEPARATOR, FS_BEYOND, FS_ZERO, FS_BLANK };

struct format_text {
    uint32_t count;
    const char32_t* text;
};

struct format_phrase_record {
    int64_t repetition;
    int32_t width;
    int32_t decimals;  // F: digits after the point; E: significant digits
    int32_t scale;
    char32_t letter;
    uint32_t qualifiers;
    uint32_t decorator_mask;  // bit i: decorator i given
    format_text decorators[FD_COUNT];
    format_text text;
    char32_t symbols[8];
    int32_t free_nonnegative, free_negative;
    // G: pattern characters before the first digit selector and after the
    // last, and the selectors between them.
    int32_t g_before, g_after, g_selectors;
};
extern format_phrase_record format_phrase;

// Clears the phrase and restores the default symbols.
void format_phrase_clear();

// One value as the formatters take it, with the element type it came from.
enum format_value_kind : uint32_t { FV_INTEGER = 0, FV_DOUBLE = 1, FV_DECIMAL = 2 };
struct format_value {
    uint32_t kind;
    uint32_t source_type;
    int64_t i;
    double f;
    decQuad d;
};

// Significant digits a value of that source type carries under the current ⎕FR.
int format_available_digits(uint32_t source_type);

// Exactly n digit characters of |v| into buffer (room for n + 1), rounded half
// up at `decimals` places or at n significant digits, whichever comes first
// (10000: no decimal limit); the value is 0.d1d2… × 10^point.
void format_digits(const format_value& v, int n, int decimals, int* point, int* negative, char* buffer);

// Free spaces of the phrase for F and I (point: 1 for F) and for E; E refuses
// decimals of 0 or at least width − 1 with FORMAT ERROR.
void format_fi_widths(int point);
void format_e_widths();

// The field the formatters write: width characters from here. The caller
// addresses it before each call; nothing allocates in between.
extern char32_t* format_field;

void format_fill_field();
// The whole field in the overflow symbol; one character when inside the field.
void format_overflow_fill();
inline void format_put(int position, char32_t ch) {
    if (position >= 0 && position < format_phrase.width) format_field[position] = ch;
}
void format_field_FI(const format_value& v, int point);
void format_field_E(const format_value& v);
void format_field_A(char32_t ch);
void format_field_G(const format_value& v);
void format_g_pattern();

// The O qualifier's (value, text) pairs, kept apart from the record because
// the list grows; cleared with every new phrase and by every error exit.
void format_o_clear();
void format_add_o_text(const decQuad& value, format_text text);
// True when the value was replaced by its O text (written into the field).
bool format_o_match(const format_value& v);
// Applies the K scale to a decimal value; DOMAIN ERROR when no finite number results.
void format_scale(format_value& v);
bool format_is_zero(const format_value& v);
// Clears the phrase state, then signals error n.
[[noreturn]] void format_error(uint32_t n, int line);
