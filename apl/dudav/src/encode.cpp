// Encode (A⊤B): each value of B written in the mixed radix of each column of A,
// with fast paths for binary digits and for non-negative integers.
#include <algorithm>
#include <cstring>
#include "arith.h"
#include "elemread.h"
#include "interrupt_poll.h"
#include "complex.h"
#include "residue.h"
#include "root.h"
#include "util.h"

namespace {

// The count comes from the shape alone: a scalar has no axes and gives 1, and a zero-length axis
// gives 0.
uint64_t element_count(const pocket* p) {
    uint64_t n = 1;
    for (unsigned k = 0; k < pocket_rank(p); k++) n *= p->w[k];
    return n;
}

// Boolean and int64 are left out, so the two fast paths see only the widths that type_bits and
// write_int tell apart; an argument of another type takes the general path.
bool int_type(unsigned t) { return t == ET_INT8 || t == ET_INT16 || t == ET_INT32; }

// The value is narrowed without a check, so the caller must pick a type that holds it. A type
// other than int8 or int16 is written as int32.
void write_int(void* data, unsigned type, uint64_t i, int64_t v) {
    switch (type) {
    case ET_INT8: static_cast<int8_t*>(data)[i] = int8_t(v); break;
    case ET_INT16: static_cast<int16_t*>(data)[i] = int16_t(v); break;
    default: static_cast<int32_t*>(data)[i] = int32_t(v); break;
    }
}
unsigned type_bits(unsigned t) { return t == ET_INT8 ? 8 : t == ET_INT16 ? 16 : 32; }

// The result pocket in Rslt with the shape (⍴A),⍴B.
void* new_result(unsigned type, unsigned rank, uint64_t count) {
    // Both arguments are looked up from their registers after the allocation, so the shape is
    // copied through current pointers. The caller passes the rank and count, which must agree with
    // the shape filled in here.
    release_register(Rslt);
    pocket* r = pocket_alloc(type, rank, count);
    Rslt.pocket = as_word(r);
    pocket* a = as_pocket(Larg.pocket);
    pocket* b = as_pocket(Rarg.pocket);
    unsigned ra = pocket_rank(a);
    for (unsigned k = 0; k < ra; k++) r->w[k] = a->w[k];
    for (unsigned k = 0; k < pocket_rank(b); k++) r->w[ra + k] = b->w[k];
    return pocket_data(r);
}

}  // namespace

// A a vector of int8 2s: the two's-complement bits of each element of B,
// the sign bit repeated above the element's width.
void encode_binary() {
    pocket* a = as_pocket(Larg.pocket);
    pocket* b = as_pocket(Rarg.pocket);
    uint64_t n = a->w[0], m = element_count(b);
    unsigned bt = pocket_type(b), width = type_bits(bt);
    // The leading axis of the result is the digit position, so row r of the output starts at bit
    // r×m.
    uint8_t* out = static_cast<uint8_t*>(new_result(ET_BOOLEAN, 1 + pocket_rank(b), n * m));
    b = as_pocket(Rarg.pocket);
    const void* src = pocket_data(b);
    // The loop below only sets bits, so the buffer has to start as zeros.
    memset(out, 0, (n * m + 7) / 8);
    element_poll poll;
    for (uint64_t row = 0; row < n; row++) {
        uint64_t k = n - 1 - row;
        // Three 2s with B=5 use shifts 2, 1, 0 and give 1 0 1. Ten 2s with an int8 B would ask for
        // shifts 9 and 8 first; both become 7, the sign bit.
        unsigned shift = k < width ? unsigned(k) : width - 1;
        // Each block may start in the middle of a row, so the output bit position is worked out
        // again from the block's own start.
        poll.blocks(0, m, "encode", __LINE__, [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from, pos = row * m + from; i < to; i++, pos++)
                if ((uint64_t(element_int(src, bt, i)) >> shift) & 1) out[pos >> 3] |= uint8_t(0x80 >> (pos & 7));
        });
    }
}

// A a vector and B of int8, int16 or int32, neither with a negative element.
int encode_nonneg_int() {
    pocket* a = as_pocket(Larg.pocket);
    pocket* b = as_pocket(Rarg.pocket);
    // A contributes one axis, so 14 axes in B is the most that keeps the result within 15.
    if (pocket_rank(b) > 14)
        signal_error(ERR_LIMIT, 46, 0, "arith_su", 5859);
    unsigned at = pocket_type(a), bt = pocket_type(b);
    uint64_t n = a->w[0], m = element_count(b);
    // Returning 0, here or on a negative element, happens before anything is allocated, so encode
    // can go on to the general path with both arguments as they were.
    if (n == 0 || m == 0) return 0;
    const void* ad = pocket_data(a);
    const void* bd = pocket_data(b);
    int64_t amin = INT64_MAX, bmin = INT64_MAX;
    for (uint64_t i = 0; i < n; i++) amin = std::min(amin, element_int(ad, at, i));
    for (uint64_t i = 0; i < m; i++) bmin = std::min(bmin, element_int(bd, bt, i));
    if (amin < 0 || bmin < 0) return 0;
    // Every digit is below its radix, so the radices' type holds them when it is narrower.
    unsigned rt = amin > 0 && type_bits(at) < type_bits(bt) ? at : bt;
    void* out = new_result(rt, 1 + pocket_rank(b), n * m);
    // The pointers taken before the allocation are replaced, not reused.
    a = as_pocket(Larg.pocket);
    b = as_pocket(Rarg.pocket);
    ad = pocket_data(a);
    bd = pocket_data(b);
    // Each column runs from the last radix to the first.
    element_poll poll;
    for (uint64_t i = 0; i < m; i++) {
        poll.done(n, "encode", __LINE__);
        // With radices 24 60 60 and value 3661: 3661 gives digit 1 and leaves 61, 61 gives 1 and
        // leaves 1, and 1 gives 1, so the column reads 1 1 1.
        int64_t v = element_int(bd, bt, i);
        uint64_t row = n;
        while (row-- > 0) {
            int64_t radix = element_int(ad, at, row);
            if (radix == 0) {
                // A zero radix takes all that is left, so the rows before it are zeros: 0 10⊤123
                // gives 12 3.
                write_int(out, rt, row * m + i, v);
                while (row-- > 0) write_int(out, rt, row * m + i, 0);
                break;
            }
            write_int(out, rt, row * m + i, v % radix);
            v /= radix;
        }
    }
    return 1;
}

namespace {

// Digit steps. Each takes radix a and remaining value v, writes the digit and
// the new v, and answers false once the column must give zero digits.
bool step_int(int64_t a, int64_t& v, int64_t& digit) {
    // The digit takes the radix's sign, unlike the C++ remainder. For radix 10 and ¯3, the
    // remainder ¯3 becomes 7 and v becomes (¯3-7)÷10, or ¯1; another radix 10 then gives 9 and
    // leaves ¯1 again.
    if (a == 0) {
        digit = v;
        return false;
    }
    if (a == 2 && v > 0) {
        digit = v & 1;
    } else if (a == 1 || a == -1) {
        digit = 0;
    } else {
        digit = v % a;
        if (digit != 0 && ((digit < 0) != (a < 0))) digit += a;
    }
    // Taking the digit off first makes the division exact, so truncation never matters.
    v = (v - digit) / a;  // 64 bits: ¯2147483648 ÷ ¯1 keeps its digits
    return true;
}

bool step_float(double a, double& v, double& digit) {
    if (a == 0) {
        digit = v;
        return false;
    }
    // The digit is removed before dividing, so the next radix sees a whole number of this one:
    // radix 2 and 2.5 give digit 0.5 and leave 1.
    digit = float_tolerant_residue(a, v, 0);
    v = (v - digit) / a;
    return true;
}

bool step_decimal(const decQuad& a, decQuad& v, decQuad& digit) {
    if (dq_is_zero(a)) {
        digit = v;
        return false;
    }
    dec_tolerant_residue(&digit, a, v, dq_zero());
    v = dq_divide(dq_subtract(v, digit), a);
    return true;
}

bool step_complex(acc_complex a, acc_complex& v, acc_complex& digit) {
    // The residue is taken before the zero test, so for a zero radix the digit is what
    // complex_residue returns for it.
    digit = complex_residue(a, v, 0);
    if (complex_is_zero(a)) return false;
    v = complex_divide(complex_subtract(v, digit), a);
    return true;
}

// The general path in one result type; false when an int32 digit does not fit.
bool encode_general(unsigned type, unsigned rank, uint64_t count) {
    // Each call makes a fresh result, which is why a failed int32 attempt can be repeated in a
    // wider type: new_result releases the partly filled one.
    uint8_t* out = static_cast<uint8_t*>(new_result(type, rank, count));
    // This return also protects the division by rows below, as a zero first axis in A makes the
    // count zero.
    if (count == 0) return true;
    unsigned size = element_type_table[type].bytes;
    acc_set_target(&left_accessor, &Larg.pocket, type, 0);
    acc_set_target(&right_accessor, &Rarg.pocket, type, 0);
    pocket* a = as_pocket(Larg.pocket);
    // A scalar A acts as a single radix; otherwise the first axis holds the radices and the
    // remaining axes are independent columns.
    uint64_t rows = pocket_rank(a) ? a->w[0] : 1;
    uint64_t columns = left_accessor.count / rows, values = right_accessor.count;
    element_poll poll;
    for (uint64_t b = 0; b < values; b++) {
        poll.done(columns * rows, "encode", __LINE__);
        acc_seek(&right_accessor, b, 0);
        for (uint64_t c = 0; c < columns; c++) {
            // The value is copied for each column because the digit steps use it up.
            acc_value v = right_accessor.value;
            int64_t rest = v.i32;  // the int32 path keeps 64-bit remainders
            bool live = true;
            for (uint64_t k = 0; k < rows; k++) {
                // k counts from the last radix back. For A of shape 3 2, column 1 reads elements
                // 5, 3, 1. The same index selects the result row, since the result's shape is A's
                // followed by B's.
                uint64_t m = c + (rows - 1 - k) * columns;
                uint8_t* cell = out + (m * values + b) * size;
                if (!live) {
                    memset(cell, 0, size);
                    // Zero bytes would be a decimal zero with the smallest exponent, so dq_zero()
                    // is stored instead.
                    if (type == ET_DECF_DPD) {
                        decQuad z = dq_zero();
                        memcpy(cell, &z, sizeof z);
                    }
                    continue;
                }
                acc_seek(&left_accessor, m, 0);
                const acc_value& r = left_accessor.value;
                switch (type) {
                case ET_INT32: {
                    int64_t digit;
                    live = step_int(r.i32, rest, digit);
                    // The digit is tested before it is narrowed; false abandons the whole result,
                    // not just this cell.
                    if (digit < INT32_MIN || digit > INT32_MAX) return false;
                    int32_t d = int32_t(digit);
                    memcpy(cell, &d, 4);
                    break;
                }
                case ET_FLOAT64: {
                    double digit;
                    live = step_float(r.f64, v.f64, digit);
                    memcpy(cell, &digit, 8);
                    break;
                }
                case ET_DECF_DPD: {
                    decQuad digit;
                    live = step_decimal(r.dec, v.dec, digit);
                    memcpy(cell, &digit, 16);
                    break;
                }
                default: {
                    acc_complex digit;
                    live = step_complex(r.c, v.c, digit);
                    memcpy(cell, &digit, 16);
                    break;
                }
                }
            }
        }
    }
    return true;
}

}  // namespace

void encode() {
    // Both results are dropped here so that the tests at the end concern this call's arithmetic.
    fp_flags_take();
    dq_status_take();
    acc_init(&left_accessor, &Larg.pocket, 0);
    acc_init(&right_accessor, &Rarg.pocket, 0);
    pocket* a = as_pocket(Larg.pocket);
    pocket* b = as_pocket(Rarg.pocket);
    unsigned at = left_accessor.source_type, bt = right_accessor.source_type;
    bool simple = pocket_kind_of(a) == KIND_SIMPLE_ARRAY && pocket_kind_of(b) == KIND_SIMPLE_ARRAY;
    if (simple && pocket_rank(a) == 1 && int_type(bt)) {
        if (at == ET_INT8) {
            const int8_t* d = static_cast<const int8_t*>(pocket_data(a));
            uint64_t i = 0, n = a->w[0];
            while (i < n && d[i] == 2) i++;
            // The rank limit leaves room for the added leading axis; an empty A is not treated as
            // binary.
            if (i == n && n > 0 && pocket_rank(b) < 15) {
                encode_binary();
                return;
            }
        }
        if (int_type(at) && encode_nonneg_int()) return;
    }
    unsigned rank = left_accessor.rank + right_accessor.rank;
    // The count is checked as well as the rank because the general path sizes its result from the
    // product.
    if (rank > 15) signal_error(ERR_LIMIT, 46, 0, "arith_su", 5543);
    uint64_t count;
    if (__builtin_mul_overflow(left_accessor.count, right_accessor.count, &count))
        signal_error(ERR_LIMIT, 0, 0, "pockutil", 305);
    unsigned type;
    if (at == ET_CMPX || bt == ET_CMPX)
        type = ET_CMPX;
    else if (at <= ET_INT32 && bt <= ET_INT32)
        type = ET_INT32;
    else
        type = float_representation_now() == 645 ? ET_FLOAT64 : ET_DECF_DPD;
    // A digit beyond int32 (0 ¯1⊤¯2147483648) sends the work to the wider type.
    if (type == ET_INT32 && encode_general(type, rank, count)) return;
    // The type is still int32 here only if the int32 attempt gave up. The second call's answer can
    // be ignored, as false comes from the int32 case alone.
    if (type == ET_INT32) type = float_representation_now() == 645 ? ET_FLOAT64 : ET_DECF_DPD;
    encode_general(type, rank, count);
    if (type == ET_DECF_DPD) {
        if (dq_status_take()) signal_error(ERR_DOMAIN, 0, 0, "nans", 49);
    } else if (fp_flags_take()) {
        signal_error(ERR_DOMAIN, 0, 0, "nans", 11);
    }
}
