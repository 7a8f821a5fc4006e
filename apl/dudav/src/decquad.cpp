// The decimal layer under the accessors: conversions between the stored
// 128-bit decimal form and integers, doubles and text, on decNumber.
#define DECNUMDIGITS 34
#include "decquad.h"
#include <decNumber.h>
#include <double-conversion/double-to-string.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The library's own decimal128 entry points without prefix produce the binary
// integer encoding on this platform; these produce the densely packed form.
struct dpd128 { uint8_t bytes[16]; };
extern "C" {
dpd128* __dpd128FromNumber(dpd128*, const decNumber*, decContext*);
decNumber* __dpd128ToNumber(const dpd128*, decNumber*);
}

decContext* dq_context() {
    static thread_local decContext ctx;
    static thread_local bool ready = false;
    if (!ready) {
        decContextDefault(&ctx, DEC_INIT_DECIMAL128);
        ready = true;
    }
    return &ctx;
}

static void to_num(const decQuad& v, decNumber* n) {
    __dpd128ToNumber(reinterpret_cast<const dpd128*>(&v), n);
}

static decQuad from_num(const decNumber* n) {
    decQuad r;
    __dpd128FromNumber(reinterpret_cast<dpd128*>(&r), n, dq_context());
    return r;
}

// Declet of each three-digit group, taken once from the library so that the
// integer conversions below can build the encoding directly.
static const uint16_t* declet_table() {
    static uint16_t table[1000];
    static bool ready = [] {
        decContext c;
        decContextDefault(&c, DEC_INIT_DECIMAL128);
        for (int i = 0; i < 1000; i++) {
            decNumber n;
            decNumberFromInt32(&n, i);
            dpd128 d;
            __dpd128FromNumber(&d, &n, &c);
            table[i] = uint16_t((d.bytes[0] | d.bytes[1] << 8) & 0x3FF);
        }
        return true;
    }();
    (void)ready;
    return table;
}

// Exponent 0, most significant digit 0: the high word of every integer below 10^33.
constexpr uint64_t DQ_INT_HIGH = 0x2208000000000000ull;

static decQuad encode_magnitude(uint64_t m, bool negative) {
    const uint16_t* t = declet_table();
    unsigned __int128 c = 0;
    for (int k = 0; m != 0; k++, m /= 1000) c |= (unsigned __int128)t[m % 1000] << (10 * k);
    decQuad r;
    r.lo = uint64_t(c);
    r.hi = DQ_INT_HIGH | uint64_t(c >> 64) | (negative ? 0x8000000000000000ull : 0);
    return r;
}

decQuad dq_from_int32(int32_t v) { return dq_from_int64(v); }
decQuad dq_from_int64(int64_t v) {
    return encode_magnitude(v < 0 ? 0 - uint64_t(v) : uint64_t(v), v < 0);
}
decQuad dq_from_uint64(uint64_t v) { return encode_magnitude(v, false); }

decQuad dq_from_string(const char* text) {
    decNumber n;
    decNumberFromString(&n, text, dq_context());
    return from_num(&n);
}

decQuad dq_from_double(double x) {
    if (std::isnan(x)) return dq_from_string("NaN");
    if (std::isinf(x)) return dq_from_string(x < 0 ? "-Infinity" : "Infinity");
    using double_conversion::DoubleToStringConverter;
    char digits[DoubleToStringConverter::kBase10MaximalLength + 1];
    bool sign;
    int length, point;
    DoubleToStringConverter::DoubleToAscii(x, DoubleToStringConverter::SHORTEST, 0, digits,
                                           sizeof digits, &sign, &length, &point);
    char text[48];
    snprintf(text, sizeof text, "%s%sE%d", sign ? "-" : "", digits, point - length);
    return dq_from_string(text);
}

char* dq_to_string(const decQuad& v, char* buffer) {
    decNumber n;
    to_num(v, &n);
    return decNumberToString(&n, buffer);
}

double dq_to_double(const decQuad& v) {
    char text[64];
    dq_to_string(v, text);
    return strtod(text, nullptr);
}

static unsigned combination(const decQuad& v) { return unsigned(v.hi >> 58) & 0x1F; }

bool dq_is_nan(const decQuad& v) { return combination(v) == 0x1F; }

bool dq_is_zero(const decQuad& v) {
    unsigned c = combination(v);
    if ((c & 0x18) == 0x18) return false;  // a leading digit of 8 or 9, or a special value
    return (c & 7) == 0 && v.lo == 0 && (v.hi & ((1ull << 46) - 1)) == 0;
}

bool dq_is_negative(const decQuad& v) { return (v.hi >> 63) && !dq_is_zero(v); }

int dq_compare(const decQuad& a, const decQuad& b) {
    decNumber x, y, r;
    to_num(a, &x);
    to_num(b, &y);
    decNumberCompare(&r, &x, &y, dq_context());
    if (decNumberIsNaN(&r)) return 2;
    if (decNumberIsZero(&r)) return 0;
    return decNumberIsNegative(&r) ? -1 : 1;
}

decQuad dq_round_integral(const decQuad& v) {
    decNumber n, r;
    to_num(v, &n);
    decNumberToIntegralValue(&r, &n, dq_context());
    return from_num(&r);
}

// Magnitude of a whole decNumber; false beyond 2^64 - 1 or for a special value.
static bool integral_magnitude(const decNumber* n, uint64_t* out) {
    if (n->bits & DECSPECIAL) return false;
    if (decNumberIsZero(n)) { *out = 0; return true; }
    if (n->exponent < 0 || n->digits + n->exponent > 20) return false;
    unsigned __int128 m = 0;
    int units = (n->digits + DECDPUN - 1) / DECDPUN;
    for (int i = units - 1; i >= 0; i--) m = m * 1000 + n->lsu[i];
    for (int e = 0; e < n->exponent; e++) m *= 10;
    if (m > (unsigned __int128)UINT64_MAX) return false;
    *out = uint64_t(m);
    return true;
}

bool dq_integral_to_uint64(const decQuad& r, uint64_t* out) {
    decNumber n;
    to_num(r, &n);
    if (decNumberIsNegative(&n) && !decNumberIsZero(&n)) return false;
    return integral_magnitude(&n, out);
}

bool dq_integral_to_int64(const decQuad& r, int64_t* out) {
    decNumber n;
    to_num(r, &n);
    uint64_t m;
    if (!integral_magnitude(&n, &m)) return false;
    bool negative = decNumberIsNegative(&n);
    if (m > (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull)) return false;
    *out = negative ? int64_t(0 - m) : int64_t(m);
    return true;
}

int32_t dq_to_int32_round_down(const decQuad& v) {
    decContext c = *dq_context();
    c.status = 0;  // an earlier failure must not colour this conversion
    c.round = DEC_ROUND_DOWN;
    decNumber n, r;
    to_num(v, &n);
    decNumberToIntegralValue(&r, &n, &c);
    uint64_t m;
    bool negative = decNumberIsNegative(&r);
    if (!integral_magnitude(&r, &m) || m > (negative ? 0x80000000ull : 0x7FFFFFFFull)) {
        decContextSetStatus(dq_context(), DEC_Invalid_operation);
        return 0;
    }
    return negative ? int32_t(0 - uint32_t(m)) : int32_t(m);
}

bool dq_is_whole32(const decQuad& v, int32_t* out) {
    if (dq_is_nan(v)) return false;
    decQuad r = dq_round_integral(v);
    if (dq_compare(v, r) != 0) return false;
    int64_t i;
    if (!dq_integral_to_int64(r, &i) || i < INT32_MIN || i > INT32_MAX) return false;
    *out = int32_t(i);
    return true;
}

bool dq_tolerant_equal(const decQuad& a, const decQuad& b, const decQuad& ct) {
    decNumber x, y, t;
    to_num(a, &x);
    to_num(b, &y);
    to_num(ct, &t);
    decContext* c = dq_context();
    decNumber r;
    decNumberCompare(&r, &x, &y, c);
    if (!decNumberIsNaN(&r) && decNumberIsZero(&r)) return true;
    if (decNumberIsZero(&t)) return false;
    if (decNumberIsNegative(&x) != decNumberIsNegative(&y)) return false;
    decNumberAbs(&x, &x, c);
    decNumberAbs(&y, &y, c);
    decNumberCompare(&r, &x, &y, c);
    const decNumber* big = decNumberIsNegative(&r) ? &y : &x;
    const decNumber* small = big == &x ? &y : &x;
    decNumber d, p;
    decNumberSubtract(&d, big, small, c);
    decNumberMultiply(&p, &t, big, c);
    if (decNumberIsNaN(&d) || decNumberIsNaN(&p)) return false;
    decNumberCompare(&r, &d, &p, c);
    return !decNumberIsNaN(&r) && (decNumberIsZero(&r) || decNumberIsNegative(&r));
}

// ---- arithmetic for the scalar functions ----
uint32_t dq_exception_mask() {
    return DEC_IEEE_754_Invalid_operation | DEC_IEEE_754_Overflow | DEC_IEEE_754_Division_by_zero;
}

uint32_t dq_status_take() {
    decContext* c = dq_context();
    uint32_t s = c->status & dq_exception_mask();
    c->status &= ~dq_exception_mask();
    return s;
}

template <decNumber* (*F)(decNumber*, const decNumber*, const decNumber*, decContext*)>
static decQuad dq_binary(const decQuad& a, const decQuad& b) {
    decNumber x, y, r;
    to_num(a, &x);
    to_num(b, &y);
    F(&r, &x, &y, dq_context());
    return from_num(&r);
}

template <decNumber* (*F)(decNumber*, const decNumber*, decContext*)>
static decQuad dq_unary(const decQuad& a) {
    decNumber x, r;
    to_num(a, &x);
    F(&r, &x, dq_context());
    return from_num(&r);
}

decQuad dq_add(const decQuad& a, const decQuad& b) { return dq_binary<decNumberAdd>(a, b); }
decQuad dq_subtract(const decQuad& a, const decQuad& b) { return dq_binary<decNumberSubtract>(a, b); }
decQuad dq_multiply(const decQuad& a, const decQuad& b) { return dq_binary<decNumberMultiply>(a, b); }
decQuad dq_divide(const decQuad& a, const decQuad& b) { return dq_binary<decNumberDivide>(a, b); }
decQuad dq_max(const decQuad& a, const decQuad& b) { return dq_binary<decNumberMax>(a, b); }
decQuad dq_min(const decQuad& a, const decQuad& b) { return dq_binary<decNumberMin>(a, b); }
decQuad dq_power(const decQuad& a, const decQuad& b) { return dq_binary<decNumberPower>(a, b); }
decQuad dq_abs(const decQuad& a) { return dq_unary<decNumberAbs>(a); }
decQuad dq_minus(const decQuad& a) { return dq_unary<decNumberMinus>(a); }
decQuad dq_exp(const decQuad& a) { return dq_unary<decNumberExp>(a); }
decQuad dq_ln(const decQuad& a) { return dq_unary<decNumberLn>(a); }

static decQuad dq_integral(const decQuad& a, enum rounding mode) {
    decContext* c = dq_context();
    enum rounding old = c->round;
    c->round = mode;
    decNumber x, r;
    to_num(a, &x);
    decNumberToIntegralValue(&r, &x, c);
    c->round = old;
    return from_num(&r);
}
decQuad dq_floor(const decQuad& a) { return dq_integral(a, DEC_ROUND_FLOOR); }
decQuad dq_ceiling(const decQuad& a) { return dq_integral(a, DEC_ROUND_CEILING); }

bool dq_is_finite(const decQuad& v) { return combination(v) < 0x1E; }

decQuad dq_pi() {
    static const decQuad pi = dq_from_string("3.141592653589793238462643383279503");
    return pi;
}
