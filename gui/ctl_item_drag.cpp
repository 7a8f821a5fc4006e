// Items of TreeView and ListView objects dragged by mouse: from the
// control's begin-drag notice to the release of the button that began it,
// ending in SetItemPosition; a ListView item not taken by a handler moves
// to the drop point.
#include "ctl_views.h"
#include "coords.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "sysvars.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "../platform/comctl/imagelist_model.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/resources/resources.h"

namespace {

constexpr int32_t SLOT_ITEM_DRAG_PROC = 86;
constexpr int WE_SETITEMPOSITION = 322;

// One drag at a time, from its start to the release.
struct item_drag_state {
    int object = 0;
    HWND window = 0;
    bool tree = false, right = false;
    int64_t item = -1;
    POINT offset{0, 0};   // the press less the item's position (a ListView's)
    POINT point{0, 0};    // the cursor, in the control's client coordinates
};
item_drag_state drag;

HCURSOR arrow() { return LoadCursorW(0, MAKEINTRESOURCEW(IDC_ARROW)); }

bool alt_held() { return GetKeyState(VK_MENU) < 0; }

bool flag_on(int n, const char16_t* name, bool otherwise) {
    word v = gui_other_value(n, gui_property_id(name));
    if (!v) return otherwise;
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    return ok ? x != 0 : otherwise;
}

// The drag is over: the control has its own procedure and the mouse back.
void leave(HWND w) {
    ImageList_DragLeave(0);
    ImageList_EndDrag();
    window_unsubclass(w, SLOT_ITEM_DRAG_PROC);
    drag.object = 0;
    drag.window = 0;
    if (GetCapture() == w) ReleaseCapture();
}

void drop(HWND w) {
    item_drag_state d = drag;
    leave(w);
    int io = current_io();
    // the keyboard as it is now: the release's own key flags miss Alt
    int button = d.right ? 2 : 1;
    int shift = (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) | (alt_held() ? 4 : 0);
    if (d.tree) {
        TVHITTESTINFO h{d.point, 0, 0};
        int64_t target = -1;
        if (HTREEITEM found = HTREEITEM(SendMessageW(w, TVM_HITTEST, 0, LPARAM(&h))))
            target = tree_position_of(w, uintptr_t(found));
        wndproc_raise(d.object, WE_SETITEMPOSITION, {button, d.item + io, target + io, int64_t(h.flags), shift});
        return;
    }
    POINT at{d.point.x - d.offset.x, d.point.y - d.offset.y};
    int action = wndproc_raise(d.object, WE_SETITEMPOSITION, {button, d.item + io, at.y, at.x, shift});
    if (!wndproc_taken(action)) SendMessageW(w, LVM_SETITEMPOSITION32, WPARAM(d.item), LPARAM(&at));
}

LRESULT item_drag_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    WNDPROC old = WNDPROC(hwnd_data_find(w, SLOT_ITEM_DRAG_PROC));
    auto pass = [&] { return old ? CallWindowProcW(old, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp); };
    if (drag.window != w) return pass();
    switch (msg) {
        case WM_MOUSEMOVE: {
            drag.point = POINT{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            POINT screen = drag.point;
            ClientToScreen(w, &screen);
            ImageList_DragMove(screen.x, screen.y);
            return 0;
        }
        case WM_SETCURSOR: SetCursor(arrow()); return 1;
        case WM_KEYDOWN: case WM_KEYUP: {
            LRESULT r = pass();
            SetCursor(arrow());
            return r;
        }
        case WM_LBUTTONUP: case WM_RBUTTONUP:
            if ((msg == WM_RBUTTONUP) != drag.right) return pass();
            drag.point = POINT{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            drop(w);
            return 0;
        case WM_CAPTURECHANGED:
            // the mouse went elsewhere: the drag ends with nothing dropped
            if (HWND(lp) != w) leave(w);
            return pass();
        case WM_DESTROY: {
            LRESULT r = pass();
            leave(w);
            return r;
        }
        default: return pass();
    }
}

}  // namespace

int item_drag(int n, HWND w, int64_t item, bool right, POINT pressed, uintptr_t tree_item) {
    if (!flag_on(n, u"DragItems", true) || item < 0 || drag.object) return 0;
    drag = item_drag_state{};
    drag.object = n;
    drag.window = w;
    drag.tree = gui_class_of(n) == VC_TREEVIEW;
    drag.right = right;
    drag.item = item;
    drag.point = pressed;
    // the item's picture, held where it was pressed (a tree's at its corner)
    HIMAGELIST image = 0;
    POINT hot{0, 0};
    if (!drag.tree) {
        POINT at{0, 0};
        if (SendMessageW(w, LVM_GETITEMPOSITION, WPARAM(item), LPARAM(&at)))
            drag.offset = POINT{pressed.x - at.x, pressed.y - at.y};
        POINT corner{0, 0};
        image = HIMAGELIST(SendMessageW(w, LVM_CREATEDRAGIMAGE, WPARAM(item), LPARAM(&corner)));
        hot = POINT{pressed.x - corner.x, pressed.y - corner.y};
    } else {
        image = HIMAGELIST(SendMessageW(w, TVM_CREATEDRAGIMAGE, 0, LPARAM(tree_item)));
    }
    window_subclass(w, SLOT_ITEM_DRAG_PROC, item_drag_proc);
    POINT screen = pressed;
    ClientToScreen(w, &screen);
    ImageList_BeginDrag(image, 0, hot.x, hot.y);
    ImageList_Destroy(image);
    ImageList_DragEnter(0, screen.x, screen.y);
    SetCursor(arrow());
    SetCapture(w);
    return 1;
}

bool item_drag_running() { return drag.object != 0; }
