/* What one core can do here, for the rows of compare_rows.sh: the float64
 * arithmetic peak of independent fused multiply-adds, and of independent
 * multiplies and adds where each product is rounded before its add (the
 * +.× rule), on AVX2 and, where the processor has it, on AVX-512; and the
 * time to read 40 MB (1e7 int32) and 80 MB (1e7 float64, or int64) once and
 * two 80 MB vectors at once. Data lie in huge pages as the workspace heap's
 * do. Best of several batches. Prints "name value" rows: GFLOP/s or microseconds. */
#include <immintrin.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>

#define N 10000000
/* Written as an unsigned 32-bit value of 2 MiB; the masks below widen it before inverting, so that
   the high half of a 64-bit size or address survives. */
#define HUGE_PAGE (2u << 20)

/* The monotonic clock is not moved by changes to the time of day, so differences between two calls
   are usable as durations. */
static double seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

/* Returns at least the asked number of bytes, aligned to 2 MiB and already touched, or null if the
   mapping fails. The mapping is kept until the process ends, and the pointer returned may lie past
   its start, so it can't simply be handed to munmap. */
static void* huge(size_t bytes) {
    bytes = (bytes + HUGE_PAGE - 1) & ~(size_t)(HUGE_PAGE - 1);
    /* One page more than needed is mapped, because mmap promises alignment to ordinary pages
       alone; moving up to the next 2 MiB boundary then still leaves room. For 80000000 bytes the
       size rounds up to 39 pages, 81788928 bytes, and 40 pages are mapped. */
    uint8_t* m = mmap(0, bytes + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return 0;
    uint8_t* d = (uint8_t*)(((uintptr_t)m + HUGE_PAGE - 1) & ~(uintptr_t)(HUGE_PAGE - 1));
    /* This is a request, and its result is ignored: if the kernel declines, the data lie in
       ordinary pages and the reads still work. It has to come before the memset, whose first touch
       is what brings the pages in. */
    madvise(d, bytes, MADV_HUGEPAGE);
    /* Writing gives the range real memory. Without it, reads of untouched anonymous pages could be
       served from the kernel's shared zero page, and page faults would fall inside the timings. */
    memset(d, 1, bytes);
    return d;
}

/* The target attribute lets single functions use these instructions whatever the rest of the file
   is built for, so the processor must be known to have them before a call. */
#define AVX2 __attribute__((target("avx2,fma"), noinline))
#define AVX512 __attribute__((target("avx512f"), noinline))

/* Independent chains, more than latency × ports on every core we know,
 * written out so no compiler can merge or spill them: 12 fused multiply-adds
 * a round; or the +.× tile's step without fusing, a product of two registers
 * rounded into a temporary and then added to one of 12 sums. The values stay
 * near 1 (× 0.999999, + 1e-9 scale), never subnormal. */
#define ROUNDS 2000000L
/* Register 13 holds the multiplier and 14 the small constant, each copied to all four lanes;
   registers 0 to 11 are the twelve sums, cleared to zero. */
#define SETUP_Y "vbroadcastsd %[m], %%ymm13\n\tvbroadcastsd %[c], %%ymm14\n\t" \
    "vxorpd %%ymm0, %%ymm0, %%ymm0\n\t""vxorpd %%ymm1, %%ymm1, %%ymm1\n\t""vxorpd %%ymm2, %%ymm2, %%ymm2\n\t""vxorpd %%ymm3, %%ymm3, %%ymm3\n\t""vxorpd %%ymm4, %%ymm4, %%ymm4\n\t""vxorpd %%ymm5, %%ymm5, %%ymm5\n\t""vxorpd %%ymm6, %%ymm6, %%ymm6\n\t""vxorpd %%ymm7, %%ymm7, %%ymm7\n\t""vxorpd %%ymm8, %%ymm8, %%ymm8\n\t""vxorpd %%ymm9, %%ymm9, %%ymm9\n\t""vxorpd %%ymm10, %%ymm10, %%ymm10\n\t""vxorpd %%ymm11, %%ymm11, %%ymm11\n\t"
/* Returns the number of vector operations done, 12 × 2000000 = 24000000, and leaves lanes and
   flops to gflops. Each sum gains about 1e-9 a round and ends near 0.002. */
AVX2 static double fma_avx2(double x) {
    long n = ROUNDS; double c = 1e-9;
    /* In AT&T order the last register is the destination, so each instruction adds 13 × 14 to its
       own sum and waits for no other sum. The asm is volatile because the sums are never handed
       back to C, and n is read and written since dec counts it down. */
    __asm__ volatile(SETUP_Y "1:\n\tvfmadd231pd %%ymm13, %%ymm14, %%ymm0\n\tvfmadd231pd %%ymm13, %%ymm14, %%ymm1\n\tvfmadd231pd %%ymm13, %%ymm14, %%ymm2\n\tvfmadd231pd %%ymm13, %%ymm14, %%ymm3\n\tvfmadd231pd %%ymm13, %%ymm14, %%ymm4\n\tvfmadd231pd %%ymm13, %%ymm14, %%ymm5\n\tvfmadd231pd %%ymm13, %%ymm14, %%ymm6\n\tvfmadd231pd %%ymm13, %%ymm14, %%ymm7\n\tvfmadd231pd %%ymm13, %%ymm14, %%ymm8\n\tvfmadd231pd %%ymm13, %%ymm14, %%ymm9\n\tvfmadd231pd %%ymm13, %%ymm14, %%ymm10\n\tvfmadd231pd %%ymm13, %%ymm14, %%ymm11\n\tdec %[n]\n\tjnz 1b\n\tvzeroupper"
                     : [n] "+r"(n) : [m] "m"(x), [c] "m"(c) : "xmm0","xmm1","xmm2","xmm3","xmm4","xmm5","xmm6","xmm7","xmm8","xmm9","xmm10","xmm11","xmm12","xmm13","xmm14", "memory");
    return 12.0 * ROUNDS;
}
/* Counts a product and its add as one operation, as the fused version does, so both go through
   gflops unchanged. */
AVX2 static double muladd_avx2(double x) {
    long n = ROUNDS; double c = 1e-9;
    /* The products go alternately to registers 15 and 12. Reusing them makes no chain, since each
       vmulpd overwrites its register without reading it; the dependencies that last from round to
       round are those of the sums. */
    __asm__ volatile(SETUP_Y "1:\n\tvmulpd %%ymm13, %%ymm14, %%ymm15\n\tvaddpd %%ymm15, %%ymm0, %%ymm0\n\tvmulpd %%ymm13, %%ymm14, %%ymm12\n\tvaddpd %%ymm12, %%ymm1, %%ymm1\n\tvmulpd %%ymm13, %%ymm14, %%ymm15\n\tvaddpd %%ymm15, %%ymm2, %%ymm2\n\tvmulpd %%ymm13, %%ymm14, %%ymm12\n\tvaddpd %%ymm12, %%ymm3, %%ymm3\n\tvmulpd %%ymm13, %%ymm14, %%ymm15\n\tvaddpd %%ymm15, %%ymm4, %%ymm4\n\tvmulpd %%ymm13, %%ymm14, %%ymm12\n\tvaddpd %%ymm12, %%ymm5, %%ymm5\n\tvmulpd %%ymm13, %%ymm14, %%ymm15\n\tvaddpd %%ymm15, %%ymm6, %%ymm6\n\tvmulpd %%ymm13, %%ymm14, %%ymm12\n\tvaddpd %%ymm12, %%ymm7, %%ymm7\n\tvmulpd %%ymm13, %%ymm14, %%ymm15\n\tvaddpd %%ymm15, %%ymm8, %%ymm8\n\tvmulpd %%ymm13, %%ymm14, %%ymm12\n\tvaddpd %%ymm12, %%ymm9, %%ymm9\n\tvmulpd %%ymm13, %%ymm14, %%ymm15\n\tvaddpd %%ymm15, %%ymm10, %%ymm10\n\tvmulpd %%ymm13, %%ymm14, %%ymm12\n\tvaddpd %%ymm12, %%ymm11, %%ymm11\n\tdec %[n]\n\tjnz 1b\n\tvzeroupper"
                     : [n] "+r"(n) : [m] "m"(x), [c] "m"(c) : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "memory");
    return 12.0 * ROUNDS;
}
/* The clearing uses the integer form vpxorq because the 512-bit vxorpd belongs to AVX-512DQ, while
   the target here enables AVX-512F alone. */
#define SETUP_Z "vbroadcastsd %[m], %%zmm13\n\tvbroadcastsd %[c], %%zmm14\n\t" \
    "vpxorq %%zmm0, %%zmm0, %%zmm0\n\t""vpxorq %%zmm1, %%zmm1, %%zmm1\n\t""vpxorq %%zmm2, %%zmm2, %%zmm2\n\t""vpxorq %%zmm3, %%zmm3, %%zmm3\n\t""vpxorq %%zmm4, %%zmm4, %%zmm4\n\t""vpxorq %%zmm5, %%zmm5, %%zmm5\n\t""vpxorq %%zmm6, %%zmm6, %%zmm6\n\t""vpxorq %%zmm7, %%zmm7, %%zmm7\n\t""vpxorq %%zmm8, %%zmm8, %%zmm8\n\t""vpxorq %%zmm9, %%zmm9, %%zmm9\n\t""vpxorq %%zmm10, %%zmm10, %%zmm10\n\t""vpxorq %%zmm11, %%zmm11, %%zmm11\n\t"
AVX512 static double fma_avx512(double x) {
    long n = ROUNDS; double c = 1e-9;
    __asm__ volatile(SETUP_Z "1:\n\tvfmadd231pd %%zmm13, %%zmm14, %%zmm0\n\tvfmadd231pd %%zmm13, %%zmm14, %%zmm1\n\tvfmadd231pd %%zmm13, %%zmm14, %%zmm2\n\tvfmadd231pd %%zmm13, %%zmm14, %%zmm3\n\tvfmadd231pd %%zmm13, %%zmm14, %%zmm4\n\tvfmadd231pd %%zmm13, %%zmm14, %%zmm5\n\tvfmadd231pd %%zmm13, %%zmm14, %%zmm6\n\tvfmadd231pd %%zmm13, %%zmm14, %%zmm7\n\tvfmadd231pd %%zmm13, %%zmm14, %%zmm8\n\tvfmadd231pd %%zmm13, %%zmm14, %%zmm9\n\tvfmadd231pd %%zmm13, %%zmm14, %%zmm10\n\tvfmadd231pd %%zmm13, %%zmm14, %%zmm11\n\tdec %[n]\n\tjnz 1b\n\tvzeroupper"
                     : [n] "+r"(n) : [m] "m"(x), [c] "m"(c) : "xmm0","xmm1","xmm2","xmm3","xmm4","xmm5","xmm6","xmm7","xmm8","xmm9","xmm10","xmm11","xmm12","xmm13","xmm14","xmm16","xmm17","xmm18","xmm19","xmm20","xmm21","xmm22","xmm23","xmm24","xmm25","xmm26","xmm27", "memory");
    return 12.0 * ROUNDS;
}
AVX512 static double muladd_avx512(double x) {
    long n = ROUNDS; double c = 1e-9;
    /* The products rotate through registers 16 to 19, beyond the sixteen that AVX2 can name, so
       constants and sums keep the places they have in the other loops. */
    __asm__ volatile(SETUP_Z "1:\n\tvmulpd %%zmm13, %%zmm14, %%zmm16\n\tvaddpd %%zmm16, %%zmm0, %%zmm0\n\tvmulpd %%zmm13, %%zmm14, %%zmm17\n\tvaddpd %%zmm17, %%zmm1, %%zmm1\n\tvmulpd %%zmm13, %%zmm14, %%zmm18\n\tvaddpd %%zmm18, %%zmm2, %%zmm2\n\tvmulpd %%zmm13, %%zmm14, %%zmm19\n\tvaddpd %%zmm19, %%zmm3, %%zmm3\n\tvmulpd %%zmm13, %%zmm14, %%zmm16\n\tvaddpd %%zmm16, %%zmm4, %%zmm4\n\tvmulpd %%zmm13, %%zmm14, %%zmm17\n\tvaddpd %%zmm17, %%zmm5, %%zmm5\n\tvmulpd %%zmm13, %%zmm14, %%zmm18\n\tvaddpd %%zmm18, %%zmm6, %%zmm6\n\tvmulpd %%zmm13, %%zmm14, %%zmm19\n\tvaddpd %%zmm19, %%zmm7, %%zmm7\n\tvmulpd %%zmm13, %%zmm14, %%zmm16\n\tvaddpd %%zmm16, %%zmm8, %%zmm8\n\tvmulpd %%zmm13, %%zmm14, %%zmm17\n\tvaddpd %%zmm17, %%zmm9, %%zmm9\n\tvmulpd %%zmm13, %%zmm14, %%zmm18\n\tvaddpd %%zmm18, %%zmm10, %%zmm10\n\tvmulpd %%zmm13, %%zmm14, %%zmm19\n\tvaddpd %%zmm19, %%zmm11, %%zmm11\n\tdec %[n]\n\tjnz 1b\n\tvzeroupper"
                     : [n] "+r"(n) : [m] "m"(x), [c] "m"(c) : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm13", "xmm14", "xmm16", "xmm17", "xmm18", "xmm19", "memory");
    return 12.0 * ROUNDS;
}

/* GFLOP/s: two operations per lane per multiply-add, or per product and its add */
static double gflops(double (*f)(double), int lanes) {
    double best = 0;
    for (int j = 0; j < 5; j++) {
        double t = seconds();
        double ops = f(0.999999);
        t = seconds() - t;
        double g = 2.0 * lanes * ops / t * 1e-9;
        if (g > best) best = g;
    }
    return best;
}

/* Four separate sums let the loads overlap instead of waiting on one chain of adds. A tail shorter
   than 128 bytes is not read; 40000000 and 80000000 are both multiples of 128, so nothing is left
   over here. */
AVX2 static int64_t read_bytes(const uint8_t* d, size_t bytes) {
    __m256i a = _mm256_setzero_si256(), b = a, c = a, e = a;
    for (size_t i = 0; i + 128 <= bytes; i += 128) {
        a = _mm256_add_epi64(a, _mm256_loadu_si256((const __m256i*)(d + i)));
        b = _mm256_add_epi64(b, _mm256_loadu_si256((const __m256i*)(d + i + 32)));
        c = _mm256_add_epi64(c, _mm256_loadu_si256((const __m256i*)(d + i + 64)));
        e = _mm256_add_epi64(e, _mm256_loadu_si256((const __m256i*)(d + i + 96)));
    }
    __m256i s = _mm256_add_epi64(_mm256_add_epi64(a, b), _mm256_add_epi64(c, e));
    /* One 64-bit lane is returned, as something for the caller to use; it is not a checksum of the
       data. */
    return _mm256_extract_epi64(s, 0);
}
/* Takes 32 bytes from each vector in turn, so both streams advance together; bytes is the length
   of one vector, and 80000000 is a multiple of the 64-byte step. */
AVX2 static int64_t read_two(const uint8_t* l, const uint8_t* r, size_t bytes) {
    __m256i a = _mm256_setzero_si256(), b = a, c = a, e = a;
    for (size_t i = 0; i + 64 <= bytes; i += 64) {
        a = _mm256_add_epi64(a, _mm256_loadu_si256((const __m256i*)(l + i)));
        b = _mm256_add_epi64(b, _mm256_loadu_si256((const __m256i*)(r + i)));
        c = _mm256_add_epi64(c, _mm256_loadu_si256((const __m256i*)(l + i + 32)));
        e = _mm256_add_epi64(e, _mm256_loadu_si256((const __m256i*)(r + i + 32)));
    }
    __m256i s = _mm256_add_epi64(_mm256_add_epi64(a, b), _mm256_add_epi64(c, e));
    return _mm256_extract_epi64(s, 0);
}

/* Gives the mean time of one read over k reads, the best of five such batches, in microseconds. A
   batch of 20 taking 0.1 s gives 5000. A null r selects the single-vector read. */
static double read_us(const uint8_t* l, const uint8_t* r, size_t bytes, int k, int64_t* sink) {
    double best = 1e9;
    for (int j = 0; j < 5; j++) {
        double t = seconds();
        for (int i = 0; i < k; i++) *sink += r ? read_two(l, r, bytes) : read_bytes(l, bytes);
        t = (seconds() - t) / k;
        if (t < best) best = t;
    }
    return best * 1e6;
}

int main(void) {
    __builtin_cpu_init();
    /* Kept apart from the AVX2 test so that the AVX-512 rows are left out, not printed as zero,
       where the processor lacks it. */
    int wide = __builtin_cpu_supports("avx512f");
    int64_t isink = 0;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        printf("fma_avx2 %.1f\n", gflops(fma_avx2, 4));
        printf("muladd_avx2 %.1f\n", gflops(muladd_avx2, 4));
    }
    if (wide) {
        printf("fma_avx512 %.1f\n", gflops(fma_avx512, 8));
        printf("muladd_avx512 %.1f\n", gflops(muladd_avx512, 8));
    }
    uint8_t* x = huge((size_t)N * 8);
    uint8_t* y = huge((size_t)N * 8);
    if (!x || !y) return 1;
    /* The first half of x stands for the int32 vector: 10000000 × 4 bytes. */
    printf("read_40mb %.0f\n", read_us(x, 0, (size_t)N * 4, 20, &isink));
    printf("read_80mb %.0f\n", read_us(x, 0, (size_t)N * 8, 20, &isink));
    printf("read_two_80mb %.0f\n", read_us(x, y, (size_t)N * 8, 10, &isink));
    /* Making output depend on the sum keeps the reads from being discarded as unused work. */
    if (isink == 42) puts("");
    return 0;
}
