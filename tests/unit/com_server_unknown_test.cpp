// The server unknown object called through its COM interface: a fresh one,
// QueryInterface for IUnknown and for anything else, and the last Release
// running the final-release callback.
#include <gtest/gtest.h>

#include "../../com/server_unknown.h"

namespace com_server_unknown_test {

namespace {

int finals = 0;
int32_t final_object = 0;
void on_final(com_iface* p) {
    finals++;
    final_object = p->object_number;
}

TEST(ServerUnknown, FreshCountsAndGoesWithTheLastRelease) {
    com_iface* p = server_unknown_new(42);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ref_count, 0);
    EXPECT_EQ(p->release_hook, nullptr);
    EXPECT_STREQ(p->name, "SUNKNOWN");
    EXPECT_EQ(p->object_number, 42);
    EXPECT_TRUE(is_server_unknown(p));
    auto* u = reinterpret_cast<IUnknown*>(p);
    void* got = nullptr;
    EXPECT_EQ(u->QueryInterface(IID_IDispatch, &got), E_NOINTERFACE);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(p->ref_count, 0);
    EXPECT_EQ(u->QueryInterface(IID_IUnknown, &got), S_OK);
    EXPECT_EQ(got, p);
    EXPECT_EQ(p->ref_count, 1);
    EXPECT_EQ(u->AddRef(), 2u);
    p->release_hook = on_final;
    EXPECT_EQ(u->Release(), 1u);
    EXPECT_EQ(finals, 0);
    EXPECT_EQ(u->Release(), 0u);
    EXPECT_EQ(finals, 1);
    EXPECT_EQ(final_object, 42);
}

}  // namespace

}  // namespace com_server_unknown_test
