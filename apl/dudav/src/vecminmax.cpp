// The one-pass range of a vector of small elements and the single extremes
// that the reductions and the search and indexing paths use to pick an
// algorithm.
#include "match.h"
#include "error.h"

// Branch-free loops over the raw data: the compiler turns them into lane-wise
// minimum and maximum instructions, which gives the same results as a
// hand-written block loop without reading outside the vector.
template <typename T>
static inline void range_loop(const T* d, uint64_t n, T* lo_out, T* hi_out) {
    T lo = d[0], hi = d[0];
    for (uint64_t i = 1; i < n; i++) {
        T x = d[i];
        lo = x < lo ? x : lo;
        hi = hi < x ? x : hi;
    }
    *lo_out = lo;
    *hi_out = hi;
}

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
    double lo = d[0], hi = d[0];
    for (uint64_t i = 1; i < n; i++) {
        double x = d[i];
        if (hi < x) hi = x;
        if (lo > x) lo = x;
    }
    *lo_out = lo;
    *hi_out = hi;
}

#define RANGE_FORM(name, T)                                                           \
    void name(uint64_t n, const void* data, void* min_out, void* max_out) {           \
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
    switch (type) {
    case ET_CHAR8:
    case ET_WCHAR8: return vector_max_min_u8(n, data, min_out, max_out);
    case ET_INT8: return vector_max_min_i8(n, data, min_out, max_out);
    case ET_INT16: return vector_max_min_i16(n, data, min_out, max_out);
    case ET_WCHAR16: return vector_max_min_u16(n, data, min_out, max_out);
    case ET_INT32: return vector_max_min_i32(n, data, min_out, max_out);
    case ET_WCHAR32: return vector_max_min_u32(n, data, min_out, max_out);
    case ET_FLOAT64:
        return range_float(static_cast<const double*>(data), n, static_cast<double*>(min_out),
                           static_cast<double*>(max_out));
    default: signal_error(ERR_INTERNAL, 0, 0, "maxmin", 215);
    }
}

int8_t vector_max_int8(const int8_t* d, uint64_t n) { return max_loop(d, n); }
int8_t vector_min_int8(const int8_t* d, uint64_t n) { return min_loop(d, n); }
int16_t vector_max_int16(const int16_t* d, uint64_t n) { return n == 1 ? d[0] : max_loop(d, n); }
int16_t vector_min_int16(const int16_t* d, uint64_t n) { return min_loop(d, n); }
int32_t vector_max_int32(const int32_t* d, uint64_t n) { return max_loop(d, n); }
int32_t vector_min_int32(const int32_t* d, uint64_t n) { return min_loop(d, n); }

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

int64_t vector_min_by_type(unsigned type, uint64_t n, const void* data) {
    switch (type) {
    case ET_INT8: return vector_min_int8(static_cast<const int8_t*>(data), n);
    case ET_INT16: return vector_min_int16(static_cast<const int16_t*>(data), n);
    default: return vector_min_int32(static_cast<const int32_t*>(data), n);
    }
}
