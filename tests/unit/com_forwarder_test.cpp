// Calls through the interpreter's own COM objects: every slot stub reaches
// its method, arguments in registers and on the stack and both kinds of
// result pass unchanged, nested calls stand on the call stack, and the
// 513th nested call is system error 230.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "../../com/com_iface.h"
#include "error.h"
#include "../../com/fdispatch.h"
#include "com_test_objects.h"

namespace com_forwarder_test {

// Checks the stubs through which callers reach the interpreter's own COM methods. A test puts
// methods in a private table, has com_iface_new make an object over it, and calls through the
// object's public_table, which holds the shared stubs. Stub k leads to entry k of the private
// table. com_call_depth tells how many such calls are under way, so methods note it while they run
// and the tests expect 0 once the calls are back. The last test takes the same road through an
// FDISPATCH wrapper used as a plain IDispatch.
extern "C" const uint8_t com_call_stubs[], com_call_stubs_end[];

namespace {

// One function per K whose result is its own slot number, so a stub that lands on a wrong entry
// shows up as a wrong number.
template <uint64_t K>
uint64_t answer_slot(com_iface*) {
    return K;
}

template <size_t... K>
void fill(com_method* table, std::index_sequence<K...>) {
    ((table[K] = reinterpret_cast<com_method>(&answer_slot<K>)), ...);
}

typedef uint64_t (*slot_call)(com_iface*);

TEST(ComForwarder, TheStubsAreLaidOutByteForByte) {
    // 4 stubs of 9 bytes and 252 of 12: 36 + 3024 = 3060. A stub is a 7-byte move of its slot
    // number into rax, then a jump of 2 bytes (0xEB) or 5 bytes (0xE9).
    EXPECT_EQ(com_call_stubs_end - com_call_stubs, 3060);
    const uint8_t* at = com_call_stubs;
    for (uint32_t k = 0; k < 256; k++) {
        ASSERT_EQ(reinterpret_cast<const uint8_t*>(com_call_thunks[k]), at) << k;
        EXPECT_EQ(at[0], 0x48);
        EXPECT_EQ(at[1], 0xC7);
        EXPECT_EQ(at[2], 0xC0);
        uint32_t slot;
        // The number starts at byte 3 of the stub, so it is copied out instead of being read
        // through a misaligned pointer.
        memcpy(&slot, at + 3, 4);
        EXPECT_EQ(slot, k);
        EXPECT_EQ(at[7], k < 4 ? 0xEB : 0xE9) << k;
        at += k < 4 ? 9 : 12;
    }
}

TEST(ComForwarder, EverySlotReachesItsOwnMethod) {
    static com_method table[256];
    fill(table, std::make_index_sequence<256>{});
    com_iface* p = com_iface_new(table, "ITEST", 7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->public_table, com_call_thunks);
    EXPECT_STREQ(p->name, "ITEST");
    EXPECT_EQ(p->object_number, 7);
    // A new object has no references yet; the test ends it with com_iface_free, not with Release.
    EXPECT_EQ(p->ref_count, 0);
    for (uint64_t k = 0; k < 256; k++)
        EXPECT_EQ(reinterpret_cast<slot_call>(p->public_table[k])(p), k) << k;
    EXPECT_EQ(com_call_depth(), 0);
    com_iface_free(p);
}

int depth_seen = -1;

// Seven integer words and nine doubles: the last integer and the last double
// come on the stack.
double weigh(com_iface* p, int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f, double x0, double x1,
             double x2, double x3, double x4, double x5, double x6, double x7, double x8) {
    depth_seen = com_call_depth();
    // The integers 1 to 6 meet the factors 1 to 6, so exchanging two of them lowers the sum.
    return double(p->object_number) + double(a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f) +
           (x0 + 2 * x1 + 3 * x2 + 4 * x3 + 5 * x4 + 6 * x5 + 7 * x6 + 8 * x7 + 9 * x8) / 1000;
}

struct two_words {
    int64_t a, b;
};
two_words pair_of(com_iface*, int64_t a) { return {a, -a}; }

TEST(ComForwarder, ArgumentsAndResultsPassUnchanged) {
    static com_method table[5];
    table[3] = reinterpret_cast<com_method>(&weigh);
    table[4] = reinterpret_cast<com_method>(&pair_of);
    com_iface* p = com_iface_new(table, "IWEIGH", 100);
    auto call = reinterpret_cast<decltype(&weigh)>(p->public_table[3]);
    // 100 + 91 + 9036 / 1000 = 200.036; the final 1000 is x8, passed on the stack.
    double r = call(p, 1, 2, 3, 4, 5, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1000);
    EXPECT_DOUBLE_EQ(r, 100 + (1 + 4 + 9 + 16 + 25 + 36) + (36 + 9000) / 1000.0);
    EXPECT_EQ(depth_seen, 1);
    EXPECT_EQ(com_call_depth(), 0);
    auto pair = reinterpret_cast<decltype(&pair_of)>(p->public_table[4]);
    // The value needs more than 32 bits, and the second word comes back in a register of its own,
    // so a cut or a lost half would show.
    two_words w = pair(p, 0x123456789);
    EXPECT_EQ(w.a, 0x123456789);
    EXPECT_EQ(w.b, -0x123456789);
    com_iface_free(p);
}

int innermost = 0;
// Calls itself through the stubs until n reaches 0.
uint64_t nest(com_iface* p, uint64_t n) {
    if (!n) {
        innermost = com_call_depth();
        return 0;
    }
    auto again = reinterpret_cast<uint64_t (*)(com_iface*, uint64_t)>(p->public_table[5]);
    // Going out through public_table, not calling nest directly, is what puts another record on
    // the call stack.
    return 1 + again(p, n - 1);
}

TEST(ComForwarder, NestedCallsStandOnTheStackAndLeaveItEmpty) {
    static com_method table[6];
    table[5] = reinterpret_cast<com_method>(&nest);
    com_iface* p = com_iface_new(table, "INEST", 0);
    auto call = reinterpret_cast<uint64_t (*)(com_iface*, uint64_t)>(p->public_table[5]);
    EXPECT_EQ(call(p, 9), 9u);
    // n runs from 9 down to 0, which makes ten calls for a result of 9.
    EXPECT_EQ(innermost, 10);
    EXPECT_EQ(com_call_depth(), 0);
    EXPECT_EQ(call(p, COM_CALL_STACK_RECORDS - 1), uint64_t(COM_CALL_STACK_RECORDS - 1));
    EXPECT_EQ(innermost, COM_CALL_STACK_RECORDS);
    EXPECT_EQ(com_call_depth(), 0);
    // The statement runs in a child process, so neither the hook nor the full call stack is left
    // behind in this one.
    EXPECT_EXIT(
        {
            system_error_hook = [](int code) { _exit(code); };
            call(p, COM_CALL_STACK_RECORDS);
        },
        ::testing::ExitedWithCode(230), "");
    com_iface_free(p);
}

using plain = counted_test_object;

TEST(ComFdispatch, WrapsAnInterfaceThatIsNoAutomationInterface) {
    plain inner;
    fdispatch_wrapper* w = fdispatch_create(5);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->head.name, "FDISPATCH");
    EXPECT_EQ(w->head.object_number, 5);
    w->wrapped = &inner;
    // The wrapper's own reference, taken by hand because wrapped is set directly; the wrapper's
    // last Release gives it back.
    inner.AddRef();
    auto* d = reinterpret_cast<IDispatch*>(w);
    EXPECT_TRUE(is_fdispatch(d));
    EXPECT_FALSE(is_fdispatch(&inner));
    EXPECT_EQ(fdispatch_target(d), &inner);
    EXPECT_EQ(fdispatch_target(&inner), &inner);
    // called as any IDispatch, through the stubs
    uint32_t count = 9;
    // count starts at 9 so that the 0 below proves the method wrote it despite failing.
    EXPECT_EQ(d->GetTypeInfoCount(&count), E_NOTIMPL);
    EXPECT_EQ(count, 0u);
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(&count);
    EXPECT_EQ(d->GetTypeInfo(0, 0, &info), E_NOTIMPL);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(d->Invoke(0, IID_IUnknown, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    IUnknown* got = nullptr;
    EXPECT_EQ(d->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&got)), S_OK);
    EXPECT_EQ(got, &inner);   // passed on to the wrapped interface
    got->Release();
    // The wrapper started at 0, and the query above counted on the inner object, so this is its
    // first reference.
    EXPECT_EQ(d->AddRef(), 1u);
    EXPECT_EQ(d->AddRef(), 2u);
    EXPECT_EQ(d->Release(), 1u);
    EXPECT_EQ(inner.refs, 2u);
    EXPECT_EQ(d->Release(), 0u);   // gone, and the wrapped reference with it
    EXPECT_EQ(inner.refs, 1u);
    EXPECT_EQ(com_call_depth(), 0);
    // one Release ends a wrapper nobody added a reference to
    fdispatch_wrapper* once = fdispatch_create(0);
    once->wrapped = &inner;
    inner.AddRef();
    EXPECT_EQ(reinterpret_cast<IUnknown*>(once)->Release(), 0u);
    EXPECT_EQ(inner.refs, 1u);
    EXPECT_EQ(dual_dispatch_for_interface(1, IID_IDispatch), nullptr);
}

}  // namespace

}  // namespace com_forwarder_test
