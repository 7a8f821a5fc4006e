// Control rows about a window's frame and the presses and moves around it:
// the frame painted round the window (the Grid's round its cell editors),
// the capture let go, the cursor put at a point, a drag started from the
// frame, and a combo's closing list told to its form.
#include "child_edges.h"
#include "drag_objects.h"
#include "geometry.h"
#include "grid_edit.h"
#include "gui_model.h"
#include "owner_draw.h"
#include "wndproc_internal.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

namespace {

constexpr unsigned GM_RELEASE_CAPTURE = 2147, GM_MOVE_CURSOR = 2159;

// The edge the parent draws round the window, when the object has one.
void outline_in_parent(HWND w, int n) {
    int e = child_edge_style(n);
    if (e == EDGE_NONE || e == EDGE_DEFAULT || e == EDGE_DIALOG) return;
    if (HWND parent = GetParent(w)) draw_child_outline(parent, w, e);
}

LRESULT frame_paint(HWND w, wndproc_tie* t, WPARAM wp, LPARAM lp) {
    int n = t->object, cls = t->cls;
    // a control editing a Grid's cells has the frame the Grid draws
    if (grid_editor_has_border(n)) {
        grid_editor_frame_paint(w, GetParent(w));
        return 1;
    }
    if (!IsWindowVisible(w)) return 0;
    if (cls == GC_BUTTON || cls == GC_EDIT || cls == CC_LIST) return wndproc_pass_on(w, t, WM_NCPAINT, wp, lp);
    if (cls == GC_STATIC) {
        // its own frame is drawn with its face; the parent's edge round it here
        outline_in_parent(w, n);
        return 0;
    }
    LRESULT r = wndproc_pass_on(w, t, WM_NCPAINT, wp, lp);
    if (!(t = wndproc_tie_of(w))) return r;
    int e = child_edge_style(n);
    if (e == EDGE_NONE || e == EDGE_DEFAULT || e == EDGE_DIALOG) return r;
    outline_in_parent(w, n);
    return 0;
}

// The form the object is on: its window hears what the object does.
HWND form_window_of(int n) {
    for (int k = gui_parent_of(n); k > 0; k = gui_parent_of(k)) {
        if (gui_class_of(k) == GC_FORM) return HWND(gui_window_handle(k));
        if (k == gui_parent_of(k)) break;
    }
    return 0;
}

LRESULT combo_show_dropdown(HWND w, wndproc_tie* t, WPARAM wp, LPARAM lp) {
    bool closing = !wp && SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0);
    int n = t->object;
    LRESULT r = wndproc_pass_on(w, t, CB_SHOWDROPDOWN, wp, lp);
    if (!closing || !wndproc_tie_of(w)) return r;
    // the form is told the list closed; the list's own notice raised CloseUp already
    if (HWND form = form_window_of(n)) {
        gui_quiet_change++;
        SendMessageW(form, WM_COMMAND, WPARAM(CBN_CLOSEUP) << 16, LPARAM(w));
        gui_quiet_change--;
    }
    if (IsWindow(w)) InvalidateRect(w, nullptr, 1);
    return r;
}

}  // namespace

bool control_frame_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* r) {
    switch (msg) {
        case WM_NCPAINT: *r = frame_paint(w, t, wp, lp); return true;
        case GM_RELEASE_CAPTURE:
            if (GetCapture() == w) ReleaseCapture();
            *r = 0;
            return true;
        case GM_MOVE_CURSOR: {
            // the cursor goes to the point, and the control hears it as a mouse move
            POINT at{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            ClientToScreen(w, &at);
            SetCursorPos(at.x, at.y);
            *r = SendMessageW(w, WM_MOUSEMOVE, wp, lp);
            return true;
        }
        case WM_NCLBUTTONDOWN: {
            // a press on the frame may start the object's drag
            POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            ScreenToClient(w, &p);
            LPARAM at = LPARAM((uint32_t(uint16_t(p.y)) << 16) | uint16_t(p.x));
            if (drag_mouse_down(w, t->object, at)) *r = 0;
            else *r = (t = wndproc_tie_of(w)) ? wndproc_pass_on(w, t, msg, wp, lp) : 0;
            return true;
        }
        case CB_SHOWDROPDOWN:
            if (t->cls != CC_COMBO) return false;
            *r = combo_show_dropdown(w, t, wp, lp);
            return true;
        default: return false;
    }
}
