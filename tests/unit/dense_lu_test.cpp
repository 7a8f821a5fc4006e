// The blocked float64 elimination against the element-generic solver: the
// same solutions, the same singular verdicts, the same row scales, on systems
// large enough to span several panels.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "../../kernels/dense_lu.h"
#include "matalg_template.h"

namespace dense_lu_test {

namespace {

struct system {
    uint64_t n, w;
    std::vector<double> a;
};

// Rows of splitmix values in [−0.5, 0.5), scaled by the row's factor, beside e right-hand sides.
system make(uint64_t n, uint64_t e, double row_scale) {
    system s{n, n + e, std::vector<double>(n * (n + e))};
    uint64_t z = 1;
    for (uint64_t i = 0; i < n; i++)
        for (uint64_t j = 0; j < n + e; j++) {
            z += 0x9E3779B97F4A7C15ull;
            uint64_t x = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
            x ^= x >> 31;
            s.a[i * (n + e) + j] = (double(x >> 11) / 9007199254740992.0 - 0.5) * (j < n ? row_scale : 1);
        }
    return s;
}

int solve_both(system s, std::vector<double>* blocked, std::vector<double>* generic) {
    std::vector<double> sc(s.n), sc2(s.n);
    *generic = s.a;
    bool g = matalg_solve<mat_f64>(generic->data(), s.n, s.w, sc2.data(), 1);
    *blocked = s.a;
    int doubled = matalg_row_scales<mat_f64>(blocked->data(), s.n, s.w, s.n, sc.data());
    bool b = dense_lu_solve(blocked->data(), s.n, s.w, sc.data(), doubled) != 0;
    EXPECT_EQ(b, g);
    return b;
}

TEST(DenseLu, AgreesWithTheGenericSolver) {
    if (!dense_lu_available()) GTEST_SKIP();
    for (auto [n, e, scale] : {std::tuple{130ull, 1ull, 1.0}, {100ull, 100ull, 1.0}, {97ull, 3ull, 1e200},
                               {49ull, 0ull, 1.0}}) {
        system s = make(n, e, scale);
        std::vector<double> b, g;
        ASSERT_TRUE(solve_both(s, &b, &g)) << n;
        double worst = 0;
        for (uint64_t k = 0; k < n * e; k++) worst = std::fmax(worst, std::fabs(b[k] - g[k]) / (1 + std::fabs(g[k])));
        EXPECT_LT(worst, 1e-9) << n << " " << e;
    }
}

TEST(DenseLu, SingularWhereTheGenericSolverIs) {
    if (!dense_lu_available()) GTEST_SKIP();
    system s = make(120, 2, 1.0);
    for (uint64_t i = 0; i < s.n; i++) s.a[i * s.w + 77] = 3 * s.a[i * s.w + 5];   // dependent columns
    std::vector<double> b, g;
    EXPECT_FALSE(solve_both(s, &b, &g));
    system t = make(64, 1, 1.0);
    for (uint64_t j = 0; j < t.w; j++) t.a[50 * t.w + j] = 0;   // an all-zero row
    EXPECT_FALSE(solve_both(t, &b, &g));
}

}  // namespace

}  // namespace dense_lu_test
