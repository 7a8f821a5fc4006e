// Site records of OLE objects: the site interfaces an OLEClient object gets,
// their shared QueryInterface (the list of answers, the in-place window it
// never gives, event interfaces answered by their sink or the site's
// dispatch), counts that never free, the object's interface table, and the
// lookups by object number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../../com/ocx_site.h"
#include "../../com/ole_client.h"
#include "../../platform/registry/registry.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "com_fixture_server.h"
#include "test_support.h"

void ole_client_adopt(int n, IDispatch* d);

namespace com_site_test {

namespace {

constexpr IID ole_iid(uint32_t first) { return IID{first, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}; }

struct ComSite : ::testing::Test {
    std::string dir;
    int n = 0;
    void SetUp() override {
        dir = test_support::make_temp_folder("com_site_test");
        registry_set_folder(dir.c_str());
        test_support::fresh_workspace();
        gui_table_check();
        ole_install();  // the class's hooks, so that an object can be destroyed
    }
    void TearDown() override {
        if (n) {
            // the object's own record goes as its destruction takes it
            if (const gui_class_hook* h = gui_class_hook_of(GC_OLECLIENT); h && h->destroyed) h->destroyed(n);
            gui_drop_record(n);
        }
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
    // an OLEClient object around the test server's scriptable object
    IDispatch* bind_fixture(const char16_t* clsid) {
        EXPECT_TRUE(com_fixture_server::register_class(clsid));
        CLSID c{};
        EXPECT_EQ(CLSIDFromString(clsid, &c), S_OK);
        IDispatch* d = nullptr;
        EXPECT_EQ(CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)),
                  S_OK);
        n = gui_new_record(GC_OLECLIENT, 1, nullptr);
        ole_client_adopt(n, d);
        return d;
    }
};

HRESULT ask(com_iface* p, const IID& iid, void** out) {
    return reinterpret_cast<IUnknown*>(p)->QueryInterface(iid, out);
}

TEST_F(ComSite, AnObjectHasItsSiteAndTheTableOfItsInterfaces) {
    IDispatch* d = bind_fixture(u"{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}");
    site_interface_set* s = ocx_object_site(n);
    ASSERT_NE(s, nullptr);
    const char* names[] = {"IUNKNOWN", "IOLECLIENTSITE", "IADVISESINK", "IOLEITEMCONTAINER", "IOLEINPLACESITE",
                           "IOLEINPLACEUIWINDOW", "IOLEINPLACEFRAME", "IDISPATCH", "IOLECONTROLSITE",
                           "ISIMPLEFRAMESITE", "IOLECONTAINER"};
    for (int i = 0; i <= SI_CONTAINER; i++) {
        ASSERT_NE(s->slots[i], nullptr);
        EXPECT_STREQ(s->slots[i]->name, names[i]);
        EXPECT_EQ(s->slots[i]->object_number, n);
        EXPECT_EQ(s->slots[i]->ref_count, 0);
    }
    EXPECT_EQ(s->slots[SI_CONTAINER + 1], nullptr);
    // the server offers IDispatch and nothing else the table asks for
    control_interface_table* t = ocx_site_record(n);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < CT_SLOTS; i++)
        EXPECT_EQ(t->slots[i] != nullptr, i == CT_UNKNOWN || i == CT_DISPATCH) << i;
    EXPECT_EQ(ocx_dispatch_record(n), d);
    EXPECT_EQ(ocx_dispatch_record(0), nullptr);
    EXPECT_EQ(ocx_misc_status(n), 0u);
    // tests of a control's status answer their defaults for other classes
    EXPECT_FALSE(ocx_acts_like_label(n));
    EXPECT_TRUE(ocx_takes_focus(n));
    EXPECT_TRUE(ocx_visible_at_run_time(n));
    EXPECT_EQ(ocx_object_site(1), nullptr);
    EXPECT_EQ(ocx_event_list(1), nullptr);
}

TEST_F(ComSite, SiteQueryInterfaceAnswersByInterfaceAndNeverFrees) {
    bind_fixture(u"{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}");
    site_interface_set* s = ocx_object_site(n);
    const struct {
        IID iid;
        int slot;
    } answers[] = {
        {IID_IUnknown, SI_UNKNOWN},          {ole_iid(0x118), SI_CLIENT_SITE},  {ole_iid(0x10F), SI_ADVISE_SINK},
        {ole_iid(0x11C), SI_ITEM_CONTAINER}, {ole_iid(0x119), SI_INPLACE_SITE}, {ole_iid(0x116), SI_INPLACE_FRAME},
        {IID_IDispatch, SI_DISPATCH},        {ole_iid(0x11B), SI_CONTAINER},
        {{0xB196B289, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}}, SI_CONTROL_SITE},
        {{0x742B0E01, 0x14E6, 0x101B, {0x91, 0x4E, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}}, SI_SIMPLE_FRAME_SITE},
    };
    for (const auto& a : answers) {
        // asked of any of the objects, the answer is the same
        for (com_iface* from : {s->slots[SI_UNKNOWN], s->slots[SI_INPLACE_SITE]}) {
            void* out = nullptr;
            ASSERT_EQ(ask(from, a.iid, &out), S_OK) << a.slot;
            EXPECT_EQ(out, s->slots[a.slot]);
            reinterpret_cast<IUnknown*>(out)->Release();
        }
    }
    // the in-place window is never given out, nor is an unknown interface
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(ask(s->slots[SI_CLIENT_SITE], ole_iid(0x115), &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    const IID events = {0x6D1E2F7E, 0x3A41, 0x4C5B, {0x9E, 0x7D, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
    EXPECT_EQ(ask(s->slots[SI_CLIENT_SITE], events, &out), E_NOINTERFACE);
    // an event interface the object connected to: the site's dispatch until
    // a sink is made, then the sink
    event_connection** list = ocx_event_list(n);
    ASSERT_NE(list, nullptr);
    auto* e = static_cast<event_connection*>(calloc(1, sizeof(event_connection)));
    e->iid = events;
    *list = e;
    ASSERT_EQ(ask(s->slots[SI_CLIENT_SITE], events, &out), S_OK);
    EXPECT_EQ(out, s->slots[SI_DISPATCH]);
    reinterpret_cast<IUnknown*>(out)->Release();
    e->sink = s->slots[SI_ADVISE_SINK];
    ASSERT_EQ(ask(s->slots[SI_CLIENT_SITE], events, &out), S_OK);
    EXPECT_EQ(out, s->slots[SI_ADVISE_SINK]);
    reinterpret_cast<IUnknown*>(out)->Release();

    // counts go up and down, stop at 0, and free nothing
    auto* u = reinterpret_cast<IUnknown*>(s->slots[SI_CLIENT_SITE]);
    EXPECT_EQ(u->AddRef(), 1u);
    EXPECT_EQ(u->Release(), 0u);
    EXPECT_EQ(u->Release(), 0u);
    EXPECT_EQ(ask(s->slots[SI_CLIENT_SITE], IID_IUnknown, &out), S_OK);
    reinterpret_cast<IUnknown*>(out)->Release();
    // a method the in-place site does not serve answers that it is not built
    using method = HRESULT (*)(IUnknown*, int32_t);
    auto* in_place = reinterpret_cast<IUnknown*>(s->slots[SI_INPLACE_SITE]);
    EXPECT_EQ(reinterpret_cast<method>((*reinterpret_cast<void***>(in_place))[4])(in_place, 0), E_NOTIMPL);
}

TEST_F(ComSite, AnObjectOfNoOptionalInterfacesHasOnlyItsIUnknown) {
    bind_fixture(u"{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}");
    const CLSID total = {0x6D1E2F70, 0x3A41, 0x4C5B, {0x9E, 0x7D, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
    ASSERT_TRUE(com_fixture_server::register_class(u"{6D1E2F70-3A41-4C5B-9E7D-0123456789AB}"));
    IUnknown* u = nullptr;
    ASSERT_EQ(CoCreateInstance(total, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&u)), S_OK);
    control_interface_table* t = control_interface_table_new(u);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < CT_SLOTS; i++) EXPECT_EQ(t->slots[i] != nullptr, i == CT_UNKNOWN) << i;
    // the table's release skips what is missing and drops its one count
    control_interface_table_release(t);
    EXPECT_EQ(u->Release(), 0u);
}

}  // namespace

}  // namespace com_site_test
