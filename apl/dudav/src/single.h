// The single-element path of the scalar functions: the constant kernel tables
// by pair of element types, the result builders, and the fast handlers that
// try them before the general drivers.
#pragma once
#include <cstdint>
#include <utility>
#include "accessor.h"
#include "decquad.h"
#include "pocket.h"
#include "root.h"

// ---- kernel tables ----
// An arithmetic cell reads Larg and Rarg (a monadic cell: Rarg) and leaves the
// result in Rslt, or hands the untouched registers to the general driver.
using scalarscalar_kernel = void (*)();
// A cell of ≤: x ≤ y within tolerance, 1 or 0; SS_HANDED_OVER when it ran the
// general driver instead (its result is then in Rslt).
using scalarscalar_le_kernel = int (*)(pocket* x, pocket* y);
// A cell of =: Larg = Rarg within tolerance, 1 or 0 (or SS_HANDED_OVER).
using scalarscalar_eq_kernel = int (*)();
constexpr int SS_HANDED_OVER = -1;

// Rows are the left element type (0-13), columns the right one (0-15).
constexpr unsigned SS_ROWS = 14, SS_COLUMNS = 16, SS_CELLS = SS_ROWS * SS_COLUMNS;
struct scalarscalar_matrix {
    scalarscalar_kernel cell[SS_CELLS];
};
struct scalarscalar_le_matrix {
    scalarscalar_le_kernel cell[SS_CELLS];
};
struct scalarscalar_eq_matrix {
    scalarscalar_eq_kernel cell[SS_CELLS];
};
struct scalarscalar_monadic_table {
    scalarscalar_kernel cell[SS_ROWS];
};

extern const scalarscalar_matrix scalarscalar_plus, scalarscalar_minus, scalarscalar_times,
    scalarscalar_divide, scalarscalar_residue;
extern const scalarscalar_le_matrix scalarscalar_less_equal;
extern const scalarscalar_eq_matrix scalarscalar_equal;
extern const scalarscalar_monadic_table scalarscalar_floor, scalarscalar_ceiling, scalarscalar_round;

// Element types that have cells: the numeric types the tables compute with
// and the three wide character types. char8, nested, rats, int64 and the codes
// 14 and 15 always take the general drivers.
constexpr uint16_t SS_TYPES = (1u << ET_BOOLEAN) | (1u << ET_INT8) | (1u << ET_INT16) | (1u << ET_INT32) |
                              (1u << ET_FLOAT64) | (1u << ET_WCHAR8) | (1u << ET_WCHAR16) | (1u << ET_WCHAR32) |
                              (1u << ET_CMPX) | (1u << ET_DECF_DPD);
inline bool ss_has_cell(unsigned type) { return (SS_TYPES >> type) & 1; }

// The classes the cells are written for.
enum ss_class : unsigned { SSC_NONE, SSC_CHAR, SSC_BOOL, SSC_I8, SSC_I16, SSC_I32, SSC_F, SSC_Z, SSC_D };
constexpr ss_class ss_class_of(unsigned type) {
    switch (type) {
    case ET_BOOLEAN: return SSC_BOOL;
    case ET_INT8: return SSC_I8;
    case ET_INT16: return SSC_I16;
    case ET_INT32: return SSC_I32;
    case ET_FLOAT64: return SSC_F;
    case ET_WCHAR8: case ET_WCHAR16: case ET_WCHAR32: return SSC_CHAR;
    case ET_CMPX: return SSC_Z;
    case ET_DECF_DPD: return SSC_D;
    default: return SSC_NONE;
    }
}
constexpr bool ss_is_int(unsigned type) {
    ss_class c = ss_class_of(type);
    return c == SSC_BOOL || c == SSC_I8 || c == SSC_I16 || c == SSC_I32;
}
constexpr bool ss_is_number(unsigned type) { return ss_class_of(type) >= SSC_BOOL; }

// The cells that compute nothing.
[[noreturn]] void scalarscalar_domain_error();          // character with + − × ÷ |
[[noreturn]] void scalarscalar_monadic_domain_error();  // character with ⌊ ⌈ rounding
void scalarscalar_handover();                           // the general dyadic driver decides
void scalarscalar_monadic_handover();                   // the general monadic driver decides
void scalarscalar_identity();                           // Rarg moves to Rslt
int scalarscalar_le_handover(pocket* x, pocket* y);
int scalarscalar_eq_handover();

// Every matrix has the same frame: the cells of types without a row or a
// column hand over (`None`); K::cell<L, R>() gives every other cell.
template <class K, unsigned I, class Cell, Cell None> constexpr Cell ss_pick_cell() {
    constexpr unsigned L = I / SS_COLUMNS, R = I % SS_COLUMNS;
    if constexpr (ss_class_of(L) == SSC_NONE || ss_class_of(R) == SSC_NONE) return None;
    else return K::template cell<L, R>();
}
template <class Matrix, class K, class Cell, Cell None, unsigned... I>
constexpr Matrix ss_matrix(std::integer_sequence<unsigned, I...>) {
    return Matrix{{ss_pick_cell<K, I, Cell, None>()...}};
}
template <class Matrix, class K, class Cell, Cell None> constexpr Matrix ss_build_matrix() {
    return ss_matrix<Matrix, K, Cell, None>(std::make_integer_sequence<unsigned, SS_CELLS>());
}

// ---- values of simple scalars ----
inline const uint8_t* ss_bytes(const pocket* p) { return reinterpret_cast<const uint8_t*>(p->w); }
template <unsigned T> inline int32_t ss_int(const pocket* p) {
    if constexpr (T == ET_BOOLEAN) return ss_bytes(p)[0] >> 7;
    else if constexpr (T == ET_INT8) return int8_t(ss_bytes(p)[0]);
    else if constexpr (T == ET_INT16) return int16_t(uint16_t(p->w[0]));
    else return int32_t(uint32_t(p->w[0]));
}
template <unsigned T> inline uint32_t ss_char(const pocket* p) {
    if constexpr (T == ET_WCHAR8) return ss_bytes(p)[0];
    else if constexpr (T == ET_WCHAR16) return uint16_t(p->w[0]);
    else return uint32_t(p->w[0]);
}
// The value of v when it is a simple integer scalar of at most 32 bits.
[[gnu::always_inline]] inline bool small_integer_scalar(word v, int32_t& out) {
    if (v < SMALL_VALUE_LIMIT) return false;
    const pocket* p = as_pocket(v);
    if ((p->flags & 0xFF) != KIND_SIMPLE_ARRAY) return false;  // simple, rank 0
    switch (pocket_type(p)) {
    case ET_BOOLEAN: out = ss_int<ET_BOOLEAN>(p); return true;
    case ET_INT8: out = ss_int<ET_INT8>(p); return true;
    case ET_INT16: out = ss_int<ET_INT16>(p); return true;
    case ET_INT32: out = ss_int<ET_INT32>(p); return true;
    default: return false;
    }
}
inline double ss_double(const pocket* p) {
    double d;
    __builtin_memcpy(&d, p->w, 8);
    return d;
}
inline acc_complex ss_complex(const pocket* p) {
    acc_complex z;
    __builtin_memcpy(&z, p->w, 16);
    return z;
}
inline decQuad ss_decimal(const pocket* p) { return decQuad{p->w[0], p->w[1]}; }

// ---- conversions and checks ----
// Decimal to the nearest double; DOMAIN ERROR (line 30) beyond the double range.
double decimal_to_double(const decQuad& v);
double float_check_infinite(double v);                 // line 30
acc_complex complex_check_infinite(acc_complex v);     // line 34
decQuad dec_check_infinite(const decQuad& v);          // line 38
// The general dyadic driver's decision, ⎕DIV included, for a zero divisor.
acc_complex complex_divide_div(acc_complex a, acc_complex b);
// APL residue a|b of two 32-bit integers.
int32_t int_residue(int32_t a, int32_t b);
// Settings of the current namespace as the kernels read them on every call.
bool ss_binary();  // ⎕FR is 645

// ---- results ----
// The builders: the value in its narrowest form in Rslt. lt and rt are the
// argument element types of the cell (SS_NO_DONOR on the left for a monadic
// cell); an argument of the result's type whose count is 1 is overwritten
// instead of allocating, the right one first.
constexpr unsigned SS_NO_DONOR = 15;
void store_scalar_result(unsigned type, const void* value, unsigned lt, unsigned rt);
void scalar_result_small_int(int32_t v, unsigned lt, unsigned rt);
inline void scalar_result_from_int(int32_t v, unsigned lt, unsigned rt) {
    if (v < -32768 || v > 32767) store_scalar_result(ET_INT32, &v, lt, rt);
    else if (v < -128 || v > 127) store_scalar_result(ET_INT16, &v, lt, rt);
    else scalar_result_small_int(v, lt, rt);
}
inline void scalar_result_from_whole_double(double v, unsigned lt, unsigned rt) {
    if (v >= -2147483648.0 && v <= 2147483647.0) scalar_result_from_int(int32_t(v), lt, rt);
    else store_scalar_result(ET_FLOAT64, &v, lt, rt);
}
inline void scalar_result_from_double(double v, unsigned lt, unsigned rt) {
    if (v >= -2147483648.0 && v <= 2147483647.0 && double(int32_t(v)) == v)
        scalar_result_from_int(int32_t(v), lt, rt);
    else
        store_scalar_result(ET_FLOAT64, &v, lt, rt);
}
void scalar_result_from_decimal(const decQuad& v, unsigned lt, unsigned rt);
inline void scalar_result_from_complex(double re, double im, unsigned lt, unsigned rt) {
    if (im == 0) {
        scalar_result_from_double(re, lt, rt);
    } else {
        acc_complex z{re, im};
        store_scalar_result(ET_CMPX, &z, lt, rt);
    }
}

// ---- handlers ----
// Dyadic: both arguments simple scalars and no axis, else the general driver.
void fast_plus();
void fast_minus();
void fast_times();
void fast_divide();
void fast_residue();
void fast_less_equal();
void fast_greater();
void fast_greater_equal();
void fast_less();
void fast_equal();
void fast_not_equal();
void fast_and();
void fast_or();
// Monadic: a simple scalar argument, else the general driver.
void fast_floor();
void fast_ceiling();
