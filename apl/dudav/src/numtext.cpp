// Number to text: the significant digits of a double or a decimal128 value
// under a print precision, and the layout of digits as text with a decimal
// point, exponent and minus.
#define DECNUMDIGITS 34
#include <decNumber.h>
#include <double-conversion/double-to-string.h>
#include <cmath>
#include <cstring>
#include "display.h"
#include "options.h"
#include "util.h"

using double_conversion::DoubleToStringConverter;

extern "C" {
// Sixteen plain bytes, the size of a decimal128, which lets dec_precision_digits hand over a
// decQuad by address.
struct dpd128_bytes { uint8_t bytes[16]; };
decNumber* __dpd128ToNumber(const dpd128_bytes*, decNumber*);
}

// Holds the latest formatted text until the next format_number_text call. A 34-digit exponent form
// fills it: minus, 34 digits, point, E, minus, four exponent digits and the terminator make 43.
static char16_t text_buffer[43];
// The shortest form of a double has at most 17 digits, plus the terminator.
static char digit_buffer[18];

int exponent_to_text(char16_t* out, int exponent, char16_t minus) {
    int k = 0;
    // Unsigned negation also covers the most negative int.
    unsigned u = exponent < 0 ? 0u - unsigned(exponent) : unsigned(exponent);
    if (exponent < 0) out[k++] = minus;
    char tmp[12];
    int n = 0;
    // Digits come out lowest first and are reversed below; the do loop makes exponent 0 give one
    // digit.
    do tmp[n++] = char('0' + u % 10); while (u /= 10);
    while (n) out[k++] = char16_t(tmp[--n]);
    out[k] = 0;
    return k;
}

// Plain or exponent layout into out; returns the length.
static int layout_text(char16_t* out, const char* digits, int k, int p, int negative, int precision,
                       int force, int d, number_text_measure* m, char16_t dp, char16_t minus) {
    int n = 0;
    m->int_width = m->frac_width = m->exp_width = 0;
    if (negative) out[n++] = minus;
    // The value is 0.digits × 10^p. Digits 15 with p = -5 give 0.0000015; with p = -6 they give
    // 1.5E¯7, the exponent being p - 1.
    if (force || p < -5 || p > precision) {
        number_text_measure mm;
        // Lays out the mantissa as a plain number with one integer digit. The sign is already
        // written, so it is passed as non-negative and added to the integer width afterwards.
        n += layout_text(out + n, digits, k, 1, 0, precision, 0, d, &mm, dp, minus);
        out[n++] = u'E';
        int e = exponent_to_text(out + n, p - 1, minus);
        n += e;
        m->int_width = mm.int_width + (negative ? 1 : 0);
        m->frac_width = mm.frac_width;
        m->exp_width = 1 + e;
    } else if (p >= 1) {
        int frac = 0;
        // With p = 4, digits 12 become 1200; with p = 3, digits 12345 become 123.45 and frac is 2.
        if (k <= p) {
            for (int i = 0; i < k; i++) out[n++] = char16_t(digits[i]);
            for (int i = k; i < p; i++) out[n++] = u'0';
        } else {
            for (int i = 0; i < p; i++) out[n++] = char16_t(digits[i]);
            out[n++] = dp;
            for (int i = p; i < k; i++) out[n++] = char16_t(digits[i]);
            frac = k - p;
        }
        if (d > 0 && frac < d) {
            if (frac == 0) out[n++] = dp;
            for (; frac < d; frac++) out[n++] = u'0';
        }
        m->int_width = p + (negative ? 1 : 0);
        // The point counts as part of the fraction, so .45 has width 3 and a whole number has
        // width 0.
        m->frac_width = frac ? frac + 1 : 0;
    } else {
        out[n++] = u'0';
        // Digits 25 with p = -2 give 0.0025 and a fraction width of 2 + 2 + 1 = 5.
        if (digits[0] != '0') {
            out[n++] = dp;
            for (int i = 0; i < -p; i++) out[n++] = u'0';
            for (int i = 0; i < k; i++) out[n++] = char16_t(digits[i]);
            m->frac_width = k - p + 1;
        }
        m->int_width = 1 + (negative ? 1 : 0);
    }
    out[n] = 0;
    m->length = n;
    return n;
}

const char16_t* format_number_text(const char* digits, int count, int point, int negative, int precision,
                                   int force_exponent, int min_decimals, number_text_measure* m,
                                   char16_t decimal_point, char16_t minus) {
    // layout_text calls itself with p = 1 for the mantissa, and that call ends because 1 does not
    // exceed the precision. A precision of 0 would recurse without end.
    if (precision < 1) precision = 1;
    layout_text(text_buffer, digits, count, point, negative, precision, force_exponent, min_decimals, m,
                decimal_point, minus);
    return text_buffer;
}

// Keeps at least one digit, so zero stays 0. The point is counted from the front, so dropping
// trailing zeros leaves it valid.
static int strip_zeros(char* d, int k) {
    while (k > 1 && d[k - 1] == '0') k--;
    d[k] = 0;
    return k;
}

const char* double_to_digits(double x, int round, int precision, int* point, int* negative,
                             const char** end) {
    int k = 0;
    bool sign = false;
    // Infinities and NaN are given the digit 0 as well, since DoubleToAscii accepts finite values
    // only.
    if (x == 0 || !std::isfinite(x)) {
        digit_buffer[0] = '0';
        digit_buffer[1] = 0;
        *point = 1;
        *negative = 0;
        if (end) *end = digit_buffer;
        return digit_buffer;
    }
    DoubleToStringConverter::DoubleToAscii(x, DoubleToStringConverter::SHORTEST, 0, digit_buffer,
                                           sizeof digit_buffer, &sign, &k, point);
    if (round && precision >= 1 && k > precision) {
        int n = precision;
        char next = digit_buffer[n];
        // 2.675 to 3 digits lands here: its shortest digits 2675 look half-way, but the binary
        // value is slightly below, so the result is 267.
        if (next == '5' && k == n + 1) {
            // exactly half-way in the shortest form: round the binary value itself
            DoubleToStringConverter::DoubleToAscii(x, DoubleToStringConverter::PRECISION, n, digit_buffer,
                                                   sizeof digit_buffer, &sign, &k, point);
        } else if (next > '4') {
            int i = n - 1;
            while (i >= 0 && digit_buffer[i] == '9') digit_buffer[i--] = '0';
            // All the kept digits were 9: 9.996 to 3 digits becomes 100 with the point moved from
            // 1 to 2, that is 10.0.
            if (i < 0) {
                digit_buffer[0] = '1';
                for (int j = 1; j < n; j++) digit_buffer[j] = '0';
                ++*point;
            } else {
                digit_buffer[i]++;
            }
            k = n;
        } else {
            k = n;
        }
    }
    // Also ends the string after the kept digits, which cuts off those dropped by rounding.
    k = strip_zeros(digit_buffer, k);
    *negative = sign ? 1 : 0;
    // Points at the last digit, not past it.
    if (end) *end = digit_buffer + k - 1;
    return digit_buffer;
}

const char16_t* double_to_text(double x, int precision, int force_exponent, int min_decimals,
                               number_text_measure* m, char16_t decimal_point, char16_t minus) {
    if (x == 0) x = 0;  // negative zero shows as zero
    int point, negative;
    const char* d = double_to_digits(x, 1, precision, &point, &negative, nullptr);
    return format_number_text(d, int(strlen(d)), point, negative, precision, force_exponent, min_decimals, m,
                              decimal_point, minus);
}

// Exactly `precision` significant digits of x (rounded half even under a
// context of that many digits); zero gives zeros with point 1.
void dec_precision_digits(const decQuad& x, int precision, int* point, int* negative, char* buffer) {
    if (precision < 1) precision = 1;
    if (precision > 34) precision = 34;
    decNumber n, r;
    __dpd128ToNumber(reinterpret_cast<const dpd128_bytes*>(&x), &n);
    *negative = decNumberIsNegative(&n) && !decNumberIsZero(&n) ? 1 : 0;
    if (decNumberIsZero(&n) || decNumberIsSpecial(&n)) {
        for (int i = 0; i < precision; i++) buffer[i] = '0';
        buffer[precision] = 0;
        *point = 1;
        return;
    }
    decContext c;
    decContextDefault(&c, DEC_INIT_DECIMAL128);
    c.digits = precision;
    // Wide exponent limits keep this a pure digit rounding. Under the decimal128 limits, rounding
    // the largest values up could overflow, and the smallest would lose digits or become zero.
    c.emax = 999999999;
    c.emin = -999999999;
    decNumberPlus(&r, &n, &c);
    uint8_t bcd[DECNUMDIGITS + 1];
    decNumberGetBCD(&r, bcd);
    int k = r.digits;
    for (int i = 0; i < k; i++) buffer[i] = char('0' + bcd[i]);
    // A short coefficient is filled out: 1.5 at precision 4 gives 1500, and its point is -1 + 2 =
    // 1.
    for (int i = k; i < precision; i++) buffer[i] = '0';
    buffer[precision] = 0;
    *point = r.exponent + k;
}

const char16_t* dec_to_text(const decQuad& x, int precision, int force_exponent, int min_decimals,
                            number_text_measure* m, char16_t decimal_point, char16_t minus) {
    // The capped precision also serves as the exponent threshold, so values from 10^34 up take an
    // exponent even under a larger setting.
    int n = precision < 34 ? precision : 34;
    char digits[36];
    int point, negative;
    dec_precision_digits(x, n, &point, &negative, digits);
    int k = strip_zeros(digits, int(strlen(digits)));
    return format_number_text(digits, k, point, negative, n, force_exponent, min_decimals, m, decimal_point,
                              minus);
}

// ---- numbers in rendered code ----
// A literal is written with up to 34 significant digits so that the line
// reads back as the same numbers; only the exponent threshold shortens it.

static int widen_text(const char16_t* t, char32_t* out) {
    // The terminator is not copied; callers must use the returned length.
    int n = 0;
    for (; t[n]; n++) out[n] = t[n];
    return n;
}

int double_code_text(double x, int digits, char32_t* out, char32_t minus) {
    number_text_measure m;
    return widen_text(double_to_text(x, digits, 0, 0, &m, u'.', char16_t(minus)), out);
}

int decimal_code_text(const decQuad& x, int digits, char32_t* out, char32_t minus) {
    number_text_measure m;
    return widen_text(dec_to_text(x, digits, 0, 0, &m, u'.', char16_t(minus)), out);
}

// The longest number text written without an exponent: the interpreter
// option "APL_CODE_E_MAGNITUDE" (-1 means 17); I-beam 10 reads and sets it.
int32_t code_e_magnitude_setting() { return code_magnitude(); }
void set_code_e_magnitude(int32_t v) { set_code_magnitude(v); }
static int code_e_magnitude() {
    int32_t v = code_e_magnitude_setting();
    return v == -1 ? 17 : v;
}

// Rewrites a long literal in place in exponent form when that is shorter, and returns the new
// length. The setting is read on each call, so a change applies to the next literal.
int number_code_text(char32_t* text, int length) {
    const int limit = code_e_magnitude();
    const int s = length > 0 && text[0] == HIGH_MINUS ? 1 : 0;
    if (length <= s + limit) return length;
    int point = -1;
    for (int i = s; i < length; i++) {
        if (text[i] == 'E') return length;
        if (text[i] == '.') point = i;
    }
    // The point does not count towards the limit.
    if (point >= 0 && s + limit + 1 >= length) return length;
    // the digits without the point; the value is digits × 10*-after
    char digits[64];
    int count = 0, after = 0;
    for (int i = s; i < length && count < 63; i++) {
        if (text[i] == '.') continue;
        digits[count++] = char(text[i]);
        if (point >= 0 && i > point) after++;
    }
    if (count == 0) return length;
    int lead = 0;
    while (lead < count - 1 && digits[lead] == '0') lead++;
    int last = count - 1;
    while (last > lead && digits[last] == '0') last--;
    int significant = last - lead + 1;
    // For 0.00012 the digits are 000012, with count 6, lead 4 and after 5, so the exponent is 6 -
    // 1 - 4 - 5 = -4 and the form 1.2E¯4.
    int exponent = count - 1 - lead - after;
    char32_t form[80];
    int n = 0;
    if (s) form[n++] = HIGH_MINUS;
    form[n++] = char32_t(digits[lead]);
    if (significant > 1) {
        form[n++] = '.';
        for (int i = lead + 1; i <= last; i++) form[n++] = char32_t(digits[i]);
    }
    form[n++] = 'E';
    char16_t e[16];
    int k = exponent_to_text(e, exponent, HIGH_MINUS);
    for (int i = 0; i < k; i++) form[n++] = e[i];
    // With a limit of 3, 100000 becomes 1E5, but 12345 stays because 1.2345E4 is longer. This also
    // ensures that the copy back fits the caller's text.
    if (n >= length) return length;  // the exponent form must be shorter
    for (int i = 0; i < n; i++) text[i] = form[i];
    return n;
}
