// The ReBarWindow32 class: bands in rows, each with a gripper, caption,
// image and child window; the bar keeps its height to its rows (with none, to
// the one it was given), lets the user drag bands to new places and tells its
// parent of both.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bar_controls.h"

namespace {

// Keeps one record per bar window, made at WM_NCCREATE and erased at WM_NCDESTROY. Messages that
// alter bands change the list and then call layout, which splits the visible bands into rows,
// stores each band's rectangle, places the child windows and fits the bar's thickness to the
// result. Painting, hit testing and the size queries only read those stored rectangles, so a band
// change without a layout leaves them stale. Notifications and window moves can run the parent's
// code, which may destroy the bar, so the record is looked up again after them where it is still
// needed.
unsigned LOWORD(LPARAM v) { return unsigned(v & 0xFFFF); }
unsigned HIWORD(LPARAM v) { return unsigned((v >> 16) & 0xFFFF); }
// Sign-extended because a captured mouse can be outside the bar: a low word of 0xFFFF means -1,
// not 65535.
int GET_X_LPARAM(LPARAM lp) { return int(int16_t(lp & 0xFFFF)); }
int GET_Y_LPARAM(LPARAM lp) { return int(int16_t((lp >> 16) & 0xFFFF)); }

// One band as the caller described it, plus rect, which layout computes in client coordinates of
// the bar and leaves empty for a hidden band. The child window and the picture are handles only;
// nothing here destroys them.
struct band {
    uint32_t style = 0;
    COLORREF fore = 0, back = 0;
    // Set once the band has been given colours; until then painting uses those of the bar or the
    // system.
    bool colours = false;
    std::u16string text;
    int image = -1;
    HWND child = 0;
    unsigned cx_min_child = 0, cy_min_child = 0, cx = 0, cy_child = 0, cy_max_child = 0, cy_integral = 0, ideal = 0;
    bool sized = false;   // cx was given
    HBITMAP back_picture = 0;
    unsigned id = 0;
    LPARAM param = 0;
    RECT rect{0, 0, 0, 0};
};

// The state of one bar. The three flags about layout guard different loops: laying_out stops a
// nested layout while bands are being placed, fitting marks a resize the bar makes itself, and
// autosizing stops a second RBN_AUTOSIZE while the parent is answering the first.
struct rebar {
    std::vector<band> bands;
    COLORREF text_colour = 0, back_colour = 0;
    bool own_text = false, own_back = false;
    uintptr_t image_list = 0;
    HFONT font = 0;
    // Written by layout, so it counts only rows that have a visible band.
    int rows = 0;
    int drag = -1;   // the band held by its gripper
    bool laying_out = false;
    bool fitting = false;   // the bar sizes itself to its rows
    int given = -1;         // the thickness it was made or last moved to from outside
    bool autosizing = false;   // its RBN_AUTOSIZE is out: a re-layout then is the parent's own
};
std::map<HWND, rebar> bars;

uint32_t style_of(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)); }
bool vertical(HWND w) { return style_of(w) & CCS_VERT; }

// Measures with the bar's font if it has one, otherwise with the device context's default, just as
// paint draws. The old font is selected back before the context is released.
int text_width(HWND w, const rebar& r, const std::u16string& t) {
    if (t.empty()) return 0;
    HDC dc = GetDC(w);
    HGDIOBJ old = r.font ? SelectObject(dc, r.font) : 0;
    SIZE s{0, 0};
    GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &s);
    if (old) SelectObject(dc, old);
    ReleaseDC(w, dc);
    return s.cx;
}

bool shows_gripper(const band& b) { return !(b.style & RBBS_NOGRIPPER); }

// The part of a band before its child: gripper, image and caption.
int header_of(HWND w, const rebar& r, const band& b) {
    int h = shows_gripper(b) ? REBAR_GRIPPER : 2;
    if (b.image >= 0 && r.image_list) h += 16 + 2;
    if (!b.text.empty()) h += text_width(w, r, b.text) + 4;
    return h;
}

// cy_child counts only for bands with RBBS_VARIABLEHEIGHT. A caption needs at least 18: a minimum
// child height of 10 with text gives 18, a height of 22 stays 22.
int thickness_of(const band& b) {
    int t = int(b.cy_min_child);
    if (b.style & RBBS_VARIABLEHEIGHT) t = std::max(t, int(b.cy_child));
    return std::max(t, b.text.empty() ? 0 : 18);
}

// Bar coordinates: along the bar and across it.
RECT place(bool vert, int along0, int across0, int along1, int across1) {
    return vert ? RECT{across0, along0, across1, along1} : RECT{along0, across0, along1, across1};
}

void layout(HWND w) {
    auto it = bars.find(w);
    // Moving a child can send messages that lead back here; the nested call returns at once and
    // the outer one finishes with consistent rectangles.
    if (it == bars.end() || it->second.laying_out) return;
    rebar& r = it->second;
    r.laying_out = true;
    bool vert = vertical(w);
    RECT client;
    GetClientRect(w, &client);
    int length = vert ? client.bottom - client.top : client.right - client.left;
    int border = (style_of(w) & RBS_BANDBORDERS) ? 2 : 0;
    // rows: a band that breaks, or the first shown, starts one
    std::vector<std::vector<size_t>> rows;
    for (size_t i = 0; i < r.bands.size(); i++) {
        band& b = r.bands[i];
        b.rect = RECT{0, 0, 0, 0};
        // Skipped before the break test, so a hidden band's RBBS_BREAK has no effect: with a
        // hidden breaking band between two plain ones, both plain ones share a row.
        if (b.style & RBBS_HIDDEN) continue;
        if (rows.empty() || (b.style & RBBS_BREAK)) rows.emplace_back();
        rows.back().push_back(i);
    }
    int across = 0;
    for (const auto& row : rows) {
        int thick = 0;
        // A row is as thick as its thickest band.
        for (size_t i : row) thick = std::max(thick, thickness_of(r.bands[i]));
        // Without RBS_VARHEIGHT a row is at least 24 thick. A child of 22 with band borders thus
        // gives 24 + 2 = 26.
        if (!(style_of(w) & RBS_VARHEIGHT)) thick = std::max(thick, 24);
        thick += border;
        int along = 0;
        for (size_t k = 0; k < row.size(); k++) {
            band& b = r.bands[row[k]];
            int header = header_of(w, r, b);
            // A given cx covers the whole band, header included, and cannot shrink below the
            // header; otherwise the length is header plus minimum child width. With a header of
            // 20, cx 100 gives 100, and no cx with a child minimum of 60 gives 80. In a bar 400
            // long, a last band starting at 100 is then stretched to 300. Bands are not shrunk to
            // fit, so a crowded row runs past the bar's end.
            int len = b.sized ? std::max(int(b.cx), header) : header + int(b.cx_min_child);
            // the last band of a row takes what the row has left
            if (k + 1 == row.size()) len = std::max(len, length - along);
            b.rect = place(vert, along, across, along + len, across + thick);
            if (b.child && IsWindow(b.child)) {
                // The child gets its minimum height, at least 1 and at most the row without its
                // border, and is centred across it: a row of 26 with border 2 and a child of 20
                // gives an offset of 2.
                int child_thick = std::min(thick - border, std::max(int(b.cy_min_child), 1));
                int off = (thick - border - child_thick) / 2;
                RECT c = place(vert, along + header, across + off, along + len - border, across + off + child_thick);
                // The size is clamped at zero because header and border together can exceed the
                // band's length.
                SetWindowPos(b.child, 0, c.left, c.top, std::max(0, int(c.right - c.left)),
                             std::max(0, int(c.bottom - c.top)), SWP_NOZORDER | SWP_NOACTIVATE);
                ShowWindow(b.child, SW_SHOWNA);
            }
            along += len;
        }
        across += thick;
    }
    // Hidden bands were left out of the rows, so their windows have to be hidden separately.
    for (band& b : r.bands)
        if ((b.style & RBBS_HIDDEN) && b.child && IsWindow(b.child)) ShowWindow(b.child, SW_HIDE);
    r.rows = int(rows.size());
    // the bar is as thick as its rows; with none shown, as it was given
    int now = vert ? client.right - client.left : client.bottom - client.top;
    // Cleared before the bar resizes itself, so that the WM_SIZE this causes can lay the bands out
    // again; that run normally finds the thickness right and resizes no further.
    r.laying_out = false;
    // With no visible band the bar returns to its outside thickness instead of collapsing to 0; if
    // that is unknown, it stays as it is.
    if (rows.empty()) across = r.given >= 0 ? r.given : now;
    if (!(style_of(w) & CCS_NORESIZE) && now != across) {
        RECT wr;
        GetWindowRect(w, &wr);
        int ww = wr.right - wr.left, wh = wr.bottom - wr.top;
        // Tells WM_SIZE that this size is the bar's own doing; otherwise the fitted thickness
        // would overwrite given and be lost as the size to return to.
        r.fitting = true;
        // Only the difference in client thickness is applied to the outer size, which preserves
        // the window's frame: outer height 34, client 30 and rows of 52 give 34 - 30 + 52 = 56.
        SetWindowPos(w, 0, 0, 0, vert ? ww - now + across : ww, vert ? wh : wh - now + across,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The resize sends messages that may have destroyed the bar, so the record is fetched anew
        // rather than reached through r.
        if (auto again = bars.find(w); again != bars.end()) again->second.fitting = false;
        NMHDR h{};
        comctl_notify(w, RBN_HEIGHTCHANGE, &h);
    }
    InvalidateRect(w, nullptr, 1);
}

// Whether the record the caller gave reaches past a field.
#define FITS(v, field) ((v).cbSize >= offsetof(REBARBANDINFOW, field) + sizeof((v).field))

// Changes only the fields named in fMask and covered by cbSize; the rest keep their values. The
// same function therefore fills a new band and updates an existing one in part.
void put_band(band& b, const REBARBANDINFOW& v) {
    // fMask lies before fStyle, so passing this test also means the mask itself may be read.
    if (!FITS(v, fStyle)) return;
    if (v.fMask & RBBIM_STYLE) b.style = v.fStyle;
    // Testing the later field of the pair covers both, since the record must reach past clrBack.
    if ((v.fMask & RBBIM_COLORS) && FITS(v, clrBack)) b.fore = v.clrFore, b.back = v.clrBack, b.colours = true;
    // The text is copied, so the caller's buffer need not outlive the message; a null pointer
    // clears the caption.
    if ((v.fMask & RBBIM_TEXT) && FITS(v, lpText)) b.text = v.lpText ? std::u16string(v.lpText) : std::u16string();
    if ((v.fMask & RBBIM_IMAGE) && FITS(v, iImage)) b.image = v.iImage;
    if ((v.fMask & RBBIM_CHILD) && FITS(v, hwndChild)) b.child = v.hwndChild;
    if ((v.fMask & RBBIM_CHILDSIZE) && FITS(v, cyMinChild)) {
        b.cx_min_child = v.cxMinChild;
        b.cy_min_child = v.cyMinChild;
        // These three lie further on in the record, so a shorter one can still set the minimum
        // sizes alone.
        if (FITS(v, cyIntegral))
            b.cy_child = v.cyChild, b.cy_max_child = v.cyMaxChild, b.cy_integral = v.cyIntegral;
    }
    // Recorded separately because 0 is a valid length: a band given cx 0 shrinks to its header,
    // while one never given a length also gets room for its child.
    if ((v.fMask & RBBIM_SIZE) && FITS(v, cx)) b.cx = v.cx, b.sized = true;
    if ((v.fMask & RBBIM_BACKGROUND) && FITS(v, hbmBack)) b.back_picture = v.hbmBack;
    if ((v.fMask & RBBIM_ID) && FITS(v, wID)) b.id = v.wID;
    if ((v.fMask & RBBIM_IDEALSIZE) && FITS(v, cxIdeal)) b.ideal = v.cxIdeal;
    if ((v.fMask & RBBIM_LPARAM) && FITS(v, lParam)) b.param = v.lParam;
}

// Fills only what was asked for and what the caller's record has room for, so a shorter record is
// not written past its end.
void get_band(HWND w, const rebar& r, const band& b, REBARBANDINFOW& v) {
    if (!FITS(v, fStyle)) return;
    if (v.fMask & RBBIM_STYLE) v.fStyle = b.style;
    if ((v.fMask & RBBIM_COLORS) && FITS(v, clrBack)) v.clrFore = b.fore, v.clrBack = b.back;
    if ((v.fMask & RBBIM_TEXT) && FITS(v, cch) && v.lpText && v.cch) {
        // One place is kept for the null: with cch 4, "Tools" comes back as "Too". The test for a
        // non-zero cch above matters, as 0 - 1 would wrap to a huge count.
        size_t k = std::min(b.text.size(), size_t(v.cch - 1));
        std::copy(b.text.begin(), b.text.begin() + ptrdiff_t(k), v.lpText);
        v.lpText[k] = 0;
    }
    if ((v.fMask & RBBIM_IMAGE) && FITS(v, iImage)) v.iImage = b.image;
    if ((v.fMask & RBBIM_CHILD) && FITS(v, hwndChild)) v.hwndChild = b.child;
    if ((v.fMask & RBBIM_CHILDSIZE) && FITS(v, cyMinChild)) {
        v.cxMinChild = b.cx_min_child;
        v.cyMinChild = b.cy_min_child;
        if (FITS(v, cyIntegral))
            v.cyChild = b.cy_child, v.cyMaxChild = b.cy_max_child, v.cyIntegral = b.cy_integral;
    }
    if ((v.fMask & RBBIM_SIZE) && FITS(v, cx)) {
        bool vert = vertical(w);
        // A band without a given length reports the one layout gave it, which is the height of its
        // rectangle in a vertical bar.
        v.cx = b.sized ? b.cx : unsigned(vert ? b.rect.bottom - b.rect.top : b.rect.right - b.rect.left);
    }
    if ((v.fMask & RBBIM_BACKGROUND) && FITS(v, hbmBack)) v.hbmBack = b.back_picture;
    if ((v.fMask & RBBIM_ID) && FITS(v, wID)) v.wID = b.id;
    if ((v.fMask & RBBIM_HEADERSIZE) && FITS(v, cxHeader))
        v.cxHeader = unsigned(header_of(w, r, b));
    if ((v.fMask & RBBIM_LPARAM) && FITS(v, lParam)) v.lParam = b.param;
}

// Returns the index of the band under a client point, or -1. Right and bottom edges are exclusive,
// so a point on the seam of two bands belongs to the later one. The distance into the band is then
// measured along the bar: first the gripper, then the rest of the header as caption, then the
// child area.
int hit(HWND w, const rebar& r, POINT p, unsigned* flags) {
    bool vert = vertical(w);
    for (size_t i = 0; i < r.bands.size(); i++) {
        const band& b = r.bands[i];
        if ((b.style & RBBS_HIDDEN) || p.x < b.rect.left || p.x >= b.rect.right || p.y < b.rect.top ||
            p.y >= b.rect.bottom)
            continue;
        int into = vert ? p.y - b.rect.top : p.x - b.rect.left;
        if (flags)
            *flags = shows_gripper(b) && into < REBAR_GRIPPER ? RBHT_GRABBER
                     : into < header_of(w, r, b)             ? RBHT_CAPTION
                                                             : RBHT_CLIENT;
        return int(i);
    }
    if (flags) *flags = RBHT_NOWHERE;
    return -1;
}

void notify_band(HWND w, unsigned code, const band& b, int index) {
    NMREBAR nm{};
    // The mask tells the parent which of the fields are filled in.
    nm.dwMask = RBBIM_ID | RBBIM_STYLE;
    nm.uBand = unsigned(index);
    nm.fStyle = b.style;
    nm.wID = b.id;
    comctl_notify(w, code, &nm.hdr);
}

// Draws from the stored rectangles and repeats the steps of header_of: gripper, then image, then
// caption. Child windows paint themselves.
void paint(HWND w, rebar& r) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    // The brush is made and deleted on each paint so that a changed system colour is picked up and
    // no GDI object is leaked.
    HBRUSH face = CreateSolidBrush(r.own_back ? r.back_colour : GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, face);
    DeleteObject(face);
    HGDIOBJ old = r.font ? SelectObject(dc, r.font) : 0;
    bool vert = vertical(w);
    for (const band& b : r.bands) {
        if (b.style & RBBS_HIDDEN) continue;
        // A back colour of 0xFFFFFFFF leaves the bar's own face showing, though the band's text
        // colour still applies.
        if (b.colours && b.back != 0xFFFFFFFFu) {
            HBRUSH br = CreateSolidBrush(b.back);
            FillRect(dc, &b.rect, br);
            DeleteObject(br);
        }
        int at = (vert ? b.rect.top : b.rect.left) + (shows_gripper(b) ? REBAR_GRIPPER : 2);
        if (shows_gripper(b)) {
            RECT g = vert ? RECT{b.rect.left + 2, b.rect.top + 2, b.rect.right - 2, b.rect.top + 5}
                          : RECT{b.rect.left + 2, b.rect.top + 2, b.rect.left + 5, b.rect.bottom - 2};
            HBRUSH br = CreateSolidBrush(GetSysColor(COLOR_GRAYTEXT));
            FillRect(dc, &g, br);
            DeleteObject(br);
        }
        if (b.image >= 0 && r.image_list) {
            // Centres a 16 pixel image across the band: a band from 0 to 26 gives 13 - 8 = 5. Only
            // a horizontal bar uses it.
            int top = (b.rect.top + b.rect.bottom) / 2 - 8;
            // The painter is a hook that may be unset; the space is still skipped below, so the
            // caption stays where layout reserved room for it.
            if (toolbar_image_painter) toolbar_image_painter(r.image_list, b.image, dc, vert ? b.rect.left + 2 : at, vert ? at : top, false);
            at += 16 + 2;
        }
        if (!b.text.empty()) {
            // The band's own colour wins, then the bar's, then the system's.
            SetTextColor(dc, b.colours ? b.fore : r.own_text ? r.text_colour : GetSysColor(COLOR_BTNTEXT));
            SetBkMode(dc, TRANSPARENT);
            if (vert) TextOutW(dc, b.rect.left + 2, at, b.text.c_str(), int(b.text.size()));
            else TextOutW(dc, at, b.rect.top + 2, b.text.c_str(), int(b.text.size()));
        }
    }
    // The caller's font must not stay selected in the context when painting ends.
    if (old) SelectObject(dc, old);
    EndPaint(w, &ps);
}

LRESULT rebar_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        bars[w] = rebar{};
        // The thickness at creation is the width for a vertical bar and the height otherwise; a
        // negative one counts as 0. It is what an empty bar goes back to.
        if (auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp))
            bars[w].given = std::max(0, (cs->style & CCS_VERT) ? cs->cx : cs->cy);
        return DefWindowProcW(w, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        bars.erase(w);
        return DefWindowProcW(w, msg, wp, lp);
    }
    // Messages can arrive before WM_NCCREATE or after WM_NCDESTROY; without a record they get
    // default handling.
    auto found = bars.find(w);
    if (found == bars.end()) return DefWindowProcW(w, msg, wp, lp);
    rebar& r = found->second;
    // Taken once per message, so it is the count before this message changes the list.
    int count = int(r.bands.size());
    // The signed comparison rejects -1, which as an unsigned WPARAM would be a huge index.
    auto valid = [&](WPARAM i) { return intptr_t(i) >= 0 && intptr_t(i) < count; };
    switch (msg) {
        case RB_INSERTBANDW: {
            auto* v = reinterpret_cast<const REBARBANDINFOW*>(lp);
            if (!v) return 0;
            band b;
            put_band(b, *v);
            // A negative index or one past the end appends: with three bands, both -1 and 5 become
            // 3.
            int at = intptr_t(wp) < 0 || intptr_t(wp) > count ? count : int(wp);
            r.bands.insert(r.bands.begin() + at, b);
            layout(w);
            return 1;
        }
        case RB_DELETEBAND: {
            if (!valid(wp)) return 0;
            // Read before the erase, because layout can no longer reach the window once its band
            // is gone. The child is hidden, not destroyed, and may be used again by its owner.
            HWND child = r.bands[wp].child;
            r.bands.erase(r.bands.begin() + ptrdiff_t(wp));
            if (child && IsWindow(child)) ShowWindow(child, SW_HIDE);
            layout(w);
            return 1;
        }
        case RB_SETBANDINFOW: {
            auto* v = reinterpret_cast<const REBARBANDINFOW*>(lp);
            if (!v || !valid(wp)) return 0;
            put_band(r.bands[wp], *v);
            layout(w);
            return 1;
        }
        case RB_GETBANDINFOW: {
            auto* v = reinterpret_cast<REBARBANDINFOW*>(lp);
            if (!v || !valid(wp)) return 0;
            get_band(w, r, r.bands[wp], *v);
            return 1;
        }
        case RB_GETBANDCOUNT: return count;
        case RB_GETROWCOUNT: return r.rows;
        // wp is a band index, and the answer is the thickness of that band's row, border included;
        // a hidden band gives 0.
        case RB_GETROWHEIGHT: return valid(wp) ? (vertical(w) ? r.bands[wp].rect.right - r.bands[wp].rect.left
                                                                : r.bands[wp].rect.bottom - r.bands[wp].rect.top)
                                               : 0;
        case RB_GETBARHEIGHT: {
            RECT c;
            GetClientRect(w, &c);
            return vertical(w) ? c.right - c.left : c.bottom - c.top;
        }
        case RB_IDTOINDEX:
            // The first match wins if ids repeat.
            for (int i = 0; i < count; i++)
                if (r.bands[size_t(i)].id == unsigned(wp)) return i;
            return -1;
        case RB_GETRECT: {
            auto* out = reinterpret_cast<RECT*>(lp);
            if (!out || !valid(wp)) return 0;
            *out = r.bands[wp].rect;
            return 1;
        }
        case RB_SETBARINFO: {
            auto* v = reinterpret_cast<const REBARINFO*>(lp);
            if (!v) return 0;
            // The bar only borrows the image list. Layout follows because headers are wider once
            // there is a list to draw from.
            if (v->fMask & RBIM_IMAGELIST) r.image_list = v->himl;
            layout(w);
            return 1;
        }
        case RB_GETBARINFO: {
            auto* v = reinterpret_cast<REBARINFO*>(lp);
            if (!v) return 0;
            if (v->fMask & RBIM_IMAGELIST) v->himl = r.image_list;
            return 1;
        }
        case RB_SETBKCOLOR: {
            COLORREF old = r.back_colour;
            r.back_colour = COLORREF(lp);
            r.own_back = true;
            InvalidateRect(w, nullptr, 1);
            return old;
        }
        // Until a colour is set, the system's is asked for each time, so a theme change shows
        // without storing anything.
        case RB_GETBKCOLOR: return r.own_back ? r.back_colour : GetSysColor(COLOR_BTNFACE);
        case RB_SETTEXTCOLOR: {
            COLORREF old = r.text_colour;
            r.text_colour = COLORREF(lp);
            r.own_text = true;
            InvalidateRect(w, nullptr, 1);
            return old;
        }
        case RB_GETTEXTCOLOR: return r.own_text ? r.text_colour : GetSysColor(COLOR_BTNTEXT);
        case RB_SHOWBAND: {
            if (!valid(wp)) return 0;
            band& b = r.bands[wp];
            // Only the style bit changes here; layout shows or hides the child and closes the gap.
            b.style = lp ? b.style & ~RBBS_HIDDEN : b.style | RBBS_HIDDEN;
            layout(w);
            return 1;
        }
        case RB_MOVEBAND: {
            if (!valid(wp) || !valid(WPARAM(lp))) return 0;
            band b = r.bands[wp];
            r.bands.erase(r.bands.begin() + ptrdiff_t(wp));
            // Inserting after the erase makes lp the band's final index: moving 0 to 2 in A B C D
            // gives B C A D. The highest valid lp equals the shortened list's size, which inserts
            // at the end.
            r.bands.insert(r.bands.begin() + lp, b);
            layout(w);
            return 1;
        }
        case RB_HITTEST: {
            auto* h = reinterpret_cast<RBHITTESTINFO*>(lp);
            if (!h) return -1;
            h->iBand = hit(w, r, h->pt, &h->flags);
            return h->iBand;
        }
        case WM_SETFONT:
            r.font = HFONT(wp);
            // Caption widths depend on the font, so the redraw goes through layout, which measures
            // the headers again.
            if (lp) layout(w);
            return 0;
        case WM_GETFONT: return LRESULT(r.font);
        case WM_SIZE: {
            // Saved first, since layout overwrites the row count and fChanged below compares the
            // two.
            int before = r.rows;
            // Only sizes from outside are remembered: the low word is the width, the high word the
            // height.
            if (!r.fitting) r.given = (style_of(w) & CCS_VERT) ? int(LOWORD(lp)) : int(HIWORD(lp));
            layout(w);
            found = bars.find(w);
            if (found == bars.end() || !(style_of(w) & RBS_AUTOSIZE) || found->second.autosizing) return 0;
            // an auto-sizing bar tells its parent it has laid its bands out for the new size
            NMRBAUTOSIZE nm{};
            GetClientRect(w, &nm.rcTarget);
            nm.rcActual = nm.rcTarget;
            nm.fChanged = found->second.rows != before;
            // A parent that resizes the bar in its answer brings another WM_SIZE; the flag lets
            // that one lay out without notifying again.
            found->second.autosizing = true;
            comctl_notify(w, RBN_AUTOSIZE, &nm.hdr);
            found = bars.find(w);
            if (found != bars.end()) found->second.autosizing = false;
            return 0;
        }
        case WM_NOTIFY: case WM_COMMAND:
            // what the bands' windows say goes to the bar's parent
            if (HWND parent = GetParent(w)) return SendMessageW(parent, msg, wp, lp);
            return 0;
        case WM_LBUTTONDOWN: {
            unsigned flags = 0;
            int i = hit(w, r, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, &flags);
            // Only the gripper starts a drag; a press on the caption or empty area does nothing.
            if (i < 0 || flags != RBHT_GRABBER) return 0;
            NMREBAR nm{};
            nm.uBand = unsigned(i);
            nm.wID = r.bands[size_t(i)].id;
            if (comctl_notify(w, RBN_BEGINDRAG, &nm.hdr)) return 0;   // the parent refused
            // The parent's handler may have destroyed the bar, so drag is set through a fresh
            // lookup.
            found = bars.find(w);
            if (found == bars.end()) return 0;
            found->second.drag = i;
            // Capture brings the button release here even if the mouse has left the bar by then.
            SetCapture(w);
            return 0;
        }
        case WM_LBUTTONUP: {
            if (r.drag < 0) return 0;
            int from = r.drag;
            // Cleared before the capture is released and the parent is told, so messages arriving
            // meanwhile find no drag in progress.
            r.drag = -1;
            if (GetCapture() == w) ReleaseCapture();
            int to = hit(w, r, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, nullptr);
            // A drop outside the bands or on the same band moves nothing. The held index is
            // checked against count because bands may have been deleted during the drag.
            bool moved = to >= 0 && to != from && from < count && !(style_of(w) & RBS_FIXEDORDER);
            if (moved) {
                band b = r.bands[size_t(from)];
                r.bands.erase(r.bands.begin() + from);
                r.bands.insert(r.bands.begin() + to, b);
                layout(w);
            }
            found = bars.find(w);
            if (found == bars.end() || from >= int(found->second.bands.size())) return 0;
            // Sent even if the band did not move, with the index where it now sits: to after a
            // move, from otherwise. RBN_LAYOUTCHANGED follows only after a real move.
            notify_band(w, RBN_ENDDRAG, found->second.bands[size_t(moved ? to : from)], moved ? to : from);
            if (moved) {
                NMHDR h{};
                comctl_notify(w, RBN_LAYOUTCHANGED, &h);
            }
            return 0;
        }
        // Reports the background as erased because paint fills the whole client area itself, which
        // avoids flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint(w, r); return 0;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC rebar_class_proc() { return rebar_proc; }
