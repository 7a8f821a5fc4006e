// The SM object's windows: the container sizes and centres the character
// screen in whole cells; ⎕SR itself draws in the terminal.
#include "sm_object.h"

#include <string>

#include "../platform/windows/controls.h"
#include "hwnd_data.h"
#include "window_classes.h"

// Runs a container window holding one child, which is kept to a whole number of character cells
// and centred. Creation makes the child, and each resize sends the container SM_FIT_CHILD, which
// asks sm_cell_size for the cell and places the child by sm_child_rect. Focus given to the
// container passes to the child. The class function must run before a container is created,
// because it fills the screen class name that WM_CREATE uses.
HWND sm_screen_window = 0;

namespace {

constexpr int LAYER_CELL_W = 8, LAYER_CELL_H = 16;   // the layer's fixed-metric font

void layer_cell(int* w, int* h) {
    *w = LAYER_CELL_W;
    *h = LAYER_CELL_H;
}

std::u16string container_name, screen_name;

// Finds the screen by the child id 1 it was given in WM_CREATE, so other children of the container
// are passed over; a change of that id must be made in both places.
HWND child_of(HWND w) {
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrW(c, GWLP_ID) == 1) return c;
    return 0;
}

}  // namespace

void (*sm_cell_size)(int* width, int* height) = layer_cell;

LRESULT sm_screen_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, msg, wp, lp); }

// A 645 by 400 client with 8 by 16 cells gives 80 columns and 25 rows; the 5 spare pixels halve to
// 2, so the result is (2,0,642,400). A client narrower than one cell still gets one column, which
// then reaches past its edge.
RECT sm_child_rect(int cw, int ch, int cell_w, int cell_h) {
    if (cell_w < 1) cell_w = 1;
    if (cell_h < 1) cell_h = 1;
    int cols = cw / cell_w, rows = ch / cell_h;
    if (cols < 1) cols = 1;
    if (rows < 1) rows = 1;
    int x = (cw % cell_w) / 2, y = (ch % cell_h) / 2;
    return RECT{x, y, x + cols * cell_w, y + rows * cell_h};
}

const char16_t* sm_object_window_class() {
    WNDCLASSW have;
    container_name = instance_class_name(u"TavrelSMObj");
    screen_name = instance_class_name(u"TavrelSM");
    if (!GetClassInfoW(program_instance(), container_name.c_str(), &have)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = sm_screen_proc;
        wc.lpszClassName = u"TavrelSM";
        wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
        register_class_from_record(&wc);
        WNDCLASSW box{};
        box.lpfnWndProc = sm_object_proc;
        box.lpszClassName = u"TavrelSMObj";
        register_class_from_record(&box);
    }
    return container_name.c_str();
}

LRESULT sm_object_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            RECT r;
            GetClientRect(w, &r);
            HWND c = CreateWindowExW(0, screen_name.c_str(), u"", WS_CHILD, 0, 0, r.right, r.bottom, w, 1,
                                     program_instance(), nullptr);
            sm_screen_window = c;
            ShowWindow(c, SW_SHOWNA);
            return 0;
        }
        case WM_DESTROY: {
            HWND c = child_of(w);
            if (c) DestroyWindow(c);
            // The global names the last screen made, so it is cleared only when it is this
            // container's child; another container's screen stays recorded.
            if (sm_screen_window == c) sm_screen_window = 0;
            break;
        }
        case WM_SIZE:
            InvalidateRect(w, nullptr, 1);
            if (child_of(w)) SendMessageW(w, SM_FIT_CHILD, 0, 0);
            break;
        case SM_FIT_CHILD: {
            RECT r;
            GetClientRect(w, &r);
            HWND c = child_of(w);
            // An empty client area, as when minimised, leaves the child at its last size and place
            // instead of shrinking it to one cell.
            if (!c || r.right <= 0 || r.bottom <= 0) return 0;
            // The layer's cell stands if the callback leaves its outputs untouched.
            int cw = LAYER_CELL_W, ch = LAYER_CELL_H;
            sm_cell_size(&cw, &ch);
            RECT to = sm_child_rect(r.right, r.bottom, cw, ch);
            SetWindowPos(c, 0, to.left, to.top, to.right - to.left, to.bottom - to.top,
                         SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SETFOCUS:
            if (HWND c = child_of(w)) SetFocus(c);
            return 0;
        case SM_PAINT_BLACK: {
            HWND c = child_of(w);
            if (!c) return 0;
            HDC dc = GetDC(c);
            RECT r;
            GetClientRect(c, &r);
            FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
            ReleaseDC(c, dc);
            return 0;
        }
        case SM_OBJECT_NUMBER:
            return LRESULT(hwnd_data_find(w, HWD_OBJECT));
        default:
            break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}
