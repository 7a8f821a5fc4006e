// Items of TreeView and ListView objects dragged with injected mouse: the
// control's begin-drag notice starts the drag, the release of the button
// that began it ends it in SetItemPosition, and a ListView item nobody
// takes it for moves to the drop point. Run as sessions.
#include <gtest/gtest.h>
#include "../../platform/comctl/imagelist_model.h"

#include <string>

#include "../../gui/ctl_views.h"
#include "../../gui/event_viewer_feed.h"
#include "../../platform/comctl/view_controls.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace gui_item_drag_test {

using gui_script_support::object;

namespace {

// Presses at p (client pixels of the control), moves by d, lets go.
std::string image_trail;

void drag_by(HWND w, POINT p, POINT d, bool right) {
    ClientToScreen(w, &p);
    unsigned down = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, up = right ? WM_RBUTTONUP : WM_LBUTTONUP;
    unsigned held = right ? MK_RBUTTON : MK_LBUTTON;
    platform_inject_mouse(down, p.x, p.y, held);
    window_test_support::pump();
    // a small move first: inside the drag distance nothing starts
    platform_inject_mouse(WM_MOUSEMOVE, p.x + 1, p.y, held);
    window_test_support::pump();
    platform_inject_mouse(WM_MOUSEMOVE, p.x + d.x, p.y + d.y, held);
    window_test_support::pump();
    // the move that began the drag left the item's picture at the press; the
    // next one takes it where the mouse holds it
    platform_inject_mouse(WM_MOUSEMOVE, p.x + d.x, p.y + d.y, held);
    window_test_support::pump();
    imagelist_drag_info i = imagelist_drag_state();
    bool held_there = i.dragging && i.shown && !i.lock && i.at.x + i.hotspot.x == p.x + d.x &&
                      i.at.y + i.hotspot.y == p.y + d.y && i.cx > 0;
    image_trail += held_there ? "picture " : "no picture ";
    platform_inject_mouse(up, p.x + d.x, p.y + d.y, 0);
    window_test_support::pump();
    image_trail += imagelist_drag_state().dragging ? "kept | " : "gone | ";
}

// The queued SetItemPosition messages, their numbers after the event.
std::string queued() {
    std::string out;
    gui_queue_walk(
        [](int, int event, word m, int32_t, int, void* c) {
            auto* s = static_cast<std::string*>(c);
            if (event != 322) return;
            for (uint64_t i = 2; i < gui_count(m); i++) *s += std::to_string(int(gui_num_at(gui_items(m)[i], 0))) + " ";
            *s += "| ";
        },
        &out);
    return out;
}

POINT tree_item_middle(HWND w, int row) {
    HTREEITEM h = HTREEITEM(SendMessageW(w, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (int i = 0; i < row; i++) h = HTREEITEM(SendMessageW(w, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(h)));
    RECT r{};
    *reinterpret_cast<HTREEITEM*>(&r) = h;
    SendMessageW(w, TVM_GETITEMRECT, 1, LPARAM(&r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

TEST(GuiItemDrag, ATreeItemDraggedOntoAnotherReportsBothAndTheButton) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 300)",
        U"'F.T'⎕WC'TreeView'('Posn' 0 0)('Size' 200 200)('Items'(,¨'ABC'))('Depth'(0 0 0))('Event' 'SetItemPosition' 1)",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        HWND w = HWND(gui_window_handle(object(u"F.T")));
        if (!w) return std::string("no tree");
        POINT a = tree_item_middle(w, 0), c = tree_item_middle(w, 2), b = tree_item_middle(w, 1);
        drag_by(w, a, POINT{c.x - a.x, c.y - a.y}, false);
        // the right button, with Ctrl down, onto nothing
        platform_inject_key(VK_CONTROL, true);
        drag_by(w, b, POINT{0, 150}, true);
        platform_inject_key(VK_CONTROL, false);
        return queued() + image_trail + (item_drag_running() ? "running" : "ended");
    });
    // button, dragged item, target (0 for none in origin 1), hit flags, shift
    std::string label = std::to_string(TVHT_ONITEMLABEL), nowhere = std::to_string(TVHT_NOWHERE | TVHT_BELOW);
    EXPECT_EQ(got, "1 1 3 " + label + " 0 | 2 2 0 " + nowhere + " 2 | picture gone | picture gone | ended");
}

TEST(GuiItemDrag, ARightClickSelectsTheTreeItemItIsOn) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 300)",
        U"'F.T'⎕WC'TreeView'('Posn' 0 0)('Size' 200 200)('Items'(,¨'ABC'))('Depth'(0 0 0))", nullptr};
    std::string got = gui_script_support::run(s, [] {
        HWND w = HWND(gui_window_handle(object(u"F.T")));
        if (!w) return std::string("no tree");
        std::string out;
        for (POINT p : {tree_item_middle(w, 2), POINT{5, 150}}) {
            ClientToScreen(w, &p);
            platform_inject_mouse(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
            platform_inject_mouse(WM_RBUTTONUP, p.x, p.y, 0);
            window_test_support::pump();
            // below the items nothing is selected anew
            HTREEITEM c = HTREEITEM(SendMessageW(w, TVM_GETNEXTITEM, TVGN_CARET, 0));
            out += std::to_string(c ? tree_position_of(w, uintptr_t(c)) : -1) + " ";
        }
        return out;
    });
    EXPECT_EQ(got, "2 2 ");
}

TEST(GuiItemDrag, AListItemNobodyTakesItForMovesToTheDropAndDragItemsZeroStopsIt) {
    struct row {
        const char32_t* make;
        const char* want;
    } rows[] = {
        {U"'F.L'⎕WC'ListView'('Posn' 0 0)('Size' 200 300)('Items'(,¨'ABC'))", "40,30 | "},
        {U"'F.L'⎕WC'ListView'('Posn' 0 0)('Size' 200 300)('Items'(,¨'ABC'))('DragItems' 0)", "0,0 | "},
        // taken: the handler has it (button item y x shift), and the item stays
        {U"'F.L'⎕WC'ListView'('Posn' 0 0)('Size' 200 300)('Items'(,¨'ABC'))('Event' 'SetItemPosition' 1)", "0,0 | 1 1 30 40 0 | "},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.want);
        const char32_t* const s[] = {U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 400)", r.make, nullptr};
        std::string got = gui_script_support::run(s, [] {
            HWND w = HWND(gui_window_handle(object(u"F.L")));
            if (!w) return std::string("no list");
            POINT at{0, 0};
            SendMessageW(w, LVM_GETITEMPOSITION, 0, LPARAM(&at));
            drag_by(w, POINT{at.x + 10, at.y + 10}, POINT{40, 30}, false);
            SendMessageW(w, LVM_GETITEMPOSITION, 0, LPARAM(&at));
            return std::to_string(at.x) + "," + std::to_string(at.y) + " | " + queued();
        });
        EXPECT_EQ(got, r.want);
    }
}

}  // namespace gui_item_drag_test
