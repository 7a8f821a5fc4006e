// The Locator's run: its parent's window subclassed, the mouse captured, the
// shape drawn in XOR over the screen as the pointer or the arrow keys move,
// and the Locator event raised when a button comes up or a key ends it.
#include "locator.h"

#include <cstdlib>

#include "coords.h"
#include "drag_objects.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "heap.h"
#include "modal_boxes.h"
#include "modal_run.h"
#include "screen_overlay.h"
#include "window_pictures.h"
#include "wndproc.h"
#include "../platform/gdi/gdi.h"
#include "../platform/gdi/gdi_shapes.h"
#include "../platform/nls/key_names.h"
#include "../platform/resources/resources.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

// The event queue's side (event_queue.cpp): a waiting MouseUp or KeyPress
// cancelled, as the code that ends a run; 0 when none waits.
int gui_take_pending_release();

// Lets the user move or stretch a shape over the screen in a modal loop and posts the result as an
// event. run_locator puts locator_proc in place of the parent window's procedure and steers it
// with private messages that reach start, draw_shape, follow and end. Pointer and arrow input goes
// through follow, which updates the shared run record and redraws; end takes the shape off the
// screen, restores the window and calls raise_locator_event. There is one run record, so a second
// run is turned away while one is on.
int (*locator_post)(int n, int event, word extra) = gui_post_event;

namespace {

constexpr int GC_LOCATOR = 30, WE_LOCATOR = 80, ID_LSTYLE = 32, ID_STEP = 132;
constexpr unsigned LM_DRAW = 2168, LM_END = 2169, LM_START = 2170, LM_REPLACED = 2171;
constexpr unsigned WM_RBUTTONUP_MESSAGE = 0x0205, WM_MBUTTONUP_MESSAGE = 0x0208;
constexpr int VK_NUMLOCK_KEY = 0x90, VK_SCROLL_KEY = 0x91;
constexpr int ARROW_STEP = 10;   // tuned: pixels an arrow key moves the pointer (1 with Ctrl)
// A Posn item of this size or more counts as left out, and start takes the pointer's coordinate on
// that axis instead.
constexpr double NOT_GIVEN = 32765;
enum { ST_POINT = 25, ST_LINE = 26, ST_RECT = 27, ST_ELLIPSE = 28 };

// start and end are screen pixels during a run. The initial pair keeps the first extent for axes
// that do not stretch, and last is the pointer at the previous follow.
struct run_state {
    bool running = false;
    int object = 0;
    int style = ST_RECT;
    // Steps in pixels along x and y; 0 means that axis keeps its extent.
    int sx = 0, sy = 0;
    POINT start{}, end{};
    POINT initial_start{}, initial_end{};
    POINT last{};
    HDC dc = 0;
    HPEN pen = 0;
    HGDIOBJ old_pen = 0, old_brush = 0;
    HCURSOR cursor = 0, old_cursor = 0;
    WNDPROC replaced = nullptr;
    HWND window = 0;
} run;

// A style that is missing or not recognised gives a rectangle.
int style_of(int n) {
    if (!gui_given(n, PX_STYLE)) return ST_RECT;
    word v = gui_value(n, REC_PROPS + PX_STYLE);
    if (gui_text_equals(v, "Point")) return ST_POINT;
    if (gui_text_equals(v, "Line")) return ST_LINE;
    if (gui_text_equals(v, "Ellipse") || gui_text_equals(v, "Circle")) return ST_ELLIPSE;
    return ST_RECT;
}

int int_value(word v, int otherwise) {
    bool ok = false;
    int64_t k = v ? gui_int_of(v, &ok) : 0;
    return ok ? int(k) : otherwise;
}

// The window of the parent (the root's own window for a Locator of the root).
HWND parent_window(int n) {
    // Ancestors without a window are passed over. The guard ends the walk should the chain of
    // parents ever loop.
    for (int k = gui_parent_of(n), guard = 0; k >= 1 && guard < 1 << 20; k = gui_parent_of(k), guard++) {
        if (k == 1) return gui_root_window();
        if (HWND w = HWND(gui_window_handle(k))) return w;
    }
    return 0;
}

// Each call inverts the pixels under the shape, so a second call with the same coordinates removes
// it. Coordinates may therefore change only between an erase and the next draw, as follow arranges
// it. A point draws nothing.
void draw_shape() {
    if (!run.dc) return;
    const POINT &s = run.start, &e = run.end;
    switch (run.style) {
        case ST_LINE:
            MoveToEx(run.dc, s.x, s.y, nullptr);
            LineTo(run.dc, e.x, e.y);
            break;
        case ST_RECT:
            // LineTo leaves out its last pixel, so each corner is inverted once, by the side that
            // starts there; inverting it twice would leave a gap.
            MoveToEx(run.dc, s.x, s.y, nullptr);
            LineTo(run.dc, e.x, s.y);
            LineTo(run.dc, e.x, e.y);
            LineTo(run.dc, s.x, e.y);
            LineTo(run.dc, s.x, s.y);
            break;
        case ST_ELLIPSE: Ellipse(run.dc, s.x, s.y, e.x, e.y); break;
        default: break;
    }
}

void follow(POINT p) {
    POINT q = snap_point(p, run.start, run.sx, run.sy);
    POINT old_start = run.start, old_end = run.end;
    // With no step on either axis the shape moves as a whole by the pointer's travel. With a step
    // on one axis, the other keeps both its start and its extent.
    bool drag_whole = !run.sx && !run.sy;
    if (run.sx) {
        run.end.x = q.x;
    } else {
        if (drag_whole) run.start.x += p.x - run.last.x;
        // The end is worked out from the first extent, not from the last end: for a width of 40
        // and a pointer 5 to the right, start.x grows by 5 and end.x is start.x + 40.
        run.end.x = run.start.x + (run.initial_end.x - run.initial_start.x);
    }
    if (run.sy) {
        run.end.y = q.y;
    } else {
        if (drag_whole) run.start.y += p.y - run.last.y;
        run.end.y = run.start.y + (run.initial_end.y - run.initial_start.y);
    }
    // A point has no extent, so start joins end, and the next snap is measured from this new
    // place.
    if (run.style == ST_POINT) {
        run.start = run.end;
    } else {
        POINT new_start = run.start, new_end = run.end;
        // draw_shape reads run, so the old coordinates go back in for the erase before the new
        // ones are drawn.
        run.start = old_start, run.end = old_end;
        draw_shape();   // XOR: the old shape goes
        run.start = new_start, run.end = new_end;
        draw_shape();
    }
    run.last = p;
}

// Adds 1 for Shift, 2 for Ctrl and 4 for Alt, so Shift with Alt gives 5. A negative key state
// means the key is down.
int shift_state() {
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

// The message of the Locator event: the shape as y x height width in the
// Locator's units, the button, the key's name, the shift state.
void raise_locator_event(int n, int code, int shift) {
    int parent = gui_parent_of(n);
    // A Locator of the root (object 1) gets no conversion and keeps screen coordinates.
    HWND pw = parent > 1 ? HWND(gui_window_handle(parent)) : HWND(0);
    POINT a = run.start, b = run.end;
    if (pw) {
        ScreenToClient(pw, &a);
        ScreenToClient(pw, &b);
    }
    geometry_block g;
    gui_geometry_of(n, &g);
    gui_pixels_to_object(n, RECT{a.x, a.y, b.x, b.y}, &g);
    // code is either a mouse message or a virtual key; keys lie below 256, so the ranges cannot
    // meet. The button is 1 for 514, 2 for 517 and 4 for 520.
    bool mouse = code >= 513 && code <= 521;
    int button = !mouse ? 0 : code <= 515 ? 1 : code <= 518 ? 2 : 4;
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 7));
    for (int i = 0; i < 7; i++) gui_items(extra.pocket)[i] = as_word(add_ref(shared_zero()));
    auto put = [&](int i, pocket* v) {
        // The new value is already allocated when put runs, so the cell's address is taken after
        // anything that could move the list.
        word* cell = &gui_items(extra.pocket)[i];
        release_slot(cell);
        *cell = as_word(v);
    };
    put(0, float_scalar(g.y));
    put(1, float_scalar(g.x));
    put(2, float_scalar(g.height));
    put(3, float_scalar(g.width));
    put(4, int_scalar_from_i64(button));
    const char16_t* name = mouse ? nullptr : nls_key_name(code, false);
    put(5, name ? gui_text_value(name) : add_ref(shared_empty_char()));
    put(6, int_scalar_from_i64(shift));
    // posted while still held: posting may move it
    locator_post(n, WE_LOCATOR, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
}

void start(HWND w, int n) {
    run.running = true;
    run.object = n;
    run.window = w;
    gui_tracking = true;
    run.dc = screen_get_dc();
    run.style = style_of(n);
    run.sx = run.sy = 0;
    // the steps belong to a Locator that keeps them (Sizeable, on by default)
    bool ok = false;
    bool stepped = !gui_given(n, PX_SIZEABLE) || gui_int_of(gui_value(n, REC_PROPS + PX_SIZEABLE), &ok) != 0;
    // With Sizeable off both steps stay 0, which makes follow drag the shape whole.
    if (stepped) {
        word st = gui_other_value(n, ID_STEP);
        // Step is given y first, so 5 10 means 5 down and 10 across. Without a pair of numbers
        // both are 1.
        run.sx = st && gui_count(st) == 2 ? int(gui_num_at(st, 1)) : 1;
        run.sy = st && gui_count(st) == 2 ? int(gui_num_at(st, 0)) : 1;
    }
    if (run.dc) {
        // Width 1 matters, since GDI draws dashed and dotted styles only with thin pens.
        run.pen = CreatePen(int_value(gui_other_value(n, ID_LSTYLE), 0), 1, RGB(0, 0, 0));
        run.old_pen = SelectObject(run.dc, run.pen);
        // Without the null brush Ellipse would invert its inside as well as its outline.
        run.old_brush = SelectObject(run.dc, GetStockObject(NULL_BRUSH));
    }
    SetFocus(w);
    SetCapture(w);
    POINT cursor;
    GetCursorPos(&cursor);
    HCURSOR own = gui_object_cursor(n, 1);
    run.cursor = own ? own : LoadCursorW(0, MAKEINTRESOURCEW(IDC_ARROW));
    run.old_cursor = SetCursor(run.cursor);
    // Posn and Size in pixels of the parent; what is not given starts at the pointer
    int parent = gui_parent_of(n);
    HWND pw = parent > 1 ? HWND(gui_window_handle(parent)) : HWND(0);
    POINT cursor_in = cursor;
    if (pw) ScreenToClient(pw, &cursor_in);
    RECT px = gui_object_pixels(n);
    word posn = gui_given(n, PX_POSN) ? gui_value(n, REC_PROPS + PX_POSN) : 0;
    word size = gui_given(n, PX_SIZE) ? gui_value(n, REC_PROPS + PX_SIZE) : 0;
    bool y_given = posn && gui_count(posn) == 2 && gui_num_at(posn, 0) < NOT_GIVEN;
    bool x_given = posn && gui_count(posn) == 2 && gui_num_at(posn, 1) < NOT_GIVEN;
    run.start = POINT{x_given ? px.left : cursor_in.x, y_given ? px.top : cursor_in.y};
    // Size is height first, hence index 1 for x. A missing or zero item gives extent 0, whatever
    // the pixel rectangle says.
    auto extent = [&](int i, int pixels) {
        double v = size && gui_count(size) == 2 ? gui_num_at(size, uint64_t(i)) : 0;
        return v < 1e-14 && v > -1e-14 ? 0 : pixels;
    };
    run.end = POINT{run.start.x + extent(1, px.right - px.left), run.start.y + extent(0, px.bottom - px.top)};
    if (pw) {
        ClientToScreen(pw, &run.start);
        ClientToScreen(pw, &run.end);
    }
    if (run.style != ST_POINT && run.style != ST_LINE) {
        // Makes the end the last pixel inside the shape: from 10 with width 20, end goes from 30
        // to 29. An empty extent is left alone.
        if (run.end.x > run.start.x) run.end.x--;
        if (run.end.y > run.start.y) run.end.y--;
    }
    run.initial_start = run.start, run.initial_end = run.end;
    // Starting from the present pointer gives the first follow a travel of zero.
    run.last = cursor;
    if (run.dc) {
        // Inverting is what allows a shape to be removed by drawing it again.
        SetROP2(run.dc, R2_NOT);
        SetBkMode(run.dc, TRANSPARENT);
    }
    // The first message puts the shape on the screen; the second goes to follow, which erases
    // before it draws and so needs that first drawing.
    SendMessageW(w, LM_DRAW, 0, 0);
    SendMessageW(w, LM_DRAW, 0, LPARAM(&cursor));
}

void end(HWND w, int code) {
    int n = run.object;
    // Has to come first, while the device context and its pen are still in place.
    draw_shape();   // erased
    if (run.dc) {
        // The pen is deselected before it is deleted, as GDI does not free an object that is still
        // selected.
        SelectObject(run.dc, run.old_pen);
        SelectObject(run.dc, run.old_brush);
    }
    if (run.pen) DeleteObject(run.pen);
    run.pen = 0;
    run.running = false;
    gui_tracking = false;
    screen_release_dc(run.dc);
    run.dc = 0;
    ReleaseCapture();
    SetCursor(run.old_cursor);
    if (run.replaced) SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(run.replaced));
    run.replaced = nullptr;
    // The object may be gone by now, and then no event is raised. The coordinates in run are still
    // those of the last follow.
    if (gui_head(n)) raise_locator_event(n, code, shift_state());
}

void locator_routine(int n, HWND) { run_locator(n); }

}  // namespace

POINT snap_point(POINT p, POINT s, int step_x, int step_y) {
    auto axis = [](int v, int from, int step) {
        int d = std::abs(v - from);
        // Adding half a step rounds to the nearest multiple: with step 10 a distance of 14 gives
        // 10 and 15 gives 20. Working on the absolute distance makes both directions round alike.
        if (step) d = step * ((d + step / 2) / step);
        return v < from ? from - d : from + d;
    };
    return POINT{axis(p.x, s.x, step_x), axis(p.y, s.y, step_y)};
}

bool locator_running() { return run.running; }

LRESULT locator_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case LM_REPLACED: run.replaced = WNDPROC(lp); return 0;
        case LM_START: start(w, int(lp)); return 0;
        case LM_DRAW:
            // lp points at the sender's own variable, which works because SendMessageW returns
            // only after the message is handled.
            if (lp) follow(*reinterpret_cast<const POINT*>(lp));
            else draw_shape();
            return 0;
        case LM_END: end(w, int(wp)); return 0;
        case WM_MOUSEMOVE: {
            // The halves are signed: under capture the pointer can be left of or above the client
            // area, and 0xFFFF must read as -1.
            POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            ClientToScreen(w, &p);
            follow(p);
            return 0;
        }
        case WM_SETCURSOR:
            SetCursor(run.cursor);
            // A non-zero answer stops further cursor handling, which would replace the run's
            // cursor.
            return 1;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP_MESSAGE:
        case WM_MBUTTONUP_MESSAGE: end(w, int(msg)); return 0;
        case WM_KEYDOWN: {
            int vk = int(wp);
            // Ctrl only makes the arrow step finer, so pressing it must not end the run.
            if (vk == VK_CONTROL) return 0;
            if (vk >= VK_LEFT && vk <= VK_DOWN) {
                int step = GetKeyState(VK_CONTROL) < 0 ? 1 : ARROW_STEP;
                POINT p;
                GetCursorPos(&p);
                p.x += vk == VK_LEFT ? -step : vk == VK_RIGHT ? step : 0;
                p.y += vk == VK_UP ? -step : vk == VK_DOWN ? step : 0;
                SetCursorPos(p.x, p.y);
                // the layer's pointer moves without a move message of its own
                GetCursorPos(&p);
                follow(p);
                return 0;
            }
            // Modifier and lock keys are ignored too; any other key ends the run with its code.
            if (vk == VK_SHIFT || vk == VK_MENU || vk == VK_CAPITAL || vk == VK_NUMLOCK_KEY || vk == VK_SCROLL_KEY)
                return 0;
            end(w, vk);
            return 0;
        }
        case WM_CHAR:
            return 0;   // the key that ended the run types nothing
        default: break;
    }
    return run.replaced ? CallWindowProcW(run.replaced, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

int run_locator(int n) {
    if (run.running || !gui_head(n)) return 1;
    HWND w = parent_window(n);
    if (!w) return 1;
    // A disabled window would get no mouse or key input, so it is enabled for the run and its
    // former state put back afterwards.
    bool was_enabled = IsWindowEnabled(w);
    EnableWindow(w, 1);
    intptr_t old = SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(locator_proc));
    // Sent at once, because locator_proc is already in place and passes other messages to
    // DefWindowProcW until it knows the old procedure.
    SendMessageW(w, LM_REPLACED, 0, LPARAM(old));
    SendMessageW(w, LM_START, 0, LPARAM(n));
    // A release that came before the run was set up ends it immediately, with that code.
    if (int code = gui_take_pending_release()) SendMessageW(w, LM_END, WPARAM(code), 0);
    // only input already queued can move the shape: with none left the run
    // ends as Escape would end it
    MSG m;
    while (run.running && IsWindow(w)) {
        if (!PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
            SendMessageW(w, LM_END, VK_ESCAPE, 0);
            break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    if (run.running) {   // the window went while the run was on
        run.running = false;
        gui_tracking = false;
        screen_release_dc(run.dc);
        run.dc = 0;
        ReleaseCapture();
    }
    if (IsWindow(w)) EnableWindow(w, was_enabled ? 1 : 0);
    gui_dq_box_answered(n);   // a ⎕DQ given only the Locator comes to an end
    return 1;
}

void locator_install() { gui_modal_routine_set(GC_LOCATOR, locator_routine); }
