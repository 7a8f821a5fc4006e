// Numeric fields of the screen manager: the punctuation of each number
// class, numbers written right-aligned at a number of decimals, and typed
// text read back as a number.
#pragma once
#include <cstdint>

struct sm_punctuation {
    char32_t point, separator;  // separator 0: digits are not grouped
};
// The class of a numeric field type: the type below 10, else its tens digit.
int sm_number_class(int type);
sm_punctuation sm_punctuation_of(int type);
// Integer digits of |v| rounded to dec decimals (at least 1).
int sm_integer_digits(double v, int dec);
// The width v needs at dec decimals in class cls (sign and separators in).
int sm_number_width(double v, int dec, int type);
// Writes v at dec decimals (half up) into out; the length.
int sm_write_number(double v, int dec, int type, char32_t* out);
// The decimals a float shows at ⎕PP pp (0 for whole values).
int sm_float_decimals(double v, int pp);
// Reads text[0..len) as a number of the type's class; false when it does not
// read. Digits before and after the point come back for the ⎕PP checks.
bool sm_read_number(const char32_t* text, int len, int type, double* value, int* int_digits, int* frac_digits);
