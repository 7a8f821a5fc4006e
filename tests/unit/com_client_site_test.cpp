// The client site a control is given, called as the control calls it
// through the site of an object bound to the fixture server: notifications
// accepted, no moniker, and the container as the site's query answers it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../../com/ocx_site.h"
#include "../../com/ole_client.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../platform/registry/registry.h"
#include "com_fixture_server.h"
#include "test_support.h"

void ole_client_adopt(int n, IDispatch* d);

namespace com_client_site_test {

namespace {

const IID container_iid = {0x0000011B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct ClientSite : ::testing::Test {
    std::string dir;
    int n = 0;
    void SetUp() override {
        dir = test_support::make_temp_folder("com_client_site");
        registry_set_folder(dir.c_str());
        test_support::fresh_workspace();
        gui_table_check();
        ole_install();
        ASSERT_TRUE(com_fixture_server::register_class(u"{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}"));
        CLSID c{};
        ASSERT_EQ(CLSIDFromString(u"{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}", &c), S_OK);
        IDispatch* d = nullptr;
        ASSERT_EQ(CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
        n = gui_new_record(GC_OLECLIENT, 1, nullptr);
        ole_client_adopt(n, d);
    }
    void TearDown() override {
        if (n) {
            if (const gui_class_hook* h = gui_class_hook_of(GC_OLECLIENT); h && h->destroyed) h->destroyed(n);
            gui_drop_record(n);
        }
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
    IUnknown* site() { return reinterpret_cast<IUnknown*>(ocx_object_site(n)->slots[SI_CLIENT_SITE]); }
};

// A method of the client site by its slot, called as a control calls it.
template <class... A> HRESULT call(IUnknown* p, int slot, A... a) {
    using fn = HRESULT (*)(IUnknown*, A...);
    return reinterpret_cast<fn>((*reinterpret_cast<void***>(p))[slot])(p, a...);
}
constexpr int SAVE_OBJECT = 3, GET_MONIKER = 4, GET_CONTAINER = 5, SHOW_OBJECT = 6, ON_SHOW_WINDOW = 7,
              REQUEST_NEW_OBJECT_LAYOUT = 8;

TEST_F(ClientSite, NotificationsAreAcceptedAndNoMonikerIsOffered) {
    IUnknown* s = site();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(reinterpret_cast<com_iface*>(s)->name, "IOLECLIENTSITE");
    EXPECT_EQ(call(s, SAVE_OBJECT), S_OK);
    EXPECT_EQ(call(s, SHOW_OBJECT), S_OK);
    EXPECT_EQ(call(s, ON_SHOW_WINDOW, int32_t(1)), S_OK);
    EXPECT_EQ(call(s, ON_SHOW_WINDOW, int32_t(0)), S_OK);
    EXPECT_EQ(call(s, REQUEST_NEW_OBJECT_LAYOUT), S_OK);
    for (uint32_t which : {1u, 2u, 3u}) {
        void* moniker = reinterpret_cast<void*>(1);
        EXPECT_EQ(call(s, GET_MONIKER, uint32_t(1), which, &moniker), E_NOTIMPL);
        EXPECT_EQ(moniker, nullptr);
    }
    // its count is the site's: it never frees itself
    EXPECT_EQ(s->AddRef(), 1u);
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(call(s, SAVE_OBJECT), S_OK);
}

TEST_F(ClientSite, GetContainerAnswersWhatItsQueryAnswered) {
    site_interface_set* set = ocx_object_site(n);
    IUnknown* s = site();
    void* got = nullptr;
    ASSERT_EQ(call(s, GET_CONTAINER, &got), S_OK);
    EXPECT_EQ(got, set->slots[SI_CONTAINER]);
    reinterpret_cast<IUnknown*>(got)->Release();
    // a site that offers no container: no success with a null container
    com_iface* container = set->slots[SI_CONTAINER];
    set->slots[SI_CONTAINER] = nullptr;
    got = reinterpret_cast<void*>(1);
    EXPECT_EQ(call(s, GET_CONTAINER, &got), E_NOINTERFACE);
    EXPECT_EQ(got, nullptr);
    set->slots[SI_CONTAINER] = container;
    EXPECT_EQ(call(s, GET_CONTAINER, static_cast<void**>(nullptr)), E_POINTER);
    // a client site whose object has gone finds no container either
    com_iface* orphan = com_iface_new(reinterpret_cast<com_iface*>(s)->impl_table, "IOLECLIENTSITE", 0);
    ASSERT_NE(orphan, nullptr);
    got = reinterpret_cast<void*>(1);
    EXPECT_EQ(call(reinterpret_cast<IUnknown*>(orphan), GET_CONTAINER, &got), E_NOINTERFACE);
    EXPECT_EQ(got, nullptr);
    com_iface_free(orphan);
}

}  // namespace

}  // namespace com_client_site_test
