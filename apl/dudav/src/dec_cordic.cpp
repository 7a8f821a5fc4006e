// The decimal exponential, logarithm, power, square root and hypotenuse to
// about 34 digits: a hyperbolic CORDIC engine on 128-bit fixed-point numbers
// with 37 decimal places, and the short power series around 0 and 1.
#define DECNUMDIGITS 80
#include "dec_elem.h"
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <decContext.h>
#include <decNumber.h>

// The library's conversions between its number form and the stored decimal128.
struct dpd_bytes { uint8_t bytes[16]; };
extern "C" {
// C linkage matches these functions by name alone, so the compiler cannot check that dpd_bytes
// agrees with the library's own 16-byte decimal128.
dpd_bytes* __dpd128FromNumber(dpd_bytes*, const decNumber*, decContext*);
decNumber* __dpd128ToNumber(const dpd_bytes*, decNumber*);
}

namespace {

using fixed128 = __int128;

// The halves are joined as unsigned numbers, so lo never spreads a sign into hi. A negative
// constant is written by negating the result, as with the logarithms below.
constexpr fixed128 make_fixed(uint64_t hi, uint64_t lo) { return fixed128((unsigned __int128)hi << 64 | lo); }
// A signed 128-bit integer ends near 1.70E38, so with this scale the fixed-point numbers only
// reach about ±17.01. Every intermediate x, y and z of the engine has to stay inside that.
constexpr fixed128 FIXED_ONE = make_fixed(0x0785ee10d5da46d9ull, 0x00f436a000000000ull);   // 10^37

// There is no 128-bit integer literal, so each angle is stored as two 64-bit halves, high half
// first, and angle() joins them.
struct fixed_pair {
    uint64_t hi, lo;
};
// atanh(2^-i) × 10^37 rounded, i = 1 … 123.
const fixed_pair atanh_table[123] = {
    {0x0421ecd6c315da6aull, 0xfcb2df802ee5482bull},  // 1
    {0x01ebe83d1e30ac51ull, 0xf398ad38064f712aull},  // 2
    {0x00f201ca30ec11b4ull, 0x34234e884ebec43eull},  // 3
    {0x00788718d1f0c8c9ull, 0x6886a845ea99e525ull},  // 4
    {0x003c34753b7444e0ull, 0x5bc49f47fcf4d58aull},  // 5
    {0x001e1858c7ddd382ull, 0xa0f12fda661851e7ull},  // 6
    {0x000f0bf031ac07efull, 0xd45e4cdfc6b6bf3full},  // 7
    {0x000785f092d16114ull, 0x2732fc5629e5ba63ull},  // 8
    {0x0003c2f758aa39e0ull, 0x7f516ed0ef573d39ull},  // 9
    {0x0001e17b8e3d5f08ull, 0x74a425f116996b8full},  // 10
    {0x0000f0bdc35bb84eull, 0xabce6cddddc85d34ull},  // 11
    {0x0000785ee1357d44ull, 0xdf6cea9deff0d7b5ull},  // 12
    {0x00003c2f708bb2c6ull, 0x42c1db9f8e833f8eull},  // 13
    {0x00001e17b843f7e7ull, 0x9cd13015360dcfbeull},  // 14
    {0x00000f0bdc21bfc4ull, 0x5ddf16ff1dccd3b3ull},  // 15
    {0x00000785ee10d85cull, 0x40de9f137ddaa3a1ull},  // 16
    {0x000003c2f7086b3dull, 0x62ad3419e7c09d1eull},  // 17
    {0x000001e17b843580ull, 0x999e56afe6525deaull},  // 18
    {0x000000f0bdc21abcull, 0x89d822ecd8e22e0full},  // 19
    {0x000000785ee10d5dull, 0xcc8d30690d638cd4ull},  // 20
    {0x0000003c2f7086aeull, 0xd73abc12daf1efd3ull},  // 21
    {0x0000001e17b84357ull, 0x69bbe28538020becull},  // 22
    {0x0000000f0bdc21abull, 0xb4a1c1d2155230edull},  // 23
    {0x0000000785ee10d5ull, 0xda495afaf9d33e19ull},  // 24
    {0x00000003c2f7086aull, 0xed23bcbfbacee3c3ull},  // 25
    {0x00000001e17b8435ull, 0x7691c04825241a78ull},  // 26
    {0x00000000f0bdc21aull, 0xbb48dc611b89a24full},  // 27
    {0x00000000785ee10dull, 0x5da46db82ee3c3caull},  // 28
    {0x000000003c2f7086ull, 0xaed236cd0b95c039ull},  // 29
    {0x000000001e17b843ull, 0x57691b64a44f5be7ull},  // 30
    {0x000000000f0bdc21ull, 0xabb48db215f83d6dull},  // 31
    {0x000000000785ee10ull, 0xd5da46d9037630a6ull},  // 32
    {0x0000000003c2f708ull, 0x6aed236c80ca5a91ull},  // 33
    {0x0000000001e17b84ull, 0x357691b640471590ull},  // 34
    {0x0000000000f0bdc2ull, 0x1abb48db201fc7d1ull},  // 35
    {0x0000000000785ee1ull, 0x0d5da46d900f6b8aull},  // 36
    {0x00000000003c2f70ull, 0x86aed236c807a6b9ull},  // 37
    {0x00000000001e17b8ull, 0x4357691b6403d17bull},  // 38
    {0x00000000000f0bdcull, 0x21abb48db201e881ull},  // 39
    {0x00000000000785eeull, 0x10d5da46d900f439ull},  // 40
    {0x000000000003c2f7ull, 0x086aed236c807a1cull},  // 41
    {0x000000000001e17bull, 0x84357691b6403d0eull},  // 42
    {0x000000000000f0bdull, 0xc21abb48db201e87ull},  // 43
    {0x000000000000785eull, 0xe10d5da46d900f43ull},  // 44
    {0x0000000000003c2full, 0x7086aed236c807a2ull},  // 45
    {0x0000000000001e17ull, 0xb84357691b6403d1ull},  // 46
    {0x0000000000000f0bull, 0xdc21abb48db201e8ull},  // 47
    {0x0000000000000785ull, 0xee10d5da46d900f4ull},  // 48
    {0x00000000000003c2ull, 0xf7086aed236c807aull},  // 49
    {0x00000000000001e1ull, 0x7b84357691b6403dull},  // 50
    {0x00000000000000f0ull, 0xbdc21abb48db201full},  // 51
    {0x0000000000000078ull, 0x5ee10d5da46d900full},  // 52
    {0x000000000000003cull, 0x2f7086aed236c808ull},  // 53
    {0x000000000000001eull, 0x17b84357691b6404ull},  // 54
    {0x000000000000000full, 0x0bdc21abb48db202ull},  // 55
    {0x0000000000000007ull, 0x85ee10d5da46d901ull},  // 56
    {0x0000000000000003ull, 0xc2f7086aed236c80ull},  // 57
    {0x0000000000000001ull, 0xe17b84357691b640ull},  // 58
    {0x0000000000000000ull, 0xf0bdc21abb48db20ull},  // 59
    {0x0000000000000000ull, 0x785ee10d5da46d90ull},  // 60
    {0x0000000000000000ull, 0x3c2f7086aed236c8ull},  // 61
    {0x0000000000000000ull, 0x1e17b84357691b64ull},  // 62
    {0x0000000000000000ull, 0x0f0bdc21abb48db2ull},  // 63
    {0x0000000000000000ull, 0x0785ee10d5da46d9ull},  // 64
    {0x0000000000000000ull, 0x03c2f7086aed236dull},  // 65
    {0x0000000000000000ull, 0x01e17b84357691b6ull},  // 66
    {0x0000000000000000ull, 0x00f0bdc21abb48dbull},  // 67
    {0x0000000000000000ull, 0x00785ee10d5da46eull},  // 68
    {0x0000000000000000ull, 0x003c2f7086aed237ull},  // 69
    {0x0000000000000000ull, 0x001e17b84357691bull},  // 70
    {0x0000000000000000ull, 0x000f0bdc21abb48eull},  // 71
    {0x0000000000000000ull, 0x000785ee10d5da47ull},  // 72
    {0x0000000000000000ull, 0x0003c2f7086aed23ull},  // 73
    {0x0000000000000000ull, 0x0001e17b84357692ull},  // 74
    {0x0000000000000000ull, 0x0000f0bdc21abb49ull},  // 75
    {0x0000000000000000ull, 0x0000785ee10d5da4ull},  // 76
    {0x0000000000000000ull, 0x00003c2f7086aed2ull},  // 77
    {0x0000000000000000ull, 0x00001e17b8435769ull},  // 78
    {0x0000000000000000ull, 0x00000f0bdc21abb5ull},  // 79
    {0x0000000000000000ull, 0x00000785ee10d5daull},  // 80
    {0x0000000000000000ull, 0x000003c2f7086aedull},  // 81
    {0x0000000000000000ull, 0x000001e17b843577ull},  // 82
    {0x0000000000000000ull, 0x000000f0bdc21abbull},  // 83
    {0x0000000000000000ull, 0x000000785ee10d5eull},  // 84
    {0x0000000000000000ull, 0x0000003c2f7086afull},  // 85
    {0x0000000000000000ull, 0x0000001e17b84357ull},  // 86
    {0x0000000000000000ull, 0x0000000f0bdc21acull},  // 87
    {0x0000000000000000ull, 0x0000000785ee10d6ull},  // 88
    {0x0000000000000000ull, 0x00000003c2f7086bull},  // 89
    {0x0000000000000000ull, 0x00000001e17b8435ull},  // 90
    {0x0000000000000000ull, 0x00000000f0bdc21bull},  // 91
    {0x0000000000000000ull, 0x00000000785ee10dull},  // 92
    {0x0000000000000000ull, 0x000000003c2f7087ull},  // 93
    {0x0000000000000000ull, 0x000000001e17b843ull},  // 94
    {0x0000000000000000ull, 0x000000000f0bdc22ull},  // 95
    {0x0000000000000000ull, 0x000000000785ee11ull},  // 96
    {0x0000000000000000ull, 0x0000000003c2f708ull},  // 97
    {0x0000000000000000ull, 0x0000000001e17b84ull},  // 98
    {0x0000000000000000ull, 0x0000000000f0bdc2ull},  // 99
    {0x0000000000000000ull, 0x0000000000785ee1ull},  // 100
    {0x0000000000000000ull, 0x00000000003c2f71ull},  // 101
    {0x0000000000000000ull, 0x00000000001e17b8ull},  // 102
    {0x0000000000000000ull, 0x00000000000f0bdcull},  // 103
    {0x0000000000000000ull, 0x00000000000785eeull},  // 104
    {0x0000000000000000ull, 0x000000000003c2f7ull},  // 105
    {0x0000000000000000ull, 0x000000000001e17cull},  // 106
    {0x0000000000000000ull, 0x000000000000f0beull},  // 107
    {0x0000000000000000ull, 0x000000000000785full},  // 108
    {0x0000000000000000ull, 0x0000000000003c2full},  // 109
    {0x0000000000000000ull, 0x0000000000001e18ull},  // 110
    {0x0000000000000000ull, 0x0000000000000f0cull},  // 111
    {0x0000000000000000ull, 0x0000000000000786ull},  // 112
    {0x0000000000000000ull, 0x00000000000003c3ull},  // 113
    {0x0000000000000000ull, 0x00000000000001e1ull},  // 114
    {0x0000000000000000ull, 0x00000000000000f1ull},  // 115
    {0x0000000000000000ull, 0x0000000000000078ull},  // 116
    {0x0000000000000000ull, 0x000000000000003cull},  // 117
    {0x0000000000000000ull, 0x000000000000001eull},  // 118
    {0x0000000000000000ull, 0x000000000000000full},  // 119
    {0x0000000000000000ull, 0x0000000000000008ull},  // 120
    {0x0000000000000000ull, 0x0000000000000004ull},  // 121
    {0x0000000000000000ull, 0x0000000000000002ull},  // 122
    {0x0000000000000000ull, 0x0000000000000001ull},  // 123
};

// The reciprocal of the engine's gain over its 128 steps.
constexpr fixed128 GAIN_INVERSE = make_fixed(0x0a7d51bfe06874a5ull, 0xc1fd70e12c0540f2ull);

// The schedule: every index once, and 1, 4, 13, 40 and 121 twice (k → 3k+1).
struct cordic_schedule {
    // 123 indices and 5 repeats make exactly 128 steps. The engine loops count to 128 and
    // GAIN_INVERSE belongs to this very sequence, so the three must change together.
    uint8_t step[128];
    // The sequence begins 1, 1, 2, 3, 4, 4, 5. Without repeats a wrong turn at some index could
    // not be made good by the smaller angles after it. Doing 1 twice also widens the reach from
    // about 1.118 to about 1.667, which is needed because a reduced exponent can be as large as ½
    // ln 10, about 1.151.
    constexpr cordic_schedule() : step{} {
        int n = 0, repeat = 1;
        for (int i = 1; i <= 123; i++) {
            step[n++] = uint8_t(i);
            if (i == repeat) {
                step[n++] = uint8_t(i);
                // Runs through 1, 4, 13, 40, 121 and then 364, which the loop never meets.
                repeat = 3 * repeat + 1;
            }
        }
    }
};
constexpr cordic_schedule schedule;

// i is the shift count and starts at 1, while the table starts at 0.
inline fixed128 angle(int i) { return make_fixed(atanh_table[i - 1].hi, atanh_table[i - 1].lo); }

// Each constant is parsed on its first use and then lives as long as the program, so the returned
// reference stays valid and no other file's static initialisation can come too early for it.
#define DEC_CONSTANT(NAME, TEXT)                                  \
    const decQuad& NAME() {                                       \
        static const decQuad v = dq_from_string(TEXT);            \
        return v;                                                 \
    }
// 28 digits long, so its product with a whole number of up to 6 digits fits the 34 digits of a
// decQuad and is exact. ln10_low carries the digits that follow; the two are only useful as a
// pair.
DEC_CONSTANT(ln10_high, "2.302585092994045684017991454")
DEC_CONSTANT(ln10_low, "6.84364207601101488628772976E-28")
DEC_CONSTANT(log10e, "0.4342944819032518276511289189166051")
DEC_CONSTANT(one_thousandth, "0.001")
DEC_CONSTANT(exp_limit, "15000")
DEC_CONSTANT(log_low, "0.99")
DEC_CONSTANT(log_high, "1.01")
DEC_CONSTANT(tenth, "0.1")
DEC_CONSTANT(five, "5")
DEC_CONSTANT(half, "0.5")
DEC_CONSTANT(two64, "18446744073709551616")

// ½ ln 0.1 and ½ ln 0.2, where the logarithm of 0.1 < x ≤ 0.99 starts.
constexpr fixed128 HALF_LN_TENTH = -make_fixed(0x08a94f0cdd576cacull, 0x807c96848fd5346eull);
// Equals ½ ln 0.1 + ½ ln 2: the start for a mantissa that was halved because it was over 5.
constexpr fixed128 HALF_LN_FIFTH = -make_fixed(0x060dd513e14686bcull, 0xf04b8cb83534b956ull);
// Gives back the halving of a mantissa over 5 when the power of ten is accounted for separately.
constexpr fixed128 HALF_LN_TWO = make_fixed(0x029b79f8fc10e5efull, 0x903109cc5aa07b18ull);

}  // namespace

// ---- fixed point ----
fixed128 dec_to_fixed(const decQuad& x) {
    // Receives the 34 coefficient digits as characters. Even 34 nines fit easily in 128 bits, so
    // the loop below cannot overflow.
    char digits[34];
    int exponent;
    bool negative;
    dec_digits_raw(x, &exponent, &negative, digits);
    fixed128 c = 0;
    for (int i = 0; i < 34; i++) c = c * 10 + (digits[i] - '0');
    // The value is c × 10^exponent, so its fixed form is c × 10^(exponent + 37). For 15E-1, k is
    // 36 and the result is 15 × 10^36, which is 1.5.
    int k = exponent + 37;
    if (k >= 0) {
        // The caller must keep the magnitude below about 17, since nothing here checks the product
        // for overflow.
        for (; k > 0; k--) c *= 10;
    } else if (k < -34) {
        // c has at most 34 digits, so such a division could only give 0; the shortcut spares
        // thousands of rounds for a tiny x.
        c = 0;
    } else {
        // Places beyond the 37th are cut off, not rounded. The sign is put back afterwards, so the
        // cut is toward zero for both signs.
        for (; k < 0; k++) c /= 10;
    }
    return negative ? -c : c;
}

// The magnitude can have 39 digits, more than a decQuad holds, so it is split into q × 10^9 + r. q
// has at most 30 digits and is rebuilt exactly from its two 64-bit halves, which leaves the final
// addition as the one that may round.
decQuad fixed_to_dec(fixed128 n) {
    bool negative = n < 0;
    unsigned __int128 u = negative ? (unsigned __int128)(-n) : (unsigned __int128)n;
    unsigned __int128 q = u / 1000000000u;
    uint64_t r = uint64_t(u % 1000000000u);
    decQuad Q = dec_add(dec_mul(u64_to_dec(uint64_t(q >> 64)), two64()), u64_to_dec(uint64_t(q)));
    decQuad v = dec_add(dec_scale10(Q, -28), dec_scale10(u64_to_dec(r), -37));
    return negative ? dec_negate(v) : v;
}

// ---- the engine ----
fixed128 cordic_vectoring(fixed128 x, fixed128 y, fixed128 z) {
    // Each step turns y toward 0 and books the angle in z, so z ends as its starting value plus
    // atanh(y ÷ x). Only the ratio counts, so the gain needs no correction here. With x = 5 and y
    // = 3 it adds atanh 0.6 = 0.6931, which is ½ ln 4.
    for (int s = 0; s < 128; s++) {
        int i = schedule.step[s];
        // Both shifted values are taken before x or y changes, because the two updates of a step
        // must use the same old pair. The shift of a negative number keeps its sign.
        fixed128 xs = x >> i, ys = y >> i;
        if (y < 0) {
            x += ys;
            y += xs;
            z -= angle(i);
        } else {
            x -= ys;
            y -= xs;
            z += angle(i);
        }
    }
    return z;
}

// Turns z toward 0 while (x, y) moves along the hyperbola, ending at cosh z and sinh z. It
// converges for |z| up to about 1.667, the sum of all scheduled angles.
void cordic_rotation(fixed128 z, fixed128* cosh_out, fixed128* sinh_out) {
    // Every step is carried out in one direction or the other, even when z is already 0, so the
    // total gain is the same for every argument and can be divided out in advance by this start.
    fixed128 x = GAIN_INVERSE, y = 0;
    for (int s = 0; s < 128; s++) {
        int i = schedule.step[s];
        fixed128 xs = x >> i, ys = y >> i;
        if (z < 0) {
            x -= ys;
            y -= xs;
            z += angle(i);
        } else {
            x += ys;
            y += xs;
            z -= angle(i);
        }
    }
    *cosh_out = x;
    *sinh_out = y;
}

// The rotation reduced to p = x + y, since cosh z + sinh z = e^z. Adding its two updates gives p ×
// (1 ± 2^-i), so one variable does the work of two.
fixed128 cordic_exp(fixed128 z) {
    fixed128 p = GAIN_INVERSE;
    for (int s = 0; s < 128; s++) {
        int i = schedule.step[s];
        if (z >= 0) {
            // With z = 0 the first step multiplies p by 1.5 and the second by 0.5, after which z
            // is 0 again; the remaining steps and the starting value bring p back to 1.
            p += p >> i;
            z -= angle(i);
        } else {
            p -= p >> i;
            z += angle(i);
        }
    }
    return p;
}

// The constant itself is private to this file; this hands its scale to code elsewhere.
fixed128 fixed_one() { return FIXED_ONE; }

// ---- series: summed until a term no longer changes the sum (or the sum is not finite) ----
static bool settled(const decQuad& next, const decQuad& sum) { return !dec_is_finite(next) || dec_eq(next, sum); }

// Sums 1 + x + x²/2! + …, getting each term from the last by dividing by k and multiplying by x.
// Meant for small x: at 0.001 the tenth-power term is about 2.8E-37 and no longer alters 34
// digits.
decQuad dec_exp_series(const decQuad& x) {
    decQuad sum = dq_from_int32(1), term = x;
    for (uint32_t k = 2;; k++) {
        decQuad next = dec_add(sum, term);
        if (settled(next, sum)) return next;
        sum = next;
        term = dec_mul(dec_div(term, dec_from_u32(k)), x);
    }
}

// ln(1 + x) as x − x²/2 + x³/3 − …, two terms a round: d holds the even power to subtract, a the
// odd power to add. In the first round these are x²/2 and x³/3. x = 0 returns 0 at the first test.
decQuad dec_log1p_series(const decQuad& x) {
    decQuad sum = x, a = x;
    for (uint32_t k = 1;; k += 2) {
        decQuad d = dec_mul(a, x);
        decQuad next = dec_sub(sum, dec_div(d, dec_from_u32(k + 1)));
        if (settled(next, sum)) return next;
        sum = next;
        a = dec_mul(d, x);
        next = dec_add(sum, dec_div(a, dec_from_u32(k + 2)));
        if (settled(next, sum)) return next;
        sum = next;
    }
}

// ---- the functions ----
decQuad dec_exp(const decQuad& x) {
    // An x above -15000 and up to -0.001 also enters this block, matches none of its returns and
    // goes on to the engine below.
    if (!(dec_gt(x, one_thousandth()) && dec_le(x, exp_limit()))) {
        // e^15000 is about 10^6514, past decimal128's largest exponent of 6144, so the result is
        // infinity, made by dividing 1 by 0.
        if (dec_gt(x, exp_limit())) return dec_div(dq_from_int32(1), dq_zero());
        if (dec_gt(x, dec_negate(one_thousandth())) && dec_le(x, one_thousandth())) return dec_exp_series(x);
        if (dec_is_nan(x) || dec_le(x, dec_negate(exp_limit()))) return dec_is_finite(x) ? dq_zero() : x;
    }
    return dec_scaled_exp(x, dq_from_int32(1));
}

// Computes m × e^x by writing x as n × ln 10 + r, so that e^x = 10^n × e^r and the engine only
// sees the small r. For x = 10, n is 4, r is 0.78966 and e^r is 2.20265, giving 22026.5.
decQuad dec_scaled_exp(const decQuad& x, const decQuad& m) {
    decQuad n = dec_round_exact(dec_mul(x, log10e()));
    // The high part goes first: its product with n is exact, so the large cancellation loses
    // nothing, and the low part then corrects the small remainder.
    decQuad r = dec_sub(x, dec_mul(n, ln10_high()));
    r = dec_sub(r, dec_mul(n, ln10_low()));
    decQuad v = fixed_to_dec(cordic_exp(dec_to_fixed(r)));
    // m is multiplied in while the value is still near 1, before the power of ten is applied.
    v = dec_mul(v, m);
    int32_t k = dec_to_i32_trunc(n);
    if (k < dec_scaleb_limit) return dq_zero();
    return dec_scale10(v, k);
}

decQuad dec_log_fn(const decQuad& x) {
    if (dec_gt(x, log_high()) && dec_is_infinite(x)) return x;
    if (!dec_is_positive(x)) {
        errno = ERANGE;
        return dec_snan();
    }
    // Near 1 the logarithm is close to 0 and the engine's 37 decimal places would leave few
    // significant digits: for x = 1 + 1E-20 only about 17. The series keeps the full relative
    // precision.
    if (dec_gt(x, log_low()) && dec_le(x, log_high())) return dec_log1p_series(dec_sub(x, dq_from_int32(1)));
    // e × ln 10 is split so that its large part is exact and the rest is added
    // to the small logarithm before the one rounding that matters.
    decQuad w, large = dq_zero(), small = dq_zero();
    fixed128 z0 = 0;
    int32_t e = dec_exponent_of(x);
    // Takes out the power of ten. For x = 250, e is 2 and w is 2.5, and the result is 2 ln 10 + ln
    // 2.5 = 5.52146.
    w = dec_scale10(x, -e);
    if (dec_gt(x, log_high()) || dec_le(x, tenth())) {
        decQuad E = dec_from_i32(e);
        large = dec_mul(E, ln10_high());
        small = dec_mul(E, ln10_low());
        if (dec_gt(w, five())) {
            w = dec_mul(w, half());
            z0 = HALF_LN_TWO;
        }
    } else if (dec_gt(w, five())) {
        // For x = 0.8, w goes from 8 to 4, and twice (½ ln 0.2 + ½ ln 4) is -0.2231, which is ln
        // 0.8.
        w = dec_mul(w, half());
        z0 = HALF_LN_FIFTH;
    } else {
        // For x = 0.5, w is 5, and twice (½ ln 0.1 + ½ ln 5) is -0.6931. Starting the engine at
        // this offset lets -ln 10 and ln w cancel in fixed point rather than in a rounded decimal
        // subtraction.
        z0 = HALF_LN_TENTH;
    }
    fixed128 W = dec_to_fixed(w);
    // (W − 1) ÷ (W + 1) is the hyperbolic tangent of ½ ln W, so the engine returns z0 + ½ ln W;
    // the doubling follows in the return.
    fixed128 z = cordic_vectoring(W + FIXED_ONE, W - FIXED_ONE, z0);
    return dec_add(large, dec_add(fixed_to_dec(2 * z), small));
}

// ---- the power through a logarithm carried to 70 digits ----
// y × ln x is formed without rounding it to 34 digits first: rounded, its
// error would be multiplied into the result by the size of the product.
namespace {

// digits must not exceed DECNUMDIGITS, which sizes the decNumber variables. Traps are cleared so
// that an inexact or invalid result only sets a status bit. Half-even rounding also decides how
// dec_power picks its whole number N.
decContext wide_context() {
    decContext c;
    decContextDefault(&c, DEC_INIT_BASE);
    c.digits = 70;
    c.emax = 999999;
    c.emin = -999999;
    c.round = DEC_ROUND_HALF_EVEN;
    c.traps = 0;
    return c;
}

// Reads the decQuad's 16 bytes directly as a stored decimal128. Widening is exact.
void wide_from(const decQuad& v, decNumber* n) { __dpd128ToNumber(reinterpret_cast<const dpd_bytes*>(&v), n); }

// The way back to 34 digits: decNumberPlus does the rounding under the decimal128 context, so the
// conversion after it has nothing left to cut.
decQuad narrow_from(const decNumber* n) {
    decContext d;
    decContextDefault(&d, DEC_INIT_DECIMAL128);
    d.traps = 0;
    decNumber r;
    decNumberPlus(&r, n, &d);
    decQuad q;
    __dpd128FromNumber(reinterpret_cast<dpd_bytes*>(&q), &r, &d);
    return q;
}

// n ÷ 10^37 exactly.
void wide_from_fixed(fixed128 n, decNumber* out, decContext* c) {
    bool negative = n < 0;
    unsigned __int128 u = negative ? (unsigned __int128)(-n) : (unsigned __int128)n;
    char digits[48];
    // Digits are produced from the lowest up, so the buffer is filled backwards from its end. 39
    // digits and the terminator fit in 48, and n = 0 still yields one digit.
    int k = sizeof digits - 1;
    digits[k] = 0;
    do {
        digits[--k] = char('0' + int(u % 10));
        u /= 10;
    } while (u);
    char text[64];
    // The scale is written as an exponent in the text, so no division takes place, and 39 digits
    // fit the 70 of the context.
    snprintf(text, sizeof text, "%s%sE-37", negative ? "-" : "", digits + k);
    decNumberFromString(out, text, c);
}

const decNumber& wide_ln10() {
    static decNumber v;
    // The static initialiser runs the conversion once, on the first call; later calls just return
    // v. The text is longer than 70 digits and is rounded by the context.
    static bool ready = [] {
        decContext c = wide_context();
        decNumberFromString(&v, "2.302585092994045684017991454684364207601101488628772976033327900967572609677352", &c);
        return true;
    }();
    (void)ready;
    return v;
}

const decNumber& wide_log10e() {
    static decNumber v;
    static bool ready = [] {
        decContext c = wide_context();
        decNumberFromString(&v, "0.4342944819032518276511289189166050822943970058036665661144537831658646492088707", &c);
        return true;
    }();
    (void)ready;
    return v;
}

// ln x of a positive finite x, to about 36 places after the point.
void wide_log(const decQuad& x, decNumber* L, decContext* c) {
    if (dec_gt(x, log_low()) && dec_le(x, log_high())) {
        // The series gives only 34 digits, but of a value no larger than about 0.01, so its last
        // digit still lies near the 36th place.
        wide_from(dec_log1p_series(dec_sub(x, dq_from_int32(1))), L);
        return;
    }
    decNumber large;
    decNumberZero(&large);
    fixed128 z0 = 0;
    int32_t e = dec_exponent_of(x);
    decQuad w = dec_scale10(x, -e);
    if (dec_gt(x, log_high()) || dec_le(x, tenth())) {
        decNumber E;
        decNumberFromInt32(&E, e);
        // At 70 digits the product with ln 10 needs no high and low parts, unlike in dec_log_fn;
        // the choice of w and z0 is the same in both and should stay so.
        decNumberMultiply(&large, &E, &wide_ln10(), c);
        if (dec_gt(w, five())) {
            w = dec_mul(w, half());
            z0 = HALF_LN_TWO;
        }
    } else if (dec_gt(w, five())) {
        w = dec_mul(w, half());
        z0 = HALF_LN_FIFTH;
    } else {
        z0 = HALF_LN_TENTH;
    }
    fixed128 W = dec_to_fixed(w);
    fixed128 z = cordic_vectoring(W + FIXED_ONE, W - FIXED_ONE, z0);
    decNumber small;
    wide_from_fixed(2 * z, &small, c);
    decNumberAdd(L, &large, &small, c);
}

}  // namespace

decQuad dec_power(const decQuad& x, const decQuad& y) {
    // Tested before the zero base, so 0 to the power 0 is 1.
    if (dec_is_zero(y)) return dq_from_int32(1);
    if (dec_is_zero(x)) return dec_is_signed(y) ? dec_div(dq_from_int32(1), dq_zero()) : dq_zero();
    // Negative, infinite and NaN arguments have no place in the wide path, so the plain logarithm
    // and exponential settle them by their own special cases.
    if (!dec_is_positive(x) || !dec_is_finite(x) || !dec_is_finite(y)) return dec_exp(dec_mul(y, dec_log_fn(x)));
    decContext c = wide_context();
    decNumber L, Y, P;
    wide_log(x, &L, &c);
    wide_from(y, &Y);
    decNumberMultiply(&P, &Y, &L, &c);
    // Rounded only to choose the path; the reduction below continues from the unrounded P.
    decQuad p = narrow_from(&P);
    // outside the engine's range the exponential's own rules decide (series, zero, infinity)
    if (!((dec_gt(p, one_thousandth()) && dec_le(p, exp_limit())) ||
          (dec_le(p, dec_negate(one_thousandth())) && dec_gt(p, dec_negate(exp_limit())))))
        return dec_exp(p);
    decNumber N, R, T;
    decNumberMultiply(&N, &P, &wide_log10e(), &c);
    // Rounds to the nearest whole number, so R is at most ½ ln 10 in size and within the engine's
    // reach. For 2 to the power 10, P is 6.93147, N is 3, R is 0.02372 and e^R is 1.024, giving
    // 1024.
    decNumberToIntegralValue(&N, &N, &c);
    decNumberMultiply(&T, &N, &wide_ln10(), &c);
    decNumberSubtract(&R, &P, &T, &c);
    decQuad v = fixed_to_dec(cordic_exp(dec_to_fixed(narrow_from(&R))));
    // N is whole and, with |p| limited to 15000, no larger than about 6515, so the conversion
    // fits.
    int32_t k = decNumberToInt32(&N, &c);
    if (k < dec_scaleb_limit) return dq_zero();
    return dec_scale10(v, k);
}

decQuad dec_sqrt(const decQuad& x) {
    // Returned early because the refinement below would divide 0 by 0.
    if (dec_is_zero(x)) return x;
    if (dec_is_negative(x)) {
        errno = EDOM;   // what the first estimate's square root of a negative double reports
        return dec_snan();
    }
    if (!dec_is_finite(x)) return x;
    // Half the decimal exponent, cut toward zero, leaves m between 0.1 and 100, where a double can
    // hold it although x may lie far outside a double's range. For 123456, c is 2 and m is
    // 12.3456.
    int32_t c = dec_exponent_of(x) / 2;
    decQuad m = -2 * c < dec_scaleb_limit ? dq_zero() : dec_scale10(x, -2 * c);
    // The detour through double may touch errno; restoring it keeps a valid root from looking like
    // an error to the caller.
    int saved = errno;
    double estimate = std::sqrt(dec_to_double_via_text(m));
    errno = saved;
    decQuad y = double_to_dec(estimate);
    y = c < dec_scaleb_limit ? dq_zero() : dec_scale10(y, c);
    // Newton's step turns a relative error e into about e²/2. The double's 1E-16 becomes some
    // 5E-33 here, not yet good enough for 34 digits, so the step is done twice.
    y = dec_mul(half(), dec_add(y, dec_div(x, y)));
    y = dec_mul(half(), dec_add(y, dec_div(x, y)));
    return y;
}

// Factors out the larger argument, so the squares cannot overflow or vanish. For 3 and 4, q is
// 0.75, the root of 1.5625 is 1.25 and the result is 5. Both arguments are expected to be
// non-negative, as no absolute value is taken.
decQuad dec_hypot(const decQuad& a, const decQuad& b) {
    decQuad L = a, S = b;
    if (dec_ge(b, a)) {
        // The larger of two non-negative values being 0 means both are, and the division below
        // would be 0 by 0.
        if (dec_is_zero(b)) return dq_zero();
        L = b;
        S = a;
    }
    decQuad q = dec_div(S, L);
    return dec_mul(L, dec_sqrt(dec_add(dq_from_int32(1), dec_mul(q, q))));
}
