// Tuning kernels of reductions, scans and products: the Boolean running sum
// (9014), comparison counts, float64 sums, running sums and matrix product,
// minimum and maximum by method, bitwise OR, masked sums and the int32
// inner products.
#include <cfenv>
#include <utility>
#include "arith.h"
#include "ibeamx.h"
#include "ibeamx_args.h"
#include "match.h"
#include "names.h"

namespace {

// Compares addresses, not values: a 0 or 1 held in any other pocket does not pass.
bool is_shared_01(pocket* p) { return p == shared_zero() || p == shared_one(); }

// The processor's sticky flags from the loop just run: any of them is a
// DOMAIN ERROR.
void check_fp(int line) {
    // The float kernels also call fp_flags_take() just before their loop and drop its result, so
    // that a flag raised by earlier work is not charged to them.
    if (fp_flags_take()) kx_fail(ERR_DOMAIN, line);
}

// Eight running-sum increments per byte value, highest bit first.
struct byte_steps {
    // inc[b][k] is the number of ones among the top k+1 bits of b. For b = 0xB0 (10110000) the row
    // is 1 1 2 3 3 3 3 3; no entry exceeds 8.
    uint8_t inc[256][8];
    constexpr byte_steps() : inc() {
        for (int b = 0; b < 256; b++) {
            uint8_t s = 0;
            for (int k = 0; k < 8; k++) inc[b][k] = s += (b >> (7 - k)) & 1;
        }
    }
};
constexpr byte_steps steps;

// Handles a byte of input at a time: the eight outputs are the sum so far plus that byte's row of
// steps, and the row's last entry carries the sum on. With s = 5 and byte 0xB0 it writes 6 6 7 8 8
// 8 8 8 and goes on with s = 8. T must be able to hold n, which the caller sees to.
template <class T>
void running_bits(const uint8_t* d, uint64_t n, T* out) {
    T s = 0;
    uint64_t whole = n / 8;
    for (uint64_t i = 0; i < whole; i++) {
        const uint8_t* inc = steps.inc[d[i]];
        for (int k = 0; k < 8; k++) out[k] = T(s + inc[k]);
        s = T(s + inc[7]);
        out += 8;
    }
    // d[whole] is read only when a partial byte exists, so a length divisible by 8 never reads
    // past the last byte. Bits after the n-th do not matter, since each step counts only the bits
    // up to its own.
    const uint8_t* inc = steps.inc[n % 8 ? d[whole] : 0];
    for (unsigned k = 0; k < n % 8; k++) out[k] = T(s + inc[k]);
}

}  // namespace

// 9014: +\ of a Boolean vector in the narrowest integer type that holds n.
void kx_bool_running_sum() {
    kx_monadic(__LINE__);
    pocket* r = kx_right();
    if (!kx_is(r, ET_BOOLEAN)) kx_fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(r) != 1) kx_fail(ERR_RANK, __LINE__);
    uint64_t n = r->w[0];
    // The type follows from the length alone, because the last sum can be as large as n. 200 zeros
    // therefore still give an int16 result.
    unsigned t = n <= 127 ? ET_INT8 : n <= 32767 ? ET_INT16 : n <= 2147483647u ? ET_INT32 : ET_FLOAT64;
    pocket* res = kx_result_vector(t, n);
    // The data pointer is taken only after the result is allocated, since an allocation may move
    // the heap.
    const uint8_t* d = kx_data<uint8_t>(kx_right());
    switch (t) {
    case ET_INT8: running_bits(d, n, kx_data<int8_t>(res)); break;
    case ET_INT16: running_bits(d, n, kx_data<int16_t>(res)); break;
    case ET_INT32: running_bits(d, n, kx_data<int32_t>(res)); break;
    default: {
        double* out = kx_data<double>(res);
        double s = 0;
        for (uint64_t i = 0; i < n; i++) out[i] = s += kx_bit(d, i);
    }
    }
}

// 9017: the number of elements not less than the first.
void kx_count_not_less() {
    pocket* l = kx_need_left(__LINE__);
    if (!is_shared_01(l)) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (r->w[0] == 0) kx_fail(ERR_LENGTH, __LINE__);
    unsigned t = kx_type(r);
    if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t n = r->w[0], k = 0;
    // Widened to 64 bits, so one comparison serves all three element types. The first element
    // counts itself, hence the result is at least 1.
    int64_t first = kx_int_at(r, 0);
    auto count = [&](auto* v) {
        if (l == shared_zero()) {
            for (uint64_t i = 0; i < n; i++) k += v[i] >= first;
        } else {
            // Two counters make the additions of neighbouring elements independent of each other;
            // the count is the same as with the single counter above.
            uint64_t a = 0, b = 0, i = 0;
            for (; i + 1 < n; i += 2) a += v[i] >= first, b += v[i + 1] >= first;
            // With an odd n the pair loop stops one element short.
            if (i < n) a += v[i] >= first;
            k = a + b;
        }
    };
    if (t == ET_INT8) count(kx_data<int8_t>(r));
    else if (t == ET_INT16) count(kx_data<int16_t>(r));
    else count(kx_data<int32_t>(r));
    kx_set_result(scalar_int_array(int32_t(k)));
}

// 9020 and 9021: positions where right < left.
void kx_count_less(int pairs) {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_vector(l) || !kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (l->w[0] != r->w[0]) kx_fail(ERR_LENGTH, __LINE__);
    if (kx_type(l) != ET_INT32 || kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    const int32_t* a = kx_data<int32_t>(l);
    const int32_t* b = kx_data<int32_t>(r);
    uint64_t n = l->w[0], k = 0, k2 = 0, i = 0;
    if (pairs) {
        for (; i + 1 < n; i += 2) k += b[i] < a[i], k2 += b[i + 1] < a[i + 1];
    } else {
        // Eight separate counters let the inner loop be done as one vector step; they are added up
        // only at the end.
        uint64_t lane[8] = {};
        for (; i + 8 <= n; i += 8)
            for (int j = 0; j < 8; j++) lane[j] += b[i + j] < a[i + j];
        for (int j = 0; j < 8; j++) k += lane[j];
    }
    // Takes what the unrolled loop left: at most one position after pairs, at most seven after
    // lanes. For n = 19 the lanes cover 16 and this loop 3.
    for (; i < n; i++) k += b[i] < a[i];
    kx_set_result(scalar_int_array(int32_t(k + k2)));
}

// 9024 (sum) and 9025 (running sums), from the front, or from the back with 1.
void kx_float_sum(int running) {
    pocket* l = kx_left();
    if (l && !is_shared_01(l)) kx_fail(ERR_DOMAIN, __LINE__);
    // A missing left argument counts as 0: from the front.
    bool back = l == shared_one();
    pocket* r = kx_right();
    if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(r) != ET_FLOAT64) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t n = r->w[0];
    double* out = nullptr;
    // Allocated before v is fetched, because the allocation may move the argument.
    if (running) out = kx_data<double>(kx_result_vector(ET_FLOAT64, n));
    const double* v = kx_data<double>(kx_right());
    fp_flags_take();
    double s = 0;
    if (running) {
        // The test comes before the decrement takes effect in the body, so i runs from n-1 down to
        // 0 and an empty vector does nothing. Here out[i] is the sum of element i and all after
        // it: 1 2 3 gives 6 5 3.
        if (back)
            for (uint64_t i = n; i-- > 0;) out[i] = s += v[i];
        else
            for (uint64_t i = 0; i < n; i++) out[i] = s += v[i];
    } else {
        uint64_t i = 0;
        if (back) {
            // The additions group from the left, so the order and the rounding are those of the
            // one-at-a-time loop. Writing s += with the four terms on the right would add them
            // together first and could change the last bits.
            for (; i + 4 <= n; i += 4) s = s + v[n - 1 - i] + v[n - 2 - i] + v[n - 3 - i] + v[n - 4 - i];
            for (; i < n; i++) s += v[n - 1 - i];
        } else {
            for (; i + 4 <= n; i += 4) s = s + v[i] + v[i + 1] + v[i + 2] + v[i + 3];
            for (; i < n; i++) s += v[i];
        }
    }
    check_fp(__LINE__);
    // The scalar is made only after the flags are checked; an empty vector gives 0.
    if (!running) kx_set_result(float_scalar(s));
}

// 9026: left +.× right on float64 matrices.
void kx_float_matrix_product() {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_array(l) || !kx_array(r) || pocket_rank(l) != 2 || pocket_rank(r) != 2) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(l) != ET_FLOAT64 || kx_type(r) != ET_FLOAT64) kx_fail(ERR_DOMAIN, __LINE__);
    if (l->w[1] != r->w[0]) kx_fail(ERR_LENGTH, __LINE__);
    // The result is m by p and k is the shared length. When k is 0, no term is added and every
    // element of the result is 0.
    uint64_t m = l->w[0], k = l->w[1], p = r->w[1];
    uint64_t shape[2] = {m, p};
    double* out = kx_data<double>(kx_result(ET_FLOAT64, 2, shape));
    const double* a = kx_data<double>(kx_left());
    const double* b = kx_data<double>(kx_right());
    fp_flags_take();
    for (uint64_t i = 0; i < m; i++)
        for (uint64_t j = 0; j < p; j++) {
            const double* row = a + i * k;
            double s = 0;
            uint64_t q = 0;
            // As in the plain sum, the products join s one after another from the left, so
            // unrolling does not alter the order of additions. The right matrix is stored by rows,
            // so going down column j means steps of p.
            for (; q + 4 <= k; q += 4)
                s = s + row[q] * b[q * p + j] + row[q + 1] * b[(q + 1) * p + j] + row[q + 2] * b[(q + 2) * p + j] +
                    row[q + 3] * b[(q + 3) * p + j];
            for (; q < k; q++) s += row[q] * b[q * p + j];
            out[i * p + j] = s;
        }
    check_fp(__LINE__);
}

namespace {

// Needs n of at least 1, since both results start from v[0]; the callers refuse empty arguments.
// Method 0 makes two passes, method 1 one pass with both comparisons, and method 2 one pass over
// pairs.
template <class T>
void min_max_of(const T* v, uint64_t n, int method, T* lo, T* hi) {
    T a = v[0], b = v[0];
    if (method == 0) {
        for (uint64_t i = 1; i < n; i++) a = v[i] < a ? v[i] : a;
        for (uint64_t i = 1; i < n; i++) b = v[i] > b ? v[i] : b;
    } else if (method == 1) {
        for (uint64_t i = 1; i < n; i++) a = v[i] < a ? v[i] : a, b = v[i] > b ? v[i] : b;
    } else {
        uint64_t i = 1;
        for (; i + 1 < n; i += 2) {
            T x = v[i], y = v[i + 1];
            // Ordering the pair first means that only its smaller value is tested against the
            // minimum and only its larger against the maximum: three comparisons for two elements
            // instead of four. From a = b = 3 the pair 7 1 becomes 1 7 and gives a = 1, b = 7.
            if (y < x) std::swap(x, y);
            if (x < a) a = x;
            if (y > b) b = y;
        }
        // The pairs start at index 1, so it is an even n that leaves one element over.
        if (i < n) a = v[i] < a ? v[i] : a, b = v[i] > b ? v[i] : b;
    }
    *lo = a;
    *hi = b;
}

// Type and count are read before the allocation and the argument is fetched again after it. The
// default case treats the data as float64, so callers must let through no type beyond the five
// handled here.
void min_max_result(pocket* r, int method) {
    unsigned t = kx_type(r);
    uint64_t n = pocket_element_count(r);
    pocket* res = kx_result_vector(t, 2);
    r = kx_right();
    switch (t) {
    case ET_INT8: { auto* o = kx_data<int8_t>(res); min_max_of(kx_data<int8_t>(r), n, method, o, o + 1); break; }
    case ET_INT16: { auto* o = kx_data<int16_t>(res); min_max_of(kx_data<int16_t>(r), n, method, o, o + 1); break; }
    case ET_INT32: { auto* o = kx_data<int32_t>(res); min_max_of(kx_data<int32_t>(r), n, method, o, o + 1); break; }
    case ET_INT64: { auto* o = kx_data<int64_t>(res); min_max_of(kx_data<int64_t>(r), n, method, o, o + 1); break; }
    default: { auto* o = kx_data<double>(res); min_max_of(kx_data<double>(r), n, method, o, o + 1); break; }
    }
}

}  // namespace

// 9057: (minimum, maximum) by method 0, 1 or 2.
void kx_min_max_method() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_is(l, ET_INT8)) kx_fail(ERR_DOMAIN, __LINE__);
    if (!kx_scalar(l)) kx_fail(ERR_RANK, __LINE__);
    pocket* r = kx_right();
    if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (r->w[0] == 0) kx_fail(ERR_LENGTH, __LINE__);
    int method = *kx_data<int8_t>(l);
    unsigned t = kx_type(r);
    // int64 is refused here, although min_max_result could handle it; 9090 accepts it.
    if (method < 0 || method > 2 || (t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_FLOAT64))
        kx_fail(ERR_DOMAIN, __LINE__);
    min_max_result(r, method);
}

// 9090: (minimum, maximum) of any array of five numeric types.
void kx_min_max_any() {
    kx_monadic(__LINE__);
    pocket* r = kx_right();
    if (!kx_array(r) || pocket_element_count(r) == 0) kx_fail(ERR_LENGTH, __LINE__);
    unsigned t = kx_type(r);
    if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_INT64 && t != ET_FLOAT64)
        kx_fail(ERR_DOMAIN, __LINE__);
    // The element count covers all axes, so a matrix is scanned as one run and the result is still
    // a vector of two.
    min_max_result(r, 1);
}

// 9058: maximum (0) or bitwise OR (1, or the shared 2) of an int32 vector.
void kx_max_or() {
    pocket* l = kx_need_left(__LINE__);
    // The 2 is recognised by address as well: the argument passes only if it is the very pocket
    // that scalar_int_array returns for 2.
    pocket* two = scalar_int_array(2);
    // Fetched again, as making the scalar may have moved the heap.
    l = kx_left();
    bool is_two = l == two;
    release_word(as_word(two));
    if (!is_shared_01(l) && !is_two) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    if (r->w[0] == 0) kx_fail(ERR_LENGTH, __LINE__);
    const int32_t* v = kx_data<int32_t>(r);
    uint64_t n = r->w[0];
    int32_t x = v[0];
    if (l == shared_zero())
        for (uint64_t i = 1; i < n; i++) x = v[i] > x ? v[i] : x;
    else
        for (uint64_t i = 1; i < n; i++) x |= v[i];
    kx_set_result(scalar_int_array(x));
}

// 9059 (by scan or presence table) and 9060: the minimum of small integers.
void kx_min_small(int only_int8) {
    pocket* l = kx_left();
    if (only_int8) {
        if (l) signal_error(ERR_SYNTAX, 24, 0, "ibeamx", __LINE__);
    } else if (l && !is_shared_01(l)) {
        kx_fail(ERR_DOMAIN, __LINE__);
    }
    pocket* r = kx_right();
    // ET_NESTED stands for anything that is not an array, so the type tests below reject it.
    unsigned t = kx_array(r) ? kx_type(r) : ET_NESTED;
    if (only_int8) {
        if (t != ET_INT8) kx_fail(ERR_DOMAIN, __LINE__);
        if (pocket_rank(r) != 1) kx_fail(ERR_RANK, __LINE__);
        if (r->w[0] == 0) kx_fail(ERR_DOMAIN, __LINE__);
    } else {
        if (!kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
        if (t != ET_INT8 && t != ET_INT16) kx_fail(ERR_DOMAIN, __LINE__);
        if (r->w[0] == 0) kx_fail(ERR_LENGTH, __LINE__);
    }
    uint64_t n = r->w[0];
    int32_t m;
    // With only_int8 a left argument has already been refused, so that entry point takes the scan.
    if (l == shared_one()) {
        // presence table: the first marked entry is the minimum
        uint64_t size = t == ET_INT8 ? 256 : 65536;
        temps_node hold;
        temps_push(&hold, pocket_alloc(ET_INT8, 1, size));
        uint8_t* map = kx_data<uint8_t>(as_pocket(hold.pocket));
        memset(map, 0, size);
        r = kx_right();
        // The offset turns the signed value into an index from 0. For int8 values 5 and -3,
        // entries 133 and 125 are marked; the search stops at 125, and 125 - 128 gives back -3.
        if (t == ET_INT8)
            for (uint64_t i = 0; i < n; i++) map[kx_data<int8_t>(r)[i] + 128] = 1;
        else
            for (uint64_t i = 0; i < n; i++) map[kx_data<int16_t>(r)[i] + 32768] = 1;
        // The search needs no bound, because the vector is not empty and so at least one entry is
        // marked.
        uint64_t k = 0;
        while (!map[k]) k++;
        m = int32_t(k) - (t == ET_INT8 ? 128 : 32768);
        temps_pop(&hold);
        release_slot(&hold.pocket);
    } else {
        m = int32_t(kx_int_at(r, 0));
        for (uint64_t i = 1; i < n; i++) {
            int32_t x = int32_t(kx_int_at(r, i));
            if (x < m) m = x;
        }
    }
    // Only 9059 on int8 data goes on to build an int8 scalar of its own.
    if (only_int8 || t == ET_INT16) {
        kx_set_result(scalar_int_array(m));
        return;
    }
    pocket* res = kx_result(ET_INT8, 0, nullptr);
    *kx_data<int8_t>(res) = int8_t(m);
}

// 9065-9068: +.= +.≤ ∨.= ∨.≤ on int32 matrices whose right column count is a
// multiple of 8.
void kx_int_inner_product(int outer, int inner) {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_array(l) || !kx_array(r) || pocket_rank(l) != 2 || pocket_rank(r) != 2) kx_fail(ERR_NONCE, __LINE__);
    if (l->w[1] != r->w[0]) kx_fail(ERR_LENGTH, __LINE__);
    // A column count divisible by 8 makes each row of a Boolean result start on a byte boundary,
    // which the row address i * p / 8 relies on.
    if (kx_type(l) != ET_INT32 || kx_type(r) != ET_INT32 || r->w[1] % 8) kx_fail(ERR_NONCE, __LINE__);
    uint64_t m = l->w[0], k = l->w[1], p = r->w[1];
    uint64_t shape[2] = {m, p};
    pocket* res = kx_result(outer == 2 ? ET_INT32 : ET_BOOLEAN, 2, shape);
    const int32_t* a = kx_data<int32_t>(kx_left());
    const int32_t* b = kx_data<int32_t>(kx_right());
    for (uint64_t i = 0; i < m; i++) {
        if (outer == 2) {
            int32_t* row = kx_data<int32_t>(res) + i * p;
            memset(row, 0, p * 4);
            // The loop over q lies outside the one over j, so the right matrix is read along its
            // rows and each left element is compared with a whole row at once.
            for (uint64_t q = 0; q < k; q++) {
                int32_t x = a[i * k + q];
                const int32_t* br = b + q * p;
                if (inner == 21)
                    for (uint64_t j = 0; j < p; j++) row[j] += x == br[j];
                else
                    for (uint64_t j = 0; j < p; j++) row[j] += x <= br[j];
            }
        } else {
            uint8_t* row = kx_data<uint8_t>(res) + i * p / 8;
            for (uint64_t q = 0; q < k; q++) {
                int32_t x = a[i * k + q];
                const int32_t* br = b + q * p;
                // Column j is bit j & 7 of byte j >> 3, highest bit first: column 10 sets 0x20 in
                // byte 1. Setting a bit twice changes nothing, which is what makes this an OR over
                // q.
                for (uint64_t j = 0; j < p; j++)
                    if (inner == 21 ? x == br[j] : x <= br[j]) row[j >> 3] |= uint8_t(0x80 >> (j & 7));
            }
        }
    }
}

// 9079: the sum of the int8 elements where a Boolean mask is 1.
void kx_masked_sum() {
    pocket* l = kx_left();
    pocket* r = kx_right();
    if (!kx_vector(l) || kx_type(l) != ET_BOOLEAN || !kx_vector(r) || kx_type(r) != ET_INT8) kx_fail(ERR_NONCE, __LINE__);
    if (l->w[0] != r->w[0]) kx_fail(ERR_LENGTH, __LINE__);
    // An int8 element is at most 128 in size, so with fewer than 2^56 of them the sum stays within
    // int64.
    if (l->w[0] > (uint64_t(1) << 56) - 1) kx_fail(ERR_LIMIT, __LINE__);
    if (l->w[0] % 8) kx_fail(ERR_NONCE, __LINE__);
    const uint8_t* m = kx_data<uint8_t>(l);
    const int8_t* v = kx_data<int8_t>(r);
    int64_t s = 0;
    for (uint64_t i = 0; i < l->w[0]; i++) s += kx_bit(m, i) ? v[i] : 0;
    // The sum is exact in int64 and is rounded at most once, here, if it needs more than the 53
    // bits of a double.
    kx_set_result(float_scalar(double(s)));
}
