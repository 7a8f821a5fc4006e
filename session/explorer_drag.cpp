// The drag loop of an object list: its procedure is put in front of the
// list's for the drag, the hosts under the mouse see the drag pass, and the
// release ends in a drop, a move of the icon or the drop menu's choice.
#include "explorer_drag.h"
#include "explorer_drop.h"
#include "explorer_list.h"
#include "resource_menus.h"
#include "../gui/hwnd_data.h"
#include "../platform/comctl/imagelist_model.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/resources/resources.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

namespace {

constexpr int32_t SLOT_DRAG_PROC = 87;
constexpr uint32_t FEEDBACK_BYTES = 20;   // the head of the drop block: keys, value and point

struct drag_record {
    POINT point{0, 0};    // the mouse, in screen coordinates
    POINT hotspot{0, 0};  // the press less the item's image place
    POINT offset{0, 0};   // the press less the item's position
    bool right = false, active = false, released = false;
    int value = 0;        // the scope of the source
    HCURSOR copy = 0, other = 0;
};
drag_record drag;

HCURSOR cursor_named(const char16_t* name) {
    HCURSOR c = LoadCursorW(GetModuleHandleW(nullptr), name);
    return c ? c : LoadCursorW(0, MAKEINTRESOURCEW(IDC_ARROW));
}

void choose_cursor() { SetCursor(GetKeyState(VK_CONTROL) < 0 ? drag.copy : drag.other); }

LRESULT drag_track_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    WNDPROC old = WNDPROC(hwnd_data_find(w, SLOT_DRAG_PROC));
    auto pass = [&] { return old ? CallWindowProcW(old, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp); };
    if (!drag.active) return pass();
    switch (msg) {
        case WM_MOUSEMOVE: {
            POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            ClientToScreen(w, &p);
            drag.point = p;
            explorer_drag_over(WindowFromPoint(p), p, drag.value);
            ImageList_DragMove(p.x, p.y);
            return 0;
        }
        case WM_SETCURSOR: choose_cursor(); return 1;
        case WM_KEYDOWN: case WM_KEYUP: {
            LRESULT r = pass();
            choose_cursor();
            return r;
        }
        case WM_LBUTTONUP: case WM_RBUTTONUP: {
            if ((msg == WM_RBUTTONUP) != drag.right) return 0;
            POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            ClientToScreen(w, &p);
            drag.point = p;
            drag.released = true;
            drag.active = false;
            ImageList_DragLeave(0);
            ImageList_EndDrag();
            if (GetCapture() == w) ReleaseCapture();
            return 0;
        }
        // another window took the mouse: nothing is dropped
        case WM_CAPTURECHANGED: drag.active = false; return 0;
        default: return pass();
    }
}

}  // namespace

intptr_t explorer_drag_over(HWND under, POINT point, int value) {
    HWND host = explorer_drop_host(under);
    if (!host || !SendMessageW(host, EXPLORER_DROP_ASK, 0, 0)) return 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, FEEDBACK_BYTES);
    if (!block) return 0;
    if (auto* h = static_cast<explorer_drop_header*>(GlobalLock(block))) {
        h->names_offset = 0;
        h->keys = (GetKeyState(VK_CONTROL) < 0 ? DRAG_KEY_COPY : 0) | (GetKeyState(VK_SHIFT) < 0 ? DRAG_KEY_SHIFT : 0);
        h->scope = uint32_t(value);
        h->x = point.x;
        h->y = point.y;
        GlobalUnlock(block);
    }
    intptr_t answer = SendMessageW(host, EXPLORER_DRAG_OVER, WPARAM(under), LPARAM(block));
    GlobalFree(block);
    return answer;
}

int explorer_drag_selection(HWND list, int item, bool right_button, int scope) {
    if (!list || drag.active) return DRAG_CANCEL;
    POINT press;
    GetCursorPos(&press);
    POINT at = press;
    ScreenToClient(list, &at);
    POINT corner{0, 0};
    HIMAGELIST image = HIMAGELIST(SendMessageW(list, LVM_CREATEDRAGIMAGE, WPARAM(item), LPARAM(&corner)));
    POINT position{0, 0};
    SendMessageW(list, LVM_GETITEMPOSITION, WPARAM(item), LPARAM(&position));
    drag = drag_record{};
    drag.point = press;
    drag.hotspot = POINT{at.x - corner.x, at.y - corner.y};
    drag.offset = POINT{at.x - position.x, at.y - position.y};
    drag.right = right_button;
    drag.value = scope;
    bool several = SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) > 1;
    drag.copy = several ? cursor_named(u"ExMultiC") : cursor_named(u"Copy");
    drag.other = several ? cursor_named(u"ExMulti") : LoadCursorW(0, MAKEINTRESOURCEW(IDC_ARROW));
    window_subclass(list, SLOT_DRAG_PROC, drag_track_proc);
    drag.active = true;
    // the item's picture follows the mouse over the screen
    ImageList_BeginDrag(image, 0, drag.hotspot.x, drag.hotspot.y);
    ImageList_Destroy(image);
    ImageList_DragEnter(0, press.x, press.y);
    SetCapture(list);
    choose_cursor();
    // the input as it comes: no mouse reaches this layer but what is queued
    MSG m;
    while (drag.active && PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    bool released = drag.released;
    drag.active = false;
    ImageList_EndDrag();
    if (GetCapture() == list) ReleaseCapture();
    window_unsubclass(list, SLOT_DRAG_PROC);
    if (!released) return DRAG_CANCEL;
    HWND under = WindowFromPoint(drag.point);
    int choice = 0;
    if (right_button) choice = int(popup_menu_choose(GetParent(list), u"WSlistDrag", drag.point.x, drag.point.y));
    // a move within the list puts the icon where the item was held from
    bool icon_move = !right_button && under == list && GetKeyState(VK_CONTROL) >= 0;
    POINT drop{drag.point.x - drag.offset.x, drag.point.y - drag.offset.y};
    return explorer_drag_end(list, under, icon_move ? drop : drag.point, right_button, choice, scope);
}
