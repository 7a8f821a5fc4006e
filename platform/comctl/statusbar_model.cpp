// The msctls_statusbar32 class: a row of parts with their texts and drawing
// flags, the simple mode's one text, and the size grip.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bar_controls.h"

namespace {

// Keeps a record for each status bar window in a map by handle and answers the class's messages
// from it. The record is made on WM_NCCREATE and erased on WM_NCDESTROY; messages outside that
// span go to DefWindowProcW. Messages that change texts or edges store them and invalidate the
// window, and painting then draws either the simple text over the client area or each part in the
// rectangle that part_rect derives from the edges.
struct part {
    int right = -1;   // client x where the part ends; -1 runs to the edge
    std::u16string text;
    unsigned flags = 0;   // SBT_ drawing flags given with the text
};

struct status_bar {
    std::vector<part> parts = std::vector<part>(1);
    bool simple = false;
    part simple_part;
    int min_height = 0;
    HFONT font = 0;
};
std::map<HWND, status_bar> bars;

constexpr int GRIP = 12;   // pixels of the size grip's square

bool has_grip(HWND w) { return GetWindowLongPtrW(w, GWL_STYLE) & SBARS_SIZEGRIP; }

// In simple mode any index leads to the one simple part. Otherwise an index past the last part
// gives null, which callers must test.
part* part_at(status_bar& s, unsigned index) {
    if (index == SB_SIMPLEID || s.simple) return &s.simple_part;
    return index < s.parts.size() ? &s.parts[index] : nullptr;
}

void part_rect(HWND w, const status_bar& s, size_t i, RECT* r) {
    RECT c;
    GetClientRect(w, &c);
    int left = i ? std::max(0, s.parts[i - 1].right) : 0;
    // With edges 100, 200 and -1 in a client area 300 wide with a grip, the last part runs from
    // 200 to 288. An edge left of the part's start gives an empty rectangle, not a negative width.
    int right = s.parts[i].right < 0 ? c.right - (has_grip(w) ? GRIP : 0) : s.parts[i].right;
    *r = RECT{left, c.top + 2, std::max(left, right), c.bottom};
}

void paint(HWND w, status_bar& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, face);
    DeleteObject(face);
    // The old font is remembered only if one was selected, and it goes back before EndPaint
    // releases the device context.
    HGDIOBJ old = s.font ? SelectObject(dc, s.font) : 0;
    SetBkMode(dc, TRANSPARENT);
    auto draw = [&](const part& p, RECT r) {
        RECT t{r.left + 2, r.top, r.right - 2, r.bottom};
        DrawTextW(dc, p.text.c_str(), int(p.text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    };
    if (s.simple) draw(s.simple_part, client);
    else
        for (size_t i = 0; i < s.parts.size(); i++) {
            RECT r;
            part_rect(w, s, i, &r);
            draw(s.parts[i], r);
        }
    if (has_grip(w)) {
        RECT g{client.right - GRIP, client.bottom - GRIP, client.right, client.bottom};
        HBRUSH br = CreateSolidBrush(GetSysColor(COLOR_GRAYTEXT));
        FillRect(dc, &g, br);
        DeleteObject(br);
    }
    if (old) SelectObject(dc, old);
    EndPaint(w, &ps);
}

LRESULT text_out(const part& p, char16_t* out) {
    // Copies the terminating zero too, so the buffer needs room for the length plus one. A null
    // buffer asks for the length only.
    if (out) std::copy(p.text.c_str(), p.text.c_str() + p.text.size() + 1, out);
    // Length in the low word, flags in the high one: 5 characters with flags 0x100 return 0x10005.
    return LRESULT(p.text.size() | (size_t(p.flags & 0xFF00) << 8));
}

LRESULT statusbar_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        bars[w] = status_bar{};
        return DefWindowProcW(w, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        bars.erase(w);
        return DefWindowProcW(w, msg, wp, lp);
    }
    auto found = bars.find(w);
    if (found == bars.end()) return DefWindowProcW(w, msg, wp, lp);
    status_bar& s = found->second;
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            if (cs && cs->lpszName) s.parts[0].text = cs->lpszName;
            return 0;
        }
        case SB_SETPARTS: {
            int n = int(wp);
            if (n < 1 || n > SB_MAX_PARTS || !lp) return 0;
            const int* edges = reinterpret_cast<const int*>(lp);
            // Parts that stay keep their text and flags; added ones start empty.
            s.parts.resize(size_t(n));
            for (int i = 0; i < n; i++) s.parts[size_t(i)].right = edges[i];
            InvalidateRect(w, nullptr, 1);
            return 1;
        }
        case SB_GETPARTS: {
            int* edges = reinterpret_cast<int*>(lp);
            // With no array the answer is just the count, and no more than wp edges are written.
            for (size_t i = 0; edges && i < s.parts.size() && i < size_t(wp); i++) edges[i] = s.parts[i].right;
            return LRESULT(s.parts.size());
        }
        case SB_SETTEXTW: {
            // The low byte is the part and the next byte its drawing flags: 0x0203 means part 3
            // with flags 0x200.
            part* p = part_at(s, unsigned(wp & 0xFF));
            if (!p) return 0;
            const char16_t* t = reinterpret_cast<const char16_t*>(lp);
            p->text = t ? t : u"";
            p->flags = unsigned(wp & 0xFF00);
            InvalidateRect(w, nullptr, 1);
            return 1;
        }
        case SB_GETTEXTW: case SB_GETTEXTLENGTHW: {
            part* p = part_at(s, unsigned(wp));
            if (!p) return 0;
            return text_out(*p, msg == SB_GETTEXTW ? reinterpret_cast<char16_t*>(lp) : nullptr);
        }
        case SB_GETRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            // Refused in simple mode, where the parts are not on show.
            if (!r || s.simple || wp >= s.parts.size()) return 0;
            part_rect(w, s, wp, r);
            return 1;
        }
        case SB_SIMPLE:
            s.simple = wp != 0;
            InvalidateRect(w, nullptr, 1);
            return 0;
        case SB_ISSIMPLE: return s.simple;
        case SB_SETMINHEIGHT: s.min_height = int(wp); return 0;
        case SB_GETBORDERS: {
            if (int* b = reinterpret_cast<int*>(lp)) b[0] = 0, b[1] = 2, b[2] = 2;
            return 1;
        }
        case WM_SETTEXT: {
            const char16_t* t = reinterpret_cast<const char16_t*>(lp);
            // No null test is needed: the list starts with one part and SB_SETPARTS refuses a
            // count under 1, so part 0 exists.
            part_at(s, 0)->text = t ? t : u"";
            InvalidateRect(w, nullptr, 1);
            return DefWindowProcW(w, msg, wp, lp);
        }
        case WM_SETFONT:
            s.font = HFONT(wp);
            if (lp) InvalidateRect(w, nullptr, 1);
            return 0;
        case WM_GETFONT: return LRESULT(s.font);
        // Painting fills the whole client area itself, so a separate erase would only flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint(w, s); return 0;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC statusbar_class_proc() { return statusbar_proc; }
