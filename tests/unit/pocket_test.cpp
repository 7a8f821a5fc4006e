// Array pockets: the size rule, allocation, the scalar and string
// constructors and copy on write.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include "pocket.h"
#include "root.h"
#include "heap.h"
#include "error.h"
#include "test_support.h"

namespace pocket_test {

namespace {

using test_support::fresh_workspace;
using test_support::release;
using test_support::signalled;

TEST(PocketSize, WordsByTypeRankAndCount) {
    struct row { unsigned type, rank; uint64_t count, words; } rows[] = {
        {ET_BOOLEAN, 1, 64, 5},   // one data word
        {ET_BOOLEAN, 1, 65, 6},
        {ET_BOOLEAN, 0, 1, 4},
        {ET_BOOLEAN, 1, 0, 4},    // header and one shape word
        {ET_NESTED, 1, 0, 5},     // the prototype word
        {ET_INT8, 1, 0, 4},
        {ET_INT8, 1, 9, 6},
        {ET_WCHAR16, 2, 5, 7},
        {ET_CMPX, 1, 3, 10},
        {ET_FLOAT64, 3, 2, 8},
    };
    for (const row& r : rows)
        EXPECT_EQ(pocket_size_words(r.type, r.rank, r.count), r.words)
            << element_type_name[r.type] << " rank " << r.rank << " count " << r.count;
}

TEST(PocketSize, TooLargeIsLimitError) {
    EXPECT_EQ(signalled([] { pocket_size_words(ET_FLOAT64, 1, uint64_t(1) << 63); }), ERR_LIMIT);
    EXPECT_EQ(signalled([] { pocket_size_words(ET_CMPX, 1, uint64_t(1) << 62); }), ERR_LIMIT);
    // passes the element check but the whole size goes past 2^63
    EXPECT_EQ(signalled([] { pocket_size_words(ET_FLOAT64, 1, (uint64_t(1) << 63) - 2); }), ERR_LIMIT);
    EXPECT_EQ(signalled([] { checked_multiply(uint64_t(1) << 40, uint64_t(1) << 30); }), ERR_LIMIT);

    uint64_t empty[] = {uint64_t(1) << 40, uint64_t(1) << 40, 0};
    uint64_t big[] = {uint64_t(1) << 40, uint64_t(1) << 40, 1};
    EXPECT_EQ(shape_product_checked(3, empty), 0u);
    EXPECT_EQ(shape_product_checked(0, big), 1u);
    EXPECT_EQ(signalled([&] { shape_product_checked(3, big); }), ERR_LIMIT);
}

TEST(PocketAlloc, HeaderShapeAndZeroedReferences) {
    fresh_workspace();
    EXPECT_EQ(pocket_flags_template[ET_NESTED][0], 0x607u);
    EXPECT_EQ(pocket_flags_template[ET_FLOAT64][1], 0x51Fu);

    pocket* v = pocket_alloc(ET_NESTED, 1, 5);
    EXPECT_EQ(v->ref_count, 1u);
    EXPECT_EQ(v->flags, 0x617u);
    EXPECT_EQ(v->w[0], 5u);
    for (int i = 1; i <= 5; i++) EXPECT_EQ(v->w[i], 0u);
    release(v);

    pocket* m = pocket_alloc_matrix(ET_INT32, 3, 7);
    EXPECT_EQ(pocket_rank(m), 2u);
    EXPECT_EQ(m->w[0], 3u);
    EXPECT_EQ(m->w[1], 7u);
    EXPECT_EQ(-m->size_words, int64_t(pocket_size_words(ET_INT32, 2, 21)));
    release(m);

    EXPECT_TRUE(vector_alloc_unsqueezable(ET_INT8, 2)->flags & FLAG_NO_SQUEEZE);

    // decimal data start on a 16-byte boundary wherever the block falls
    for (int shift = 0; shift < 4; shift++) {
        pocket_alloc(ET_INT8, 0, 1);  // moves the next block along by 4 words
        for (int k = 0; k < shift; k++) pocket_alloc(ET_INT8, 1, 9);
        uint8_t dec[16] = {1, 2, 3};
        pocket* d = decf_scalar(dec);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pocket_data(d)) % 16, 0u);
        EXPECT_EQ(memcmp(pocket_data(d), dec, 16), 0);
    }
}

TEST(PocketScalars, SharedCachedAndNarrowest) {
    fresh_workspace();
    pocket* one = scalar_int_array(1);
    EXPECT_EQ(one, shared_one());
    EXPECT_EQ(pocket_type(one), unsigned(ET_INT8));
    EXPECT_EQ(scalar_int_array(0), shared_zero());

    struct row { int64_t v; unsigned type; } rows[] = {
        {200, ET_INT16}, {-40000, ET_INT32}, {32767, ET_INT16}, {-129, ET_INT16},
    };
    for (const row& r : rows) {
        pocket* p = scalar_int_array(int32_t(r.v));
        EXPECT_EQ(pocket_type(p), r.type) << r.v;
        EXPECT_TRUE(p->flags & FLAG_SQUEEZED) << r.v;
        EXPECT_EQ(p->ref_count, 1u) << r.v;
    }
    // inside the cache every request gives the same pocket
    EXPECT_EQ(scalar_int_array(-100), scalar_int_array(-100));

    pocket* big = int_scalar_from_i64(int64_t(1) << 40);
    EXPECT_EQ(pocket_type(big), unsigned(ET_INT64));
    EXPECT_EQ(int64_t(big->w[0]), int64_t(1) << 40);
    pocket* f = number_scalar_from_i64(int64_t(1) << 40);
    EXPECT_EQ(pocket_type(f), unsigned(ET_FLOAT64));
    pocket* u = int_scalar_from_u64(uint64_t(1) << 31);
    double d;
    memcpy(&d, u->w, 8);
    EXPECT_EQ(d, 2147483648.0);
    EXPECT_TRUE(u->flags & FLAG_SQUEEZED);
    EXPECT_FALSE(float_scalar(2.5)->flags & FLAG_SQUEEZED);

    double pair[2] = {1.0, -2.0};
    pocket* c = scalar_from_typed_value(ET_CMPX, pair);
    EXPECT_EQ(pocket_type(c), unsigned(ET_CMPX));
    EXPECT_EQ(signalled([&] { scalar_from_typed_value(ET_INT32, pair); }), ERR_DOMAIN);
    EXPECT_EQ(pocket_type(decimal_scalar_from_u64(~uint64_t(0))), unsigned(ET_DECF_DPD));
}

TEST(PocketScalars, SixteenByteSourcesInsideTheHeapSurviveAMove) {
    fresh_workspace();
    // every allocation moves the pockets, so a source read afterwards is stale
    temps_node src, c, d;
    double pair[2] = {3.25, -7.5};
    temps_push(&src, cmpx_scalar(pair[0], pair[1]));
    g_debug_flags = DBG_RELOCATE_COUNTDOWN;
    g_alloc_countdown = 0;
    temps_push(&c, scalar_from_typed_value(ET_CMPX, pocket_data(as_pocket(src.pocket))));
    temps_push(&d, decf_scalar(pocket_data(as_pocket(src.pocket))));
    g_debug_flags = 0;
    EXPECT_EQ(memcmp(pocket_data(as_pocket(c.pocket)), pair, 16), 0);
    EXPECT_EQ(memcmp(pocket_data(as_pocket(d.pocket)), pair, 16), 0);
    temps_release_to_mark(&src);
}

TEST(PocketStrings, TypesContentsAndTheSharedEmptyVector) {
    fresh_workspace();
    pocket* e = shared_empty_char();
    uint64_t before = e->ref_count;
    EXPECT_EQ(wide_string_array(u""), e);
    EXPECT_EQ(narrow_string_array(nullptr), e);
    EXPECT_EQ(ucs4_string_array(U""), e);
    EXPECT_EQ(e->ref_count, before + 3);

    pocket* w = wide_string_array(u"⍳abc");
    EXPECT_EQ(pocket_type(w), unsigned(ET_WCHAR16));
    EXPECT_EQ(w->w[0], 4u);
    EXPECT_EQ(reinterpret_cast<char16_t*>(pocket_data(w))[0], u'⍳');
    pocket* n = narrow_string_array("xyz");
    EXPECT_EQ(pocket_type(n), unsigned(ET_WCHAR8));
    EXPECT_EQ(memcmp(pocket_data(n), "xyz", 3), 0);
    pocket* q = ucs4_string_array(U"\U0001F600!");
    EXPECT_EQ(pocket_type(q), unsigned(ET_WCHAR32));
    EXPECT_EQ(reinterpret_cast<char32_t*>(pocket_data(q))[0], U'\U0001F600');

    // a system-variable node's name as a character vector
    pocket* io = symbol_name_vector(as_pocket(as_pocket(root_slot(RS_SYSVAR_NAMES))->w[2]));
    EXPECT_EQ(io->w[0], 3u);
    EXPECT_EQ(memcmp(pocket_data(io), u"⎕IO", 6), 0);
}

TEST(PocketUnshare, CopiesSharedArraysAndCountsTheirItems) {
    fresh_workspace();
    temps_node t, u, v;
    temps_push(&t, pocket_alloc(ET_NESTED, 1, 2));
    as_pocket(t.pocket)->w[1] = as_word(narrow_string_array("ab"));
    as_pocket(t.pocket)->w[2] = as_word(narrow_string_array("cd"));

    word before = t.pocket;
    array_unshare(&t.pocket);  // count 1: nothing to do
    EXPECT_EQ(t.pocket, before);

    temps_push(&u, add_ref(as_pocket(t.pocket)));
    temps_push(&v, add_ref(as_pocket(t.pocket)));
    array_unshare(&t.pocket);
    pocket* copy = as_pocket(t.pocket);
    pocket* old = as_pocket(u.pocket);
    EXPECT_NE(copy, old);
    EXPECT_EQ(old->ref_count, 2u);
    EXPECT_EQ(copy->ref_count, 1u);
    for (int i = 1; i <= 2; i++) {
        EXPECT_EQ(copy->w[i], old->w[i]);
        EXPECT_EQ(as_pocket(copy->w[i])->ref_count, 2u);
    }
    temps_release_to_mark(&t);
}

}  // namespace

}  // namespace pocket_test
