// The registration of the predefined classes on first use by name, the
// STATIC class, and the common controls' initialisation and version.
#include <cstring>
#include <map>

#include "../resources/resources.h"
#include "window_rec.h"
#include "ctl_colour_paint.h"
#include "print_messages.h"
#include "../gdi/gdi.h"

// Each of these hands back a window procedure. SYSTEM_CLASSES stores the accessor, and
// system_class_register calls it when its class is asked for.
WNDPROC button_class_proc();
WNDPROC edit_class_proc();
WNDPROC scrollbar_class_proc();
WNDPROC mdiclient_class_proc();
// common-control models registered by their own modules
bool comctl_lists_register(const char16_t* name);
bool comctl_bars_register(const char16_t* name);   // the rebar and toolbar models

namespace {

// An entry appears on the first STM_SETICON or STM_GETICON and goes at WM_NCDESTROY. Erasing it
// does not free the icon.
std::map<HWND, HANDLE> static_icons;

// The static's text in its parent's colours, placed by SS_RIGHT and SS_CENTER.
void paint_into(HWND w, HDC dc) {
    std::u16string text = window_of(w) ? window_of(w)->text : std::u16string();
    // The low five bits are one number, not separate flags, so they are masked out and compared
    // whole: SS_NOTIFY | SS_CENTER still gives SS_CENTER.
    auto st = uint32_t(GetWindowLongPtrW(w, GWL_STYLE)) & 0x1F;
    unsigned align = st == SS_RIGHT ? DT_RIGHT : st == SS_CENTER ? DT_CENTER : DT_LEFT;
    control_paint_coloured(w, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE, text.data(), int(text.size()), align);
}

LRESULT static_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // A case that breaks goes on to the default procedure; one that returns has answered the
    // message for good.
    switch (msg) {
        case WM_NCDESTROY: static_icons.erase(w); break;
        case WM_NCHITTEST:
            // Only a notifying static takes the mouse.
            if (!(GetWindowLongPtrW(w, GWL_STYLE) & SS_NOTIFY)) return HTTRANSPARENT;
            break;
        case WM_GETDLGCODE: return DLGC_STATIC;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // The parent gets the control's id in the low word and the notification code in the
            // high word. Without SS_NOTIFY the press is swallowed.
            if (GetWindowLongPtrW(w, GWL_STYLE) & SS_NOTIFY)
                if (HWND p = GetParent(w))
                    SendMessageW(p, WM_COMMAND,
                                 MAKEWPARAM(unsigned(GetWindowLongPtrW(w, GWLP_ID)),
                                            msg == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK),
                                 LPARAM(w));
            return 0;
        case STM_SETICON: {
            // A window with no entry gets a 0 one here, so the first icon set answers 0 as the old
            // one.
            HANDLE old = static_icons[w];
            static_icons[w] = HANDLE(wp);
            InvalidateRect(w, nullptr, 1);
            return LRESULT(old);
        }
        case STM_GETICON: return LRESULT(static_icons[w]);
        case WM_SETTEXT: {
            // The default procedure goes first, so that the repaint finds the new text in the
            // window's record.
            LRESULT done = DefWindowProcW(w, msg, wp, lp);
            InvalidateRect(w, nullptr, 1);
            return done;
        }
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

struct system_class {
    const char16_t* name;
    WNDPROC (*proc)();
    uint32_t style;
    unsigned cursor;
    // The one added keeps colour number 0 apart from no background: COLOR_BTNFACE, 15, is stored
    // as 16.
    int background;  // a system colour plus one, 0 for none
};

WNDPROC static_class_proc() { return static_proc; }

const system_class SYSTEM_CLASSES[] = {
    {u"Button", button_class_proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW, 0},
    {u"Edit", edit_class_proc, CS_DBLCLKS, IDC_IBEAM, 0},
    {u"Static", static_class_proc, CS_DBLCLKS, IDC_ARROW, 0},
    {u"ScrollBar", scrollbar_class_proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW, 0},
    {u"MDIClient", mdiclient_class_proc, 0, IDC_ARROW, COLOR_BTNFACE + 1},
};

// Folds ASCII letters alone; other characters must match exactly.
char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool same(const char16_t* a, const char16_t* b) {
    for (; *a && *b; a++, b++)
        if (fold(*a) != fold(*b)) return false;
    // Equal only if both strings end together: "Edit" against "EditX" stops at 0 against X and
    // fails.
    return *a == *b;
}

int comctl_major = 6, comctl_minor = 10;

}  // namespace

bool view_controls_register(const char16_t* name);  // the tree, list, header, rich edit and sheet controls
bool comctl_more_register(const char16_t* name);    // the tab, date, hot-key and animation controls

bool system_class_register(const char16_t* name) {
    // A class atom comes as a pointer value below 0x10000 and must not be read as a string.
    if (!name || uintptr_t(name) < 0x10000) return false;
    if (view_controls_register(name)) return true;
    for (const system_class& c : SYSTEM_CLASSES) {
        if (!same(c.name, name)) continue;
        // Zeroed, so instance, icon, menu and extra bytes stay 0.
        WNDCLASSW wc{};
        wc.style = c.style;
        wc.lpfnWndProc = c.proc();
        wc.hCursor = LoadCursorW(0, MAKEINTRESOURCEW(c.cursor));
        wc.hbrBackground = HBRUSH(c.background);
        wc.lpszClassName = c.name;
        // A name found in the table ends the search even when registering fails. RegisterClassW
        // gives 0 for a name already taken, so asking twice for "Edit" answers false the second
        // time.
        return RegisterClassW(&wc) != 0;
    }
    if (comctl_lists_register(name)) return true;
    if (comctl_more_register(name)) return true;
    if (comctl_bars_register(name)) return true;
    return false;
}

// Registers nothing and checks the size alone, since system_class_register brings the classes in
// by name.
int InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) { return icc && icc->dwSize == sizeof *icc ? 1 : 0; }

void common_controls_version(int* major, int* minor) {
    if (major) *major = comctl_major;
    if (minor) *minor = comctl_minor;
}

void platform_set_common_controls_version(int major, int minor) {
    comctl_major = major;
    comctl_minor = minor;
}
