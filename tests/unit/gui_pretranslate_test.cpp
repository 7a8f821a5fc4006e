// The pump's pre-translation: a hosted control's in-place object is offered
// keys first (its S_OK takes them); Ctrl+F6 and Ctrl+F4 on a control of an
// MDI frame go to the frame's MDIClient, which activates the next child or
// closes the active one.
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
#include "../../appmain/app_main.h"
#include "../../com/ocx_site.h"
#include "../../gui/geometry.h"
#include "../../gui/gui_model.h"
#include "../../gui/message_pretranslate.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_pretranslate_test {

using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;

namespace {

// An in-place active object in its slot order; it takes the keys it is told to.
struct inplace_active : IUnknown {
    // The default S_FALSE leaves a key untranslated; a test sets S_OK to have the object take it.
    HRESULT answer = S_FALSE;
    // One entry for each offer, whatever the answer, so the size tells an offer that was refused
    // from one that was not made.
    std::vector<unsigned> offered;
    HRESULT QueryInterface(const IID&, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    // The counts are fixed numbers because the object is a local of the test: no Release may
    // delete it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // These three follow IUnknown's three methods, so they fall in slots 3, 4 and 5, where
    // IOleInPlaceActiveObject has them. Moving one would send a call for TranslateAccelerator to
    // another method.
    virtual HRESULT GetWindow(HWND*) { return E_NOTIMPL; }
    virtual HRESULT ContextSensitiveHelp(int) { return E_NOTIMPL; }
    virtual HRESULT TranslateAccelerator(const MSG* m) {
        offered.push_back(m->message);
        return answer;
    }
};

struct GuiPretranslate : window_test_support::gui_test {
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        form = pixel_object(GC_FORM, 1, 0, 0, 200, 300);
    }
    void TearDown() override { gui_windows_reset(); }
    // The pump after the injection lets the key state settle before a translator is asked about
    // it.
    void hold_ctrl(bool down, bool shift = false) {
        platform_inject_key(VK_CONTROL, down);
        if (shift) platform_inject_key(VK_SHIFT, down);
        pump();
    }
};

// The message is handed straight to the translators and not posted, so fields other than these
// three stay zero.
MSG key(HWND w, unsigned vk, unsigned msg = WM_KEYDOWN) {
    MSG m{};
    m.hwnd = w;
    m.message = msg;
    m.wParam = vk;
    return m;
}

}  // namespace

TEST_F(GuiPretranslate, AHostedControlsInPlaceObjectTakesTheKeysItTranslates) {
    int group = pixel_object(GC_GROUP, form, 0, 0, 100, 100);
    int host = pixel_object(GC_GROUP, group, 10, 10, 50, 50);
    // the host stands for an OCXControl: its class word says so
    gui_head(host)[H_CLASS] = GC_OCXCONTROL;
    inplace_active active;
    // Both blocks are zeroed, so every slot except the one filled below is null.
    auto* site = static_cast<ocx_site*>(calloc(1, sizeof(ocx_site)));
    site->control = static_cast<control_interface_table*>(calloc(1, sizeof(control_interface_table)));
    site->control->slots[CT_INPLACE_ACTIVE] = &active;
    ocx_site_attach(host, site);
    // a window of no object inside the control is passed over
    HWND inner = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 5, 5, window(host), 0, 0, nullptr);
    // The STATIC has no object of its own, so the control is found by going up from it to its
    // parent, the host's window.
    MSG m = key(inner, 'A');
    EXPECT_EQ(ocx_translate_accel(&m), 0) << "S_FALSE: not translated";
    active.answer = S_OK;
    EXPECT_EQ(ocx_translate_accel(&m), 1);
    // Both calls count: the object was offered the key the first time too, when it answered
    // S_FALSE.
    EXPECT_EQ(active.offered.size(), 2u);
    // a window of another object decides against it
    m.hwnd = window(group);
    EXPECT_EQ(ocx_translate_accel(&m), 0);
    EXPECT_EQ(active.offered.size(), 2u);
    // The slot is emptied before the site is detached, so nothing that goes through the site can
    // reach the local object. The class word goes back last, as the record was made as a Group.
    site->control->slots[CT_INPLACE_ACTIVE] = nullptr;
    ocx_site_attach(host, nullptr);
    gui_head(host)[H_CLASS] = GC_GROUP;
}

TEST_F(GuiPretranslate, AfterTheProgramsStartUpThePumpOffersKeysToAHostedControl) {
    int host = pixel_object(GC_GROUP, form, 10, 10, 50, 50);
    gui_head(host)[H_CLASS] = GC_OCXCONTROL;
    inplace_active active;
    active.answer = S_OK;
    auto* site = static_cast<ocx_site*>(calloc(1, sizeof(ocx_site)));
    site->control = static_cast<control_interface_table*>(calloc(1, sizeof(control_interface_table)));
    site->control->slots[CT_INPLACE_ACTIVE] = &active;
    ocx_site_attach(host, site);
    // The hook is global to the process, so the test keeps the former value and puts it back at
    // the end.
    bool (*saved)(const MSG*) = message_pretranslate;
    // With both hooks null beforehand, a working one after the next call can only have come from
    // install_process_services.
    message_pretranslate = nullptr;
    hosted_control_accelerator_hook = nullptr;
    install_process_services();
    MSG m = key(window(host), 'A');
    // The pointer is tested first, so a hook that was not installed fails the expectation instead
    // of crashing the run.
    EXPECT_TRUE(message_pretranslate && message_pretranslate(&m));
    EXPECT_EQ(active.offered.size(), 1u);
    message_pretranslate = saved;
    site->control->slots[CT_INPLACE_ACTIVE] = nullptr;
    ocx_site_attach(host, nullptr);
    gui_head(host)[H_CLASS] = GC_GROUP;
}

TEST_F(GuiPretranslate, CtrlF6AndCtrlF4OnAnMdiFrameReachItsClient) {
    int m = gui_new_record(CC_MDICLIENT, form, nullptr);
    gui_window_make(m);
    int first = pixel_object(GC_SUBFORM, m, 0, 0, 50, 50);
    int second = pixel_object(GC_SUBFORM, m, 10, 10, 50, 50);
    // The Button is a sibling of the MDIClient: a key on it has to be led through the form they
    // share to reach the client.
    int button = pixel_object(GC_BUTTON, form, 150, 10, 20, 60);
    HWND client = window(m);
    // A known start: with the second of two children active, the next one is the first.
    SendMessageW(client, WM_MDIACTIVATE, WPARAM(window(second)), 0);
    ASSERT_EQ(HWND(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)), window(second));
    // The function keys have consecutive codes, so VK_F1 + 3 is F4 and VK_F1 + 5 is F6.
    constexpr unsigned F4 = VK_F1 + 3, F6 = VK_F1 + 5;
    MSG plain = key(window(button), F6);
    EXPECT_EQ(mdi_translate_accel(&plain), 0) << "without Ctrl";
    hold_ctrl(true);
    MSG up = key(window(button), F6, WM_CHAR);
    EXPECT_EQ(mdi_translate_accel(&up), 0) << "only key messages";
    // This is the message that was refused above. A MSG carries no Ctrl state, so the different
    // answer comes from the key now held.
    EXPECT_EQ(mdi_translate_accel(&plain), 1);
    EXPECT_EQ(HWND(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)), window(first)) << "the next child";
    // a child's own control: its parent holds no MDIClient
    int inside = pixel_object(GC_BUTTON, first, 0, 0, 10, 10);
    MSG deep = key(window(inside), F6);
    EXPECT_EQ(mdi_translate_accel(&deep), 0);
    MSG close = key(window(button), F4);
    EXPECT_EQ(mdi_translate_accel(&close), 1);
    // The queue is run before the check, so that a close that was posted has been carried out.
    pump();
    EXPECT_EQ(HWND(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)), window(second)) << "the active child closed";
    // The injected key state would outlast this test, so Ctrl is let go.
    hold_ctrl(false);
    (void)second;
}

TEST(GuiPretranslateInstall, ThePumpAsksFirst) {
    bool (*saved)(const MSG*) = message_pretranslate;
    message_pretranslate = nullptr;
    message_pretranslate_install();
    EXPECT_NE(message_pretranslate, nullptr);
    // A message without a window or a key has nothing to offer, and the hook must answer false for
    // it.
    MSG none{};
    EXPECT_FALSE(message_pretranslate(&none));
    message_pretranslate = saved;
}

}  // namespace gui_pretranslate_test
