// Painting of controls: a Label draws its caption itself, a Static paints
// only its background, and the other controls paint as their base class
// does; each then reports the painted box as Expose. Also the scroll
// position a form's own bar moves to.
#include <vector>

#include "wndproc_internal.h"
#include "geometry.h"
#include "object_preview.h"
#include "../platform/windows/controls.h"
#include "gui_model.h"
#include "caption_text.h"
#include "justify.h"
#include "gui_colours.h"
#include "gfx_objects.h"
#include "owner_draw_buttons.h"
#include "window_pictures.h"

namespace {

constexpr unsigned DT_WORDBREAK = 0x10, DT_HIDEPREFIX = 0x100000;
constexpr int SCROLL_PAGE_STEP_DEFAULT = 10;  // tuned: a page of a bar that has no page size

void raise_expose(int object, const RECT& box) {
    if (gui_suppress_expose || box.right <= box.left || box.bottom <= box.top) return;
    wndproc_raise(object, WE_EXPOSE, {box.top, box.left, box.bottom - box.top, box.right - box.left});
}

LRESULT label_paint(HWND w, wndproc_tie* t) {
    std::vector<char16_t> text = gui_caption_units(t->object, w);
    unsigned format = gui_label_format(text.data(), false, gui_justify_code(t->object));
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    if (dc) {
        HBRUSH back = gui_background_brush(t->object, dc);
        FillRect(dc, &ps.rcPaint, back);
        DeleteObject(back);
        SetBkMode(dc, TRANSPARENT);
        bool active = IsWindowEnabled(w);
        SetTextColor(dc, active ? gui_foreground_colour(t->object) : GetSysColor(COLOR_GRAYTEXT));
        RECT all;
        GetClientRect(w, &all);
        int n = 0;
        while (text[size_t(n)]) n++;
        DrawTextW(dc, text.data(), n, &all, format);
    }
    EndPaint(w, &ps);
    return 0;
}

constexpr int COLOR_WINDOWFRAME = 6;
constexpr unsigned GM_PAINT_BACKGROUND = 2165;

void fill(HDC dc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A Static's box colour by its Style; false for the frames, which show their parent's.
bool static_box_colour(int object, COLORREF* c) {
    switch (gui_static_look(object)) {
        case SS_BLACKRECT: *c = GetSysColor(COLOR_WINDOWFRAME); return true;
        case SS_GRAYRECT: *c = GetSysColor(COLOR_BACKGROUND); return true;
        case SS_WHITERECT: *c = GetSysColor(COLOR_WINDOW); return true;
        default: return false;
    }
}

// A Static's frame: a border in its FCol, else the one its Style draws (boxes have none).
void static_frame(HWND w, HDC dc, int object) {
    COLORREF c;
    bool bordered = gui_given(object, PX_BORDER) && gui_num_at(gui_value(object, REC_PROPS + PX_BORDER), 0) != 0;
    if (bordered) {
        c = gui_foreground_colour(object);
    } else {
        switch (gui_static_look(object)) {
            case SS_BLACKFRAME: c = GetSysColor(COLOR_WINDOWFRAME); break;
            case SS_GRAYFRAME: c = GetSysColor(COLOR_BACKGROUND); break;
            case SS_WHITEFRAME: c = GetSysColor(COLOR_WINDOW); break;
            default: return;
        }
    }
    RECT r;
    GetClientRect(w, &r);
    if (r.right <= r.left || r.bottom <= r.top) return;
    fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, c);
    fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c);
    fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, c);
    fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, c);
}

// A Static's background: its BCol, else its box's colour, else its parent's BCol, else the window colour.
COLORREF static_background(int object) {
    COLORREF c;
    int parent = gui_parent_of(object);
    if (!gui_object_colour(object, true, &c) && !static_box_colour(object, &c) &&
        !(parent > 0 && parent != object && gui_object_colour(parent, true, &c)))
        c = GetSysColor(COLOR_WINDOW);
    return c;
}

LRESULT static_paint(HWND w, wndproc_tie* t) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT box = ps.rcPaint;
    if (dc) static_frame(w, dc, t->object);
    EndPaint(w, &ps);
    int object = t->object;
    gfx_paint_children(object, w);
    if (wndproc_tie_of(w)) raise_expose(object, box);
    return 0;  // the control itself draws nothing
}

}  // namespace

unsigned gui_label_format(const char16_t* caption, bool hide_prefix, int justify) {
    unsigned f = DT_WORDBREAK | DT_VCENTER;
    if (hide_prefix) f |= DT_HIDEPREFIX;
    if (justify == 2) f |= DT_RIGHT;
    else if (justify == 3 || justify == 4) f |= DT_CENTER;
    bool feed = false;
    for (const char16_t* s = caption; s && *s; s++)
        if (*s == u'\n') feed = true;
    // One line is centred; lines stand from the top, wrapped.
    return feed ? f & ~DT_VCENTER : f | DT_SINGLELINE | DT_VCENTER;
}

LRESULT control_paint(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, bool* done) {
    *done = true;
    switch (msg) {
        case WM_PAINT: {
            if (t->cls == GC_LABEL) return label_paint(w, t);
            if (t->cls == GC_STATIC) {
                LRESULT r = static_paint(w, t);
                object_preview_invalidate(w);
                return r;
            }
            RECT box{0, 0, 0, 0};
            GetUpdateRect(w, &box, 0);
            int object = t->object;
            // a Button with a picture paints its own face
            bool own_face = t->cls == GC_BUTTON && button_owner_drawn(object);
            LRESULT r = own_face ? owner_button_paint(w, object) : wndproc_pass_on(w, t, msg, wp, lp);
            if (wndproc_tie_of(w)) raise_expose(object, box);
            return r;
        }
        case WM_ERASEBKGND:
            if (window_picture_erase(t->object, w, HDC(wp))) return 1;
            if (t->cls == GC_STATIC) {
                RECT all;
                GetClientRect(w, &all);
                fill(HDC(wp), all, static_background(t->object));
                return 1;
            }
            break;
        case GM_PAINT_BACKGROUND: {
            // the background painted into the context and rectangle given
            HDC dc = HDC(wp);
            RECT area;
            if (lp) area = *reinterpret_cast<const RECT*>(lp);
            else GetClientRect(w, &area);
            if (!dc || t->cls == CC_COMBO) return 1;
            if (t->cls == CC_COMBOEX) return wndproc_pass_on(w, t, msg, wp, lp);
            COLORREF c;
            if (t->cls == GC_STATIC) {
                fill(dc, area, static_background(t->object));
            } else if (t->cls == GC_BUTTON) {
                // a push button without a picture shows its BCol; the others paint their own face
                bool push = !gui_given(t->object, PX_STYLE) || gui_push_style(gui_value(t->object, REC_PROPS + PX_STYLE));
                if (push && !button_owner_drawn(t->object) && gui_object_colour(t->object, true, &c)) fill(dc, area, c);
            } else {
                HBRUSH back = gui_background_brush(t->object, dc);
                FillRect(dc, &area, back);
                DeleteObject(back);
            }
            return 1;
        }
        default: wndproc_rows_passed(t, ROWS_CONTROL_PAINT); break;
    }
    *done = false;
    return 0;
}

int gui_scroll_target(HWND w, bool vertical, int code, int position) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(w, vertical ? SB_VERT : SB_HORZ, &si);
    int page = si.nPage ? int(si.nPage) : SCROLL_PAGE_STEP_DEFAULT;
    int target;
    switch (code) {
        case -1: target = si.nPos - 1; break;
        case 1: target = si.nPos + 1; break;
        case -2: target = si.nPos - page; break;
        case 2: target = si.nPos + page; break;
        case 0: return position;  // the thumb goes where it was put
        case -3: target = si.nMin; break;
        case 3: target = si.nMax; break;  // clamped below
        default: return si.nPos;
    }
    // the last position leaves a page in view
    int last = si.nMax - (si.nPage ? int(si.nPage) - 1 : 0);
    if (last < si.nMin) last = si.nMin;
    return target < si.nMin ? si.nMin : target > last ? last : target;
}

void gui_scroll_apply(HWND w, bool vertical, int code, int position) {
    int bar = vertical ? SB_VERT : SB_HORZ;
    int target = code == 0 ? position : gui_scroll_target(w, vertical, code, position);
    if (target != GetScrollPos(w, bar)) SetScrollPos(w, bar, target, 1);
}
