// The control site offered to hosted controls: HIMETRIC and container
// coordinates turned by the screen's resolution, keys offered to the form,
// and the methods the container does not serve.
#include <gtest/gtest.h>

#include "../../com/control_site.h"
#include "../../com/ocx_site.h"
#include "../../gui/gui_model.h"
#include "test_support.h"
#include "window_test_support.h"

namespace com_control_site_test {

namespace {

// The function type is built from the argument types exactly as passed, and nothing converts them
// to the method's real parameters. That is why the callers write 0u for an unsigned parameter and
// pass addresses of the right structures.
template <class... A> HRESULT call(com_iface* p, int slot, A... a) {
    using fn = HRESULT (*)(com_iface*, A...);
    return reinterpret_cast<fn>(p->public_table[slot])(p, a...);
}

// Gives each test a button on a form and the button's set of site interfaces. site is borrowed
// from the set, so TearDown frees the set alone, and does so before the windows go.
struct ComControlSite : window_test_support::gui_test {
    site_interface_set* set = nullptr;
    com_iface* site = nullptr;
    int control = 0;
    void SetUp() override {
        gui_test::SetUp();
        int form = window_test_support::pixel_object(GC_FORM, 1, 0, 0, 100, 200);
        control = window_test_support::pixel_object(GC_BUTTON, form, 10, 10, 20, 50);
        set = site_interface_set_new(control);
        ASSERT_NE(set, nullptr);
        site = set->slots[SI_CONTROL_SITE];
        ASSERT_NE(site, nullptr);
    }
    void TearDown() override {
        site_interface_set_free(set);
        gui_windows_reset();
    }
};

}  // namespace

TEST_F(ComControlSite, CoordinatesTurnByTheScreenResolutionAndLoseTheirFractions) {
    HDC screen = GetDC(0);
    // The expected values are worked out from the real resolution, so the test holds on any
    // screen.
    int lx = GetDeviceCaps(screen, LOGPIXELSX), ly = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(0, screen);
    // An inch is 2540 HIMETRIC. At 96 dots, 2540 and 1270 become 96 and 48, a half dot rounding
    // up. Back again, 96.75 is first cut to 96 and gives 2540, and 192 gives 5080. With no flags
    // nothing is converted, but container values still lose their fractions toward zero: 3.9 to 3
    // and -2.5 to -2.
    struct {
        uint32_t flags;
        POINTL_ himetric;
        POINTF_ container;
        POINTL_ himetric_after;
        POINTF_ container_after;
    } cases[] = {
        {XFORMCOORDS_HIMETRICTOCONTAINER | XFORMCOORDS_POSITION, {2540, 1270}, {7.5f, 0}, {2540, 1270},
         {float(lx), float((ly + 1) / 2)}},
        {XFORMCOORDS_CONTAINERTOHIMETRIC | XFORMCOORDS_SIZE, {0, 0}, {float(lx) + 0.75f, float(ly) * 2}, {2540, 5080},
         {float(lx), float(ly) * 2}},
        {0, {11, 12}, {3.9f, -2.5f}, {11, 12}, {3, -2}},
    };
    for (const auto& c : cases) {
        // Both points are passed by address and may be written, so copies are used and all four
        // numbers are compared, the source side too.
        POINTL_ h = c.himetric;
        POINTF_ f = c.container;
        ASSERT_EQ(call(site, CS_TRANSFORM_COORDS, &h, &f, c.flags), S_OK);
        EXPECT_EQ(h.x, c.himetric_after.x) << c.flags;
        EXPECT_EQ(h.y, c.himetric_after.y) << c.flags;
        EXPECT_EQ(f.x, c.container_after.x) << c.flags;
        EXPECT_EQ(f.y, c.container_after.y) << c.flags;
    }
}

TEST_F(ComControlSite, OnlyKeyDownsAreOfferedToTheForm) {
    MSG m{};
    m.hwnd = window_test_support::window(control);
    m.message = WM_CHAR;
    m.wParam = 'a';
    // S_FALSE says the key was not used and stays with the control. The same MSG serves all three
    // calls; only message and wParam change.
    EXPECT_EQ(call(site, CS_TRANSLATE_ACCELERATOR, &m, 0u), S_FALSE);
    // Escape is the form's: its Cancel button's, even when it has none
    m.message = WM_KEYDOWN;
    m.wParam = VK_ESCAPE;
    EXPECT_EQ(call(site, CS_TRANSLATE_ACCELERATOR, &m, 0u), S_OK);
    m.wParam = 'Q';   // no mnemonic, no accelerator
    EXPECT_EQ(call(site, CS_TRANSLATE_ACCELERATOR, &m, 0u), S_FALSE);
}

TEST_F(ComControlSite, TheOtherMethodsAnswerAsTheContainerServesThem) {
    EXPECT_STREQ(site->name, "IOLECONTROLSITE");
    // The site carries the number of the object it was made for, which leads from the interface
    // back to the button.
    EXPECT_EQ(site->object_number, control);
    EXPECT_EQ(call(site, CS_ON_CONTROL_INFO_CHANGED), S_OK) << "no control to ask: nothing changes";
    EXPECT_EQ(call(site, CS_LOCK_IN_PLACE_ACTIVE, 1), E_NOTIMPL);
    void* out = nullptr;
    EXPECT_EQ(call(site, CS_GET_EXTENDED_CONTROL, &out), E_NOTIMPL);
    EXPECT_EQ(call(site, CS_ON_FOCUS, 1), S_OK);
    EXPECT_EQ(call(site, CS_SHOW_PROPERTY_FRAME), E_NOTIMPL);
}

}  // namespace com_control_site_test
