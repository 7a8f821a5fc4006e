// Decode (A⊥B): the digits along B's first axis valued in the mixed radix along
// A's last axis; fast paths for binary digits and for B⊥B of a Boolean vector.
#include <cstring>
#include "arith.h"
#include "complex.h"
#include "interrupt_poll.h"
#include "root.h"
#include "util.h"

namespace {

// Bits are packed with the first element in the top bit of a byte: element 10 is mask 0x20 of byte
// 1.
bool bit_at(const uint8_t* d, uint64_t i) { return (d[i >> 3] & (0x80 >> (i & 7))) != 0; }

}  // namespace

// 2⊥B for a Boolean B whose first axis n is below 32: each column's bits, the
// first row the most significant.
void decode_binary() {
    pocket* b = as_pocket(Rarg.pocket);
    unsigned rank = pocket_rank(b);
    uint64_t n = b->w[0];
    // The narrowest type that holds n one bits: 7 bits reach 127, 15 reach 32767 and 31 reach
    // 2147483647. This is why decode admits only a first axis below 32.
    unsigned type = n <= 7 ? ET_INT8 : n <= 15 ? ET_INT16 : ET_INT32;
    uint64_t cols = 1;
    for (unsigned k = 1; k < rank; k++) cols *= b->w[k];
    release_register(Rslt);
    pocket* r = pocket_alloc(type, rank - 1, cols);
    Rslt.pocket = as_word(r);
    // b is fetched from Rarg again after the allocation, so the shape and data are not read
    // through a pointer obtained before pocket_alloc; keep this order.
    b = as_pocket(Rarg.pocket);
    for (unsigned k = 1; k < rank; k++) r->w[k - 1] = b->w[k];
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(b));
    void* out = pocket_data(r);
    for (uint64_t j = 0; j < cols; j++) {
        // the result holds plain numbers: it may be left half written
        interrupt_poll_every(j + 1, "arith_su", __LINE__);
        uint32_t v = 0;
        // Elements of one column lie cols apart. The rows 1 0 1 take v through 1, 2 and 5; an
        // empty first axis leaves 0.
        for (uint64_t row = 0; row < n; row++) v = (v << 1) | uint32_t(bit_at(d, row * cols + j));
        if (type == ET_INT8)
            static_cast<int8_t*>(out)[j] = int8_t(v);
        else if (type == ET_INT16)
            static_cast<int16_t*>(out)[j] = int16_t(v);
        else
            static_cast<int32_t*>(out)[j] = int32_t(v);
    }
}

// B⊥B for one Boolean vector: the number of 1s at its end.
void decode_trailing_ones() {
    // An element's weight is the product of the elements after it, so it is 1 until the first 0
    // from the end and 0 beyond. For 1 0 1 1 the products of digit and weight, from the right, are
    // 1, 1, 0 and 0, giving 2.
    pocket* b = as_pocket(Rarg.pocket);
    uint64_t n = b->w[0];
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(b));
    // i counts the leading elements not yet examined, and everything from i on is known to be 1.
    uint64_t i = n;
    // whole bytes of ones from the end, then bit by bit
    while (i >= 8 && (i & 7) == 0 && d[(i >> 3) - 1] == 0xFF) i -= 8;
    // Single bits are tested until i falls on a byte boundary, where whole bytes can be skipped
    // again. With n = 20, elements 19 to 16 go singly and then byte 1 is tried at once.
    while (i > 0 && bit_at(d, i - 1)) {
        i--;
        while (i >= 8 && (i & 7) == 0 && d[(i >> 3) - 1] == 0xFF) i -= 8;
    }
    uint64_t ones = n - i;
    release_register(Rslt);
    // A count beyond the int32 range is returned as a float64 scalar instead.
    if (ones <= 2147483647u) {
        Rslt.pocket = as_word(scalar_int_array(int32_t(ones)));
    } else {
        pocket* r = pocket_alloc(ET_FLOAT64, 0, 1);
        *static_cast<double*>(pocket_data(r)) = double(ones);
        r->flags |= FLAG_SQUEEZED;
        Rslt.pocket = as_word(r);
    }
}

namespace {

// e is the length of A's last axis and h that of B's first; length is the number of terms summed
// per result element. rows and columns are the products of the remaining axes of A and B.
struct decode_shape {
    uint64_t e, h, length, rows, columns;
};

// One pass in one result type; false when an int32 step cannot hold its numbers.
bool decode_pass(unsigned type, const decode_shape& s, unsigned rank, uint64_t count) {
    // On a second, wider pass this also drops the result abandoned by the first. The arguments are
    // fetched only after the allocation.
    release_register(Rslt);
    pocket* r = pocket_alloc(type, rank, count);
    Rslt.pocket = as_word(r);
    pocket* a = as_pocket(Larg.pocket);
    pocket* b = as_pocket(Rarg.pocket);
    unsigned ra = pocket_rank(a), rb = pocket_rank(b), k = 0;
    // The result's shape is A's without its last axis, then B's without its first. Writing i + 1 <
    // ra keeps a scalar's rank 0 from wrapping round in unsigned arithmetic.
    for (unsigned i = 0; i + 1 < ra; i++) r->w[k++] = a->w[i];
    for (unsigned i = 1; i < rb; i++) r->w[k++] = b->w[i];
    uint8_t* out = static_cast<uint8_t*>(pocket_data(r));
    unsigned size = element_type_table[type].bytes;
    // An empty result still needs its shape, so this return comes after the axes are written.
    if (count == 0) return true;
    if (left_accessor.count == 0 || right_accessor.count == 0) {
        // nothing to sum: every element is 0
        for (uint64_t i = 0; i < count; i++) {
            // In decimal128 all-zero bytes encode 0E−6176, so the zero is copied from dq_zero
            // rather than set by memset.
            if (type == ET_DECF_DPD) {
                decQuad z = dq_zero();
                memcpy(out + i * size, &z, size);
            } else {
                memset(out + i * size, 0, size);
            }
        }
        return true;
    }
    // Both accessors are set to deliver values in the pass's type, so each case below reads just
    // its own member of value.
    acc_set_target(&left_accessor, &Larg.pocket, type, 0);
    acc_set_target(&right_accessor, &Rarg.pocket, type, 0);
    for (uint64_t row = 0; row < s.rows; row++) {
        for (uint64_t j = 0; j < s.columns; j++) {
            uint8_t* cell = out + (row * s.columns + j) * size;
            switch (type) {
            case ET_INT32: {
                int64_t weight = 1, sum = 0;
                // Terms run from the last to the first because each weight is the product of the
                // radices to its right. 24 60 60⊥1 1 1 adds 1, 60 and 3600 to make 3661; the 24
                // only enters a weight that is never used.
                for (uint64_t t = s.length; t-- > 0;) {
                    // The modulus extends a one-element axis: with e or h equal to 1 the index
                    // stays 0 for every t.
                    acc_seek(&left_accessor, row * s.e + t % s.e, 0);
                    acc_seek(&right_accessor, j + s.columns * (t % s.h), 0);
                    int64_t radix = left_accessor.value.i32, digit = right_accessor.value.i32;
                    auto small = [](int64_t x) { return x >= INT16_MIN && x <= INT16_MAX; };
                    // With all three within 16 bits, neither product can exceed 2^30 in size. The
                    // weight is tested when it is about to be used, so a decode of six digits in
                    // base 10 gives up at weight 100000, while five digits pass.
                    if (!small(weight) || !small(digit) || !small(radix)) return false;
                    sum += digit * weight;
                    if (sum < INT32_MIN || sum > INT32_MAX) return false;
                    weight *= radix;
                }
                int32_t v = int32_t(sum);
                memcpy(cell, &v, 4);
                break;
            }
            case ET_FLOAT64: {
                double weight = 1, sum = 0;
                for (uint64_t t = s.length; t-- > 0;) {
                    acc_seek(&left_accessor, row * s.e + t % s.e, 0);
                    acc_seek(&right_accessor, j + s.columns * (t % s.h), 0);
                    sum += right_accessor.value.f64 * weight;
                    weight *= left_accessor.value.f64;
                }
                memcpy(cell, &sum, 8);
                break;
            }
            case ET_DECF_DPD: {
                decQuad weight = dq_from_int32(1), sum = dq_zero();
                for (uint64_t t = s.length; t-- > 0;) {
                    acc_seek(&left_accessor, row * s.e + t % s.e, 0);
                    acc_seek(&right_accessor, j + s.columns * (t % s.h), 0);
                    sum = dq_add(sum, dq_multiply(right_accessor.value.dec, weight));
                    weight = dq_multiply(weight, left_accessor.value.dec);
                }
                memcpy(cell, &sum, 16);
                break;
            }
            default: {
                // Only ET_CMPX reaches the default case, as decode passes no type besides the four
                // handled here.
                acc_complex weight = complex_one, sum = complex_zero;
                for (uint64_t t = s.length; t-- > 0;) {
                    acc_seek(&left_accessor, row * s.e + t % s.e, 0);
                    acc_seek(&right_accessor, j + s.columns * (t % s.h), 0);
                    sum = complex_add(sum, complex_multiply(right_accessor.value.c, weight));
                    weight = complex_multiply(weight, left_accessor.value.c);
                }
                memcpy(cell, &sum, 16);
                break;
            }
            }
        }
    }
    return true;
}

}  // namespace

void decode() {
    // Clears conditions left by earlier work, so that the tests at the end see only those raised
    // by this decode.
    fp_flags_take();
    dq_status_take();
    acc_init(&left_accessor, &Larg.pocket, 0);
    acc_init(&right_accessor, &Rarg.pocket, 0);
    pocket* a = as_pocket(Larg.pocket);
    pocket* b = as_pocket(Rarg.pocket);
    unsigned at = left_accessor.source_type, bt = right_accessor.source_type;
    bool simple = pocket_kind_of(a) == KIND_SIMPLE_ARRAY && pocket_kind_of(b) == KIND_SIMPLE_ARRAY;
    if (simple && bt == ET_BOOLEAN) {
        // The rank test must come before b->w[0], as a scalar has no first axis to read.
        if (pocket_rank(a) == 0 && at == ET_INT8 && *static_cast<const int8_t*>(pocket_data(a)) == 2 &&
            pocket_rank(b) >= 1 && b->w[0] < 32) {
            decode_binary();
            return;
        }
        // Compares the pockets themselves, not their contents: an equal but separate vector takes
        // the general path.
        if (Larg.pocket == Rarg.pocket && pocket_rank(a) == 1) {
            decode_trailing_ones();
            return;
        }
    }
    unsigned ra = left_accessor.rank, rb = right_accessor.rank;
    decode_shape s;
    s.e = ra ? left_accessor.shape[ra - 1] : 1;
    s.h = rb ? right_accessor.shape[0] : 1;
    // A last axis of length 1 in A is reused for all of B's first axis, and a first axis of length
    // 1 in B for all of A's last; otherwise the lengths must agree. Shapes 2 3 and 3 4 give length
    // 3, rows 2 and columns 4.
    if (s.e == 1) {
        s.length = s.h;
    } else {
        if (s.h != 1 && s.h != s.e) signal_error(ERR_LENGTH, 0, 0, "arith_su", 5417);
        s.length = s.e;
    }
    unsigned rank = (ra ? ra - 1 : 0) + (rb ? rb - 1 : 0);
    if (rank > 15) signal_error(ERR_LIMIT, 46, 0, "arith_su", 5408);
    s.rows = 1;
    s.columns = 1;
    for (unsigned k = 0; k + 1 < ra; k++)
        if (__builtin_mul_overflow(s.rows, left_accessor.shape[k], &s.rows))
            signal_error(ERR_LIMIT, 0, 0, "pockutil", 355);
    for (unsigned k = 1; k < rb; k++)
        if (__builtin_mul_overflow(s.columns, right_accessor.shape[k], &s.columns))
            signal_error(ERR_LIMIT, 0, 0, "pockutil", 355);
    uint64_t count;
    if (__builtin_mul_overflow(s.rows, s.columns, &count)) signal_error(ERR_LIMIT, 0, 0, "pockutil", 355);
    // Zero-length axes: the modulus needs a divisor.
    if (s.e == 0) s.e = 1;
    if (s.h == 0) s.h = 1;
    unsigned wide = float_representation_now() == 645 ? ET_FLOAT64 : ET_DECF_DPD;
    unsigned type;
    // A complex argument on either side decides the type. int32 is tried only when both sides have
    // types up to ET_INT32, which relies on the order of the type codes.
    if (at == ET_CMPX || bt == ET_CMPX)
        type = ET_CMPX;
    else if (at <= ET_INT32 && bt <= ET_INT32)
        type = ET_INT32;
    else
        type = wide;
    // int32 first; a step it cannot hold starts the whole decode again wider.
    if (!decode_pass(type, s, rank, count)) {
        // Only an int32 pass returns false, so the repeat is in float64 or decimal and its return
        // value needs no test.
        type = wide;
        decode_pass(type, s, rank, count);
    }
    // Follows the type finally used, so a repeated decode is tested as well. An int32 result needs
    // no test, its pass having checked every range itself.
    if (type == ET_DECF_DPD) {
        if (dq_status_take()) signal_error(ERR_DOMAIN, 0, 0, "nans", 49);
    } else if (type != ET_INT32 && fp_flags_take()) {
        signal_error(ERR_DOMAIN, 0, 0, "nans", 11);
    }
}
