// A form's frame band in the button-face colour with its 3-D lines, the
// separators of its scroll bars and the sunken edge of a caption bar.
#include "form_frame_paint.h"
#include "../platform/gdi/gdi_shapes.h"
#include "../platform/windows/menu.h"
#include "owner_draw.h"

void form_frame_size(HWND w, int* x, int* y) {
    uint32_t style = uint32_t(GetWindowLongW(w, GWL_STYLE)), ex = uint32_t(GetWindowLongW(w, GWL_EXSTYLE));
    *x = *y = 0;
    if (style & WS_THICKFRAME) {
        *x = GetSystemMetrics(SM_CXSIZEFRAME), *y = GetSystemMetrics(SM_CYSIZEFRAME);
    } else if (ex & WS_EX_DLGMODALFRAME) {
        *x = GetSystemMetrics(SM_CXFIXEDFRAME) + 1, *y = GetSystemMetrics(SM_CYFIXEDFRAME) + 1;
    }
}

namespace {

void pen_line(HDC dc, gdi_cached pen, int x0, int y0, int x1, int y1) {
    HGDIOBJ old = SelectObject(dc, gdi_cached_object(pen));
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
}

}  // namespace

int paint_form_frame(HWND w) {
    if (!w || IsIconic(w)) return 0;
    int f, fy;
    form_frame_size(w, &f, &fy);
    if (f <= 0 || f != fy) return 0;
    uint32_t style = uint32_t(GetWindowLongW(w, GWL_STYLE)), ex = uint32_t(GetWindowLongW(w, GWL_EXSTYLE));
    RECT wr;
    GetWindowRect(w, &wr);
    RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
    HDC dc = GetWindowDC(w);
    if (!dc) return 0;
    if (style & WS_BORDER) {
        pen_line(dc, GC_PEN_SHADOW, r.left, r.bottom - 1, r.left, r.top);
        pen_line(dc, GC_PEN_SHADOW, r.left, r.top, r.right - 1, r.top);
        pen_line(dc, GC_PEN_FRAME, r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
        pen_line(dc, GC_PEN_FRAME, r.right - 1, r.bottom, r.right - 1, r.top);
        r.left++, r.top++, r.right--, r.bottom--;
    }
    HPEN band = CreatePen(PS_INSIDEFRAME, f, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old_pen = SelectObject(dc, band), old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(band);
    pen_line(dc, GC_PEN_HIGHLIGHT, r.left, r.bottom - 1, r.left, r.top);
    pen_line(dc, GC_PEN_HIGHLIGHT, r.left, r.top, r.right - 1, r.top);
    pen_line(dc, GC_PEN_SHADOW, r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
    pen_line(dc, GC_PEN_SHADOW, r.right - 1, r.bottom, r.right - 1, r.top);
    RECT in{r.left + f, r.top + f, r.right - f, r.bottom - f};
    if (style & WS_VSCROLL) {
        int x = in.right - GetSystemMetrics(SM_CXVSCROLL) - 1;
        pen_line(dc, GC_PEN_FRAME, x, in.top, x, in.bottom);
    }
    if (style & WS_HSCROLL) {
        int y = in.bottom - GetSystemMetrics(SM_CYHSCROLL) - 1;
        pen_line(dc, GC_PEN_FRAME, in.left, y, in.right, y);
    }
    if ((style & WS_CAPTION) == WS_CAPTION && !GetMenu(w)) {
        RECT bar{in.left, in.top, in.right + ((ex & WS_EX_DLGMODALFRAME) ? 1 : 0),
                 in.top + GetSystemMetrics(SM_CYCAPTION) - 2};
        draw_border(dc, bar, EDGE_RECESS, 1, 1);
    }
    ReleaseDC(w, dc);
    return 1;
}

HRGN frame_inner_region(HWND w) {
    int fx = 0, fy = 0;
    form_frame_size(w, &fx, &fy);
    RECT wr{0, 0, 0, 0};
    GetWindowRect(w, &wr);
    return CreateRectRgn(fx, fy, wr.right - wr.left - fx, wr.bottom - wr.top - fy);
}
