// The processor's identification words, read once at start-up, and the element
// counts above which the vector kernels run instead of a plain loop.
#pragma once
#include <cstdint>

// Result words of the identification instruction: leaf 1 and leaf 7 subleaf 0
// (each EAX, EBX, ECX, EDX); zero when the leaf is not offered.
struct processor_feature_words {
    uint32_t leaf1[4];
    uint32_t leaf7[4];
};
extern processor_feature_words processor_features;

constexpr uint32_t CPU_LEAF1_ECX_SSE41 = 0x80000;
constexpr uint32_t CPU_LEAF1_ECX_SSE42 = 0x100000;
constexpr uint32_t CPU_LEAF1_ECX_POPCNT = 0x800000;
constexpr uint32_t CPU_LEAF7_EBX_BMI2 = 0x100;

inline bool cpu_has_sse41() { return processor_features.leaf1[2] & CPU_LEAF1_ECX_SSE41; }
inline bool cpu_has_popcount() { return processor_features.leaf1[2] & CPU_LEAF1_ECX_POPCNT; }
inline bool cpu_has_bmi2() { return processor_features.leaf7[1] & CPU_LEAF7_EBX_BMI2; }

// Reads the words; only the first call in the process does anything.
void processor_features_probe();
// The identification instruction for a leaf (sub-leaf 0): EAX, EBX, ECX, EDX
// into out; answers EAX. All 0 on a processor without it.
uint32_t cpuid_query(uint32_t out[4], uint32_t leaf);
// The words as a query gives them: leaf 1 always, leaf 7 only when leaf 0
// names it (else 0).
void processor_features_read(uint32_t (*query)(uint32_t out[4], uint32_t leaf), processor_feature_words* words);

// A kernel runs only when the element count exceeds its threshold; every
// threshold is all bits set (never) until start-up sets it.
enum vector_kernel : int {
    VK_FLOAT64_MINMAX = 0,
    VK_INT16_MINMAX = 1,
    VK_INT8_BIASED = 2,
    VK_INT32_MINMAX = 3,   // needs SSE4.1
    VK_INT8_DIRECT = 4,    // needs SSE4.1
    VK_INT32_SUM = 5,
    VK_COUNT = 6,
};
extern uint64_t vector_kernel_thresholds[VK_COUNT];
// Sets the thresholds from the processor features (probed first if need be).
void vector_kernel_thresholds_set();

// The widest vector road the float64 +.× kernel takes: 0 SSE2, 1 AVX2,
// 2 AVX-512; set at start-up from the processor, never above what it offers
// (−1 until then: the kernel then asks the processor itself).
extern int product_road;
// Lowers the road to at most `limit` (the start-up setting TAVREL_PRODUCT_ROAD,
// and tests); a limit above the processor's road leaves it there.
void product_road_limit(int limit);
