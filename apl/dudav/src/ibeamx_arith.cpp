// Tuning kernels of element-wise work: narrowing in place (9042), sums of
// 16-element blocks (9045), Boolean times numbers (9056, 9503), the raw match
// (9069), the item-wise maximum (9501) and Boolean plus Boolean (9502).
#include "ibeamx.h"
#include "ibeamx_args.h"
#include "heap.h"
#include "match.h"

namespace {

// The ranks and shapes of two arguments agree (the errors of 9501-9503).
void same_shape(pocket* l, pocket* r) {
    // Rank is compared before the axes, since the loop below indexes both shapes with the left
    // rank. A one-element array against another rank, such as a scalar with a 3-element vector, is
    // reported as NONCE ERROR and not extended; other rank differences are RANK ERROR.
    if (pocket_rank(l) != pocket_rank(r)) {
        if (pocket_element_count(l) == 1 || pocket_element_count(r) == 1) kx_fail(ERR_NONCE, __LINE__);
        kx_fail(ERR_RANK, __LINE__);
    }
    for (unsigned k = 0; k < pocket_rank(l); k++)
        if (l->w[k] != r->w[k]) kx_fail(ERR_LENGTH, __LINE__);
}

}  // namespace

// 9042: 0 squeezes the right argument in place; 1 narrows int32 to int8.
// An array that something else also holds is left as it is.
void kx_narrow_in_place() {
    pocket* l = kx_need_left(__LINE__);
    // The option is recognised by address, so only the two shared constants pass and no element
    // has to be read.
    if (l != shared_zero() && l != shared_one()) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    // Changing an array in place would show through every other holder, hence the kx_private test.
    // An argument that fails it, or is no array, is skipped without an error and the call still
    // ends with the empty result.
    if (kx_array(r) && kx_private(r)) {
        if (l == shared_zero()) {
            squeeze_array(r);
        } else if (pocket_kind_of(r) == KIND_SIMPLE_ARRAY && pocket_type(r) != ET_BOOLEAN) {
            unsigned t = pocket_type(r);
            if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32) kx_fail(ERR_NONCE, __LINE__);
            uint64_t n = pocket_element_count(r);
            // With no elements, lo and hi would keep their starting extremes, pass for a Boolean
            // range and end in NONCE ERROR, so an empty array is left alone.
            if (n) {
                int64_t lo = INT64_MAX, hi = INT64_MIN;
                for (uint64_t i = 0; i < n; i++) {
                    int64_t x = kx_int_at(r, i);
                    lo = x < lo ? x : lo;
                    hi = x > hi ? x : hi;
                }
                // The narrowest type that holds the whole range: -5 to 200 does not fit int8 and
                // gives int16, while 0 to 1 gives Boolean.
                unsigned want = lo >= 0 && hi <= 1 ? ET_BOOLEAN
                              : lo >= -128 && hi <= 127 ? ET_INT8
                              : lo >= -32768 && hi <= 32767 ? ET_INT16 : ET_INT32;
                if (want != t) {
                    // Only the step from int32 to int8 is carried out. An int32 array of just 0
                    // and 1 wants Boolean and is refused, as is an int16 array whose values fit
                    // int8. An array already in its narrowest type passes unchanged.
                    if (t != ET_INT32 || want != ET_INT8) kx_fail(ERR_NONCE, __LINE__);
                    int32_t* v = kx_data<int32_t>(r);
                    int8_t* o = kx_data<int8_t>(r);
                    // Source and target share the same memory, so the loop must run upwards: byte
                    // i is written after the element at bytes 4i to 4i+3 has been read, and never
                    // reaches an element still to come.
                    for (uint64_t i = 0; i < n; i++) o[i] = int8_t(v[i]);
                    // The element type sits in bits 8 to 11 of the flags and is replaced once the
                    // data are converted. The words no longer needed are then given up, with the
                    // size worked out for int8.
                    r->flags = (r->flags & ~uint64_t(0xF00)) | (uint64_t(ET_INT8) << 8);
                    pocket_truncate_words(pw(r), pocket_size_words(ET_INT8, pocket_rank(r), n));
                }
            }
        }
    }
    kx_shared_result(shared_empty_numeric());
}

// 9045: sums of 16 consecutive int32 elements from a chosen start.
void kx_block_sums() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_scalar(l)) kx_fail(ERR_RANK, __LINE__);
    if (!kx_is(l, ET_INT8)) kx_fail(ERR_DOMAIN, __LINE__);
    int s = *kx_data<int8_t>(l);
    if (s < 0 || s > 15) kx_fail(ERR_LIMIT, __LINE__);
    pocket* r = kx_right();
    if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t n = r->w[0];
    if (n < 256) kx_fail(ERR_LIMIT, __LINE__);
    // Holding back 64 elements leaves room for any start up to 15: the last element read is at
    // most 15 + (n - 64) - 1, which is below n. The least length, 256, gives 12 sums.
    uint64_t count = (n - 64) / 16;
    pocket* res = kx_result_vector(ET_INT32, count);
    const int32_t* v = kx_data<int32_t>(kx_right());
    uint64_t p = uint64_t(s);
    // Start 0 means the first element on a 64-byte boundary, so the sums depend on where the data
    // lie. Data 16 bytes past a boundary need 48 more, giving p = 12. The address is taken after
    // the result is allocated, because that may move the argument.
    if (s == 0) p = ((64 - (reinterpret_cast<uintptr_t>(v) & 63)) & 63) / 4;
    int32_t* o = kx_data<int32_t>(res);
    for (uint64_t i = 0; i < count; i++) {
        // Adding as unsigned makes an overflowing sum wrap modulo 2^32, where signed overflow
        // would be undefined.
        uint32_t sum = 0;
        for (int k = 0; k < 16; k++) sum += uint32_t(v[p + 16 * i + k]);
        o[i] = int32_t(sum);
    }
}

// 9056: a numeric vector with 0 wherever a Boolean vector is 0.
void kx_bool_times_clear() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_is(l, ET_BOOLEAN)) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (pocket_rank(l) != 1 || !kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (l->w[0] != r->w[0]) kx_fail(ERR_LENGTH, __LINE__);
    // Lengths that would leave a partly used byte in the Boolean vector are refused.
    if (l->w[0] % 8) kx_fail(ERR_NONCE, __LINE__);
    unsigned t = kx_type(r);
    if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_FLOAT64) kx_fail(ERR_NONCE, __LINE__);
    uint64_t n = r->w[0], size = kx_bytes(t);
    pocket* res = kx_result_vector(t, n);
    char* o = kx_data<char>(res);
    // Everything is copied first and the unwanted elements are then cleared. All-zero bytes are 0
    // in each of the four types, so one memset serves them all, and a NaN or infinity under a 0
    // bit also becomes 0.
    memcpy(o, pocket_data(kx_right()), n * size);
    const uint8_t* m = kx_data<uint8_t>(kx_left());
    for (uint64_t i = 0; i < n; i++)
        if (!kx_bit(m, i)) memset(o + i * size, 0, size);
}

// 9069: the same array, or the same rank, shape and data.
void kx_raw_match() {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    // Different element types are an error and not a mismatch: int8 1 against int16 1 raises
    // DOMAIN ERROR.
    if (!kx_array(l) || !kx_array(r) || kx_type(l) != kx_type(r)) kx_fail(ERR_DOMAIN, __LINE__);
    bool same = true;
    if (l != r) {
        if (pocket_rank(l) != pocket_rank(r)) same = false;
        for (unsigned k = 0; same && k < pocket_rank(l); k++) same = l->w[k] == r->w[k];
        uint64_t n = pocket_element_count(l);
        if (same && n) {
            unsigned t = kx_type(l);
            if (t == ET_BOOLEAN) {
                const uint8_t* a = kx_data<uint8_t>(l);
                const uint8_t* b = kx_data<uint8_t>(r);
                // Whole bytes are compared at once and the remaining bits singly, so bits after
                // the last element cannot affect the answer. For n = 13 that is one byte, then
                // bits 8 to 12.
                same = memcmp(a, b, n / 8) == 0;
                for (uint64_t i = n / 8 * 8; same && i < n; i++) same = kx_bit(a, i) == kx_bit(b, i);
            } else {
                // The comparison is of stored bytes, not of values: 0.0 and -0.0 differ, while two
                // NaNs with the same bits match.
                same = memcmp(pocket_data(l), pocket_data(r), n * kx_bytes(t)) == 0;
            }
        }
    }
    kx_shared_result(same ? shared_one() : shared_zero());
}

namespace {

// Types not listed are read as double, so callers must first have let type_order turn away
// everything but the four numeric types.
double num_at(pocket* p, uint64_t i) {
    switch (pocket_type(p)) {
    case ET_INT8: return kx_data<int8_t>(p)[i];
    case ET_INT16: return kx_data<int16_t>(p)[i];
    case ET_INT32: return kx_data<int32_t>(p)[i];
    default: return kx_data<double>(p)[i];
    }
}

// Ranks the types by width so that the larger number names the result type. The 9 marks a type
// that is not supported, Boolean included, and fails the caller's test against 3.
unsigned type_order(unsigned t) {
    switch (t) {
    case ET_INT8: return 0;
    case ET_INT16: return 1;
    case ET_INT32: return 2;
    case ET_FLOAT64: return 3;
    default: return 9;
    }
}

}  // namespace

// 9501: item-wise maximum in the larger of the two element types.
void kx_max_pair() {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_array(l) || !kx_array(r)) kx_fail(ERR_DOMAIN, __LINE__);
    same_shape(l, r);
    unsigned a = type_order(kx_type(l)), b = type_order(kx_type(r));
    if (a > 3 || b > 3) kx_fail(ERR_DOMAIN, __LINE__);
    // An int8 and an int32 argument rank 0 and 2, so the result is int32. Each maximum is one of
    // the two inputs, so converting it back from double to the larger type is exact.
    unsigned t = a > b ? kx_type(l) : kx_type(r);
    uint64_t n = pocket_element_count(l);
    pocket* res = kx_result(t, pocket_rank(l), l->w);
    l = kx_left();
    r = kx_right();
    for (uint64_t i = 0; i < n; i++) {
        // The right value is taken whenever x > y is false, which includes every comparison with a
        // NaN.
        double x = num_at(l, i), y = num_at(r, i), m = x > y ? x : y;
        switch (t) {
        case ET_INT8: kx_data<int8_t>(res)[i] = int8_t(m); break;
        case ET_INT16: kx_data<int16_t>(res)[i] = int16_t(m); break;
        case ET_INT32: kx_data<int32_t>(res)[i] = int32_t(m); break;
        default: kx_data<double>(res)[i] = m;
        }
    }
}

// 9502: Boolean plus Boolean as int8.
void kx_bool_plus() {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_array(l) || !kx_array(r) || kx_type(l) != ET_BOOLEAN || kx_type(r) != ET_BOOLEAN)
        kx_fail(ERR_DOMAIN, __LINE__);
    same_shape(l, r);
    uint64_t n = pocket_element_count(l);
    pocket* res = kx_result(ET_INT8, pocket_rank(l), l->w);
    const uint8_t* a = kx_data<uint8_t>(kx_left());
    const uint8_t* b = kx_data<uint8_t>(kx_right());
    int8_t* o = kx_data<int8_t>(res);
    // The sums are 0, 1 or 2, so int8 cannot overflow.
    for (uint64_t i = 0; i < n; i++) o[i] = int8_t(kx_bit(a, i) + kx_bit(b, i));
}

// 9503: Boolean times int32 or float64, in either order.
void kx_bool_times() {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_array(l) || !kx_array(r)) kx_fail(ERR_NONCE, __LINE__);
    same_shape(l, r);
    bool lb = kx_type(l) == ET_BOOLEAN, rb = kx_type(r) == ET_BOOLEAN;
    // Exactly one argument must be Boolean; two Booleans or none are refused.
    if (lb == rb) kx_fail(ERR_NONCE, __LINE__);
    uint64_t n = pocket_element_count(l);
    if (n % 8) kx_fail(ERR_NONCE, __LINE__);
    unsigned t = lb ? kx_type(r) : kx_type(l);
    if (t != ET_INT32 && t != ET_FLOAT64) kx_fail(ERR_NONCE, __LINE__);
    pocket* res = kx_result(t, pocket_rank(l), l->w);
    // Both roles are assigned from the registers after the allocation, so the loops work on
    // current addresses whichever side holds the bits.
    pocket* bits = lb ? kx_left() : kx_right();
    pocket* nums = lb ? kx_right() : kx_left();
    const uint8_t* m = kx_data<uint8_t>(bits);
    // Elements are chosen by the bit and not multiplied, so a 0 bit gives plain 0 even against an
    // infinity or a NaN, where a floating-point product would be NaN.
    if (t == ET_INT32)
        for (uint64_t i = 0; i < n; i++) kx_data<int32_t>(res)[i] = kx_bit(m, i) ? kx_data<int32_t>(nums)[i] : 0;
    else
        for (uint64_t i = 0; i < n; i++) kx_data<double>(res)[i] = kx_bit(m, i) ? kx_data<double>(nums)[i] : 0.0;
}
