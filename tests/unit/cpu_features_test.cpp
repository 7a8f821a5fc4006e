// The processor feature words: leaf 1 always read, leaf 7 only when the
// highest standard leaf reaches it, and the bits tested elsewhere.
#include <gtest/gtest.h>

#include "cpufeatures.h"

namespace cpu_features_test {

namespace {

uint32_t highest_leaf = 0;

// A processor that answers every leaf with all bits set up to its highest.
uint32_t fake(uint32_t out[4], uint32_t leaf) {
    uint32_t v = leaf == 0 ? highest_leaf : leaf <= highest_leaf ? 0xFFFFFFFF : 0;
    out[0] = out[1] = out[2] = out[3] = v;
    return out[0];
}

TEST(CpuFeatures, LeafSevenOnlyWhenTheHighestLeafReachesIt) {
    struct row {
        uint32_t highest;
        bool bmi2;
    };
    for (row r : {row{6, false}, row{7, true}, row{13, true}}) {
        highest_leaf = r.highest;
        processor_feature_words w{};
        processor_features_read(fake, &w);
        EXPECT_EQ(w.leaf1[2], 0xFFFFFFFFu) << "leaf 1 is always read";
        EXPECT_EQ((w.leaf7[1] & CPU_LEAF7_EBX_BMI2) != 0, r.bmi2) << r.highest;
    }
}

TEST(CpuFeatures, TheQueryAnswersEaxAndTheProbeAgreesWithIt) {
    uint32_t out[4];
    uint32_t eax = cpuid_query(out, 0);
    EXPECT_EQ(eax, out[0]);
    processor_features_probe();
    uint32_t leaf1[4];
    cpuid_query(leaf1, 1);
    EXPECT_EQ(processor_features.leaf1[2], leaf1[2]);
}

}  // namespace
}  // namespace cpu_features_test
