// Text to number: one reader of a number from a run of characters, driven by
// a table of the characters that serve as minus, point, exponent and so on.
#pragma once
#include <cstdint>

// Five character sets, in this order: minus signs, decimal points, exponent
// markers, characters skipped among the integer digits, complex markers.
// A set with count 0 is absent.
struct number_char_set {
    uint32_t count;
    const uint32_t* chars;
};
struct number_syntax {
    number_char_set sets[5];
};
enum number_set : int { NSET_MINUS = 0, NSET_POINT = 1, NSET_EXPONENT = 2, NSET_SKIP = 3, NSET_COMPLEX = 4 };

// APL source: ¯ . E e J j.
extern const number_syntax apl_number_syntax;
// The same without complex markers.
extern const number_syntax apl_real_syntax;
// Spreadsheet cells: - . E e, with "," between integer digits.
extern const number_syntax spreadsheet_number_syntax;

// The element type of the value read: 5 float64, 10 cmpx, 12 decf_dpd.
struct parsed_number {
    int32_t kind;
    double re, im;
    uint64_t dec[2];  // decimal128 in the workspace's layout when kind is 12
};

// Reader status codes, in the C library's errno numbering.
constexpr int NUMREAD_OK = 0, NUMREAD_NO_MEMORY = 12, NUMREAD_INVALID = 22, NUMREAD_RANGE = 34;
constexpr int NUMREAD_FLOAT = 645, NUMREAD_DECIMAL = 1287;

// Reads one number from the start of text (at most length characters) under
// syntax (nullptr: digits only); repr 645 gives binary doubles, 1287
// decimal128. *consumed receives the characters stepped over, also on
// failure. Returns 0, 22 (no number, or a malformed one), 34 (out of range:
// the value is the largest finite one with the input's sign) or 12 (no memory
// for a text over 255 characters). Keeps no state; never signals.
int parse_number_text(parsed_number* out, const number_syntax* syntax, const char32_t* text,
                      uint64_t length, uint64_t* consumed, int repr);
int parse_number_text16(parsed_number* out, const number_syntax* syntax, const char16_t* text,
                        uint64_t length, uint64_t* consumed, int repr);
int parse_number_text8(parsed_number* out, const number_syntax* syntax, const uint8_t* text,
                       uint64_t length, uint64_t* consumed, int repr);

// The same with representation 645; a complex number is refused with 22 and
// its real part returned.
double parse_double_text(const number_syntax* syntax, const char32_t* text, uint64_t length,
                         uint64_t* consumed, int* status);

bool in_number_set(const number_syntax* syntax, int set, uint32_t c);

// ⎕VFI's table: set on first use of ⎕VFI (complex markers only when complex
// numbers are configured on), then kept for the process.
extern const number_syntax* vfi_number_syntax;
