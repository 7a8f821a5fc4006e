// The BUTTON class: push buttons, check boxes, radio buttons and group
// boxes. The check and pushed states are kept per window; clicks reach the
// parent as WM_COMMAND with BN_CLICKED.
#include <map>
#include <string>

#include "window_rec.h"
#include "ctl_colour_paint.h"
#include "print_messages.h"
#include "../gdi/gdi.h"
#include "../comctl/comctl_notify.h"

namespace {

// Runs the button control: a window procedure answers messages from a per-window record in
// buttons, which WM_NCCREATE makes and WM_NCDESTROY drops, while the kind of button is read from
// the style at each message. Mouse release, the space key and BM_CLICK meet in click, which
// changes the check of an automatic button before it notifies the parent. Messages to the parent
// are sent, not posted, so its handler runs inside the call and may change the button. A split
// button's arrow takes its own path and gives no BN_CLICKED.
struct button_state {
    int check = BST_UNCHECKED;
    bool pushed = false, focus = false;
    HANDLE image = 0;
    bool shield = false;
    std::u16string note;
};
std::map<HWND, button_state> buttons;

// The kinds are numbers in the low four bits, not flags, so they are compared whole:
// BS_AUTORADIOBUTTON (9) shares a bit with BS_DEFPUSHBUTTON (1).
uint32_t kind_of(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)) & BS_TYPEMASK; }

// The control's id goes in the low word, cut to 16 bits, and the code in the high word. Without a
// parent nothing is sent.
void notify(HWND w, unsigned code) {
    HWND parent = GetParent(w);
    if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(unsigned(GetWindowLongPtrW(w, GWLP_ID)), code), LPARAM(w));
}

bool radio(uint32_t k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }

// An automatic radio button that is clicked unchecks the automatic radio
// buttons of its group (from the WS_GROUP sibling before it to the next).
void check_in_group(HWND w) {
    HWND parent = GetParent(w);
    if (!parent) return;
    std::vector<HWND> sibs;
    // The siblings are listed before any BM_SETCHECK goes out, so the walk does not depend on the
    // window order staying put meanwhile.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) sibs.push_back(c);
    size_t at = 0;
    while (at < sibs.size() && sibs[at] != w) at++;
    if (at == sibs.size()) return;
    // Of A (WS_GROUP), B, C, D (WS_GROUP) a click on C walks back to A and then forward, stopping
    // at D: A and B are unchecked, C checked. With no WS_GROUP before it the group starts at the
    // first sibling.
    size_t first = at;
    while (first > 0 && !(GetWindowLongPtrW(sibs[first], GWL_STYLE) & WS_GROUP)) first--;
    for (size_t i = first; i < sibs.size(); i++) {
        if (i > first && (GetWindowLongPtrW(sibs[i], GWL_STYLE) & WS_GROUP)) break;
        window_rec* r = window_of(sibs[i]);
        // The style's low bits mean something else in other classes (9 is SS_WHITEFRAME in a
        // STATIC), so siblings count only when their class has the same procedure as w's.
        if (!r || !r->cls || r->cls->wc.lpfnWndProc != window_of(w)->cls->wc.lpfnWndProc) continue;
        if (kind_of(sibs[i]) == BS_AUTORADIOBUTTON)
            SendMessageW(sibs[i], BM_SETCHECK, sibs[i] == w ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void click(HWND w) {
    uint32_t k = kind_of(w);
    button_state& s = buttons[w];
    // An indeterminate check box becomes checked here; the three-state one goes 0, 1, 2 and back
    // to 0. The kinds that are not automatic keep their check and leave it to the parent.
    if (k == BS_AUTOCHECKBOX) s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    else if (k == BS_AUTO3STATE) s.check = (s.check + 1) % 3;
    else if (k == BS_AUTORADIOBUTTON) check_in_group(w);
    notify(w, BN_CLICKED);
}

// A split button's arrow tells the parent BCN_DROPDOWN with the button's rectangle.
bool split_arrow_hit(HWND w, LPARAM lp) {
    uint32_t k = kind_of(w);
    if (k != BS_SPLITBUTTON && k != BS_DEFSPLITBUTTON) return false;
    RECT r;
    GetClientRect(w, &r);
    // Only x is tested, so the caller must first know the point is inside. In a client area 100
    // wide the arrow begins at x = 84.
    if (int16_t(lp & 0xFFFF) < r.right - SPLIT_ARROW_WIDTH) return false;
    struct {
        NMHDR hdr;
        RECT button;
    } nm{{w, uintptr_t(GetWindowLongPtrW(w, GWLP_ID)), BCN_DROPDOWN}, r};
    // The header comes first in nm, so the receiver can reach the rectangle from the NMHDR
    // pointer, but only during the send: nm is on the stack. Even without a parent the arrow
    // counts as hit.
    if (HWND parent = GetParent(w)) SendMessageW(parent, WM_NOTIFY, WPARAM(nm.hdr.idFrom), LPARAM(&nm.hdr));
    return true;
}

bool inside_client(HWND w, LPARAM lp) {
    RECT r;
    GetClientRect(w, &r);
    // With the mouse captured the release may lie left of or above the window, so the words are
    // read as signed: 0xFFFB is -5, not 65531.
    int x = int16_t(lp & 0xFFFF), y = int16_t((lp >> 16) & 0xFFFF);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The button in its parent's colours, its caption placed by BS_LEFT and BS_RIGHT.
void paint_into(HWND w, HDC dc) {
    std::u16string text = window_of(w) ? window_of(w)->text : std::u16string();
    auto st = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so the pair is compared as one value; neither
    // bit set also means centred.
    unsigned align = (st & BS_CENTER) == BS_LEFT ? DT_LEFT : (st & BS_CENTER) == BS_RIGHT ? DT_RIGHT : DT_CENTER;
    control_paint_coloured(w, dc, WM_CTLCOLORBTN, COLOR_BTNFACE, text.data(), int(text.size()),
                           align | DT_VCENTER | DT_SINGLELINE);
}

LRESULT button_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    uint32_t k = kind_of(w);
    switch (msg) {
        // A fresh record replaces any left under the same handle. The message still goes on to
        // DefWindowProcW, as does WM_NCDESTROY.
        case WM_NCCREATE: buttons[w] = {}; break;
        case WM_NCDESTROY: buttons.erase(w); break;
        case WM_NCHITTEST:
            // A group box lets the mouse through to what lies under it.
            if (k == BS_GROUPBOX) return HTTRANSPARENT;
            break;
        case WM_GETDLGCODE:
            if (k == BS_GROUPBOX) return DLGC_STATIC;
            // split buttons and command links are push buttons to the dialog keys
            if (k == BS_DEFPUSHBUTTON || k == BS_DEFSPLITBUTTON || k == BS_COMMANDLINK + 1)
                return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (k == BS_PUSHBUTTON || k == BS_SPLITBUTTON || k == BS_COMMANDLINK)
                return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            return radio(k) ? DLGC_BUTTON | DLGC_RADIOBUTTON : DLGC_BUTTON;
        case BM_GETCHECK: return radio(k) || (k >= BS_CHECKBOX && k <= BS_AUTO3STATE) ? buttons[w].check : 0;
        // Two-state kinds turn anything but BST_CHECKED into unchecked, so 2 gives 0; three-state
        // kinds take 0 to 2. The tab stop below is set even when the check did not change.
        case BM_SETCHECK: {
            int v = int(wp);
            if (k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || radio(k)) v = v == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
            else if (k != BS_3STATE && k != BS_AUTO3STATE) return 0;
            if (v < 0 || v > 2) v = BST_UNCHECKED;
            if (buttons[w].check != v) {
                buttons[w].check = v;
                InvalidateRect(w, nullptr, 1);
            }
            // A checked radio button is the one its group reaches by Tab.
            if (radio(k)) {
                intptr_t st = GetWindowLongPtrW(w, GWL_STYLE);
                SetWindowLongPtrW(w, GWL_STYLE, v == BST_CHECKED ? st | WS_TABSTOP : st & ~intptr_t(WS_TABSTOP));
            }
            return 0;
        }
        // The check fills the low two bits and the flags lie above it: checked with the focus is 1
        // + 8 = 9.
        case BM_GETSTATE: {
            button_state& s = buttons[w];
            return s.check | (s.pushed ? BST_PUSHED : 0) | (s.focus ? BST_FOCUS : 0);
        }
        case BM_SETSTATE:
            buttons[w].pushed = wp != 0;
            InvalidateRect(w, nullptr, 1);
            return 0;
        // The low 16 bits are replaced whole, so alignment and BS_NOTIFY are lost unless wp
        // repeats them; the WS_ bits above stay.
        case BM_SETSTYLE: {
            intptr_t st = GetWindowLongPtrW(w, GWL_STYLE);
            SetWindowLongPtrW(w, GWL_STYLE, (st & ~intptr_t(0xFFFF)) | intptr_t(wp & 0xFFFF));
            if (lp) InvalidateRect(w, nullptr, 1);
            return 0;
        }
        case BM_CLICK:
            if (!IsWindowEnabled(w) || k == BS_GROUPBOX) return 0;
            click(w);
            return 0;
        case BCM_SETSHIELD:
            buttons[w].shield = lp != 0;
            InvalidateRect(w, nullptr, 1);
            return 1;
        case BCM_SETNOTE:
            buttons[w].note = lp ? reinterpret_cast<const char16_t*>(lp) : u"";
            InvalidateRect(w, nullptr, 1);
            return 1;
        case BCM_GETNOTELENGTH: return LRESULT(buttons[w].note.size());
        // The size counts the closing zero: a note of 5 units needs 6, and with 5 the call writes
        // 6 to the size, copies nothing and returns 0.
        case BCM_GETNOTE: {
            auto* room = reinterpret_cast<uint32_t*>(wp);
            auto* out = reinterpret_cast<char16_t*>(lp);
            const std::u16string& note = buttons[w].note;
            if (!room || !out || *room <= note.size()) {
                if (room) *room = uint32_t(note.size() + 1);
                return 0;
            }
            std::copy(note.begin(), note.end(), out);
            out[note.size()] = 0;
            return 1;
        }
        case BM_GETIMAGE: return LRESULT(buttons[w].image);
        // The earlier handle is given back and not deleted here.
        case BM_SETIMAGE: {
            HANDLE old = buttons[w].image;
            buttons[w].image = HANDLE(lp);
            return LRESULT(old);
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (k == BS_GROUPBOX) return 0;
            SetFocus(w);
            SetCapture(w);
            buttons[w].pushed = true;
            InvalidateRect(w, nullptr, 1);
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() != w) return 0;
            {
                // The pushed state is read before ReleaseCapture, whose WM_CAPTURECHANGED clears
                // it. The window is then looked up again, and the arrow is tested last because
                // that test itself notifies the parent.
                bool was = buttons[w].pushed;
                buttons[w].pushed = false;
                ReleaseCapture();
                if (was && inside_client(w, lp) && window_of(w) && !split_arrow_hit(w, lp)) click(w);
            }
            return 0;
        case WM_KEYDOWN:
            if (wp == VK_SPACE && k != BS_GROUPBOX) {
                buttons[w].pushed = true;
                return 0;
            }
            break;
        case WM_KEYUP:
            // Only a key-up whose key-down was seen here clicks: losing the focus in between
            // clears pushed.
            if (wp == VK_SPACE && buttons[w].pushed) {
                buttons[w].pushed = false;
                click(w);
                return 0;
            }
            break;
        case WM_SETFOCUS:
            buttons[w].focus = true;
            if (GetWindowLongPtrW(w, GWL_STYLE) & BS_NOTIFY) notify(w, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            buttons[w].focus = false;
            buttons[w].pushed = false;
            if (GetWindowLongPtrW(w, GWL_STYLE) & BS_NOTIFY) notify(w, BN_KILLFOCUS);
            return 0;
        case WM_CAPTURECHANGED:
            buttons[w].pushed = false;
            return 0;
        // Claims the background as erased, since painting fills the whole client area.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            paint_into(w, dc);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: paint_into(w, HDC(wp)); return 0;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC button_class_proc() { return button_proc; }

bool button_shows_shield(HWND w) {
    // Looked up with find, because the index operator would make a record for a window that is no
    // button.
    auto it = buttons.find(w);
    return it != buttons.end() && it->second.shield;
}
