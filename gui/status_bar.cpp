// Painting of StatusBars: the fields, their borders and texts, and the size
// grip, drawn into a bitmap and copied to the bar's window in one go.
#include "status_bar.h"
#include "coords.h"
#include "geometry.h"
#include "hwnd_data.h"
#include "gfx_objects.h"
#include "gui_colours.h"
#include "gui_fonts.h"
#include "gui_model.h"
#include "owner_draw.h"
#include "text_cut.h"
#include "visual_styles.h"
#include "window_pictures.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "windowless_coord.h"

namespace {

constexpr int COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;
constexpr int FIELD_INSET = 2;         // text keeps this far from the field's edges
constexpr int GRIP_MIN = 14;           // a bar this small or smaller has no grip
constexpr int TEXT_UNITS = 255;        // of a caption or text drawn
constexpr unsigned SRCCOPY_ROP = 0x00CC0020;

// An RGB triple, or a system colour given as its complemented index.
bool colour_of(int n, int prop, COLORREF* c) { return gui_object_colour(n, prop == PX_BCOL, c); }

int text_of(int n, int prop, char16_t* out) {
    word v = gui_given(n, prop) ? gui_value(n, REC_PROPS + prop) : 0;
    return text16_cut(v, out, TEXT_UNITS);
}

bool visible(int n) {
    bool ok;
    return !gui_given(n, PX_VISIBLE) || gui_int_of(gui_value(n, REC_PROPS + PX_VISIBLE), &ok) != 0;
}

int64_t border_of(int n) {
    if (!gui_given(n, PX_BORDER)) return gui_default_border(n, gui_class_of(n));
    bool ok;
    return gui_int_of(gui_value(n, REC_PROPS + PX_BORDER), &ok);
}

int edge_style_of(int field) {
    static const char* const names[] = {"None", "Plinth", "Recess", "Groove", "Ridge", "Shadow", "Default", "Dialog"};
    static const int id = gui_property_id(u"EdgeStyle");
    word v = id >= 0 ? gui_other_value(field, id) : 0;
    for (int i = 0; v && i < 8; i++)
        if (gui_text_equals(v, names[i])) return i;
    return EDGE_RECESS;
}

void line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

}  // namespace

// Only Visible hides a field: a rectangle given with its edges the other way
// round is the same rectangle and is drawn.
bool statusfield_rect(int field, RECT* r) {
    if (gui_class_of(field) != CC_STATUSFIELD || !visible(field)) return false;
    pixel_box b{0, 0, 0, 0};
    init_object_geometry(field, &b);
    int x0 = b.x, x1 = b.x + b.width, y0 = b.y, y1 = b.y + b.height;
    *r = RECT{x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0};
    return r->right > r->left && r->bottom > r->top;
}

int statusfield_caption_width(int field) {
    char16_t text[TEXT_UNITS + 1];
    if (!text_of(field, PX_CAPTION, text)) return 0;
    // measured on a context like the screen's
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, object_font(field));
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    return r.right - r.left;
}

int statusfield_paint(int field, HDC dc) {
    RECT r;
    if (!statusfield_rect(field, &r)) return 1;
    int bar = gui_head(field)[H_PARENT];
    HWND bar_window = HWND(gui_window_handle(bar));
    // its background is the bar's erase
    // no style draws the pane: a field's own edge (Recess unless it names another), outwards;
    // one that names None still shows where it is, by a thin frame
    if (border_of(field) && !theme_draw_status_pane(bar_window, dc, r)) {
        int edge = edge_style_of(field);
        if (edge != EDGE_NONE) {
            draw_border(dc, r, edge, 1, -1);
        } else {
            HGDIOBJ pen = SelectObject(dc, gdi_cached_object(GC_PEN_FRAME));
            HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
            SelectObject(dc, brush);
            SelectObject(dc, pen);
        }
    }
    COLORREF fore = GetSysColor(COLOR_BTNTEXT);
    if (!colour_of(field, PX_FCOL, &fore)) colour_of(bar, PX_FCOL, &fore);
    COLORREF old_colour = SetTextColor(dc, fore);
    RECT in{r.left + FIELD_INSET, r.top + FIELD_INSET, r.right - FIELD_INSET, r.bottom - FIELD_INSET};
    HGDIOBJ old_font = SelectObject(dc, object_font(field));
    char16_t text[TEXT_UNITS + 1];
    if (text_of(field, PX_CAPTION, text)) {
        DrawTextW(dc, text, -1, &in, DT_SINGLELINE | DT_VCENTER);
        RECT m{0, 0, 0, 0};
        DrawTextW(dc, text, -1, &m, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT);
        in.left += m.right - m.left;
    }
    if (text_of(field, PX_TEXT, text)) DrawTextW(dc, text, -1, &in, DT_SINGLELINE | DT_VCENTER);
    SelectObject(dc, old_font);
    SetTextColor(dc, old_colour);
    return 1;
}

namespace {

template <class F> void each_field(int bar, F f) {
    for (int k = 1; k < gui_object_limit(); k++) {
        int32_t* h = gui_head(k);
        if (h && h[H_PARENT] == bar && h[H_CLASS] == CC_STATUSFIELD) f(k);
    }
}

}  // namespace

void statusbar_erase(int bar, HDC dc, const RECT* area) {
    if (!dc || !area) return;
    HRGN rest = CreateRectRgn(area->left, area->top, area->right, area->bottom);
    each_field(bar, [&](int k) {
        RECT r;
        COLORREF c;
        int mode;
        if (!statusfield_rect(k, &r)) return;
        bool colour = colour_of(k, PX_BCOL, &c);
        if (!colour && !gui_object_picture(k, &mode)) return;
        // a field of its own background: its colour, its picture over it
        HRGN only = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        SelectClipRgn(dc, only);
        HBRUSH b = colour ? CreateSolidBrush(c) : gui_background_brush(bar, 0);
        gfx_fill_background(k, dc, b, &r);
        DeleteObject(b);
        CombineRgn(rest, rest, only, RGN_DIFF);
        DeleteObject(only);
    });
    SelectClipRgn(dc, rest);
    HBRUSH b = gui_background_brush(bar, 0);
    gfx_fill_background(bar, dc, b, area);
    DeleteObject(b);
    SelectClipRgn(dc, 0);
    DeleteObject(rest);
}

void statusbar_fields_clip(int bar, HDC dc) {
    HWND w = HWND(gui_window_handle(bar));
    if (!w || !dc) return;
    RECT c;
    GetClientRect(w, &c);
    HRGN clip = CreateRectRgn(c.left, c.top, c.right, c.bottom);
    each_field(bar, [&](int k) {
        RECT r;
        if (!statusfield_rect(k, &r)) return;
        // the edge is drawn outside the rectangle
        int e = edge_width(edge_style_of(k));
        HRGN field = CreateRectRgn(r.left - e, r.top - e, r.right + e, r.bottom + e);
        CombineRgn(clip, clip, field, RGN_DIFF);
        DeleteObject(field);
    });
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
}

// A grip only where it can size the form: a Sizeable form that is not
// maximised, under a bar large enough to hold it.
bool statusbar_has_grip(int bar) {
    int32_t* h = gui_head(bar);
    if (!h || gui_class_of(bar) != CC_STATUSBAR) return false;
    int form = h[H_PARENT];
    if (gui_class_of(form) != GC_FORM) return false;
    bool ok;
    if (gui_given(form, PX_SIZEABLE) && gui_int_of(gui_value(form, REC_PROPS + PX_SIZEABLE), &ok) == 0) return false;
    HWND fw = HWND(gui_window_handle(form)), bw = HWND(gui_window_handle(bar));
    if (!bw || (fw && IsZoomed(fw))) return false;
    RECT c;
    GetClientRect(bw, &c);
    return c.right - c.left > GRIP_MIN && c.bottom - c.top > GRIP_MIN;
}

void statusbar_size_grip(HDC dc, int bar) {
    if (!statusbar_has_grip(bar)) return;
    RECT c;
    GetClientRect(HWND(gui_window_handle(bar)), &c);
    int x = c.right, y = c.bottom;
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    colour_of(bar, PX_BCOL, &face);
    HPEN pens[3] = {CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)),
                    CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)), CreatePen(PS_SOLID, 1, face)};
    // by distance from the corner: 0 highlight, 1 shadow, 2 background
    static const int8_t pen_of[13] = {2, 2, 1, 1, 0, 2, 1, 1, 0, 2, 1, 1, 0};
    HGDIOBJ old = SelectObject(dc, pens[0]);
    for (int n = 12; n >= 0; n--) {
        SelectObject(dc, pens[pen_of[n]]);
        line(dc, x - n, y, x, y - n);
    }
    SelectObject(dc, old);
    for (HPEN p : pens) DeleteObject(p);
}

void statusbar_paint(int bar) {
    HWND w = HWND(gui_window_handle(bar));
    if (!w) return;
    RECT c;
    GetClientRect(w, &c);
    ValidateRect(w, nullptr);
    HDC dc = GetDC(w);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bits = CreateCompatibleBitmap(dc, c.right - c.left, c.bottom - c.top);
    HGDIOBJ old_bits = SelectObject(mem, bits);
    // no visual styles draw the bar: the form's own erase does
    SendMessageW(w, STATUSBAR_ERASE_MESSAGE, WPARAM(mem), LPARAM(&c));
    int mode = SetBkMode(mem, TRANSPARENT);
    each_field(bar, [&](int k) { statusfield_paint(k, mem); });
    SetBkMode(mem, mode);
    statusbar_size_grip(mem, bar);
    // graphics stay out of the fields
    statusbar_fields_clip(bar, mem);
    gfx_paint_layer_into(bar, mem, nullptr, -1, nullptr, nullptr);
    SelectClipRgn(mem, 0);
    if (!gui_suppress_expose && c.right > c.left && c.bottom > c.top)
        wndproc_raise(bar, WE_EXPOSE, {c.top, c.left, c.bottom - c.top, c.right - c.left});
    BitBlt(dc, 0, 0, c.right - c.left, c.bottom - c.top, mem, 0, 0, SRCCOPY_ROP);
    SelectObject(mem, old_bits);
    DeleteObject(bits);
    DeleteDC(mem);
    ReleaseDC(w, dc);
    // a window drawn over the bar (its owner names it) follows each paint
    if (HWND over = HWND(hwnd_data_find(w, HWD_AFTER_PAINT))) InvalidateRect(over, nullptr, 1);
}

void status_field_repaint(int field) {
    int32_t* h = gui_head(field);
    if (HWND bar = h ? HWND(gui_window_handle(h[H_PARENT])) : 0) InvalidateRect(bar, nullptr, 1);
}

void status_field_made(int field) {
    // no window keeps its place: its record does
    settle_open_geometry(field, true);
    windowless_coord_made(field);
    int code = status_field_code(field);
    if (code >= SF_CAPSLOCK && code <= SF_SCROLLLOCK) {
        gui_store(field, REC_PROPS + PX_TEXT, gui_text_value(status_key_text(code)));
        gui_set_given(field, PX_TEXT, true);
    }
    refresh_status_field(true, code);
    status_field_repaint(field);
}
