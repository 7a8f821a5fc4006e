// The one-pass range of a vector of small elements and the single extremes
// that the reductions and the search and indexing paths use to pick an
// algorithm.
#include <immintrin.h>
#include "match.h"
#include "cpufeatures.h"
#include "error.h"

// Branch-free loops over the raw data: the compiler turns them into lane-wise
// minimum and maximum instructions, which gives the same results as a
// hand-written block loop without reading outside the vector.
template <typename T>
static inline void range_loop(const T* d, uint64_t n, T* lo_out, T* hi_out) {
    // The first element seeds both extremes, so n must be at least 1; with n = 0 this already
    // reads past the data. The loop starts at 1 for the same reason.
    T lo = d[0], hi = d[0];
    for (uint64_t i = 1; i < n; i++) {
        T x = d[i];
        // Both assignments run for every element, with no branch and no early exit. Turning them
        // into if/else-if would make the loop harder to vectorise.
        lo = x < lo ? x : lo;
        hi = hi < x ? x : hi;
    }
    *lo_out = lo;
    *hi_out = hi;
}

// Needs n of at least 1, as the answer starts from d[0]. No neutral start value is used, so there
// is no result for an empty vector; the caller must deal with that case.
template <typename T>
static inline T max_loop(const T* d, uint64_t n) {
    T hi = d[0];
    for (uint64_t i = 1; i < n; i++) hi = hi < d[i] ? d[i] : hi;
    return hi;
}

template <typename T>
static inline T min_loop(const T* d, uint64_t n) {
    T lo = d[0];
    for (uint64_t i = 1; i < n; i++) lo = d[i] < lo ? d[i] : lo;
    return lo;
}

// float64 keeps the first of equal extremes (so 0 and −0 stay as met): only a
// strictly larger or smaller element replaces the running value.
static void range_float(const double* d, uint64_t n, double* lo_out, double* hi_out) {
    // With n = 1 both results are d[0]. A NaN compares false both ways, so one in d[0] stays as
    // both extremes, while a later one is passed over.
    double lo = d[0], hi = d[0];
    for (uint64_t i = 1; i < n; i++) {
        double x = d[i];
        // Two separate tests rather than an else: the strict comparisons leave the earlier value
        // on a tie, so for 0 followed by −0 both results are 0.
        if (hi < x) hi = x;
        if (lo > x) lo = x;
    }
    *lo_out = lo;
    *hi_out = hi;
}

// Long vectors take the range sixteen bytes at a time (the compiler leaves
// the loops above scalar): items whose signedness the lanes lack are moved
// by their sign bit first, and 4-byte items need SSE4.1.
constexpr uint64_t RANGE_LANES_FROM = 64;  // tuned
// Only declared: an element type without a RANGE_LANES line below fails to compile instead of
// silently taking a wrong lane operation.
template <class T> struct range_lanes;
// run needs at least 16 bytes of data, because the last load starts at d + n - L. For 70 uint8_t
// items, L is 16: the paired loop covers items 0 to 63, no single block fits at 64, and the last
// load takes items 54 to 69. The bias is applied to every load and removed once before the lanes
// are stored, so lo and hi hold biased values throughout. range_loop then reduces the L lanes to
// one value.
#define RANGE_LANES(T, BIAS, MIN, MAX, TARGET)                                                            \
    template <> struct range_lanes<T> {                                                                   \
        TARGET static void run(const T* d, uint64_t n, T* lo_out, T* hi_out) {                            \
            const __m128i bias = BIAS;                                                                    \
            __m128i lo = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)), bias), hi = lo; \
            __m128i lo2 = lo, hi2 = lo;                                                                   \
            constexpr uint64_t L = 16 / sizeof(T);                                                        \
            uint64_t i = 0;                                                                               \
            for (; i + 2 * L <= n; i += 2 * L) {                                                          \
                __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)), bias);     \
                __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + L)), bias); \
                lo = MIN(lo, a), hi = MAX(hi, a), lo2 = MIN(lo2, b), hi2 = MAX(hi2, b);                   \
            }                                                                                             \
            if (i + L <= n) {                                                                             \
                __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)), bias);     \
                lo = MIN(lo, a), hi = MAX(hi, a);                                                         \
            }                                                                                             \
            /* the last block ends at the end: items met twice change no extreme */                       \
            __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + n - L)), bias); \
            lo = MIN(MIN(lo, lo2), a), hi = MAX(MAX(hi, hi2), a);                                         \
            alignas(16) T l[L], h[L];                                                                     \
            _mm_store_si128(reinterpret_cast<__m128i*>(l), _mm_xor_si128(lo, bias));                      \
            _mm_store_si128(reinterpret_cast<__m128i*>(h), _mm_xor_si128(hi, bias));                      \
            T unused;                                                                                     \
            range_loop(l, L, lo_out, &unused);                                                            \
            range_loop(h, L, &unused, hi_out);                                                            \
        }                                                                                                 \
    };
// Lets a single function use SSE4.1 while the rest is compiled for the baseline. Such a function
// may run only after a CPU check, which RANGE_FORM makes for the 4-byte types.
#define SSE41 __attribute__((target("sse4.1")))
// The empty last argument means no target attribute: SSE2 already has minimum and maximum for
// unsigned bytes and signed 16-bit items. int8_t and uint16_t borrow those through the bias. For
// int8_t, −1 (0xFF) becomes 0x7F and 1 becomes 0x81, so unsigned order matches signed order.
RANGE_LANES(uint8_t, _mm_setzero_si128(), _mm_min_epu8, _mm_max_epu8, )
RANGE_LANES(int8_t, _mm_set1_epi8(char(0x80)), _mm_min_epu8, _mm_max_epu8, )
RANGE_LANES(int16_t, _mm_setzero_si128(), _mm_min_epi16, _mm_max_epi16, )
RANGE_LANES(uint16_t, _mm_set1_epi16(short(0x8000)), _mm_min_epi16, _mm_max_epi16, )
RANGE_LANES(int32_t, _mm_setzero_si128(), _mm_min_epi32, _mm_max_epi32, SSE41)
RANGE_LANES(uint32_t, _mm_setzero_si128(), _mm_min_epu32, _mm_max_epu32, SSE41)
#undef RANGE_LANES
#undef SSE41

#define RANGE_FORM(name, T)                                                           \
    void name(uint64_t n, const void* data, void* min_out, void* max_out) {           \
        if (n >= RANGE_LANES_FROM && (sizeof(T) < 4 || cpu_has_sse41()))              \
            return range_lanes<T>::run(static_cast<const T*>(data), n, static_cast<T*>(min_out), static_cast<T*>(max_out)); \
        range_loop(static_cast<const T*>(data), n, static_cast<T*>(min_out), static_cast<T*>(max_out)); \
    }
RANGE_FORM(vector_max_min_u8, uint8_t)
RANGE_FORM(vector_max_min_i8, int8_t)
RANGE_FORM(vector_max_min_i16, int16_t)
RANGE_FORM(vector_max_min_u16, uint16_t)
RANGE_FORM(vector_max_min_i32, int32_t)
RANGE_FORM(vector_max_min_u32, uint32_t)
#undef RANGE_FORM

void vector_max_min(unsigned type, uint64_t n, const void* data, void* min_out, void* max_out) {
    // min_out and max_out are written in the element's own type, so the caller's slots must match
    // it: two bytes each for ET_INT16, eight for ET_FLOAT64. n must be at least 1 for the types
    // handled here.
    switch (type) {
    case ET_CHAR8:
    case ET_WCHAR8: return vector_max_min_u8(n, data, min_out, max_out);
    case ET_INT8: return vector_max_min_i8(n, data, min_out, max_out);
    case ET_INT16: return vector_max_min_i16(n, data, min_out, max_out);
    case ET_WCHAR16: return vector_max_min_u16(n, data, min_out, max_out);
    case ET_INT32: return vector_max_min_i32(n, data, min_out, max_out);
    case ET_WCHAR32: return vector_max_min_u32(n, data, min_out, max_out);
    // Floats stay on the scalar loop at any length, since the lane minimum and maximum do not keep
    // the first of two equal zeros.
    case ET_FLOAT64:
        return range_float(static_cast<const double*>(data), n, static_cast<double*>(min_out),
                           static_cast<double*>(max_out));
    default: signal_error(ERR_INTERNAL, 0, 0, "maxmin", 215);
    }
}

// These six plain loops accept any n from 1 up, unlike the _vec functions further down, which load
// a whole 16-byte block before looking at the length.
int8_t vector_max_int8(const int8_t* d, uint64_t n) { return max_loop(d, n); }
int8_t vector_min_int8(const int8_t* d, uint64_t n) { return min_loop(d, n); }
// The test for one element only skips the loop; max_loop would return d[0] as well.
int16_t vector_max_int16(const int16_t* d, uint64_t n) { return n == 1 ? d[0] : max_loop(d, n); }
int16_t vector_min_int16(const int16_t* d, uint64_t n) { return min_loop(d, n); }
int32_t vector_max_int32(const int32_t* d, uint64_t n) { return max_loop(d, n); }
int32_t vector_min_int32(const int32_t* d, uint64_t n) { return min_loop(d, n); }

// Uses the same strict comparison as range_float, so both agree on which of 0 and −0 is returned
// and on how a NaN is treated.
double vector_max_float64(const double* d, uint64_t n) {
    double hi = d[0];
    for (uint64_t i = 1; i < n; i++) if (hi < d[i]) hi = d[i];
    return hi;
}

double vector_min_float64(const double* d, uint64_t n) {
    double lo = d[0];
    for (uint64_t i = 1; i < n; i++) if (lo > d[i]) lo = d[i];
    return lo;
}

// The result is widened to int64_t so that one return type serves the three integer widths. The
// default branch reads the data as 4-byte integers whatever the type code says, so callers must
// pass only int8, int16 or int32 data.
int64_t vector_min_by_type(unsigned type, uint64_t n, const void* data) {
    switch (type) {
    case ET_INT8: return vector_min_int8(static_cast<const int8_t*>(data), n);
    case ET_INT16: return vector_min_int16(static_cast<const int16_t*>(data), n);
    default: return vector_min_int32(static_cast<const int32_t*>(data), n);
    }
}

// ---- the vector kernels of the reductions ----
// One pattern for all: the running vector starts with the first 16 bytes,
// aligned blocks follow, and a last unaligned load ends exactly at the data's
// end (overlap does not change an extreme). n is at least one block, which
// the callers' thresholds guarantee.
#include <immintrin.h>
#include "reduce.h"

namespace {
// One body for each fold, compiled twice: plainly and for SSE4.1, so that the
// SSE4.1 operations inline into the second copy.
// Four running vectors on long data: the loop then waits on memory, not on one chain.
#define FOLD_INT_BODY \
    const uint8_t* p = reinterpret_cast<const uint8_t*>(d);                                                       \
    const uint8_t* end = p + n * sizeof(T);                                                                       \
    __m128i acc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));                                           \
    const uint8_t* q = reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(p) + 16) & ~uintptr_t(15));  \
    if (q + 64 <= end) {                                                                                          \
        __m128i b = acc, c = acc, e = acc;                                                                        \
        for (; q + 64 <= end; q += 64) {                                                                          \
            acc = op(acc, _mm_load_si128(reinterpret_cast<const __m128i*>(q)));                                   \
            b = op(b, _mm_load_si128(reinterpret_cast<const __m128i*>(q + 16)));                                  \
            c = op(c, _mm_load_si128(reinterpret_cast<const __m128i*>(q + 32)));                                  \
            e = op(e, _mm_load_si128(reinterpret_cast<const __m128i*>(q + 48)));                                  \
        }                                                                                                         \
        acc = op(op(acc, b), op(c, e));                                                                           \
    }                                                                                                             \
    for (; q + 16 <= end; q += 16) acc = op(acc, _mm_load_si128(reinterpret_cast<const __m128i*>(q)));            \
    if (q < end) acc = op(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)));                      \
    return acc;
// Halves, quarters … down to one lane of `bytes` bytes.
#define FOLD_LANES_BODY \
    v = op(v, _mm_srli_si128(v, 8));                  \
    if (bytes <= 4) v = op(v, _mm_srli_si128(v, 4));  \
    if (bytes <= 2) v = op(v, _mm_srli_si128(v, 2));  \
    if (bytes <= 1) v = op(v, _mm_srli_si128(v, 1));  \
    return v;
// op must give the same answer when a value is met twice and in any order, as minimum and maximum
// do; a sum would be wrong here. q is the first 16-byte boundary above p. With p at 0x1008, q is
// 0x1010 and the first load already covers the gap. With 40 bytes at 0x1000, the blocks start at
// 0x1000 and 0x1010, and the tail load starts at 0x1018.
template <class T, class Op>
inline __m128i fold_int(const T* d, uint64_t n, Op op) {
    FOLD_INT_BODY
}
// Each shift brings the upper part of what is still unfolded down onto the lower part; for bytes =
// 2 the shifts are 8, 4 and 2. The shifts also pull in zeros from above, which spoil the upper
// lanes, so callers may read only the lowest lane of the result.
template <class Op> inline __m128i fold_lanes(__m128i v, unsigned bytes, Op op) {
    FOLD_LANES_BODY
}
// Must be reached only on a CPU with SSE4.1. op has to carry the same target attribute, or it
// cannot use or inline the SSE4.1 operations.
template <class T, class Op>
__attribute__((target("sse4.1"))) inline __m128i fold_int_41(const T* d, uint64_t n, Op op) {
    FOLD_INT_BODY
}
template <class Op> __attribute__((target("sse4.1"))) inline __m128i fold_lanes_41(__m128i v, unsigned bytes, Op op) {
    FOLD_LANES_BODY
}
#undef FOLD_INT_BODY
#undef FOLD_LANES_BODY
// Needs n of at least 2. The SSE minimum and maximum return their second operand when both are
// zeros or either is a NaN. The sign of a zero result, or the effect of a NaN, therefore depends
// on the folding order, unlike in vector_min_float64 and vector_max_float64.
template <class Op> inline double fold_double(const double* d, uint64_t n, Op op) {
    __m128d acc = _mm_loadu_pd(d);
    // Rounds up to the next 16-byte boundary, which lies one or two doubles past d, so the
    // unaligned first load leaves no element out. The aligned loads below would fault without
    // this.
    const double* q = reinterpret_cast<const double*>((reinterpret_cast<uintptr_t>(d) + 16) & ~uintptr_t(15));
    const double* end = d + n;
    if (q + 8 <= end) {
        // The extra running vectors start as copies of acc rather than zero: a zero would win as
        // the maximum of all-negative data.
        __m128d b = acc, c = acc, e = acc;
        for (; q + 8 <= end; q += 8) {
            acc = op(acc, _mm_load_pd(q));
            b = op(b, _mm_load_pd(q + 2));
            c = op(c, _mm_load_pd(q + 4));
            e = op(e, _mm_load_pd(q + 6));
        }
        acc = op(op(acc, b), op(c, e));
    }
    for (; q + 2 <= end; q += 2) acc = op(acc, _mm_load_pd(q));
    if (q < end) acc = op(acc, _mm_load1_pd(end - 1));  // the one element left, in both lanes
    // Copies the upper lane onto the lower one, so that the low lane, the only one returned, has
    // seen both.
    acc = op(acc, _mm_unpackhi_pd(acc, acc));
    return _mm_cvtsd_f64(acc);
}
// The sign bit of each byte. Flipping it maps −128 to 0, −1 to 0x7F, 0 to 0x80 and 127 to 0xFF; a
// second flip restores the value.
const __m128i flip8 = _mm_set1_epi8(char(0x80));

// Long float vectors in 32-byte lanes, four running vectors; the last load
// ends exactly at the data's end as above.
#define AVX2 __attribute__((target("avx2")))
// May be tuned, but not below 16: fold_double_avx2 loads the first 16 doubles without checking n.
constexpr uint64_t FLOAT_AVX2_FROM = 64;  // tuned: below this the 16-byte fold is as fast
// Max is a template argument, so the choice is settled at compile time and costs nothing inside
// the loop.
template <bool Max> AVX2 inline __m256d op4(__m256d a, __m256d b) {
    return Max ? _mm256_max_pd(a, b) : _mm256_min_pd(a, b);
}
// All loads are unaligned, so there is no lead-in to a boundary. For n = 70 the start takes items
// 0 to 15, the main loop 16 to 63, the 4-wide loop 64 to 67, and the tail load 66 to 69, meeting
// 66 and 67 twice.
template <bool Max> AVX2 double fold_double_avx2(const double* d, uint64_t n) {
    __m256d a = _mm256_loadu_pd(d), b = _mm256_loadu_pd(d + 4), c = _mm256_loadu_pd(d + 8), e = _mm256_loadu_pd(d + 12);
    uint64_t i = 16;
    for (; i + 16 <= n; i += 16) {
        a = op4<Max>(a, _mm256_loadu_pd(d + i));
        b = op4<Max>(b, _mm256_loadu_pd(d + i + 4));
        c = op4<Max>(c, _mm256_loadu_pd(d + i + 8));
        e = op4<Max>(e, _mm256_loadu_pd(d + i + 12));
    }
    for (; i + 4 <= n; i += 4) a = op4<Max>(a, _mm256_loadu_pd(d + i));
    if (i < n) a = op4<Max>(a, _mm256_loadu_pd(d + n - 4));
    a = op4<Max>(op4<Max>(a, b), op4<Max>(c, e));
    // Four lanes become two by folding the upper 128 bits onto the lower, then two become one in
    // the next steps.
    __m128d h = _mm256_castpd256_pd128(a), g = _mm256_extractf128_pd(a, 1);
    h = Max ? _mm_max_pd(h, g) : _mm_min_pd(h, g);
    h = Max ? _mm_max_pd(h, _mm_unpackhi_pd(h, h)) : _mm_min_pd(h, _mm_unpackhi_pd(h, h));
    return _mm_cvtsd_f64(h);
}
#undef AVX2
// The CPU is asked once, on the first call, and the answer is kept. Both conditions matter: the
// length protects the fixed 16-double start, the CPU test protects the AVX2 instructions.
bool float_avx2(uint64_t n) {
    static const bool has = __builtin_cpu_supports("avx2");
    return n >= FLOAT_AVX2_FROM && has;
}
}  // namespace

// Needs at least 8 items, one full block. The low 32 bits are taken out, and the cast keeps the
// lowest 16, the only lane that is completely folded.
int16_t min_int16_vec(const int16_t* d, uint64_t n) {
    auto op = [](__m128i a, __m128i b) { return _mm_min_epi16(a, b); };
    return int16_t(_mm_cvtsi128_si32(fold_lanes(fold_int(d, n, op), 2, op)));
}
int16_t max_int16_vec(const int16_t* d, uint64_t n) {
    auto op = [](__m128i a, __m128i b) { return _mm_max_epi16(a, b); };
    return int16_t(_mm_cvtsi128_si32(fold_lanes(fold_int(d, n, op), 2, op)));
}
// Needs at least 2 items for the 16-byte path. The two paths fold in different orders, so they may
// differ in the sign of a zero result or in the effect of a NaN.
double min_float_vec(const double* d, uint64_t n) {
    if (float_avx2(n)) return fold_double_avx2<false>(d, n);
    return fold_double(d, n, [](__m128d a, __m128d b) { return _mm_min_pd(a, b); });
}
double max_float_vec(const double* d, uint64_t n) {
    if (float_avx2(n)) return fold_double_avx2<true>(d, n);
    return fold_double(d, n, [](__m128d a, __m128d b) { return _mm_max_pd(a, b); });
}
// Signed bytes folded with an unsigned byte operation: flipping the sign bit
// orders signed bytes as unsigned ones.
template <class Op, class Fold> inline int8_t fold_int8_biased(const int8_t* d, uint64_t n, Op op, Fold fold) {
    // acc holds flipped bytes from the first load to the end. op therefore flips its second
    // argument, the raw data, while fold joins parts that are already flipped and must not flip
    // again. fold_int cannot stand in here: it seeds from unflipped data and joins its running
    // vectors with op. n must be at least 16.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(d);
    __m128i acc = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), flip8);
    const uint8_t* q = reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(p) + 16) & ~uintptr_t(15));
    const uint8_t* end = p + n;
    for (; q + 16 <= end; q += 16) acc = op(acc, _mm_load_si128(reinterpret_cast<const __m128i*>(q)));
    if (q < end) acc = op(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)));
    // Undoes the flip on the lowest byte. For a minimum over −3 and 5, the flipped values are 0x7D
    // and 0x85; 0x7D wins and turns back into 0xFD, which is −3.
    return int8_t(uint8_t(_mm_cvtsi128_si32(fold_lanes(acc, 1, fold))) ^ 0x80);
}
// Gives the same result as min_int8_vec with SSE2 operations alone, so it also runs on a CPU
// without SSE4.1.
int8_t min_int8_vec_biased(const int8_t* d, uint64_t n) {
    return fold_int8_biased(
        d, n, [](__m128i a, __m128i b) { return _mm_min_epu8(a, _mm_xor_si128(b, flip8)); },
        [](__m128i a, __m128i b) { return _mm_min_epu8(a, b); });
}
int8_t max_int8_vec_biased(const int8_t* d, uint64_t n) {
    return fold_int8_biased(
        d, n, [](__m128i a, __m128i b) { return _mm_max_epu8(a, _mm_xor_si128(b, flip8)); },
        [](__m128i a, __m128i b) { return _mm_max_epu8(a, b); });
}

#define SSE41 __attribute__((target("sse4.1")))
// No CPU check is made in this function or the three after it; the caller must know that SSE4.1 is
// present. The byte versions need at least 16 items.
SSE41 int8_t min_int8_vec(const int8_t* d, uint64_t n) {
    // The lambda is a function of its own and does not take the target from the function around
    // it, so the attribute is repeated on it.
    auto op = [](__m128i a, __m128i b) SSE41 { return _mm_min_epi8(a, b); };
    return int8_t(_mm_cvtsi128_si32(fold_lanes_41(fold_int_41(d, n, op), 1, op)));
}
SSE41 int8_t max_int8_vec(const int8_t* d, uint64_t n) {
    auto op = [](__m128i a, __m128i b) SSE41 { return _mm_max_epi8(a, b); };
    return int8_t(_mm_cvtsi128_si32(fold_lanes_41(fold_int_41(d, n, op), 1, op)));
}
// Needs at least 4 items. With 4-byte lanes only the shifts by 8 and 4 run, and the low 32 bits
// are then exactly one finished lane.
SSE41 int32_t min_int32_vec(const int32_t* d, uint64_t n) {
    auto op = [](__m128i a, __m128i b) SSE41 { return _mm_min_epi32(a, b); };
    return int32_t(_mm_cvtsi128_si32(fold_lanes_41(fold_int_41(d, n, op), 4, op)));
}
SSE41 int32_t max_int32_vec(const int32_t* d, uint64_t n) {
    auto op = [](__m128i a, __m128i b) SSE41 { return _mm_max_epi32(a, b); };
    return int32_t(_mm_cvtsi128_si32(fold_lanes_41(fold_int_41(d, n, op), 4, op)));
}
#undef SSE41
