// The protected compression that component files and script sources use:
// success leaves the value, failure the error number, and either way the
// state indicator, temporaries and heap are as they were.
#include <gtest/gtest.h>
#include <cstring>
#include "test_support.h"
#include "iosys.h"
#include "zip.h"

namespace zip_test {

using namespace test_support;

namespace {

pocket* bytes(const char* s, size_t n) {
    pocket* p = pocket_alloc(ET_INT8, 1, n);
    memcpy(pocket_data(p), s, n);
    return p;
}

// Runs the protected call with the start-up complete, so that an error takes
// the dispatcher's road; reaching the top level instead is a failure (-1).
int protected_call(word* source, word* result, int method) {
    int r = -1;
    int code = dispatched([&] { r = compress_value_protected(source, result, method); });
    return code ? -1 : r;
}

}  // namespace

TEST(CompressProtected, ValuesComeBackAndFailuresReturnTheirNumber) {
    fresh_workspace();
    temps_node src, packed, back;
    temps_push(&src, nest({vec(ET_INT32, {1, 2, 3}), vec(ET_FLOAT64, {4.5, 5.5})}));
    temps_push(&packed, nullptr);
    temps_push(&back, nullptr);
    pocket* si_before = si_top();
    temps_node* temps_before = g_temps_head;

    for (int method : {1, 2, 3}) {
        release_slot(&packed.pocket);
        release_slot(&back.pocket);
        ASSERT_EQ(protected_call(&src.pocket, &packed.pocket, method), 0) << method;
        const int8_t* h = static_cast<const int8_t*>(pocket_data(as_pocket(packed.pocket)));
        EXPECT_EQ(h[0], 8);
        EXPECT_EQ(uint8_t(h[1]), 201);
        EXPECT_EQ(h[2], method);
        EXPECT_EQ(h[3], 1);  // a nested value travels serialised
        ASSERT_EQ(protected_call(&packed.pocket, &back.pocket, 0), 0);
        pocket* v = as_pocket(back.pocket);
        ASSERT_EQ(pocket_kind_of(v), unsigned(KIND_NESTED_ARRAY));
        EXPECT_EQ(values(item(v, 0)), V({1, 2, 3}));
        EXPECT_EQ(values(item(v, 1)), V({4.5, 5.5}));
    }

    // damaged data of every kind: the error number, nothing left behind
    const char* damaged[] = {"\x08\xC9\x02\x00\x00\x00\x00\x05garbage", "\x08\xC9\x07\x00\x00\x00\x00\x05xx",
                             "\x08\xC9\x02\x01\x00\x00\x00\x05xx", "abc"};
    const size_t lengths[] = {15, 10, 10, 3};
    for (int i = 0; i < 4; i++) {
        temps_node bad;
        temps_push(&bad, bytes(damaged[i], lengths[i]));
        temps_node* mark = g_temps_head;
        release_slot(&back.pocket);
        EXPECT_EQ(protected_call(&bad.pocket, &back.pocket, 0), int(ERR_DOMAIN)) << i;
        EXPECT_EQ(g_temps_head, mark);
        EXPECT_EQ(si_top(), si_before);
        temps_pop(&bad);
        release_slot(&bad.pocket);
    }
    // a stream cut inside a nested value fails in the middle of the walk,
    // whose frames stand on the state indicator
    array_stream_size size{};
    array_stream_measure(&size, &src.pocket);
    temps_node raw;
    temps_push(&raw, pocket_alloc(ET_INT8, 1, size.bytes + 1));
    static_cast<uint8_t*>(pocket_data(as_pocket(raw.pocket)))[0] = ARCH_THIS_BUILD;
    stream_memory_cursor c{&raw.pocket, 1, size.bytes + 1};
    array_stream_write(&src.pocket, reinterpret_cast<word>(&c), stream_memory_write, stream_signal_domain);
    pocket_shrink_to(as_pocket(raw.pocket), size.bytes + 1 - 16);
    release_slot(&packed.pocket);
    ASSERT_EQ(protected_call(&raw.pocket, &packed.pocket, 2), 0);
    static_cast<uint8_t*>(pocket_data(as_pocket(packed.pocket)))[3] = 1;  // now it claims a value
    release_slot(&back.pocket);
    EXPECT_EQ(protected_call(&packed.pocket, &back.pocket, 0), int(ERR_DOMAIN));
    EXPECT_EQ(si_top(), si_before);
    temps_pop(&raw);
    release_slot(&raw.pocket);
    EXPECT_EQ(g_temps_head, temps_before);
    EXPECT_EQ(heap_check_guarded(), 0);
    temps_pop(&back);
    temps_pop(&packed);
    temps_pop(&src);
    release_slot(&back.pocket);
    release_slot(&packed.pocket);
    release_slot(&src.pocket);
}

}  // namespace zip_test
