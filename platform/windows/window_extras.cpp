// Deferred positioning, ScrollWindow, RedrawWindow, window placement,
// layered attributes, the caret and the mouse cursor.
#include <algorithm>
#include <map>

#include "../resources/resources.h"
#include "window_rec.h"

namespace {

// One batch of moves, on the heap behind an HK_DEFER handle. It lives until EndDeferWindowPos, or
// until DeferWindowPos is given a window that does not exist.
struct defer_set {
    std::vector<WINDOWPOS> moves;
};

// The caret's whole state; owner 0 means there is none. The hide count starts at 1, so a new caret
// needs one ShowCaret before it is seen.
struct caret_rec {
    HWND owner = 0;
    int width = 0, height = 0;
    POINT pos{0, 0};
    int hidden = 1;  // hide count: shows at 0
};
caret_rec caret;

HCURSOR current_cursor = 0;
int cursor_count = 0;
POINT cursor_pos{0, 0};

// Nothing here is told when the owner is destroyed, so a dead owner's caret is dropped at the next
// call. Functions that use the caret call this before they rely on its fields.
bool caret_alive() {
    if (caret.owner && !IsWindow(caret.owner)) caret = {};
    return caret.owner != 0;
}

// Invalidation comes before validation, so with both flags the rectangle ends up validated.
// Children are passed no rectangle, because the given one is in this window's coordinates; each is
// redrawn whole, at every depth.
void redraw_one(HWND w, const RECT* rect, unsigned flags) {
    if (flags & RDW_INVALIDATE) InvalidateRect(w, rect, (flags & RDW_ERASE) ? 1 : 0);
    if (flags & RDW_VALIDATE) ValidateRect(w, rect);
    if ((flags & RDW_FRAME) && (flags & RDW_INVALIDATE))
        if (window_rec* r = window_of(w)) r->frame_pending = true;
    if (flags & RDW_ALLCHILDREN)
        for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            redraw_one(c, nullptr, flags);
}

// A parent is updated before its children, and the recursion reaches every depth.
void update_now(HWND w, bool children) {
    UpdateWindow(w);
    if (children)
        for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) update_now(c, true);
}

}  // namespace

// ---- deferred positioning ----

HDWP BeginDeferWindowPos(int count) {
    if (count < 0) return 0;
    auto* d = new defer_set;
    // The count is just a hint for the reservation: more windows may be added than it says.
    d->moves.reserve(size_t(count));
    HDWP h = handle_new(HK_DEFER, d);
    // Without a handle nobody could reach the record again, so it is freed here.
    if (!h) delete d;
    return h;
}

// Answers the same handle while the batch lives. A bad window destroys the whole batch and answers
// 0, so the earlier moves are lost and the old handle must not be used again.
HDWP DeferWindowPos(HDWP h, HWND w, HWND after, int x, int y, int cx, int cy, unsigned flags) {
    auto* d = static_cast<defer_set*>(handle_record(h, HK_DEFER));
    if (!d) return 0;
    if (!IsWindow(w)) {
        handle_free(h);
        delete d;
        return 0;
    }
    // A window named again takes the newer request.
    for (auto& m : d->moves)
        if (m.hwnd == w) {
            // The newer request replaces every field, flags included, but keeps the old place in
            // the order: A, B, then A again is carried out as A, B.
            m = {w, after, x, y, cx, cy, flags};
            return h;
        }
    d->moves.push_back({w, after, x, y, cx, cy, flags});
    return h;
}

int EndDeferWindowPos(HDWP h) {
    auto* d = static_cast<defer_set*>(handle_record(h, HK_DEFER));
    if (!d) return 0;
    // The handle and record go before the first move, since SetWindowPos runs window procedures:
    // one that calls back with this handle gets 0 and cannot disturb the loop. Each window is
    // checked just before its turn, as an earlier move may have destroyed it.
    handle_free(h);
    std::vector<WINDOWPOS> moves = std::move(d->moves);
    delete d;
    for (auto& m : moves)
        if (IsWindow(m.hwnd)) SetWindowPos(m.hwnd, m.hwndInsertAfter, m.x, m.y, m.cx, m.cy, m.flags);
    return 1;
}

// ---- scrolling and redrawing ----

int ScrollWindowEx(HWND w, int dx, int dy, const RECT* rect, const RECT* clip, HRGN, RECT* updated, unsigned flags) {
    // Scrolls in a fixed order: pixels, child windows, caret, then the areas to paint again.
    // Answers 0 for a bad window; the region argument is ignored.
    if (!IsWindow(w)) return 0;
    RECT area;
    if (rect) area = *rect;
    else GetClientRect(w, &area);
    if (clip) {
        area.left = std::max(area.left, clip->left), area.top = std::max(area.top, clip->top);
        area.right = std::min(area.right, clip->right), area.bottom = std::min(area.bottom, clip->bottom);
    }
    // the pixels move first, the children's pictures with them; a part
    // already waiting to be painted is painted where it lands too
    RECT waiting{0, 0, 0, 0};
    // Read before anything moves or is invalidated, so that it holds just what was already
    // waiting.
    bool pending = GetUpdateRect(w, &waiting, 0) != 0;
    // Pixels are moved along one axis at a time; a diagonal scroll, or a move that fails, repaints
    // the whole area instead.
    bool moved = !(dx && dy) && window_move_pixels(w, area, dx, dy, (flags & SW_SCROLLCHILDREN) != 0);
    if (flags & SW_SCROLLCHILDREN) {
        // The children are listed first because SetWindowPos runs their procedures, which may
        // change the sibling chain.
        std::vector<HWND> kids;
        for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
        for (HWND c : kids) {
            RECT r;
            GetWindowRect(c, &r);
            POINT p{r.left, r.top};
            ScreenToClient(w, &p);
            // A child's top-left corner alone decides whether it moves, with right and bottom
            // edges excluded: in a rectangle from 0 to 100, a corner at 100 stays.
            if (rect && (p.x < rect->left || p.x >= rect->right || p.y < rect->top || p.y >= rect->bottom)) continue;
            SetWindowPos(c, 0, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (caret_alive() && caret.owner == w) caret.pos.x += dx, caret.pos.y += dy;
    // The strips the scroll uncovers.
    RECT bare = area;
    // With an area from 0 to 200, dx 30 uncovers 0 to 30 and dx -30 uncovers 170 to 200. A
    // distance beyond the width is held to the area's edge.
    if (dx > 0) bare.right = std::min(area.right, area.left + dx);
    else if (dx < 0) bare.left = std::max(area.left, area.right + dx);
    if (dy > 0 && !dx) bare.bottom = std::min(area.bottom, area.top + dy);
    else if (dy < 0 && !dx) bare.top = std::max(area.top, area.bottom + dy);
    // what did not move is painted again whole
    if ((dx && dy) || !moved) bare = area;
    // Reported whether or not SW_INVALIDATE is given.
    if (updated) *updated = bare;
    if (flags & SW_INVALIDATE) {
        int erase = (flags & SW_ERASE) ? 1 : 0;
        InvalidateRect(w, &bare, erase);
        // The waiting part is cut to the area, shifted, then cut again. With an area from 0 to 100
        // down, a waiting 80 to 100 and dy -30, it lands at 50 to 70, while the strip uncovered is
        // 70 to 100. A waiting part outside the area comes out empty and is skipped.
        RECT landed{std::max(waiting.left, area.left) + dx, std::max(waiting.top, area.top) + dy,
                    std::min(waiting.right, area.right) + dx, std::min(waiting.bottom, area.bottom) + dy};
        landed.left = std::max(landed.left, area.left), landed.top = std::max(landed.top, area.top);
        landed.right = std::min(landed.right, area.right), landed.bottom = std::min(landed.bottom, area.bottom);
        if (moved && pending && landed.right > landed.left && landed.bottom > landed.top) InvalidateRect(w, &landed, erase);
    }
    return (dx || dy) ? SIMPLEREGION : NULLREGION;
}

int ScrollWindow(HWND w, int dx, int dy, const RECT* rect, const RECT* clip) {
    // Children move along only when no rectangle is given. A scroll by 0 still succeeds, as
    // NULLREGION is not 0.
    return ScrollWindowEx(w, dx, dy, rect, clip, 0, nullptr, SW_INVALIDATE | SW_ERASE | (rect ? 0 : SW_SCROLLCHILDREN)) != 0;
}

int RedrawWindow(HWND w, const RECT* rect, HRGN rgn, unsigned flags) {
    if (!w) w = GetDesktopWindow();
    if (!window_of(w)) return 0;
    // A region asks for its whole window: the layer keeps rectangles only.
    redraw_one(w, rgn ? nullptr : rect, flags);
    // Updating waits until the whole tree is marked. RDW_ERASENOW paints as well, just as
    // RDW_UPDATENOW does.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) update_now(w, flags & RDW_ALLCHILDREN);
    if (flags & RDW_FRAME) window_paint_frame(w);
    return 1;
}

// ---- placement ----

int GetWindowPlacement(HWND w, WINDOWPLACEMENT* p) {
    window_rec* r = window_of(w);
    // The caller must fill in length beforehand, or the call fails.
    if (!r || !p || p->length != sizeof(WINDOWPLACEMENT)) return 0;
    bool min = r->style & WS_MINIMIZE, max = r->style & WS_MAXIMIZE;
    p->flags = min && r->restore_to_max ? WPF_RESTORETOMAXIMIZED : 0;
    p->showCmd = min ? SW_SHOWMINIMIZED : max ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    p->ptMinPosition = min ? POINT{r->rect.left, r->rect.top} : POINT{-1, -1};
    p->ptMaxPosition = {-1, -1};
    // While minimised or maximised, the current rectangle is not the normal one, so the saved one
    // is given.
    p->rcNormalPosition = (min || max) ? r->restore : r->rect;
    return 1;
}

int SetWindowPlacement(HWND w, const WINDOWPLACEMENT* p) {
    window_rec* r = window_of(w);
    if (!r || !p || p->length != sizeof(WINDOWPLACEMENT)) return 0;
    const RECT& n = p->rcNormalPosition;
    bool min = r->style & WS_MINIMIZE, max = r->style & WS_MAXIMIZE;
    // A minimised or maximised window stays where it is; only the rectangle it will be restored to
    // changes.
    if (min || max) r->restore = n;
    else SetWindowPos(w, 0, n.left, n.top, n.right - n.left, n.bottom - n.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // SetWindowPos may have run code that destroyed the window, so the record is looked up again.
    if (!(r = window_of(w))) return 0;
    // Set before ShowWindow and again after it, so that the caller's flag stands whatever
    // ShowWindow did to it.
    r->restore_to_max = p->flags & WPF_RESTORETOMAXIMIZED;
    unsigned cmd = p->showCmd;
    bool shown = r->visible;
    // min and max are the state on entry. A maximised window given SW_SHOWNORMAL is restored, a
    // hidden normal one is shown, and a visible normal one needs no call.
    if (cmd == unsigned(SW_HIDE)) ShowWindow(w, SW_HIDE);
    else if (cmd == unsigned(SW_SHOWMINIMIZED) || cmd == unsigned(SW_MINIMIZE) || cmd == unsigned(SW_SHOWMINNOACTIVE))
        ShowWindow(w, int(cmd));
    else if (cmd == unsigned(SW_SHOWMAXIMIZED)) ShowWindow(w, SW_SHOWMAXIMIZED);
    else if (min || max) ShowWindow(w, SW_RESTORE);
    else if (!shown && cmd != unsigned(SW_SHOWNOACTIVATE) && cmd != unsigned(SW_SHOWNA)) ShowWindow(w, int(cmd));
    if ((r = window_of(w))) r->restore_to_max = p->flags & WPF_RESTORETOMAXIMIZED;
    return 1;
}

// ---- layered windows ----

int SetLayeredWindowAttributes(HWND w, COLORREF key, uint8_t alpha, uint32_t flags) {
    window_rec* r = window_of(w);
    if (!r || !(r->ex_style & WS_EX_LAYERED)) return 0;
    // Key and alpha are kept even when flags selects neither, and are read back as given; other
    // flag bits are dropped.
    r->layer_key = key;
    r->layer_alpha = alpha;
    r->layer_flags = flags & (LWA_COLORKEY | LWA_ALPHA);
    return 1;
}

int GetLayeredWindowAttributes(HWND w, COLORREF* key, uint8_t* alpha, uint32_t* flags) {
    window_rec* r = window_of(w);
    if (!r || !(r->ex_style & WS_EX_LAYERED)) return 0;
    if (key) *key = r->layer_key;
    if (alpha) *alpha = r->layer_alpha;
    if (flags) *flags = r->layer_flags;
    return 1;
}

// ---- the caret ----

int CreateCaret(HWND w, HBITMAP bitmap, int width, int height) {
    if (!IsWindow(w)) return 0;
    // Replaces any earlier caret, whichever window owned it. A width or height of 0 or less takes
    // the border width or 16.
    caret = {w, width > 0 ? width : GetSystemMetrics(SM_CXBORDER), height > 0 ? height : 16, {0, 0}, 1};
    (void)bitmap;
    return 1;
}

int DestroyCaret() {
    if (!caret_alive()) return 0;
    caret = {};
    return 1;
}

int ShowCaret(HWND w) {
    // Window 0 stands for whichever window owns the caret. Showing a caret already shown fails, so
    // the count never drops below 0.
    if (!caret_alive() || (w && w != caret.owner) || caret.hidden == 0) return 0;
    caret.hidden--;
    return 1;
}

int HideCaret(HWND w) {
    if (!caret_alive() || (w && w != caret.owner)) return 0;
    // Hides add up: a new caret hidden once more stands at 2 and needs two ShowCaret calls.
    caret.hidden++;
    return 1;
}

int SetCaretPos(int x, int y) {
    if (!caret_alive()) return 0;
    caret.pos = {x, y};
    return 1;
}

int GetCaretPos(POINT* p) {
    if (!p) return 0;
    *p = caret_alive() ? caret.pos : POINT{0, 0};
    return 1;
}

HWND platform_caret(RECT* r, bool* shown) {
    // Must come before the rectangle is built: it clears a dead owner's caret, so the caller gets
    // an empty rectangle and window 0.
    bool alive = caret_alive();
    if (r) *r = {caret.pos.x, caret.pos.y, caret.pos.x + caret.width, caret.pos.y + caret.height};
    if (shown) *shown = alive && caret.hidden == 0 && IsWindowVisible(caret.owner);
    return caret.owner;
}

// ---- the cursor ----

HCURSOR SetCursor(HCURSOR c) {
    HCURSOR old = current_cursor;
    current_cursor = c;
    return old;
}

HCURSOR GetCursor() { return current_cursor; }

int ShowCursor(int show) { return show ? ++cursor_count : --cursor_count; }

int GetCursorPos(POINT* p) {
    if (!p) return 0;
    *p = cursor_pos;
    return 1;
}

// Looks only at mouse input already queued and removes what it reads; an empty queue means no
// drag. The start point is in screen coordinates.
int DragDetect(HWND, POINT start) {
    int cx = GetSystemMetrics(SM_CXDRAG) / 2, cy = GetSystemMetrics(SM_CYDRAG) / 2;
    MSG m;
    while (PeekMessageW(&m, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        if (m.message == WM_LBUTTONUP) return 0;
        if (m.message != WM_MOUSEMOVE) continue;
        // The halves are signed, since the pointer may lie left of or above the window: 0xFFFE is
        // -2.
        POINT p{int16_t(m.lParam & 0xFFFF), int16_t((m.lParam >> 16) & 0xFFFF)};
        if (m.hwnd) ClientToScreen(m.hwnd, &p);
        // The distance must exceed half the metric: with a metric of 4, moving 2 pixels is no drag
        // and 3 is.
        if (p.x - start.x > cx || start.x - p.x > cx || p.y - start.y > cy || start.y - p.y > cy) return 1;
    }
    return 0;
}

int SetCursorPos(int x, int y) {
    // Kept on the screen: with a width of 1024, x ends between 0 and 1023.
    cursor_pos = {std::clamp(x, 0, GetSystemMetrics(SM_CXSCREEN) - 1), std::clamp(y, 0, GetSystemMetrics(SM_CYSCREEN) - 1)};
    return 1;
}

LRESULT window_default_setcursor(HWND w, WPARAM wp, LPARAM lp) {
    window_rec* r = window_of(w);
    if (!r) return 0;
    // The parent is asked first, and a nonzero answer means it has set the cursor, so the child
    // leaves it alone. The 0 answered below lets a child that asked carry on with its own choice.
    if (r->style & WS_CHILD)
        if (HWND p = GetParent(w); p && SendMessageW(p, WM_SETCURSOR, wp, lp)) return 1;
    // The low word is the hit-test code, signed because some codes are negative.
    LRESULT hit = int16_t(lp & 0xFFFF);
    if (hit == HTCLIENT) {
        HCURSOR c = r->cls ? HCURSOR(r->cls->wc.hCursor) : 0;
        // A class without a cursor leaves the current one in place.
        if (c) SetCursor(c);
        return 0;
    }
    unsigned shape = hit == HTLEFT || hit == HTRIGHT ? IDC_SIZEWE : hit == HTTOP || hit == HTBOTTOM ? IDC_SIZENS
                     : hit == HTTOPLEFT || hit == HTBOTTOMRIGHT ? IDC_SIZENWSE
                     : hit == HTTOPRIGHT || hit == HTBOTTOMLEFT ? IDC_SIZENESW : IDC_ARROW;
    SetCursor(LoadCursorW(0, MAKEINTRESOURCEW(shape)));
    return 0;
}

// Called by the input injection: the pointer is where the mouse went.
void cursor_moved_to(int x, int y) { cursor_pos = {x, y}; }

void cursor_and_caret_reset() {
    caret = {};
    current_cursor = 0;
    cursor_count = 0;
    cursor_pos = {0, 0};
}

uint64_t GetWindowThreadProcessId(HWND w, uint32_t* process) {
    if (process) *process = 0;
    // Stays 0 unless window_read runs the callback, which copies the number out while it has the
    // record.
    uint64_t thread = 0;
    window_read(w, [&thread](const window_rec& r) { thread = r.thread; });
    return thread;
}
