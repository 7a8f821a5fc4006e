/* What one core can stream from memory here: the time below which no
 * single-threaded +/ or ⌈/ of 1e7 float64 (80 MB, one stream) and no x=y of
 * two such vectors (two streams) can go, whatever the kernel. The data lie
 * in huge pages, as the workspace heap's do; each row is timed as the marks
 * are, over the plainest wide loops, the forms that read fastest here.
 * Prints "name microseconds" rows like marks.apl. */
#include <immintrin.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>

#define N 10000000
#define HUGE_PAGE (2u << 20)

static double seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static double* vector_in_huge_pages(void) {
    size_t bytes = ((size_t)N * 8 + HUGE_PAGE - 1) & ~(size_t)(HUGE_PAGE - 1);
    uint8_t* m = mmap(0, bytes + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return 0;
    double* d = (double*)(((uintptr_t)m + HUGE_PAGE - 1) & ~(uintptr_t)(HUGE_PAGE - 1));
    madvise(d, bytes, MADV_HUGEPAGE);
    for (size_t i = 0; i < N; i++) d[i] = (double)(i % 1000) * 1e-3;
    return d;
}

#define AVX2 __attribute__((target("avx2")))
#define AVX512 __attribute__((target("avx512f")))

AVX2 static double one_stream_avx2(const double* d) {
    __m256d a = _mm256_setzero_pd(), b = a, c = a, e = a;
    for (size_t i = 0; i + 16 <= N; i += 16) {
        a = _mm256_add_pd(a, _mm256_loadu_pd(d + i));
        b = _mm256_add_pd(b, _mm256_loadu_pd(d + i + 4));
        c = _mm256_add_pd(c, _mm256_loadu_pd(d + i + 8));
        e = _mm256_add_pd(e, _mm256_loadu_pd(d + i + 12));
    }
    double t[4];
    _mm256_storeu_pd(t, _mm256_add_pd(_mm256_add_pd(a, b), _mm256_add_pd(c, e)));
    return t[0] + t[1] + t[2] + t[3];
}

AVX512 static double one_stream_avx512(const double* d) {
    __m512d a = _mm512_setzero_pd(), b = a;
    for (size_t i = 0; i + 16 <= N; i += 16) {
        a = _mm512_add_pd(a, _mm512_loadu_pd(d + i));
        b = _mm512_add_pd(b, _mm512_loadu_pd(d + i + 8));
    }
    return _mm512_reduce_add_pd(_mm512_add_pd(a, b));
}

AVX2 static double two_streams_avx2(const double* l, const double* r) {
    __m256d a = _mm256_setzero_pd(), b = a, c = a, e = a;
    for (size_t i = 0; i + 8 <= N; i += 8) {
        a = _mm256_add_pd(a, _mm256_loadu_pd(l + i));
        b = _mm256_add_pd(b, _mm256_loadu_pd(r + i));
        c = _mm256_add_pd(c, _mm256_loadu_pd(l + i + 4));
        e = _mm256_add_pd(e, _mm256_loadu_pd(r + i + 4));
    }
    double t[4];
    _mm256_storeu_pd(t, _mm256_add_pd(_mm256_add_pd(a, b), _mm256_add_pd(c, e)));
    return t[0] + t[1] + t[2] + t[3];
}

AVX512 static double two_streams_avx512(const double* l, const double* r) {
    __m512d a = _mm512_setzero_pd(), b = a;
    for (size_t i = 0; i + 8 <= N; i += 8) {
        a = _mm512_add_pd(a, _mm512_loadu_pd(l + i));
        b = _mm512_add_pd(b, _mm512_loadu_pd(r + i));
    }
    return _mm512_reduce_add_pd(_mm512_add_pd(a, b));
}

// Best of five batches of k runs, as the rows of marks.apl and marks.py are
// timed; the wide and the widest form take turns, the faster one counts.
static double batch(double (*one)(const double*), double (*two)(const double*, const double*), const double* x,
                    const double* y, int k, double* sink) {
    double t = seconds();
    for (int i = 0; i < k; i++) *sink += one ? one(x) : two(x, y);
    return (seconds() - t) / k;
}

int main(void) {
    __builtin_cpu_init();
    int wide = __builtin_cpu_supports("avx512f");
    double* x = vector_in_huge_pages();
    double* y = vector_in_huge_pages();
    if (!x || !y) return 1;
    double one = 1e9, two = 1e9, sink = 0, t;
    for (int j = 0; j < 5; j++) {
        if ((t = batch(one_stream_avx2, 0, x, y, 20, &sink)) < one) one = t;
        if (wide && (t = batch(one_stream_avx512, 0, x, y, 20, &sink)) < one) one = t;
        if ((t = batch(0, two_streams_avx2, x, y, 10, &sink)) < two) two = t;
        if (wide && (t = batch(0, two_streams_avx512, x, y, 10, &sink)) < two) two = t;
    }
    if (sink == 42) puts("");  // keeps the sums
    printf("stream_one %.0f\n", one * 1e6);
    printf("stream_two %.0f\n", two * 1e6);
    return 0;
}
