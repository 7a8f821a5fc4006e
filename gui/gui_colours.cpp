// FCol and BCol turned into the colours, brushes and WM_CTLCOLOR* answers
// the windows draw with; brushes go to the deferred deletion list.
#include "gui_colours.h"
#include "gui_model.h"
#include "window_services.h"
#include "../platform/windows/controls.h"

namespace {

bool has_colour(int n, int prop) { return gui_given(n, prop) && gui_colour_given(gui_value(n, REC_PROPS + prop)); }

}  // namespace

bool gui_colour_given(word v) {
    if (!v || !is_pocket_word(v) || !gui_count(v)) return false;
    return !(gui_count(v) == 1 && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY && gui_num_at(v, 0) == 0);
}

bool gui_colour_from_value(word v, COLORREF* out) {
    if (!v || !is_pocket_word(v)) return false;
    // a list of colours (a Grid's, one per cell type): its first serves
    if (pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY) {
        if (!gui_count(v)) return false;
        v = gui_items(v)[0];
        if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY) return false;
    }
    uint64_t count = gui_count(v);
    if (count == 3) {
        COLORREF c = 0;
        // a component outside a byte (as a message may give) is no colour
        for (int i = 0; i < 3; i++) {
            int64_t k;
            if (!gui_whole_at(v, uint64_t(i), 0, 255, &k)) return false;
            c |= COLORREF(k) << (8 * i);
        }
        *out = c;
        return true;
    }
    if (count != 1) return false;
    double x = gui_num_at(v, 0);
    if (x >= 0 || x < -COLOR_COUNT) return false;
    *out = GetSysColor(int(-x) - 1);
    return true;
}

bool gui_object_colour(int n, bool back, COLORREF* out) {
    int prop = back ? PX_BCOL : PX_FCOL;
    return has_colour(n, prop) && gui_colour_from_value(gui_value(n, REC_PROPS + prop), out);
}

HBRUSH gui_background_brush(int n, HDC dc) {
    COLORREF c;
    if (!gui_object_colour(n, true, &c)) c = GetSysColor(COLOR_BTNFACE);
    if (dc) SetBkColor(dc, c);
    return CreateSolidBrush(c);
}

COLORREF gui_foreground_colour(int n) {
    COLORREF c;
    return gui_object_colour(n, false, &c) ? c : GetSysColor(COLOR_WINDOWTEXT);
}

LRESULT control_colour_brush(int, HWND, unsigned msg, HDC dc, HWND control) {
    int n = control ? gui_object_of_handle(uintptr_t(control)) : 0;
    int32_t* h = n ? gui_head(n) : nullptr;
    if (!h || msg == WM_CTLCOLORDLG) return -1;
    int cls = h[H_CLASS];
    // a Static with no border draws no background of its own
    if (cls == GC_STATIC && !(GetWindowLongPtrW(control, GWL_STYLE) & WS_BORDER)) return 0;
    // other classes without a BCol keep the default brush
    if (cls != GC_BUTTON && cls != GC_EDIT && !has_colour(n, PX_BCOL)) return -1;
    HBRUSH b;
    if (cls == GC_EDIT && !has_colour(n, PX_BCOL)) {
        // an Edit's default background is the window colour
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        b = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    } else {
        b = gui_background_brush(n, dc);
    }
    gdi_defer_delete(b);
    bool enabled = IsWindowEnabled(control);
    SetTextColor(dc, cls == GC_EDIT && !enabled ? GetSysColor(COLOR_GRAYTEXT) : gui_foreground_colour(n));
    if (cls != GC_EDIT) SetBkMode(dc, TRANSPARENT);
    return LRESULT(b);
}
