// Presses, releases and double clicks over the items of TreeView and
// ListView objects: ItemDown, ItemUp and ItemDblClick with the item (in
// ⎕IO), the button, the shift state and the hit-test flags.
#include "ctl_views.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "sysvars.h"
#include "../platform/comctl/view_controls.h"

namespace {

// Turns a button message over a tree or list item into one of three events, raised with the item
// the control's own hit test finds. The result is the item's 0-origin position, or -1 with nothing
// raised when the class, the message or the point gives no item.
constexpr int C_TREEVIEW = 50, C_LISTVIEW = 51;
constexpr int WE_ITEMDOWN = 340, WE_ITEMUP = 341, WE_ITEMDBLCLICK = 342;

// Read from the keyboard because a mouse message's wp has flags for Shift and Ctrl but none for
// Alt.
bool alt_held() { return GetKeyState(VK_MENU) < 0; }

}  // namespace

int64_t view_item_mouse(int object, int cls, HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (cls != C_TREEVIEW && cls != C_LISTVIEW) return -1;
    int event = 0, button = 0;
    switch (msg) {
        case WM_LBUTTONDOWN: event = WE_ITEMDOWN, button = 1; break;
        case WM_RBUTTONDOWN: event = WE_ITEMDOWN, button = 2; break;
        case WM_MBUTTONDOWN: event = WE_ITEMDOWN, button = 4; break;
        case WM_LBUTTONUP: event = WE_ITEMUP, button = 1; break;
        case WM_RBUTTONUP: event = WE_ITEMUP, button = 2; break;
        case WM_MBUTTONUP: event = WE_ITEMUP, button = 4; break;
        case WM_LBUTTONDBLCLK: event = WE_ITEMDBLCLICK, button = 1; break;
        case WM_RBUTTONDBLCLK: event = WE_ITEMDBLCLICK, button = 2; break;
        case WM_MBUTTONDBLCLK: event = WE_ITEMDBLCLICK, button = 4; break;
        default: return -1;
    }
    // The casts keep the sign, as a captured mouse can be left of or above the window: 0xFFFB is
    // -5, not 65531.
    POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
    int64_t item = -1;
    unsigned flags = 0;
    if (cls == C_TREEVIEW) {
        TVHITTESTINFO h{p, 0, 0};
        if (HTREEITEM found = HTREEITEM(SendMessageW(w, TVM_HITTEST, 0, LPARAM(&h)))) {
            item = tree_position_of(w, uintptr_t(found));
            flags = h.flags;
        }
    } else {
        LVHITTESTINFO h{p, 0, -1, 0};
        LRESULT found = SendMessageW(w, LVM_HITTEST, 0, LPARAM(&h));
        // Index 0 is a real item, so only a negative result means none.
        if (found >= 0) item = found, flags = h.flags;
    }
    if (item < 0) return -1;
    // Only the event's item is in ⎕IO: with ⎕IO 1 the first item is raised as 1 but returned as 0.
    wndproc_raise(object, event, {item + current_io(), button, gui_shift_state(wp, alt_held()), int64_t(flags)});
    return item;
}
