// The control site's IUnknown enumerator: the hosted controls among an
// object's children, handed out in order, skipped, reset and cloned.
#include <gtest/gtest.h>
#include <cstdlib>

#include "../../com/ocx_site.h"
#include "../../com/site_enum_unknown.h"
#include "../../gui/gui_model.h"
#include "test_support.h"
#include "window_test_support.h"

namespace com_site_enum_unknown_test {

namespace {

// A control's IUnknown that counts its references.
struct counted_unknown : IUnknown {
    int refs = 1;
    HRESULT QueryInterface(const IID&, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
};

template <class... A> HRESULT call(com_iface* p, int slot, A... a) {
    using fn = HRESULT (*)(com_iface*, A...);
    return reinterpret_cast<fn>(p->impl_table[slot])(p, a...);
}

// Release is entry 2, with its own type.
ULONG release(com_iface* p) { return reinterpret_cast<ULONG (*)(com_iface*)>(p->impl_table[2])(p); }

struct SiteEnumUnknown : window_test_support::gui_test {
    counted_unknown first, second;
    int form = 0, hosted[2] = {};
    enum_unknown_object* e = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        form = window_test_support::pixel_object(GC_FORM, 1, 0, 0, 100, 200);
        // a child that hosts nothing comes between the two that do
        hosted[0] = window_test_support::pixel_object(GC_BUTTON, form, 0, 0, 10, 10);
        window_test_support::pixel_object(GC_BUTTON, form, 20, 0, 10, 10);
        hosted[1] = window_test_support::pixel_object(GC_BUTTON, form, 40, 0, 10, 10);
        counted_unknown* u[2] = {&first, &second};
        for (int i = 0; i < 2; i++) {
            auto* s = static_cast<ocx_site*>(calloc(1, sizeof(ocx_site)));
            s->control = control_interface_table_new(u[i]);
            ocx_site_attach(hosted[i], s);
        }
        e = ienumunknown_new(form);
        ASSERT_NE(e, nullptr);
        e->head.ref_count = 1;
    }
    void TearDown() override {
        if (e) release(&e->head);
        for (int n : hosted) ocx_site_destroy(n);
        gui_windows_reset();
    }
};

}  // namespace

TEST_F(SiteEnumUnknown, NextHandsOutEachHostedControlOnceThenNone) {
    EXPECT_STREQ(e->head.name, "IENUMUNKNOWN");
    IUnknown* got[3] = {};
    ULONG fetched = 9;
    EXPECT_EQ(call(&e->head, EU_NEXT, ULONG(1), got, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0], &first);
    // more asked than are left: what there is, and S_FALSE
    EXPECT_EQ(call(&e->head, EU_NEXT, ULONG(3), got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0], &second);
    EXPECT_EQ(call(&e->head, EU_NEXT, ULONG(1), got, static_cast<ULONG*>(nullptr)), S_FALSE);
    // each one handed out carries a reference of its own
    EXPECT_EQ(first.refs, 3);
    EXPECT_EQ(second.refs, 3);
    first.Release();
    second.Release();
    EXPECT_EQ(call(&e->head, EU_RESET), S_OK);
    EXPECT_EQ(call(&e->head, EU_NEXT, ULONG(2), got, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[0], &first);
    EXPECT_EQ(got[1], &second);
    first.Release();
    second.Release();
}

TEST_F(SiteEnumUnknown, SkipAndCloneKeepThePosition) {
    EXPECT_EQ(call(&e->head, EU_SKIP, ULONG(1)), S_OK);
    void* copy = nullptr;
    ASSERT_EQ(call(&e->head, EU_CLONE, &copy), S_OK);
    auto* c = static_cast<enum_unknown_object*>(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->head.ref_count, 1);
    IUnknown* got[1] = {};
    ULONG fetched = 0;
    EXPECT_EQ(call(&c->head, EU_NEXT, ULONG(1), got, &fetched), S_OK);
    EXPECT_EQ(got[0], &second);
    second.Release();
    // the clone moved on alone; skipping past the end says so
    EXPECT_EQ(call(&e->head, EU_SKIP, ULONG(5)), S_FALSE);
    EXPECT_EQ(release(&c->head), 0u);   // its last reference frees it
    EXPECT_EQ(call(&e->head, EU_CLONE, static_cast<void**>(nullptr)), E_POINTER);
}

}  // namespace com_site_enum_unknown_test
