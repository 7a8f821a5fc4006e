// The profiler's internals: the timers chosen here, line tables, and the
// arithmetic of the DATA table over a small hand-made call tree (open
// intervals counted up to the query, recursion counted once).
#include <gtest/gtest.h>
#include <cstring>
#include "error.h"
#include "heap.h"
#include "pocket.h"
#include "profile.h"
#include "root.h"
#include "test_support.h"

namespace profile_test {

namespace {

using namespace test_support;

TEST(ProfileTimers, KindsUseTheThreadClockAndTheMonotonicClock) {
    EXPECT_EQ(timer_select(PT_CPU), 7);
    EXPECT_EQ(timer_select(PT_ELAPSED), 6);
    EXPECT_EQ(timer_select(PT_NONE), 8);
    EXPECT_EQ(timer_select(PT_COVERAGE), 8);
    for (int i = 2; i <= 5; i++) EXPECT_EQ(timer_routine(i), nullptr) << i;
    EXPECT_EQ(std::u16string(timer_name(7)), u"clock_gettime(CPU)");
    EXPECT_EQ(std::u16string(timer_name(6)), u"clock_gettime(elapsed)");
    EXPECT_EQ(timer_routine(8)(), 1.0);

    double r = 0, s = 0;
    EXPECT_FALSE(timer_calibrate(8, 10, &r, &s)) << "a constant clock measures nothing";
    ASSERT_TRUE(timer_calibrate(6, 1000, &r, &s));
    EXPECT_GT(r, 0);
    EXPECT_GE(s, r);
}

TEST(ProfileLines, TablesGrowClearedAndKeepWhatTheyHeld) {
    profile_record* r = profile_record_new(u"#.f", nullptr, -1);
    EXPECT_EQ(std::u16string(r->name), u"#.f");
    profile_lines_reserve(r, 3, false, 110);
    EXPECT_EQ(r->line_count, 3);
    static_cast<profile_line_entry*>(r->lines)[2].hits = 7;
    profile_lines_reserve(r, 10, false, 110);
    ASSERT_EQ(r->line_count, 10);
    auto* e = static_cast<profile_line_entry*>(r->lines);
    EXPECT_EQ(e[2].hits, 7);
    for (int i = 3; i < 10; i++) EXPECT_EQ(e[i].hits + e[i].intervals + e[i].time, 0) << i;
    profile_lines_reserve(r, 4, false, 110);
    EXPECT_EQ(r->line_count, 10) << "a table never shrinks";
    profile_free_tree(r);

    profile_record* c = profile_record_new(u"#.g", nullptr, -1);
    profile_lines_reserve(c, 5, true, 110);
    EXPECT_EQ(c->line_count, 64) << "bit maps grow by 64 lines";
    static_cast<uint8_t*>(c->lines)[0] = 0xFF;
    profile_lines_reserve(c, 65, true, 110);
    EXPECT_EQ(c->line_count, 128);
    EXPECT_EQ(static_cast<uint8_t*>(c->lines)[0], 0xFF);
    for (int i = 8; i < 16; i++) EXPECT_EQ(static_cast<uint8_t*>(c->lines)[i], 0) << i;
    profile_free_tree(c);
}

// The profile data lives outside the workspace: each test leaves none behind,
// and no hook installed, whatever it failed on.
struct ProfileData : ::testing::Test {
    void TearDown() override { profile_clear(); }
};
using ProfileErrors = ProfileData;

profile_line_entry* line(profile_record* r, int i) { return static_cast<profile_line_entry*>(r->lines) + i; }

void set(profile_line_entry* e, int hits, int intervals, double time, int active = 0) {
    e->hits = e->flat_hits = hits;
    e->intervals = intervals;
    e->time = time;
    e->active = active;
}

// A calls itself and B from its line 1; B's interval is still open.
void build_fixture() {
    profile_clear();
    profile_state.kind = PT_NONE;
    profile_state.index = 8;
    profile_record* a = profile_record_new(u"A", nullptr, -1);
    profile_lines_reserve(a, 2, false, 110);
    set(&a->f, 1, 1, 1.0);
    set(line(a, 1), 1, 2, 2.0);
    profile_record* inner = profile_record_new(u"A", a, 1);
    profile_lines_reserve(inner, 2, false, 110);
    set(&inner->f, 1, 1, 0.5);
    set(line(inner, 1), 1, 1, 0.25);
    profile_record* b = profile_record_new(u"B", a, 1);
    set(&b->f, 2, 2, -7.0, 1);   // opened at 7, read at 10: 3 seconds
    // the live lists hold the newest first
    a->children = inner;
    inner->next = b;
    profile_state.roots = a;
}

std::u16string text(pocket* p) {
    if (pocket_type(p) != ET_WCHAR16) return std::u16string(u"?");
    return std::u16string(static_cast<const char16_t*>(pocket_data(p)), count(p));
}

// Row i of the result matrix as numbers, the name and the line column skipped.
std::vector<double> row(int i) {
    std::vector<double> out;
    for (int c = 2; c < 7; c++) out.push_back(values(item(R(), uint64_t(i) * 7 + c))[0]);
    return out;
}

TEST_F(ProfileData, MergesByNameCountingRecursionOnceAndOpenIntervalsToNow) {
    fresh_workspace();
    build_fixture();
    ASSERT_EQ(dispatched([] { profile_table(false, nullptr, 10.0); }), 0);
    ASSERT_EQ(shape(R()), (std::vector<uint64_t>{3, 7}));
    // the flat list puts each name first met in front: B, then A and its line
    EXPECT_EQ(text(item(R(), 0)), u"B");
    EXPECT_EQ(text(item(R(), 7)), u"A");
    EXPECT_EQ(item(R(), 14), item(R(), 7)) << "a function's line rows share its name";
    EXPECT_EQ(count(item(R(), 1)), 0u) << "function rows have an empty line";
    EXPECT_EQ(values(item(R(), 15)), V({1}));
    // entries, exclusive ms, inclusive ms, exclusive and inclusive intervals
    EXPECT_EQ(row(0), V({2, 3000, 3000, 2, 2}));
    // A: both records' own time; inclusive from the outer call only
    EXPECT_EQ(row(1), V({2, 3750, 6750, 5, 7}));
    // A's line 1: the inner call's line 1 lies within the outer one's
    EXPECT_EQ(row(2), V({2, 2250, 5750, 3, 6}));
    release_register(Rslt);
    EXPECT_EQ(profile_state.roots->children->next->f.active, 1) << "the query leaves the live tree alone";
    profile_clear();
}

TEST_F(ProfileData, ColumnChecksComeFromTheProfiler) {
    fresh_workspace();
    build_fixture();
    pocket* cols = vec(ET_INT32, {1, 8});
    failure f = fails([&] { profile_table(false, cols, 10.0); });
    EXPECT_EQ(f.en, uint32_t(ERR_DOMAIN));
    EXPECT_EQ(f.line, 1505u);
    EXPECT_STREQ(f.source, "profile");
    release(cols);
    cols = vec(ET_INT32, {8, 1, 8});
    ASSERT_EQ(dispatched([&] { profile_table(true, cols, 10.0); }), 0);
    ASSERT_EQ(count(R()), 3u);
    // A, its line 1, and under that line B (the oldest) and the inner A with its line
    EXPECT_EQ(values(item(R(), 1)), V({0, 1, 2, 2, 3}));
    EXPECT_EQ(values(item(R(), 0)), V({7, 6, 2, 2, 1}));
    EXPECT_EQ(values(item(R(), 2)), values(item(R(), 0))) << "a column may be chosen twice";
    release(cols);
    release_register(Rslt);
    profile_clear();
}

// A matrix of the items (their references are taken over).
pocket* matrix(unsigned type, uint64_t rows, uint64_t cols, std::initializer_list<pocket*> items) {
    pocket* m = pocket_alloc_matrix(type, rows, cols);
    uint64_t i = 0;
    for (pocket* q : items) static_cast<word*>(pocket_data(m))[i++] = as_word(q);
    return m;
}

pocket* char_matrix(uint64_t rows, uint64_t cols, const char* text) {
    pocket* m = pocket_alloc_matrix(ET_CHAR8, rows, cols);
    memcpy(pocket_data(m), text, rows * cols);
    return m;
}

// Each error of ⎕PROFILE carries the profiler's source name and its own line.
TEST_F(ProfileErrors, EachCheckSignalsItsOwnLine) {
    struct error_case {
        const char* what;
        pocket* (*left)();
        pocket* (*right)();
        uint32_t en, line;
        int32_t message;
    };
    const error_case cases[] = {
        {"nested matrix", nullptr, [] { return matrix(ET_NESTED, 2, 1, {chars(U"data"), chars(U"data")}); }, ERR_RANK, 2016, 0},
        {"empty nested vector", nullptr, [] { return pocket_alloc(ET_NESTED, 1, 0); }, ERR_DOMAIN, 2024, 0},
        {"numeric command", nullptr, [] { return vec(ET_INT32, {1, 2}); }, ERR_DOMAIN, 2031, 0},
        {"command matrix", nullptr, [] { return char_matrix(2, 2, "data"); }, ERR_RANK, 2032, 0},
        {"unknown command", nullptr, [] { return chars(U"bogus"); }, ERR_DOMAIN, 2088, 0},
        {"an item too many", nullptr, [] { return nest({chars(U"tree"), chars(U"x")}); }, ERR_DOMAIN, 1981, 0},
        {"START with two", nullptr, [] { return nest({chars(U"start"), chars(U"cpu"), chars(U"x")}); }, ERR_DOMAIN, 1991, 0},
        {"numeric timer", nullptr, [] { return nest({chars(U"start"), int_scalar(1)}); }, ERR_DOMAIN, 1877, 0},
        {"timer matrix", nullptr, [] { return nest({chars(U"start"), char_matrix(1, 3, "cpu")}); }, ERR_RANK, 1879, 0},
        {"unknown timer", nullptr, [] { return nest({chars(U"start"), chars(U"fast")}); }, ERR_DOMAIN, 1890, 0},
        {"no timer to calibrate", nullptr, [] { return chars(U"calibrate"); }, ERR_DOMAIN, 1920, 395},
        {"scalar columns", [] { return int_scalar(2); }, [] { return chars(U"data"); }, ERR_RANK, 2045, 0},
        {"columns for STATE", [] { return vec(ET_INT32, {2}); }, [] { return chars(U"state"); }, ERR_SYNTAX, 2048, 0},
        {"columns for nothing", [] { return vec(ET_INT32, {2}); }, [] { return chars(U"bogus"); }, ERR_SYNTAX, 2048, 0},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_workspace();
        profile_clear();
        put(REG_LARG, c.left ? c.left() : nullptr);
        put(REG_RARG, c.right());
        failure f = fails(quad_profile);
        EXPECT_EQ(f.en, c.en);
        EXPECT_EQ(f.line, c.line);
        EXPECT_EQ(f.message, c.message);
        EXPECT_STREQ(f.source, "profile");
        registers_release_all();
    }

    // another timer while data exists
    fresh_workspace();
    profile_clear();
    put(REG_RARG, chars(U"start"));
    ASSERT_EQ(dispatched(quad_profile), 0);
    EXPECT_TRUE(profile_active);
    put(REG_RARG, nest({chars(U"start"), chars(U"elapsed")}));
    failure f = fails(quad_profile);
    EXPECT_EQ(f.line, 1893u);
    EXPECT_EQ(f.message, 394);
    EXPECT_TRUE(profile_active) << "the failed START changes nothing";
    EXPECT_EQ(profile_state.kind, int(PT_CPU));
    registers_release_all();
    profile_clear();
    EXPECT_FALSE(profile_active);
}

}  // namespace

}  // namespace profile_test
