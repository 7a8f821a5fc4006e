// Window state and geometry: showing, enabling, activation, focus and
// capture with their messages; positions through WM_WINDOWPOSCHANGING,
// WM_NCCALCSIZE and WM_WINDOWPOSCHANGED; coordinates; and the fixed facts of
// the one screen (metrics, colours, device capabilities).
#include <algorithm>
#include <atomic>

#include "window_rec.h"
#include "screen_surface.h"

namespace {

// The screen's facts; tests may change them.
constexpr int SCREEN_W = 1024, SCREEN_H = 768, SCREEN_DPI = 96;
// Both tables hold nothing useful until default_facts has run, so each reader and setter of them
// calls ensure_facts first.
int metrics[SM_METRICS_COUNT];
COLORREF colours[COLOR_COUNT];
bool facts_set = false;

// Clears both tables before filling them, so an index not named below answers 0 and a value set by
// a test does not outlive platform_reset_facts.
void default_facts() {
    std::fill(std::begin(metrics), std::end(metrics), 0);
    metrics[SM_CXSCREEN] = metrics[SM_CXFULLSCREEN] = SCREEN_W;
    metrics[SM_CYSCREEN] = SCREEN_H;
    // 768 - 23 = 745: the 23 repeats SM_CYCAPTION below, so the two have to change together.
    metrics[SM_CYFULLSCREEN] = SCREEN_H - 23;
    metrics[SM_CXVSCROLL] = metrics[SM_CYHSCROLL] = metrics[SM_CYVSCROLL] = metrics[SM_CXHSCROLL] = 17;
    metrics[SM_CYCAPTION] = 23;
    metrics[SM_CXBORDER] = metrics[SM_CYBORDER] = 1;
    metrics[SM_CXFIXEDFRAME] = metrics[SM_CYFIXEDFRAME] = 3;
    metrics[SM_CXICON] = metrics[SM_CYICON] = metrics[SM_CXCURSOR] = metrics[SM_CYCURSOR] = 32;
    metrics[SM_CYMENU] = 20;
    metrics[SM_CXSIZEFRAME] = metrics[SM_CYSIZEFRAME] = 4;
    metrics[SM_CXDOUBLECLK] = metrics[SM_CYDOUBLECLK] = 4;
    metrics[SM_CXDRAG] = metrics[SM_CYDRAG] = 4;   // tuned: the usual drag rectangle
    metrics[SM_CXEDGE] = metrics[SM_CYEDGE] = 2;
    metrics[SM_CXSMICON] = metrics[SM_CYSMICON] = 16;
    metrics[SM_CYSMCAPTION] = 17;
    metrics[SM_CMONITORS] = 1;
    metrics[SM_CXVIRTUALSCREEN] = SCREEN_W;   // one monitor: the virtual screen is the screen
    metrics[SM_CYVIRTUALSCREEN] = SCREEN_H;
    std::fill(std::begin(colours), std::end(colours), RGB(0, 0, 0));
    colours[COLOR_SCROLLBAR] = RGB(200, 200, 200);
    colours[COLOR_BACKGROUND] = RGB(0, 0, 0);
    colours[COLOR_WINDOW] = RGB(255, 255, 255);
    colours[COLOR_WINDOWTEXT] = RGB(0, 0, 0);
    colours[COLOR_HIGHLIGHT] = RGB(0, 120, 215);
    colours[COLOR_HIGHLIGHTTEXT] = RGB(255, 255, 255);
    colours[COLOR_BTNFACE] = RGB(240, 240, 240);
    colours[16] = RGB(160, 160, 160);  // the button shadow, also grey text of disabled fields
    colours[COLOR_GRAYTEXT] = RGB(109, 109, 109);
    colours[20] = RGB(255, 255, 255);  // the button highlight, behind embossed text
    colours[COLOR_BTNTEXT] = RGB(0, 0, 0);
    facts_set = true;
}

void ensure_facts() {
    if (!facts_set) default_facts();
}

// A minimised window keeps this size, out of sight.
constexpr int MINIMISED_X = -32000, MINIMISED_W = 160, MINIMISED_H = 28;

// The right and bottom edges are outside: of two windows that share an edge, only one holds a
// point on it, and an empty rectangle holds none.
bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The screen position of a window's parent client area.
POINT parent_origin(const window_rec* r) {
    // Adds up the client origins of the ancestors below the desktop, so a top-level window gets
    // (0, 0). It takes no lock itself, because GetWindowRect calls it with the lists lock held and
    // a std::mutex cannot be taken twice by one thread.
    POINT o{0, 0};
    window_rec* p = window_of(r->parent);
    while (p && p != desktop_rec()) {
        o.x += p->client.left;
        o.y += p->client.top;
        p = window_of(p->parent);
    }
    return o;
}

// The casts to uint16_t keep a negative low half from spilling into the high one: pack(-5, 10)
// gives 0x000AFFFB.
LPARAM pack(int lo, int hi) { return LPARAM(uint16_t(lo)) | LPARAM(uint16_t(hi)) << 16; }

}  // namespace

// ---- facts ----

int GetSystemMetrics(int index) {
    ensure_facts();
    return index >= 0 && index < SM_METRICS_COUNT ? metrics[index] : 0;
}

COLORREF GetSysColor(int index) {
    ensure_facts();
    return index >= 0 && index < COLOR_COUNT ? colours[index] : 0;
}

int GetDeviceCaps(HDC, int index) {
    switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY: return SCREEN_DPI;
        // The resolution is read from the metrics, so a size set through platform_set_metric shows
        // here too.
        case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
        case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
        case BITSPIXEL: return 32;
        case ASPECTX:
        case ASPECTY: return 36;
        case ASPECTXY: return 51;
        default: return 0;
    }
}

void platform_set_metric(int index, int value) {
    // Without this, a value set before the first read would be overwritten when that read fills in
    // the defaults.
    ensure_facts();
    if (index >= 0 && index < SM_METRICS_COUNT) metrics[index] = value;
}

void platform_set_sys_color(int index, COLORREF c) {
    ensure_facts();
    if (index >= 0 && index < COLOR_COUNT) colours[index] = c;
}

void platform_reset_facts() { default_facts(); }

// ---- non-client area ----

RECT window_nc_insets(uint32_t style, uint32_t ex, bool menu) {
    // Only one base width applies, with the sizing frame ahead of the dialog frame and that ahead
    // of the thin border; the edge styles then add to it. With the default metrics, WS_THICKFRAME,
    // WS_CAPTION and WS_EX_CLIENTEDGE give 4 + 2 = 6 on the sides and 6 + 23 = 29 on top, or 49
    // with a menu.
    int frame = 0;
    if (style & WS_THICKFRAME) frame = GetSystemMetrics(SM_CXSIZEFRAME);
    else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME)) frame = GetSystemMetrics(SM_CXFIXEDFRAME);
    else if (style & WS_BORDER) frame = GetSystemMetrics(SM_CXBORDER);
    if (ex & WS_EX_CLIENTEDGE) frame += GetSystemMetrics(SM_CXEDGE);
    if (ex & WS_EX_STATICEDGE) frame += GetSystemMetrics(SM_CXBORDER);
    int top = frame;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a
    // plain bit test would give every bordered window a caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        top += GetSystemMetrics((ex & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (menu) top += GetSystemMetrics(SM_CYMENU);
    return {frame, top, frame, frame};
}

int AdjustWindowRectEx(RECT* r, uint32_t style, int menu, uint32_t ex) {
    if (!r) return 0;
    // A child has no menu bar, so menu counts only without WS_CHILD. The insets grow a client
    // rectangle outwards: {0, 0, 100, 100} with WS_CAPTION alone becomes {-3, -26, 103, 103} under
    // the default metrics.
    RECT in = window_nc_insets(style, ex, menu && !(style & WS_CHILD));
    r->left -= in.left;
    r->top -= in.top;
    r->right += in.right;
    r->bottom += in.bottom;
    return 1;
}

void window_surface_fit(window_rec* r) {
    // Only top-level windows hold pixels; a child's surface is kept empty.
    if (!window_is_top_level(r)) {
        r->surface.clear();
        r->surface_w = r->surface_h = 0;
        return;
    }
    int w = std::max(0, int(r->rect.right - r->rect.left)), h = std::max(0, int(r->rect.bottom - r->rect.top));
    // An unchanged size keeps the pixels, so a plain move loses nothing. Any other size starts
    // again from zeroed pixels, and the contents have to be painted anew.
    if (w == r->surface_w && h == r->surface_h) return;
    r->surface.assign(size_t(w) * size_t(h), 0);
    r->surface_w = w;
    r->surface_h = h;
}

// ---- position ----

int SetWindowPos(HWND w, HWND after, int x, int y, int cx, int cy, unsigned flags) {
    // The order is: ask the procedure, restack, work out the client area, change visibility, mark
    // what needs painting, then report. Any window_call may destroy the window, so r is looked up
    // again before it is used after one.
    window_rec* r = window_of(w);
    if (!r || r == desktop_rec()) return 0;
    WINDOWPOS wp{w, after, x, y, cx, cy, flags};
    // With SWP_NOMOVE or SWP_NOSIZE the caller's numbers mean nothing, so the present ones go in
    // and the procedure sees real values.
    if (flags & SWP_NOMOVE) wp.x = r->rect.left, wp.y = r->rect.top;
    if (flags & SWP_NOSIZE) wp.cx = r->rect.right - r->rect.left, wp.cy = r->rect.bottom - r->rect.top;
    if (!(flags & SWP_NOSENDCHANGING)) {
        window_call(w, WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
        if (!(r = window_of(w))) return 0;
        // The procedure may have asked the window to stay or keep its size.
        if (wp.flags & SWP_NOMOVE) wp.x = r->rect.left, wp.y = r->rect.top;
        if (wp.flags & SWP_NOSIZE) wp.cx = r->rect.right - r->rect.left, wp.cy = r->rect.bottom - r->rect.top;
        // From here on the procedure's flags replace the caller's, so it can also veto the
        // restacking, showing or hiding.
        flags = wp.flags;
    }
    bool show = flags & SWP_SHOWWINDOW, hide = flags & SWP_HIDEWINDOW;
    if (!(flags & SWP_NOZORDER)) {
        window_rec* p = window_of(r->parent);
        // The desktop's list is shared between threads, so the change is made under the lock, and
        // no message is sent until this block ends. Taking w out first keeps it from being listed
        // twice and leaves the searches below looking at its siblings only.
        std::lock_guard<std::mutex> hold(window_lists_lock());
        auto& s = p->children;
        s.erase(std::remove(s.begin(), s.end(), w), s.end());
        HWND after = wp.hwndInsertAfter;
        // topmost is a mark of the window: marked siblings stay in front of the others
        if (after == HWND_TOPMOST) r->ex_style |= WS_EX_TOPMOST;
        if (after == HWND_NOTOPMOST) r->ex_style &= ~WS_EX_TOPMOST;
        // The first sibling without the topmost mark, which is where the unmarked ones begin; a
        // handle with no record counts as unmarked.
        auto unmarked = std::find_if(s.begin(), s.end(), [](HWND c) {
            window_rec* cr = window_of(c);
            return !cr || !(cr->ex_style & WS_EX_TOPMOST);
        });
        // With siblings T1, T2 (marked), A, B, an unmarked w sent to HWND_TOP lands between T2 and
        // A, and HWND_TOPMOST puts it before T1. A sibling's handle puts w right behind that
        // sibling; a handle not in the list puts it in front of all.
        if (after == HWND_BOTTOM) s.push_back(w);
        else if (after == HWND_TOPMOST) s.insert(s.begin(), w);
        else if (after == HWND_NOTOPMOST || (after == HWND_TOP && !(r->ex_style & WS_EX_TOPMOST))) s.insert(unmarked, w);
        else if (after == HWND_TOP || std::find(s.begin(), s.end(), after) == s.end()) s.insert(s.begin(), w);
        else s.insert(std::find(s.begin(), s.end(), after) + 1, w);
    }
    RECT old_client = r->client;
    // Negative sizes become 0, so the rectangle can be empty but never inverted.
    RECT next{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
    bool moved_or_sized = next.left != r->rect.left || next.top != r->rect.top || next.right != r->rect.right ||
                          next.bottom != r->rect.bottom;
    if (moved_or_sized || (flags & SWP_FRAMECHANGED)) {
        // The first rectangle goes in as the proposed window and comes back as the client area;
        // the other two are the old window and old client. The record is changed only after the
        // call, so a procedure that asks for its position meanwhile still gets the old one.
        NCCALCSIZE_PARAMS calc{{next, r->rect, r->client}, &wp};
        window_call(w, WM_NCCALCSIZE, 1, LPARAM(&calc));
        if (!(r = window_of(w))) return 0;
        r->rect = next;
        r->client = calc.rgrc[0];
        window_surface_fit(r);
    }
    // Visibility changes before the invalidation below, which is skipped for a hidden window. If
    // both flags are given, hiding wins.
    if (show) r->visible = true;
    if (hide) r->visible = false;
    // Internal flags, as the default procedure reads them: the client did not
    // move or change size.
    constexpr unsigned NO_CLIENT_SIZE = 0x800, NO_CLIENT_MOVE = 0x1000;
    bool client_sized = r->client.right - r->client.left != old_client.right - old_client.left ||
                        r->client.bottom - r->client.top != old_client.bottom - old_client.top;
    bool client_moved = r->client.left != old_client.left || r->client.top != old_client.top;
    // These bits tell window_default_poschanged which notes to leave out: a move without a change
    // of size sets 0x800 only, so WM_MOVE is sent and WM_SIZE is not.
    wp.flags |= (client_sized ? 0 : NO_CLIENT_SIZE) | (client_moved ? 0 : NO_CLIENT_MOVE);
    if ((client_sized || show) && r->visible && !(flags & SWP_NOREDRAW)) InvalidateRect(w, nullptr, 1);
    // A window whose client area fills it has no frame, so nothing is left waiting for WM_NCPAINT.
    bool framed = r->rect.left != r->client.left || r->rect.top != r->client.top || r->rect.right != r->client.right ||
                  r->rect.bottom != r->client.bottom;
    if ((moved_or_sized || show || (flags & SWP_FRAMECHANGED)) && framed && !(flags & SWP_NOREDRAW))
        r->frame_pending = true;
    // The procedure may destroy the window here, so r is not used afterwards and the frame
    // painting gets the handle.
    window_call(w, WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
    // the frame is painted now, as its size or parts have just changed
    window_paint_frame(w);
    return 1;
}

int MoveWindow(HWND w, int x, int y, int cx, int cy, int repaint) {
    // SWP_NOZORDER makes the 0 passed as the sibling irrelevant. Without repaint, neither the
    // client area nor the frame is marked for painting.
    return SetWindowPos(w, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Asked of other threads' windows too (the docking drag's search).
int GetWindowRect(HWND w, RECT* out) {
    if (!out) return 0;
    return window_read(w, [out](const window_rec& r) {
        POINT o = parent_origin(&r);
        *out = {r.rect.left + o.x, r.rect.top + o.y, r.rect.right + o.x, r.rect.bottom + o.y};
    });
}

int GetClientRect(HWND w, RECT* out) {
    window_rec* r = window_of(w);
    if (!r || !out) return 0;
    *out = {0, 0, std::max(0, int(r->client.right - r->client.left)), std::max(0, int(r->client.bottom - r->client.top))};
    return 1;
}

int ClientToScreen(HWND w, POINT* p) {
    window_rec* r = window_of(w);
    if (!r || !p) return 0;
    // The client rectangle is in the parent's client coordinates, so the parent's screen origin is
    // added as well. For a child client at (20, 30) inside a top-level client at (104, 127), the
    // point (5, 5) becomes (129, 162).
    POINT o = parent_origin(r);
    p->x += o.x + r->client.left;
    p->y += o.y + r->client.top;
    return 1;
}

int ScreenToClient(HWND w, POINT* p) {
    window_rec* r = window_of(w);
    if (!r || !p) return 0;
    POINT o = parent_origin(r);
    p->x -= o.x + r->client.left;
    p->y -= o.y + r->client.top;
    return 1;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, unsigned n) {
    // A null handle stands for the screen and leaves its origin at (0, 0). The result packs the
    // offset that was added, x in the low word and y in the high: from a client area at (100, 50)
    // to the screen it is 0x00320064.
    POINT a{0, 0}, b{0, 0};
    if (from) ClientToScreen(from, &a);
    if (to) ClientToScreen(to, &b);
    for (unsigned i = 0; i < n; i++) points[i].x += a.x - b.x, points[i].y += a.y - b.y;
    return int(uint16_t(a.x - b.x)) | int(uint16_t(a.y - b.y)) << 16;
}

namespace {

HWND deepest_at(HWND w, POINT screen) {
    window_rec* r = window_of(w);
    // The list is a copy, front first, so a procedure asked below may change the real one; a child
    // that has died meanwhile has no record and is passed over.
    for (HWND c : children_of(r)) {
        window_rec* x = window_of(c);
        RECT wr;
        if (!x || !x->visible || !GetWindowRect(c, &wr) || !inside(wr, screen)) continue;
        // d equals c when nothing inside c took the point, and only then is c itself asked. If it
        // answers HTTRANSPARENT the search goes on with the siblings behind it, and ends at w when
        // none takes the point.
        HWND d = deepest_at(c, screen);
        // A window that answers "transparent" lets the point through to
        // the windows under it.
        if (d == c && window_call(c, WM_NCHITTEST, 0, pack(screen.x, screen.y)) == HTTRANSPARENT) continue;
        return d;
    }
    return w;
}

}  // namespace

HWND WindowFromPoint(POINT p) {
    // A top-level rectangle is already in screen coordinates, so it is compared directly;
    // GetWindowRect would take the lock that is held while this test runs.
    std::vector<HWND> under = top_levels_where([p](const window_rec& x) { return x.visible && inside(x.rect, p); });
    return under.empty() ? 0 : deepest_at(under.front(), p);
}

HWND ChildWindowFromPoint(HWND parent, POINT p) {
    window_rec* r = window_of(parent);
    if (!r) return 0;
    // p is in the parent's client coordinates, while the children are compared on the screen. Only
    // direct children are looked at, hidden ones included; a point outside them all gives the
    // parent, or 0 when it is outside the client area too.
    POINT s = p;
    ClientToScreen(parent, &s);
    for (HWND c : children_of(r)) {
        RECT wr;
        if (GetWindowRect(c, &wr) && inside(wr, s)) return c;
    }
    RECT cr;
    GetClientRect(parent, &cr);
    return inside(cr, p) ? parent : 0;
}

// ---- showing ----

int ShowWindow(HWND w, int cmd) {
    window_rec* r = window_of(w);
    if (!r || r == desktop_rec()) return 0;
    bool was = r->visible;
    if (cmd == SW_HIDE) {
        if (!was) return 0;
        window_call(w, WM_SHOWWINDOW, 0, 0);
        if (!window_of(w)) return 1;
        SetWindowPos(w, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The focus may be on a descendant of the window being hidden, so the whole parent chain
        // from the focus upwards is searched for w.
        std::vector<HWND> chain;
        for (HWND f = focus_window; f; f = window_of(f) ? window_of(f)->parent : 0) chain.push_back(f);
        if (std::find(chain.begin(), chain.end(), w) != chain.end()) SetFocus(0);
        if (active_window == w) {
            window_call(w, WM_NCACTIVATE, 0, 0);
            window_call(w, WM_ACTIVATE, 0, 0);
            active_window = 0;
        }
        return 1;
    }
    bool activate = window_is_top_level(r) && (cmd == SW_SHOWNORMAL || cmd == SW_SHOW || cmd == SW_SHOWMAXIMIZED ||
                                               cmd == SW_RESTORE || cmd == SW_SHOWMINIMIZED);
    // A command that changes no state keeps this rectangle, so the SetWindowPos below only shows
    // the window where it is.
    RECT target = r->rect;
    bool minimised = r->style & WS_MINIMIZE, maximised = r->style & WS_MAXIMIZE;
    if (cmd == SW_SHOWMAXIMIZED && !maximised) {
        // A minimised window's rect is the parked one off the screen; restore already holds the
        // normal rectangle and must not be overwritten.
        if (!minimised) r->restore = r->rect;
        r->style = (r->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        if (window_is_top_level(r)) target = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        else GetClientRect(r->parent, &target);
    } else if ((cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE) && !minimised) {
        if (!maximised) r->restore = r->rect;
        // A window at {50, 50, 450, 350} that is maximised and then minimised keeps that rectangle
        // in restore. The first SW_RESTORE brings it back maximised and clears this mark; the
        // second returns it to {50, 50, 450, 350}.
        r->restore_to_max = maximised;
        r->style = (r->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        target = {MINIMISED_X, MINIMISED_X, MINIMISED_X + MINIMISED_W, MINIMISED_X + MINIMISED_H};
    } else if (cmd == SW_RESTORE && minimised && r->restore_to_max) {
        // A window minimised from maximised comes back maximised.
        r->style = (r->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        r->restore_to_max = false;
        if (window_is_top_level(r)) target = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        else GetClientRect(r->parent, &target);
    } else if ((cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) && (minimised || maximised)) {
        r->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        r->restore_to_max = false;
        target = r->restore;
    }
    // WM_SHOWWINDOW is sent only when the window was hidden. target is a copy, so it stays good
    // whatever the procedure does.
    if (!was) {
        window_call(w, WM_SHOWWINDOW, 1, 0);
        if (!(r = window_of(w))) return 0;
    }
    SetWindowPos(w, 0, target.left, target.top, target.right - target.left, target.bottom - target.top,
                 SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE);
    // Activation comes after the window is shown, and only if it survived the messages above.
    if (activate && window_of(w) && cmd != SW_MINIMIZE) SetActiveWindow(w);
    return was;
}

int IsWindowVisible(HWND w) {
    const window_rec* desk = desktop_rec();
    std::lock_guard<std::mutex> hold(window_lists_lock());
    const window_rec* r = window_of(w);
    if (!r) return 0;
    // A window counts as visible only if all its ancestors do too, the desktop included. The lock
    // keeps the records from being freed during the climb.
    for (; r; r = window_of(r->parent)) {
        if (!r->visible) return 0;
        if (r == desk) break;
    }
    return 1;
}

int IsIconic(HWND w) { return window_of(w) && (window_of(w)->style & WS_MINIMIZE) ? 1 : 0; }
int IsZoomed(HWND w) { return window_of(w) && (window_of(w)->style & WS_MAXIMIZE) ? 1 : 0; }

unsigned ArrangeIconicWindows(HWND parent) {
    if (!window_of(parent)) return 0;
    RECT area;
    GetClientRect(parent, &area);
    int placed = 0;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsIconic(c) || !IsWindowVisible(c)) continue;
        // The icons stand in one row from the left along the bottom: in an area 768 high the third
        // one goes to (320, 740). SWP_NOZORDER leaves the sibling order alone, which the loop is
        // walking.
        SetWindowPos(c, 0, area.left + placed * MINIMISED_W, area.bottom - MINIMISED_H, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        placed++;
    }
    return placed ? unsigned(MINIMISED_H) : 0;
}

namespace {
std::atomic<uint64_t> enable_changes{0};
}

// Relaxed order is enough, as the count itself is all that is shared; it does not publish other
// data between threads.
void window_enable_changed() { enable_changes.fetch_add(1, std::memory_order_relaxed); }
uint64_t window_enable_changes() { return enable_changes.load(std::memory_order_relaxed); }

int EnableWindow(HWND w, int enable) {
    window_rec* r = window_of(w);
    if (!r) return 0;
    bool was_disabled = r->style & WS_DISABLED;
    // Nothing is sent or counted when the state already fits: enabling an enabled window compares
    // true with true and returns 0.
    if (bool(enable) == !was_disabled) return was_disabled;
    window_enable_changed();
    if (!enable) {
        // The bit is set before the focus is taken away, so a handler that tries to give the focus
        // back to this window is refused by SetFocus.
        r->style |= WS_DISABLED;
        for (HWND f = focus_window; f; f = window_of(f) ? window_of(f)->parent : 0)
            if (f == w) {
                SetFocus(0);
                break;
            }
        if (capture_window == w) ReleaseCapture();
    } else {
        r->style &= ~WS_DISABLED;
    }
    if (window_of(w)) window_call(w, WM_ENABLE, enable ? 1 : 0, 0);
    return was_disabled;
}

int IsWindowEnabled(HWND w) {
    window_rec* r = window_of(w);
    return r && !(r->style & WS_DISABLED);
}

// ---- activation, focus, capture ----

HWND SetActiveWindow(HWND w) {
    // A child stands for its top-level ancestor, so active_window does not hold a child.
    if (w) w = GetAncestor(w, GA_ROOT);
    if (w && !window_of(w)) return 0;
    HWND old = active_window;
    if (w == old) return old;
    if (hooks_call(WH_CBT, HCBT_ACTIVATE, w, 0)) return 0;
    // The old window is told while active_window still names it; the new one is told after the
    // change.
    if (old && window_of(old)) {
        window_call(old, WM_NCACTIVATE, 0, 0);
        window_call(old, WM_ACTIVATE, 0, LPARAM(w));
    }
    active_window = w;
    if (!w) {
        // WM_ACTIVATEAPP marks only the step between no active window and some: 0 here, 1 below
        // when there was none before. A switch between two windows sends neither.
        if (old && window_of(old)) window_call(old, WM_ACTIVATEAPP, 0, 0);
        return old;
    }
    if (!old) window_call(w, WM_ACTIVATEAPP, 1, 0);
    if (window_rec* r = window_of(w)) {
        // The active window comes to the front of the desktop's list. The lock ends with this
        // block, before the next message, since no procedure may run under it.
        std::lock_guard<std::mutex> hold(window_lists_lock());
        auto& s = desktop_rec()->children;
        s.erase(std::remove(s.begin(), s.end(), w), s.end());
        s.insert(s.begin(), w);
        (void)r;
    }
    window_call(w, WM_NCACTIVATE, 1, 0);
    if (window_of(w)) window_call(w, WM_ACTIVATE, 1, LPARAM(old));
    return old;
}

HWND GetActiveWindow() { return active_window; }
int SetForegroundWindow(HWND w) { return window_of(w) ? (SetActiveWindow(w), 1) : 0; }

HWND SetFocus(HWND w) {
    HWND old = focus_window;
    if (w) {
        window_rec* r = window_of(w);
        if (!r || (r->style & WS_DISABLED)) return 0;
        if (hooks_call(WH_CBT, HCBT_SETFOCUS, w, LPARAM(old))) return 0;
        // The focus goes only with an active root window, so the root is activated first. Its
        // handlers may destroy w or set the focus themselves, hence the checks that follow.
        HWND root = GetAncestor(w, GA_ROOT);
        if (root != active_window) {
            SetActiveWindow(root);
            if (!window_of(w)) return 0;
            old = focus_window;  // activation may have moved it
        }
    }
    // If activation already gave w the focus, its messages have been sent and are not repeated.
    if (w == focus_window) return old;
    HWND was = focus_window;
    if (was && window_of(was)) window_call(was, WM_KILLFOCUS, w, 0);
    // The WM_KILLFOCUS handler may have destroyed w; then no window has the focus.
    focus_window = w && window_of(w) ? w : 0;
    if (focus_window) window_call(focus_window, WM_SETFOCUS, was, 0);
    return old;
}

HWND GetFocus() { return focus_window; }

HWND SetCapture(HWND w) {
    HWND old = capture_window;
    if (!window_of(w)) return 0;
    // The capture changes hands before the old window hears of it, so GetCapture in its handler
    // already gives the new one.
    capture_window = w;
    if (old && old != w && window_of(old)) window_call(old, WM_CAPTURECHANGED, 0, LPARAM(w));
    return old;
}

int ReleaseCapture() {
    HWND old = capture_window;
    // Cleared before the message, so a handler that calls ReleaseCapture again finds no capture
    // and does not loop.
    capture_window = 0;
    if (old && window_of(old)) window_call(old, WM_CAPTURECHANGED, 0, 0);
    return 1;
}

HWND GetCapture() { return capture_window; }

// The size and move notes that follow a change of position.
LRESULT window_default_poschanged(HWND w, const WINDOWPOS* wp) {
    window_rec* r = window_of(w);
    if (!r || !wp) return 0;
    // 0x800 and 0x1000 are the bits SetWindowPos sets when the client area kept its size or its
    // place.
    if (!(wp->flags & 0x800)) {
        // The kinds WM_SIZE carries: 0 restored, 1 minimised, 2 maximised.
        int kind = (r->style & WS_MINIMIZE) ? 1 : (r->style & WS_MAXIMIZE) ? 2 : 0;
        window_call(w, WM_SIZE, WPARAM(kind),
                    pack(r->client.right - r->client.left, r->client.bottom - r->client.top));
    }
    // The WM_SIZE handler may have destroyed or moved the window, so the record is fetched again
    // and the position is the current one, in the parent's client coordinates.
    if ((r = window_of(w)) && !(wp->flags & 0x1000)) window_call(w, WM_MOVE, 0, pack(r->client.left, r->client.top));
    return 0;
}
