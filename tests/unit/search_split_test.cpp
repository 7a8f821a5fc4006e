// The split a⍳a of integer and character items (keys grouped by hash, each
// group searched in a small table) against the one-table way and a plain
// first-occurrence reading, for every item width, with many duplicates, and
// with groups too big to split (the one-table way then answers).
#include <gtest/gtest.h>
#include <cstring>
#include <unordered_map>
#include <vector>
#include "heap.h"
#include "pocket.h"
#include "root.h"
#include "search.h"
#include "search_state.h"
#include "startup.h"
#include "test_support.h"

namespace search_split_test {

namespace {

using namespace test_support;

pocket* items(unsigned type, const std::vector<int32_t>& v) {
    pocket* p = pocket_alloc(type, 1, v.size());
    void* d = pocket_data(p);
    for (size_t i = 0; i < v.size(); i++) switch (type) {
        case ET_BOOLEAN:
            if (i % 8 == 0) static_cast<uint8_t*>(d)[i / 8] = 0;
            static_cast<uint8_t*>(d)[i / 8] |= uint8_t((v[i] & 1) << (7 - i % 8));
            break;
        case ET_INT8: static_cast<int8_t*>(d)[i] = int8_t(v[i]); break;
        case ET_INT16: static_cast<int16_t*>(d)[i] = int16_t(v[i]); break;
        case ET_CHAR8: static_cast<uint8_t*>(d)[i] = uint8_t(v[i]); break;
        case ET_WCHAR16: static_cast<uint16_t*>(d)[i] = uint16_t(v[i]); break;
        default: static_cast<int32_t*>(d)[i] = v[i]; break;
        }
    return p;
}

// a⍳a by the hash way, origin 1, into an int64 or int32 result.
std::vector<int64_t> self_index(unsigned type, const std::vector<int32_t>& v, unsigned out_type, uint64_t split_least) {
    uint64_t saved = int_self_split_least;
    int_self_split_least = split_least;
    temps_node a, r;
    temps_push(&a, items(type, v));
    temps_push(&r, pocket_alloc(out_type, 1, v.size()));
    EXPECT_EQ(1, int_index_of(STRATEGY_HASH, &a.pocket, &a.pocket, v.size(), v.size(), &r.pocket, 1));
    std::vector<int64_t> out;
    const void* d = pocket_data(as_pocket(r.pocket));
    for (size_t i = 0; i < v.size(); i++)
        out.push_back(out_type == ET_INT32 ? static_cast<const int32_t*>(d)[i] : static_cast<const int64_t*>(d)[i]);
    temps_pop(&r), temps_pop(&a);
    release_slot(&r.pocket), release_slot(&a.pocket);
    int_self_split_least = saved;
    return out;
}

// The values as each width stores them, then their first positions.
std::vector<int64_t> first_positions(unsigned type, const std::vector<int32_t>& v) {
    std::unordered_map<int32_t, int64_t> first;
    std::vector<int64_t> out;
    for (size_t i = 0; i < v.size(); i++) {
        int32_t x = v[i];
        switch (type) {
        case ET_BOOLEAN: x &= 1; break;
        case ET_INT8: x = int8_t(x); break;
        case ET_INT16: x = int16_t(x); break;
        case ET_CHAR8: x = uint8_t(x); break;
        case ET_WCHAR16: x = uint16_t(x); break;
        default: break;
        }
        out.push_back(1 + first.emplace(x, int64_t(i)).first->second);
    }
    return out;
}

std::vector<int32_t> random_values(uint64_t seed, size_t n, uint32_t spread) {
    std::vector<int32_t> v;
    for (size_t i = 0; i < n; i++) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        v.push_back(int32_t(uint32_t(seed >> 32) % spread - spread / 2));
    }
    return v;
}

TEST(SearchSplit, SelfIndexAgreesWithTheWholeTableForEveryWidth) {
    fresh_workspace();
    int saved_threads = apl_max_threads;
    apl_max_threads = 1;  // a⍳a runs on this thread only
    struct {
        unsigned type;
        uint32_t spread;
    } cases[] = {{ET_BOOLEAN, 2},     {ET_INT8, 256},      {ET_INT16, 65536},     {ET_INT32, 30000},
                 {ET_INT32, 4000000}, {ET_INT32, 0xFFFFFFFFu}, {ET_CHAR8, 256}, {ET_WCHAR16, 65536}};
    for (auto c : cases)
        for (size_t n : {1u, 7u, 1000u, 50000u, 200000u}) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " spread " << c.spread << " n " << n);
            std::vector<int32_t> v = random_values(n * 31 + c.spread, n, c.spread);
            std::vector<int64_t> want = first_positions(c.type, v);
            EXPECT_EQ(want, self_index(c.type, v, ET_INT64, ~uint64_t(0)));
            EXPECT_EQ(want, self_index(c.type, v, ET_INT64, 1));
            EXPECT_EQ(want, self_index(c.type, v, ET_INT32, 1));
        }
    apl_max_threads = saved_threads;
}

TEST(SearchSplit, EqualRunsAndExtremesKeepTheirFirstPositions) {
    fresh_workspace();
    int saved_threads = apl_max_threads;
    apl_max_threads = 1;
    // one value throughout makes one group of every key: the whole table
    // answers; the int32 extremes and runs of one value among others
    std::vector<int32_t> same(300000, 5), mixed, clustered;
    for (int i = 0; i < 300000; i++)
        mixed.push_back(i % 3 == 0 ? INT32_MIN : i % 3 == 1 ? INT32_MAX : (i / 1000) * 977);
    // a few values repeated thousands of times make groups of very different
    // sizes, whose tables overlap the slots that earlier groups left behind
    std::vector<int32_t> spread = random_values(7, 300000, 0xFFFFFFFFu);
    for (int i = 0; i < 300000; i++) clustered.push_back(i % 4 == 0 ? (i / 4) % 12 * 1000003 : spread[i]);
    for (const auto& v : {same, mixed, clustered}) {
        std::vector<int64_t> want = first_positions(ET_INT32, v);
        EXPECT_EQ(want, self_index(ET_INT32, v, ET_INT32, 1));
        EXPECT_EQ(want, self_index(ET_INT32, v, ET_INT32, ~uint64_t(0)));
    }
    apl_max_threads = saved_threads;
}

}  // namespace

}  // namespace search_split_test
