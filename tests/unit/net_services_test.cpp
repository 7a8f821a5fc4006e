// The interpreter's services as the bridge library reaches them: through
// the objects in the state record, each entry by its position.
#include <gtest/gtest.h>
#include <cmath>
#include "../../interop/net_library.h"
#include "../../platform/com/com_types.h"
#include "elemread.h"
#include "error.h"
#include "test_support.h"

namespace net_services_test {

using namespace test_support;

namespace {

template <class F> F entry(void* object, int i) { return reinterpret_cast<F>((*static_cast<void***>(object))[i]); }

struct NetServices : ::testing::Test {
    bridge_state state{};
    void SetUp() override {
        fresh_workspace();
        net_services_fill(&state);
    }
    void TearDown() override {
        registers_reset();
        EXPECT_EQ(heap_check_guarded(), 0);
    }
};

pocket* ints(std::initializer_list<int32_t> v) {
    pocket* p = pocket_alloc(ET_INT32, 1, v.size());
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int32_t x : v) *d++ = x;
    return p;
}

TEST_F(NetServices, HostObjectsLockAndReleaseLeaveTheStaticObjectsAlone) {
    auto lock = entry<void* (*)(void*)>(state.host_services, 1);
    auto release_self = entry<void (*)(void*)>(state.host_services, 3);
    auto reset = entry<uintptr_t (*)(void*)>(state.host_services, 2);
    EXPECT_EQ(lock(state.host_services), state.bridge_lock);
    // releasing an object frees nothing: its table is still there afterwards
    release_self(state.host_services);
    release_self(state.memory_services);
    EXPECT_EQ(lock(state.host_services), state.bridge_lock);
    EXPECT_EQ(reset(state.host_services), 0u);
}

TEST_F(NetServices, AllocationsAnswerNullInsteadOfSignalling) {
    auto array = entry<void* (*)(void*, uint32_t, uint32_t, uint64_t)>(state.memory_services, 1);
    temps_node* head = g_temps_head;
    pocket* p = static_cast<pocket*>(array(state.memory_services, ET_INT32, 1, 3));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pocket_element_count(p), 3u);
    release(p);
    // with the start-up complete an error takes the whole road, which the
    // entry's own frame ends
    void* big = p;
    EXPECT_EQ(dispatched([&] { big = array(state.memory_services, ET_FLOAT64, 1, uint64_t(1) << 36); }), 0);
    EXPECT_EQ(big, nullptr);
    EXPECT_EQ(g_temps_head, head);
}

TEST_F(NetServices, ItemsCountsAndConversions) {
    void* m = state.memory_services;
    auto count = entry<uint64_t (*)(void*, pocket*)>(m, 8);
    auto pick = entry<uintptr_t (*)(void*, word*, uint64_t, word*)>(m, 9);
    auto bits = entry<uintptr_t (*)(void*, word*)>(m, 12);
    auto integer = entry<int64_t (*)(void*, pocket*, uint64_t)>(m, 13);
    auto text = entry<pocket* (*)(void*, const char16_t*, uint64_t)>(m, 14);
    auto constant = entry<void* (*)(void*, uint32_t)>(m, 19);

    EXPECT_EQ(count(m, nullptr), 0u);
    temps_node v;
    temps_push(&v, ints({256, 1, 0, 513, -255}));
    EXPECT_EQ(count(m, as_pocket(v.pocket)), 5u);
    const struct {
        uint64_t index;
        int64_t want;
    } items[] = {{0, 256}, {4, -255}, {5, 0}, {99, 0}};
    for (auto& c : items) EXPECT_EQ(integer(m, as_pocket(v.pocket), c.index), c.want) << c.index;

    // the low byte of each item decides
    bits(m, &v.pocket);
    EXPECT_EQ(pocket_type(as_pocket(v.pocket)), unsigned(ET_INT16));
    EXPECT_EQ(values(as_pocket(v.pocket)), V({0, 1, 0, 1, 1}));

    temps_node n, out;
    temps_push(&n, nest({ints({7, 8}), text(m, u"ab", 2)}));
    temps_push(&out, nullptr);
    pick(m, &n.pocket, 0, &out.pocket);
    EXPECT_EQ(values(as_pocket(out.pocket)), V({7, 8}));
    pick(m, &n.pocket, 1, &out.pocket);
    EXPECT_EQ(count(m, as_pocket(out.pocket)), 2u);
    // a character array gives no integers
    EXPECT_EQ(integer(m, as_pocket(out.pocket), 0), 0);
    EXPECT_EQ(constant(m, 15), nullptr);
    temps_pop(&out);
    release_slot(&out.pocket);
    temps_pop(&n);
    release_slot(&n.pocket);
    temps_pop(&v);
    release_slot(&v.pocket);
}

// A VARIANT the bridge hands over lands in the slot, replacing what it
// held; one that cannot be converted leaves the slot empty and answers its
// error, which goes no further than the entry.
TEST_F(NetServices, AVariantBecomesAnArrayInTheSlotOrLeavesItEmpty) {
    auto convert = entry<uintptr_t (*)(void*, const VARIANT*, word*)>(state.net_services, 21);
    VARIANT i4{}, text{}, nan{};
    i4.vt = VT_I4;
    i4.lVal = 42;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocStringLen(u"Geo", 3);
    nan.vt = VT_R8;
    nan.dblVal = std::nan("");
    temps_node slot;
    temps_push(&slot, ints({1, 2}));
    uintptr_t got = 99;
    EXPECT_EQ(dispatched([&] { got = convert(state.net_services, &i4, &slot.pocket); }), 0);
    EXPECT_EQ(got, 0u);
    ASSERT_TRUE(is_pocket_word(slot.pocket));
    EXPECT_EQ(pocket_rank(as_pocket(slot.pocket)), 0u);
    EXPECT_EQ(element_int(pocket_data(as_pocket(slot.pocket)), pocket_type(as_pocket(slot.pocket)), 0), 42);
    EXPECT_EQ(convert(state.net_services, &text, &slot.pocket), 0u);
    EXPECT_EQ(pocket_element_count(as_pocket(slot.pocket)), 3u);
    EXPECT_EQ(dispatched([&] { got = convert(state.net_services, &nan, &slot.pocket); }), 0);
    EXPECT_EQ(got, uintptr_t(ERR_DOMAIN));
    EXPECT_EQ(slot.pocket, 0u);
    EXPECT_EQ(convert(state.net_services, nullptr, &slot.pocket), uintptr_t(ERR_DOMAIN));
    EXPECT_EQ(convert(state.net_services, &i4, nullptr), uintptr_t(ERR_DOMAIN));
    SysFreeString(text.bstrVal);
    temps_pop(&slot);
    release_slot(&slot.pocket);
}

}  // namespace

}  // namespace net_services_test
