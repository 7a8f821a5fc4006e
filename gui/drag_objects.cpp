// The selection of a sizeable object with its eight drag handles, and the
// drag of an object by mouse: XOR feedback over the screen, the target found
// at the drop, DragDrop or Configure raised, or the object placed at once.
#include "drag_objects.h"

#include <cstdlib>

#include "child_anchor.h"
#include "config.h"
#include "coords.h"
#include "gfx_objects.h"
#include "gfx_resize.h"
#include "gui_model.h"
#include "hover.h"
#include "hwnd_data.h"
#include "image_object.h"
#include "image_objects.h"
#include "locator.h"
#include "picture_draw.h"
#include "screen_overlay.h"
#include "status_bar.h"
#include "window_classes.h"
#include "window_pictures.h"
#include "wndproc_internal.h"
#include "../platform/gdi/gdi.h"
#include "../platform/gdi/gdi_frame.h"
#include "../platform/gdi/gdi_shapes.h"
#include "../platform/resources/resources.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

bool gui_tracking = false;

namespace {

constexpr int32_t SLOT_DRAG_PROC = 84, SLOT_SELECT_PROC = 85;
constexpr int GC_COMBO = 13, GC_TOOLBAR = 36, GC_STATUSBAR = 37, GC_GRID = 43, GC_LOCATOR = 30;
constexpr int ID_DRAGABLE = 150, WE_DRAGDROP = 11;
constexpr unsigned WM_MBUTTONDBLCLK_MESSAGE = 0x0209;
constexpr int DEFAULT_HANDLE_SIZE = 5;   // pixels of a handle when DragHandleSize is not set
constexpr int GRIP_EXTENT = 13;          // the size grip's corner square, as the bar draws it

struct handle_row {
    int edges;
    unsigned cursor;
};
const handle_row handle_rows[8] = {
    {DRAG_TOP | DRAG_LEFT, IDC_SIZENWSE},     {DRAG_TOP, IDC_SIZENS},   {DRAG_TOP | DRAG_RIGHT, IDC_SIZENESW},
    {DRAG_RIGHT, IDC_SIZEWE},                 {DRAG_RIGHT | DRAG_BOTTOM, IDC_SIZENWSE},
    {DRAG_BOTTOM, IDC_SIZENS},                {DRAG_BOTTOM | DRAG_LEFT, IDC_SIZENESW}, {DRAG_LEFT, IDC_SIZEWE},
};

// ---- selection ----
HWND handles[8];
int handle_size = 0;   // 0 until the handle class is registered
uint16_t handle_class = 0;
int selected = 0;
HWND selected_window = 0;
bool selecting = false;

// ---- drag ----
struct drag_state {
    int object = 0;
    int edges = 0;
    HWND window = 0;
    RECT rect{}, initial{};
    POINT last{};
    HDC dc = 0;
    HCURSOR cursor = 0, replaced_cursor = 0;
    // a graphical object: its drawing's region in the holder's client area,
    // and where that area starts on the screen
    HRGN shape = 0;
    POINT origin{};
    // an Image of a Bitmap or Metafile is dragged as its picture: the object
    // drawn, the screen under it kept while it is shown there
    int picture = 0;
    HBITMAP under = 0;
    bool own_outline = false;   // Dragable 2: the drawing's own outline rather than its box
    // an Image carried as its icon cursor is hidden for the drag: whether,
    // and whether its Visible had been given
    bool hidden = false, visible_given = false;
    RECT shown{};
} drag;

int lp_x(LPARAM lp) { return int16_t(lp & 0xFFFF); }
int lp_y(LPARAM lp) { return int16_t((lp >> 16) & 0xFFFF); }
bool same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool is_window_object(int n) { return gui_window_handle(n) != 0; }

int64_t given_int(int n, int prop, int64_t otherwise) {
    if (!gui_given(n, prop)) return otherwise;
    bool ok = false;
    int64_t v = gui_int_of(gui_value(n, REC_PROPS + prop), &ok);
    return ok ? v : otherwise;
}

int64_t given_other_int(int n, int id) {
    bool ok = false;
    word v = gui_other_value(n, id);
    int64_t k = v ? gui_int_of(v, &ok) : 0;
    return ok ? k : 0;
}

bool own_frame_class(int cls) { return cls == GC_FORM || cls == GC_SUBFORM || cls == GC_LOCATOR; }

// Moveable, or Dragable non-zero; Forms, SubForms and Locators move unless told not to.
bool moveable_bit(int n) {
    int cls = gui_class_of(n);
    if (given_int(n, PX_MOVEABLE, own_frame_class(cls) ? 1 : 0)) return true;
    bool ok = false;
    word d = gui_other_value(n, ID_DRAGABLE);
    return d && gui_int_of(d, &ok) != 0 && ok;
}

bool sizeable_bit(int n) { return given_int(n, PX_SIZEABLE, own_frame_class(gui_class_of(n)) ? 1 : 0) != 0; }

// The window of the object's nearest ancestor that has one.
HWND ancestor_window(int n) {
    for (int k = gui_parent_of(n), guard = 0; k >= 1 && guard < 1 << 20; k = gui_parent_of(k), guard++) {
        if (HWND w = HWND(gui_window_handle(k))) return w;
        if (k == 1) return gui_root_window();
    }
    return 0;
}

HWND object_window(int n) {
    HWND w = HWND(gui_window_handle(n));
    return w ? w : ancestor_window(n);
}

HCURSOR standard_cursor(unsigned id) { return LoadCursorW(0, MAKEINTRESOURCEW(id)); }

int shift_state() {
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

void show_handles_on_top() {
    for (HWND h : handles)
        if (h) SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void destroy_handles() {
    for (HWND& h : handles) {
        if (h && IsWindow(h)) DestroyWindow(h);
        h = 0;
    }
}

LRESULT drag_handle_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    int i = 0;
    while (i < 8 && handles[i] != w) i++;
    if (i < 8 && msg == WM_SETCURSOR) {
        SetCursor(standard_cursor(handle_rows[i].cursor));
        return 1;
    }
    if (i < 8 && msg == WM_LBUTTONDOWN && selected) {
        drag_start(selected, handle_rows[i].edges);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

void register_drag_handles(HWND parent) {
    if (!handle_class) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = drag_handle_proc;
        wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = u"TavrelDragHandle";
        handle_class = register_class_from_record(&wc);
        const char16_t* v = config_value(u"DragHandleSize");
        handle_size = DEFAULT_HANDLE_SIZE;
        if (v && *v) {
            int k = 0;
            for (; v[k] >= u'0' && v[k] <= u'9' && k < 6; k++) {}
            if (k) handle_size = int(std::strtol(std::string(v, v + k).c_str(), nullptr, 10));
        }
    }
    for (HWND& h : handles)
        h = CreateWindowExW(WS_EX_TOPMOST, instance_class_name(u"TavrelDragHandle"), u"", WS_CHILD, 0, 0, 0, 0,
                            parent, 0, program_instance(), nullptr);
}

LRESULT selected_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    WNDPROC old = WNDPROC(hwnd_data_find(w, SLOT_SELECT_PROC));
    auto pass = [&]() { return old ? CallWindowProcW(old, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp); };
    switch (msg) {
        case WM_KILLFOCUS: {
            // focus to nowhere or to another program keeps the selection
            HWND to = HWND(wp);
            bool own_edit = to && GetParent(to) == w && gui_class_of(gui_wndproc_object(w)) == GC_COMBO;
            if (to && IsWindow(to) && !own_edit) unselect_object(selected);
            return pass();
        }
        case WM_DESTROY:
            unselect_object(selected);
            return pass();
        case WM_PAINT:
        case GM_BUTTON_STATE: {
            LRESULT r = pass();
            show_handles_on_top();
            return r;
        }
        case WM_WINDOWPOSCHANGED: {
            LRESULT r = pass();
            position_drag_handles(selected);
            if (gui_class_of(selected) == GC_GROUP) {
                if (HWND p = GetParent(w)) UpdateWindow(p);
                UpdateWindow(w);
                show_handles_on_top();
            }
            return r;
        }
        default: return pass();
    }
}

// The screen box of a graphical object's drawing in its holder w; false when it draws nothing.
bool drawing_box(int n, HWND w, RECT* box) {
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    bool ok = gfx_measure(n, r) && GetRgnBox(r, box) != NULLREGION;
    DeleteObject(r);
    if (ok) MapWindowPoints(w, 0, reinterpret_cast<POINT*>(box), 2);
    return ok;
}

// The Bitmap or Metafile an Image shows first, 0 for anything else.
int image_picture(int n) {
    static const int id = gfx_id(u"Picture");
    word v = gui_class_of(n) == GC_IMAGE && id >= 0 ? gui_other_value(n, id) : 0;
    if (!v) return 0;
    gfx_data d;
    image_pictures_read(v, &d);
    int k = d.pictures.empty() || d.pictures[0].kind != 4 ? 0 : d.pictures[0].object;
    int cls = k ? gui_class_of(k) : -1;
    return cls == GFX_BITMAP || cls == GFX_METAFILE ? k : 0;
}

// An Image's own drag cursor: with Dragable 2 and one picture that is an
// Icon object, that icon; 0 for none.
HCURSOR image_drag_cursor(int n) {
    static const int id = gfx_id(u"Picture");
    word v = gui_class_of(n) == GC_IMAGE && id >= 0 && given_other_int(n, ID_DRAGABLE) == 2 ? gui_other_value(n, id) : 0;
    if (!v) return 0;
    gfx_data d;
    image_pictures_read(v, &d);
    if (d.pictures.size() != 1 || d.pictures[0].kind != 4 || gui_class_of(d.pictures[0].object) != GFX_ICON) return 0;
    return HCURSOR(image_object_icon(d.pictures[0].object));
}

// The Image carried as its cursor leaves its place for the drag, and takes
// it again (Visible as it was) at the drop.
void hide_for_drag(int n, HWND w) {
    drag.hidden = true;
    drag.visible_given = gui_given(n, PX_VISIBLE);
    gui_store(n, REC_PROPS + PX_VISIBLE, int_scalar_from_i64(0));
    gui_set_given(n, PX_VISIBLE, true);
    InvalidateRect(w, nullptr, 1);
}

void show_after_drag(int n) {
    if (!drag.hidden) return;
    drag.hidden = false;
    if (!gui_head(n)) return;
    gui_store(n, REC_PROPS + PX_VISIBLE, int_scalar_from_i64(1));
    gui_set_given(n, PX_VISIBLE, drag.visible_given);
    if (HWND w = HWND(gui_window_handle(gui_parent_of(n)))) InvalidateRect(w, nullptr, 1);
}

// The picture at the drawing's place as far as the drag has taken it, the
// screen under it kept first.
void show_picture() {
    RECT box;
    GetRgnBox(drag.shape, &box);
    int dx = drag.origin.x + drag.rect.left - drag.initial.left, dy = drag.origin.y + drag.rect.top - drag.initial.top;
    drag.shown = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
    int w = box.right - box.left, h = box.bottom - box.top;
    HDC mem = CreateCompatibleDC(drag.dc);
    drag.under = CreateCompatibleBitmap(drag.dc, w, h);
    HGDIOBJ old = SelectObject(mem, drag.under);
    BitBlt(mem, 0, 0, w, h, drag.dc, drag.shown.left, drag.shown.top, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    int mix = SetROP2(drag.dc, R2_COPYPEN);
    gfx_draw_picture(drag.dc, drag.shown, drag.picture, PICTURE_SCALE, 0, false);
    SetROP2(drag.dc, mix);
}

void hide_picture() {
    if (!drag.under) return;
    HDC mem = CreateCompatibleDC(drag.dc);
    HGDIOBJ old = SelectObject(mem, drag.under);
    BitBlt(drag.dc, drag.shown.left, drag.shown.top, drag.shown.right - drag.shown.left,
           drag.shown.bottom - drag.shown.top, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(drag.under);
    drag.under = 0;
}

// ---- drag feedback ----
void draw_feedback() {
    if (!drag.dc) return;
    RECT r = drag.rect;
    if (drag.shape) {
        int dx = drag.origin.x + drag.rect.left - drag.initial.left, dy = drag.origin.y + drag.rect.top - drag.initial.top;
        if (drag.own_outline) {
            // Dragable 2: the object's own outline where the drag has taken it
            HRGN at = CreateRectRgn(0, 0, 0, 0);
            CombineRgn(at, drag.shape, 0, RGN_COPY);
            OffsetRgn(at, dx, dy);
            FrameRgn(drag.dc, at, HBRUSH(GetStockObject(BLACK_BRUSH)), 1, 1);
            DeleteObject(at);
            return;
        }
        // otherwise the box of its drawing
        GetRgnBox(drag.shape, &r);
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }
    MoveToEx(drag.dc, r.left, r.top, nullptr);
    LineTo(drag.dc, r.right - 1, r.top);
    LineTo(drag.dc, r.right - 1, r.bottom - 1);
    LineTo(drag.dc, r.left, r.bottom - 1);
    LineTo(drag.dc, r.left, r.top);
}

void move_feedback(POINT p) {
    if (p.x == drag.last.x && p.y == drag.last.y) return;
    if (drag.picture) hide_picture();
    else draw_feedback();
    int dx = p.x - drag.last.x, dy = p.y - drag.last.y;
    if (!drag.edges) {
        drag.rect.left += dx, drag.rect.right += dx, drag.rect.top += dy, drag.rect.bottom += dy;
    } else {
        if (drag.edges & DRAG_LEFT) drag.rect.left += dx;
        if (drag.edges & DRAG_RIGHT) drag.rect.right += dx;
        if (drag.edges & DRAG_TOP) drag.rect.top += dy;
        if (drag.edges & DRAG_BOTTOM) drag.rect.bottom += dy;
    }
    if (drag.picture) show_picture();
    else draw_feedback();
    drag.last = p;
}

// The object that takes the drop at a screen point, 0 when none.
int drop_target(POINT p) {
    HWND w = WindowFromPoint(p);
    if (!w) return 0;
    if (int k = gui_object_of_handle(uintptr_t(w))) {
        POINT c = p;
        ScreenToClient(w, &c);
        if (!SendMessageW(w, GM_POINT_OK, 0, MAKELPARAM(c.x, c.y))) return 0;
        if (int g = gfx_child_at(k, c.x, c.y); g && gui_class_has_event(gui_class_of(g), WE_DRAGDROP)) return g;
        return k;
    }
    if (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) return gui_object_of_handle(uintptr_t(GetParent(w)));
    return 0;
}

void end_drag() {
    int n = drag.object;
    HWND w = drag.window;
    SetCursor(drag.replaced_cursor);
    screen_release_dc(drag.dc);
    drag.dc = 0;
    ReleaseCapture();
    if (w && IsWindow(w)) window_unsubclass(w, SLOT_DRAG_PROC);
    drag.object = 0;
    drag.window = 0;
    hover_drag_in_progress = false;
    if (n != selected && gui_head(n)) {
        unselect_object(selected);
        select_object(n);
    }
}

void drop(POINT p) {
    int n = drag.object;
    bool unchanged = same_rect(drag.rect, drag.initial);
    gui_tracking = false;
    int target = drop_target(p);
    if (drag.picture) hide_picture();
    else draw_feedback();
    drag.picture = 0;
    RECT r = drag.rect;
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    r.left++, r.top++;   // the start widened it by a pixel
    bool graphic = drag.shape != 0;
    if (graphic) {
        // the drawing's box, moved as far as the drag went
        RECT box;
        GetRgnBox(drag.shape, &box);
        int dx = drag.origin.x + drag.rect.left - drag.initial.left, dy = drag.origin.y + drag.rect.top - drag.initial.top;
        r = {box.left + dx, box.top + dy, box.right + dx - 2, box.bottom + dy - 2};
        DeleteObject(drag.shape);
        drag.shape = 0;
        show_after_drag(n);
    }
    if (!unchanged && gui_head(n)) {
        POINT at{r.left, r.top};
        ScreenToClient(drag.window, &at);
        int width = r.right - r.left, height = r.bottom - r.top;
        if (drag.edges) {
            int action = wndproc_raise(n, WE_CONFIGURE, {at.y, at.x, height, width});
            if (!wndproc_taken(action) && gui_head(n)) apply_drag_rect(n, r);
        } else if (target) {
            int parent = gui_parent_of(n);
            int receiver = target == n ? parent : target;
            // the rectangle as the receiver's client area sees it, in the
            // dragged object's own units when the receiver is its parent
            POINT in{r.left, r.top};
            if (HWND rw = HWND(gui_window_handle(receiver))) ScreenToClient(rw, &in);
            double box[4] = {double(in.y), double(in.x), double(height), double(width)};
            if (receiver == parent && graphic) {
                gfx_pixels_to_units(n, RECT{in.x, in.y, in.x + width, in.y + height}, box);
            } else if (receiver == parent) {
                geometry_block g;
                gui_geometry_of(n, &g);
                gui_pixels_to_object(n, RECT{in.x, in.y, in.x + width, in.y + height}, &g);
                box[0] = g.y, box[1] = g.x, box[2] = g.height, box[3] = g.width;
            }
            gui_raised_event e{receiver, WE_DRAGDROP, 0, {}, n};
            e.other_first = true;
            for (double v : box) e.reals[e.real_count++] = v;
            e.reals[e.real_count++] = shift_state();
            int action = gui_raise_event(e);
            if (!wndproc_taken(action) && receiver == parent && gui_head(n)) apply_drag_rect(n, r);
        }
    }
    end_drag();
}

LRESULT drag_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    WNDPROC old = WNDPROC(hwnd_data_find(w, SLOT_DRAG_PROC));
    POINT p{lp_x(lp), lp_y(lp)};
    switch (msg) {
        case WM_SETCURSOR:
            if (drag.cursor) {
                SetCursor(drag.cursor);
                return 1;
            }
            break;
        case WM_MOUSEMOVE:
            ClientToScreen(w, &p);
            move_feedback(p);
            return 0;
        case WM_LBUTTONUP: {
            int n = drag.object;
            POINT s = p;
            ClientToScreen(w, &s);
            move_feedback(s);
            drop(s);
            // the object's own window sees its button come up
            if (HWND own = HWND(gui_window_handle(n)); own && own != w) {
                POINT c = s;
                ScreenToClient(own, &c);
                SendMessageW(own, WM_LBUTTONUP, wp, MAKELPARAM(c.x, c.y));
            }
            return 0;
        }
        default:
            if (msg == WM_LBUTTONDOWN || (msg >= WM_LBUTTONDBLCLK && msg <= WM_MBUTTONDBLCLK_MESSAGE)) return 0;
            break;
    }
    return old ? CallWindowProcW(old, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

int drag_handle_size() { return handle_size ? handle_size : DEFAULT_HANDLE_SIZE; }
int selected_object() { return selected; }
HWND drag_handle_window(int i) { return i >= 0 && i < 8 ? handles[i] : 0; }
bool drag_running() { return drag.object != 0; }
int dragged_object() { return drag.object; }

int select_object(int n) {
    // a selection whose window went with a cleared workspace is forgotten
    if (selected && !(selected_window && IsWindow(selected_window))) {
        selected = 0, selected_window = 0;
        destroy_handles();
    }
    int32_t* h = gui_head(n);
    if (!h) return 0;
    // a window inside a Grid selects the Grid
    if (gui_class_of(h[H_PARENT]) == GC_GRID && is_window_object(n)) n = h[H_PARENT], h = gui_head(n);
    if (n == selected) return 1;
    if (selected) unselect_object(selected);
    int cls = h[H_CLASS];
    if (!sizeable_bit(n)) return 0;
    if (cls == GC_FORM || cls == GC_TOOLBAR || cls == GC_STATUSBAR || cls == GC_SUBFORM) return 0;
    if (cls == GC_ACTIVEXCONTROL && h[H_PARENT] == 1) return 0;
    HWND w = object_window(n);
    if (!w || selecting) return 0;
    selecting = true;
    selected = n;
    selected_window = w;
    window_subclass(w, SLOT_SELECT_PROC, selected_window_proc);
    if (!handles[0]) register_drag_handles(GetParent(w));
    position_drag_handles(n);
    for (HWND x : handles)
        if (x) ShowWindow(x, SW_SHOWNA);
    selecting = false;
    return 1;
}

int unselect_object(int n) {
    if (!n || n != selected) return 0;
    if (selected_window && IsWindow(selected_window)) window_unsubclass(selected_window, SLOT_SELECT_PROC);
    selected = 0;
    selected_window = 0;
    destroy_handles();
    return 1;
}

void position_drag_handles(int n) {
    if (!n || n != selected || !selected_window || !handles[0]) return;
    RECT r;
    GetWindowRect(selected_window, &r);
    HWND parent = GetParent(handles[0]);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    if (parent) MapWindowPoints(0, parent, corners, 2);
    int l = corners[0].x, t = corners[0].y, rr = corners[1].x, b = corners[1].y;
    int mx = (l + rr) / 2, my = (t + b) / 2;
    const POINT at[8] = {{l, t}, {mx, t}, {rr, t}, {rr, my}, {rr, b}, {mx, b}, {l, b}, {l, my}};
    int size = drag_handle_size();
    HDWP d = BeginDeferWindowPos(8);
    for (int i = 0; i < 8 && d; i++)
        d = DeferWindowPos(d, handles[i], HWND_TOP, at[i].x - size / 2, at[i].y - size / 2, size, size, SWP_NOACTIVATE);
    if (d) EndDeferWindowPos(d);
}

int drag_start(int n, int edges) {
    int32_t* h = gui_head(n);
    if (!h || n <= 1) return 0;
    int cls = h[H_CLASS];
    if (cls == GC_FORM || cls == GC_SUBFORM) return 0;
    if (is_window_object(n) && h[H_PARENT] == 1) return 0;
    if (edges ? !sizeable_bit(n) : !moveable_bit(n)) return 0;
    if (drag.dc) return 1;   // one drag at a time
    HWND own = HWND(gui_window_handle(n));
    HWND w = ancestor_window(n);
    bool graphic = gfx_is_graphical(cls);
    // a graphical object is dragged when it is drawn on its parent's window
    if (!w || (!own && !(graphic && !edges && HWND(gui_window_handle(h[H_PARENT])) == w))) return 0;
    HRGN shape = 0;
    if (!own) {
        shape = CreateRectRgn(0, 0, 0, 0);
        RECT box;
        if (!gfx_measure(n, shape) || GetRgnBox(shape, &box) == NULLREGION) {
            DeleteObject(shape);
            return 0;
        }
    }
    HDC dc = screen_get_dc();
    if (!dc) {
        if (shape) DeleteObject(shape);
        return 0;
    }
    drag.object = n;
    drag.edges = edges;
    drag.window = w;
    drag.shape = shape;
    drag.own_outline = shape && given_other_int(n, ID_DRAGABLE) == 2;
    GetCursorPos(&drag.last);
    if (own) {
        GetWindowRect(own, &drag.rect);
    } else {
        // the rectangle of the window that holds the drawing
        GetClientRect(w, &drag.rect);
        MapWindowPoints(w, 0, reinterpret_cast<POINT*>(&drag.rect), 2);
        drag.origin = {drag.rect.left, drag.rect.top};
    }
    drag.rect.left--, drag.rect.top--;
    drag.dc = dc;
    drag.picture = own ? 0 : image_picture(n);
    HCURSOR icon = own ? 0 : image_drag_cursor(n);
    if (icon) {
        // an icon carried as the cursor is held by its middle: the cursor goes
        // there and the drag's moves count from there, so nothing jumps
        RECT box;
        GetRgnBox(shape, &box);
        POINT mid{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        ClientToScreen(w, &mid);
        SetCursorPos(mid.x, mid.y);
        GetCursorPos(&drag.last);
    }
    SetCapture(w);
    window_subclass(w, SLOT_DRAG_PROC, drag_window_proc);
    drag.cursor = icon;
    for (const handle_row& row : handle_rows)
        if (!drag.cursor && edges && row.edges == edges) drag.cursor = standard_cursor(row.cursor);
    if (!drag.cursor && !edges && GetKeyState(VK_LBUTTON) < 0) drag.cursor = standard_cursor(IDC_SIZE);
    drag.replaced_cursor = drag.cursor ? SetCursor(drag.cursor) : GetCursor();
    if (icon) hide_for_drag(n, w);
    drag.initial = drag.rect;
    SetROP2(dc, R2_NOT);
    SetBkMode(dc, TRANSPARENT);
    if (!drag.picture) draw_feedback();   // a picture shows from the first move
    gui_tracking = true;
    hover_drag_in_progress = true;
    return 1;
}

int drag_start_at_cursor(int n) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return 0;
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(w, &p);
    HWND c = ChildWindowFromPoint(w, p);
    int child = c && c != w ? gui_object_of_handle(uintptr_t(c)) : 0;
    if (!child) child = gfx_child_at(n, p.x, p.y);
    return drag_start(child ? child : n, 0);
}

bool drag_set_cursor(int n, HWND w, LPARAM lp) {
    if (drag.object && drag.cursor) {
        SetCursor(drag.cursor);
        return true;
    }
    if (!locator_running() && gui_class_of(n) == GC_STATUSBAR && statusbar_has_grip(n)) {
        POINT p;
        RECT c;
        GetCursorPos(&p);
        ScreenToClient(w, &p);
        GetClientRect(w, &c);
        if (p.x >= c.right - GRIP_EXTENT && p.y >= c.bottom - GRIP_EXTENT && p.x < c.right && p.y < c.bottom) {
            SetCursor(standard_cursor(IDC_SIZENWSE));
            return true;
        }
    }
    return window_set_cursor(n, w, lp);
}

void apply_drag_rect(int n, const RECT& screen) {
    HWND w = HWND(gui_window_handle(n));
    if (!w && gfx_is_graphical(gui_class_of(n))) {
        // moved by as much as the rectangle lies from its drawing
        RECT box;
        HWND holder = HWND(gui_window_handle(gui_parent_of(n)));
        if (holder && drawing_box(n, holder, &box)) gfx_shift_points(n, screen.left - box.left, screen.top - box.top);
        return;
    }
    if (!w) return;
    RECT r = screen;
    if (HWND parent = (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : HWND(0))
        MapWindowPoints(0, parent, reinterpret_cast<POINT*>(&r), 2);
    // the record follows, in the object's own units
    geometry_block g;
    gui_geometry_of(n, &g);
    gui_pixels_to_object(n, r, &g);
    gui_store(n, REC_PROPS + PX_POSN, gui_float_pair(g.y, g.x));
    gui_set_given(n, PX_POSN, true);
    gui_store(n, REC_PROPS + PX_SIZE, gui_float_pair(g.height, g.width));
    gui_set_given(n, PX_SIZE, true);
    gui_quiet_change++;   // the program's own move raises no Configure
    SetWindowPos(w, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (gui_class_of(n) != GC_FORM) SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    gui_quiet_change--;
    // anchored edges measure their distances from the new place
    if (hwnd_data_find(w, HWD_ATTACH)) position_child_window(w, nullptr);
    position_drag_handles(n);
}

bool drag_mouse_down(HWND w, int object, LPARAM lp) {
    if (gui_tracking || drag.object) return false;
    (void)w, (void)lp;
    // a Dragable graphical child under the press is dragged instead
    if (int g = gfx_child_at(object, lp_x(lp), lp_y(lp)); g && moveable_bit(g)) return drag_start(g, 0) != 0;
    int cls = gui_class_of(object);
    if (cls == GC_FORM || cls == GC_SUBFORM) return false;
    if (moveable_bit(object) && drag_start(object, 0)) return true;
    if (sizeable_bit(object)) select_object(object);
    return false;
}

bool drag_drop_default(int target, word message) {
    if (!is_pocket_word(message) || pocket_kind_of(as_pocket(message)) != KIND_NESTED_ARRAY) return false;
    if (pocket_element_count(as_pocket(message)) < 7) return false;
    // the numbers first: finding the object by name may move the message
    double v[4];
    for (int i = 0; i < 4; i++) {
        word item = gui_items(message)[3 + i];
        if (!is_pocket_word(item) || gui_is_text(item) || gui_count(item) != 1) return false;
        v[i] = gui_num_at(item, 0);
    }
    int n = gui_object_of_value(gui_items(message)[2]);
    if (!n || gui_parent_of(n) != target || !gui_record(n)) return false;
    if (gfx_is_graphical(gui_class_of(n)) && !gui_window_handle(n)) {
        // the drawing's top-left goes where the message puts it
        RECT box;
        POINT to;
        HWND holder = HWND(gui_window_handle(target));
        if (!holder || !drawing_box(n, holder, &box) || !gfx_units_to_pixels(n, v[0], v[1], &to)) return false;
        MapWindowPoints(0, holder, reinterpret_cast<POINT*>(&box), 2);
        gfx_shift_points(n, to.x - box.left, to.y - box.top);
        return true;
    }
    gui_store(n, REC_PROPS + PX_POSN, gui_float_pair(v[0], v[1]));
    gui_set_given(n, PX_POSN, true);
    gui_store(n, REC_PROPS + PX_SIZE, gui_float_pair(v[2] < 0 ? -v[2] : v[2], v[3] < 0 ? -v[3] : v[3]));
    gui_set_given(n, PX_SIZE, true);
    gui_window_sync(n, PX_POSN);
    position_drag_handles(n);
    return true;
}

void drag_objects_reset() {
    if (selected_window && IsWindow(selected_window)) unselect_object(selected);
    if (drag.window && IsWindow(drag.window)) window_unsubclass(drag.window, SLOT_DRAG_PROC);
    for (HWND& h : handles) h = 0;
    handle_class = 0;
    handle_size = 0;
    selected = 0;
    selected_window = 0;
    selecting = false;
    if (drag.shape) DeleteObject(drag.shape);
    if (drag.under) DeleteObject(drag.under);
    show_after_drag(drag.object);
    drag = drag_state{};
    gui_tracking = false;
    hover_drag_in_progress = false;
}
