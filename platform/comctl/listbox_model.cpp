// The LISTBOX class: items kept whole with their data and selection,
// sorting, and LBN_* notifications of the user's clicks and keys.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "lists_bars.h"
#include "../windows/window_extras.h"

// Read by insert before each new item; at 0 the only limit is a real failed allocation.
size_t listbox_room = 0;

namespace {

struct list_item {
    std::u16string text;
    LPARAM data = 0;
    bool selected = false;
};
// One list box's state, kept from WM_NCCREATE to WM_NCDESTROY. A single-selection list uses
// current and ignores the items' selected flags; a multiple-selection list uses the flags and the
// caret instead. top is the first item shown.
struct list_state {
    std::vector<list_item> items;
    int current = -1;   // the selection of a single-selection list
    int caret = 0, top = 0, anchor = 0;
    int item_height = LIST_ITEM_HEIGHT;
    bool redraw = true;
    int column_width = 0;   // a multi-column list's, 0 until set
    bool drag_list = false, dragging = false;
    int insert_mark = -1;
};
std::map<HWND, list_state> lists;

uint32_t style_of(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)); }
bool multiple(HWND w) { return style_of(w) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
int count(const list_state& s) { return int(s.items.size()); }

// Only a to z are folded, so other letters compare by their exact code.
char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
// Orders by the first differing character, then by length: "ab" comes before "ABC", and "abc"
// equals "ABC".
int compare(const std::u16string& a, const std::u16string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++)
        if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]) ? -1 : 1;
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}
// An empty prefix matches every text.
bool starts_with(const std::u16string& t, const char16_t* p) {
    size_t i = 0;
    for (; p[i]; i++)
        if (i >= t.size() || fold(t[i]) != fold(p[i])) return false;
    return true;
}

// Without LBS_NOTIFY the parent is told nothing, errors included. Its handler may destroy the
// list, so callers should not touch their list_state after this call.
void notify(HWND w, unsigned code) {
    if (style_of(w) & LBS_NOTIFY) comctl_command(w, code);
}

// Adds the text at the index and returns where it went, or LB_ERRSPACE. A null text becomes an
// empty one. Nothing is added when memory runs out.
LRESULT insert(HWND w, list_state& s, int at, const char16_t* text) {
    if (listbox_room && s.items.size() >= listbox_room) {
        notify(w, LBN_ERRSPACE);
        return LB_ERRSPACE;
    }
    try {
        list_item it;
        it.text = text ? text : u"";
        // An index of -1 means the end; settling it here also gives the real place for the return
        // value and the shift of the selection.
        if (at < 0 || at > count(s)) at = count(s);
        s.items.insert(s.items.begin() + at, std::move(it));
    } catch (const std::bad_alloc&) {
        notify(w, LBN_ERRSPACE);
        return LB_ERRSPACE;
    }
    // The selection stays on the same item: with item 2 selected, an insert at 1 makes it 3. No
    // selection (-1) is never shifted, as at is 0 or more here.
    if (s.current >= at) s.current++;
    return at;
}

// Where a sorted list puts a new text: after the texts that are not above it.
int sorted_place(const list_state& s, const char16_t* text) {
    // Equal texts keep the order they were added in, because the scan passes over them. The scan
    // relies on the items already being in order.
    std::u16string t = text ? text : u"";
    int i = 0;
    while (i < count(s) && compare(s.items[size_t(i)].text, t) <= 0) i++;
    return i;
}

// Searches from the item after the given one, wraps round and tries the given one last: with 5
// items and after 3 the order is 4, 0, 1, 2, 3. An index out of range, such as -1, starts at 0.
// Returns -1 when nothing matches.
int find(const list_state& s, int after, const char16_t* text, bool exact) {
    int n = count(s);
    if (!n || !text) return -1;
    int start = after < 0 || after >= n ? 0 : after + 1;
    for (int k = 0; k < n; k++) {
        int i = (start + k) % n;
        const std::u16string& t = s.items[size_t(i)].text;
        if (exact ? compare(t, text) == 0 : starts_with(t, text)) return i;
    }
    return -1;
}

void make_visible(HWND w, list_state& s, int i) {
    RECT r;
    GetClientRect(w, &r);
    // Whole rows only, and at least one. A client area 70 pixels high with rows of 16 shows 4, so
    // bringing item 9 into view from top 0 sets top to 6 and shows items 6 to 9.
    int rows = std::max(1, int(r.bottom - r.top) / s.item_height);
    if (i < s.top) s.top = i;
    else if (i >= s.top + rows) s.top = i - rows + 1;
}

// The user picks item i (a click or a key): the selection follows, and the
// parent hears of a change.
void user_pick(HWND w, list_state& s, int i, bool toggle) {
    if (i < 0 || i >= count(s)) return;
    s.caret = i;
    make_visible(w, s, i);
    // With multiple selection the parent is told on each pick, even when the flags end up as they
    // were.
    if (multiple(w)) {
        if (toggle) s.items[size_t(i)].selected = !s.items[size_t(i)].selected;
        else {
            for (auto& it : s.items) it.selected = false;
            s.items[size_t(i)].selected = true;
        }
        notify(w, LBN_SELCHANGE);
        return;
    }
    // Picking the item already selected is no change, so the parent is not told again.
    if (s.current == i) return;
    s.current = i;
    notify(w, LBN_SELCHANGE);
}

// Turns a client point into an item, or -1 for none. With top 3 and rows of 16, y 40 gives 3 + 2 =
// 5. A negative y is refused first, since division rounds towards zero and would put it on the top
// row.
int item_at(HWND w, const list_state& s, LPARAM lp) {
    int y = GET_Y_LPARAM(lp);
    if (y < 0) return -1;
    int i = s.top + y / s.item_height;
    return i < count(s) ? i : -1;
}

LRESULT key_down(HWND w, list_state& s, WPARAM vk) {
    int n = count(s);
    if (!n) return 0;
    RECT r;
    GetClientRect(w, &r);
    int rows = std::max(1, int(r.bottom - r.top) / s.item_height);
    // Multiple selection moves from the caret, single selection from the selected item, or from 0
    // when there is none.
    int from = multiple(w) ? s.caret : std::max(s.current, 0);
    int to = from;
    switch (vk) {
        // With nothing selected, the first Up or Down lands on item 0 instead of stepping past it.
        case VK_UP: case VK_LEFT: to = from - (s.current < 0 && !multiple(w) ? 0 : 1); break;
        case VK_DOWN: case VK_RIGHT: to = s.current < 0 && !multiple(w) ? 0 : from + 1; break;
        case VK_PRIOR: to = from - rows; break;
        case VK_NEXT: to = from + rows; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_SPACE:
            if (multiple(w)) user_pick(w, s, s.caret, true);
            return 0;
        default: return 0;
    }
    // The list is not empty here, so the range is valid; page moves past either end stop at the
    // first or last item.
    to = std::clamp(to, 0, n - 1);
    if (multiple(w)) {
        s.caret = to;
        make_visible(w, s, to);
        // An extended list selects the item the caret reaches and clears the rest; a plain
        // multiple-selection list moves only the caret and leaves selecting to Space.
        if (style_of(w) & LBS_EXTENDEDSEL) user_pick(w, s, to, false);
        return 0;
    }
    user_pick(w, s, to, false);
    return 0;
}

// A drag list's notice to its parent with the cursor where it is now.
LRESULT drag_notice(HWND w, unsigned code) {
    static const unsigned message = RegisterWindowMessageW(DRAGLISTMSGSTRING);
    DRAGLISTINFO info{code, w, {0, 0}};
    GetCursorPos(&info.ptCursor);
    HWND parent = GetParent(w);
    return parent ? SendMessageW(parent, message, WPARAM(GetWindowLongPtrW(w, GWLP_ID)), LPARAM(&info)) : 0;
}

void drag_end(HWND w, unsigned code) {
    auto it = lists.find(w);
    if (it == lists.end() || !it->second.dragging) return;
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED back to this
    // window, and with the flag still set that would report a second end, DL_CANCELDRAG.
    it->second.dragging = false;
    if (GetCapture() == w) ReleaseCapture();
    drag_notice(w, code);
}

// A drag list's own handling of the mouse and Escape; true when taken.
bool drag_message(HWND w, unsigned msg, WPARAM wp, LRESULT* r) {
    list_state& s = lists[w];
    *r = 0;
    switch (msg) {
        case WM_LBUTTONDOWN:
            // the press selects as ever, then the parent may begin a drag
            if (!drag_notice(w, DL_BEGINDRAG) || !IsWindow(w)) return true;
            // Looked up again, because the parent ran in between and s may no longer be valid.
            lists[w].dragging = true;
            SetCapture(w);
            return true;
        case WM_MOUSEMOVE:
            if (!s.dragging) return false;
            drag_notice(w, DL_DRAGGING);
            return true;
        case WM_LBUTTONUP:
            if (!s.dragging) return false;
            drag_end(w, DL_DROPPED);
            return true;
        case WM_RBUTTONDOWN:
            if (!s.dragging) return false;
            drag_end(w, DL_CANCELDRAG);
            return true;
        case WM_KEYDOWN:
            if (!s.dragging || wp != VK_ESCAPE) return false;
            drag_end(w, DL_CANCELDRAG);
            return true;
        case WM_CAPTURECHANGED:
            // Another window has taken the capture, so the drag cannot go on. When drag_end itself
            // released it, the flag is already clear and nothing is sent.
            if (s.dragging) drag_end(w, DL_CANCELDRAG);
            return false;
        default: return false;
    }
}

LRESULT list_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        lists[w] = list_state{};
        return DefWindowProcW(w, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        lists.erase(w);
        return DefWindowProcW(w, msg, wp, lp);
    }
    auto found = lists.find(w);
    if (found == lists.end()) return DefWindowProcW(w, msg, wp, lp);
    // The button press is left out because its case below must set the focus and selection first;
    // it then calls drag_message itself.
    if (found->second.drag_list && msg != WM_LBUTTONDOWN) {
        LRESULT r;
        if (drag_message(w, msg, wp, &r)) return r;
        // the parent, told the drag ended, may have ended the list too
        found = lists.find(w);
        if (found == lists.end()) return DefWindowProcW(w, msg, wp, lp);
    }
    list_state& s = found->second;
    int n = count(s);
    // Through intptr_t a WPARAM of -1 stays -1, which several messages use for none or the end.
    int i = int(intptr_t(wp));
    switch (msg) {
        case LB_ADDSTRING: {
            auto* t = reinterpret_cast<const char16_t*>(lp);
            // LBS_SORT acts only here; LB_INSERTSTRING puts the text where it is told, which can
            // break the order sorted_place relies on.
            return insert(w, s, (style_of(w) & LBS_SORT) ? sorted_place(s, t) : n, t);
        }
        case LB_INSERTSTRING:
            if (i < -1 || i > n) return LB_ERR;
            return insert(w, s, i, reinterpret_cast<const char16_t*>(lp));
        case LB_DELETESTRING:
            if (i < 0 || i >= n) return LB_ERR;
            s.items.erase(s.items.begin() + i);
            // Deleting the selected item leaves no selection; deleting one above it moves the
            // index down, so with 4 selected, deleting 1 gives 3.
            if (s.current == i) s.current = -1;
            else if (s.current > i) s.current--;
            if (s.caret >= count(s)) s.caret = std::max(0, count(s) - 1);
            return count(s);
        case LB_RESETCONTENT:
            s.items.clear();
            s.current = -1;
            s.caret = s.top = s.anchor = 0;
            return 0;
        case LB_GETCOUNT: return n;
        case LB_GETTEXTLEN: return i >= 0 && i < n ? LRESULT(s.items[size_t(i)].text.size()) : LB_ERR;
        case LB_GETTEXT: {
            if (i < 0 || i >= n || !lp) return LB_ERR;
            const std::u16string& t = s.items[size_t(i)].text;
            // The caller's buffer must hold LB_GETTEXTLEN + 1 characters: the ending zero is
            // written but not counted in the result.
            memcpy(reinterpret_cast<char16_t*>(lp), t.data(), t.size() * sizeof(char16_t));
            reinterpret_cast<char16_t*>(lp)[t.size()] = 0;
            return LRESULT(t.size());
        }
        case LB_GETITEMDATA: return i >= 0 && i < n ? s.items[size_t(i)].data : LB_ERR;
        case LB_SETITEMDATA:
            if (i < 0 || i >= n) return LB_ERR;
            s.items[size_t(i)].data = lp;
            return 1;
        case LB_SETCURSEL:
            if (multiple(w)) return LB_ERR;
            // An index out of range clears the selection too, but only -1 is answered as success.
            if (i < 0 || i >= n) {
                s.current = -1;
                return i == -1 ? 0 : LB_ERR;
            }
            s.current = s.caret = i;
            make_visible(w, s, i);
            return i;
        // A multiple-selection list has no current item and answers with its caret.
        case LB_GETCURSEL: return multiple(w) ? (n ? s.caret : LB_ERR) : s.current;
        case LB_SETSEL: {
            if (!multiple(w)) return LB_ERR;
            // Here lParam holds the index and wParam the new state; an index of -1 applies the
            // state to all items.
            int at = int(lp);
            if (at == -1) {
                for (auto& it : s.items) it.selected = wp != 0;
                return 0;
            }
            if (at < 0 || at >= n) return LB_ERR;
            s.items[size_t(at)].selected = wp != 0;
            s.caret = at;
            return 0;
        }
        case LB_GETSEL:
            if (i < 0 || i >= n) return LB_ERR;
            return multiple(w) ? s.items[size_t(i)].selected : i == s.current;
        case LB_GETSELCOUNT: {
            if (!multiple(w)) return LB_ERR;
            return LRESULT(std::count_if(s.items.begin(), s.items.end(), [](const list_item& it) { return it.selected; }));
        }
        case LB_GETSELITEMS: {
            if (!multiple(w)) return LB_ERR;
            int* out = reinterpret_cast<int*>(lp);
            int k = 0;
            // wParam is the room in the caller's array: no more than that many indexes are
            // written, and the count written is returned.
            for (int j = 0; j < n && k < i && out; j++)
                if (s.items[size_t(j)].selected) out[k++] = j;
            return k;
        }
        case LB_FINDSTRING: return find(s, i, reinterpret_cast<const char16_t*>(lp), false);
        case LB_FINDSTRINGEXACT: return find(s, i, reinterpret_cast<const char16_t*>(lp), true);
        case LB_SELECTSTRING: {
            int at = find(s, i, reinterpret_cast<const char16_t*>(lp), false);
            // A multiple-selection list gets the index found, but its selection is left alone.
            if (at < 0 || multiple(w)) return at < 0 ? LB_ERR : at;
            s.current = s.caret = at;
            return at;
        }
        case LB_GETTOPINDEX: return s.top;
        case LB_SETTOPINDEX:
            if (i < 0 || (i >= n && n)) return LB_ERR;
            s.top = i;
            return 0;
        case LB_GETCARETINDEX: return s.caret;
        case LB_SETCARETINDEX:
            if (i < 0 || i >= n) return LB_ERR;
            s.caret = i;
            return 0;
        case LB_GETITEMHEIGHT: return s.item_height;
        case LB_SETITEMHEIGHT:
            if (lp <= 0 || lp > 255) return LB_ERR;
            s.item_height = int(lp);
            return 0;
        case LB_GETITEMRECT: {
            // Item 0 is accepted even in an empty list, so a caller can measure a row. Items above
            // top get negative coordinates.
            if (i < 0 || (i >= n && i) || !lp) return LB_ERR;
            RECT c;
            GetClientRect(w, &c);
            auto* r = reinterpret_cast<RECT*>(lp);
            *r = RECT{0, (i - s.top) * s.item_height, c.right, (i - s.top + 1) * s.item_height};
            return 1;
        }
        case LB_ITEMFROMPOINT: {
            int at = item_at(w, s, lp);
            // The high word is 1 when no item is under the point, and the low word then names the
            // last item, or 0 in an empty list.
            return at < 0 ? MAKELPARAM(std::max(0, n - 1), 1) : MAKELPARAM(at, 0);
        }
        case LB_SETTABSTOPS: return 1;
        case LB_SETCOLUMNWIDTH:
            s.column_width = int(wp);
            InvalidateRect(w, nullptr, 1);
            return 1;
        case WM_SETREDRAW:
            s.redraw = wp != 0;
            // Turning redraw back on repaints the whole list, covering changes made while it was
            // off.
            if (s.redraw) InvalidateRect(w, nullptr, 1);
            return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN: {
            if (GetFocus() != w) SetFocus(w);
            // Setting the focus runs the parent's handlers, which may destroy the list. From here
            // on the record is looked up afresh instead of using s.
            if (!IsWindow(w) || lists.find(w) == lists.end()) return 0;
            // A plain click toggles under LBS_MULTIPLESEL; otherwise Ctrl is needed. user_pick
            // ignores this for single selection.
            bool toggle = (style_of(w) & LBS_MULTIPLESEL) || (wp & MK_CONTROL);
            user_pick(w, lists[w], item_at(w, lists[w], lp), toggle);
            LRESULT r;
            // The pick has notified the parent, so the list is checked once more before a drag is
            // offered.
            if (IsWindow(w) && lists.count(w) && lists[w].drag_list) drag_message(w, msg, wp, &r);
            return 0;
        }
        case WM_LBUTTONDBLCLK:
            if (item_at(w, s, lp) >= 0) notify(w, LBN_DBLCLK);
            return 0;
        case WM_KEYDOWN: return key_down(w, s, wp);
        case WM_SETFOCUS: notify(w, LBN_SETFOCUS); return 0;
        case WM_KILLFOCUS: notify(w, LBN_KILLFOCUS); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            if (HWND p = GetParent(w)) SendMessageW(p, WM_CTLCOLORLISTBOX, WPARAM(dc), LPARAM(w));
            // The BeginPaint and EndPaint pair marks the area as painted; without it Windows would
            // keep sending WM_PAINT.
            EndPaint(w, &ps);
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC listbox_class_proc() { return list_proc; }

int MakeDragList(HWND list) {
    auto it = lists.find(list);
    if (it == lists.end()) return 0;
    // From now on list_proc offers the list's messages to drag_message.
    it->second.drag_list = true;
    return 1;
}

int LBItemFromPt(HWND list, POINT screen, int) {
    auto it = lists.find(list);
    if (it == lists.end()) return -1;
    POINT p = screen;
    ScreenToClient(list, &p);
    RECT c;
    GetClientRect(list, &c);
    // The right and bottom edges lie outside the client area, so a point on them hits nothing.
    if (p.x < c.left || p.y < c.top || p.x >= c.right || p.y >= c.bottom) return -1;
    LRESULT r = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
    // The high word of LB_ITEMFROMPOINT is its outside flag, so the item named in the low word is
    // then ignored.
    return (r >> 16) & 0xFFFF ? -1 : int(r & 0xFFFF);
}

void DrawInsert(HWND, HWND list, int item) {
    auto it = lists.find(list);
    // A parent may call this on each DL_DRAGGING, so an unchanged mark causes no repaint.
    if (it == lists.end() || it->second.insert_mark == item) return;
    it->second.insert_mark = item;
    InvalidateRect(list, nullptr, 1);
}

int listbox_column_width(HWND list) {
    auto it = lists.find(list);
    // -1 tells a window that is not a list box from one whose width was never set, which gives 0.
    return it == lists.end() ? -1 : it->second.column_width;
}

int drag_list_insert_mark(HWND list) {
    auto it = lists.find(list);
    return it == lists.end() ? -1 : it->second.insert_mark;
}
