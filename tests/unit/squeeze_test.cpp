// Squeezing arrays to their narrowest element type: the narrowing rules of
// every type, the conversion in place, the words given back, and the arrays
// that must keep their type.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include "pocket.h"
#include "root.h"
#include "heap.h"
#include "error.h"
#include "decquad.h"
#include "test_support.h"

namespace squeeze_test {

namespace {

using test_support::fresh_workspace;
using test_support::release;

// A vector (or, with rank 0, a scalar of the first value) of the given type;
// complex values take re and im in turn, decimals are read from their text.
pocket* make(unsigned type, unsigned rank, std::initializer_list<double> v) {
    uint64_t n = type == ET_CMPX ? v.size() / 2 : v.size();
    pocket* p = pocket_alloc(type, rank, rank ? n : 1);
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    uint64_t i = 0;
    for (double x : v) {
        switch (type) {
        case ET_INT8: d[i] = uint8_t(int8_t(x)); break;
        case ET_INT16: { int16_t k = int16_t(x); memcpy(d + 2 * i, &k, 2); break; }
        case ET_INT32: { int32_t k = int32_t(x); memcpy(d + 4 * i, &k, 4); break; }
        case ET_INT64: { int64_t k = int64_t(x); memcpy(d + 8 * i, &k, 8); break; }
        case ET_FLOAT64: case ET_CMPX: memcpy(d + 8 * i, &x, 8); break;
        case ET_WCHAR16: { uint16_t k = uint16_t(x); memcpy(d + 2 * i, &k, 2); break; }
        case ET_WCHAR32: { uint32_t k = uint32_t(x); memcpy(d + 4 * i, &k, 4); break; }
        case ET_DECF_DPD: {
            char text[40];
            snprintf(text, sizeof text, "%.17g", x);
            decQuad q = std::isnan(x) ? dq_from_string("NaN") : dq_from_string(text);
            memcpy(d + 16 * i, &q, 16);
            break;
        }
        default: break;
        }
        i++;
    }
    return p;
}

// Element i as a number (characters as their codes).
double element(pocket* p, uint64_t i) {
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(p));
    switch (pocket_type(p)) {
    case ET_BOOLEAN: return (d[i >> 3] >> (7 - (i & 7))) & 1;
    case ET_INT8: return int8_t(d[i]);
    case ET_WCHAR8: return d[i];
    case ET_INT16: { int16_t k; memcpy(&k, d + 2 * i, 2); return k; }
    case ET_WCHAR16: { uint16_t k; memcpy(&k, d + 2 * i, 2); return k; }
    case ET_INT32: { int32_t k; memcpy(&k, d + 4 * i, 4); return k; }
    case ET_WCHAR32: { uint32_t k; memcpy(&k, d + 4 * i, 4); return k; }
    case ET_INT64: { int64_t k; memcpy(&k, d + 8 * i, 8); return double(k); }
    case ET_FLOAT64: { double x; memcpy(&x, d + 8 * i, 8); return x; }
    case ET_CMPX: { double x; memcpy(&x, d + 16 * i, 8); return x; }
    case ET_DECF_DPD: { decQuad q; memcpy(&q, d + 16 * i, 16); return dq_to_double(q); }
    default: return -999;
    }
}

uint64_t count_of(pocket* p) { return pocket_rank(p) ? p->w[0] : 1; }

TEST(Squeeze, EveryTypeNarrowsToWhatHoldsItsElements) {
    fresh_workspace();
    const double nan = std::nan("");
    struct row {
        const char* what;
        unsigned type, rank;
        std::initializer_list<double> values;
        unsigned expect;
    } rows[] = {
        {"int32 0 1 1 0", ET_INT32, 1, {0, 1, 1, 0}, ET_BOOLEAN},
        {"int32 scalar 1", ET_INT32, 0, {1}, ET_INT8},
        {"int32 single 1", ET_INT32, 1, {1}, ET_INT8},
        {"int32 empty", ET_INT32, 1, {}, ET_INT8},
        {"int32 40000", ET_INT32, 1, {1, 40000, -3}, ET_INT32},
        {"int32 -32768", ET_INT32, 1, {-32768, 0}, ET_INT16},
        {"int16 -128 127", ET_INT16, 1, {-128, 127}, ET_INT8},
        {"int16 128", ET_INT16, 1, {0, 128}, ET_INT16},
        {"int8 0 1", ET_INT8, 1, {1, 0, 1}, ET_BOOLEAN},
        {"int8 -1", ET_INT8, 1, {1, -1}, ET_INT8},
        {"float64 1 2.5", ET_FLOAT64, 1, {1, 2.5}, ET_FLOAT64},
        {"float64 1 2 300", ET_FLOAT64, 1, {1, 2, 300}, ET_INT16},
        {"float64 NaN", ET_FLOAT64, 1, {1, 2, nan}, ET_FLOAT64},
        {"float64 -0 5", ET_FLOAT64, 1, {-0.0, 5}, ET_INT8},
        {"float64 -0 1", ET_FLOAT64, 1, {-0.0, 1}, ET_BOOLEAN},
        {"float64 2147483647", ET_FLOAT64, 1, {2147483647.0, -2147483648.0}, ET_INT32},
        {"float64 2^31", ET_FLOAT64, 1, {2147483648.0}, ET_FLOAT64},
        {"float64 infinity", ET_FLOAT64, 1, {1, HUGE_VAL}, ET_FLOAT64},
        {"cmpx 1.5 real", ET_CMPX, 1, {1.5, 0, 1.5, 0}, ET_FLOAT64},
        {"cmpx 3 -4 real", ET_CMPX, 1, {3, 0, -4, 0}, ET_INT8},
        {"cmpx imaginary", ET_CMPX, 1, {1, 0, 0, 1}, ET_CMPX},
        {"cmpx NaN imaginary", ET_CMPX, 1, {1, 0, 0, nan}, ET_CMPX},
        {"cmpx 0 1", ET_CMPX, 1, {0, 0, 1, -0.0}, ET_BOOLEAN},
        {"decf 0 1 0", ET_DECF_DPD, 1, {0, 1, 0}, ET_BOOLEAN},
        {"decf 5 -7", ET_DECF_DPD, 1, {5, -7}, ET_INT8},
        {"decf 40000", ET_DECF_DPD, 1, {40000, 2}, ET_INT32},
        {"decf 1.5", ET_DECF_DPD, 1, {1, 1.5}, ET_DECF_DPD},
        {"decf 2^31", ET_DECF_DPD, 1, {2147483648.0}, ET_DECF_DPD},
        {"wchar32 below 256", ET_WCHAR32, 1, {'a', 0xE9}, ET_WCHAR8},
        {"wchar32 alpha", ET_WCHAR32, 1, {'a', 0x3B1}, ET_WCHAR16},
        {"wchar32 above FFFF", ET_WCHAR32, 1, {'a', 0x10000}, ET_WCHAR32},
        {"wchar16 below 256", ET_WCHAR16, 1, {'x', 'y'}, ET_WCHAR8},
        {"wchar16 256", ET_WCHAR16, 1, {'x', 256}, ET_WCHAR16},
        {"int64 0 1", ET_INT64, 1, {0, 1}, ET_INT64},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        temps_node t;
        temps_push(&t, make(r.type, r.rank, r.values));
        pocket* p = as_pocket(t.pocket);
        uint64_t n = count_of(p);
        double before[8];
        for (uint64_t i = 0; i < n; i++) before[i] = element(p, i);
        int changed = squeeze_array(p);
        EXPECT_EQ(pocket_type(p), r.expect) << element_type_name[pocket_type(p)];
        EXPECT_EQ(changed, int(r.expect != r.type));
        EXPECT_TRUE(p->flags & FLAG_SQUEEZED);
        EXPECT_EQ(count_of(p), n);
        for (uint64_t i = 0; i < n; i++) {
            if (std::isnan(before[i])) EXPECT_TRUE(std::isnan(element(p, i)));
            else EXPECT_EQ(element(p, i), before[i]) << "element " << i;
        }
        // the block is exactly as long as the new type needs
        EXPECT_EQ(pocket_block_words(p), pocket_size_words(r.expect, pocket_rank(p), n));
        temps_release_to_mark(&t);
    }
    EXPECT_EQ(heap_check_guarded(), 0);
}

// The scan steps up through its candidates across the blocks it reads at a
// time; the last element alone may decide, and a long Boolean result packs
// its bits first element first.
TEST(Squeeze, LongArraysAreDecidedByAnyElementAndPackedInPlace) {
    fresh_workspace();
    for (uint64_t n : {uint64_t(63), uint64_t(64), uint64_t(65), uint64_t(1000)}) {
        for (int late : {0, 5, 40000, -200}) {
            SCOPED_TRACE(testing::Message() << n << " elements, last " << late);
            temps_node t;
            temps_push(&t, pocket_alloc(ET_INT32, 1, n));
            int32_t* d = static_cast<int32_t*>(pocket_data(as_pocket(t.pocket)));
            for (uint64_t i = 0; i < n; i++) d[i] = int32_t((i * 7 / 3) & 1);
            d[n - 1] = late;
            pocket* p = as_pocket(t.pocket);
            squeeze_array(p);
            unsigned expect = late == 0 ? ET_BOOLEAN : late == 5 ? ET_INT8 : late == -200 ? ET_INT16 : ET_INT32;
            EXPECT_EQ(pocket_type(p), expect);
            bool same = true;
            for (uint64_t i = 0; i + 1 < n; i++) same &= element(p, i) == double((i * 7 / 3) & 1);
            EXPECT_TRUE(same);
            EXPECT_EQ(element(p, n - 1), late);
            temps_release_to_mark(&t);
        }
    }
    // a fraction far into a float array keeps it float; whole numbers before it
    // have already stepped the candidate up to int16
    temps_node t;
    temps_push(&t, pocket_alloc(ET_FLOAT64, 1, 200));
    double* f = static_cast<double*>(pocket_data(as_pocket(t.pocket)));
    for (int i = 0; i < 200; i++) f[i] = i * 10;
    f[150] = 0.5;
    EXPECT_EQ(squeeze_array(as_pocket(t.pocket)), 0);
    EXPECT_EQ(pocket_type(as_pocket(t.pocket)), ET_FLOAT64);
    f[150] = 1500;
    as_pocket(t.pocket)->flags &= ~FLAG_SQUEEZED;
    EXPECT_EQ(squeeze_array(as_pocket(t.pocket)), 1);
    EXPECT_EQ(pocket_type(as_pocket(t.pocket)), ET_INT16);
    EXPECT_EQ(element(as_pocket(t.pocket), 199), 1990);
    temps_release_to_mark(&t);
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(Squeeze, TheGivenBackTailIsAFreeBlockTheHeapReuses) {
    fresh_workspace();
    temps_node t;
    temps_push(&t, pocket_alloc(ET_FLOAT64, 1, 400));  // 404 words
    double* f = static_cast<double*>(pocket_data(as_pocket(t.pocket)));
    for (int i = 0; i < 400; i++) f[i] = i & 1;
    word* block = pw(as_pocket(t.pocket));
    EXPECT_EQ(squeeze_array(as_pocket(t.pocket)), 1);
    EXPECT_EQ(pocket_type(as_pocket(t.pocket)), ET_BOOLEAN);
    EXPECT_EQ(pocket_block_words(as_pocket(t.pocket)), 4u + 7);  // 400 bits in 7 words
    // the rest of the old block is one free block right behind the array
    EXPECT_EQ(int64_t(block[11]), 404 - 11);
    EXPECT_EQ(heap_check_guarded(), 0);
    temps_release_to_mark(&t);
}

// What must keep its type: arrays flagged so, arrays a walk is reading (a
// register or temporaries cursor, or marked held by the pass before a
// compaction), non-simple arrays; a squeezed array is not scanned again.
TEST(Squeeze, ArraysThatMustKeepTheirTypeAreLeftAlone) {
    fresh_workspace();
    temps_node t;
    temps_push(&t, make(ET_INT32, 1, {0, 1, 1}));
    pocket* p = as_pocket(t.pocket);

    p->flags |= FLAG_NO_SQUEEZE;
    EXPECT_EQ(squeeze_array(p), 0);
    EXPECT_EQ(pocket_type(p), ET_INT32);
    p->flags &= ~FLAG_NO_SQUEEZE;

    p->flags |= FLAG_HELD;
    EXPECT_EQ(squeeze_array(p), 0);
    EXPECT_EQ(pocket_type(p), ET_INT32);
    EXPECT_FALSE(p->flags & FLAG_SQUEEZED);  // left for a later squeeze
    p->flags &= ~FLAG_HELD;

    t.cursor = as_word(p) + 40;  // a walk under way through the temporaries node
    EXPECT_EQ(squeeze_array(p), 0);
    t.cursor = 0;
    Rarg.pocket = as_word(add_ref(p));
    Rarg.cursor = as_word(p) + 40;
    EXPECT_EQ(squeeze_array(p), 0);
    EXPECT_EQ(pocket_type(p), ET_INT32);
    Rarg.cursor = 0;
    release_register(Rarg);

    EXPECT_EQ(squeeze_array(p), 1);
    EXPECT_EQ(pocket_type(p), ET_BOOLEAN);
    // flagged squeezed: the data are not looked at again (three int16 zeros
    // would otherwise become Boolean)
    static_cast<word*>(pocket_data(p))[0] = 0;
    p->flags = (p->flags & ~uint64_t(0xF00)) | uint64_t(ET_INT16) << 8;
    EXPECT_EQ(squeeze_array(p), 0);
    EXPECT_EQ(pocket_type(p), ET_INT16);
    temps_release_to_mark(&t);

    pocket* nested = pocket_alloc(ET_NESTED, 1, 2);
    EXPECT_EQ(squeeze_array(nested), 0);
    EXPECT_FALSE(nested->flags & FLAG_SQUEEZED);
    release(nested);
}

// Before a compaction every unheld array is squeezed; one a register holds
// keeps its type, since code may be walking its data.
TEST(Squeeze, CompactionSqueezesOnlyArraysNoRegisterHolds) {
    fresh_workspace();
    release_slot(&root_slot(67));
    root_slot(67) = as_word(make(ET_INT32, 1, {1, 0, 1}));
    Rarg.pocket = as_word(make(ET_INT32, 1, {1, 0, 1}));
    compact(0, 0);
    EXPECT_EQ(pocket_type(as_pocket(root_slot(67))), ET_BOOLEAN);
    EXPECT_EQ(pocket_type(as_pocket(Rarg.pocket)), ET_INT32);
    EXPECT_FALSE(as_pocket(Rarg.pocket)->flags & FLAG_HELD);
    EXPECT_EQ(element(as_pocket(Rarg.pocket), 2), 1);
    release_register(Rarg);
    release_slot(&root_slot(67));
    EXPECT_EQ(heap_check_guarded(), 0);
}

}  // namespace

}  // namespace squeeze_test
