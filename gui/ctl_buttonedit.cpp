// ButtonEdit objects: a container window holding an edit field (child 2)
// and a button (child 1, a one-button toolbar or a push button); the pair
// acts as one control whose button and Alt+Down raise DropDown.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "bar_objects.h"
#include "gui_colours.h"
#include "gui_fonts.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "image_list.h"
#include "picture_draw.h"
#include "visual_styles.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "../platform/comctl/bar_controls.h"
#include "../platform/windows/controls.h"

namespace {

// Joins a container window, an edit field and a button into one control, remembering the children
// in a map keyed by the container's handle. Keys and most mouse messages arriving at the edit go
// to the container first; what the container does not use itself returns through to_edit, and a
// counter lets the edit tell that return trip from fresh input. Text and font messages sent to the
// container reach the edit, while commands from the children go up to the parent under the
// object's number. Layout and image setting look the pair up in the map, so they do nothing until
// WM_CREATE has made it.
constexpr unsigned BUTTON_ID = 1, EDIT_ID = 2;
constexpr int ID_IMAGELISTOBJ = 92, ID_IMAGEINDEX = 95, ID_ALIGN = 60;
constexpr unsigned EM_FIRST = 0xB0, EM_LAST = 0xDA;

// Holds one container's children. The base procedures are those that subclassing replaced;
// button_base stays null for a toolbar, which keeps its own procedure.
struct pair_windows {
    HWND edit = 0, button = 0;
    bool toolbar = false;
    WNDPROC edit_base = nullptr, button_base = nullptr;
    int image = 0;   // the push button's picture of the first image list
    // A count and not a flag, because one forwarded message can lead to another before the first
    // returns.
    int forwarding = 0;   // the container hands a message on to the edit itself
};
// An entry lives from WM_CREATE to WM_NCDESTROY. Map nodes do not move, so a pointer into one
// stays good while other containers come and go.
std::map<HWND, pair_windows> pairs;

int object_of(HWND container) { return gui_object_of_handle(uintptr_t(container)); }

pair_windows* pair_of(HWND container) {
    auto it = pairs.find(container);
    return it == pairs.end() ? nullptr : &it->second;
}

// The themed button needs common controls newer than 6.0 with visual styles.
bool themed_button() {
    // Version 5.82 and 6.0 both answer false, 6.1 answers true if visual styles are active.
    int major = 0, minor = 0;
    common_controls_version(&major, &minor);
    return gui_styles_active() && (major > 6 || (major == 6 && minor > 0));
}

int layout_adjust() {
    int major = 0, minor = 0;
    common_controls_version(&major, &minor);
    return major == 6 && (minor == 1 || minor == 10) ? -3 : 0;   // 6.1, also written 6.10
}

LRESULT to_edit(HWND container, pair_windows& p, unsigned msg, WPARAM wp, LPARAM lp) {
    if (!p.edit || !IsWindow(p.edit)) return 0;
    p.forwarding++;
    LRESULT r = SendMessageW(p.edit, msg, wp, lp);
    // The pair is looked up again because the message may have destroyed the container and erased
    // the entry that p refers to.
    if (pair_windows* q = pair_of(container)) q->forwarding--;
    return r;
}

void drop_down(HWND container) {
    pair_windows* p = pair_of(container);
    // Focus moves to the edit before the event is raised, so a DropDown handler starts with the
    // field focused.
    if (p && p->edit) SetFocus(p->edit);
    if (int n = object_of(container)) wndproc_raise(n, BE_DROPDOWN, {});
}

bool is_key(unsigned msg) {
    return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP ||
           msg == WM_SYSCHAR;
}

// The edit field: its input goes to the container first, as the ButtonEdit's.
LRESULT edit_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    HWND container = GetParent(w);
    pair_windows* p = pair_of(container);
    if (!p || !p->edit_base) return DefWindowProcW(w, msg, wp, lp);
    // Copied out of the pair, since the sends below can end in the container's destruction and the
    // last line still needs it.
    WNDPROC base = p->edit_base;
    if (!p->forwarding) {
        if (is_key(msg)) return SendMessageW(container, msg, wp, lp);
        // While the edit holds the capture, as when text is being selected by dragging, mouse
        // messages skip the container and go straight to the edit's own procedure.
        if (msg >= WM_MOUSEFIRST && msg <= WM_MBUTTONUP && GetCapture() != w) {
            // The halves of lp are signed: 0xFFFF means -1, a point just left of or above the
            // window, and must not become 65535.
            POINT pt{int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF))};
            MapWindowPoints(w, container, &pt, 1);
            SendMessageW(container, msg, wp, MAKELPARAM(pt.x, pt.y));
            return 0;
        }
        // Focus passing to the container or to the button stays inside the control, so the
        // container is told of a loss only when another window takes it.
        if (msg == WM_KILLFOCUS && HWND(wp) != container && !IsChild(container, HWND(wp)))
            SendMessageW(container, WM_KILLFOCUS, wp, 0);
    }
    return CallWindowProcW(base, w, msg, wp, lp);
}

// The push button shows its picture itself: the first image list's, centred.
LRESULT button_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    HWND container = GetParent(w);
    pair_windows* p = pair_of(container);
    if (!p || !p->button_base) return DefWindowProcW(w, msg, wp, lp);
    // The base procedure paints first and completes the paint cycle; the picture then goes on top
    // through a separate device context.
    LRESULT r = CallWindowProcW(p->button_base, w, msg, wp, lp);
    int n = msg == WM_PAINT ? object_of(container) : 0;
    if (!n) return r;
    int lists[4];
    bar_image_lists(n, lists);
    HGLOBAL dib = 0, mask = 0;
    if (!lists[0] || gui_class_of(lists[0]) != 54 /* ImageList */ || !imagelist_picture(lists[0], p->image, &dib, &mask))
        return r;
    int iw = 0, ih = 0;
    imagelist_size(lists[0], &iw, &ih);
    RECT c;
    GetClientRect(w, &c);
    // A 16-pixel image in a 24-pixel client area starts at (24 - 16) / 2 = 4.
    int x = (c.right - c.left - iw) / 2, y = (c.bottom - c.top - ih) / 2;
    HDC dc = GetDC(w);
    picture_draw_icon(dc, RECT{x, y, x + iw, y + ih}, dib, mask, PICTURE_NORMAL, 0);
    ReleaseDC(w, dc);
    return r;
}

void make_children(HWND w) {
    pair_windows& p = pairs[w];
    p.edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 0, 0, w, EDIT_ID, 0,
                             nullptr);
    if (p.edit) {
        // The old procedure is saved before the swap, because edit_proc treats a null edit_base as
        // a window it cannot serve and falls back to DefWindowProcW.
        p.edit_base = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(p.edit, GWLP_WNDPROC));
        SetWindowLongPtrW(p.edit, GWLP_WNDPROC, intptr_t(edit_proc));
    }
    p.toolbar = themed_button();
    if (p.toolbar) {
        // a flat, transparent one-button bar unless the object says otherwise
        p.button = CreateWindowExW(0, u"ToolbarWindow32", u"",
                                   WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | CCS_VERT |
                                       CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NOMOVEY | CCS_NODIVIDER,
                                   0, 0, 0, 0, w, BUTTON_ID, 0, nullptr);
        // A toolbar must know the size of TBBUTTON before buttons are added to it.
        SendMessageW(p.button, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        // Zero filling leaves idCommand at 0, the identifier by which buttonedit_set_image_lists
        // addresses this button later.
        TBBUTTON b{};
        b.iBitmap = 0;
        b.fsState = TBSTATE_ENABLED;
        b.iString = -1;
        SendMessageW(p.button, TB_ADDBUTTONSW, 1, LPARAM(&b));
    } else {
        p.button = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_ICON, 0, 0, 0, 0, w, BUTTON_ID, 0,
                                   nullptr);
        if (p.button) {
            p.button_base = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(p.button, GWLP_WNDPROC));
            SetWindowLongPtrW(p.button, GWLP_WNDPROC, intptr_t(button_proc));
        }
    }
}

LRESULT container_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // Tested before the lookup because the pair does not exist yet; make_children creates it.
    if (msg == WM_CREATE) {
        make_children(w);
        return 0;
    }
    pair_windows* p = pair_of(w);
    if (!p) return DefWindowProcW(w, msg, wp, lp);
    switch (msg) {
        case WM_DESTROY:
            // The children go while the entry is still present, so their procedures can find their
            // base procedures during their own destruction. WM_NCDESTROY then drops the entry.
            if (IsWindow(p->edit)) DestroyWindow(p->edit);
            if (IsWindow(p->button)) DestroyWindow(p->button);
            return 0;
        case WM_NCDESTROY: pairs.erase(w); return DefWindowProcW(w, msg, wp, lp);
        case WM_SIZE: {
            LRESULT r = DefWindowProcW(w, msg, wp, lp);
            if (int n = object_of(w)) buttonedit_layout(n);
            return r;
        }
        case WM_SETFOCUS: SetFocus(p->edit); return 0;
        case WM_ENABLE:
            EnableWindow(p->edit, int(wp));
            EnableWindow(p->button, int(wp));
            InvalidateRect(w, nullptr, 1);
            return 0;
        case WM_SETTEXT: case WM_GETTEXT: case WM_GETTEXTLENGTH: case WM_GETFONT:
            return to_edit(w, *p, msg, wp, lp);
        case WM_SETFONT: {
            // The edit gets the font first, then the pair is laid out again, because the field's
            // height follows the object's font.
            LRESULT r = to_edit(w, *p, msg, wp, lp);
            if (int n = object_of(w)) buttonedit_layout(n);
            return r;
        }
        case WM_COMMAND: {
            unsigned id = unsigned(wp & 0xFFFF), code = unsigned(wp >> 16);
            HWND from = HWND(lp);
            // The button is recognised by its handle, since a toolbar's command carries idCommand
            // 0 and not BUTTON_ID. A push button counts only when clicked; its other notifications
            // raise nothing.
            bool button = from == p->button && (code == BN_CLICKED || p->toolbar);
            if (button) drop_down(w);
            // The DropDown handler may have destroyed the container, after which p and w must not
            // be used.
            if (!IsWindow(w)) return 0;
            // the pair speaks to the parent as the ButtonEdit
            int n = object_of(w);
            // The parent sees the object's number in place of the child's: an edit notification
            // with wp 0x03000002 goes up with the same code 0x0300 and n in the low word.
            if (HWND parent = GetParent(w); parent && n && (button || id == EDIT_ID))
                SendMessageW(parent, WM_COMMAND, MAKEWPARAM(unsigned(n), code), LPARAM(w));
            return 0;
        }
        case WM_SYSKEYDOWN:
            if (wp == VK_DOWN) {
                drop_down(w);
                return 0;
            }
            return to_edit(w, *p, msg, wp, lp);
        case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR: case WM_SYSKEYUP: case WM_SYSCHAR:
            return to_edit(w, *p, msg, wp, lp);
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_MBUTTONDOWN:
        case WM_MBUTTONUP: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: {
            // not taken by its event: the child under the point has it
            POINT pt{int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF))};
            // The answer is the container itself when the point lies over neither child, and null
            // when it lies outside; in both cases the message ends here.
            HWND child = ChildWindowFromPoint(w, pt);
            if (child == p->edit) {
                MapWindowPoints(w, child, &pt, 1);
                return to_edit(w, *p, msg, wp, MAKELPARAM(pt.x, pt.y));
            }
            if (child && child != w) {
                MapWindowPoints(w, child, &pt, 1);
                return SendMessageW(child, msg, wp, MAKELPARAM(pt.x, pt.y));
            }
            return 0;
        }
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(w, &r);
            int n = object_of(w);
            // A disabled control takes the button face colour. WM_ENABLE invalidates the container
            // so that this choice is made again.
            HBRUSH b = IsWindowEnabled(w) && n ? gui_background_brush(n, HDC(wp)) : CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            FillRect(HDC(wp), &r, b);
            DeleteObject(b);
            return 1;
        }
        default:
            // Edit messages such as EM_SETSEL (0xB1) may be sent to the container's handle as if
            // it were the edit field.
            if ((msg >= EM_FIRST && msg <= EM_LAST) || msg == 0x1501 || msg == 0x1502) return to_edit(w, *p, msg, wp, lp);
            break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

const char16_t* buttonedit_class_name() {
    WNDCLASSW wc{};
    if (!GetClassInfoW(0, u"TavrelButtonEdit", &wc)) {
        wc.lpfnWndProc = container_proc;
        // Without this style Windows would send the container a second button-down in place of
        // WM_LBUTTONDBLCLK.
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = u"TavrelButtonEdit";
        RegisterClassW(&wc);
    }
    return u"TavrelButtonEdit";
}

void buttonedit_layout(int n) {
    HWND w = HWND(gui_window_handle(n));
    pair_windows* p = w ? pair_of(w) : nullptr;
    if (!p) return;
    RECT c;
    GetClientRect(w, &c);
    int W = c.right - c.left, H = c.bottom - c.top;
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, object_font(n));
    SIZE x{0, 0};
    GetTextExtentPoint32W(dc, u"X", 1, &x);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    int cy = int(1.2 * x.cy), adj = layout_adjust();
    word align = gui_other_value(n, ID_ALIGN);
    bool left = align && gui_text_equals(align, "Left");
    constexpr unsigned FLAGS = SWP_NOZORDER | SWP_NOACTIVATE;
    // With W = 100, H = 21, a text height of 13 and no adjustment, cy is 15 and the field stands
    // at x 2, y 3 + 1 = 4, 75 wide. The odd pixel of H goes above the field; a left button shifts
    // the field to x 21.
    SetWindowPos(p->edit, 0, left ? H : 2, (H - cy) / 2 + H % 2, std::max(0, W - H - 4 + adj), cy, FLAGS);
    if (p->toolbar) {
        // The bar overhangs the container by 3 pixels above and 2 below. An adjustment of -3 moves
        // a right-hand bar 3 pixels left and widens it by as much, while the field above loses the
        // same 3.
        SetWindowPos(p->button, 0, left ? 0 : W - H + adj + 1, -3, std::max(0, H - adj), H + 5, FLAGS);
        int lists[4];
        bar_image_lists(n, lists);
        int icon = H;
        if (lists[0]) {
            int ih = 0;
            imagelist_size(lists[0], &icon, &ih);
        }
        SendMessageW(p->button, TB_SETBUTTONSIZE, 0, MAKELPARAM(icon, H + 2));
    } else {
        SetWindowPos(p->button, 0, left ? 0 : W - H, 0, H, H, FLAGS);
    }
}

void buttonedit_set_image_lists(int n) {
    HWND w = HWND(gui_window_handle(n));
    pair_windows* p = w ? pair_of(w) : nullptr;
    if (!p) return;
    int lists[4];
    bar_image_lists(n, lists);
    if (p->toolbar) {
        // The messages stand in the order of the lists: normal, hot, disabled, pressed.
        const unsigned set[4] = {TB_SETIMAGELIST, TB_SETHOTIMAGELIST, TB_SETDISABLEDIMAGELIST, TB_SETPRESSEDIMAGELIST};
        for (int k = 0; k < 4; k++) SendMessageW(p->button, set[k], 0, LPARAM(lists[k]));
    }
    // Layout follows the lists because the toolbar button's width is taken from the first one.
    buttonedit_layout(n);
    word v = gui_other_value(n, ID_IMAGEINDEX);
    bool ok;
    int64_t index = v ? std::max<int64_t>(0, gui_int_of(v, &ok)) : 0;   // a negative index shows image 0
    if (p->toolbar) {
        TBBUTTONINFOW info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_IMAGE;
        info.iImage = int(index);
        SendMessageW(p->button, TB_SETBUTTONINFOW, 0, LPARAM(&info));
    } else {
        p->image = int(index);
    }
    // A push button has no image message to repaint it, so the new index shows when button_proc
    // next handles WM_PAINT.
    InvalidateRect(p->button, nullptr, 1);
}

// Gives a new control its font, text and images, in that order; the last step also does the
// layout.
void buttonedit_made(int n, HWND w) {
    if (pair_windows* p = pair_of(w)) SendMessageW(p->edit, WM_SETFONT, WPARAM(object_font(n)), 0);
    if (gui_given(n, PX_TEXT)) {
        uint64_t len = 0;
        char16_t* t = gui_text16_alloc(gui_value(n, REC_PROPS + PX_TEXT), &len);
        if (t && len > 255) t[255] = 0;   // the field starts with the first 255 units
        // Raised around the initial text so that it is marked as a quiet change; a count lets such
        // stretches nest.
        gui_quiet_change++;
        SetWindowTextW(w, t ? t : u"");
        gui_quiet_change--;
        free(t);
    }
    buttonedit_set_image_lists(n);
}

void buttonedit_other_sync(int n, int id) {
    if (id == ID_IMAGELISTOBJ || id == ID_IMAGEINDEX) buttonedit_set_image_lists(n);
    if (id == ID_ALIGN) buttonedit_layout(n);
}

HWND buttonedit_part(HWND container, bool button) {
    pair_windows* p = pair_of(container);
    return p ? (button ? p->button : p->edit) : 0;
}
