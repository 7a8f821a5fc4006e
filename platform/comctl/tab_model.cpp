// The SysTabControl32 class: its items (text, image, data, state), the
// selection, where each tab lies, and the display area the tabs leave.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tab_model.h"

namespace {

// Holds the items, selection and sizes of each tab control in a map by window handle, from
// WM_NCCREATE to WM_NCDESTROY. Rectangles are not stored: item_rects works them out from the
// items, the style and the client area whenever painting, hit-testing or a size query needs them.
// Picks by mouse or arrow key go through user_select, which asks the parent first and tells it
// afterwards, while TCM_SETCURSEL changes the selection without a notification.
struct tab_item {
    std::u16string text;
    int image = -1;
    LPARAM param = 0;
    uint32_t state = 0;
};
// A current of -1 means no selection. The fixed sizes count only when above 0; otherwise the
// caption gives the width and TAB_ITEM_HEIGHT the height.
struct tab_state {
    std::vector<tab_item> items;
    int current = -1;
    int fixed_w = 0, fixed_h = 0;
    uintptr_t images = 0;
    uint32_t ex_style = 0;
};
std::map<HWND, tab_state> tabs;

uint32_t style_of(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)); }

// A caption of 4 characters takes 12 + 28 = 40 pixels, or 58 with an image.
int natural_width(const tab_item& t) { return 12 + TAB_CHAR_WIDTH * int(t.text.size()) + (t.image >= 0 ? 18 : 0); }

// Every item's rectangle: along the top (or bottom) in rows, or down the left
// (or right) in columns; a row wraps only with TCS_MULTILINE.
std::vector<RECT> item_rects(HWND w, const tab_state& s, int* bands) {
    RECT c;
    GetClientRect(w, &c);
    uint32_t st = style_of(w);
    // TCS_BOTTOM and TCS_RIGHT are the same bit, so which one is meant depends on TCS_VERTICAL.
    bool vertical = st & TCS_VERTICAL, multi = st & TCS_MULTILINE;
    // A band is a row, or a column when vertical. The fixed height is its thickness in both cases,
    // and the fixed width is a tab's length along it.
    int thick = s.fixed_h > 0 ? s.fixed_h : TAB_ITEM_HEIGHT;
    int room = vertical ? c.bottom - c.top - 4 : c.right - c.left - 4;
    std::vector<RECT> out;
    int band = 0, along = 2;
    for (const tab_item& t : s.items) {
        int len = s.fixed_w > 0 ? s.fixed_w : natural_width(t);
        // In a client area 104 wide, tabs of 40 lie at 2 and 42; the third would end at 122, past
        // 102, and starts the next band. The test for along > 2 lets a tab longer than the room
        // stay first in its band instead of leaving an empty one behind.
        if (multi && along > 2 && along + len > room + 2) band++, along = 2;
        RECT r;
        int across = band * thick;
        if (!vertical) {
            r = (st & TCS_BOTTOM) ? RECT{along, c.bottom - across - thick, along + len, c.bottom - across}
                                  : RECT{along, across, along + len, across + thick};
        } else {
            r = (st & TCS_RIGHT) ? RECT{c.right - across - thick, along, c.right - across, along + len}
                                 : RECT{across, along, across + thick, along + len};
        }
        out.push_back(r);
        along += len;
    }
    *bands = s.items.empty() ? 1 : band + 1;
    return out;
}

LRESULT notify(HWND w, unsigned code) {
    NMHDR h{};
    return comctl_notify(w, code, &h);
}

// The user picks item i: the parent may refuse, then hears of the change.
void user_select(HWND w, int i) {
    auto it = tabs.find(w);
    if (it == tabs.end() || i < 0 || i >= int(it->second.items.size()) || i == it->second.current) return;
    // A nonzero answer from the parent refuses the change, and the selection stays.
    if (notify(w, TCN_SELCHANGING)) return;
    // The parent may have destroyed the control while handling the message, which erases its
    // record, so it is looked up again.
    it = tabs.find(w);
    if (it == tabs.end()) return;
    it->second.current = i;
    InvalidateRect(w, nullptr, 1);
    // Comes last, with the new selection already in place for a parent that asks for it.
    notify(w, TCN_SELCHANGE);
}

// Right and bottom edges do not count as inside, so a point on the border of two tabs belongs to
// one of them only.
int hit(HWND w, const tab_state& s, int x, int y) {
    int bands;
    std::vector<RECT> r = item_rects(w, s, &bands);
    for (size_t i = 0; i < r.size(); i++)
        if (x >= r[i].left && x < r[i].right && y >= r[i].top && y < r[i].bottom) return int(i);
    return -1;
}

void fill_item(const tab_item& t, TCITEMW* out) {
    if (out->mask & TCIF_TEXT && out->pszText && out->cchTextMax > 0) {
        // Cuts the text to leave room for the zero: "General" with cchTextMax 4 gives "Gen".
        size_t k = std::min(t.text.size(), size_t(out->cchTextMax - 1));
        std::copy(t.text.begin(), t.text.begin() + long(k), out->pszText);
        out->pszText[k] = 0;
    }
    if (out->mask & TCIF_IMAGE) out->iImage = t.image;
    if (out->mask & TCIF_PARAM) out->lParam = t.param;
    if (out->mask & TCIF_STATE) out->dwState = t.state & out->dwStateMask;
}

// Only fields named in the mask change. A null text pointer leaves the caption as it was.
void take_item(tab_item* t, const TCITEMW* in) {
    if ((in->mask & TCIF_TEXT) && in->pszText) t->text = in->pszText;
    if (in->mask & TCIF_IMAGE) t->image = in->iImage;
    if (in->mask & TCIF_PARAM) t->param = in->lParam;
    // Bits outside dwStateMask survive: state 3 with mask 2 and value 0 becomes 1.
    if (in->mask & TCIF_STATE) t->state = (t->state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
}

void paint(HWND w, const tab_state& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    int bands;
    std::vector<RECT> r = item_rects(w, s, &bands);
    for (size_t i = 0; i < r.size(); i++) {
        Rectangle(dc, r[i].left, r[i].top, r[i].right, r[i].bottom);
        const std::u16string& t = s.items[i].text;
        TextOutW(dc, r[i].left + 6, r[i].top + 3, t.c_str(), int(t.size()));
    }
    EndPaint(w, &ps);
}

LRESULT tab_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        tabs[w] = tab_state{};
        return DefWindowProcW(w, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        tabs.erase(w);
        return DefWindowProcW(w, msg, wp, lp);
    }
    auto found = tabs.find(w);
    if (found == tabs.end()) return DefWindowProcW(w, msg, wp, lp);
    tab_state& s = found->second;
    int count = int(s.items.size());
    switch (msg) {
        case TCM_GETITEMCOUNT: return count;
        case TCM_INSERTITEMW: {
            auto* in = reinterpret_cast<const TCITEMW*>(lp);
            if (!in) return -1;
            // A negative position inserts at the front, one past the end appends.
            int at = std::clamp(int(wp), 0, count);
            tab_item t;
            take_item(&t, in);
            s.items.insert(s.items.begin() + at, t);
            // The first item becomes the selection. Later, an item put at or before the selected
            // one shifts the index so that the same tab stays selected: with 2 selected, an insert
            // at 1 makes it 3.
            if (s.current < 0) s.current = 0;
            else if (at <= s.current && count > 0) s.current++;
            InvalidateRect(w, nullptr, 1);
            return at;
        }
        case TCM_DELETEITEM: {
            int i = int(wp);
            if (i < 0 || i >= count) return 0;
            s.items.erase(s.items.begin() + i);
            // When the selected tab goes, the one that moves into its place is selected, or the
            // new last one: deleting item 2 of three selects 1.
            if (s.current == i) s.current = s.items.empty() ? -1 : std::min(i, int(s.items.size()) - 1);
            else if (s.current > i) s.current--;
            InvalidateRect(w, nullptr, 1);
            return 1;
        }
        case TCM_DELETEALLITEMS:
            s.items.clear();
            s.current = -1;
            return 1;
        case TCM_GETITEMW: case TCM_SETITEMW: {
            int i = int(wp);
            if (i < 0 || i >= count || !lp) return 0;
            if (msg == TCM_GETITEMW) fill_item(s.items[size_t(i)], reinterpret_cast<TCITEMW*>(lp));
            else take_item(&s.items[size_t(i)], reinterpret_cast<const TCITEMW*>(lp)), InvalidateRect(w, nullptr, 1);
            return 1;
        }
        case TCM_GETCURSEL: return s.current;
        case TCM_SETCURSEL: {
            int i = int(wp), old = s.current;
            if (i < 0 || i >= count) return -1;
            s.current = i;
            InvalidateRect(w, nullptr, 1);
            return old;
        }
        case TCM_GETITEMRECT: {
            int bands;
            std::vector<RECT> r = item_rects(w, s, &bands);
            if (int(wp) < 0 || int(wp) >= count || !lp) return 0;
            *reinterpret_cast<RECT*>(lp) = r[wp];
            return 1;
        }
        case TCM_GETROWCOUNT: {
            int bands;
            item_rects(w, s, &bands);
            return bands;
        }
        case TCM_HITTEST: {
            auto* p = reinterpret_cast<const POINT*>(lp);
            return p ? hit(w, s, p->x, p->y) : -1;
        }
        case TCM_SETITEMSIZE: {
            // Packs the sizes in force before the call, width in the low word; a height not yet
            // set is reported as TAB_ITEM_HEIGHT.
            LRESULT old = MAKELPARAM(s.fixed_w > 0 ? s.fixed_w : 0, s.fixed_h > 0 ? s.fixed_h : TAB_ITEM_HEIGHT);
            s.fixed_w = int(lp & 0xFFFF);
            s.fixed_h = int((lp >> 16) & 0xFFFF);
            InvalidateRect(w, nullptr, 1);
            return old;
        }
        case TCM_SETEXTENDEDSTYLE: {
            // a mask of 0 sets the whole word
            uint32_t old = s.ex_style, mask = wp ? uint32_t(wp) : ~0u;
            s.ex_style = (old & ~mask) | (uint32_t(lp) & mask);
            InvalidateRect(w, nullptr, 1);
            return old;
        }
        case TCM_GETEXTENDEDSTYLE: return s.ex_style;
        case TCM_SETIMAGELIST: {
            uintptr_t old = s.images;
            s.images = uintptr_t(lp);
            return LRESULT(old);
        }
        case TCM_ADJUSTRECT: {
            // wp 0: the display area of a window rectangle; else the reverse
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r) return 0;
            int bands;
            // An empty control still counts one band, so the first tab added does not move the
            // display area.
            item_rects(w, s, &bands);
            int thick = bands * (s.fixed_h > 0 ? s.fixed_h : TAB_ITEM_HEIGHT);
            int d = wp ? -1 : 1;
            uint32_t st = style_of(w);
            // The sign d turns the same sums round. With one row of 20 on top, the window
            // rectangle 0,0,200,100 becomes 4,24,196,96, and the reverse call gives the first one
            // back.
            r->left += d * TAB_MARGIN, r->top += d * TAB_MARGIN, r->right -= d * TAB_MARGIN, r->bottom -= d * TAB_MARGIN;
            if (st & TCS_VERTICAL) {
                if (st & TCS_RIGHT) r->right -= d * thick;
                else r->left += d * thick;
            } else if (st & TCS_BOTTOM) {
                r->bottom -= d * thick;
            } else {
                r->top += d * thick;
            }
            return 0;
        }
        case WM_LBUTTONDOWN: {
            // The casts through int16_t keep coordinates left of or above the client area
            // negative.
            int i = hit(w, s, int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF)));
            if (!(style_of(w) & TCS_FOCUSNEVER)) SetFocus(w);
            // The handlers of the notifications may destroy the control, so s is not used after
            // this call.
            if (i >= 0) user_select(w, i);
            return 0;
        }
        // Without this answer a dialog would take the arrow keys to move the focus.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_KEYDOWN: {
            int step = wp == VK_LEFT || wp == VK_UP ? -1 : wp == VK_RIGHT || wp == VK_DOWN ? 1 : 0;
            // Stops at both ends without wrapping. There the target equals the selection, and
            // user_select returns without a notification.
            if (step && count) user_select(w, std::clamp(s.current + step, 0, count - 1));
            return 0;
        }
        case WM_PAINT: paint(w, s); return 0;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC tab_class_proc() { return tab_proc; }
