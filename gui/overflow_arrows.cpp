// Overflow arrow strips of ToolBars, StatusBars and TabBars: when the strip
// is shown, where it lies, how it paints, and the scrolling of the bar's
// children by its four buttons (held buttons repeat on a timer).
#include "overflow_arrows.h"

#include <map>

#include "child_edges.h"
#include "coords.h"
#include "ctl_more.h"
#include "geometry.h"
#include "gui_colours.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "owner_draw.h"
#include "status_bar.h"
#include "wndproc.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

namespace {

constexpr int ID_VSCROLL = 133, ID_HSCROLL = 134;
constexpr unsigned WM_NCMOUSEMOVE_MSG = 0x00A0, WM_NCLBUTTONUP_MSG = 0x00A2, WM_NCLBUTTONDBLCLK_MSG = 0x00A3;
// The buttons' scroll codes from the left (or top): page back, line back,
// line forward, page forward.
constexpr unsigned BUTTON_CODES[4] = {SB_PAGEUP, SB_LINEUP, SB_LINEDOWN, SB_PAGEDOWN};

struct bar_state {
    HWND window = 0;   // the window the state was made for
    overflow_axis axis[2] = {{1, 1, 0, 0}, {1, 1, 0, 0}};
};
std::map<int, bar_state> states;

// The pressed look of each strip's buttons, by window: -1 none.
std::map<HWND, int> pressed[2];

struct repeat_run {
    bool running = false;
    HWND window = 0;
    WNDPROC replaced = nullptr;
    bool vertical = false;
    int button = -1;
    RECT button_rect{0, 0, 0, 0};   // window coordinates
    bool inside = false;
} run;

bar_state& state_of(int n, HWND w) {
    bar_state& s = states[n];
    if (s.window != w) s = bar_state{w, {{1, 1, 0, 0}, {1, 1, 0, 0}}};
    return s;
}

bool is_bar(int n) { return n > 0 && gui_head(n) && is_bar_class(gui_class_of(n)); }

int object_of(HWND w) { return int(hwnd_data_find(w, HWD_OBJECT)); }

int frame_width_of(HWND w) {
    int n = object_of(w);
    return n ? overflow_frame_width(n) : 0;
}

RECT window_box(HWND w) {
    RECT r{0, 0, 0, 0};
    GetWindowRect(w, &r);
    return RECT{0, 0, r.right - r.left, r.bottom - r.top};
}

POINT to_window(HWND w, POINT screen) {
    RECT r{0, 0, 0, 0};
    GetWindowRect(w, &r);
    return POINT{screen.x - r.left, screen.y - r.top};
}

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

RECT button_rect(const RECT& strip, bool vertical, int i, int w) {
    if (!vertical)
        return RECT{strip.left + i * OVERFLOW_BUTTON_WIDE, strip.top, strip.left + (i + 1) * OVERFLOW_BUTTON_WIDE + 1,
                    strip.bottom};
    int high = (68 - w) / 4 - 1;
    return RECT{strip.left, strip.top + i * high, strip.right, strip.top + (i + 1) * high + 1};
}

void paint_strip(HDC dc, int n, HWND w, bool vertical) {
    RECT strip;
    if (!overflow_strip_rect(w, vertical, &strip)) return;
    HBRUSH back = gui_background_brush(n, dc);
    FillRect(dc, &strip, back);
    DeleteObject(back);
    int fw = overflow_frame_width(n);
    auto it = pressed[vertical].find(w);
    draw_arrow_strip(dc, strip, !vertical, IsWindowEnabled(w) != 0, fw ? EDGE_RECESS : EDGE_NONE,
                     it == pressed[vertical].end() ? -1 : it->second);
}

void repaint_strip(int n, HWND w, bool vertical, int button) {
    if (button < 0) pressed[vertical].erase(w);
    else pressed[vertical][w] = button;
    HDC dc = GetWindowDC(w);
    if (!dc) return;
    paint_strip(dc, n, w, vertical);
    ReleaseDC(w, dc);
}

// The child objects' extent in the bar's client area: windows where they
// have them, else their stored geometry.
bool children_rect(int n, HWND w, RECT* out) {
    bool any = false;
    RECT u{0, 0, 0, 0};
    for (int k = 2; k < gui_object_limit(); k++) {
        if (!gui_head(k) || gui_parent_of(k) != n || k == n) continue;
        RECT r;
        if (HWND c = HWND(gui_window_handle(k))) {
            if (GetParent(c) != w) continue;
            GetWindowRect(c, &r);
            POINT a{r.left, r.top}, b{r.right, r.bottom};
            ScreenToClient(w, &a);
            ScreenToClient(w, &b);
            r = RECT{a.x, a.y, b.x, b.y};
        } else if (gui_class_of(k) == CC_STATUSFIELD) {
            if (!statusfield_rect(k, &r)) continue;
        } else if (gui_class_of(k) == MC_TABBTN) {
            r = gui_object_pixels(k);   // where its bar draws it
        } else {
            pixel_box b{0, 0, 0, 0};
            init_object_geometry(k, &b);
            if (b.width <= 0 || b.height <= 0) continue;
            r = RECT{b.x, b.y, b.x + b.width, b.y + b.height};
        }
        if (!any) u = r;
        else {
            if (r.left < u.left) u.left = r.left;
            if (r.top < u.top) u.top = r.top;
            if (r.right > u.right) u.right = r.right;
            if (r.bottom > u.bottom) u.bottom = r.bottom;
        }
        any = true;
    }
    *out = u;
    return any;
}

// Windowless children keep their places as stored geometry: shift it.
void shift_windowless(int n, int dx, int dy) {
    for (int k = 2; k < gui_object_limit(); k++) {
        if (!gui_head(k) || gui_parent_of(k) != n || k == n || gui_window_handle(k)) continue;
        RECT r;
        if (gui_class_of(k) == MC_TABBTN) {
            r = gui_object_pixels(k);
        } else {
            pixel_box b{0, 0, 0, 0};
            init_object_geometry(k, &b);
            r = RECT{b.x, b.y, b.x + b.width, b.y + b.height};
        }
        r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
        geometry_block g;
        gui_geometry_of(k, &g);
        gui_pixels_to_object(k, r, &g);
        gui_store(k, REC_PROPS + PX_POSN, gui_float_pair(g.y, g.x));
        if (gui_class_of(k) == MC_TABBTN) tabbtn_update_geometry(k);
    }
}

void update_axis(int n, HWND w, bool vertical) {
    if (overflow_setting(n, vertical) != -2) return;
    RECT c{0, 0, 0, 0}, k{0, 0, 0, 0};
    GetClientRect(w, &c);
    bool any = children_rect(n, w, &k);
    bool shown = overflow_arrows_shown(w, vertical);
    int client = vertical ? c.bottom - c.top : c.right - c.left;
    int lo = vertical ? k.top : k.left, hi = vertical ? k.bottom : k.right;
    int first = vertical ? c.top : c.left, last = vertical ? c.bottom : c.right;
    int available = client;
    if (shown && lo >= first && hi <= last) available += overflow_strip_length(w);
    int extent = any ? hi - lo : 0;
    bool overflow = any && available < extent;
    if (overflow) {
        overflow_axis& a = state_of(n, w).axis[vertical];
        a.range = extent - client + 1 + (hi > last ? 1 : 0);
        a.line = a.range / 8;
        a.page = a.range / 4;
        if (a.position > a.range) a.position = a.range;
        if (a.position < 1) a.position = 1;
    } else if (overflow_state(n, vertical) && overflow_state(n, vertical)->position > 1) {
        // everything fits again: children scrolled away come back into view
        overflow_axis& a = state_of(n, w).axis[vertical];
        int d = a.position - 1;
        a.position = 1;
        ScrollWindow(w, vertical ? 0 : d, vertical ? d : 0, nullptr, nullptr);
        shift_windowless(n, vertical ? 0 : d, vertical ? d : 0);
        InvalidateRect(w, nullptr, 1);
    }
    overflow_arrows_set(n, vertical, overflow);
}

LRESULT repeat_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    int n = object_of(w);
    auto resend = [&] {
        repaint_strip(n, w, run.vertical, run.button);
        SendMessageW(w, run.vertical ? WM_VSCROLL : WM_HSCROLL, BUTTON_CODES[run.button], 0);
    };
    switch (msg) {
        case WM_MOUSEMOVE: case WM_NCMOUSEMOVE_MSG: {
            POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            if (msg == WM_MOUSEMOVE) ClientToScreen(w, &p);
            bool now = inside(run.button_rect, to_window(w, p));
            if (now && !run.inside) resend();
            else if (!now && run.inside) repaint_strip(n, w, run.vertical, -1);
            run.inside = now;
            break;
        }
        case WM_LBUTTONUP: case WM_NCLBUTTONUP_MSG: run.running = false; return 1;
        case WM_TIMER:
            if (wp == OVERFLOW_REPEAT_TIMER) {
                if (run.inside) resend();
                return 0;
            }
            break;
        default: break;
    }
    return run.replaced ? CallWindowProcW(run.replaced, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

// Pumps queued input until the button comes up; with nothing left queued
// the press ends as a release would.
void repeat_loop(HWND w, bool vertical, int button, const RECT& r) {
    if (run.running) return;
    run = repeat_run{true, w, nullptr, vertical, button, r, true};
    run.replaced = WNDPROC(SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(repeat_proc)));
    SetTimer(w, OVERFLOW_REPEAT_TIMER, OVERFLOW_REPEAT_MS, nullptr);
    SetCapture(w);
    MSG m;
    while (run.running && IsWindow(w)) {
        if (!PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) break;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    run.running = false;
    if (!IsWindow(w)) return;
    KillTimer(w, OVERFLOW_REPEAT_TIMER);
    SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(run.replaced));
    ReleaseCapture();
}

}  // namespace

int overflow_setting(int n, bool vertical) {
    if (!is_bar(n)) return 0;
    word v = gui_other_value(n, vertical ? ID_VSCROLL : ID_HSCROLL);
    bool ok = false;
    int64_t x = v && !gui_is_text(v) && gui_count(v) == 1 ? gui_int_of(v, &ok) : 0;
    return ok ? int(x) : 0;
}

bool overflow_auto(int n) { return overflow_setting(n, false) == -2 || overflow_setting(n, true) == -2; }

int overflow_frame_width(int n) {
    // a window object's Recess is no frame of its own (a Group's is)
    int e = child_edge_style(n);
    return e == EDGE_NONE || e == EDGE_DEFAULT ? 0 : 1;
}

int overflow_strip_length(HWND w) { return 2 * frame_width_of(w) + OVERFLOW_STRIP_LONG; }

bool overflow_arrows_shown(HWND w, bool vertical) {
    return hwnd_data_find(w, vertical ? HWD_OVERFLOW_V : HWD_OVERFLOW_H) != 0;
}

bool overflow_arrows_set(int n, bool vertical, bool shown) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return false;
    bool was = overflow_arrows_shown(w, vertical);
    hwnd_slot_set(w, vertical ? HWD_OVERFLOW_V : HWD_OVERFLOW_H, shown ? 1 : 0, nullptr);
    if (was != shown)
        SetWindowPos(w, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    return was;
}

void overflow_arrows_update(int n) {
    HWND w = HWND(gui_window_handle(n));
    if (!w || !overflow_auto(n)) return;
    update_axis(n, w, false);
    update_axis(n, w, true);
}

bool overflow_axis_active(int n, bool vertical) {
    HWND w = HWND(gui_window_handle(n));
    return w && overflow_arrows_shown(w, vertical) && overflow_setting(n, vertical) == -2;
}

const overflow_axis* overflow_state(int n, bool vertical) {
    auto it = states.find(n);
    return it == states.end() ? nullptr : &it->second.axis[vertical];
}

void overflow_scroll(int n, HWND w, bool vertical, int action) {
    if (!action || !w) return;
    overflow_axis& a = state_of(n, w).axis[vertical];
    int step = action == 2 || action == -2 ? a.range : a.line;
    if (step < 1) step = 1;   // a short range still moves a pixel a click
    if (action < 0) step = -step;
    int old = a.position, now = old + step;
    if (now > a.range) now = a.range;
    if (now < 1) now = 1;
    a.position = now;
    int d = old - now;
    if (d) {
        ScrollWindow(w, vertical ? 0 : d, vertical ? d : 0, nullptr, nullptr);
        shift_windowless(n, vertical ? 0 : d, vertical ? d : 0);
        InvalidateRect(w, nullptr, 1);
        UpdateWindow(w);
    }
    overflow_arrows_update(n);
}

bool overflow_strip_rect(HWND w, bool vertical, RECT* r) {
    if (!w || !overflow_arrows_shown(w, vertical)) return false;
    int fw = frame_width_of(w);
    RECT b = window_box(w);
    if (!vertical) {
        int top = (b.bottom - OVERFLOW_STRIP_THICK) / 2;
        *r = RECT{fw, top, fw + OVERFLOW_STRIP_LONG, top + OVERFLOW_STRIP_THICK};
    } else {
        int left = (b.right - OVERFLOW_STRIP_THICK) / 2;
        *r = RECT{left, b.bottom - fw - OVERFLOW_STRIP_LONG, left + OVERFLOW_STRIP_THICK, b.bottom - fw};
    }
    return true;
}

void overflow_arrows_paint(HDC dc, int n) {
    HWND w = HWND(gui_window_handle(n));
    if (!w || !dc) return;
    paint_strip(dc, n, w, false);
    paint_strip(dc, n, w, true);
}

bool overflow_arrows_hit(int n, HWND w, POINT screen) {
    (void)n;
    POINT p = to_window(w, screen);
    RECT r;
    for (bool vertical : {false, true})
        if (overflow_strip_rect(w, vertical, &r) && inside(r, p)) return true;
    return false;
}

bool overflow_arrow_press(int n, HWND w, POINT screen, bool release_only) {
    POINT p = to_window(w, screen);
    int fw = overflow_frame_width(n);
    for (bool vertical : {false, true}) {
        RECT strip;
        if (!overflow_strip_rect(w, vertical, &strip) || !inside(strip, p)) continue;
        for (int i = 0; i < 4; i++) {
            RECT b = button_rect(strip, vertical, i, fw);
            if (!inside(b, p)) continue;
            if (release_only) {
                repaint_strip(n, w, vertical, -1);
                return true;
            }
            repaint_strip(n, w, vertical, i);
            SendMessageW(w, vertical ? WM_VSCROLL : WM_HSCROLL, BUTTON_CODES[i], 0);
            if (IsWindow(w)) repeat_loop(w, vertical, i, b);
            if (IsWindow(w)) repaint_strip(n, w, vertical, -1);
            return true;
        }
        return false;
    }
    return false;
}

int overflow_pressed_button(HWND w, bool vertical) {
    auto it = pressed[vertical].find(w);
    return it == pressed[vertical].end() ? -1 : it->second;
}

void overflow_window_made(int n, HWND w) {
    if (w && is_bar(n)) {
        // -1: the strip is there for good, and its arrows raise the scroll events
        for (bool vertical : {false, true})
            if (overflow_setting(n, vertical) == -1) overflow_arrows_set(n, vertical, true);
        overflow_arrows_update(n);
    }
    int parent = gui_parent_of(n);
    if (parent != n && is_bar(parent) && (!w || GetParent(w) == HWND(gui_window_handle(parent))))
        overflow_arrows_update(parent);
}

bool overflow_message(HWND w, int n, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (!is_bar(n)) return false;
    switch (msg) {
        case WM_NCCALCSIZE: {
            bool h = overflow_arrows_shown(w, false), v = overflow_arrows_shown(w, true);
            if (!h && !v) return false;
            *result = DefWindowProcW(w, msg, wp, lp);
            RECT* rc = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
            int len = overflow_strip_length(w);
            if (h) rc->left = rc->left + len < rc->right ? rc->left + len : rc->right;
            if (v) rc->bottom = rc->bottom - len > rc->top ? rc->bottom - len : rc->top;
            return true;
        }
        case WM_NCPAINT:
            if (!overflow_arrows_shown(w, false) && !overflow_arrows_shown(w, true)) return false;
            *result = DefWindowProcW(w, msg, wp, lp);
            if (HDC dc = GetWindowDC(w)) {
                overflow_arrows_paint(dc, n);
                ReleaseDC(w, dc);
            }
            return true;
        case WM_NCHITTEST: {
            if (!overflow_arrows_shown(w, false) && !overflow_arrows_shown(w, true)) return false;
            POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            *result = overflow_arrows_hit(n, w, p) ? HTCAPTION : HTCLIENT;
            return true;
        }
        case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK_MSG: case WM_NCLBUTTONUP_MSG: {
            POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            if (!overflow_arrow_press(n, w, p, msg == WM_NCLBUTTONUP_MSG)) return false;
            *result = 0;
            return true;
        }
        case WM_HSCROLL: case WM_VSCROLL: {
            bool vertical = msg == WM_VSCROLL;
            if (lp || !overflow_axis_active(n, vertical)) return false;
            int action = 0;
            switch (unsigned(wp & 0xFFFF)) {
                case SB_PAGEUP: action = -2; break;
                case SB_LINEUP: action = -1; break;
                case SB_LINEDOWN: action = 1; break;
                case SB_PAGEDOWN: action = 2; break;
                default: break;
            }
            overflow_scroll(n, w, vertical, action);
            *result = 0;
            return true;
        }
        default: return false;
    }
}
