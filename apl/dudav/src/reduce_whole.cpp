// Whole-array reductions of + × ⌈ ⌊: every element of Rarg collapses into one
// value, for reductions whose result has a single element; and the exact sum
// of a simple vector that they and the reduction operator share.
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <initializer_list>
#include "bitcount.h"
#include "elemread.h"
#include "cpufeatures.h"
#include "match.h"
#include "reduce.h"
#include "root.h"
#include "tokens.h"

namespace {

// A 128-bit exact total as the sum's type: int32 when it fits, else float64
// (⎕FR 645) or decimal (⎕FR 1287).
unsigned wide_result(__int128 v, void* out) {
    if (v >= INT32_MIN && v <= INT32_MAX) {
        int32_t x = int32_t(v);
        memcpy(out, &x, 4);
        return ET_INT32;
    }
    if (float_representation_now() == 1287) {
        decQuad d;
        if (v >= INT64_MIN && v <= INT64_MAX) {
            d = dq_from_int64(int64_t(v));
        } else {
            // high and low halves: v = hi × 2^32 + lo, each exact in decimal
            __int128 hi = v >> 32;
            int64_t lo = int64_t(v & 0xFFFFFFFF);
            d = dq_add(dq_multiply(dq_from_int64(int64_t(hi)), dq_from_int64(int64_t(1) << 32)), dq_from_int64(lo));
        }
        memcpy(out, &d, 16);
        return ET_DECF_DPD;
    }
    double x = double(v);
    memcpy(out, &x, 8);
    return ET_FLOAT64;
}

template <class T> __int128 plain_sum(const T* d, uint64_t n) {
    int64_t s = 0;
    for (uint64_t i = 0; i < n; i++) s += d[i];
    return s;
}

// The float product of n items of one type: a kernel per type, as a read
// through the element switch for each item cost ×/ a twentieth more.
template <class T> double plain_product(const void* d, uint64_t n) {
    const T* s = static_cast<const T*>(d);
    double p = 1;
    for (uint64_t i = 0; i < n; i++) p *= s[i];
    return p;
}

}  // namespace

// From the last element to the first, as APL evaluates x1+(x2+(…+xn)).
double float_sum_in_order(const double* d, uint64_t n) {
    double s = n ? d[n - 1] : 0.0;
    for (uint64_t i = n - 1; n && i-- > 0;) s = d[i] + s;
    return s;
}

// Tuned: below this many items the sum keeps the order of evaluation exactly,
// so a short vector sums as its items written out with + would.
constexpr uint64_t FLOAT_LANES_FROM = 256;

// A long vector is summed in sixteen running sums that walk from the end
// towards the start, so the loop is bound by memory rather than by the
// latency of one addition chain; running sum k takes the items whose index is
// k more than a multiple of 16 past the items left at the start (n mod 16).
// The sums are then paired as in (k, k+8) and (k+4, k+12), those two, then
// the four totals as (0+1)+(2+3), and the items left at the start are added
// from the right. The SSE2 and AVX2 forms do the same additions in the same
// order, so a sum does not depend on the processor. A total that is not
// finite is summed again in order, so overflow is judged as the plain
// evaluation judges it.
namespace {
double finish_float_sum(const double* d, uint64_t n, uint64_t head, const double t[4]) {
    double s = (t[0] + t[1]) + (t[2] + t[3]);
    for (uint64_t i = head; i-- > 0;) s = d[i] + s;
    if (!std::isfinite(s)) return float_sum_in_order(d, n);
    return s;
}

__attribute__((target("avx2"))) double float_sum_avx2(const double* d, uint64_t n) {
    uint64_t head = n % 16, i = n;
    __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
    while (i > head) {
        i -= 16;
        a3 = _mm256_add_pd(_mm256_loadu_pd(d + i + 12), a3);
        a2 = _mm256_add_pd(_mm256_loadu_pd(d + i + 8), a2);
        a1 = _mm256_add_pd(_mm256_loadu_pd(d + i + 4), a1);
        a0 = _mm256_add_pd(_mm256_loadu_pd(d + i), a0);
    }
    alignas(32) double t[4];
    _mm256_store_pd(t, _mm256_add_pd(_mm256_add_pd(a0, a2), _mm256_add_pd(a1, a3)));
    return finish_float_sum(d, n, head, t);
}
}  // namespace

double float_sum_sse2(const double* d, uint64_t n) {
    uint64_t head = n % 16, i = n;
    __m128d a[8];
    for (__m128d& v : a) v = _mm_setzero_pd();
    while (i > head) {
        i -= 16;
        for (int k = 7; k >= 0; k--) a[k] = _mm_add_pd(_mm_loadu_pd(d + i + 2 * k), a[k]);
    }
    // registers k and k+1 hold the lanes of one AVX2 register
    alignas(16) double t[4];
    _mm_store_pd(t, _mm_add_pd(_mm_add_pd(a[0], a[4]), _mm_add_pd(a[2], a[6])));
    _mm_store_pd(t + 2, _mm_add_pd(_mm_add_pd(a[1], a[5]), _mm_add_pd(a[3], a[7])));
    return finish_float_sum(d, n, head, t);
}

double float_sum(const double* d, uint64_t n) {
    if (n < FLOAT_LANES_FROM) return float_sum_in_order(d, n);
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? float_sum_avx2(d, n) : float_sum_sse2(d, n);
}

namespace {

// The result: Rarg's type t, rank r, every axis 1.
pocket* unit_result(unsigned t) {
    unsigned r = result_accessor.rank;
    pocket* z = pocket_alloc(t, r, 1);
    for (unsigned k = 0; k < r; k++) z->w[k] = 1;
    return z;
}
void set_result(pocket* z) {
    if (Rslt.pocket) release_slot(&Rslt.pocket);
    Rslt.pocket = as_word(z);
    Rslt.accessor = 0;
}

// The Boolean reduction along the first axis whose length is not 1.
void boolean_whole(bool is_or) {
    pocket* a = as_pocket(Rarg.pocket);
    unsigned r = pocket_rank(a);
    unsigned i = 0;
    while (i < r && a->w[i] == 1) i++;
    uint64_t c = a->w[i];
    if (is_or)
        bool_reduce_or(i, c, 1, 1);
    else if (c <= 5)
        bool_reduce_short(i, c, 1, 1);
    else if (c <= 64 && c % 8 == 0)
        bool_reduce_bytes(i, c, 1, 1);
    else if (c < 64)
        bool_reduce_word(i, c, 1, 1);
    else
        bool_reduce_long(i, c, 1, 1);
}

const void* rarg_data() { return pocket_data(as_pocket(Rarg.pocket)); }

}  // namespace

unsigned sum_elements(unsigned type, uint64_t n, const void* data, void* out) {
    const uint64_t* th = vector_kernel_thresholds;
    wide_sum w;
    switch (type) {
    case ET_BOOLEAN: return wide_result(bits_count(static_cast<const uint64_t*>(data), 0, n), out);
    case ET_INT8:
        if (n > th[VK_INT8_BIASED]) return wide_result(wide_sum_value(*sum_int8_vec(&w, static_cast<const int8_t*>(data), n)), out);
        return wide_result(plain_sum(static_cast<const int8_t*>(data), n), out);
    case ET_INT16:
        if (n > th[VK_INT16_MINMAX]) return wide_result(wide_sum_value(*sum_int16_vec(&w, static_cast<const int16_t*>(data), n)), out);
        return wide_result(plain_sum(static_cast<const int16_t*>(data), n), out);
    case ET_INT32:
        if (n > th[VK_INT32_SUM]) return wide_result(wide_sum_value(*sum_int32_vec(&w, static_cast<const int32_t*>(data), n)), out);
        return wide_result(plain_sum(static_cast<const int32_t*>(data), n), out);
    case ET_INT64: return wide_result(sum_int64_vec(static_cast<const int64_t*>(data), n), out);
    case ET_FLOAT64: {
        const double* d = static_cast<const double*>(data);
        if (float_representation_now() == 1287) {
            decQuad s = dq_zero();
            for (uint64_t i = n; i-- > 0;) s = dq_add(dq_from_double(d[i]), s);
            memcpy(out, &s, 16);
            return ET_DECF_DPD;
        }
        double s = float_sum(d, n);
        memcpy(out, &s, 8);
        return ET_FLOAT64;
    }
    case ET_CMPX: {
        const double* d = static_cast<const double*>(data);
        double re = 0, im = 0;
        for (uint64_t i = n; i-- > 0;) {
            re = d[2 * i] + re;
            im = d[2 * i + 1] + im;
        }
        memcpy(out, &re, 8);
        memcpy(static_cast<uint8_t*>(out) + 8, &im, 8);
        return ET_CMPX;
    }
    case ET_DECF_DPD: {
        const decQuad* d = static_cast<const decQuad*>(data);
        decQuad s = dq_zero();
        for (uint64_t i = n; i-- > 0;) s = dq_add(d[i], s);
        if (float_representation_now() == 645) {
            double x = dq_to_double(s);
            memcpy(out, &x, 8);
            return ET_FLOAT64;
        }
        memcpy(out, &s, 16);
        return ET_DECF_DPD;
    }
    default: return 0;
    }
}

int plus_whole_reduction() {
    pocket* a = as_pocket(Rarg.pocket);
    alignas(16) uint8_t sum[16];
    unsigned t = sum_elements(pocket_type(a), right_accessor.count, pocket_data(a), sum);
    switch (t) {
    case ET_INT32: break;
    case ET_FLOAT64: {
        double x;
        memcpy(&x, sum, 8);
        if (!std::isfinite(x)) signal_error(ERR_DOMAIN, 0, 0, "arith_su", 2940);
        break;
    }
    case ET_CMPX: {
        double re, im;
        memcpy(&re, sum, 8);
        memcpy(&im, sum + 8, 8);
        if (!std::isfinite(re) || !std::isfinite(im)) signal_error(ERR_DOMAIN, 0, 0, "arith_su", 2947);
        break;
    }
    case ET_DECF_DPD: {
        decQuad d;
        memcpy(&d, sum, 16);
        if (!dq_is_finite(d)) signal_error(ERR_DOMAIN, 0, 0, "arith_su", 2952);
        break;
    }
    default: signal_error(ERR_DOMAIN, 0, 0, "arith_su", 2956);
    }
    pocket* z = unit_result(t);
    memcpy(pocket_data(z), sum, element_type_table[t].bytes);
    set_result(z);
    return 1;
}

int times_whole_reduction() {
    unsigned t = pocket_type(as_pocket(Rarg.pocket));
    uint64_t n = right_accessor.count;
    if (t == ET_BOOLEAN) {
        boolean_whole(false);
        return 1;
    }
    if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_FLOAT64 && !(t == ET_DECF_DPD && float_representation_now() == 1287))
        return 0;
    const void* d = rarg_data();
    auto item = [&](uint64_t i) { return element_double(d, t, i, 0); };  // integers or float64 here
    if (float_representation_now() == 1287) {
        decQuad p = dq_from_int32(1);
        dq_status_take();
        for (uint64_t i = 0; i < n; i++) {
            decQuad x = t == ET_DECF_DPD ? static_cast<const decQuad*>(d)[i]
                        : t == ET_FLOAT64 ? dq_from_double(item(i))
                                          : dq_from_int32(int32_t(item(i)));
            p = dq_multiply(p, x);
        }
        if (!dq_is_finite(p)) signal_error(ERR_DOMAIN, 0, 0, "arith_su", 4425);
        pocket* z = unit_result(ET_DECF_DPD);
        memcpy(pocket_data(z), &p, 16);
        set_result(z);
        return 1;
    }
    double p = t == ET_INT8    ? plain_product<int8_t>(d, n)
               : t == ET_INT16 ? plain_product<int16_t>(d, n)
               : t == ET_INT32 ? plain_product<int32_t>(d, n)
                               : plain_product<double>(d, n);
    if (!std::isfinite(p)) signal_error(ERR_DOMAIN, 0, 0, "arith_su", 4352);
    pocket* z = unit_result(ET_FLOAT64);
    memcpy(pocket_data(z), &p, 8);
    set_result(z);
    return 1;
}

namespace {
int extreme_whole(bool is_max) {
    unsigned t = pocket_type(as_pocket(Rarg.pocket));
    if (t == ET_CMPX) return 0;
    if (t == ET_BOOLEAN) {
        boolean_whole(is_max);
        return 1;
    }
    pocket* z = unit_result(t);
    uint64_t n = right_accessor.count;
    const void* d = rarg_data();
    const uint64_t* th = vector_kernel_thresholds;
    void* out = pocket_data(z);
    switch (t) {
    case ET_INT8: {
        const int8_t* v = static_cast<const int8_t*>(d);
        int8_t x = n > th[VK_INT8_DIRECT] ? (is_max ? max_int8_vec(v, n) : min_int8_vec(v, n))
                   : n > th[VK_INT8_BIASED] ? (is_max ? max_int8_vec_biased(v, n) : min_int8_vec_biased(v, n))
                                             : (is_max ? vector_max_int8(v, n) : vector_min_int8(v, n));
        memcpy(out, &x, 1);
        break;
    }
    case ET_INT16: {
        const int16_t* v = static_cast<const int16_t*>(d);
        int16_t x = n > th[VK_INT16_MINMAX] ? (is_max ? max_int16_vec(v, n) : min_int16_vec(v, n))
                                             : (is_max ? vector_max_int16(v, n) : vector_min_int16(v, n));
        memcpy(out, &x, 2);
        break;
    }
    case ET_INT32: {
        const int32_t* v = static_cast<const int32_t*>(d);
        int32_t x = n > th[VK_INT32_MINMAX] ? (is_max ? max_int32_vec(v, n) : min_int32_vec(v, n))
                                             : (is_max ? vector_max_int32(v, n) : vector_min_int32(v, n));
        memcpy(out, &x, 4);
        break;
    }
    case ET_FLOAT64: {
        const double* v = static_cast<const double*>(d);
        double x = n > th[VK_FLOAT64_MINMAX] ? (is_max ? max_float_vec(v, n) : min_float_vec(v, n))
                                              : (is_max ? vector_max_float64(v, n) : vector_min_float64(v, n));
        memcpy(out, &x, 8);
        break;
    }
    case ET_DECF_DPD: {
        const decQuad* v = static_cast<const decQuad*>(d);
        decQuad x = v[0];
        for (uint64_t i = 1; i < n; i++) {
            if (dq_is_nan(x) || dq_is_nan(v[i])) continue;
            int c = dq_compare(x, v[i]);
            if (is_max ? c < 0 : c > 0) x = v[i];
        }
        memcpy(out, &x, 16);
        break;
    }
    default: {
        word w = as_word(z);
        release_slot(&w);
        signal_error(ERR_DOMAIN, 0, 0, "template", 657);
    }
    }
    set_result(z);
    return 1;
}

struct entry {
    unsigned code;
    whole_reduction_fn whole;
    boolean_reduction_fn boolean;
};
template <unsigned C> void by_run(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner) {
    boolean_run_code = C;
    bool_reduce_by_run(axis, n, outer, inner);
}
}  // namespace

int max_whole_reduction() { return extreme_whole(true); }
int min_whole_reduction() { return extreme_whole(false); }

void reduction_entries_install() {
    static bool done = false;
    if (done) return;
    done = true;
    static const entry entries[] = {
        {TK_PLUS, plus_whole_reduction, bool_reduce_plus},
        {TK_TIMES, times_whole_reduction, bool_reduce_and},
        {TK_UPSTILE, max_whole_reduction, bool_reduce_or},
        {TK_DOWNSTILE, min_whole_reduction, bool_reduce_and},
        {TK_OR, nullptr, bool_reduce_or},
        {TK_AND, nullptr, bool_reduce_and},
        {TK_NOR, nullptr, by_run<TK_NOR>},
        {TK_NAND, nullptr, by_run<TK_NAND>},
        {TK_LESS, nullptr, by_run<TK_LESS>},
        {TK_LESS_EQ, nullptr, by_run<TK_LESS_EQ>},
        {TK_EQUAL, nullptr, bool_reduce_equal},
        {TK_GREAT_EQ, nullptr, by_run<TK_GREAT_EQ>},
        {TK_GREATER, nullptr, by_run<TK_GREATER>},
        {TK_NOT_EQUAL, nullptr, bool_reduce_not_equal},
    };
    for (const scalar_fn_table_set* s : {&scalar_tables_645, &scalar_tables_1287})
        for (const entry& e : entries) {
            s->dyadic[e.code].whole_reduction = e.whole;
            s->dyadic[e.code].boolean_reduction = e.boolean;
        }
}
