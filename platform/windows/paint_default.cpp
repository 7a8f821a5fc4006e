// Painting into the top-level surfaces (a child draws into its top-level
// window's surface, clipped to its own client area and its ancestors'), the
// update rectangle behind WM_PAINT, and the default window procedure.
#include <algorithm>
#include <cstring>

#include "window_rec.h"
#include "default_extra.h"
#include "screen_surface.h"

namespace {

RECT intersect(RECT a, RECT b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT unite(RECT a, RECT b) {
    if (empty(a)) return b;
    if (empty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The client area of w (or its whole window) on its top-level surface,
// clipped by its ancestors; origin receives the surface position of w's
// client (0,0) or of its window's top-left corner.
window_rec* surface_place(HWND w, RECT* clip, POINT* origin, bool whole = false) {
    window_rec* r = window_of(w);
    if (!r || r == desktop_rec()) return nullptr;
    POINT o{r->client.left - r->rect.left, r->client.top - r->rect.top};
    RECT c{o.x, o.y, o.x + (r->client.right - r->client.left), o.y + (r->client.bottom - r->client.top)};
    if (whole) {
        o = {0, 0};
        c = {0, 0, r->rect.right - r->rect.left, r->rect.bottom - r->rect.top};
    }
    window_rec* x = r;
    while (!window_is_top_level(x)) {
        window_rec* p = window_of(x->parent);
        if (!p) return nullptr;
        // move from x's window coordinates to p's window coordinates
        int dx = p->client.left - p->rect.left + x->rect.left, dy = p->client.top - p->rect.top + x->rect.top;
        o.x += dx, o.y += dy;
        c = {c.left + dx, c.top + dy, c.right + dx, c.bottom + dy};
        RECT pc{p->client.left - p->rect.left, p->client.top - p->rect.top, p->client.right - p->rect.left,
                p->client.bottom - p->rect.top};
        c = intersect(c, pc);
        x = p;
    }
    *clip = intersect(c, {0, 0, x->surface_w, x->surface_h});
    *origin = o;
    return x;
}

HBRUSH class_brush(window_rec* r) {
    HBRUSH b = r->cls ? r->cls->wc.hbrBackground : 0;
    if (b && b <= HBRUSH(COLOR_COUNT)) return 0;  // a system colour number plus one: made below
    return b;
}

}  // namespace

HDC GetDC(HWND w) {
    if (!w) return screen_surface_dc();   // the whole screen
    RECT clip;
    POINT o;
    window_rec* top = surface_place(w, &clip, &o);
    if (!top) return 0;
    return gdi_dc_on_surface(&top->surface, top->surface_w, top->surface_h, clip, o.x, o.y);
}

HDC GetWindowDC(HWND w) {
    if (!w) return screen_surface_dc();
    RECT clip;
    POINT o;
    window_rec* top = surface_place(w, &clip, &o, true);
    if (!top) return 0;
    return gdi_dc_on_surface(&top->surface, top->surface_w, top->surface_h, clip, o.x, o.y);
}

int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc); }

bool window_move_pixels(HWND w, const RECT& area, int dx, int dy, bool with_children) {
    window_rec* r = window_of(w);
    if (!r || !IsWindowVisible(w) || (!dx && !dy)) return false;
    RECT clip;
    POINT o;
    window_rec* top = surface_place(w, &clip, &o);
    if (!top || top->surface.empty()) return false;
    // the whole area must be on the surface: pixels hidden by an ancestor are not the window's
    RECT on{area.left + o.x, area.top + o.y, area.right + o.x, area.bottom + o.y};
    if (empty(on) || on.left < clip.left || on.top < clip.top || on.right > clip.right || on.bottom > clip.bottom)
        return false;
    // a child left in place, or a sibling over the window, would have its picture carried off
    if (!with_children)
        for (HWND c : r->children) {
            window_rec* cr = window_of(c);
            if (cr && cr->visible && !empty(intersect(cr->rect, area))) return false;
        }
    if (window_rec* p = window_of(r->parent); p && !window_is_top_level(r))
        for (HWND sib : children_of(p)) {
            if (sib == w) break;   // the ones before it lie over it
            window_rec* sr = window_of(sib);
            if (sr && sr->visible && !empty(intersect(sr->rect, r->rect))) return false;
        }
    RECT to = intersect(area, RECT{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy});
    if (empty(to)) return true;   // all of it is uncovered
    int width = to.right - to.left;
    size_t stride = size_t(top->surface_w);
    uint32_t* px = top->surface.data();
    // rows in the order that reads each source row before it is written over
    int first = dy > 0 ? to.bottom - 1 : to.top, last = dy > 0 ? to.top - 1 : to.bottom, step = dy > 0 ? -1 : 1;
    for (int y = first; y != last; y += step) {
        uint32_t* d = px + size_t(y + o.y) * stride + size_t(to.left + o.x);
        const uint32_t* s = px + size_t(y - dy + o.y) * stride + size_t(to.left - dx + o.x);
        memmove(d, s, size_t(width) * sizeof(uint32_t));
    }
    return true;
}

void window_paint_frame(HWND w) {
    window_rec* r = window_of(w);
    if (!r || !r->frame_pending || !IsWindowVisible(w)) return;
    r->frame_pending = false;
    window_call(w, WM_NCPAINT, 1, 0);
}

int InvalidateRect(HWND w, const RECT* r, int erase) {
    window_rec* x = window_of(w);
    if (!x) return 0;
    RECT all;
    GetClientRect(w, &all);
    RECT add = r ? intersect(*r, all) : all;
    if (empty(add)) return 1;
    x->update = x->update_pending ? unite(x->update, add) : add;
    x->update_pending = true;
    x->erase_pending = x->erase_pending || erase;
    // The children over the rectangle need painting too.
    for (HWND c : x->children) {
        window_rec* cr = window_of(c);
        if (!cr || !cr->visible) continue;
        // a child's frame under the rectangle is painted again before its client
        bool framed = cr->rect.left != cr->client.left || cr->rect.top != cr->client.top ||
                      cr->rect.right != cr->client.right || cr->rect.bottom != cr->client.bottom;
        if (framed && !empty(intersect(add, cr->rect))) cr->frame_pending = true;
        RECT in_child{add.left - cr->client.left, add.top - cr->client.top, add.right - cr->client.left,
                      add.bottom - cr->client.top};
        InvalidateRect(c, &in_child, erase);
    }
    return 1;
}

int ValidateRect(HWND w, const RECT* r) {
    window_rec* x = window_of(w);
    if (!x) return 0;
    if (!r) {
        x->update_pending = x->erase_pending = false;
        x->update = {0, 0, 0, 0};
        return 1;
    }
    // A rectangle that covers the whole update area validates it; a part
    // leaves the bounding rectangle of what is left.
    RECT u = x->update;
    if (r->left <= u.left && r->top <= u.top && r->right >= u.right && r->bottom >= u.bottom) return ValidateRect(w, nullptr);
    if (r->left <= u.left && r->right >= u.right) {
        if (r->top <= u.top && r->bottom > u.top) u.top = r->bottom;
        else if (r->bottom >= u.bottom && r->top < u.bottom) u.bottom = r->top;
    } else if (r->top <= u.top && r->bottom >= u.bottom) {
        if (r->left <= u.left && r->right > u.left) u.left = r->right;
        else if (r->right >= u.right && r->left < u.right) u.right = r->left;
    }
    x->update = u;
    if (empty(u)) return ValidateRect(w, nullptr);
    return 1;
}

int GetUpdateRect(HWND w, RECT* r, int) {
    window_rec* x = window_of(w);
    if (!x) return 0;
    if (r) *r = x->update_pending ? x->update : RECT{0, 0, 0, 0};
    return x->update_pending;
}

HDC BeginPaint(HWND w, PAINTSTRUCT* ps) {
    window_rec* x = window_of(w);
    if (!x || !ps) return 0;
    ps->rcPaint = x->update_pending ? x->update : RECT{0, 0, 0, 0};
    bool erase = x->erase_pending;
    x->update_pending = x->erase_pending = false;
    x->update = {0, 0, 0, 0};
    HDC dc = GetDC(w);
    RECT client;
    GetClientRect(w, &client);
    const RECT& u = ps->rcPaint;
    // the update rectangle bounds the DC as the system's clipping does: it is
    // no clip region of the caller's, so selecting none keeps it
    if (u.left > client.left || u.top > client.top || u.right < client.right || u.bottom < client.bottom)
        gdi_dc_narrow(dc, u);
    ps->hdc = dc;
    ps->fErase = 0;
    if (erase) ps->fErase = window_call(w, WM_ERASEBKGND, WPARAM(dc), 0) ? 0 : 1;
    return dc;
}

int EndPaint(HWND w, const PAINTSTRUCT* ps) { return ps ? ReleaseDC(w, ps->hdc) : 0; }

int UpdateWindow(HWND w) {
    window_rec* x = window_of(w);
    if (!x) return 0;
    if (x->update_pending && IsWindowVisible(w)) {
        window_paint_frame(w);
        if ((x = window_of(w)) && x->update_pending) window_call(w, WM_PAINT, 0, 0);
    }
    if ((x = window_of(w)))
        for (HWND c : std::vector<HWND>(x->children)) UpdateWindow(c);
    return 1;
}

const std::vector<uint32_t>* platform_window_pixels(HWND top, int* width, int* height) {
    window_rec* r = window_of(top);
    if (!r || !window_is_top_level(r)) return nullptr;
    if (width) *width = r->surface_w;
    if (height) *height = r->surface_h;
    return &r->surface;
}

LRESULT DefWindowProcW(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    window_rec* r = window_of(w);
    if (!r) return 0;
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            if (cs && cs->lpszName && uintptr_t(cs->lpszName) >= 0x10000) r->text = cs->lpszName;
            return 1;
        }
        case WM_NCCALCSIZE: {
            RECT* rc = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
            RECT in = window_nc_insets(r->style, r->ex_style, r->has_menu);
            rc->left += in.left;
            rc->top += in.top;
            rc->right -= in.right;
            rc->bottom -= in.bottom;
            if (rc->right < rc->left) rc->right = rc->left;
            if (rc->bottom < rc->top) rc->bottom = rc->top;
            return 0;
        }
        case WM_SETTEXT:
            r->text = lp ? reinterpret_cast<const char16_t*>(lp) : u"";
            return 1;
        // every window keeps its font, as the controls do
        case WM_SETFONT:
            r->font = HANDLE(wp);
            if (lp & 0xFFFF) InvalidateRect(w, nullptr, 1);
            return 0;
        case WM_GETFONT: return LRESULT(r->font);
        case WM_SETICON: case WM_GETICON: {
            // ICON_SMALL 0, ICON_BIG 1; the icon before is answered
            HANDLE* slot = &r->icons[wp == 1 ? 1 : 0];
            HANDLE before = *slot;
            if (msg == WM_SETICON) *slot = HANDLE(lp);
            return LRESULT(before);
        }
        case WM_GETTEXT: {
            if (wp == 0) return 0;
            auto* out = reinterpret_cast<char16_t*>(lp);
            size_t n = std::min(r->text.size(), size_t(wp) - 1);
            memcpy(out, r->text.data(), n * 2);
            out[n] = 0;
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return LRESULT(r->text.size());
        case WM_CLOSE: DestroyWindow(w); return 0;
        case WM_SETCURSOR: return window_default_setcursor(w, wp, lp);
        case WM_ERASEBKGND: {
            HDC dc = HDC(wp);
            RECT all;
            GetClientRect(w, &all);
            HBRUSH b = class_brush(r);
            HBRUSH made = 0;
            if (!b && r->cls && r->cls->wc.hbrBackground)
                b = made = CreateSolidBrush(GetSysColor(int(r->cls->wc.hbrBackground) - 1));
            if (!b) return 0;
            FillRect(dc, &all, b);
            if (made) DeleteObject(made);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(w, &ps);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_WINDOWPOSCHANGED: return window_default_poschanged(w, reinterpret_cast<const WINDOWPOS*>(lp));
        case WM_NCHITTEST: {
            POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            RECT wr;
            GetWindowRect(w, &wr);
            if (p.x < wr.left || p.x >= wr.right || p.y < wr.top || p.y >= wr.bottom) return 0;  // HTNOWHERE
            ScreenToClient(w, &p);
            RECT cr;
            GetClientRect(w, &cr);
            return p.x >= 0 && p.y >= 0 && p.x < cr.right && p.y < cr.bottom ? 1 : 2;  // HTCLIENT, HTCAPTION
        }
        case WM_NCACTIVATE: return 1;
        case 0x0112:   // WM_SYSCOMMAND: Move and Size run their loop; the rest is the caller's
            return (wp & 0xFFF0) == 0xF000 || (wp & 0xFFF0) == 0xF010 ? window_size_move_loop(w, wp, lp) : 0;
        case WM_ACTIVATE:
            if ((wp & 0xFFFF) && !(r->style & WS_MINIMIZE) && !IsChild(w, focus_window)) SetFocus(w);
            return 0;
        default: return window_default_extra(w, msg, wp, lp);
    }
}
