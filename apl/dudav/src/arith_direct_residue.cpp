// The direct loops of dyadic residue: integer loops of each stored width with
// shortcuts for a single left element (masks for powers of two, the parity as
// bits for 2|), and the tolerant float64, complex and decimal loops.
#include <cstring>
#include "arith_direct.h"
#include "arith_direct_rest.h"
#include "complex.h"
#include "residue.h"
#include "root.h"

namespace {

// Stores n bits, from bit `offset` of z on, taking bit i from bit(i).
template <class Bit> void store_bits(uint8_t* z, uint64_t offset, uint64_t n, Bit bit) {
    z += offset / 8;
    unsigned used = unsigned(offset % 8);
    uint64_t i = 0;
    if (used) {
        // Finish the byte an earlier call began; its leading bits stay.
        unsigned acc = unsigned(z[0]) >> (8 - used);
        unsigned k = 8 - used;
        if (n < k) k = unsigned(n);
        for (; i < k; i++) acc = (acc << 1) | bit(i);
        unsigned filled = used + k;
        *z = uint8_t(acc << (8 - filled));
        if (filled < 8) return;
        z++;
    }
    for (; i + 8 <= n; i += 8) {
        unsigned b = 0;
        for (uint64_t k = 0; k < 8; k++) b = (b << 1) | bit(i + k);
        *z++ = uint8_t(b);
    }
    if (i < n) {
        unsigned b = 0;
        unsigned rest = unsigned(n - i);
        for (; i < n; i++) b = (b << 1) | bit(i);
        *z = uint8_t(b << (8 - rest));
    }
}

bool result_is_boolean() {
    return Rslt.pocket && pocket_type(as_pocket(Rslt.pocket)) == ET_BOOLEAN;
}

// Integer residue, walked forward; never handed to the workers.
template <class T> void residue_int() {
    const T* l = static_cast<const T*>(left_operand.data) + left_offset;
    const T* r = static_cast<const T*>(right_operand.data);
    const uint64_t ra = right_operand.is_array;
    const uint64_t n = direct_count;
    if (!left_operand.is_array) {
        const T c = *l;
        if (c == 2 && result_is_boolean()) {
            store_bits(direct_result_data(), result_offset, n, [r, ra](uint64_t i) { return unsigned(r[i * ra] & 1); });
            return;
        }
        T* z = reinterpret_cast<T*>(direct_result_data()) + result_offset;
        if (c == 1 || c == -1) {
            memset(z, 0, n * sizeof(T));
        } else if (c == 0) {
            if (ra) {
                if (static_cast<const void*>(z) != static_cast<const void*>(r)) memmove(z, r, n * sizeof(T));
            } else {
                for (uint64_t i = 0; i < n; i++) z[i] = r[0];
            }
        } else if (c > 0 && (c & (c - 1)) == 0) {
            const T m = T(c - 1);
            for (uint64_t i = 0; i < n; i++) z[i] = T(r[i * ra] & m);
        } else {
            for (uint64_t i = 0; i < n; i++) z[i] = integer_residue<T>(c, r[i * ra]);
        }
        return;
    }
    T* z = reinterpret_cast<T*>(direct_result_data()) + result_offset;
    for (uint64_t i = 0; i < n; i++) z[i] = integer_residue<T>(l[i], r[i * ra]);
}

struct residue_f64_rule {
    double operator()(double l, double r) const { return float_tolerant_residue(l, r, tolerance_float); }
};
struct residue_cmpx_rule {
    acc_complex operator()(acc_complex l, acc_complex r) const { return complex_residue(l, r, tolerance_float); }
};
struct residue_dec_rule {
    decQuad operator()(const decQuad& l, const decQuad& r) const {
        decQuad z;
        return *dec_tolerant_residue(&z, l, r, tolerance_decimal);
    }
};

}  // namespace

void direct_residue_i8() { residue_int<int8_t>(); }
void direct_residue_i16() { residue_int<int16_t>(); }
void direct_residue_i32() { residue_int<int32_t>(); }
void direct_residue_f64() { direct_map<double, double, double, residue_f64_rule>(true); }
void direct_residue_cmpx() { direct_map<acc_complex, acc_complex, acc_complex, residue_cmpx_rule>(true); }
void direct_residue_dec() { direct_map<decQuad, decQuad, decQuad, residue_dec_rule>(true); }
