// The arithmetic cells of the single-element tables: + − × ÷ | of two simple
// scalars and ⌊ ⌈ rounding of one, computed in the machine type of the pair
// and handed to the result builders.
#include <cmath>
#include "arith.h"
#include "complex.h"
#include "error.h"
#include "residue.h"
#include "single.h"

namespace {

// The operands are read straight from the argument registers, so a kernel must take what it needs
// before it stores a result: store_scalar_result may write into one of these same pockets.
inline pocket* left() { return as_pocket(Larg.pocket); }
inline pocket* right() { return as_pocket(Rarg.pocket); }

// True when either side is of class c, so a test names a pairing once and covers both orders of
// the operands.
constexpr bool has_class(unsigned l, unsigned r, ss_class c) { return ss_class_of(l) == c || ss_class_of(r) == c; }

// A value of any numeric type in the domain of the operation.
template <unsigned T> inline double as_double(const pocket* p) {
    // The last branch takes whatever is neither integer nor float64 for a decimal, so complex
    // operands must go through as_complex. A decimal too large for a float64, such as 1E400, ends
    // in DOMAIN ERROR inside decimal_to_double.
    if constexpr (ss_is_int(T)) return ss_int<T>(p);
    else if constexpr (T == ET_FLOAT64) return ss_double(p);
    else return decimal_to_double(ss_decimal(p));
}
template <unsigned T> inline decQuad as_decimal(const pocket* p) {
    // Integers and float64s are widened to decimal here, which lets a mixed pair, or even two
    // float64s, be computed in decimal when ss_binary() is false.
    if constexpr (ss_is_int(T)) return dq_from_int32(ss_int<T>(p));
    else if constexpr (T == ET_FLOAT64) return dq_from_double(ss_double(p));
    else return ss_decimal(p);
}
template <unsigned T> inline acc_complex as_complex(const pocket* p) {
    // A real operand gets the imaginary part 0. The arithmetic cells hand decimal paired with
    // complex to the driver, so from them the real side is an integer or a float64.
    if constexpr (T == ET_CMPX) return ss_complex(p);
    else return acc_complex{as_double<T>(p), 0.0};
}

inline bool dec_infinite(const decQuad& v) { return !dq_is_finite(v) && !dq_is_nan(v); }

// An integer sum, difference or product that left the 32-bit range is exact
// in 64 bits: a float64 under ⎕FR 645, the exact decimal otherwise.
template <unsigned L, unsigned R> void wide_integer_result(int64_t v) {
    // The round trip through int32_t is the range test. 2147483647+1 gives 2147483648, which comes
    // back as ¯2147483648, differs, and goes on to the wider types; 2147483646+1 comes back
    // unchanged and stays an integer.
    if (v == int64_t(int32_t(v))) return scalar_result_from_int(int32_t(v), L, R);
    if (ss_binary()) {
        double d = double(v);
        // L and R travel with the value because store_scalar_result compares them with the result
        // type to see whether an argument pocket can be reused for it.
        store_scalar_result(ET_FLOAT64, &d, L, R);
    } else {
        // The conversion starts from the 64-bit integer and not from a double, which would round a
        // product such as 2147483647×2147483647, since that lies beyond 2^53.
        decQuad d = dq_from_int64(v);
        store_scalar_result(ET_DECF_DPD, &d, L, R);
    }
}

// The frame of the five arithmetic matrices: characters are DOMAIN ERROR,
// complex with decimal goes to the general driver.
template <class Op> struct arith_cells {
    // Characters are tested first, so a character operand gives DOMAIN ERROR whatever stands on
    // the other side. As the cell is chosen at compile time, Op::run is instantiated neither for
    // characters nor for complex with decimal, and its branches rely on that.
    template <unsigned L, unsigned R> static constexpr scalarscalar_kernel cell() {
        if constexpr (has_class(L, R, SSC_CHAR)) return scalarscalar_domain_error;
        else if constexpr (has_class(L, R, SSC_Z) && has_class(L, R, SSC_D)) return scalarscalar_handover;
        else return Op::template run<L, R>;
    }
};

// ---- + and − ----
template <bool Minus> struct add_subtract {
    // Serves the float64 sum and both parts of the complex one, so the sign is decided in one
    // place for them.
    static double op(double a, double b) { return Minus ? a - b : a + b; }
    template <unsigned L, unsigned R> static void run() {
        constexpr bool integer_side = ss_is_int(L) || ss_is_int(R);
        if constexpr (ss_is_int(L) && ss_is_int(R)) {
            // Both operands are widened to 64 bits before the addition; in 32 bits 2147483647+1
            // would be signed overflow, which is undefined in C++.
            int64_t a = ss_int<L>(left()), b = ss_int<R>(right());
            int64_t v = Minus ? a - b : a + b;
            // The range test is compiled in just for pairs with an SSC_I32 operand. The other
            // integer pairs are cast directly and rely on their sums and differences fitting 32
            // bits: for 16-bit values the extreme is ¯32768−32767, that is ¯65535.
            if constexpr (has_class(L, R, SSC_I32)) wide_integer_result<L, R>(v);
            else scalar_result_from_int(int32_t(v), L, R);
        } else if constexpr (has_class(L, R, SSC_Z)) {
            // Reached by complex with complex, integer or float64. A real operand takes part with
            // imaginary part 0, so 1J2+3 becomes (1+3)J(2+0), or 4J2.
            acc_complex a = as_complex<L>(left()), b = as_complex<R>(right());
            acc_complex z{op(a.re, b.re), op(a.im, b.im)};
            // a sum with an integer cannot reach the float64 limit
            if constexpr (!integer_side) complex_check_infinite(z);
            scalar_result_from_complex(z.re, z.im, L, R);
        } else if (ss_binary()) {
            // An integer operand lets the overflow check be left out, because adding at most about
            // 2.1E9 to a finite float64 near 1.8E308 is lost in rounding and cannot carry it to
            // infinity.
            double v = op(as_double<L>(left()), as_double<R>(right()));
            if constexpr (!integer_side) float_check_infinite(v);
            scalar_result_from_double(v, L, R);
        } else {
            decQuad a = as_decimal<L>(left()), b = as_decimal<R>(right());
            decQuad v = Minus ? dq_subtract(a, b) : dq_add(a, b);
            // Two decimals are the one pair that can overflow here: a finite float64 or an integer
            // is at most about 1.8E308, far too small to push a decimal sum past a limit above
            // 1E6144.
            if constexpr (L == ET_DECF_DPD && R == ET_DECF_DPD) dec_check_infinite(v);
            scalar_result_from_decimal(v, L, R);
        }
    }
};

// ---- × ----
struct multiply {
    template <unsigned L, unsigned R> static void run() {
        // A Boolean factor is 0 or 1: the product cannot overflow and is not checked.
        constexpr bool boolean_side = L == ET_BOOLEAN || R == ET_BOOLEAN;
        if constexpr (ss_is_int(L) && ss_is_int(R)) {
            // The Boolean cases pick one operand or 0 without multiplying, so the result is no
            // wider than the other factor and needs no range test. With an SSC_I32 operand the
            // product is formed in 64 bits, where even ¯2147483648×¯2147483648, 2^62, fits. The
            // last case multiplies in 32 bits: for 16-bit factors the largest product is 2^30.
            int32_t a = ss_int<L>(left()), b = ss_int<R>(right());
            if constexpr (L == ET_BOOLEAN) scalar_result_from_int(a ? b : 0, L, R);
            else if constexpr (R == ET_BOOLEAN) scalar_result_from_int(b ? a : 0, L, R);
            else if constexpr (has_class(L, R, SSC_I32)) wide_integer_result<L, R>(int64_t(a) * b);
            else scalar_result_from_int(a * b, L, R);
        } else if constexpr (has_class(L, R, SSC_Z)) {
            acc_complex a = as_complex<L>(left()), b = as_complex<R>(right());
            // For example 1J2×3J4: the real part is 3−8, the imaginary part 4+6, giving ¯5J10.
            acc_complex z{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
            if constexpr (!boolean_side) complex_check_infinite(z);
            scalar_result_from_complex(z.re, z.im, L, R);
        } else if (ss_binary()) {
            double v = as_double<L>(left()) * as_double<R>(right());
            if constexpr (!boolean_side) float_check_infinite(v);
            scalar_result_from_double(v, L, R);
        } else {
            // Both factors become decimal first, so under this setting two float64s give a decimal
            // product as well.
            decQuad v = dq_multiply(as_decimal<L>(left()), as_decimal<R>(right()));
            if constexpr (!boolean_side) dec_check_infinite(v);
            scalar_result_from_decimal(v, L, R);
        }
    }
};

// ---- ÷ ----
// A zero divisor of real numbers is always the general driver's (⎕DIV and
// 0÷0); a quotient that overflows with a divisor that is not zero is an error
// here, so that ⎕DIV never turns it into 0.
struct divide {
    template <unsigned L, unsigned R> static void run() {
        if constexpr (has_class(L, R, SSC_Z)) {
            // A complex pair goes to complex_divide_div with zero divisors included; the hand-over
            // further down concerns real divisors.
            acc_complex q = complex_divide_div(as_complex<L>(left()), as_complex<R>(right()));
            complex_check_infinite(q);
            scalar_result_from_complex(q.re, q.im, L, R);
        } else if constexpr (ss_is_int(R)) {
            // The test comes before the division and is exact. Handing over this late is possible
            // because the registers have not been touched yet. Past it the divisor is at least 1
            // in magnitude, so the quotient is no larger than the dividend and needs no overflow
            // check: 7÷2 is 3.5.
            if (ss_int<R>(right()) == 0) return scalarscalar_handover();
            if (ss_binary()) {
                scalar_result_from_double(as_double<L>(left()) / double(ss_int<R>(right())), L, R);
            } else {
                scalar_result_from_decimal(dq_divide(as_decimal<L>(left()), as_decimal<R>(right())), L, R);
            }
        } else if (ss_binary()) {
            double b = as_double<R>(right());
            double q = as_double<L>(left()) / b;
            // The finite quotient is tested first and settles the usual case at once. Otherwise
            // the order matters: b must be compared with 0 before float_check_infinite, since 1÷0
            // is infinite too and would be taken for an overflow such as 1E300÷1E¯300.
            if (std::isfinite(q)) return scalar_result_from_double(q, L, R);
            if (b == 0) return scalarscalar_handover();
            float_check_infinite(q);
            scalarscalar_handover();  // a NaN quotient
        } else {
            decQuad b = as_decimal<R>(right());
            decQuad q = dq_divide(as_decimal<L>(left()), b);
            // The decimal quotient is sorted by the same steps as the float64 one: finite, then
            // zero divisor, then overflow, then whatever remains to the driver.
            if (dq_is_finite(q)) return scalar_result_from_decimal(q, L, R);
            if (dq_is_zero(b)) return scalarscalar_handover();
            dec_check_infinite(q);
            scalarscalar_handover();
        }
    }
};

// ---- | ----
struct residue {
    template <unsigned L, unsigned R> static void run() {
        if constexpr (ss_is_int(L) && ss_is_int(R)) {
            // Two integers need no tolerance and do not consult ⎕FR.
            scalar_result_from_int(int_residue(ss_int<L>(left()), ss_int<R>(right())), L, R);
        } else if constexpr (has_class(L, R, SSC_Z)) {
            // The tolerance the array loops use: ⎕DCT as a double under ⎕FR 1287.
            double t = ss_binary() ? comparison_tolerance() : dq_to_double(decimal_comparison_tolerance());
            acc_complex z = complex_residue(as_complex<L>(left()), as_complex<R>(right()), t);
            scalar_result_from_complex(z.re, z.im, L, R);
        } else if (ss_binary()) {
            // Tolerant, so a right argument that is a multiple of the left but for rounding noise
            // is not left with a remainder of nearly the whole divisor.
            double z = float_tolerant_residue(as_double<L>(left()), as_double<R>(right()), comparison_tolerance());
            scalar_result_from_double(z, L, R);
        } else {
            decQuad t = decimal_comparison_tolerance();
            decQuad z;
            dec_tolerant_residue(&z, as_decimal<L>(left()), as_decimal<R>(right()), t);
            scalar_result_from_decimal(z, L, R);
        }
    }
};

}  // namespace

// The extern gives the const table external linkage even where no earlier declaration does; a
// const at namespace scope is otherwise private to its source file.
extern const scalarscalar_matrix scalarscalar_plus =
    ss_build_matrix<scalarscalar_matrix, arith_cells<add_subtract<false>>, scalarscalar_kernel, scalarscalar_handover>();
extern const scalarscalar_matrix scalarscalar_minus =
    ss_build_matrix<scalarscalar_matrix, arith_cells<add_subtract<true>>, scalarscalar_kernel, scalarscalar_handover>();
extern const scalarscalar_matrix scalarscalar_times =
    ss_build_matrix<scalarscalar_matrix, arith_cells<multiply>, scalarscalar_kernel, scalarscalar_handover>();
extern const scalarscalar_matrix scalarscalar_divide =
    ss_build_matrix<scalarscalar_matrix, arith_cells<divide>, scalarscalar_kernel, scalarscalar_handover>();
extern const scalarscalar_matrix scalarscalar_residue =
    ss_build_matrix<scalarscalar_matrix, arith_cells<residue>, scalarscalar_kernel, scalarscalar_handover>();

// ---- ⌊ ⌈ and rounding (⌊0.5+) of one element ----
namespace {

enum rounding_fn { FLOOR, CEILING, ROUND };

// Complex floor: each part floored with tolerance, then the part with the
// larger fraction raised when the fractions add up to 1 (a tie raises the real part).
acc_complex complex_floor_of(double a, double b, double t) {
    // The floors are tolerant, so a part just below a whole number may be floored upwards; its
    // fraction below is then slightly negative instead of close to 1 and does not raise anything.
    double fa = z_tolerant_floor(a, t), fb = z_tolerant_floor(b, t);
    double ra = a - fa, rb = b - fb;
    // 2.7J3.6 floors to 2J3 with fractions 0.7 and 0.6; they add up to 1.3 and the real one is
    // larger, giving 3J3. 0.2J0.3 adds up to 0.5 and stays 0J0.
    if (ra + rb >= 1) {
        if (ra >= rb) fa += 1;
        else fb += 1;
    }
    return acc_complex{fa, fb};
}

const decQuad& decimal_half() {
    // Parsed from text on the first call and kept, so later calls pay no conversion and the
    // returned reference stays valid.
    static const decQuad half = dq_from_string("5E-1");
    return half;
}

template <rounding_fn Fn, unsigned T> void rounding() {
    // The single operand is in the right register. It is read into locals before a result function
    // runs, as its pocket may be reused for the result.
    const pocket* p = right();
    if constexpr (T == ET_CMPX) {
        acc_complex z = ss_complex(p);
        double t = comparison_tolerance();
        acc_complex f;
        if constexpr (Fn == CEILING) {
            // Ceiling is the negated floor of the negated value. For 1.2J0.3 the floor of
            // ¯1.2J¯0.3 starts at ¯2J¯1 with fractions 0.8 and 0.7, the real part is raised to ¯1,
            // and negating gives 1J1.
            f = complex_floor_of(-z.re, -z.im, t);
            f = acc_complex{-f.re, -f.im};
        } else if constexpr (Fn == ROUND) {
            f = complex_floor_of(z.re + 0.5, z.im + 0, t);  // + 0 makes an imaginary ¯0 into 0
        } else {
            f = complex_floor_of(z.re, z.im, t);
        }
        // SS_NO_DONOR fills the place of the left operand's type, since there is no left operand
        // whose pocket could be reused.
        scalar_result_from_complex(f.re, f.im, SS_NO_DONOR, T);
    } else if (ss_binary()) {
        double x = T == ET_FLOAT64 ? ss_double(p) : decimal_to_double(ss_decimal(p));
        double t = comparison_tolerance();
        // Rounding goes half up, towards the larger number: 2.5 becomes the floor of 3.0, which is
        // 3, and ¯2.5 the floor of ¯2.0, which is ¯2.
        double y = Fn == CEILING ? float_tolerant_ceiling(x, t) : float_tolerant_floor(Fn == ROUND ? x + 0.5 : x, t);
        scalar_result_from_whole_double(y, SS_NO_DONOR, T);
    } else {
        decQuad x = T == ET_FLOAT64 ? dq_from_double(ss_double(p)) : ss_decimal(p);
        // The half is added after the conversion to decimal, so the addition is not subject to
        // float64 rounding.
        if constexpr (Fn == ROUND) x = dq_add(x, decimal_half());
        decQuad t = decimal_comparison_tolerance();
        decQuad y = Fn == CEILING ? dec_tolerant_ceiling(x, t) : dec_tolerant_floor(x, t);
        scalar_result_from_decimal(y, SS_NO_DONOR, T);
    }
}

template <rounding_fn Fn> constexpr scalarscalar_monadic_table rounding_table() {
    scalarscalar_monadic_table t{};
    for (unsigned type = 0; type < SS_ROWS; type++) {
        ss_class c = ss_class_of(type);
        // The nullptr marks numeric types that need real work; the assignments after the loop
        // replace it. A further non-integer numeric type would need its own assignment there, or a
        // call through its cell would go to a null pointer.
        t.cell[type] = c == SSC_NONE ? scalarscalar_monadic_handover
                       : c == SSC_CHAR ? scalarscalar_monadic_domain_error
                       : ss_is_int(type) ? scalarscalar_identity
                                         : nullptr;
    }
    t.cell[ET_FLOAT64] = rounding<Fn, ET_FLOAT64>;
    t.cell[ET_CMPX] = rounding<Fn, ET_CMPX>;
    t.cell[ET_DECF_DPD] = rounding<Fn, ET_DECF_DPD>;
    return t;
}

}  // namespace

extern const scalarscalar_monadic_table scalarscalar_floor = rounding_table<FLOOR>();
extern const scalarscalar_monadic_table scalarscalar_ceiling = rounding_table<CEILING>();
extern const scalarscalar_monadic_table scalarscalar_round = rounding_table<ROUND>();
