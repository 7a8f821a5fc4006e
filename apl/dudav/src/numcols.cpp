// Number columns: measuring numbers into column descriptors so that a column
// shares one form and aligns on decimal points and exponents, writing them
// back out at exactly the column's width, and the number settings.
#include <cmath>
#include <cstring>
#include "display.h"
#include "error.h"

// The writers take their decimal point and minus from here, while the measuring functions pass
// u'.' and HIGH_MINUS. Each is a single character, so changing a setting does not alter the
// measured widths.
display_number_settings_t display_number_settings = {u'.', 0, HIGH_MINUS, u' ', 10, 0};

// Restores four of the settings; field_format is not among them and keeps its value across a
// reset.
void display_settings_reset() {
    display_number_settings.decimal_point = u'.';
    display_number_settings.separator = 0;
    display_number_settings.minus = HIGH_MINUS;
    display_number_settings.fill = u' ';
}

// Raises a print precision below 1 to 1, so that it can serve as a digit count and as an index
// into power_of_ten.
static inline int pp() { return display_pp < 1 ? 1 : display_pp; }

static inline bool exact_int32(double x) {
    // The range tests come first because converting an out-of-range double to int32_t is
    // undefined. NaN fails them; negative zero passes as the integer 0.
    return x >= -2147483648.0 && x <= 2147483647.0 && x == double(int32_t(x));
}

// Counts the digits plus one for a minus: 1234567 takes one step to 123 (n = 5), then two
// comparisons add 2, giving 7.
static inline unsigned integer_chars(int64_t v) {
    // Negating in unsigned arithmetic gives the most negative int64_t a magnitude without
    // overflow.
    uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    // four digits a step: a division a digit would be the measure's cost
    unsigned n = 1;
    for (; u >= 10000; u /= 10000) n += 4;
    n += (u >= 10) + (u >= 100) + (u >= 1000);
    return n + (v < 0 ? 1 : 0);
}

// The integer and fraction fields of a descriptor are 6 bits wide; a larger value would spill into
// the next field. The exponent field has 4 bits, hence cap15.
static inline unsigned cap63(int v) { return v < 0 ? 0 : v > 63 ? 63 : unsigned(v); }
static inline unsigned cap15(int v) { return v < 0 ? 0 : v > 15 ? 15 : unsigned(v); }
static inline unsigned umax(unsigned a, unsigned b) { return a > b ? a : b; }

// A column's width grows but does not shrink here. content_width reads both descriptor words, so
// this has to follow any change to them.
static inline void update_width(pocket* node, uint64_t c) {
    uint64_t cw = content_width(entry_format(node, c), entry_imag(node, c));
    if (entry_width(node, c) < cw) entry_width(node, c) = cw;
}

// Raises each field to the larger of the column's and this number's. Flags sit in the low 16 bits,
// then integer width from bit 16, fraction from 22 and exponent from 28.
static void merge_real(pocket* node, uint64_t c, const number_text_measure& m) {
    uint32_t f = entry_format(node, c);
    unsigned i = umax(cf_int(f), cap63(m.int_width));
    unsigned fr = umax(cf_frac(f), cap63(m.frac_width));
    unsigned e = umax(cf_exp(f), cap15(m.exp_width));
    entry_format(node, c) = (f & 0xFFFFu) | i << 16 | fr << 22 | e << 28;
}

// The imaginary widths use the same field sizes but start at bit 0, so here the upper 16 bits are
// the ones to preserve.
static void merge_imag(pocket* node, uint64_t c, const number_text_measure& m) {
    uint32_t g = entry_imag(node, c);
    unsigned i = umax(ci_int(g), cap63(m.int_width));
    unsigned fr = umax(ci_frac(g), cap63(m.frac_width));
    unsigned e = umax(ci_exp(g), cap15(m.exp_width));
    entry_imag(node, c) = (g & ~0xFFFFu) | i | fr << 6 | e << 12;
}

// Powers of ten up to the largest precision a double carries.
static const double power_of_ten[18] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                        1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};

// Marks the column for exponent form if x needs it. This has to run over a column's numbers before
// they are measured: the measuring functions pick the form from the exponent field, and widths
// taken earlier would be for plain text.
void needs_exponent_real(pocket* node, uint64_t c, double x, int imaginary) {
    double a = std::fabs(x);
    int k = pp() > 17 ? 17 : pp();
    // The negated test also lets NaN return unmarked, as both comparisons are false for it. With
    // precision 10, 12345678901 is at least 1e10 and marks the column.
    if (x == 0 || !(a < 1e-6 || a >= power_of_ten[k])) return;
    if (imaginary) {
        uint32_t g = entry_imag(node, c);
        if (!ci_exp(g)) entry_imag(node, c) = g | 1u << 12;
    } else {
        uint32_t f = entry_format(node, c);
        // Width 1 is a mark, not a measurement: the shortest real exponent, such as E5, takes 2,
        // so merge_real replaces it.
        if (!cf_exp(f)) entry_format(node, c) = f | 1u << 28;
    }
}

void needs_exponent_decimal(pocket* node, uint64_t c, const decQuad& x) {
    if (dq_is_zero(x) || dq_is_nan(x)) return;
    char digits[36];
    int point, negative;
    // 34 digits hold any decimal128 coefficient, so no rounding can carry the value across the
    // threshold tested below.
    dec_precision_digits(x, 34, &point, &negative, digits);
    // the value is 0.d × 10^point: below 1E¯6 or at least 10^⎕PP
    if (point < -5 || point > pp()) {
        uint32_t f = entry_format(node, c);
        if (!cf_exp(f)) entry_format(node, c) = f | 1u << 28;
    }
}

void set_integer_width(pocket* node, uint64_t c, unsigned n) {
    uint32_t f = entry_format(node, c);
    if (cf_int(f) < n) entry_format(node, c) = (f & ~(63u << 16)) | cap63(int(n)) << 16;
    update_width(node, c);
}

void measure_integer(pocket* node, uint64_t c, int64_t v) {
    entry_format(node, c) |= CF_MEASURED | CF_NUMERIC;
    set_integer_width(node, c, integer_chars(v));
}

void measure_real(pocket* node, uint64_t c, double x) {
    entry_format(node, c) |= CF_MEASURED | CF_NUMERIC;
    uint32_t f = entry_format(node, c);
    // Whole numbers skip the text conversion, but not in an exponent column, where 1200 has to be
    // measured as 1.2E3.
    if (!cf_exp(f) && exact_int32(x)) {
        set_integer_width(node, c, integer_chars(int64_t(x)));
        return;
    }
    number_text_measure m;
    double_to_text(x, pp(), cf_exp(f) != 0, 0, &m, u'.', HIGH_MINUS);
    merge_real(node, c, m);
    update_width(node, c);
}

void measure_complex(pocket* node, uint64_t c, double re, double im) {
    entry_format(node, c) |= (im != 0 || std::isnan(im)) ? CF_COMPLEX : CF_MEASURED;
    entry_format(node, c) |= CF_NUMERIC;
    uint32_t f = entry_format(node, c);
    // A whole number without an imaginary part leaves the imaginary widths alone; write_complex
    // likewise writes such a value without a J part.
    if (!cf_exp(f) && exact_int32(re) && im == 0) {
        set_integer_width(node, c, integer_chars(int64_t(re)));
        return;
    }
    measure_real(node, c, re);
    number_text_measure m;
    double_to_text(im, pp(), ci_exp(entry_imag(node, c)) != 0, 0, &m, u'.', HIGH_MINUS);
    merge_imag(node, c, m);
    // measure_real has already updated the width, but before the imaginary fields were merged, so
    // it is taken again.
    update_width(node, c);
}

void measure_decimal(pocket* node, uint64_t c, const decQuad& x) {
    entry_format(node, c) |= CF_MEASURED | CF_NUMERIC;
    uint32_t f = entry_format(node, c);
    int32_t v;
    if (!cf_exp(f) && dq_is_whole32(x, &v)) {
        set_integer_width(node, c, integer_chars(v));
        return;
    }
    dq_context()->status = 0;  // the whole-number test may have noted an invalid operation
    number_text_measure m;
    dec_to_text(x, pp(), cf_exp(f) != 0, 0, &m, u'.', HIGH_MINUS);
    merge_real(node, c, m);
    update_width(node, c);
}

// ---- writers ----

// A number's text is made in a buffer the next number's text reuses, and a
// window message run at a cut of a folded line may make one: what is put is
// a copy taken before the first character goes.
static constexpr int TEXT_ROOM = 48;
static inline int own_text(char16_t* own, const char16_t* t, int n) {
    if (n > TEXT_ROOM) n = TEXT_ROOM;
    memcpy(own, t, size_t(n) * sizeof(char16_t));
    return n;
}

static inline uint64_t sub0(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

uint64_t write_integer(pocket* node, uint64_t c, int64_t v, int colour) {
    if (display_number_settings.field_format) {
        return write_real(node, c, double(v), 5);
    }
    uint32_t f = entry_format(node, c);
    uint64_t w = entry_width(node, c), cw = content_width(f, entry_imag(node, c));
    // the sign and digits, made from the end
    uint32_t text[24];
    unsigned k = 24;
    uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    static const char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    for (; u >= 100; u /= 100) {
        unsigned p = unsigned(u % 100) * 2;
        text[--k] = uint32_t(pairs[p + 1]);
        text[--k] = uint32_t(pairs[p]);
    }
    if (u >= 10) {
        text[--k] = uint32_t(pairs[u * 2 + 1]);
        text[--k] = uint32_t(pairs[u * 2]);
    } else {
        text[--k] = uint32_t('0' + u);
    }
    if (v < 0) text[--k] = display_number_settings.minus;
    unsigned n = 24 - k;
    // Blanks cover the column's spare width and the unused integer places. With width 8, content
    // width 6 and integer width 3, a 7 gets 2 + 2 blanks.
    display_put_fill(sub0(w, cw) + sub0(cf_int(f), n));
    display_put_text(text + k, n, 5);
    // The caller gets the blanks still owed where other rows have fractions or exponents: 6 - 3 =
    // 3 in that example.
    return sub0(cw, umax(cf_int(f), n));
}

// Writes the text after the column's leading padding; returns the trailing count.
static uint64_t align_number_text(pocket* node, uint64_t c, const char16_t* text,
                                  const number_text_measure& m, int colour) {
    uint32_t f = entry_format(node, c);
    uint64_t w = entry_width(node, c), cw = content_width(f, entry_imag(node, c));
    // int_width includes the minus, so padding by the difference puts the decimal points of all
    // rows in one place.
    uint64_t pad = sub0(cf_int(f), uint64_t(m.int_width));
    uint32_t run[TEXT_ROOM];
    int n = m.length > TEXT_ROOM ? TEXT_ROOM : m.length;
    for (int i = 0; i < n; i++) run[i] = text[i];
    display_put_fill(sub0(w, cw) + pad);
    display_put_text(run, uint64_t(n), colour);
    return sub0(cw, uint64_t(m.length) + pad);
}

static inline int min_decimals_of(uint32_t f) {
    // The fraction width counts the point, so a width of 4 means 3 decimals and 1.5E3 becomes
    // 1.500E3, which lines up the E. Plain numbers get no added zeros.
    return cf_exp(f) && cf_frac(f) ? int(cf_frac(f)) - 1 : 0;
}

uint64_t write_real(pocket* node, uint64_t c, double x, int colour) {
    uint32_t f = entry_format(node, c);
    number_text_measure m;
    const char16_t* t = double_to_text(x, pp(), cf_exp(f) != 0, min_decimals_of(f), &m,
                                       display_number_settings.decimal_point, display_number_settings.minus);
    return align_number_text(node, c, t, m, colour);
}

uint64_t write_complex(pocket* node, uint64_t c, double re, double im, int colour) {
    uint32_t f = entry_format(node, c), g = entry_imag(node, c);
    if (im == 0) {
        if (!cf_exp(f) && exact_int32(re)) return write_integer(node, c, int64_t(re), colour);
        return write_real(node, c, re, colour);
    }
    const char16_t minus = display_number_settings.minus, dp = display_number_settings.decimal_point;
    char16_t text[TEXT_ROOM], itext[TEXT_ROOM];
    number_text_measure m, im_m;
    const char16_t* rt = double_to_text(re, pp(), cf_exp(f) != 0, min_decimals_of(f), &m, dp, minus);
    // The real text has to be copied before the imaginary part is converted, because both
    // conversions write into the same buffer.
    m.length = own_text(text, rt, m.length);
    int iexp = ci_exp(g) != 0;
    const char16_t* it = double_to_text(im, pp(), iexp, iexp && ci_frac(g) ? int(ci_frac(g)) - 1 : 0, &im_m, dp, minus);
    im_m.length = own_text(itext, it, im_m.length);
    uint64_t w = entry_width(node, c), cw = content_width(f, g);
    display_put_fill(sub0(w, cw) + sub0(cf_int(f), uint64_t(m.int_width)));
    int i = 0;
    while (i < m.length && text[i] != u'E') display_put_char(text[i++], colour);
    int own_frac = m.frac_width;
    // Blanks inside a complex number would split it, so zeros fill the real fraction up to the J:
    // with fraction width 3, 12 becomes 12.00.
    if (int(cf_frac(f)) > own_frac) {
        if (own_frac == 0) { display_put_char(dp, colour); own_frac = 1; }
        for (; own_frac < int(cf_frac(f)); own_frac++) display_put_char(u'0', colour);
    }
    if (cf_exp(f)) {
        display_put_char(u'E', colour);
        int j = i + 1;
        int neg = j < m.length && text[j] == minus;
        if (neg) display_put_char(minus, colour), j++;
        int digits = m.length - j;
        // Zeros go between the exponent's sign and digits: with exponent width 4, E5 is written
        // E005.
        for (int z = 1 + neg + digits; z < int(cf_exp(f)); z++) display_put_char(u'0', colour);
        while (j < m.length) display_put_char(text[j++], colour);
    }
    display_put_char(u'J', colour);
    int j = 0;
    // The minus goes ahead of the filling zeros, so ¯5 in an integer width of 3 is written ¯05.
    if (itext[0] == minus) display_put_char(itext[j++], colour);
    uint64_t zeros = sub0(ci_int(g), uint64_t(im_m.int_width));
    for (uint64_t z = 0; z < zeros; z++) display_put_char(u'0', colour);
    while (j < im_m.length) display_put_char(itext[j++], colour);
    return sub0(uint64_t(ci_int(g)) + ci_frac(g) + ci_exp(g), uint64_t(im_m.length) + zeros);
}

uint64_t write_decimal(pocket* node, uint64_t c, const decQuad& x, int colour) {
    uint32_t f = entry_format(node, c);
    int32_t v;
    // This test matches the one in measure_decimal, so a value is written in the form it was
    // measured in.
    if (!cf_exp(f) && dq_is_whole32(x, &v)) return write_integer(node, c, v, colour);
    dq_context()->status = 0;  // the whole-number test may have noted an invalid operation
    number_text_measure m;
    const char16_t* t = dec_to_text(x, pp(), cf_exp(f) != 0, min_decimals_of(f), &m,
                                    display_number_settings.decimal_point, display_number_settings.minus);
    return align_number_text(node, c, t, m, colour);
}
