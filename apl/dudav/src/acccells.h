// Building blocks of the accessor routine tables: the C type of each element
// type, reading and writing one element at a position, the cell codes the
// tables are written in, boxing of simple elements and nested items.
#pragma once
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include "accessor.h"
#include "error.h"
#include "root.h"

namespace acc {

// Cell codes. Reading: SAME as it is; W exact widening; B integer to Boolean;
// R range-checked narrowing; P / PI integer to natural / index; TB, TI, T64,
// TU, TUI, TS the tolerant float rules (after the imaginary-part check of a
// complex source or the checked double of a decimal one); FD float to decimal;
// F the float value of a complex or decimal element; D64, DU, DUI decimal to
// whole numbers; K boxing; I the item of a nested element. Writing: L
// unchecked narrowing; C integer to character code; FC checked decimal to
// complex; K1 counted boxing; IB nested into Boolean. D and N fail.
enum cell : uint8_t {
    SAME, W, B, R, P, PI, TB, TI, T64, TU, TUI, TS, FD, F, FC, D64, DU, DUI, L, C, K, K1, I, IB, D, N
};

struct rats_value {
    uint64_t w[2];
};

template <unsigned T> struct ctype;
template <> struct ctype<ET_CHAR8> { using type = uint8_t; };
template <> struct ctype<ET_BOOLEAN> { using type = uint8_t; };  // 0 or 1
template <> struct ctype<ET_INT8> { using type = int8_t; };
template <> struct ctype<ET_INT16> { using type = int16_t; };
template <> struct ctype<ET_INT32> { using type = int32_t; };
template <> struct ctype<ET_FLOAT64> { using type = double; };
template <> struct ctype<ET_NESTED> { using type = word; };
template <> struct ctype<ET_WCHAR8> { using type = uint8_t; };
template <> struct ctype<ET_WCHAR16> { using type = uint16_t; };
template <> struct ctype<ET_WCHAR32> { using type = uint32_t; };
template <> struct ctype<ET_CMPX> { using type = acc_complex; };
template <> struct ctype<ET_RATS> { using type = rats_value; };
template <> struct ctype<ET_DECF_DPD> { using type = decQuad; };
template <> struct ctype<ET_INT64> { using type = int64_t; };
template <> struct ctype<TARGET_NATURAL> { using type = uint64_t; };
template <> struct ctype<TARGET_INTEGER> { using type = int64_t; };
template <> struct ctype<TARGET_INDEX> { using type = uint64_t; };
template <unsigned T> using ct = typename ctype<T>::type;

// A place in an array's data: the byte and, for Boolean data, the bit in it.
struct pos {
    uint8_t* p;
    uint8_t m;
};
inline pos at(const accessor* a) { return pos{a->cursor, a->bit_mask}; }
inline void back(accessor* a, const pos& c) {
    a->cursor = c.p;
    a->bit_mask = c.m;
}
inline void next_bit(pos& c) {
    if (c.m == 1) {
        c.p++;
        c.m = 0x80;
    } else {
        c.m >>= 1;
    }
}

template <unsigned T> inline ct<T> rd(pos& c) {
    if constexpr (T == ET_BOOLEAN) {
        uint8_t v = (*c.p & c.m) != 0;
        next_bit(c);
        return v;
    } else {
        ct<T> v;
        memcpy(&v, c.p, sizeof v);
        c.p += sizeof v;
        return v;
    }
}

template <unsigned T> inline void wr(pos& c, ct<T> v) {
    if constexpr (T == ET_BOOLEAN) {
        if (v & 1)
            *c.p |= c.m;
        else
            *c.p &= uint8_t(~c.m);
        next_bit(c);
    } else {
        memcpy(c.p, &v, sizeof v);
        c.p += sizeof v;
    }
}

template <unsigned T> inline ct<T> value_of(const void* v) {
    ct<T> x;
    memcpy(&x, v, sizeof x);
    return x;
}
template <unsigned T> inline void set_value(accessor* a, ct<T> x) { memcpy(&a->value, &x, sizeof x); }

[[noreturn]] inline void fail_domain(const accessor* a) { acc_signal_error(ERR_DOMAIN, a); }
[[noreturn]] inline void fail_nonce() { signal_error(ERR_NONCE, 0, 0, "acc", 140); }

// Exact widening (integers, characters and Booleans; a float to complex).
template <unsigned T, class V> inline ct<T> widen(V v) {
    if constexpr (T == ET_FLOAT64) {
        return double(v);
    } else if constexpr (T == ET_CMPX) {
        return acc_complex{double(v), 0.0};
    } else if constexpr (T == ET_DECF_DPD) {
        static_assert(std::is_integral_v<V>);
        return dq_from_int64(int64_t(v));
    } else {
        return ct<T>(v);
    }
}

// The processor's truncating conversion: out of range or NaN gives INT32_MIN.
inline int32_t trunc32(double x) {
    return (x > -2147483649.0 && x < 2147483648.0) ? int32_t(x) : INT32_MIN;
}

// Unchecked narrowing of the writing side: integers keep their low-order bits,
// floats and complex real parts truncate, decimals round toward zero.
template <unsigned R, unsigned V> inline ct<R> narrow_low(ct<V> v) {
    if constexpr (V == ET_FLOAT64)
        return ct<R>(trunc32(v));
    else if constexpr (V == ET_CMPX)
        return ct<R>(trunc32(v.re));
    else if constexpr (V == ET_DECF_DPD)
        return ct<R>(dq_to_int32_round_down(v));
    else
        return ct<R>(v);
}

// A new scalar of the element's own type with one count.
template <unsigned S> inline pocket* box_new(ct<S> v) {
    if constexpr (S == ET_FLOAT64) {
        return float_scalar(v);
    } else if constexpr (S == ET_CMPX) {
        return cmpx_scalar(v.re, v.im);
    } else if constexpr (S == ET_DECF_DPD) {
        return decf_scalar(&v);
    } else {
        pocket* p = pocket_alloc(S, 0, 1);
        p->w[0] = 0;
        if constexpr (S == ET_BOOLEAN)
            p->w[0] = v ? 0x80 : 0;
        else
            memcpy(&p->w[0], &v, sizeof v);
        return p;
    }
}

inline pocket* shared_bit(uint8_t v) { return add_ref(v ? shared_one() : shared_zero()); }

// Boxing on the reading side (the caller lowers the count: the value is
// borrowed): whole numbers in the 32-bit range become the small-integer scalars.
template <unsigned S> inline pocket* box_read(ct<S> v) {
    if constexpr (S == ET_BOOLEAN) {
        return shared_bit(v);
    } else if constexpr (S == ET_INT8 || S == ET_INT16 || S == ET_INT32) {
        return scalar_int_array(v);
    } else if constexpr (S == ET_FLOAT64) {
        if (v >= -2147483648.0 && v <= 2147483647.0 && v == std::trunc(v)) return scalar_int_array(int32_t(v));
        return float_scalar(v);
    } else if constexpr (S == ET_CMPX) {
        if (v.im == 0 && v.re >= -2147483648.0 && v.re <= 2147483647.0 && v.re == std::trunc(v.re))
            return scalar_int_array(int32_t(v.re));
        return cmpx_scalar(v.re, v.im);
    } else if constexpr (S == ET_DECF_DPD) {
        int32_t i;
        if (dq_is_whole32(v, &i)) return scalar_int_array(i);
        return decf_scalar(&v);
    } else if constexpr (S == ET_INT64) {
        return int_scalar_from_i64(v);
    } else {
        return box_new<S>(v);
    }
}

// Boxing for a copy into a nested result: each element counted once.
template <unsigned S> inline pocket* box_copy(ct<S> v) {
    if constexpr (S == ET_BOOLEAN)
        return shared_bit(v);
    else if constexpr (S == ET_INT8 || S == ET_INT16 || S == ET_INT32)
        return scalar_int_array(v);
    else if constexpr (S == ET_INT64)
        return int_scalar_from_i64(v);
    else
        return box_new<S>(v);
}

// The item of a nested element: a rank-0 array, simple unless nested_ok.
inline pocket* scalar_item(word w, const accessor* a, bool nested_ok) {
    if (!is_pocket_word(w)) fail_domain(a);
    pocket* q = as_pocket(w);
    unsigned k = pocket_kind_of(q);
    if (!(k == KIND_SIMPLE_ARRAY || (nested_ok && k == KIND_NESTED_ARRAY)) || pocket_rank(q) != 0 ||
        pocket_type(q) >= ACC_TYPES)  // references have no row in the tables
        fail_domain(a);
    return q;
}

// The item's single element read as target T through the fetch table.
template <unsigned T> inline acc_value fetch_item(const accessor* a, pocket* q) {
    accessor t;
    t.cursor = static_cast<uint8_t*>(pocket_data(q));
    t.data = t.cursor;
    t.bit_mask = 0x80;
    t.message_id = a->message_id;
    t.source_type = pocket_type(q);
    t.target_type = T;
    t.count = 1;
    t.rank = 0;
    fetch_table[t.source_type][T](&t);
    return t.value;
}

// The item's element in its own type, as a value handed to a store routine.
inline void item_as_value(accessor* a, pocket* q) {
    unsigned qt = pocket_type(q);
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(q));
    if (qt == ET_BOOLEAN)
        a->value.u8 = (d[0] & 0x80) != 0;
    else
        memcpy(&a->value, d, element_type_table[qt].bytes);
}

}  // namespace acc
