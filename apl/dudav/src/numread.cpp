// Text to number: the one reader behind the tokeniser's numeric literals,
// ⎕VFI and the other callers, over 8-, 16- and 32-bit characters.
#define DECNUMDIGITS 34
#include "numread.h"
#include <decNumber.h>
#include <double-conversion/strtod.h>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "arith.h"
#include "decquad.h"

static const uint32_t minus_high[] = {0xAF};
static const uint32_t minus_hyphen[] = {'-'};
static const uint32_t point_dot[] = {'.'};
static const uint32_t exponent_e[] = {'E', 'e'};
static const uint32_t skip_comma[] = {','};
static const uint32_t complex_j[] = {'J', 'j'};

const number_syntax apl_number_syntax = {{{1, minus_high}, {1, point_dot}, {2, exponent_e}, {0, nullptr}, {2, complex_j}}};
const number_syntax apl_real_syntax = {{{1, minus_high}, {1, point_dot}, {2, exponent_e}, {0, nullptr}, {0, nullptr}}};
const number_syntax spreadsheet_number_syntax = {
    {{1, minus_hyphen}, {1, point_dot}, {2, exponent_e}, {1, skip_comma}, {0, nullptr}}};
static const number_syntax digits_only_syntax = {};

const number_syntax* vfi_number_syntax = nullptr;

// Tuned: a text up to this many characters is read without allocation.
constexpr uint64_t STACK_TEXT_CHARS = 255;
// Room beside each part's digits for a sign, "E", a signed exponent and the 0.
constexpr uint64_t PART_SLACK = 32;
// Exponent digits beyond this magnitude no longer change the outcome (every
// value overflows or underflows); the exponent stops growing there.
constexpr int64_t EXPONENT_CAP = 1000000000;
// Digits past this many are dropped (they only scale the value), which keeps
// the count within what the double conversion takes.
constexpr uint64_t DIGITS_CAP = uint64_t(1) << 30;

static inline bool is_digit(uint32_t c) { return c - '0' < 10u; }

static inline bool in_set(const number_char_set& s, uint32_t c) {
    for (uint32_t i = 0; i < s.count; i++)
        if (s.chars[i] == c) return true;
    return false;
}

bool in_number_set(const number_syntax* syntax, int set, uint32_t c) {
    return syntax && set >= 0 && set < 5 && in_set(syntax->sets[set], c);
}

// One part (real or imaginary) as significant digits, without leading zeros,
// and the power of ten they are scaled by.
struct number_part {
    char* digits;     // one free byte before, PART_SLACK after
    uint64_t count;
    int64_t exp10;
    bool negative;
};

// Reads one part at text[*i]; 0 or 22. On 22 *i covers what was stepped
// over, the offending minus or point included.
template <class C>
static int read_part(const number_syntax& sy, const C* text, uint64_t length, uint64_t* at, number_part* p) {
    uint64_t i = *at, n = 0;
    int64_t fraction = 0;
    bool digits = false;
    p->negative = false;
    if (i < length && in_set(sy.sets[NSET_MINUS], text[i])) p->negative = true, i++;
    while (i < length) {
        uint32_t c = uint32_t(text[i]);
        if (is_digit(c)) {
            digits = true;
            if ((n || c != '0') && n < DIGITS_CAP) p->digits[n++] = char(c);
            else if (n) fraction--;  // a cut digit still scales the value
        } else if (!in_set(sy.sets[NSET_SKIP], c)) {
            break;
        }
        i++;
    }
    if (i < length && in_set(sy.sets[NSET_POINT], text[i])) {
        i++;
        while (i < length && is_digit(uint32_t(text[i]))) {
            uint32_t c = uint32_t(text[i++]);
            digits = true;
            if ((n || c != '0') && n < DIGITS_CAP) p->digits[n++] = char(c), fraction++;
            else if (!n) fraction++;
        }
    }
    bool exponent_begun = false, exponent_digits = false;
    int64_t e = 0;
    if (length - i >= 2 && in_set(sy.sets[NSET_EXPONENT], text[i])) {
        bool negative = false;
        if (in_set(sy.sets[NSET_MINUS], text[i + 1])) negative = exponent_begun = true, i += 2;
        else if (is_digit(uint32_t(text[i + 1]))) exponent_begun = true, i++;
        while (exponent_begun && i < length && is_digit(uint32_t(text[i]))) {
            exponent_digits = true;
            if (e < EXPONENT_CAP) e = e * 10 + (uint32_t(text[i]) - '0');
            i++;
        }
        if (negative) e = -e;
    }
    p->count = n;
    p->exp10 = e - fraction;
    if (i < length && (in_set(sy.sets[NSET_MINUS], text[i]) || in_set(sy.sets[NSET_POINT], text[i]))) {
        *at = i + 1;
        return NUMREAD_INVALID;
    }
    *at = i;
    return digits && exponent_begun == exponent_digits ? NUMREAD_OK : NUMREAD_INVALID;
}

static inline int clamp_exponent(int64_t e) {
    return int(e > EXPONENT_CAP ? EXPONENT_CAP : e < -EXPONENT_CAP ? -EXPONENT_CAP : e);
}

static const double exact_powers_of_ten[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Correctly rounded; beyond the range: the largest double and 34. An
// underflow to zero or a subnormal is no error.
static int part_to_double(const number_part& p, double* out) {
    double x = 0;
    int status = NUMREAD_OK;
    if (p.count && p.count <= 15 && p.exp10 >= -22 && p.exp10 <= 22) {
        // both operands exact (under 2^53, a power of ten that a double holds):
        // one rounding, so the result is the nearest double
        uint64_t m = 0;
        for (uint64_t k = 0; k < p.count; k++) m = m * 10 + uint64_t(p.digits[k] - '0');
        x = p.exp10 < 0 ? double(m) / exact_powers_of_ten[-p.exp10] : double(m) * exact_powers_of_ten[p.exp10];
    } else if (p.count) {
        x = double_conversion::Strtod(double_conversion::Vector<const char>(p.digits, int(p.count)),
                                      clamp_exponent(p.exp10));
        if (std::isinf(x)) {
            fp_flags_take();
            x = DBL_MAX;
            status = NUMREAD_RANGE;
        }
    }
    *out = p.negative ? -x : x;
    return status;
}

// Under the thread's decimal context; the context's status is left as it was.
static int part_to_decimal(number_part& p, uint64_t* out) {
    char* t = p.digits;
    uint64_t n = p.count;
    if (!n) t[n++] = '0';
    t[n++] = 'E';
    int e = clamp_exponent(p.exp10);
    n += uint64_t(snprintf(t + n, PART_SLACK - 2, "%d", e));
    t[n] = 0;
    if (p.negative) *--t = '-';
    decContext* ctx = dq_context();
    uint32_t saved = ctx->status;
    ctx->status = 0;
    decQuad v = dq_from_string(t);
    bool overflow = (ctx->status & DEC_Overflow) != 0;
    ctx->status = saved;
    int status = NUMREAD_OK;
    if (overflow) {
        fp_flags_take();
        v = dq_from_string(p.negative ? "-9.999999999999999999999999999999999E6144" : "9.999999999999999999999999999999999E6144");
        status = NUMREAD_RANGE;
    }
    out[0] = v.lo;
    out[1] = v.hi;
    return status;
}

template <class C>
static int parse_number(parsed_number* out, const number_syntax* syntax, const C* text, uint64_t length,
                        uint64_t* consumed, int repr) {
    const number_syntax& sy = syntax ? *syntax : digits_only_syntax;
    out->re = out->im = 0;
    out->dec[0] = out->dec[1] = 0;
    char small[STACK_TEXT_CHARS + 2 * PART_SLACK + 2];
    char* buffer = small;
    if (length > STACK_TEXT_CHARS) {
        buffer = static_cast<char*>(malloc(length + 2 * PART_SLACK + 2));
        if (!buffer) {
            out->kind = 10;
            *consumed = 0;
            return NUMREAD_NO_MEMORY;
        }
    }
    uint64_t i = 0;
    number_part real, imag;
    real.digits = buffer + 1;
    int status = read_part(sy, text, length, &i, &real);
    bool has_imag = false;
    if (status == NUMREAD_OK && length - i >= 2 && in_set(sy.sets[NSET_COMPLEX], text[i])) {
        uint32_t next = uint32_t(text[i + 1]);
        if (is_digit(next) || in_set(sy.sets[NSET_MINUS], next) ||
            (in_set(sy.sets[NSET_POINT], next) && i + 2 < length && is_digit(uint32_t(text[i + 2])))) {
            i++;
            has_imag = true;
            imag.digits = real.digits + real.count + PART_SLACK;
            status = read_part(sy, text, length, &i, &imag);
        }
    }
    *consumed = i;
    bool real_ok = status == NUMREAD_OK || has_imag;
    int range = 0;
    bool complex = false;
    if (real_ok && has_imag && status == NUMREAD_OK && imag.count) {
        // a complex number holds doubles whatever the representation; under
        // 645 an imaginary part that underflows to zero leaves a real number
        range = part_to_double(imag, &out->im);
        complex = repr == NUMREAD_DECIMAL || out->im != 0;
    }
    out->im = complex ? out->im : 0;
    if (!real_ok) {
        out->kind = repr == NUMREAD_DECIMAL ? 12 : 5;
        if (repr == NUMREAD_DECIMAL) {
            decQuad z = dq_zero();
            out->dec[0] = z.lo, out->dec[1] = z.hi;
        }
    } else if (complex) {
        out->kind = 10;
        range |= part_to_double(real, &out->re);
    } else if (repr == NUMREAD_DECIMAL) {
        out->kind = 12;
        range = part_to_decimal(real, out->dec);
    } else {
        out->kind = 5;
        range = part_to_double(real, &out->re);
    }
    if (buffer != small) free(buffer);
    if (status != NUMREAD_OK) return status;
    return range ? NUMREAD_RANGE : NUMREAD_OK;
}

int parse_number_text(parsed_number* out, const number_syntax* syntax, const char32_t* text, uint64_t length,
                      uint64_t* consumed, int repr) {
    return parse_number(out, syntax, text, length, consumed, repr);
}
int parse_number_text16(parsed_number* out, const number_syntax* syntax, const char16_t* text, uint64_t length,
                        uint64_t* consumed, int repr) {
    return parse_number(out, syntax, text, length, consumed, repr);
}
int parse_number_text8(parsed_number* out, const number_syntax* syntax, const uint8_t* text, uint64_t length,
                       uint64_t* consumed, int repr) {
    return parse_number(out, syntax, text, length, consumed, repr);
}

double parse_double_text(const number_syntax* syntax, const char32_t* text, uint64_t length, uint64_t* consumed,
                         int* status) {
    parsed_number v;
    int s = parse_number(&v, syntax, text, length, consumed, NUMREAD_FLOAT);
    if (s == NUMREAD_OK && v.kind == 10) s = NUMREAD_INVALID;
    *status = s;
    return v.re;
}
