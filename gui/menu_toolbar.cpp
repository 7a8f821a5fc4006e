// The menu toolbar: a menu's top level shown as a row of flat text buttons
// of a toolbar, each dropping its submenu below it, with the keys of a menu
// bar: Alt or F10, mnemonics, Left and Right, Enter, Down and Escape.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bar_objects.h"
#include "gui_model.h"
#include "menu_objects.h"
#include "wndproc.h"
#include "../platform/comctl/bar_controls.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/menu.h"

namespace {

// The keyboard paths post this rather than send it, so the key message is finished before
// menu_toolbar_track enters the popup's own message loop; a mouse press sends it directly.
constexpr unsigned GM_OPEN_POPUP = WM_USER + 0x7A1;   // open the popup of button wparam
// The high bit keeps these ids apart from the small command ids of plain entries. In a menu of 5
// items the submenu at position 2 gets 0x80000007.
constexpr unsigned SUBMENU_ID = 0x80000000u;          // submenu buttons: this plus items plus position
constexpr unsigned MFT_BITMAP = 0x4, MFT_SEPARATOR = 0x800, MFS_DISABLED = 0x3, WM_CANCELMODE = 0x001F;

struct menu_toolbar {
    // Whatever menu_toolbar_proc does not answer itself goes on to this procedure, and
    // menu_toolbar_detach puts it back.
    WNDPROC previous = nullptr;
    HWND focus_before = 0;   // the window that had the focus before Alt made a button hot
};
// An entry lives as long as the window is subclassed: it goes in menu_toolbar_detach or at
// WM_NCDESTROY. Being listed here is what makes a window a menu toolbar.
std::map<HWND, menu_toolbar> toolbars;

// One popup is tracked at a time in the process.
struct tracking {
    // The button index whose popup is showing, -1 when none is; letter keys and mouse presses test
    // it.
    int open = -1;
    HWND toolbar = 0;
    uintptr_t menu = 0;
} track;

LRESULT menu_toolbar_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);

int button_count(HWND tb) { return int(SendMessageW(tb, TB_BUTTONCOUNT, 0, 0)); }

TBBUTTON button_at(HWND tb, int i) {
    // Starts zeroed, so an index without a button reads as disabled and without a submenu, and
    // menu_toolbar_track then declines it.
    TBBUTTON b{};
    SendMessageW(tb, TB_GETBUTTON, WPARAM(i), LPARAM(&b));
    return b;
}

std::u16string button_text(HWND tb, const TBBUTTON& b) {
    if (b.iString < 0) return u"";
    char16_t text[256] = {0};
    SendMessageW(tb, TB_GETSTRINGW, MAKEWPARAM(256, unsigned(b.iString)), LPARAM(text));
    return text;
}

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// The first window of the top-level form: menu commands go there.
HWND form_of(HWND w) {
    HWND top = GetAncestor(w, GA_ROOT);
    return top ? top : w;
}

void give_focus_back(HWND tb) {
    auto it = toolbars.find(tb);
    if (it == toolbars.end()) return;
    HWND back = it->second.focus_before;
    // Cleared before SetFocus, which sends focus messages at once; a nested or second call then
    // finds nothing to restore.
    it->second.focus_before = 0;
    if (back && IsWindow(back)) SetFocus(back);
}

// Keyboard cues are off: the mnemonics show while the keyboard works the row.
void show_prefixes(HWND tb, bool show) {
    // The message answers the flags held before, so the row is repainted only when the visibility
    // of the underlines really changes.
    unsigned old = unsigned(SendMessageW(tb, TB_SETDRAWTEXTFLAGS, DT_HIDEPREFIX, show ? 0 : DT_HIDEPREFIX));
    if (((old & DT_HIDEPREFIX) == 0) != show) InvalidateRect(tb, nullptr, 1);
}

void open_popup(HWND tb, int index) {
    // Ends any popup still showing and releases every button first; the new popup starts only when
    // the posted message is fetched.
    SendMessageW(tb, WM_CANCELMODE, 0, 0);
    for (int i = 0; i < button_count(tb); i++) SendMessageW(tb, TB_PRESSBUTTON, WPARAM(button_at(tb, i).idCommand), 0);
    PostMessageW(tb, GM_OPEN_POPUP, WPARAM(index), 0);
}

}  // namespace

bool is_menu_toolbar(HWND w) { return w && toolbars.count(w); }

HWND toolcontrol_menu_buttons(uintptr_t menu, HWND tb, HWND window) {
    if (!tb || !menu) return 0;
    HMENU m = HMENU(menu);
    int items = GetMenuItemCount(m);
    std::vector<TBBUTTON> buttons;
    std::u16string texts;
    for (int i = 0; i < items; i++) {
        char16_t text[256] = {0};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 256;
        // Bitmap entries, such as an MDI frame adds to its bar, get no button, so a button's index
        // can be lower than the entry's menu position.
        if (!GetMenuItemInfoW(m, unsigned(i), 1, &info) || (info.fType & MFT_BITMAP)) continue;
        TBBUTTON b{};
        bool sep = info.fType & MFT_SEPARATOR;
        b.idCommand = info.hSubMenu ? int(SUBMENU_ID + unsigned(items) + unsigned(i)) : int(info.wID);
        // The submenu handle travels with the button. Zero marks a plain command, which is how the
        // key search, the tracking and menu_toolbar_command tell the two kinds apart.
        b.dwData = uintptr_t(info.hSubMenu);
        b.fsState = (info.fState & MFS_DISABLED) ? 0 : TBSTATE_ENABLED;
        b.fsStyle = BTNS_AUTOSIZE | (sep ? BTNS_SEP : 0);
        b.iBitmap = 0;
        b.iString = intptr_t(buttons.size());   // made the pool's below
        buttons.push_back(b);
        // Each button needs a non-empty string: an empty one would end the double-zero-terminated
        // list early and shift the texts of the buttons after it.
        texts += sep ? std::u16string(u"sep") : text[0] ? std::u16string(text) : std::u16string(u" ");
        texts += char16_t(0);
    }
    texts += char16_t(0);
    SendMessageW(tb, WM_SETREDRAW, 0, 0);
    SendMessageW(tb, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
    // Subclassed once only. On a refill the current procedure is already menu_toolbar_proc, and
    // storing that as previous would make it call itself without end.
    if (!toolbars.count(window)) {
        menu_toolbar& mt = toolbars[window];
        mt.previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
        SetWindowLongPtrW(window, GWLP_WNDPROC, intptr_t(menu_toolbar_proc));
    }
    SendMessageW(tb, TB_SETBITMAPSIZE, 0, 0);
    // Button 0 is deleted as often as there were buttons at the start, since the rest move down
    // each time.
    for (int k = button_count(tb); k > 0; k--) SendMessageW(tb, TB_DELETEBUTTON, 0, 0);
    // keyboard cues are off: mnemonics show once the keyboard asks for the menu
    SendMessageW(tb, TB_SETDRAWTEXTFLAGS, DT_HIDEPREFIX, DT_HIDEPREFIX);
    if (!buttons.empty()) {
        LRESULT first = SendMessageW(tb, TB_ADDSTRINGW, 0, LPARAM(texts.c_str()));
        // The strings are appended to the toolbar's pool, and first is where they begin. With
        // first 4, the second button's index 1 becomes 5.
        for (TBBUTTON& b : buttons) b.iString += first;
        SendMessageW(tb, TB_ADDBUTTONSW, WPARAM(buttons.size()), LPARAM(buttons.data()));
    }
    int n = gui_object_of_handle(uintptr_t(tb));
    word redraw = n ? gui_other_value(n, 387) : 0;
    bool ok;
    // Drawing stays off only when the toolbar's object holds a value under 387 that reads as 0; a
    // toolbar without an object or without that value is switched on again.
    if (!redraw || gui_int_of(redraw, &ok) != 0) SendMessageW(tb, WM_SETREDRAW, 1, 0);
    InvalidateRect(tb, nullptr, 1);
    return tb;
}

HWND menu_toolbar_create(uintptr_t menu, HWND parent) {
    constexpr uintptr_t MENU_TOOLBAR_ID = uintptr_t(-2);
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (uintptr_t(GetWindowLongPtrW(c, GWLP_ID)) == MENU_TOOLBAR_ID) {
            // The loop must stop here, because a destroyed window cannot be asked for its next
            // sibling.
            DestroyWindow(c);
            break;
        }
    HWND tb = CreateWindowExW(0, u"ToolbarWindow32", u"",
                              WS_CHILD | WS_VISIBLE | TBSTYLE_LIST | TBSTYLE_FLAT | TBSTYLE_WRAPABLE | CCS_NODIVIDER |
                                  CCS_NORESIZE,
                              0, 0, 0, 0, parent, MENU_TOOLBAR_ID, 0, nullptr);
    if (!tb) return 0;
    // The control has to know the structure size before any button is added.
    SendMessageW(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    return toolcontrol_menu_buttons(menu, tb, tb);
}

// Looks for the next visible, enabled button with a non-empty submenu, wrapping at both ends: of 4
// buttons, Right from 3 tries 0 and Left from 0 tries 3. The starting button is tried last, so a
// lone popup finds itself; -1 means there is none.
int menu_toolbar_next_popup(HWND tb, int from, int step) {
    int count = button_count(tb);
    if (count <= 0) return -1;
    // With no hot button even Left searches forward from the first one.
    if (from < 0) from = -1, step = 1;
    int at = from;
    for (int k = 0; k < count; k++) {
        at += step;
        if (at >= count) at = 0;
        if (at < 0) at = count - 1;
        TBBUTTON b = button_at(tb, at);
        HMENU sub = HMENU(b.dwData);
        if (!(b.fsState & TBSTATE_HIDDEN) && (b.fsState & TBSTATE_ENABLED) && sub && GetMenuItemCount(sub) > 0)
            return at;
    }
    return -1;
}

// With a character it opens the button having that mnemonic; with 0 it toggles keyboard mode,
// where a hot button means the mode is on. False leaves the key to others.
bool menu_toolbar_activate(HWND tb, char16_t ch) {
    if (!is_menu_toolbar(tb)) return false;
    if (ch) {
        // Searched from the right, so of two buttons with the same mnemonic the rightmost opens.
        for (int i = button_count(tb) - 1; i >= 0; i--) {
            TBBUTTON b = button_at(tb, i);
            if ((b.fsState & TBSTATE_HIDDEN) || !(b.fsState & TBSTATE_ENABLED)) continue;
            std::u16string t = button_text(tb, b);
            for (size_t k = 0; k + 1 < t.size(); k++)
                if (t[k] == u'&' && upper(t[k + 1]) == upper(ch)) {
                    PostMessageW(tb, GM_OPEN_POPUP, WPARAM(i), LPARAM(ch));
                    return true;
                }
        }
        return false;
    }
    // Alt or F10 alone: in and out of the row
    if (SendMessageW(tb, TB_GETHOTITEM, 0, 0) >= 0) {
        SendMessageW(tb, TB_SETHOTITEM, WPARAM(-1), 0);
        show_prefixes(tb, false);
        give_focus_back(tb);
        return true;
    }
    int first = menu_toolbar_next_popup(tb, -1, 1);
    if (first < 0) return false;
    SendMessageW(tb, TB_SETHOTITEM, WPARAM(first), 0);
    show_prefixes(tb, true);
    HWND before = SetFocus(tb);
    // If the toolbar had the focus already, the window remembered earlier is kept, so Escape does
    // not return the focus to the toolbar itself.
    if (before != tb) toolbars[tb].focus_before = before;
    return true;
}

int menu_toolbar_track(HWND tb, int index, uintptr_t menu) {
    TBBUTTON b = button_at(tb, index);
    if (!menu || !(b.fsState & TBSTATE_ENABLED)) return 0;
    // Set before the popup runs, since messages handled while it is open read it; TrackPopupMenu
    // returns only after the menu has closed.
    track = tracking{index, tb, menu};
    RECT r{};
    SendMessageW(tb, TB_GETITEMRECT, WPARAM(index), LPARAM(&r));
    POINT p{r.left, r.bottom};
    ClientToScreen(tb, &p);
    SendMessageW(tb, TB_PRESSBUTTON, WPARAM(b.idCommand), 1);
    SendMessageW(tb, TB_SETHOTITEM, WPARAM(-1), 0);
    TrackPopupMenu(HMENU(menu), TPM_LEFTBUTTON, p.x, p.y, 0, tb, nullptr);
    // Handlers run while the popup was open may have destroyed the toolbar, so the window is
    // checked again before each use.
    if (IsWindow(tb)) SendMessageW(tb, TB_PRESSBUTTON, WPARAM(b.idCommand), 0);
    if (IsWindow(tb)) show_prefixes(tb, false);
    track = tracking{};
    return 1;
}

void menu_toolbar_rebuild(HWND tb) {
    int n = gui_object_of_handle(uintptr_t(tb));
    if (!is_menu_toolbar(tb) || !n) return;
    for (int k = 2; k < gui_object_limit(); k++)
        if (gui_parent_of(k) == n && gui_class_of(k) == GC_MENUBAR) {
            toolcontrol_menu_buttons(gui_menu_handle(k), tb, tb);
            toolcontrol_autosize(tb);
            return;
        }
}

void toolcontrol_menubar_changed(int menubar) {
    // Runs for every new MenuBar; one whose parent is not a ToolControl with a window leaves here
    // unchanged.
    int owner = gui_parent_of(menubar);
    HWND tb = gui_class_of(owner) == BC_TOOLCONTROL ? HWND(gui_window_handle(owner)) : 0;
    if (!tb) return;
    toolcontrol_menu_buttons(gui_menu_handle(menubar), tb, tb);
    toolcontrol_autosize(tb);
}

// destroy_native calls this before it destroys the menu, so no button is left holding a dead
// submenu handle. A window that is no menu toolbar is left alone.
void menu_toolbar_detach(HWND tb) {
    auto it = toolbars.find(tb);
    if (it == toolbars.end()) return;
    for (int k = button_count(tb); k > 0; k--) SendMessageW(tb, TB_DELETEBUTTON, 0, 0);
    SetWindowLongPtrW(tb, GWLP_WNDPROC, intptr_t(it->second.previous));
    toolbars.erase(it);
    // the ToolControl's own buttons come back
    int n = gui_object_of_handle(uintptr_t(tb));
    SendMessageW(tb, TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 16));
    for (int k = 2; n && k < gui_object_limit(); k++)
        if (gui_parent_of(k) == n && gui_class_of(k) == BC_TOOLBUTTON) toolbutton_create(k);
    toolcontrol_autosize(tb);
}

// A zero character is passed down too, and then the first menu toolbar with a usable popup, or a
// hot button, takes it.
bool menu_toolbars_offer(HWND form, char16_t ch) {
    // depth first below the form: the first menu toolbar that finds a button takes the key
    for (HWND c = GetWindow(form, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (is_menu_toolbar(c) && menu_toolbar_activate(c, upper(ch))) return true;
        if (menu_toolbars_offer(c, ch)) return true;
    }
    return false;
}

// A menu toolbar's plain button chose its command: the form's menu has it.
bool menu_toolbar_command(int object, WPARAM wp) {
    HWND tb = HWND(gui_window_handle(object));
    if (!is_menu_toolbar(tb)) return false;
    unsigned id = unsigned(wp & 0xFFFF);
    TBBUTTON b{};
    int at = int(SendMessageW(tb, TB_COMMANDTOINDEX, WPARAM(id), 0));
    if (at >= 0) b = button_at(tb, at);
    // Posted in the form of a menu command, with a zero lparam. A submenu button posts nothing,
    // yet the answer is still true, so the notification counts as taken.
    if (at >= 0 && !b.dwData) PostMessageW(form_of(tb), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return true;
}

namespace {

LRESULT previous_of(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    auto it = toolbars.find(w);
    WNDPROC p = it == toolbars.end() ? nullptr : it->second.previous;
    return p ? CallWindowProcW(p, w, msg, wp, lp) : 0;
}

LRESULT menu_toolbar_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCDESTROY: {
            // The previous procedure runs first, because it is looked up through the entry erased
            // next.
            LRESULT r = previous_of(w, msg, wp, lp);
            toolbars.erase(w);
            return r;
        }
        case WM_KILLFOCUS: show_prefixes(w, false); break;
        case WM_KEYDOWN: {
            int hot = int(SendMessageW(w, TB_GETHOTITEM, 0, 0));
            if (wp == VK_RETURN || wp == VK_DOWN) {
                if (hot >= 0) open_popup(w, hot);
                return 0;
            }
            if (wp == VK_ESCAPE) {
                SendMessageW(w, TB_SETHOTITEM, WPARAM(-1), 0);
                show_prefixes(w, false);
                give_focus_back(w);
                return 0;
            }
            if (wp == VK_LEFT || wp == VK_RIGHT) {
                int next = menu_toolbar_next_popup(w, hot, wp == VK_LEFT ? -1 : 1);
                if (next >= 0) SendMessageW(w, TB_SETHOTITEM, WPARAM(next), 0);
                return 0;
            }
            // Virtual key codes of letters equal their capitals, so wp serves as the mnemonic
            // directly. While a popup is tracked the letter is swallowed.
            if (wp >= 'A' && wp <= 'Z') {
                if (track.open < 0) menu_toolbar_activate(w, char16_t(wp));
                return 0;
            }
            break;
        }
        case WM_COMMAND:
            // the chosen entry of a popup: the form's menu command
            if (!lp) return SendMessageW(form_of(w), msg, wp, lp);
            break;
        case WM_INITMENUPOPUP: case WM_MENUCHAR: case WM_MENUSELECT: case WM_ENTERIDLE:
            // The toolbar owns the popup and so receives its messages, but the form handles them.
            // If the toolbar is itself the root, sending would loop back here for ever.
            if (HWND f = form_of(w); f != w) return SendMessageW(f, msg, wp, lp);
            return 0;
        case WM_LBUTTONDOWN: {
            LRESULT r = previous_of(w, msg, wp, lp);
            // The halves are read as signed 16-bit numbers, as a mouse position can be negative:
            // 0xFFFF is -1.
            POINT p{int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF))};
            int at = int(SendMessageW(w, TB_HITTEST, 0, LPARAM(&p)));
            // Separators and empty space give a negative hit. A press on the button whose popup is
            // already open does not open it again.
            if (at >= 0 && at < button_count(w) && at != track.open) SendMessageW(w, GM_OPEN_POPUP, WPARAM(at), 0);
            return r;
        }
        case GM_OPEN_POPUP: return menu_toolbar_track(w, int(wp), button_at(w, int(wp)).dwData);
        case TB_ADDBUTTONSW:
            // Adding no buttons is answered as a success without troubling the control.
            if (!wp) return 1;
            break;
        case GM_SET_FONT: return SendMessageW(w, WM_SETFONT, WPARAM(lp), 1);
        default: break;
    }
    return previous_of(w, msg, wp, lp);
}

}  // namespace
