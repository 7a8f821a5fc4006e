// The decimal layer under the accessors: conversions between the stored
// 128-bit decimal form and integers, doubles and text, on decNumber.
#define DECNUMDIGITS 34
#include "decquad.h"
#include <decNumber.h>
#include <double-conversion/double-to-string.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>

// The library's own decimal128 entry points without prefix produce the binary
// integer encoding on this platform; these produce the densely packed form.
struct dpd128 { uint8_t bytes[16]; };
extern "C" {
// Declared by hand, so the return types, argument order and C linkage must match the library's
// symbols exactly. The compiler has no header to check them against.
dpd128* __dpd128FromNumber(dpd128*, const decNumber*, decContext*);
decNumber* __dpd128ToNumber(const dpd128*, decNumber*);
}

// Reads the sixteen bytes of a decQuad in place, low word first, as the library's little-endian
// encoding. Changing the order or size of the two words breaks this and from_num alike.
static void to_num(const decQuad& v, decNumber* n) {
    __dpd128ToNumber(reinterpret_cast<const dpd128*>(&v), n);
}

// Encoding can still round or clamp, and it then notes that in the thread's context. A decNumber
// with more than 34 digits, or with an exponent outside the format, does not come through
// unchanged.
static decQuad from_num(const decNumber* n) {
    decQuad r;
    __dpd128FromNumber(reinterpret_cast<dpd128*>(&r), n, dq_context());
    return r;
}

// Declet of each three-digit group, taken once from the library so that the
// integer conversions below can build the encoding directly.
static const uint16_t* declet_table() {
    // The table is filled by the initialiser of the second static, which the language runs once
    // even when several threads arrive together. Later calls find it filled and just return the
    // pointer.
    static uint16_t table[1000];
    static bool ready = [] {
        decContext c;
        decContextDefault(&c, DEC_INIT_DECIMAL128);
        for (int i = 0; i < 1000; i++) {
            decNumber n;
            decNumberFromInt32(&n, i);
            dpd128 d;
            __dpd128FromNumber(&d, &n, &c);
            // The last three digits of the coefficient sit in the lowest ten bits of the encoding,
            // all of byte 0 and two bits of byte 1, so masking with 0x3FF isolates the declet of
            // i.
            table[i] = uint16_t((d.bytes[0] | d.bytes[1] << 8) & 0x3FF);
        }
        return true;
    }();
    (void)ready;
    return table;
}

// Exponent 0, most significant digit 0: the high word of every integer below 10^33.
constexpr uint64_t DQ_INT_HIGH = 0x2208000000000000ull;

// The three declets of a number below 1e9, in 30 bits.
static inline uint64_t three_declets(const uint16_t* t, uint32_t x) {
    // For x = 123456789, q is 123456 and q2 is 123, so 789 goes to bits 0-9, 456 to bits 10-19 and
    // 123 to bits 20-29. An x of 1e9 or more would make q2 index past the table.
    uint32_t q = x / 1000, q2 = q / 1000;
    return t[x - q * 1000] | uint64_t(t[q - q2 * 1000]) << 10 | uint64_t(t[q2]) << 20;
}

// Six declets fill the low word but four bits; the seventh (below 19)
// straddles the two words. Two independent 9-digit halves: callbacks encode
// every word they are given.
static decQuad encode_magnitude(uint64_t m, bool negative) {
    // The largest input, 18446744073709551615, splits into 709551615 for the low half, 446744073
    // for the next nine digits and 18 for the seventh declet.
    const uint16_t* t = declet_table();
    uint64_t upper = m / 1000000000;
    uint64_t top = t[upper / 1000000000];
    decQuad r;
    r.lo = three_declets(t, uint32_t(m % 1000000000)) | three_declets(t, uint32_t(upper % 1000000000)) << 30 |
           top << 60;
    // The shift by 60 above keeps just the low four bits of the seventh declet; its remaining bits
    // land here at the bottom of the high word. The sign is bit 63, so a negative magnitude of 0
    // would give a negative zero; dq_from_int64 never asks for one.
    r.hi = DQ_INT_HIGH | top >> 4 | (negative ? 0x8000000000000000ull : 0);
    return r;
}

decQuad dq_from_int32(int32_t v) { return dq_from_int64(v); }
decQuad dq_from_int64(int64_t v) {
    // Subtracting in unsigned arithmetic keeps the most negative value defined: -2^63 has no
    // positive int64_t counterpart, but 0 - uint64_t(v) gives 2^63.
    return encode_magnitude(v < 0 ? 0 - uint64_t(v) : uint64_t(v), v < 0);
}
decQuad dq_from_uint64(uint64_t v) { return encode_magnitude(v, false); }

// Text that is not a number becomes a NaN with a conversion error in the context's status. Text
// with more than 34 digits is rounded by the context's mode.
decQuad dq_from_string(const char* text) {
    decNumber n;
    decNumberFromString(&n, text, dq_context());
    return from_num(&n);
}

decQuad dq_from_double(double x) {
    // NaN and the infinities have no digits to generate, so they are settled here; double_to_dec
    // expects a finite value.
    if (std::isnan(x)) return dq_from_string("NaN");
    if (std::isinf(x)) return dq_from_string(x < 0 ? "-Infinity" : "Infinity");
    return double_to_dec(x);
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

// The five bits below the sign. They hold the leading digit together with the top exponent bits,
// or mark a special value: 0x1E is an infinity and 0x1F a NaN, quiet or signalling.
static unsigned combination(const decQuad& v) { return unsigned(v.hi >> 58) & 0x1F; }

bool dq_is_nan(const decQuad& v) { return combination(v) == 0x1F; }

bool dq_is_zero(const decQuad& v) {
    unsigned c = combination(v);
    if ((c & 0x18) == 0x18) return false;  // a leading digit of 8 or 9, or a special value
    // The low three combination bits are the leading digit, and the low 46 bits of the high word
    // with the whole low word are the other 33 digits. The exponent is ignored, so 0E+5 counts as
    // zero just as 0 does.
    return (c & 7) == 0 && v.lo == 0 && (v.hi & ((1ull << 46) - 1)) == 0;
}

// Minus infinity passes, and so does a NaN whose sign bit is set; dec_is_negative differs in
// turning NaNs away.
bool dq_is_negative(const decQuad& v) { return (v.hi >> 63) && !dq_is_zero(v); }

int dq_compare(const decQuad& a, const decQuad& b) {
    decNumber x, y, r;
    to_num(a, &x);
    to_num(b, &y);
    decNumberCompare(&r, &x, &y, dq_context());
    // This test has to come first: a NaN is not zero, so it would otherwise be reported as -1 or
    // 1.
    if (decNumberIsNaN(&r)) return 2;
    if (decNumberIsZero(&r)) return 0;
    return decNumberIsNegative(&r) ? -1 : 1;
}

// The library's integral rounding works on a copy of the context and judges
// that copy's status: a failure an earlier operation left there (a division
// impossible in a remainder, say) would make this whole number a NaN.
static void integral_value(decNumber* r, const decNumber* n, decContext* c) {
    uint32_t earlier = c->status;
    c->status = 0;
    decNumberToIntegralValue(r, n, c);
    // The earlier bits are put back by OR, so the caller sees both the old conditions and those
    // raised by this rounding.
    c->status |= earlier;
}

decQuad dq_round_integral(const decQuad& v) {
    decNumber n, r;
    to_num(v, &n);
    integral_value(&r, &n, dq_context());
    return from_num(&r);
}

// Magnitude of a whole decNumber; false beyond 2^64 - 1 or for a special value.
static bool integral_magnitude(const decNumber* n, uint64_t* out) {
    // Expects a value already rounded: 5.0 held as 50 with exponent -1 is refused by the exponent
    // test, although it is whole. The sign is ignored and left to the caller.
    if (n->bits & DECSPECIAL) return false;
    if (decNumberIsZero(n)) { *out = 0; return true; }
    // 2^64 - 1 has 20 digits, so a longer value cannot fit. The limit also keeps m below 10^20,
    // far inside 128 bits, so neither loop below can overflow.
    if (n->exponent < 0 || n->digits + n->exponent > 20) return false;
    unsigned __int128 m = 0;
    int units = (n->digits + DECDPUN - 1) / DECDPUN;
    // Units are stored least significant first, three digits each, hence the walk from the top and
    // the factor 1000. The factor is tied to a DECDPUN of 3.
    for (int i = units - 1; i >= 0; i--) m = m * 1000 + n->lsu[i];
    for (int e = 0; e < n->exponent; e++) m *= 10;
    if (m > (unsigned __int128)UINT64_MAX) return false;
    *out = uint64_t(m);
    return true;
}

bool dq_integral_to_uint64(const decQuad& r, uint64_t* out) {
    decNumber n;
    to_num(r, &n);
    // A negative zero is let through and gives 0.
    if (decNumberIsNegative(&n) && !decNumberIsZero(&n)) return false;
    return integral_magnitude(&n, out);
}

bool dq_integral_to_int64(const decQuad& r, int64_t* out) {
    decNumber n;
    to_num(r, &n);
    uint64_t m;
    if (!integral_magnitude(&n, &m)) return false;
    bool negative = decNumberIsNegative(&n);
    // The negative side reaches one further, so -9223372036854775808 fits while
    // 9223372036854775808 does not.
    if (m > (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull)) return false;
    *out = negative ? int64_t(0 - m) : int64_t(m);
    return true;
}

int32_t dq_to_int32_round_down(const decQuad& v) {
    // A copy, so that the rounding mode and the cleared status stay local. A failure therefore has
    // to be noted in the thread's own context explicitly, as is done below.
    decContext c = *dq_context();
    c.status = 0;  // an earlier failure must not colour this conversion
    c.round = DEC_ROUND_DOWN;
    decNumber n, r;
    to_num(v, &n);
    decNumberToIntegralValue(&r, &n, &c);
    uint64_t m;
    bool negative = decNumberIsNegative(&r);
    // The test follows truncation: -2147483648.9 becomes -2147483648 and fits, while 2147483648.9
    // becomes 2147483648 and does not. m is read only after integral_magnitude has set it.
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
    // An infinity equals its own rounding and gets this far; the integer conversion is what
    // refuses it. On failure the caller's integer is left untouched.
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
    // Exact equality is settled before the tolerance and sign tests, so equal values match even
    // with a zero tolerance, and 0 matches -0 although their signs differ.
    if (!decNumberIsNaN(&r) && decNumberIsZero(&r)) return true;
    if (decNumberIsZero(&t)) return false;
    if (decNumberIsNegative(&x) != decNumberIsNegative(&y)) return false;
    decNumberAbs(&x, &x, c);
    decNumberAbs(&y, &y, c);
    decNumberCompare(&r, &x, &y, c);
    // The tolerance is scaled by the larger magnitude, which makes the result the same when a and
    // b are swapped.
    const decNumber* big = decNumberIsNegative(&r) ? &y : &x;
    const decNumber* small = big == &x ? &y : &x;
    decNumber d, p;
    decNumberSubtract(&d, big, small, c);
    decNumberMultiply(&p, &t, big, c);
    // NaN operands are not caught by the comparisons above; they surface here as a NaN difference.
    if (decNumberIsNaN(&d) || decNumberIsNaN(&p)) return false;
    decNumberCompare(&r, &d, &p, c);
    // The boundary counts as equal: for 100 and 99 with tolerance 0.01, difference and allowance
    // are both 1. With 0.009 the allowance is 0.9 and they differ.
    return !decNumberIsNaN(&r) && (decNumberIsZero(&r) || decNumberIsNegative(&r));
}

// ---- arithmetic for the scalar functions ----
uint32_t dq_exception_mask() {
    // The invalid-operation constant is itself a group of library status bits, covering conversion
    // syntax and undefined or impossible division too.
    return DEC_IEEE_754_Invalid_operation | DEC_IEEE_754_Overflow | DEC_IEEE_754_Division_by_zero;
}

uint32_t dq_status_take() {
    decContext* c = dq_context();
    uint32_t s = c->status & dq_exception_mask();
    c->status &= ~dq_exception_mask();
    return s;
}

// The library routine is a template argument, so each wrapper below is the same decode, compute,
// encode sequence. Conditions from the routine and from the encoding both accumulate in the
// thread's status.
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
// Maximum and minimum do not spread a quiet NaN: when the other operand is a number, that number
// is the result.
decQuad dq_max(const decQuad& a, const decQuad& b) { return dq_binary<decNumberMax>(a, b); }
decQuad dq_min(const decQuad& a, const decQuad& b) { return dq_binary<decNumberMin>(a, b); }
decQuad dq_abs(const decQuad& a) { return dq_unary<decNumberAbs>(a); }
decQuad dq_minus(const decQuad& a) { return dq_unary<decNumberMinus>(a); }

// Changes the rounding mode of the thread's own context, so it must be restored before any return;
// otherwise later arithmetic on this thread would round in the wrong direction.
static decQuad dq_integral(const decQuad& a, enum rounding mode) {
    decContext* c = dq_context();
    enum rounding old = c->round;
    c->round = mode;
    decNumber x, r;
    to_num(a, &x);
    integral_value(&r, &x, c);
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

// ==== conversions and value operations of the whole system ====
namespace {

decQuad quad(const decNumber* n) { return from_num(n); }
void num(const decQuad& v, decNumber* n) { to_num(v, n); }

// The initialiser runs during program start and can rely on the declet table, because that is
// built on first call inside its function.
const decQuad two_32 = dq_from_uint64(4294967296ull);

// Whole value of v by the given rounding into the 32-bit ranges; out of range
// (or a NaN) gives 0 with invalid operation raised, as the library's own
// 32-bit conversions do.
bool round_to_magnitude(const decQuad& v, enum rounding mode, uint64_t* m, bool* negative) {
    decContext c = *dec_context();
    c.round = mode;
    c.status = 0;
    decNumber n, r;
    num(v, &n);
    // Infinities and NaNs leave both outputs unset, so callers must test the result before reading
    // them.
    if (n.bits & DECSPECIAL) return false;
    decNumberToIntegralValue(&r, &n, &c);
    *negative = decNumberIsNegative(&r);
    return integral_magnitude(&r, m);
}
uint32_t to_u32(const decQuad& v, enum rounding mode) {
    uint64_t m;
    bool negative;
    // A value such as -0.5 truncates to a negative zero and gives 0 without an error, whereas -1
    // is invalid.
    if (!round_to_magnitude(v, mode, &m, &negative) || m > 0xFFFFFFFFull || (negative && m != 0)) {
        decContextSetStatus(dec_context(), DEC_Invalid_operation);
        return 0;
    }
    return uint32_t(m);
}
int32_t to_i32(const decQuad& v, enum rounding mode) {
    uint64_t m;
    bool negative;
    if (!round_to_magnitude(v, mode, &m, &negative) || m > (negative ? 0x80000000ull : 0x7FFFFFFFull)) {
        decContextSetStatus(dec_context(), DEC_Invalid_operation);
        return 0;
    }
    return negative ? int32_t(0 - uint32_t(m)) : int32_t(m);
}

// Splits v into base 2^32 digits: 4294967301.75 gives 1 and 5.75, hence 4294967301. Each half is
// range-checked by itself, so 2^64 + 5 raises invalid operation for the upper half and returns the
// lower one, 5.
uint64_t to_u64_split(const decQuad& v) {
    uint64_t hi = to_u32(dec_div(v, two_32), DEC_ROUND_DOWN);
    uint64_t lo = to_u32(dec_rem(v, two_32), DEC_ROUND_DOWN);
    return hi * 4294967296ull + lo;
}

int compare(const decQuad& a, const decQuad& b) { return dq_compare(a, b); }

decQuad integral(const decQuad& v, enum rounding mode) {
    decContext c = *dec_context();
    c.round = mode;
    c.status = 0;  // an earlier failure must not make this a NaN
    decNumber x, r;
    num(v, &x);
    decNumberToIntegralValue(&r, &x, &c);
    // New conditions are passed on to the thread, apart from inexact: dropping a fraction here is
    // not recorded.
    dec_context()->status |= c.status & ~DEC_IEEE_754_Inexact;
    return quad(&r);
}

}  // namespace

void dec_digits_raw(const decQuad& v, int* exponent, bool* negative, char* buffer34) {
    decNumber n;
    num(v, &n);
    *negative = decNumberIsNegative(&n);
    // The coefficient is right-aligned over zeros: 12.5 gives 31 zeros and 125, with exponent -1.
    // An infinity or NaN reads as all zeros with exponent 0, so callers have to tell those apart
    // beforehand.
    memset(buffer34, '0', 34);
    if (n.bits & DECSPECIAL) {
        *exponent = 0;
        return;
    }
    uint8_t bcd[DECNUMDIGITS];
    decNumberGetBCD(&n, bcd);
    int digits = n.digits > 34 ? 34 : n.digits;
    for (int i = 0; i < digits; i++) buffer34[34 - digits + i] = char('0' + bcd[i]);
    *exponent = n.exponent;
}

int dec_to_digits(const decQuad& v, int n, int m, int* point, bool* negative, char* buffer) {
    char d[34];
    int q;
    dec_digits_raw(v, &q, negative, d);
    int j = 0;
    while (j < 34 && d[j] == '0') j++;
    // Places the point before the first significant digit: 12.5 has q = -1 and j = 31, so p = 2,
    // meaning 0.125 × 10^2.
    long p = long(q) + 34 - j;
    // Of the two limits the tighter wins; p + m is the number of significant digits that reach the
    // m-th decimal place. It is negative when the value lies wholly below half of that place, and
    // the result is then zero.
    long keep = std::min<long>(n, p + m);
    long end = j + keep;
    if (keep < 0) {
        end = j;
        p = 1;
    } else if (end < 34 && d[end] >= '5') {
        // Half away from zero on the digits; a carry out of the first digit lengthens by one place.
        long i = end - 1;
        while (i >= j && d[i] == '9') d[i--] = '0';
        if (i >= j) {
            d[i]++;
        } else {
            // All kept digits were nines. With n = 5 and m = 1, 9.96 keeps 99, which turns to 00;
            // one place is added, p goes from 1 to 2 and the first digit becomes 1, giving 100, or
            // 0.100 × 10^2. If n digits are already in use, the length stays.
            if (end < n + j) d[end++] = '0';
            p++;
            d[j] = '1';
        }
    }
    // The end can pass the coefficient when fewer digits exist than were asked for; the padding
    // below supplies the rest.
    if (end > 34) end = 34;
    // Nothing is left, as for a zero, where j is 34. The point is set to 1 whatever the exponent
    // was, so every zero comes out alike.
    if (end <= j) {
        end = j;
        p = 1;
    }
    int count = int(end - j);
    memmove(buffer, d + j, size_t(count));
    if (count < n) {
        memset(buffer + count, '0', size_t(n - count));
        count = n;
    }
    buffer[count] = 0;
    *point = int(p);
    return count;
}

int dec_to_digits34(const decQuad& v, int* point, bool* negative, char* buffer) {
    // The smallest exponent is -6176, so 10000 decimal places never limit the result and all 34
    // digits are kept without rounding.
    return dec_to_digits(v, 34, 10000, point, negative, buffer);
}

decQuad text_to_dec(const char16_t* text) {
    size_t length = 0;
    while (text[length]) length++;
    char* bytes = static_cast<char*>(malloc(length + 1));
    if (!bytes) {
        // This failure is reported through errno and the signalling NaN; the context's status is
        // not touched.
        errno = ERANGE;
        return dec_snan();
    }
    // No number holds a character above 255, so such a text stays no number.
    for (size_t i = 0; i < length; i++) bytes[i] = text[i] > 255 ? char(255) : char(text[i]);
    bytes[length] = 0;
    decQuad r = dq_from_string(bytes);
    free(bytes);
    return r;
}

decQuad u64_to_dec(uint64_t u) { return dq_from_uint64(u); }
decQuad i64_to_dec(int64_t i) { return dq_from_int64(i); }
decQuad dec_from_u32(uint32_t u) { return dq_from_uint64(u); }
decQuad dec_from_i32(int32_t i) { return dq_from_int64(i); }

int32_t dec_to_i32_trunc(const decQuad& v) { return to_i32(v, DEC_ROUND_DOWN); }

int64_t dec_to_i64_trunc(const decQuad& v) {
    static const decQuad low = dq_from_int64(-2147483648ll), high = dq_from_int64(2147483648ll);
    // The bounds are whole and the upper one is excluded, so truncation stays in the 32-bit range.
    // Other values, NaNs included, take the two divisions.
    if (!dq_is_nan(v) && dec_ge(v, low) && dec_lt(v, high)) return to_i32(v, DEC_ROUND_DOWN);
    // The split works on magnitudes: -5000000000.7 is negated, splits into 1 and 705032704, and
    // the sum 5000000000 is negated back in unsigned arithmetic.
    if (dq_is_signed(v)) return int64_t(0 - to_u64_split(dec_negate(v)));
    return int64_t(to_u64_split(v));
}

uint64_t dec_to_u64_trunc(const decQuad& v) {
    if (!dec_is_negative(v) && dec_lt(v, two_32)) return to_u32(v, DEC_ROUND_DOWN);
    return to_u64_split(v);
}

bool dec_is_whole(const decQuad& v, int32_t* out) {
    static const decQuad low = dq_from_string("-2147483648.5"), high = dq_from_string("2147483647.5");
    decQuad t = integral(v, DEC_ROUND_DOWN);
    // Range is tested before converting, so a whole value that is too large returns false without
    // raising invalid operation. An infinity equals its own truncation and is turned away by these
    // bounds.
    if (dq_is_nan(v) || dq_is_nan(t) || compare(t, v) != 0 || dec_lt(v, low) || dec_gt(v, high)) return false;
    *out = to_i32(v, DEC_ROUND_DOWN);
    return true;
}

decQuad double_to_dec(double d) {
    bool negative = std::signbit(d);
    double magnitude = std::fabs(d);
    // Shortest output needs at most 17 digits, plus the terminator.
    char digits[18];
    int length = 1, point = 1;
    if (magnitude == 0) {
        digits[0] = '0';
        digits[1] = 0;
    } else {
        using double_conversion::DoubleToStringConverter;
        bool sign;
        DoubleToStringConverter::DoubleToAscii(magnitude, DoubleToStringConverter::SHORTEST, 0, digits,
                                               sizeof digits, &sign, &length, &point);
    }
    decQuad v = dq_from_string(digits);
    if (negative) v = dec_negate(v);
    // The digits were read as a whole number, and the scale puts the point back: 1234.5 gives
    // 12345 with length 5 and point 4, so the exponent is -1. For 100 the digits are 1 with point
    // 3, giving 1E+2.
    return dec_scale10(v, point - length);
}

double dec_to_double_via_text(const decQuad& v) {
    char text[64];
    dq_to_string(v, text);
    // strtod leaves errno alone on success, so clearing it first lets the caller take a nonzero
    // value as coming from this conversion. dq_to_double does not do this.
    errno = 0;
    return strtod(text, nullptr);
}

decQuad dec_add(const decQuad& a, const decQuad& b) { return dq_binary<decNumberAdd>(a, b); }
decQuad dec_sub(const decQuad& a, const decQuad& b) { return dq_binary<decNumberSubtract>(a, b); }
decQuad dec_mul(const decQuad& a, const decQuad& b) { return dq_binary<decNumberMultiply>(a, b); }
decQuad dec_div(const decQuad& a, const decQuad& b) { return dq_binary<decNumberDivide>(a, b); }
// The result takes the sign of a: -7 and 3 give -1. When the whole quotient needs more than 34
// digits, the result is a NaN and an error status is raised.
decQuad dec_rem(const decQuad& a, const decQuad& b) { return dq_binary<decNumberRemainder>(a, b); }
decQuad dec_abs(const decQuad& a) { return dq_unary<decNumberAbs>(a); }
decQuad dec_negate(const decQuad& a) { return dq_unary<decNumberMinus>(a); }
// Works on the bits alone, so it raises no status and can give a zero or a NaN a sign, which
// dec_negate does not do for zeros.
decQuad dec_copy_sign(const decQuad& a, const decQuad& sign_of) {
    decQuad r = a;
    r.hi = (r.hi & ~0x8000000000000000ull) | (sign_of.hi & 0x8000000000000000ull);
    return r;
}

bool dec_eq(const decQuad& a, const decQuad& b) { return compare(a, b) == 0; }
bool dec_ne(const decQuad& a, const decQuad& b) { return compare(a, b) != 0; }
// The ordering tests name the exact result because compare returns 2 for a NaN; a test for greater
// than 0 in dec_gt would accept it.
bool dec_lt(const decQuad& a, const decQuad& b) { return compare(a, b) == -1; }
bool dec_le(const decQuad& a, const decQuad& b) { int c = compare(a, b); return c == -1 || c == 0; }
bool dec_gt(const decQuad& a, const decQuad& b) { return compare(a, b) == 1; }
bool dec_ge(const decQuad& a, const decQuad& b) { int c = compare(a, b); return c == 1 || c == 0; }

bool dec_is_nan(const decQuad& v) { return dq_is_nan(v); }
bool dec_is_infinite(const decQuad& v) { return combination(v) == 0x1E; }
bool dec_is_finite(const decQuad& v) { return dq_is_finite(v); }
bool dec_is_zero(const decQuad& v) { return dq_is_zero(v); }
bool dec_is_signed(const decQuad& v) { return dq_is_signed(v); }
bool dec_is_negative(const decQuad& v) { return dq_is_signed(v) && !dq_is_zero(v) && !dq_is_nan(v); }
bool dec_is_positive(const decQuad& v) { return !dq_is_signed(v) && !dq_is_zero(v) && !dq_is_nan(v); }

decQuad dec_floor(const decQuad& v) { return integral(v, DEC_ROUND_FLOOR); }
decQuad dec_trunc(const decQuad& v) { return integral(v, DEC_ROUND_DOWN); }
decQuad dec_round_half_up(const decQuad& v) { return integral(v, DEC_ROUND_HALF_UP); }
decQuad dec_round_exact(const decQuad& v) { return dq_unary<decNumberToIntegralExact>(v); }

decQuad dec_scale10(const decQuad& v, int32_t k) {
    // Below this limit the library treats the scale as invalid and would give a NaN, so the
    // underflow to zero is made here. The value itself is not looked at.
    if (k < dec_scaleb_limit) return dq_zero();
    return dq_binary<decNumberScaleB>(v, dq_from_int64(k));
}
// The exponent of the leading digit: 1234.5 gives 3. A zero has minus infinity as its logarithm,
// which does not fit, so the result is 0 with invalid operation raised.
int32_t dec_exponent_of(const decQuad& v) { return to_i32(dq_unary<decNumberLogB>(v), DEC_ROUND_DOWN); }
decQuad dec_frexp10(const decQuad& v, decQuad* exponent) {
    *exponent = dq_unary<decNumberLogB>(v);
    // For a finite nonzero value this leaves one digit before the point: 1234.5 gives 1.2345 and
    // exponent 3.
    return dq_binary<decNumberScaleB>(v, dec_negate(*exponent));
}

// The elementary functions (dec_exp, dec_log_fn, dec_sqrt, dec_power) are in dec_cordic.
