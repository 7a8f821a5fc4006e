// Processor features and the vector-kernel thresholds: read and set once at
// interpreter start-up, before any array is built, and only read afterwards.
#include "cpufeatures.h"
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

processor_feature_words processor_features;
uint64_t vector_kernel_thresholds[VK_COUNT] = {
    UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX,
};

int product_road = -1;

static bool probed = false;

static int processor_product_road() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx512f")) return 2;
    if (__builtin_cpu_supports("avx2")) return 1;
#endif
    return 0;
}

void product_road_limit(int limit) {
    int top = processor_product_road();
    product_road = limit < 0 ? 0 : limit < top ? limit : top;
}

uint32_t cpuid_query(uint32_t out[4], uint32_t leaf) {
    out[0] = out[1] = out[2] = out[3] = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (leaf > __get_cpuid_max(0, nullptr)) return 0;
    __cpuid_count(leaf, 0, out[0], out[1], out[2], out[3]);
#else
    (void)leaf;
#endif
    return out[0];
}

void processor_features_read(uint32_t (*query)(uint32_t out[4], uint32_t leaf), processor_feature_words* words) {
    uint32_t top[4];
    uint32_t highest = query(top, 0);
    query(words->leaf1, 1);
    if (highest >= 7) query(words->leaf7, 7);
    else words->leaf7[0] = words->leaf7[1] = words->leaf7[2] = words->leaf7[3] = 0;
}

void processor_features_probe() {
    if (probed) return;
    probed = true;
    processor_features_read(cpuid_query, &processor_features);
}

// Below one 16-byte block a plain loop is cheaper, and the kernels' first
// load would read past the data: each threshold is the element count of one
// block less one (tuned per element width).
void vector_kernel_thresholds_set() {
    processor_features_probe();
    product_road = processor_product_road();
    vector_kernel_thresholds[VK_FLOAT64_MINMAX] = 1;
    vector_kernel_thresholds[VK_INT32_SUM] = 3;
    vector_kernel_thresholds[VK_INT16_MINMAX] = 7;
    vector_kernel_thresholds[VK_INT8_BIASED] = 15;
    if (cpu_has_sse41()) {
        vector_kernel_thresholds[VK_INT32_MINMAX] = 3;
        vector_kernel_thresholds[VK_INT8_DIRECT] = 15;
    }
}
