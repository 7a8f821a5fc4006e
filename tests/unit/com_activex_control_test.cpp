// An exported control towards a fake container: the site's interfaces
// held and let go, the verbs, activation once, extents and their aspect
// check, the IOleObject's advise sink, IOleControl and the in-place objects.
#include <gtest/gtest.h>
#include "../../com/axc_ambient_cache.h"

#include "../../com/axc_control.h"
#include "../../com/axc_objects.h"
#include "../../com/ole_server.h"
#include "../../com/server_events.h"
#include "../../com/server_objects.h"
#include "com_activex_fakes.h"
#include "../../gui/gui_fonts.h"
#include "../../platform/com/ole_font.h"
#include "test_support.h"
#include "window_test_support.h"

namespace com_activex_control_test {

using namespace activex_fakes;

namespace {

// Drives an exported control through its raw interface slots and compares the calls logged by a
// fake container with the strings expected. The fixture builds a form and a control and gives the
// control its server part; entry picks one of its interface objects and call invokes a method by
// slot number. The numbers here are those slots, counted from 3 because IUnknown fills 0 to 2.
// Tests about activation mark the control live, hand it a site and clear the log before the step
// under test, so the order live, site, clear, verb matters. A reference count of 0 in the fake
// shows that the control gave back what it took.
enum {
    OO_SET_CLIENT_SITE = 3, OO_GET_CLIENT_SITE = 4, OO_SET_HOST_NAMES = 5, OO_CLOSE = 6, OO_DO_VERB = 11,
    OO_GET_USER_CLASS_ID = 15, OO_SET_EXTENT = 17, OO_GET_EXTENT = 18, OO_ADVISE = 19, OO_UNADVISE = 20,
    OO_GET_MISC_STATUS = 22,
    OC_GET_CONTROL_INFO = 3, OC_ON_MNEMONIC = 4, OC_ON_AMBIENT_CHANGE = 5, OC_FREEZE_EVENTS = 6,
    IPO_INPLACE_DEACTIVATE = 5, IPO_UI_DEACTIVATE = 6, IPO_SET_OBJECT_RECTS = 7,
    CI_GET_GUID = 4,
};

// The container is a member, so it outlives the control's use of it: TearDown lets go of the
// interfaces before gtest destroys the fixture.
struct ActiveXControl : window_test_support::gui_test {
    int form = 0, n = 0;
    fake_container c;
    void SetUp() override {
        gui_test::SetUp();
        ole_server_install();
        server_events_install();
        activex_install();
        form = window_test_support::pixel_object(GC_FORM, 1, 0, 0, 200, 300);
        // The extent test reads this control as 50 wide and 40 high, so the helper takes the
        // height before the width.
        n = window_test_support::pixel_object(GC_ACTIVEXCONTROL, form, 10, 10, 40, 50);
        // The name must be stored before the server part is created. A control without one gets 0
        // from activex_create_server_part and has no server, and entry would then go through a
        // null pointer.
        gui_other_store(n, 9, wide_string_array(u"Gauge"));
        ASSERT_EQ(activex_create_server_part(n), 1);
        // Comes after the server part exists, since the interface objects that entry returns hang
        // on that part.
        activex_add_interfaces(n);
    }
    void TearDown() override {
        // The teardown runs from the inside out: interfaces, control, server part, then the form's
        // record and the windows. The form goes last because the control was created inside it.
        activex_interfaces_let_go(n);
        activex_destroy(n);
        server_destroy(n);
        gui_drop_record(form);
        gui_windows_reset();
    }
    void* entry(int e) { return server_of_object(n)->own[e]; }
    // A live instance, as a container's CreateInstance makes one.
    void live() { ole_server_mark_instance(n); }
    // Message and site are passed as null and the index as 0, so a verb is judged by the site set
    // earlier through SetClientSite. The casts on the nulls matter because call builds the
    // function type from its argument types.
    HRESULT verb(int32_t v, const RECT* r = nullptr) {
        return call(entry(SV_OLE_OBJECT), OO_DO_VERB, v, (const MSG*)nullptr, (IUnknown*)nullptr, 0,
                    HWND(gui_window_handle(form)), r);
    }
};

}  // namespace

// Checks that a verb with nothing to change stays silent.
TEST_F(ActiveXControl, VerbsPropertiesAndHideOnAHiddenControlCallNothing) {
    live();
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, c.site()), S_OK);
    c.calls.clear();
    ShowWindow(window_test_support::window(n), SW_HIDE);
    // This first hide really changes the visibility and is reported, which proves that the
    // notification path works. Without it the empty log further down could also mean that no site
    // was connected.
    EXPECT_EQ(c.joined(), "site.OnShowWindow");
    c.calls.clear();
    EXPECT_EQ(verb(OLEIVERB_PROPERTIES), S_OK);
    EXPECT_EQ(verb(OLEIVERB_HIDE), S_OK);
    // The window is already hidden, so the hide verb makes no second OnShowWindow, and with
    // neither active flag set there is nothing to deactivate.
    EXPECT_EQ(c.joined(), "");
    EXPECT_EQ(activex_flags(n) & (SERVER_INPLACE_ACTIVE | SERVER_UI_ACTIVE), 0u);
}

TEST_F(ActiveXControl, ThePrimaryVerbActivatesOnceAndHideUndoesIt) {
    live();
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, c.site()), S_OK);
    c.calls.clear();
    EXPECT_EQ(verb(OLEIVERB_PRIMARY), S_OK);
    // The whole order is pinned. The frame and document come from GetWindowContext, so it has to
    // precede both SetActiveObject calls, and the in-place notice comes before the UI one.
    EXPECT_EQ(c.joined(),
              "site.ShowObject inplace.GetWindowContext document.SetActiveObject frame.SetActiveObject "
              "frame.SetBorderSpace inplace.CanInPlaceActivate inplace.OnInPlaceActivate inplace.OnUIActivate");
    EXPECT_EQ(activex_flags(n) & (SERVER_INPLACE_ACTIVE | SERVER_UI_ACTIVE), SERVER_INPLACE_ACTIVE | SERVER_UI_ACTIVE);
    EXPECT_TRUE(IsWindowVisible(window_test_support::window(n)));
    // activated twice: the frame hears of it again, the site does not
    c.calls.clear();
    EXPECT_EQ(verb(OLEIVERB_INPLACEACTIVATE), S_OK);
    // GetWindowContext is missing this time because the frame and document are still held from the
    // first activation, and the three activation notices are missing because both flags are
    // already set.
    EXPECT_EQ(c.joined(), "site.ShowObject document.SetActiveObject frame.SetActiveObject frame.SetBorderSpace");
    c.calls.clear();
    EXPECT_EQ(verb(OLEIVERB_HIDE), S_OK);
    // Deactivation mirrors activation: the UI state ends before the in-place state. The visibility
    // notice comes ahead of both.
    EXPECT_EQ(c.joined(), "site.OnShowWindow inplace.OnUIDeactivate inplace.OnInPlaceDeactivate");
    EXPECT_EQ(activex_flags(n) & (SERVER_INPLACE_ACTIVE | SERVER_UI_ACTIVE), 0u);
    EXPECT_FALSE(IsWindowVisible(window_test_support::window(n)));
}

// NO_POSITION in the left edge marks the whole rectangle as absent, so the 5 by 5 size in it must
// not be applied either.
TEST_F(ActiveXControl, ARectangleWithNoLeftEdgeLeavesTheWindowWhereItIs) {
    HWND w = window_test_support::window(n);
    RECT before{};
    GetWindowRect(w, &before);
    RECT none{NO_POSITION, 0, 5, 5};
    EXPECT_EQ(verb(OLEIVERB_PRIMARY, &none), S_OK);
    RECT after{};
    GetWindowRect(w, &after);
    // RECT is four integers of equal size without padding, so comparing the bytes compares the
    // position and the size in one step.
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
    RECT moved{20, 30, 70, 90};
    EXPECT_EQ(verb(OLEIVERB_SHOW, &moved), S_OK);
    GetWindowRect(w, &after);
    // The rectangle holds edges, not sizes: 70 - 20 gives the width 50 and 90 - 30 the height 60.
    // The height is what differs from the 40 the control was made with.
    EXPECT_EQ(after.right - after.left, 50);
    EXPECT_EQ(after.bottom - after.top, 60);
}

TEST_F(ActiveXControl, ASiteThatAnswersNothingLeavesOnlyItselfAndEveryCallIsSkipped) {
    live();
    // Must be set before the site is handed over, because the control asks for the other
    // interfaces at that moment and keeps the outcome in its slots.
    c.answers = false;
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, c.site()), S_OK);
    IUnknown** site = activex_site_record(n);
    // Of the twelve slots the first two are filled even by a site that knows nothing but IUnknown;
    // the other ten must be null so that later calls can be skipped.
    for (int i = 0; i < 12; i++) EXPECT_EQ(site[i] != nullptr, i == 0 || i == 1) << i;
    c.calls.clear();
    EXPECT_EQ(verb(OLEIVERB_PRIMARY), S_OK);
    // ShowObject goes through the client site pointer as it was given, so it still arrives. What
    // needs the in-place site, the frame or the document has no pointer to go through.
    EXPECT_EQ(c.joined(), "site.ShowObject");
    // the flags follow the request whatever the site answered
    EXPECT_EQ(activex_flags(n) & SERVER_INPLACE_ACTIVE, SERVER_INPLACE_ACTIVE);
    IUnknown* got = nullptr;
    EXPECT_EQ(call(entry(SV_OLE_OBJECT), OO_GET_CLIENT_SITE, &got), S_OK);
    EXPECT_EQ(got, c.site());
    // GetClientSite hands out a reference that belongs to the caller. Without this Release the
    // count would stay at 1 after Close and the check for 0 would fail.
    got->Release();
    // Close lets go of every interface held
    EXPECT_EQ(call(entry(SV_OLE_OBJECT), OO_CLOSE, 0u), S_OK);
    EXPECT_EQ(c.refs, 0);
    EXPECT_EQ(window_test_support::window(n), HWND(0));
}

TEST_F(ActiveXControl, TheFullSiteIsHeldSlotBySlotAndLetGoOnClose) {
    live();
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, c.site()), S_OK);
    IUnknown** site = activex_site_record(n);
    EXPECT_EQ(site[1], c.site());
    // These slots hold interface pointers obtained by QueryInterface, so each equals the address
    // of the matching facet in the fake, not the address of the site itself.
    EXPECT_EQ(site[4], reinterpret_cast<IUnknown*>(&c.inplace));
    EXPECT_EQ(site[8], reinterpret_cast<IUnknown*>(&c.control));
    EXPECT_EQ(site[9], nullptr);
    EXPECT_EQ(verb(OLEIVERB_PRIMARY), S_OK);
    // The frame slot is checked only after the verb, since the frame is delivered by
    // GetWindowContext during activation and not by SetClientSite.
    EXPECT_EQ(site[6], reinterpret_cast<IUnknown*>(&c.frame));
    EXPECT_GT(c.refs, 0);
    EXPECT_EQ(call(entry(SV_OLE_OBJECT), OO_CLOSE, 0u), S_OK);
    EXPECT_EQ(c.refs, 0);
    // a site given again is asked again
    c.calls.clear();
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, c.site()), S_OK);
    // QueryInterface is not logged by the fake, so GetContainer is the one visible trace of the
    // new round of questions. The fake has no container to give here and the call still succeeds.
    EXPECT_EQ(c.joined(), "site.GetContainer");
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, (IUnknown*)nullptr), S_OK);
    EXPECT_EQ(c.refs, 0);
}

TEST_F(ActiveXControl, ExtentsOfTheFourAspectsOnlyAndSetExtentOnlyOnceSetUp) {
    SIZEL_ got{};
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_GET_EXTENT, 1u, &got), S_OK);
    // Extents travel in HIMETRIC units while windows are measured in pixels. The second argument
    // picks the axis, true for the vertical one, so expected values go through the same conversion
    // as the control's own.
    EXPECT_EQ(got.cx, activex_pixels_to_himetric(50, false));
    EXPECT_EQ(got.cy, activex_pixels_to_himetric(40, true));
    // another aspect touches nothing
    for (uint32_t aspect : {0u, 3u, 16u}) {
        // The odd start values show whether a refused call wrote to the output. Aspect 3 is
        // refused although it is 1 and 2 combined: exactly one of the aspects 1, 2, 4 and 8 has to
        // be named.
        SIZEL_ untouched{7, 9};
        EXPECT_EQ(call(entry(SV_OLE_OBJECT), OO_GET_EXTENT, aspect, &untouched), DV_E_DVASPECT) << aspect;
        EXPECT_EQ(untouched.cx, 7);
        EXPECT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_EXTENT, aspect, &untouched), DV_E_DVASPECT) << aspect;
    }
    SIZEL_ icon{1000, 2000};
    EXPECT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_EXTENT, 4u, &icon), S_OK);
    EXPECT_EQ(call(entry(SV_OLE_OBJECT), OO_GET_EXTENT, 4u, &got), S_OK);
    // The icon extent comes back unchanged in HIMETRIC, without a trip through pixels that could
    // round it.
    EXPECT_EQ(got.cx, 1000);
    EXPECT_EQ(got.cy, 2000);
    // the content extent sizes the window
    SIZEL_ content{activex_pixels_to_himetric(80, false), activex_pixels_to_himetric(30, true)};
    EXPECT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_EXTENT, 1u, &content), S_OK);
    RECT r{};
    GetWindowRect(window_test_support::window(n), &r);
    // 80 by 30 pixels were converted to HIMETRIC for the call and have to come back as exactly 80
    // by 30, so the two conversions must round in a way that cancels out.
    EXPECT_EQ(r.right - r.left, 80);
    EXPECT_EQ(r.bottom - r.top, 30);
    // and a size the window is given becomes the content extent
    MoveWindow(window_test_support::window(n), 10, 10, 70, 25, 1);
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_GET_EXTENT, 1u, &got), S_OK);
    EXPECT_EQ(got.cx, activex_pixels_to_himetric(70, false));
    EXPECT_EQ(got.cy, activex_pixels_to_himetric(25, true));
    // before set-up: nothing stored, E_FAIL, but the view is told
    IUnknown* sink = c.advise_sink();
    // Slot 7 of the view object is SetAdvise, called with the content aspect, no flags and the
    // sink. The same slot with a null sink ends the connection below.
    ASSERT_EQ(call(entry(SV_VIEW_OBJECT), 7, 1u, 0u, sink), S_OK);
    // Puts the record back into the state before set-up by hand, as the fixture has already
    // completed it.
    activex_record_of(n)->server_made = false;
    c.calls.clear();
    SIZEL_ other{5, 5};
    EXPECT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_EXTENT, 4u, &other), E_FAIL);
    EXPECT_EQ(call(entry(SV_OLE_OBJECT), OO_GET_EXTENT, 4u, &got), S_OK);
    EXPECT_EQ(got.cx, 1000);
    // The fake writes this plain name only for aspect 1 with index -1. So the view hears of a
    // content change although the refused call named aspect 4.
    EXPECT_EQ(c.joined(), "sink.OnViewChange");
    ASSERT_EQ(call(entry(SV_VIEW_OBJECT), 7, 0u, 0u, (IUnknown*)nullptr), S_OK);
    EXPECT_EQ(c.refs, 0);
}

// An object holds one advise sink at a time: a second Advise replaces the first and releases it,
// yet still hands out a higher connection number.
TEST_F(ActiveXControl, AdviseTwiceKeepsTheSecondSinkAndCloseTellsIt) {
    fake_container other;
    uint32_t first = 0, second = 0;
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_ADVISE, c.advise_sink(), &first), S_OK);
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_ADVISE, other.advise_sink(), &second), S_OK);
    EXPECT_GT(second, first);
    EXPECT_EQ(c.refs, 0);
    EXPECT_EQ(other.refs, 1);
    EXPECT_EQ(call(entry(SV_OLE_OBJECT), OO_CLOSE, 0u), S_OK);
    // The replaced sink must stay silent on Close; only the one in force is told.
    EXPECT_EQ(c.joined(), "");
    EXPECT_EQ(other.joined(), "sink.OnClose");
    // any connection number lets go of the sink
    EXPECT_EQ(call(entry(SV_OLE_OBJECT), OO_UNADVISE, 12345u), S_OK);
    EXPECT_EQ(other.refs, 0);
    uint32_t status = 0;
    EXPECT_EQ(call(entry(SV_OLE_OBJECT), OO_GET_MISC_STATUS, 4u, &status), S_OK);
    EXPECT_EQ(status, 131473u);
    CLSID id{};
    EXPECT_EQ(call(entry(SV_OLE_OBJECT), OO_GET_USER_CLASS_ID, &id), S_OK);
    EXPECT_TRUE(IsEqualGUID(id, ole_server_part(n)->server->clsid));
}

TEST_F(ActiveXControl, ControlInfoIsClearedAndTheOtherControlMethods) {
    // Stands in for CONTROLINFO. With 8-byte pointers it takes 4 bytes, 4 of padding, 8, 2, 2 of
    // padding and 4, which is the 24 given in cb. The other members start non-zero so that
    // clearing them can be seen.
    struct {
        uint32_t cb;
        void* accelerators;
        uint16_t count;
        uint32_t flags;
    } info{24, reinterpret_cast<void*>(1), 3, 5};
    EXPECT_EQ(call(entry(SV_OLE_CONTROL), OC_GET_CONTROL_INFO, static_cast<void*>(&info)), E_NOTIMPL);
    EXPECT_EQ(info.accelerators, nullptr);
    EXPECT_EQ(info.count, 0);
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(call(entry(SV_OLE_CONTROL), OC_ON_MNEMONIC, (const MSG*)nullptr), E_NOTIMPL);
    EXPECT_EQ(call(entry(SV_OLE_CONTROL), OC_FREEZE_EVENTS, 1), S_OK);
}

TEST_F(ActiveXControl, InPlaceObjectDeactivatesAndMovesTheWindow) {
    live();
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, c.site()), S_OK);
    // not UI-active: nothing to do
    c.calls.clear();
    EXPECT_EQ(call(entry(SV_INPLACE_OBJECT), IPO_UI_DEACTIVATE), S_OK);
    EXPECT_EQ(c.joined(), "");
    ASSERT_EQ(verb(OLEIVERB_PRIMARY), S_OK);
    c.calls.clear();
    EXPECT_EQ(call(entry(SV_INPLACE_OBJECT), IPO_UI_DEACTIVATE), S_OK);
    EXPECT_EQ(c.joined(), "inplace.OnUIDeactivate");
    EXPECT_EQ(activex_flags(n) & SERVER_UI_ACTIVE, 0u);
    c.calls.clear();
    EXPECT_EQ(call(entry(SV_INPLACE_OBJECT), IPO_INPLACE_DEACTIVATE), S_OK);
    // The UI was already deactivated above, so OnUIDeactivate is not repeated. Document and frame
    // are told null here, which withdraws the control as their active object.
    EXPECT_EQ(c.joined(), "document.SetActiveObject(null) frame.SetActiveObject(null) inplace.OnInPlaceDeactivate");
    RECT position{3, 4, 33, 24}, clip{0, 0, 1, 1};
    EXPECT_EQ(call(entry(SV_INPLACE_OBJECT), IPO_SET_OBJECT_RECTS, &position, &clip), S_OK);
    RECT r{};
    GetWindowRect(window_test_support::window(n), &r);
    // 33 - 3 and 24 - 4 give 30 by 20. The clip rectangle of 1 by 1 does not shrink the window.
    EXPECT_EQ(r.right - r.left, 30);
    EXPECT_EQ(r.bottom - r.top, 20);
    // focus changes reach the control site
    c.calls.clear();
    // The messages are handed straight to the control's handler, so the result does not depend on
    // whether the test process may really take the focus.
    activex_window_message(n, WM_SETFOCUS, 0);
    activex_window_message(n, WM_KILLFOCUS, 0);
    EXPECT_EQ(c.joined(), "control.OnFocus(1) control.OnFocus(0)");
}

TEST_F(ActiveXControl, AControlTheContainerKeepsDeadTakesNoInput) {
    live();
    // The fake answers IDispatch only while this is set, so it has to be true before the site is
    // handed over.
    c.has_dispatch = true;
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, c.site()), S_OK);
    HWND w = window_test_support::window(n);
    RECT r{};
    GetWindowRect(w, &r);
    // Packs the window's centre as screen coordinates, y in the high word and x in the low one.
    // The mask keeps a negative x from spilling into y.
    LPARAM inside = LPARAM(((r.top + r.bottom) / 2) << 16 | ((r.left + r.right) / 2 & 0xFFFF));
    EXPECT_NE(SendMessageW(w, WM_NCHITTEST, 0, inside), 0);
    c.ui_dead = true;
    // Ambient values are cached, so changing ui_dead alone has no effect until the container
    // announces -710. The hit test then answers 0, HTNOWHERE, and the mouse passes the window by.
    EXPECT_EQ(call(entry(SV_OLE_CONTROL), OC_ON_AMBIENT_CHANGE, int32_t(-710)), S_OK);
    EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, inside), 0);
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, (IUnknown*)nullptr), S_OK);
    EXPECT_EQ(c.refs, 0);
}

TEST_F(ActiveXControl, KeysTheControlDoesNotTakeGoToTheSiteOrFail) {
    constexpr int IPAO_TRANSLATE_ACCELERATOR = 5;
    MSG m{};
    m.message = WM_CHAR;
    m.wParam = 'a';
    EXPECT_EQ(call(entry(SV_INPLACE_ACTIVE), IPAO_TRANSLATE_ACCELERATOR, &m), E_FAIL);
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, c.site()), S_OK);
    c.calls.clear();
    // S_FALSE is the fake site's own answer handed through. Without a site, as in the call before,
    // nobody is left to ask and the key ends in E_FAIL.
    EXPECT_EQ(call(entry(SV_INPLACE_ACTIVE), IPAO_TRANSLATE_ACCELERATOR, &m), S_FALSE);
    EXPECT_EQ(c.joined(), "control.TranslateAccelerator");
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, (IUnknown*)nullptr), S_OK);
}

TEST_F(ActiveXControl, ClassInfoGivesTheEventInterfaceForTheSourceKindOnly) {
    GUID g{};
    EXPECT_EQ(call(entry(SV_CLASS_INFO), CI_GET_GUID, 1u, &g), S_OK);
    EXPECT_TRUE(IsEqualGUID(g, ole_server_part(n)->server->event_iid));
    EXPECT_EQ(call(entry(SV_CLASS_INFO), CI_GET_GUID, 2u, &g), E_INVALIDARG);
}

TEST_F(ActiveXControl, AnUnnamedControlGetsNoServerPart) {
    int other = window_test_support::pixel_object(GC_ACTIVEXCONTROL, form, 0, 0, 10, 10);
    EXPECT_EQ(activex_create_server_part(other), 0);
    EXPECT_EQ(server_of_object(other), nullptr);
    activex_destroy(other);
}

TEST_F(ActiveXControl, TheControlAroundAnObjectAndTheLiveOneOnly) {
    int button = window_test_support::pixel_object(GC_BUTTON, n, 1, 1, 10, 10);
    struct row {
        int object, control, live;
    } rows[] = {{1, 0, 0}, {form, 0, 0}, {n, n, 0}, {button, n, 0}};
    // A child leads to the control around it and the control leads to itself, while the form
    // outside leads to 0. The live column stays 0 throughout until the instance is marked below.
    for (const row& r : rows) {
        EXPECT_EQ(activex_control_of(r.object), r.control) << r.object;
        EXPECT_EQ(activex_live_control_of(r.object), r.live) << r.object;
    }
    live();
    EXPECT_EQ(activex_live_control_of(button), n);
}

TEST_F(ActiveXControl, AmbientColoursComeFromTheContainerOrFallBack) {
    int button = window_test_support::pixel_object(GC_BUTTON, n, 1, 1, 10, 10);
    EXPECT_EQ(ole_ambient_colour(button, true), nullptr);   // no live control, no site
    live();
    c.has_dispatch = true;
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, c.site()), S_OK);
    uint32_t window_colour = uint32_t(GetSysColor(5)) & 0xFFFFFF;
    struct row {
        int64_t fore, back;
        // OLE colours keep blue in the high byte of the three, so 0x112233 is red 0x33, green
        // 0x22, blue 0x11. A top byte of 0x80 makes the rest an index for GetSysColor, here 5.
        uint32_t fore_rgb, back_rgb;
    } rows[] = {
        {-1, -1, 0, 0xFFFFFF},                            // not answered: black and white
        {0x80000005, 0x00112233, window_colour, 0x112233},   // a system colour, a plain one
        {0x7F000000, 0x00000000, 0, 0},                   // no OLE colour: black
    };
    for (const row& r : rows) {
        c.fore = r.fore;
        c.back = r.back;
        // Announces that all ambient values may have changed. Without it the second row would
        // still read the first row's cached answers.
        EXPECT_EQ(call(entry(SV_OLE_CONTROL), OC_ON_AMBIENT_CHANGE, int32_t(-1)), S_OK);
        for (bool fore : {true, false}) {
            ambient_colour_record* a = ole_ambient_colour(button, fore);
            ASSERT_NE(a, nullptr);
            uint32_t rgb = uint32_t(a->red) | uint32_t(a->green) << 8 | uint32_t(a->blue) << 16;
            EXPECT_EQ(a->flag, 1);
            EXPECT_EQ(rgb, fore ? r.fore_rgb : r.back_rgb) << r.fore << " " << fore;
        }
    }
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, (IUnknown*)nullptr), S_OK);
    EXPECT_EQ(c.refs, 0);
}

TEST_F(ActiveXControl, AmbientValuesAreReadOnceUntilTheContainerAnnouncesAChange) {
    live();
    c.has_dispatch = true;
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, c.site()), S_OK);
    c.fore = 0x000011;
    c.back = 0x000022;
    auto read = [&](DISPID id) {
        VARIANT v;
        VariantInit(&v);
        HRESULT h = ambient_property_query(n, id, &v);
        int32_t x = h == S_OK ? v.lVal : -1;
        VariantClear(&v);
        return x;
    };
    // Reset after the site is set, so the totals checked below count only what follows.
    c.ambient_calls = 0;
    EXPECT_EQ(read(-704), 0x11);
    EXPECT_EQ(read(-701), 0x22);
    c.fore = 0x000033;
    c.back = 0x000044;
    EXPECT_EQ(read(-704), 0x11);   // cached
    // Three reads, two questions: the second read of -704 came from the cache and still gave 0x11.
    EXPECT_EQ(c.ambient_calls, 2);
    // one identifier announced: only it is read again, and no node is made for an unknown one
    EXPECT_EQ(call(entry(SV_OLE_CONTROL), OC_ON_AMBIENT_CHANGE, int32_t(-704)), S_OK);
    ambient_mark_stale(n, -709);
    EXPECT_EQ(read(-704), 0x33);
    EXPECT_EQ(read(-701), 0x22);
    EXPECT_EQ(c.ambient_calls, 3);
    // -1: every cached value is read again, and the windows' font is asked for once
    EXPECT_EQ(call(entry(SV_OLE_CONTROL), OC_ON_AMBIENT_CHANGE, int32_t(-1)), S_OK);
    EXPECT_EQ(read(-701), 0x44);
    EXPECT_EQ(read(-704), 0x33);
    // From 3 to 6: one question for the font, made by the announcement itself, and one for each of
    // the two reads.
    EXPECT_EQ(c.ambient_calls, 6);
    // a failure of the container is answered while the value stays stale
    c.calls.clear();
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(ambient_property_query(n, -707, &v), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(ambient_property_query(n, -707, &v), DISP_E_MEMBERNOTFOUND);
    // Both failing reads reached the container, 6 + 2, because a failure is not kept as an answer.
    EXPECT_EQ(c.ambient_calls, 8);
    // a new site starts afresh
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, (IUnknown*)nullptr), S_OK);
    EXPECT_EQ(ambient_property_query(n, -704, &v), E_FAIL);
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, c.site()), S_OK);
    EXPECT_EQ(read(-704), 0x33);
    // The query without a site failed before it could reach the container, so only the read after
    // the new site adds to the 8.
    EXPECT_EQ(c.ambient_calls, 9);
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, (IUnknown*)nullptr), S_OK);
    EXPECT_EQ(c.refs, 0);
}

TEST_F(ActiveXControl, ObjectsWithoutAFontShowTheContainersAndFollowItsChanges) {
    int button = window_test_support::pixel_object(GC_BUTTON, n, 1, 1, 10, 10);
    HWND bw = window_test_support::window(button);
    HFONT stock = HFONT(GetStockObject(DEFAULT_GUI_FONT));
    auto container_font = [&](const char16_t* face, int64_t points) {
        FONTDESC d{};
        d.cbSizeofstruct = sizeof d;
        d.lpstrName = const_cast<OLECHAR*>(face);
        // The size is a CY, a 64-bit integer scaled by 10000, so 12 points are stored as 120000.
        d.cySize.int64 = points * 10000;
        d.sWeight = 700;
        void* f = nullptr;
        EXPECT_EQ(OleCreateFontIndirect(&d, IID_IFontDisp, &f), S_OK);
        // The fake owns one reference to its current font, so the old font is released before the
        // pointer is replaced.
        if (c.font) c.font->Release();
        c.font = static_cast<IUnknown*>(f);
    };
    auto face_of = [](HFONT f) {
        LOGFONTW lf{};
        GetObjectW(f, sizeof lf, &lf);
        std::string s;
        for (char16_t* p = lf.lfFaceName; *p; p++) s += char(*p);
        return s + " " + std::to_string(lf.lfWeight);
    };
    container_font(u"Tavrel Serif", 12);
    // not live: the stock font
    EXPECT_EQ(object_font(button), stock);
    live();
    c.has_dispatch = true;
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, c.site()), S_OK);
    HFONT first = object_font(button);
    EXPECT_EQ(face_of(first), "Tavrel Serif 700");
    int asked = c.ambient_calls;
    EXPECT_EQ(object_font(button), first);   // kept: neither asked nor made again
    EXPECT_EQ(c.ambient_calls, asked);
    // the container's font changes: after its announcement the window shows the new one
    container_font(u"Tavrel Mono", 20);
    // The container already holds the new font but has not announced it, so the cached handle must
    // still come back.
    EXPECT_EQ(object_font(button), first);
    EXPECT_EQ(call(entry(SV_OLE_CONTROL), OC_ON_AMBIENT_CHANGE, int32_t(-703)), S_OK);
    HFONT second = object_font(button);
    EXPECT_EQ(face_of(second), "Tavrel Mono 700");
    EXPECT_EQ(HFONT(SendMessageW(bw, WM_GETFONT, 0, 0)), second);
    // a container that stops answering leaves the font it gave
    c.font->Release();
    c.font = nullptr;
    EXPECT_EQ(call(entry(SV_OLE_CONTROL), OC_ON_AMBIENT_CHANGE, int32_t(-703)), S_OK);
    EXPECT_EQ(object_font(button), second);
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, (IUnknown*)nullptr), S_OK);
    EXPECT_EQ(c.refs, 0);
}

TEST_F(ActiveXControl, AWindowInsideTakingTheFocusOrActivatedTellsTheContainer) {
    int button = window_test_support::pixel_object(GC_BUTTON, n, 1, 1, 10, 10);
    live();
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, c.site()), S_OK);
    c.calls.clear();
    SetFocus(window_test_support::window(button));
    EXPECT_NE(c.joined().find("control.OnFocus"), std::string::npos) << c.joined();
    c.calls.clear();
    SendMessageW(window_test_support::window(n), WM_ACTIVATE, 1, 0);   // WA_ACTIVE
    // rfind with position 0 tests for a prefix: the log has to begin with these calls, while what
    // follows them is checked loosely.
    EXPECT_EQ(c.joined().rfind("inplace.GetWindowContext document.SetActiveObject frame.SetActiveObject", 0), 0u)
        << c.joined();
    EXPECT_NE(c.joined().find("inplace.OnUIActivate"), std::string::npos) << c.joined();
    EXPECT_EQ(activex_flags(n) & SERVER_UI_ACTIVE, SERVER_UI_ACTIVE);
    // a form outside any control: nothing
    c.calls.clear();
    SendMessageW(window_test_support::window(form), WM_ACTIVATE, 1, 0);   // WA_ACTIVE
    EXPECT_EQ(c.joined(), "");
    ASSERT_EQ(call(entry(SV_OLE_OBJECT), OO_SET_CLIENT_SITE, (IUnknown*)nullptr), S_OK);
}

// Needs no window or control. Identifiers without a name have to give an empty string and not
// null, because the comparison builds a std::u16string from the result.
TEST(AmbientNames, ByIdentifier) {
    struct row {
        int32_t id;
        const char16_t* name;
    } rows[] = {{-701, u"DISPID_AMBIENT_BACKCOLOR"}, {-704, u"DISPID_AMBIENT_FORECOLOR"},
                {-728, u"DISPID_AMBIENT_TRANSFERPRIORITY"}, {-1, u"DISPID_AMBIENT_UNKNOWN"},
                {-717, u""}, {0, u""}};
    for (const row& r : rows) EXPECT_EQ(std::u16string(ambient_name(r.id)), std::u16string(r.name)) << r.id;
}

}  // namespace com_activex_control_test
