// The fetch table: reading one element of each source type as each target,
// checked (a value the target cannot hold exactly is an error).
#include "acccells.h"

using namespace acc;

// Rows: source element type; columns: target code (element types, then
// natural, integer, index).
static constexpr cell fetch_cells[ACC_TYPES][ACC_TARGETS] = {
    //  chr8  bool  int8  int16 int32 flt   nest  wch8  wch16 wch32 cmpx  rats  dec   int64 nat   int   index
    {SAME, D,    D,    D,    D,    D,    K,    N,    N,    N,    D,    D,    D,    D,    D,    D,    D},    // char8
    {D,    SAME, W,    W,    W,    W,    K,    D,    D,    D,    W,    N,    W,    W,    W,    W,    W},    // boolean
    {D,    B,    SAME, W,    W,    W,    K,    D,    D,    D,    W,    N,    W,    W,    P,    W,    PI},   // int8
    {D,    B,    R,    SAME, W,    W,    K,    D,    D,    D,    W,    N,    W,    W,    P,    W,    PI},   // int16
    {D,    B,    R,    R,    SAME, W,    K,    D,    D,    D,    W,    N,    W,    W,    P,    W,    PI},   // int32
    {D,    TB,   TI,   TI,   TI,   SAME, K,    D,    D,    D,    W,    N,    FD,   T64,  TU,   TS,   TUI},  // float64
    {I,    I,    I,    I,    I,    I,    SAME, I,    I,    I,    I,    N,    I,    I,    I,    I,    I},    // nested
    {N,    D,    D,    D,    D,    D,    K,    SAME, W,    W,    D,    D,    D,    D,    D,    D,    D},    // wchar8
    {N,    D,    D,    D,    D,    D,    K,    R,    SAME, W,    D,    D,    D,    D,    D,    D,    D},    // wchar16
    {N,    D,    D,    D,    D,    D,    K,    R,    R,    SAME, D,    D,    D,    D,    D,    D,    D},    // wchar32
    {D,    TB,   TI,   TI,   TI,   F,    K,    D,    D,    D,    SAME, N,    FD,   T64,  TU,   TS,   TUI},  // cmpx
    {D,    N,    N,    N,    N,    N,    N,    D,    D,    D,    N,    N,    N,    N,    N,    N,    N},    // rats
    {D,    TB,   TI,   TI,   TI,   F,    K,    D,    D,    D,    F,    N,    SAME, D64,  DU,   D64,  DUI},  // decf_dpd
    {N,    N,    N,    N,    N,    N,    K,    N,    N,    N,    N,    N,    N,    SAME, N,    N,    PI},   // int64
};

// The double that the float rules work on: a complex element must have a
// negligible imaginary part, a decimal one must lie within the double range.
template <unsigned S> static inline double source_double(accessor* a) {
    // The same order holds in each cell below: the element is read, back runs, and only then do
    // the checks that may signal an error begin.
    pos c = at(a);
    auto v = rd<S>(c);
    back(a, c);
    if constexpr (S == ET_FLOAT64)
        return v;
    else if constexpr (S == ET_CMPX)
        return imag_negligible(v.re, a, std::fabs(v.im));
    else
        return dec_to_double_checked(v, a);
}

// The cell is a compile-time constant, so each instance keeps one branch and tests no types at run
// time. The result is left in the member of a->value that suits T. D and N cells never get here,
// because fetch_entry sends them elsewhere.
template <unsigned S, unsigned T> static void fetch_cell(accessor* a) {
    constexpr cell c = fetch_cells[S][T];
    if constexpr (c == SAME || c == W || c == B || c == R || c == P || c == PI) {
        pos at_ = at(a);
        auto v = rd<S>(at_);
        back(a, at_);
        if constexpr (c == SAME) {
            set_value<T>(a, v);
        } else if constexpr (c == W) {
            set_value<T>(a, widen<T>(v));
        } else if constexpr (c == B) {
            // No tolerance for integers: 0 and 1 pass, 2 and -1 are domain errors.
            if (v != 0 && v != 1) fail_domain(a);
            set_value<T>(a, uint8_t(v));
        } else if constexpr (c == R) {
            // Tested before the cast, which would otherwise cut the value silently: an int16 of
            // 300 read as int8 exceeds 127 and fails, while -128 passes.
            if (v < std::numeric_limits<ct<T>>::min() || v > std::numeric_limits<ct<T>>::max()) fail_domain(a);
            set_value<T>(a, ct<T>(v));
        } else {
            // P and PI differ only in the error a negative value gives. Zero passes, and after
            // this test the cast to uint64_t keeps the value.
            if (v < 0) acc_signal_error(c == P ? ERR_DOMAIN : ERR_INDEX, a);
            set_value<T>(a, uint64_t(v));
        }
    } else if constexpr (c == TB) {
        double x = source_double<S>(a);
        // Values near 0 or 1 snap to exactly that bit; 0.5 is a domain error, and so is a NaN,
        // since it fails every comparison.
        if (x >= -ACC_TOLERANCE && x <= ACC_TOLERANCE)
            a->value.u8 = 0;
        else if (x >= 0.99999999999999 && x <= 1.00000000000001)
            a->value.u8 = 1;
        else
            fail_domain(a);
    } else if constexpr (c == TI) {
        // Two steps: the tolerant rounding settles on an int32, then the target's own range is
        // tested. For int16, 40000.0 passes the first and fails the second, as 40000 > 32767.
        int32_t i = float_to_int32_tolerant(source_double<S>(a), a);
        if (i < std::numeric_limits<ct<T>>::min() || i > std::numeric_limits<ct<T>>::max()) fail_domain(a);
        set_value<T>(a, ct<T>(i));
    } else if constexpr (c == T64) {
        // Goes straight to 64 bits, since passing through int32 as above would refuse
        // 3000000000.0.
        a->value.i64 = float_to_int64_tolerant(source_double<S>(a), a);
    } else if constexpr (c == TU) {
        a->value.u64 = float_to_natural(source_double<S>(a), a);
    } else if constexpr (c == TUI) {
        a->value.u64 = float_to_index(source_double<S>(a), a);
    } else if constexpr (c == TS) {
        // The integer target has its own conversion rule, separate from the tolerant one that the
        // int64 element target uses for the same double.
        a->value.i64 = float_to_int64_by_magnitude(source_double<S>(a), a);
    } else if constexpr (c == FD) {
        a->value.dec = dq_from_double(source_double<S>(a));
    } else if constexpr (c == F) {
        if constexpr (S == ET_CMPX) {
            // both parts, real first: a float64 reader takes the real part
            pos at_ = at(a);
            acc_complex z = rd<S>(at_);
            back(a, at_);
            // Called for its check alone; the result is dropped and z is stored with both its
            // parts.
            imag_negligible(z.re, a, std::fabs(z.im));
            a->value.c = z;
        } else {
            // Only decimal sources come here; T decides whether the double is stored alone or as a
            // complex number.
            double x = source_double<S>(a);
            if constexpr (T == ET_CMPX)
                a->value.c = make_complex(x);
            else
                a->value.f64 = x;
        }
    } else if constexpr (c == D64 || c == DU || c == DUI) {
        // Decimals bypass source_double here, because a double cannot hold every 64-bit integer:
        // 9007199254740993 would come out as 9007199254740992.
        pos at_ = at(a);
        decQuad v = rd<S>(at_);
        back(a, at_);
        if constexpr (c == D64)
            a->value.i64 = dec_to_int64_checked(v, a);
        else
            a->value.u64 = dec_to_unsigned64(v, c == DU ? ERR_DOMAIN : ERR_INDEX, a);
    } else if constexpr (c == K) {
        pos at_ = at(a);
        auto v = rd<S>(at_);
        back(a, at_);
        pocket* q = box_read<S>(v);
        // A bare decrement, not a release: nothing is freed here even if the count reaches zero,
        // so a->value.item is passed on without this reference.
        q->ref_count--;
        a->value.item = as_word(q);
    } else if constexpr (c == I) {
        pos at_ = at(a);
        word w = rd<S>(at_);
        back(a, at_);
        // The item's type is known only at run time, so the conversion to T is left to fetch_item
        // instead of a cell of this table.
        a->value = fetch_item<T>(a, scalar_item(w, a, false));
    } else {
        // c is never SAME in this branch, so a cell kind without a branch above stops the build as
        // soon as the table uses it.
        static_assert(c == SAME, "no such reading cell");
    }
}

// Refused pairs share these two routines, which neither read the element nor set a->value.
static void fetch_domain(accessor* a) { fail_domain(a); }
static void fetch_nonce(accessor*) { fail_nonce(); }

// The if constexpr matters: naming fetch_cell for a D or N cell would instantiate it and trip its
// static_assert.
template <unsigned S, unsigned T> static constexpr acc_routine fetch_entry() {
    if constexpr (fetch_cells[S][T] == D)
        return &fetch_domain;
    else if constexpr (fetch_cells[S][T] == N)
        return &fetch_nonce;
    else
        return &fetch_cell<S, T>;
}

// One entry per target: 0 to 13 are the element types, 14 to 16 natural, integer and index. If a
// target is added, extend this list too, as a missing entry would silently become a null pointer.
#define FETCH_ROW(s)                                                                              \
    {fetch_entry<s, 0>(),  fetch_entry<s, 1>(),  fetch_entry<s, 2>(),  fetch_entry<s, 3>(),       \
     fetch_entry<s, 4>(),  fetch_entry<s, 5>(),  fetch_entry<s, 6>(),  fetch_entry<s, 7>(),       \
     fetch_entry<s, 8>(),  fetch_entry<s, 9>(),  fetch_entry<s, 10>(), fetch_entry<s, 11>(),      \
     fetch_entry<s, 12>(), fetch_entry<s, 13>(), fetch_entry<s, 14>(), fetch_entry<s, 15>(),      \
     fetch_entry<s, 16>()}

// Indexed by source, then target: fetch_table[3][2] reads int16 as int8, an R cell.
const acc_routine fetch_table[ACC_TYPES][ACC_TARGETS] = {
    FETCH_ROW(0),  FETCH_ROW(1),  FETCH_ROW(2),  FETCH_ROW(3),  FETCH_ROW(4),
    FETCH_ROW(5),  FETCH_ROW(6),  FETCH_ROW(7),  FETCH_ROW(8),  FETCH_ROW(9),
    FETCH_ROW(10), FETCH_ROW(11), FETCH_ROW(12), FETCH_ROW(13),
};
