// Owner-drawn Button faces (Picture and BtnPix) and unthemed Group frames:
// the 3-D frames, the picture moved as the button goes down, the caption
// embossed when disabled, and the double-buffered face of larger buttons.
#include "owner_draw_buttons.h"

#include "../platform/gdi/gdi_dib.h"
#include "../platform/gdi/gdi_shapes.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"
#include "caption_text.h"
#include "coords.h"
#include "gui_colours.h"
#include "gui_fonts.h"
#include "gui_model.h"
#include "image_objects.h"
#include "justify.h"
#include "owner_draw.h"
#include "picture_draw.h"
#include "visual_styles.h"

namespace {

constexpr int GC_TOOLBAR = 36, GC_BITMAP = 25, GC_ICON = 26;
constexpr int DIRECT_PAINT_MAX = 32;    // buttons this small paint straight into the window
constexpr int DOWN_DX = 2, DOWN_DY = 3;  // how far a pressed face moves
constexpr int CAPTION_INSET = 2;
constexpr int GROUP_CAPTION_X = 10;      // the caption's left, less the frame inset
constexpr int GROUP_CAPTION_UNITS = 255;
constexpr unsigned DT_WORDBREAK_ = 0x10;
constexpr int COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20, COLOR_WINDOWFRAME = 6;

int other_id(const char16_t* name) { return gui_property_id(name); }

word other(int n, const char16_t* name) {
    int id = other_id(name);
    return id >= 0 ? gui_other_value(n, id) : 0;
}

int64_t given_int(int n, int prop, int64_t dflt) {
    if (!gui_given(n, prop)) return dflt;
    bool ok;
    int64_t x = gui_int_of(gui_value(n, REC_PROPS + prop), &ok);
    return ok ? x : dflt;
}

// The Picture's object and mode: an object, or (object mode).
int picture_of(int n, int* mode) {
    *mode = 0;
    word v = other(n, u"Picture");
    if (!v) return 0;
    if (int k = gui_object_of_value(v)) return k;
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY || !gui_count(v)) return 0;
    if (gui_count(v) > 1) {
        bool ok;
        int64_t m = gui_int_of(gui_items(v)[1], &ok);
        *mode = ok && m >= 0 && m <= 3 ? int(m) : 0;
    }
    return gui_object_of_value(gui_items(v)[0]);
}

// BtnPix entry 1 up, 2 down, 3 disabled: the object it names, 0 when none.
int btnpix_entry(word pix, int state) {
    if (int k = gui_object_of_value(pix)) return state == 1 ? k : 0;
    if (!is_pocket_word(pix) || pocket_kind_of(as_pocket(pix)) != KIND_NESTED_ARRAY) return 0;
    if (state < 1 || uint64_t(state) > gui_count(pix)) return 0;
    return gui_object_of_value(gui_items(pix)[state - 1]);
}

bool push_style(int n) {
    if (!gui_given(n, PX_STYLE)) return true;
    return gui_push_style(gui_value(n, REC_PROPS + PX_STYLE));
}

bool in_toolbar(int n) { return gui_class_of(gui_parent_of(n)) == GC_TOOLBAR; }

void line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void pen_line(HDC dc, gdi_cached pen, int x0, int y0, int x1, int y1) {
    HGDIOBJ old = SelectObject(dc, gdi_cached_object(pen));
    line(dc, x0, y0, x1, y1);
    SelectObject(dc, old);
}

// Bottom and right edge in one pen, top and left in another (lines end one
// short, as the system draws them).
void edges(HDC dc, const RECT& r, gdi_cached top_left, gdi_cached bottom_right) {
    pen_line(dc, bottom_right, r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
    pen_line(dc, bottom_right, r.right - 1, r.top, r.right - 1, r.bottom);
    pen_line(dc, top_left, r.left, r.top, r.right - 1, r.top);
    pen_line(dc, top_left, r.left, r.top, r.left, r.bottom - 1);
}

void shrink(RECT* r, int by) { r->left += by, r->top += by, r->right -= by, r->bottom -= by; }

// The caption: embossed when disabled.
void draw_caption(HDC dc, const char16_t* text, RECT r, unsigned format, bool enabled, COLORREF fore) {
    int old_mode = SetBkMode(dc, TRANSPARENT);
    if (enabled) {
        COLORREF old = SetTextColor(dc, fore);
        DrawTextW(dc, text, -1, &r, format);
        SetTextColor(dc, old);
    } else {
        RECT lit{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextW(dc, text, -1, &lit, format);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, text, -1, &r, format);
        SetTextColor(dc, old);
    }
    SetBkMode(dc, old_mode);
}

void focus_rect(HDC dc, RECT r) {
    shrink(&r, 1);
    HPEN dots = CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old_pen = SelectObject(dc, dots), old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(dots);
}

// The face, frame, picture and caption of a button without BtnPix.
void paint_plain_face(HDC dc, int n, HWND w, const RECT& client) {
    bool check = !push_style(n);
    int64_t bits = given_int(n, PX_STATE, 0);
    bool down = (bits & 3) || (check && SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED) || button_is_pushed(w);
    bool hot = button_mouse_over(w);
    int mode;
    int picture = picture_of(n, &mode);
    std::vector<char16_t> caption = gui_caption_units(n, w);
    bool enabled = IsWindowEnabled(w) != 0;
    HGDIOBJ old_font = SelectObject(dc, object_font(n));
    if (theme_draw_push_button(w, dc, hot, down, client, caption.data(), object_font(n), false)) {
        if (picture) picture_object_draw(dc, picture, client, mode, down);
        SelectObject(dc, old_font);
        return;
    }
    RECT face = client;
    button_draw_frame(dc, &face, n, (bits & 3) || button_is_pushed(w));
    FillRect(dc, &face, HBRUSH(gdi_cached_object(check && down ? GC_BRUSH_HIGHLIGHT : GC_BRUSH_FACE)));
    RECT content = face;
    if (down) {
        int dx = DOWN_DX + (gui_class_of(picture) == 32 /* Metafile */ ? 1 : 0);
        content.left += dx, content.right += dx, content.top += DOWN_DY, content.bottom += DOWN_DY;
    }
    if (!picture || !picture_object_draw(dc, picture, content, mode, down)) {
        if (picture) {
            HBRUSH back = gui_background_brush(n, dc);
            FillRect(dc, &face, back);
            DeleteObject(back);
        }
    }
    if (caption[0]) {
        int justify = gui_justify_code(n);
        unsigned format = DT_WORDBREAK_ | DT_VCENTER | (justify == 1 ? DT_LEFT : justify == 2 ? DT_RIGHT : DT_CENTER);
        bool feed = false;
        for (char16_t c : caption) feed = feed || c == u'\n';
        if (!feed) format |= DT_SINGLELINE;
        RECT text = content;
        text.left += CAPTION_INSET, text.right -= CAPTION_INSET;
        draw_caption(dc, caption.data(), text, format, enabled, gui_foreground_colour(n));
    }
    if (GetFocus() == w) focus_rect(dc, client);
    SelectObject(dc, old_font);
}

// The effective edge of a Group: its EdgeStyle, none without a Border.
int group_edge(int n) {
    static const char* const names[] = {"None", "Plinth", "Recess", "Groove", "Ridge", "Shadow", "Default", "Dialog"};
    if (gui_given(n, PX_BORDER) && given_int(n, PX_BORDER, 1) == 0) return EDGE_NONE;
    word v = other(n, u"EdgeStyle");
    int style = EDGE_GROOVE;   // a Group's own edge
    for (int i = 0; v && i < 8; i++)
        if (gui_text_equals(v, names[i])) style = i;
    return style == EDGE_DEFAULT || style == EDGE_DIALOG ? EDGE_NONE : style;
}

}  // namespace

bool button_owner_drawn(int n) {
    if (gui_class_of(n) != GC_BUTTON) return false;
    int mode;
    return picture_of(n, &mode) || other(n, u"BtnPix");
}

bool button_mouse_over(HWND w) {
    if (GetKeyState(VK_LBUTTON) & 0x8000) return false;
    POINT p;
    if (!GetCursorPos(&p)) return false;
    RECT r;
    GetWindowRect(w, &r);
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool button_is_pushed(HWND w) { return (SendMessageW(w, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }

int button_picture_of(int n, int* mode) { return picture_of(n, mode); }

void outline_rect(HDC dc, const RECT& r, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right - 1, r.top);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left, r.bottom - 1);
    LineTo(dc, r.left, r.top);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void flat_frame(HDC dc, RECT* r, bool down) {
    if (down) {
        edges(dc, *r, GC_PEN_SHADOW, GC_PEN_HIGHLIGHT);
    } else {
        edges(dc, *r, GC_PEN_HIGHLIGHT, GC_PEN_SHADOW);
    }
    shrink(r, 1);
}

void button_draw_frame(HDC dc, RECT* r, int n, bool down) {
    bool toolbar = in_toolbar(n);
    bool is_default = given_int(n, PX_DEFAULT, 0) != 0;
    if (is_default) {
        outline_rect(dc, *r, GetSysColor(COLOR_WINDOWFRAME));
        shrink(r, 1);
    }
    if (!down) {
        pen_line(dc, GC_PEN_FRAME, r->left, r->bottom - 1, r->right, r->bottom - 1);
        pen_line(dc, GC_PEN_FRAME, r->right - 1, r->top, r->right - 1, r->bottom);
        if (!toolbar) {
            pen_line(dc, GC_PEN_FACE, r->left, r->top, r->right - 1, r->top);
            pen_line(dc, GC_PEN_FACE, r->left, r->top, r->left, r->bottom - 1);
            r->left++, r->top++;
        }
        int inner_bottom = r->bottom - 2, inner_right = r->right - 2;
        pen_line(dc, GC_PEN_SHADOW, r->left, inner_bottom, inner_right + 1, inner_bottom);
        pen_line(dc, GC_PEN_SHADOW, inner_right, r->top, inner_right, inner_bottom);
        pen_line(dc, GC_PEN_HIGHLIGHT, r->left, r->top, inner_right, r->top);
        pen_line(dc, GC_PEN_HIGHLIGHT, r->left, r->top, r->left, inner_bottom - (toolbar ? 0 : 1));
        r->left++, r->top++, r->right -= 2, r->bottom -= 2;
        return;
    }
    if (is_default) {
        outline_rect(dc, *r, GetSysColor(COLOR_BTNSHADOW));
        shrink(r, 1);
        return;
    }
    edges(dc, *r, toolbar ? GC_PEN_FRAME : GC_PEN_SHADOW, GC_PEN_HIGHLIGHT);
    RECT in{r->left + 1, r->top + 1, r->right - 1, r->bottom - 1};
    edges(dc, in, toolbar ? GC_PEN_SHADOW : GC_PEN_FRAME, GC_PEN_FACE);
    shrink(r, 2);
}

int picture_object_draw(HDC dc, int picture, RECT r, int mode, bool down) {
    HBRUSH brush = HBRUSH(gdi_cached_object(down ? GC_BRUSH_HIGHLIGHT : GC_BRUSH_FACE));
    switch (gui_class_of(picture)) {
        case GC_BITMAP: {
            HGLOBAL dib = image_object_dib(picture);
            if (!dib) return 0;
            return picture_draw_bitmap(dc, r, dib, mode, brush, CLR_INVALID) ? 1 : 0;
        }
        case GC_ICON: {
            HGLOBAL colour = image_object_dib(picture);
            if (!colour) return 0;
            return picture_draw_icon(dc, r, colour, image_object_mask(picture), mode, brush) ? 1 : 0;
        }
        default: return 1;   // anything else draws nothing
    }
}

int button_paint_face(HDC dc, int state, int n) {
    HWND w = HWND(gui_window_handle(n));
    RECT client{0, 0, 0, 0};
    if (w) GetClientRect(w, &client);
    if (word pix = other(n, u"BtnPix")) {
        int k = btnpix_entry(pix, state);
        HGLOBAL dib = gui_class_of(k) == GC_BITMAP ? image_object_dib(k) : 0;
        if (!dib) {
            HBRUSH back = gui_background_brush(n, dc);
            FillRect(dc, &client, back);
            DeleteObject(back);
            return 0;
        }
        // the bitmap's top-left part, at the face's corner
        picture_draw_bitmap(dc, client, dib, PICTURE_NORMAL, HBRUSH(gdi_cached_object(GC_BRUSH_FACE)), CLR_INVALID);
        return 1;
    }
    int width = client.right - client.left, height = client.bottom - client.top;
    if ((width <= DIRECT_PAINT_MAX && height <= DIRECT_PAINT_MAX) || in_toolbar(n)) {
        paint_plain_face(dc, n, w, client);
        return 1;
    }
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP buffer = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(memory, buffer);
    paint_plain_face(memory, n, w, client);
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(buffer);
    DeleteDC(memory);
    return 1;
}

LRESULT owner_button_paint(HWND w, int n) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    if (dc) {
        int64_t bits = given_int(n, PX_STATE, 0);
        int state = !IsWindowEnabled(w) ? 3 : (bits & 3) || button_is_pushed(w) ? 2 : 1;
        button_paint_face(dc, state, n);
    }
    EndPaint(w, &ps);
    return 0;
}

void group_paint(int n, HDC dc, const RECT* target) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return;
    int edge = group_edge(n);
    int d = edge_width(edge);
    if (d < 2) d = 2;
    HGDIOBJ old_font = SelectObject(dc, object_font(n));
    std::vector<char16_t> caption = gui_caption_units(n, w);
    if (caption.size() > size_t(GROUP_CAPTION_UNITS)) caption[GROUP_CAPTION_UNITS] = 0;
    RECT extent{0, 0, 0, 0};
    if (caption[0]) DrawTextW(dc, caption.data(), -1, &extent, DT_SINGLELINE | DT_CALCRECT);
    int cw = extent.right - extent.left, ch = extent.bottom - extent.top;
    if (target) {
        if (edge != EDGE_NONE) {
            RECT r = *target;
            if (caption[0]) r.top += d;
            draw_border(dc, r, edge, 1, 1);
        }
        SelectObject(dc, old_font);
        return;
    }
    RECT client;
    GetClientRect(w, &client);
    HBRUSH back = gui_background_brush(n, dc);
    FillRect(dc, &client, back);
    DeleteObject(back);
    RECT frame = client;
    if (caption[0]) frame.top += d;
    if (edge == EDGE_NONE) {
        RECT flat{client.left, client.top, client.right - 1, client.bottom - 1};
        if (!(gui_given(n, PX_BORDER) && given_int(n, PX_BORDER, 1) == 0)) flat_frame(dc, &flat, false);
    } else if (caption[0]) {
        draw_border(dc, frame, edge, 1, 1);
    }
    if (caption[0]) {
        RECT at{client.left + GROUP_CAPTION_X - d, client.top, client.left + GROUP_CAPTION_X - d + cw, client.top + ch};
        HBRUSH behind = gui_background_brush(n, dc);
        FillRect(dc, &at, behind);
        DeleteObject(behind);
        unsigned format = DT_NOCLIP | DT_SINGLELINE | DT_VCENTER | DT_CENTER;
        bool enabled = IsWindowEnabled(w) != 0;
        if (enabled || edge != EDGE_NONE) {
            draw_caption(dc, caption.data(), at, format, enabled, gui_foreground_colour(n));
        } else {
            COLORREF old = SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            int old_mode = SetBkMode(dc, TRANSPARENT);
            DrawTextW(dc, caption.data(), -1, &at, format);
            SetBkMode(dc, old_mode);
            SetTextColor(dc, old);
        }
    }
    SelectObject(dc, old_font);
}

int group_paint_buttons(HDC dc, int group, const RECT& clip) {
    HWND gw = HWND(gui_window_handle(group));
    int width = clip.right - clip.left, height = clip.bottom - clip.top;
    if (!gw || width <= 0 || height <= 0) return 1;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP buffer = memory ? CreateCompatibleBitmap(dc, width, height) : HBITMAP(0);
    if (!buffer) {
        if (memory) DeleteDC(memory);
        return 0;
    }
    HGDIOBJ old_bitmap = SelectObject(memory, buffer);
    SetWindowOrgEx(memory, clip.left, clip.top, nullptr);
    HBRUSH back = gui_background_brush(group, memory);
    FillRect(memory, &clip, back);
    DeleteObject(back);
    for (int k = 2; k < gui_object_limit(); k++) {
        if (gui_parent_of(k) != group || gui_class_of(k) != GC_BUTTON || !button_owner_drawn(k)) continue;
        HWND bw = HWND(gui_window_handle(k));
        if (!bw || !IsWindowVisible(bw)) continue;
        int state = !IsWindowEnabled(bw) ? 3 : int(given_int(k, PX_STATE, 0) & 3) + 1;
        RECT r;
        GetWindowRect(bw, &r);
        MapWindowPoints(0, gw, reinterpret_cast<POINT*>(&r), 2);
        if (r.left < clip.right && r.right > clip.left && r.top < clip.bottom && r.bottom > clip.top) {
            POINT old;
            SetViewportOrgEx(memory, r.left, r.top, &old);
            button_paint_face(memory, state, k);
            SetViewportOrgEx(memory, old.x, old.y, nullptr);
        }
        // painted here, the button does not paint itself over it again
        ValidateRect(bw, nullptr);
    }
    BitBlt(dc, clip.left, clip.top, width, height, memory, clip.left, clip.top, SRCCOPY);
    SelectObject(memory, old_bitmap);
    DeleteObject(buffer);
    DeleteDC(memory);
    return 1;
}

void group_window_paint(HWND w, int n) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    if (dc) {
        group_paint(n, dc, nullptr);
        group_paint_buttons(dc, n, ps.rcPaint);
    }
    EndPaint(w, &ps);
}
