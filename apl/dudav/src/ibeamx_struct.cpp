// Structural tuning kernels: the transposed mix of int32 vectors (9022), the
// raw bytes of a vector (9040), Boolean times a scalar (9043), the fast mix
// and its test (9061, 9063), vectors of one element given as bytes (9064) and
// reshape of a scalar by pattern or byte fill (9074, 9075).
#include "enclose.h"
#include "ibeamx.h"
#include "ibeamx_args.h"

// 9022: ⍉↑ of a nested vector of int32 vectors of one length.
void kx_transposed_mix() {
    kx_monadic(__LINE__);
    pocket* r = kx_right();
    if (!kx_array(r) || pocket_rank(r) != 1) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(r) != ET_NESTED) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t m = r->w[0];
    if (m == 0) kx_fail(ERR_LENGTH, __LINE__);
    const word* items = kx_data<word>(r);
    uint64_t n = 0;
    for (uint64_t j = 0; j < m; j++) {
        pocket* it = is_pocket_word(items[j]) ? as_pocket(items[j]) : nullptr;
        if (!kx_array(it) || kx_type(it) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
        if (pocket_rank(it) != 1) kx_fail(ERR_RANK, __LINE__);
        if (j == 0) n = it->w[0];
        else if (it->w[0] != n) kx_fail(ERR_LENGTH, __LINE__);
    }
    uint64_t shape[2] = {n, m};
    pocket* res = kx_result(ET_INT32, 2, shape);
    items = kx_data<word>(kx_right());
    int32_t* o = kx_data<int32_t>(res);
    for (uint64_t i = 0; i < n; i++)
        for (uint64_t j = 0; j < m; j++) *o++ = kx_data<int32_t>(as_pocket(items[j]))[i];
}

// 9040: the data bytes of a vector, copied by one of six methods; the bytes
// after the last whole unit are cleared.
void kx_raw_bytes() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_scalar(l)) kx_fail(ERR_RANK, __LINE__);
    if (!kx_is(l, ET_INT8)) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    int method = *kx_data<int8_t>(l);
    if (method != 0 && method != 1 && method != 2 && method != 4 && method != 8 && method != 9)
        kx_fail(ERR_DOMAIN, __LINE__);
    // nested items are addresses: copying them out would hand out raw pointers
    if (kx_type(r) == ET_NESTED) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t bytes = checked_multiply(kx_bytes(kx_type(r)), r->w[0]);
    pocket* res = kx_result_vector(ET_INT8, bytes);
    const char* s = kx_data<char>(kx_right());
    char* d = kx_data<char>(res);
    uint64_t unit = method == 0 || method == 1 ? 1 : method == 9 ? 8 : uint64_t(method);
    uint64_t whole = bytes / unit * unit;
    memcpy(d, s, whole);
    memset(d + whole, 0, bytes - whole);
}

// 9043: a Boolean array times a scalar, by indexing the pair 0, scalar.
void kx_bool_times_scalar() {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_array(l) || !kx_array(r)) kx_fail(ERR_NONCE, __LINE__);
    pocket* bits = nullptr;
    pocket* sc = nullptr;
    if (kx_type(r) == ET_BOOLEAN && pocket_rank(l) == 0) bits = r, sc = l;
    else if (kx_type(l) == ET_BOOLEAN && pocket_rank(r) == 0) bits = l, sc = r;
    if (!bits) kx_fail(ERR_NONCE, __LINE__);
    unsigned t = kx_type(sc);
    if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_FLOAT64 && t != ET_CMPX) kx_fail(ERR_NONCE, __LINE__);
    bool bits_left = bits == l;
    uint64_t n = pocket_element_count(bits), size = kx_bytes(t);
    pocket* res = kx_result(t, pocket_rank(bits), bits->w);
    bits = bits_left ? kx_left() : kx_right();
    sc = bits_left ? kx_right() : kx_left();
    const uint8_t* m = kx_data<uint8_t>(bits);
    char* o = kx_data<char>(res);
    for (uint64_t i = 0; i < n; i++) {
        if (kx_bit(m, i)) memcpy(o + i * size, pocket_data(sc), size);
        else memset(o + i * size, 0, size);
    }
}

namespace {

// A nested vector of at least one item whose items are arrays of one rank,
// 1 or more, alike in shape but along the first axis.
bool mix_qualifies(pocket* r) {
    if (!kx_array(r) || pocket_rank(r) != 1 || kx_type(r) != ET_NESTED || r->w[0] == 0) return false;
    const word* items = kx_data<word>(r);
    pocket* first = is_pocket_word(items[0]) ? as_pocket(items[0]) : nullptr;
    if (!kx_array(first) || pocket_rank(first) == 0) return false;
    for (uint64_t j = 1; j < r->w[0]; j++) {
        pocket* it = is_pocket_word(items[j]) ? as_pocket(items[j]) : nullptr;
        if (!kx_array(it) || pocket_rank(it) != pocket_rank(first)) return false;
        for (unsigned k = 1; k < pocket_rank(it); k++)
            if (it->w[k] != first->w[k]) return false;
    }
    return true;
}

}  // namespace

// 9061: no result; NONCE ERROR when the fast mix would decline.
void kx_mix_test() {
    kx_monadic(__LINE__);
    if (!mix_qualifies(kx_right())) kx_fail(ERR_NONCE, __LINE__);
}

// 9063: ↑ by the fast path alone.
void kx_mix_fast() {
    kx_monadic(__LINE__);
    if (!mix_laminate_items() && !mix_pad_first_axis()) kx_fail(ERR_NONCE, __LINE__);
}

// 9064: N copies of the element whose 1, 2, 4 or 8 bytes are given.
void kx_fill_bytes() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_scalar(l)) kx_fail(ERR_RANK, __LINE__);
    if (!kx_is(l, ET_INT8)) kx_fail(ERR_DOMAIN, __LINE__);
    int method = *kx_data<int8_t>(l);
    if (method < 0 || method > 3) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    unsigned t = kx_type(r);
    if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t items = r->w[0];
    if (items != 2 && items != 3 && items != 5 && items != 9) kx_fail(ERR_LENGTH, __LINE__);
    uint64_t w = items - 1;
    if (method == 0 && w != 1) kx_fail(ERR_LENGTH, __LINE__);
    uint8_t bytes[8];
    for (uint64_t k = 0; k < w; k++) {
        int64_t b = kx_int_at(r, k + 1);
        if (b < -128 || b > 127) kx_fail(ERR_DOMAIN, __LINE__);
        bytes[k] = uint8_t(b);
    }
    int64_t n = kx_int_at(r, 0);
    if (n == 0) kx_fail(ERR_DOMAIN, __LINE__);
    if (n < 0) kx_fail(ERR_DOMAIN, __LINE__);
    static const unsigned type_of_width[9] = {0, ET_INT8, ET_INT16, 0, ET_INT32, 0, 0, 0, ET_FLOAT64};
    pocket* res = kx_result_vector(type_of_width[w], uint64_t(n));
    char* d = kx_data<char>(res);
    for (int64_t i = 0; i < n; i++) memcpy(d + uint64_t(i) * w, bytes, w);
}

// 9074 and 9075: an array of the left argument's shape, every element the
// scalar (9075 by byte fill, one-byte types only).
void kx_reshape_scalar(int byte_fill) {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_array(l) || pocket_rank(l) > 1) kx_fail(ERR_RANK, __LINE__);
    unsigned lt = kx_type(l);
    if (!(element_type_table[lt].class_bits & ETC_NUMERIC) || lt == ET_NESTED) kx_fail(ERR_DOMAIN, __LINE__);
    if (lt == ET_BOOLEAN) kx_fail(ERR_NONCE, __LINE__);
    if (lt != ET_INT8 && lt != ET_INT16 && lt != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t rank = pocket_element_count(l);
    uint64_t shape[15];
    for (uint64_t k = 0; k < rank && k < 15; k++) {
        int64_t s = kx_int_at(l, k);
        if (s < 0) kx_fail(ERR_DOMAIN, __LINE__);
        shape[k] = uint64_t(s);
    }
    if (rank > 15) kx_fail(ERR_LIMIT, __LINE__);
    pocket* r = kx_right();
    if (!kx_array(r) || pocket_rank(r) != 0) kx_fail(ERR_RANK, __LINE__);
    unsigned t = kx_type(r);
    if (t == ET_NESTED) kx_fail(ERR_NONCE, __LINE__);
    unsigned size = kx_bytes(t);
    if (byte_fill ? size != 1 : (size != 1 && size != 2 && size != 4 && size != 8)) kx_fail(ERR_DOMAIN, __LINE__);
    shape_product_checked(unsigned(rank), shape);
    pocket* res = kx_result(t, unsigned(rank), shape);
    uint64_t n = pocket_element_count(res);
    char* d = kx_data<char>(res);
    const char* s = kx_data<char>(kx_right());
    if (size == 1) memset(d, *s, n);
    else
        for (uint64_t i = 0; i < n; i++) memcpy(d + i * size, s, size);
}
