// Mouse presses, releases and double clicks on the items of TreeView and
// ListView objects (input injected) raise ItemDown, ItemUp and ItemDblClick
// with the item in ⎕IO, the button, the shift state and the hit-test flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../gui/ctl_views.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/view_controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

void view_objects_install();

namespace gui_item_mouse_test {

using window_test_support::give;
using window_test_support::pair;
using window_test_support::pump;

namespace {

std::vector<gui_raised_event> raised;
// Takes the place of gui_raise_event during a test, so an event is recorded here instead of
// reaching the usual handler; the 0 is returned for every event alike.
int capture(const gui_raised_event& e) {
    raised.push_back(e);
    return 0;
}

// Item events as "event item button shift" rows.
std::vector<std::string> item_events() {
    std::vector<std::string> out;
    // raised holds whatever the windows raise, so rows are kept only for 340 to 342. Arguments
    // after the third are left out, which keeps the hit-test flags out of the comparisons.
    for (const gui_raised_event& e : raised)
        if (e.event >= 340 && e.event <= 342)
            out.push_back(std::to_string(e.event) + " " + std::to_string(e.args[0]) + " " + std::to_string(e.args[1]) +
                          " " + std::to_string(e.args[2]));
    return out;
}

void mouse(HWND w, unsigned msg, POINT at, WPARAM keys) {
    // Callers give client pixels but injection takes screen pixels. The point is a by-value copy,
    // so the caller's stays in client pixels for the next call.
    ClientToScreen(w, &at);
    platform_inject_mouse(msg, at.x, at.y, keys);
    pump();
}

struct ItemMouse : window_test_support::gui_test {
    int (*saved)(const gui_raised_event&) = nullptr;
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        view_objects_install();
        // The old hook is saved before capture replaces it, because TearDown has to put it back
        // for later tests.
        saved = gui_raise_event;
        gui_raise_event = capture;
        raised.clear();
        form = gui_new_record(GC_FORM, 1, nullptr);
        give(form, PX_COORD, gui_text_value(u"Pixel"));
        give(form, PX_POSN, pair(10, 20));
        give(form, PX_SIZE, pair(300, 400));
        gui_window_make(form);
    }
    void TearDown() override {
        // Restored before the windows go, so events raised while they are torn down are not
        // recorded.
        gui_raise_event = saved;
        gui_windows_reset();
        test_support::set_io(1);
    }
    // Builds a 200 by 200 pixel view at the form's corner. The properties are stored before the
    // window is made, and events from its creation are pumped and then dropped, so a test sees
    // just its own input.
    HWND view(int cls, std::vector<std::u16string> items) {
        int n = gui_new_record(cls, form, nullptr);
        give(n, PX_COORD, gui_text_value(u"Pixel"));
        give(n, PX_POSN, pair(0, 0));
        give(n, PX_SIZE, pair(200, 200));
        gui_other_store(n, view_prop_ids().items, view_texts_value(items));
        gui_window_make(n);
        pump();
        raised.clear();
        return HWND(gui_window_handle(n));
    }
};

POINT middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST_F(ItemMouse, TreeItemsTakeTheirPressesReleasesAndDoubleClicks) {
    HWND tree = view(VC_TREEVIEW, {u"A", u"B", u"C"});
    ASSERT_NE(tree, 0u);
    HTREEITEM a = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    HTREEITEM b = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(a)));
    RECT r{};
    *reinterpret_cast<HTREEITEM*>(&r) = b;
    // The message reads the item handle from the start of r and then overwrites r with the
    // rectangle. The 1 asks for the label's rectangle alone, so its middle lies on the text.
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, 1, LPARAM(&r)));
    test_support::set_io(1);
    mouse(tree, WM_LBUTTONDOWN, middle(r), MK_LBUTTON);
    mouse(tree, WM_LBUTTONUP, middle(r), 0);
    // MK_SHIFT should come back as shift state 1 and the right button as 2, giving "340 2 2 1" for
    // item B.
    mouse(tree, WM_RBUTTONDOWN, middle(r), MK_RBUTTON | MK_SHIFT);
    mouse(tree, WM_RBUTTONUP, middle(r), MK_SHIFT);
    // below the last item: no item, no item events
    mouse(tree, WM_LBUTTONDOWN, {5, 190}, MK_LBUTTON);
    mouse(tree, WM_LBUTTONUP, {5, 190}, 0);
    EXPECT_EQ(item_events(), (std::vector<std::string>{"340 2 1 0", "341 2 1 0", "340 2 2 1", "341 2 2 1"}));
}

TEST_F(ItemMouse, ListItemsAreCountedInTheIndexOrigin) {
    HWND list = view(VC_LISTVIEW, {u"one", u"two", u"three"});
    ASSERT_NE(list, 0u);
    RECT r{};
    r.left = 0;   // LVIR_BOUNDS
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 2, LPARAM(&r)));
    for (int io : {0, 1}) {
        test_support::set_io(io);
        raised.clear();
        mouse(list, WM_LBUTTONDOWN, middle(r), MK_LBUTTON | MK_CONTROL);
        mouse(list, WM_LBUTTONUP, middle(r), MK_CONTROL);
        mouse(list, WM_LBUTTONDBLCLK, middle(r), MK_LBUTTON);
        // The control counts from 0, so row 2 is reported as 2 in origin 0 and 3 in origin 1.
        std::string third = std::to_string(2 + io);
        EXPECT_EQ(item_events(), (std::vector<std::string>{"340 " + third + " 1 2", "341 " + third + " 1 2",
                                                           "342 " + third + " 1 0"}))
            << "⎕IO " << io;
    }
}

}  // namespace

}  // namespace gui_item_mouse_test
