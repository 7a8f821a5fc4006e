// The comparison cells of the single-element tables: tolerant x ≤ y, which
// serves < ≤ ≥ >, and tolerant equality, which serves = and ≠.
#include <cmath>
#include "accessor.h"
#include "arith.h"
#include "complex.h"
#include "error.h"
#include "single.h"

namespace {

// Looks at both sides, so the cells need not spell out each order of a pair.
constexpr bool has_class(unsigned l, unsigned r, ss_class c) { return ss_class_of(l) == c || ss_class_of(r) == c; }

// ---- ≤ ----
// A complex operand takes part as its real part when its imaginary part is
// negligible, by the rule the array paths read complex elements as reals with
// (so 1<1J1E¯15 is 0 whatever the length of the arguments).
[[noreturn]] void complex_order_error(bool binary) {
    // Has to be [[noreturn]] in fact as well as in name: after calling it the readers below go
    // straight on to use the real part. The flag picks the last argument, 72 from ordered_double
    // and 46 from ordered_decimal.
    signal_error(ERR_DOMAIN, 0, 0, "scalarscalar", binary ? 72 : 46);
}
inline bool imaginary_negligible(acc_complex z) {
    double m = std::fabs(z.im);
    // The imaginary part counts when it exceeds both the fixed limit and the limit scaled by the
    // real part. With a real part of 1000 it may be up to 1000×ACC_TOLERANCE; with a real part of
    // 0 the fixed limit alone decides.
    return !(m > ACC_TOLERANCE && m > std::fabs(z.re) * ACC_TOLERANCE);
}

template <unsigned T> double ordered_double(const pocket* p) {
    // May signal in two ways: for a complex value whose imaginary part counts, and for a decimal
    // beyond the float64 range through decimal_to_double.
    if constexpr (ss_is_int(T)) return ss_int<T>(p);
    else if constexpr (T == ET_FLOAT64) return ss_double(p);
    else if constexpr (T == ET_DECF_DPD) return decimal_to_double(ss_decimal(p));
    else {
        acc_complex z = ss_complex(p);
        if (!imaginary_negligible(z)) complex_order_error(true);
        return z.re;
    }
}
template <unsigned T> decQuad ordered_decimal(const pocket* p) {
    if constexpr (ss_is_int(T)) return dq_from_int32(ss_int<T>(p));
    else if constexpr (T == ET_FLOAT64) return dq_from_double(ss_double(p));
    else if constexpr (T == ET_DECF_DPD) return ss_decimal(p);
    else {
        // The real part is converted after the imaginary one has been judged in float64, so the
        // test is the same under both settings of ⎕FR.
        acc_complex z = ss_complex(p);
        if (!imaginary_negligible(z)) complex_order_error(false);
        return dq_from_double(z.re);
    }
}

template <unsigned X, unsigned Y> int less_equal(pocket* x, pocket* y) {
    if constexpr (ss_is_int(X) && ss_is_int(Y)) {
        // Integers of different widths are compared exactly, without tolerance or ⎕FR. The
        // operands are parameters and not registers, so one kernel can answer x ≥ y as y ≤ x.
        return ss_int<X>(x) <= ss_int<Y>(y);
    } else if (ss_binary()) {
        // The two reads are separate statements because C++ leaves the order of evaluating call
        // arguments open, and with two bad operands that order decides which error is signalled.
        double b = ordered_double<Y>(y);  // the right-hand operand is tested first
        double a = ordered_double<X>(x);
        return float_tolerant_le(a, b, comparison_tolerance());
    } else {
        decQuad b = ordered_decimal<Y>(y);
        decQuad a = ordered_decimal<X>(x);
        // a ≤ b is asked as b ≥ a, hence the swapped arguments: for 2 ≤ 3 the call tests 3 ≥ 2.
        return dec_tolerant_ge(b, a, decimal_comparison_tolerance());
    }
}

// Yields no value and relies on signal_error not returning.
int order_character_error(pocket*, pocket*) { signal_error(ERR_DOMAIN, 0, 0, "scalarscalar", 26); }

struct le_cells {
    template <unsigned L, unsigned R> static constexpr scalarscalar_le_kernel cell() {
        // One character operand is enough for the error, unlike equality, where a character
        // against a number is simply 0. Complex with decimal is not handed over here: less_equal
        // reads both as reals.
        if constexpr (has_class(L, R, SSC_CHAR)) return order_character_error;
        else return less_equal<L, R>;
    }
};

// ---- = ----
inline pocket* left() { return as_pocket(Larg.pocket); }
inline pocket* right() { return as_pocket(Rarg.pocket); }

template <unsigned T> double real_double(const pocket* p) {
    // The last branch drops the imaginary part of a complex value, so real_equal may be called for
    // such an operand only once zero_imaginary has held.
    if constexpr (ss_is_int(T)) return ss_int<T>(p);
    else if constexpr (T == ET_FLOAT64) return ss_double(p);
    else if constexpr (T == ET_DECF_DPD) return decimal_to_double(ss_decimal(p));
    else return ss_complex(p).re;
}
template <unsigned T> decQuad real_decimal(const pocket* p) {
    if constexpr (ss_is_int(T)) return dq_from_int32(ss_int<T>(p));
    else if constexpr (T == ET_DECF_DPD) return ss_decimal(p);
    else if constexpr (T == ET_FLOAT64) return dq_from_double(ss_double(p));
    else return dq_from_double(ss_complex(p).re);
}
template <unsigned T> acc_complex complex_of(const pocket* p) {
    if constexpr (T == ET_CMPX) return ss_complex(p);
    else return acc_complex{real_double<T>(p), 0.0};
}
template <unsigned T> bool zero_imaginary(const pocket* p) {
    // An exact test without tolerance: 1J1E¯300 does not pass and is compared as complex.
    if constexpr (T == ET_CMPX) return ss_complex(p).im == 0;
    else return true;
}

// Two reals (a complex one with imaginary part 0 among them) by ⎕FR.
template <unsigned L, unsigned R> int real_equal() {
    if (ss_binary()) return float_tolerant_eq(real_double<L>(left()), real_double<R>(right()), comparison_tolerance());
    decQuad a = real_decimal<L>(left()), b = real_decimal<R>(right());
    return dq_tolerant_equal(a, b, decimal_comparison_tolerance());
}

template <unsigned L, unsigned R> int equal() {
    constexpr bool complex = has_class(L, R, SSC_Z);
    if constexpr (ss_is_int(L) && ss_is_int(R)) {
        // The first two cases are exact and settle pairs of integers and pairs of characters,
        // whose element widths may differ, before any tolerance is fetched.
        return ss_int<L>(left()) == ss_int<R>(right());
    } else if constexpr (ss_class_of(L) == SSC_CHAR && ss_class_of(R) == SSC_CHAR) {
        return ss_char<L>(left()) == ss_char<R>(right());
    } else if constexpr (complex && has_class(L, R, SSC_D)) {
        // complex with decimal: as reals when the imaginary part is 0
        if (zero_imaginary<L>(left()) && zero_imaginary<R>(right())) return real_equal<L, R>();
        // The decimal side is narrowed to float64 here, so one outside that range ends in DOMAIN
        // ERROR and not in 0.
        return complex_tolerant_equal(complex_of<L>(left()), complex_of<R>(right()), comparison_tolerance());
    } else if constexpr (complex) {
        // ⎕CT whatever ⎕FR holds
        return complex_tolerant_equal(complex_of<L>(left()), complex_of<R>(right()), comparison_tolerance());
    } else {
        return real_equal<L, R>();
    }
}

// A character never equals a number, so 'a'=1 is 0 without reading either operand.
int character_with_number() { return 0; }

struct eq_cells {
    template <unsigned L, unsigned R> static constexpr scalarscalar_eq_kernel cell() {
        // The inequality of the two tests is an exclusive or: exactly one side is a character. Two
        // characters go on to equal.
        if constexpr ((ss_class_of(L) == SSC_CHAR) != (ss_class_of(R) == SSC_CHAR)) return character_with_number;
        else return equal<L, R>;
    }
};

}  // namespace

// The kernels return 0 or 1, while the hand-over kernel runs the driver and returns
// SS_HANDED_OVER; a caller has to tell that apart before taking the value as a truth value.
extern const scalarscalar_le_matrix scalarscalar_less_equal =
    ss_build_matrix<scalarscalar_le_matrix, le_cells, scalarscalar_le_kernel, scalarscalar_le_handover>();
extern const scalarscalar_eq_matrix scalarscalar_equal =
    ss_build_matrix<scalarscalar_eq_matrix, eq_cells, scalarscalar_eq_kernel, scalarscalar_eq_handover>();
