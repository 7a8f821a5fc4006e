// The COMBOBOX class: a list box child holds the items and an edit child
// the text (simple and drop-down styles); their notifications become CBN_*.
#include <algorithm>
#include <map>
#include <string>

#include "lists_bars.h"

namespace {

// Runs a combo box as a parent of two child windows, with one record per combo kept in a map from
// WM_CREATE to WM_NCDESTROY. Item messages are translated and forwarded to the list, text messages
// go to the edit when there is one, and the children's WM_COMMAND notifications come back through
// child_command to be passed on to the combo's parent. A drop-down list style combo has no edit,
// so its text is read from the selected list item.
struct combo_state {
    HWND edit = 0, list = 0;
    bool dropped = false;
    int dropped_width = 0;   // the least width of the dropped list; 0: the combo's own
};
std::map<HWND, combo_state> combos;

uint32_t style_of(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)); }
uint32_t kind(HWND w) { return style_of(w) & CBS_TYPEMASK; }

// Asks for the length first and allocates one unit more for the terminator LB_GETTEXT writes, then
// trims it off. A negative length, the list's answer for a bad index, gives an empty string.
std::u16string item_text(HWND list, int i) {
    LRESULT n = SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (n < 0) return {};
    std::u16string t(size_t(n) + 1, 0);
    SendMessageW(list, LB_GETTEXT, WPARAM(i), LPARAM(t.data()));
    t.resize(size_t(n));
    return t;
}

// The text shown for the current selection: the edit's, or the item's.
void show_selection(HWND w, combo_state& s) {
    // With no edit there is no text to copy; WM_GETTEXT reads the item on demand, so a repaint is
    // enough.
    if (!s.edit) {
        InvalidateRect(w, nullptr, 1);
        return;
    }
    int i = int(SendMessageW(s.list, LB_GETCURSEL, 0, 0));
    std::u16string t = i >= 0 ? item_text(s.list, i) : std::u16string();
    SendMessageW(s.edit, WM_SETTEXT, 0, LPARAM(t.c_str()));
    // 0 to -1 selects the whole text, so typing replaces it.
    SendMessageW(s.edit, EM_SETSEL, 0, -1);
}

// Opens or closes the list, doing nothing for the simple style, whose list stays visible, or when
// the state already matches. The parent hears CBN_DROPDOWN before the list is sized and shown, so
// it can still fill it, and CBN_CLOSEUP after it is hidden.
void drop(HWND w, combo_state& s, bool down) {
    if (kind(w) == CBS_SIMPLE || s.dropped == down) return;
    if (down) comctl_command(w, CBN_DROPDOWN);
    // Looked up again because the parent's handler may have destroyed the combo, which would leave
    // s dangling.
    auto it = combos.find(w);
    if (it == combos.end()) return;
    it->second.dropped = down;
    if (down) {
        RECT r, lr;
        GetWindowRect(w, &r);
        GetWindowRect(it->second.list, &lr);
        // A combo 100 wide with dropped_width 150 opens a list of 150; with 60 it stays at 100.
        int cx = std::max(int(r.right - r.left), it->second.dropped_width);
        SetWindowPos(it->second.list, 0, 0, 0, cx, lr.bottom - lr.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(it->second.list, down ? SW_SHOWNA : SW_HIDE);
    if (!down) comctl_command(w, CBN_CLOSEUP);
}

void child_command(HWND w, combo_state& s, HWND from, unsigned code) {
    if (from == s.list) {
        if (code == LBN_SELCHANGE) {
            // The edit is updated first, so a parent reading the combo's text in its CBN_SELCHANGE
            // handler gets the new item.
            show_selection(w, s);
            comctl_command(w, CBN_SELCHANGE);
        } else if (code == LBN_DBLCLK) {
            comctl_command(w, CBN_DBLCLK);
        }
        return;
    }
    if (from != s.edit) return;
    switch (code) {
        case EN_CHANGE: comctl_command(w, CBN_EDITCHANGE); break;
        case EN_UPDATE: comctl_command(w, CBN_EDITUPDATE); break;
        case EN_SETFOCUS: comctl_command(w, CBN_SETFOCUS); break;
        case EN_KILLFOCUS: comctl_command(w, CBN_KILLFOCUS); break;
        default: break;
    }
}

// Gives the list box equivalent of a message that can be forwarded unchanged, or 0. CB_SETCURSEL
// and CB_SELECTSTRING are left out because they must also refresh the shown text.
unsigned list_message(unsigned msg) {
    switch (msg) {
        case CB_ADDSTRING: return LB_ADDSTRING;
        case CB_INSERTSTRING: return LB_INSERTSTRING;
        case CB_DELETESTRING: return LB_DELETESTRING;
        case CB_GETCOUNT: return LB_GETCOUNT;
        case CB_GETCURSEL: return LB_GETCURSEL;
        case CB_GETLBTEXT: return LB_GETTEXT;
        case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
        case CB_FINDSTRING: return LB_FINDSTRING;
        case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
        case CB_GETITEMDATA: return LB_GETITEMDATA;
        case CB_SETITEMDATA: return LB_SETITEMDATA;
        case CB_GETITEMHEIGHT: return LB_GETITEMHEIGHT;
        case CB_SETITEMHEIGHT: return LB_SETITEMHEIGHT;
        case CB_RESETCONTENT: return LB_RESETCONTENT;
        default: return 0;
    }
}

LRESULT combo_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        combo_state s;
        uint32_t style = style_of(w);
        int width = cs ? cs->cx : 100, height = cs ? cs->cy : 100;
        bool simple = (style & CBS_TYPEMASK) == CBS_SIMPLE;
        s.list = CreateWindowExW(0, u"ListBox", u"",
                                 WS_CHILD | LBS_NOTIFY | ((style & CBS_SORT) ? LBS_SORT : 0) | (simple ? WS_VISIBLE : 0),
                                 0, LIST_ITEM_HEIGHT + 4, width, height, w, COMBO_LIST_ID, 0, nullptr);
        if ((style & CBS_TYPEMASK) != CBS_DROPDOWNLIST) {
            // A name below 0x10000 is an ordinal rather than a pointer, so it must not be read as
            // text.
            const char16_t* text = cs && cs->lpszName && uintptr_t(cs->lpszName) >= 0x10000 ? cs->lpszName : u"";
            s.edit = CreateWindowExW(0, u"Edit", text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, width,
                                     LIST_ITEM_HEIGHT + 4, w, COMBO_EDIT_ID, 0, nullptr);
        }
        if (!s.list) return -1;
        // Stored only once both children exist; notifications they send while being created find
        // no record and go to DefWindowProcW.
        combos[w] = s;
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        combos.erase(w);
        return DefWindowProcW(w, msg, wp, lp);
    }
    auto found = combos.find(w);
    if (found == combos.end()) return DefWindowProcW(w, msg, wp, lp);
    // A copy, so the child handles stay usable if a nested message erases the record. Changes must
    // go through found->second.
    combo_state s = found->second;
    if (unsigned m = list_message(msg)) {
        LRESULT r = SendMessageW(s.list, m, wp, lp);
        return r == LB_ERRSPACE ? CB_ERRSPACE : r;
    }
    switch (msg) {
        case CB_SETCURSEL: {
            LRESULT r = SendMessageW(s.list, LB_SETCURSEL, wp, 0);
            show_selection(w, s);
            return r;
        }
        case CB_SELECTSTRING: {
            LRESULT r = SendMessageW(s.list, LB_SELECTSTRING, wp, lp);
            if (r >= 0) {
                SendMessageW(s.list, LB_SETCURSEL, WPARAM(r), 0);
                show_selection(w, s);
            }
            return r;
        }
        case CB_GETEDITSEL:
            if (!s.edit) return CB_ERR;
            return SendMessageW(s.edit, EM_GETSEL, wp, lp);
        case CB_SETEDITSEL:
            if (!s.edit) return CB_ERR;
            // The low word is the start and the high word the end, sign-extended so that 0xFFFF
            // becomes -1: lp 0xFFFF0000 selects from 0 to the end.
            SendMessageW(s.edit, EM_SETSEL, WPARAM(intptr_t(int16_t(lp & 0xFFFF))), LPARAM(int16_t((lp >> 16) & 0xFFFF)));
            return 1;
        case CB_LIMITTEXT:
            if (!s.edit) return CB_ERR;
            SendMessageW(s.edit, EM_LIMITTEXT, wp, 0);
            return 1;
        case CB_SHOWDROPDOWN: drop(w, found->second, wp != 0); return 1;
        case CB_GETDROPPEDSTATE: return s.dropped;
        case CB_GETDROPPEDWIDTH: {
            RECT r;
            GetWindowRect(w, &r);
            return std::max(int(r.right - r.left), s.dropped_width);
        }
        case CB_SETDROPPEDWIDTH:
            found->second.dropped_width = int(wp);
            return SendMessageW(w, CB_GETDROPPEDWIDTH, 0, 0);
        case WM_SETTEXT:
            if (s.edit) return SendMessageW(s.edit, WM_SETTEXT, wp, lp);
            break;
        case WM_GETTEXT: case WM_GETTEXTLENGTH: {
            if (s.edit) return SendMessageW(s.edit, msg, wp, lp);
            int i = int(SendMessageW(s.list, LB_GETCURSEL, 0, 0));
            std::u16string t = i >= 0 ? item_text(s.list, i) : std::u16string();
            if (msg == WM_GETTEXTLENGTH) return LRESULT(t.size());
            // A zero size must be refused here, as wp - 1 below would wrap. With a 10-character
            // item and wp 5, four characters and the terminator are written and 4 is returned.
            if (!wp || !lp) return 0;
            size_t n = std::min(t.size(), size_t(wp) - 1);
            auto* out = reinterpret_cast<char16_t*>(lp);
            for (size_t k = 0; k < n; k++) out[k] = t[k];
            out[n] = 0;
            return LRESULT(n);
        }
        case WM_COMMAND:
            if (lp) child_command(w, found->second, HWND(lp), unsigned(wp >> 16));
            return 0;
        case WM_SETFOCUS:
            // The edit's own EN_SETFOCUS then becomes CBN_SETFOCUS, so sending it here as well
            // would notify the parent twice.
            if (s.edit) SetFocus(s.edit);
            else comctl_command(w, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            if (!s.edit) comctl_command(w, CBN_KILLFOCUS);
            drop(w, found->second, false);
            return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
            // A negative GetKeyState means Alt is held: F4, Alt+Down and Alt+Up toggle the list.
            if (wp == VK_F4 || ((wp == VK_DOWN || wp == VK_UP) && GetKeyState(VK_MENU) < 0)) {
                drop(w, found->second, !s.dropped);
                return 0;
            }
            if (wp == VK_RETURN || wp == VK_ESCAPE) {
                drop(w, found->second, false);
                return 0;
            }
            // Other keys go to the list; a selection change it reports returns as LBN_SELCHANGE
            // through child_command.
            return SendMessageW(s.list, WM_KEYDOWN, wp, lp);
        case WM_LBUTTONDOWN:
            if (GetFocus() != w && !(s.edit && GetFocus() == s.edit)) SetFocus(w);
            // SetFocus can run handlers that close the list or destroy the combo, so the record is
            // looked up afresh instead of using s or found.
            if (combos.count(w)) drop(w, combos[w], !combos[w].dropped);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            if (HWND p = GetParent(w)) SendMessageW(p, WM_CTLCOLOREDIT, WPARAM(dc), LPARAM(w));
            EndPaint(w, &ps);
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC combobox_class_proc() { return combo_proc; }
