// WM_WINDOWPOSCHANGING of controls: changes that neither move nor size the
// window pass untouched; a real change of rectangle has the parent redraw
// the area the control leaves and the one it takes, so that what the parent
// draws round its children follows them.
#include "control_pos.h"
#include "window_services.h"

int control_pos_changing(int, HWND w, WINDOWPOS* pos) {
    if (!pos) return 0;
    unsigned f = pos->flags;
    if (f == (SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) || (f & SWP_NOREDRAW) ||
        ((f & SWP_NOSIZE) && (f & SWP_NOMOVE)))
        return 0;
    HWND parent = (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : 0;
    if (!parent) return 0;
    RECT now;
    GetWindowRect(w, &now);
    MapWindowPoints(0, parent, reinterpret_cast<POINT*>(&now), 2);
    RECT next = now;
    if (!(f & SWP_NOMOVE)) {
        next.right += pos->x - next.left, next.bottom += pos->y - next.top;
        next.left = pos->x, next.top = pos->y;
    }
    if (!(f & SWP_NOSIZE)) next.right = next.left + pos->cx, next.bottom = next.top + pos->cy;
    if (next.left == now.left && next.top == now.top && next.right == now.right && next.bottom == now.bottom) return 0;
    window_mark_redraw(parent, &now, true);
    window_mark_redraw(parent, &next, true);
    return 0;
}
