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

static bool probed = false;

void processor_features_probe() {
    if (probed) return;
    probed = true;
#if defined(__x86_64__) || defined(__i386__)
    unsigned highest = __get_cpuid_max(0, nullptr);
    uint32_t* a = processor_features.leaf1;
    if (highest >= 1) __cpuid(1, a[0], a[1], a[2], a[3]);
    uint32_t* b = processor_features.leaf7;
    if (highest >= 7) __cpuid_count(7, 0, b[0], b[1], b[2], b[3]);
#endif
}

// Below one 16-byte block a plain loop is cheaper, and the kernels' first
// load would read past the data: each threshold is the element count of one
// block less one (tuned per element width).
void vector_kernel_thresholds_set() {
    processor_features_probe();
    vector_kernel_thresholds[VK_FLOAT64_MINMAX] = 1;
    vector_kernel_thresholds[VK_INT32_SUM] = 3;
    vector_kernel_thresholds[VK_INT16_MINMAX] = 7;
    vector_kernel_thresholds[VK_INT8_BIASED] = 15;
    if (cpu_has_sse41()) {
        vector_kernel_thresholds[VK_INT32_MINMAX] = 3;
        vector_kernel_thresholds[VK_INT8_DIRECT] = 15;
    }
}
