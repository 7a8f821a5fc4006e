// ToolControl and ToolButton objects: the bar is a toolbar window that fits
// its buttons, each button one of its buttons with the button object's
// number as command; buttons check, group, drop their Popup menus and raise
// Select, and child controls stand on places kept for them among the buttons.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "bar_objects.h"
#include "coords.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "menu_objects.h"
#include "command_checks.h"
#include "object_hints.h"
#include "style_table.h"
#include "wndproc.h"
#include "../platform/comctl/bar_controls.h"
#include "../platform/windows/menu.h"

namespace {

constexpr int ID_STYLE = 20, ID_IMAGELISTOBJ = 92, ID_IMAGEINDEX = 95, ID_POPUP = 286, ID_SHOWCAPTIONS = 368;
constexpr int CHILD_PLACE_IMAGE = 999;   // an image index no list holds: a child control's place
// The szText field of NMTTDISPINFOW holds 80 characters: 79 of the tip and the closing zero.
constexpr int LONGEST_TIP = 79;
constexpr int LONGEST_CAPTION = 254;

// Filled by toolcontrol_add_child. An entry leaves when its child is destroyed or dropped, or when
// the bar itself goes.
std::map<HWND, std::pair<HWND, int>> child_places;   // child window: its bar and object

HWND bar_of(int button) {
    int32_t* h = gui_head(button);
    return h ? HWND(gui_window_handle(h[H_PARENT])) : 0;
}

// The fallback serves both a property that was not given and one whose value is no integer.
// Buttons without Active or Visible thus count as enabled and shown, as their callers pass 1.
int64_t given_int(int n, int prop, int64_t otherwise) {
    if (!gui_given(n, prop)) return otherwise;
    bool ok;
    int64_t v = gui_int_of(gui_value(n, REC_PROPS + prop), &ok);
    return ok ? v : otherwise;
}

uint8_t button_style_of(int button) {
    style_record rec;
    if (word v = gui_other_value(button, ID_STYLE)) style_table_set_value(BC_TOOLBUTTON, ID_STYLE, v, &rec);
    // fsStyle in TBBUTTON is a single byte, so only the low eight bits are passed on.
    return uint8_t(rec.value[0] & 0xFF);
}

// The four low style bits are compared as a whole, so a plain check button does not pass for a
// radio button. The class test makes the place of a child control end a run of radio buttons.
bool is_radio(HWND bar, int index) {
    TBBUTTON b{};
    if (!SendMessageW(bar, TB_GETBUTTON, WPARAM(index), LPARAM(&b))) return false;
    return gui_class_of(b.idCommand) == BC_TOOLBUTTON && (b.fsStyle & 0xF) == BTNS_CHECKGROUP;
}

void clear_checked(HWND bar, int id) {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STATE;
    // The state is read before it is written back, so the enabled and hidden bits survive. A
    // negative answer means that the bar has no button with this command.
    if (SendMessageW(bar, TB_GETBUTTONINFOW, WPARAM(id), LPARAM(&info)) < 0) return;
    info.fsState &= uint8_t(~(TBSTATE_CHECKED | TBSTATE_PRESSED));
    SendMessageW(bar, TB_SETBUTTONINFOW, WPARAM(id), LPARAM(&info));
}

// The toolbar's own procedure under the GUI's: sizing, clicks by program
// and the places of child controls.
WNDPROC toolbar_base = nullptr;

LRESULT toolcontrol_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        // The toolbar takes the new size first, then the bar is fitted to its buttons, and the
        // children follow last because they are placed by the final button rectangles.
        case WM_SIZE: {
            LRESULT r = CallWindowProcW(toolbar_base, w, msg, wp, lp);
            toolcontrol_autosize(w);
            toolcontrol_place_children(w);
            return r;
        }
        case WM_SETFONT: {
            LRESULT r = CallWindowProcW(toolbar_base, w, msg, wp, lp);
            toolcontrol_autosize(w);
            InvalidateRect(w, nullptr, 1);
            return r;
        }
        // Adding no buttons is answered as a success without troubling the toolbar.
        case TB_ADDBUTTONSW:
            if (!wp) return 1;
            break;
        case WM_CHAR:
            // Enter and Space press the hot button
            if (wp == VK_RETURN || wp == VK_SPACE) return CallWindowProcW(toolbar_base, w, WM_KEYDOWN, wp, lp);
            break;
        // The low word of wp is the event and lp the child window. When a child with a place is
        // destroyed, its place goes too, and the message still reaches the toolbar afterwards.
        case WM_PARENTNOTIFY:
            if ((wp & 0xFFFF) == WM_DESTROY) {
                auto it = child_places.find(HWND(lp));
                if (it != child_places.end()) {
                    int at = int(SendMessageW(w, TB_COMMANDTOINDEX, WPARAM(it->second.second), 0));
                    if (at >= 0) SendMessageW(w, TB_DELETEBUTTON, WPARAM(at), 0);
                    child_places.erase(it);
                    toolcontrol_autosize(w);
                }
            }
            break;
        // The bar is going away, so every entry that names it is dropped. The iterator is taken
        // from erase, because the erased one is no longer valid.
        case WM_NCDESTROY:
            for (auto it = child_places.begin(); it != child_places.end();)
                it = it->second.first == w ? child_places.erase(it) : std::next(it);
            break;
        default: break;
    }
    return CallWindowProcW(toolbar_base, w, msg, wp, lp);
}

// In front of the GUI's procedure: a click by program names the button.
LRESULT toolcontrol_front(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // lp carries the command, which is the button's object number. Everything else goes to
    // gui_control_wndproc.
    if (msg == GM_CLICK) {
        toolbutton_click(w, int(lp));
        return 0;
    }
    return gui_control_wndproc(w, msg, wp, lp);
}

}  // namespace

// Returns the pool index of a text, adding it only if it is absent. The search asks for strings
// from 0 upward and takes the first negative length as the end of the pool.
int toolbar_string_index(HWND bar, const char16_t* text) {
    static char16_t have[512];
    std::u16string want(text);
    // a text the pool holds already is used again: captions set over and over do not grow it
    constexpr int POOL_MOST = 0xFFFF;   // string indexes are 16 bits in TB_GETSTRINGW
    for (int i = 0; i < POOL_MOST && IsWindow(bar); i++) {
        LRESULT len = SendMessageW(bar, TB_GETSTRINGW, MAKEWPARAM(512, unsigned(i)), LPARAM(have));
        if (len < 0) break;
        if (size_t(len) == want.size() && want == have) return i;
    }
    // TB_ADDSTRINGW reads a list of strings closed by an empty one, hence two zeros after the
    // text. It answers the index of the first string added.
    std::u16string list = want;
    list += char16_t(0);
    list += char16_t(0);
    return int(SendMessageW(bar, TB_ADDSTRINGW, 0, LPARAM(list.c_str())));
}

bool toolcontrol_shows_captions(int toolcontrol) { return bar_other_int(toolcontrol, ID_SHOWCAPTIONS, 1) != 0; }

void bar_image_lists(int n, int out[4]) {
    // All four slots are set before any return, so the caller can use them whatever the property
    // holds. A single reference fills slot 0, a shorter array leaves the remaining slots 0, and
    // items past the fourth are ignored.
    out[0] = out[1] = out[2] = out[3] = 0;
    word v = gui_other_value(n, ID_IMAGELISTOBJ);
    if (!v) return;
    int single = gui_object_of_value(v);
    if (single) {
        out[0] = single;
        return;
    }
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY) return;
    for (uint64_t i = 0; i < 4 && i < pocket_element_count(as_pocket(v)); i++)
        out[i] = gui_object_of_value(gui_items(v)[i]);
}

int toolbutton_create(int button) {
    HWND bar = bar_of(button);
    if (!bar) return 0;
    TBBUTTON b{};
    b.fsStyle = button_style_of(button);
    if (given_int(button, PX_ACTIVE, 1)) b.fsState |= TBSTATE_ENABLED;
    if (!given_int(button, PX_VISIBLE, 1)) b.fsState |= TBSTATE_HIDDEN;
    b.iBitmap = int(bar_image_index(button));
    // The object number serves as command, so later messages can address the button without
    // knowing its index, which changes as others come and go.
    b.idCommand = button;
    b.dwData = uintptr_t(button);
    // -1 means no text. A pool index replaces it only if the bar shows captions and this one is
    // not empty.
    b.iString = -1;
    const char16_t* caption = bar_text_of(button, PX_CAPTION, 255);
    if (toolcontrol_shows_captions(gui_parent_of(button)) && caption[0]) b.iString = toolbar_string_index(bar, caption);
    LRESULT r = SendMessageW(bar, TB_ADDBUTTONSW, 1, LPARAM(&b));
    // The state is set after the button is added, since toolbutton_set_state looks it up in the
    // bar and would find nothing before.
    if (gui_given(button, PX_STATE)) toolbutton_set_state(button, int(given_int(button, PX_STATE, 0)));
    object_sync_command_check(button);   // a check button bound to a session command
    toolcontrol_autosize(bar);
    return int(r);
}

void toolbutton_delete(int button) {
    HWND bar = bar_of(button);
    // TB_DELETEBUTTON wants an index, so the command is translated first. A missing bar and an
    // unknown button both end as -1.
    int at = bar ? int(SendMessageW(bar, TB_COMMANDTOINDEX, WPARAM(button), 0)) : -1;
    if (at < 0) return;
    SendMessageW(bar, TB_DELETEBUTTON, WPARAM(at), 0);
    toolcontrol_autosize(bar);
}

// The button is taken out and put back at the same index with only its string changed, so style,
// state, command and image carry over from the copy. Passing false for autosize lets a caller
// change many captions and fit the bar once.
void toolbutton_set_caption(int button, bool autosize) {
    HWND bar = bar_of(button);
    int at = bar ? int(SendMessageW(bar, TB_COMMANDTOINDEX, WPARAM(button), 0)) : -1;
    if (at < 0) return;
    const char16_t* text = toolcontrol_shows_captions(gui_parent_of(button)) ? bar_text_of(button, PX_CAPTION, LONGEST_CAPTION)
                                                                            : u"";
    TBBUTTON b{};
    SendMessageW(bar, TB_GETBUTTON, WPARAM(at), LPARAM(&b));
    SendMessageW(bar, TB_DELETEBUTTON, WPARAM(at), 0);
    b.iString = text[0] ? toolbar_string_index(bar, text) : -1;
    SendMessageW(bar, TB_INSERTBUTTONW, WPARAM(at), LPARAM(&b));
    if (autosize) toolcontrol_autosize(bar);
}

void toolbutton_set_image(int button) {
    HWND bar = bar_of(button);
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_IMAGE;
    info.iImage = int(bar_image_index(button));
    SendMessageW(bar, TB_SETBUTTONINFOW, WPARAM(button), LPARAM(&info));
    RECT r;
    // Only the button's own rectangle is repainted, and only if the bar can tell it.
    if (SendMessageW(bar, TB_GETRECT, WPARAM(button), LPARAM(&r))) InvalidateRect(bar, &r, 1);
}

int toolbutton_set_state(int button, int state) {
    HWND bar = bar_of(button);
    if (!bar) return state;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    // The style is asked for along with the state, because it decides whether neighbours have to
    // be cleared. The answer of TB_GETBUTTONINFOW is the button's index, from which the walk
    // starts.
    info.dwMask = TBIF_STATE | TBIF_STYLE;
    int at = int(SendMessageW(bar, TB_GETBUTTONINFOW, WPARAM(button), LPARAM(&info)));
    if (at < 0) return state;
    info.fsState &= uint8_t(~(TBSTATE_CHECKED | TBSTATE_PRESSED));
    // Radio buttons form a group by standing side by side. In A B C, separator, D, checking C
    // clears B and A and leaves D alone. Setting the state to 0 touches no neighbour.
    if (state && (info.fsStyle & 0xF) == BTNS_CHECKGROUP) {
        // the radio buttons next to it, up to the first that is none
        for (int k = at - 1; k >= 0 && is_radio(bar, k); k--) {
            TBBUTTON o{};
            SendMessageW(bar, TB_GETBUTTON, WPARAM(k), LPARAM(&o));
            clear_checked(bar, o.idCommand);
        }
        int count = int(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
        for (int k = at + 1; k < count && is_radio(bar, k); k++) {
            TBBUTTON o{};
            SendMessageW(bar, TB_GETBUTTON, WPARAM(k), LPARAM(&o));
            clear_checked(bar, o.idCommand);
        }
    }
    if (state) info.fsState |= TBSTATE_CHECKED;
    // The mask is narrowed to the state, so the style that was read is not written back.
    info.dwMask = TBIF_STATE;
    SendMessageW(bar, TB_SETBUTTONINFOW, WPARAM(button), LPARAM(&info));
    return state;
}

// A button held down counts as 1 just like a checked one. With no bar, or no such button in it,
// the state is 0.
int toolbutton_get_state(int button) {
    HWND bar = bar_of(button);
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STATE;
    if (!bar || SendMessageW(bar, TB_GETBUTTONINFOW, WPARAM(button), LPARAM(&info)) < 0) return 0;
    return (info.fsState & (TBSTATE_CHECKED | TBSTATE_PRESSED)) ? 1 : 0;
}

void toolbutton_enable(int button) {
    SendMessageW(bar_of(button), TB_ENABLEBUTTON, WPARAM(button), given_int(button, PX_ACTIVE, 1) ? 1 : 0);
}

void toolbutton_show(int button) {
    HWND bar = bar_of(button);
    SendMessageW(bar, TB_HIDEBUTTON, WPARAM(button), given_int(button, PX_VISIBLE, 1) ? 0 : 1);
    // Hidden buttons are left out of the bar's measure, so showing or hiding one can change its
    // size.
    toolcontrol_autosize(bar);
}

// Gives false when Popup names no menu with a handle, before anything is drawn.
bool toolbutton_show_popup(HWND bar, int button) {
    word v = gui_other_value(button, ID_POPUP);
    int menu = v ? gui_object_of_value(v) : 0;
    uintptr_t handle = menu && gui_class_of(menu) == GC_MENU ? gui_menu_handle(menu) : 0;
    if (!handle) return false;
    RECT r;
    SendMessageW(bar, TB_GETRECT, WPARAM(button), LPARAM(&r));
    // The menu opens at the lower left corner of the button, turned into screen coordinates as
    // TrackPopupMenu expects.
    POINT p{r.left, r.bottom};
    ClientToScreen(bar, &p);
    // The button looks pressed while the menu is open, as TrackPopupMenu returns only after it
    // closes. Messages handled meanwhile can destroy the bar, so it is tested before the button is
    // released.
    SendMessageW(bar, TB_PRESSBUTTON, WPARAM(button), 1);
    // the menu's commands go to the form, whose menus they are
    HWND owner = GetAncestor(bar, GA_ROOT);
    TrackPopupMenu(HMENU(handle), TPM_LEFTBUTTON, p.x, p.y, 0, owner ? owner : bar, nullptr);
    if (IsWindow(bar)) SendMessageW(bar, TB_PRESSBUTTON, WPARAM(button), 0);
    return true;
}

// Does by program what a mouse click does: the button's state changes first and the command
// follows, so a handler that asks for the state sees the new one.
void toolbutton_click(HWND bar, int id) {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STYLE;
    if (SendMessageW(bar, TB_GETBUTTONINFOW, WPARAM(id), LPARAM(&info)) < 0) return;
    uint32_t ex = uint32_t(SendMessageW(bar, TB_GETEXTENDEDSTYLE, 0, 0));
    uint8_t kind = info.fsStyle & 0xF;
    if (kind == BTNS_CHECK) {
        SendMessageW(bar, TB_CHECKBUTTON, WPARAM(id), SendMessageW(bar, TB_ISBUTTONCHECKED, WPARAM(id), 0) ? 0 : 1);
    } else if (kind == BTNS_CHECKGROUP) {
        // A radio button that is checked already stays checked, yet the command is still posted.
        if (!SendMessageW(bar, TB_ISBUTTONCHECKED, WPARAM(id), 0)) SendMessageW(bar, TB_CHECKBUTTON, WPARAM(id), 1);
    } else if ((info.fsStyle & BTNS_DROPDOWN) && !(ex & TBSTYLE_EX_DRAWDDARROWS)) {
        // a drop-down button without its arrow only drops its menu
        NMTOOLBARW nm{};
        nm.hdr.hwndFrom = bar;
        nm.hdr.idFrom = uintptr_t(gui_object_of_handle(uintptr_t(bar)));
        nm.hdr.code = TBN_DROPDOWN;
        nm.iItem = id;
        // The notification takes the same way as one from the toolbar, through the parent, and can
        // end in toolbutton_show_popup. No command follows it.
        if (HWND parent = GetParent(bar)) SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, LPARAM(&nm));
        return;
    } else {
        SendMessageW(bar, TB_PRESSBUTTON, WPARAM(id), 1);
        SendMessageW(bar, TB_PRESSBUTTON, WPARAM(id), 0);
    }
    // The command is posted, not sent, so its handler runs after this call has returned.
    if (HWND parent = GetParent(bar)) PostMessageW(parent, WM_COMMAND, MAKEWPARAM(unsigned(id), 1), LPARAM(bar));
}

void toolcontrol_autosize(HWND bar) {
    int n = gui_object_of_handle(uintptr_t(bar));
    // Only windows tied to a ToolControl are fitted, so callers need not check a null handle or
    // another kind of bar.
    if (!n || gui_class_of(n) != BC_TOOLCONTROL) return;
    SendMessageW(bar, TB_AUTOSIZE, 0, 0);
    SendMessageW(bar, TB_SETBUTTONWIDTH, 0, MAKELPARAM(0, 300));
    int count = int(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    // These collect the box around the visible buttons. They start at opposite extremes so that
    // the first button sets all four.
    int left = INT32_MAX, top = INT32_MAX, right = 0, bottom = 0;
    bool image = false, drop = false, any = false;
    for (int i = 0; i < count; i++) {
        TBBUTTON b{};
        RECT r;
        SendMessageW(bar, TB_GETBUTTON, WPARAM(i), LPARAM(&b));
        // Separators and hidden buttons do not count. If nothing else is left, the size of the bar
        // is not changed.
        if ((b.fsStyle & BTNS_SEP) || (b.fsState & TBSTATE_HIDDEN)) continue;
        SendMessageW(bar, TB_GETITEMRECT, WPARAM(i), LPARAM(&r));
        any = true;
        left = std::min(left, int(r.left)), top = std::min(top, int(r.top));
        right = std::max(right, int(r.right)), bottom = std::max(bottom, int(r.bottom));
        image |= b.iBitmap != -1;
        drop |= (b.fsStyle & BTNS_DROPDOWN) != 0;
    }
    if (!any) return;
    // Four more pixels are added if no button has an image or if any drops down, and two more for
    // the divider line unless CCS_NODIVIDER is set.
    int extra = !image || drop ? 4 : 0;
    uint32_t style = uint32_t(GetWindowLongPtrW(bar, GWL_STYLE));
    if (!(style & CCS_NODIVIDER)) extra += 2;
    RECT wr;
    GetWindowRect(bar, &wr);
    HWND parent = GetParent(bar);
    POINT p{wr.left, wr.top};
    if (parent) ScreenToClient(parent, &p);
    RECT r{p.x, p.y, p.x + wr.right - wr.left, p.y + wr.bottom - wr.top};
    word align = gui_other_value(n, 60);
    // The offset before the first button is repeated after the last. Buttons from 2 to 24 in a
    // horizontal bar with a divider, images and no drop-down give 2 + 24 + 2 = 28 pixels of
    // height. A bar that is vertical or aligned Left is fitted in width instead.
    if ((style & CCS_VERT) || (align && gui_text_equals(align, "Left"))) r.right = r.left + extra + right + left;
    else r.bottom = r.top + extra + bottom + top;
    if (object_in_coolband(n)) {
        // Moving the bar sends WM_SIZE, which leads back here. Skipping the move when the size is
        // already right ends that circle.
        if (r.right - r.left != wr.right - wr.left || r.bottom - r.top != wr.bottom - wr.top) {
            gui_quiet_change++;
            MoveWindow(bar, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
            gui_quiet_change--;
        }
        coolband_fit_child(bar);
        return;
    }
    bar_place_in_parent(bar, n, r);
}

void toolcontrol_set_image_lists(int toolcontrol) {
    HWND bar = HWND(gui_window_handle(toolcontrol));
    if (!bar) return;
    int lists[4];
    bar_image_lists(toolcontrol, lists);
    // The order matches the slots that bar_image_lists fills: normal, hot, disabled, pressed. A
    // slot of 0 takes the list of that kind away.
    const unsigned set[4] = {TB_SETIMAGELIST, TB_SETHOTIMAGELIST, TB_SETDISABLEDIMAGELIST, TB_SETPRESSEDIMAGELIST};
    for (int k = 0; k < 4; k++) SendMessageW(bar, set[k], 0, LPARAM(lists[k]));
    toolcontrol_autosize(bar);
    InvalidateRect(bar, nullptr, 1);
}

void toolcontrol_made(int n, HWND w) {
    // The toolbar's class procedure is fetched once and shared by all bars. Without it the window
    // is left untied, as toolcontrol_proc would have nothing to pass messages to.
    if (!toolbar_base) {
        WNDCLASSW wc{};
        if (GetClassInfoW(0, u"ToolbarWindow32", &wc)) toolbar_base = wc.lpfnWndProc;
    }
    if (!toolbar_base) return;
    gui_wndproc_tie(w, n, BC_TOOLCONTROL, toolcontrol_proc);
    // Messages now meet toolcontrol_front first, which passes all but GM_CLICK to
    // gui_control_wndproc. toolcontrol_proc was tied with the window just before and ends in the
    // toolbar's own procedure.
    SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(toolcontrol_front));
    // The toolbar has to know the size of the structure before the first button is added.
    SendMessageW(w, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(w, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    if (!gui_other_value(n, 151) && !gui_other_value(n, 152)) SendMessageW(w, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
    SendMessageW(w, TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 16));
    SendMessageW(w, TB_ADDSTRINGW, 0, LPARAM(u"B\0"));
    gui_style_apply_all(n, w);   // ShowDropDown and the other styles given win over the defaults
    toolcontrol_set_image_lists(n);
}

// The child gets a place that is a button with its object number as command. Its state is left at
// 0, without TBSTATE_ENABLED, so it cannot be pressed.
void toolcontrol_add_child(HWND bar, int child, HWND cw) {
    TBBUTTON b{};
    b.iBitmap = -1;
    b.idCommand = child;
    b.dwData = uintptr_t(child);
    b.iString = -1;
    SendMessageW(bar, TB_ADDBUTTONSW, 1, LPARAM(&b));
    RECT r;
    GetWindowRect(cw, &r);
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_IMAGE | TBIF_SIZE;
    info.iImage = CHILD_PLACE_IMAGE;
    // The place is made as wide as the child window. The field is 16 bits wide, and a negative
    // width is raised to 0 before the cast.
    info.cx = uint16_t(std::max(0, int(r.right - r.left)));
    SendMessageW(bar, TB_SETBUTTONINFOW, WPARAM(child), LPARAM(&info));
    // The entry has to be there before the children are placed, because toolcontrol_place_children
    // works from the map.
    child_places[cw] = {bar, child};
    toolcontrol_autosize(bar);
    toolcontrol_place_children(bar);
}

// Does the same clearing as WM_PARENTNOTIFY in toolcontrol_proc. Whichever comes first erases the
// entry, and the other finds none and does nothing.
void bar_objects_window_dropping(HWND cw) {
    auto it = child_places.find(cw);
    if (it == child_places.end()) return;
    HWND bar = it->second.first;
    // The command is read from the entry before it is erased. A bar that is gone gives -1, and
    // then only the entry is removed.
    int at = IsWindow(bar) ? int(SendMessageW(bar, TB_COMMANDTOINDEX, WPARAM(it->second.second), 0)) : -1;
    child_places.erase(it);
    if (at < 0) return;
    SendMessageW(bar, TB_DELETEBUTTON, WPARAM(at), 0);
    toolcontrol_autosize(bar);
    toolcontrol_place_children(bar);
}

void toolcontrol_place_children(HWND bar) {
    for (auto& [cw, place] : child_places) {
        if (place.first != bar || !IsWindow(cw)) continue;
        RECT slot, own;
        if (!SendMessageW(bar, TB_GETRECT, WPARAM(place.second), LPARAM(&slot))) continue;
        GetWindowRect(cw, &own);
        // A child taller than its place is cut to the height of the place, a lower one is centred.
        // In a place 30 high, a child of 20 starts 5 below the top, and one of 40 becomes 30 and
        // starts at the top.
        int h = std::min(int(own.bottom - own.top), int(slot.bottom - slot.top));
        int y = std::max(int(slot.top), int(slot.top + (slot.bottom - slot.top - h) / 2));
        gui_quiet_change++;
        SetWindowPos(cw, 0, slot.left, y, slot.right - slot.left, h, SWP_NOZORDER | SWP_NOACTIVATE);
        gui_quiet_change--;
    }
}

// Posn and Size are measured on the bar, not read from the stored property, so they follow every
// refit. Null means that this function has no answer.
pocket* toolbutton_value(int n, int prop) {
    HWND bar = bar_of(n);
    if (!bar) return nullptr;
    if (prop == PX_STATE) return int_scalar_from_i64(toolbutton_get_state(n));
    if (prop != PX_POSN && prop != PX_SIZE) return nullptr;
    RECT r;
    if (!SendMessageW(bar, TB_GETRECT, WPARAM(n), LPARAM(&r))) return nullptr;
    geometry_block g;
    gui_geometry_of(n, &g);
    gui_pixels_to_object(n, r, &g);
    // Rounding to six decimals removes the noise of widening a float: 0.1f would otherwise show as
    // 0.10000000149.
    auto tidy = [](float f) { return std::round(double(f) * 1e6) / 1e6; };
    return prop == PX_POSN ? gui_float_pair(tidy(g.y), tidy(g.x)) : gui_float_pair(tidy(g.height), tidy(g.width));
}

// Works from the value already stored in the object, so it has to be called after the property was
// set.
void toolbutton_sync(int n, int prop) {
    switch (prop) {
        case PX_CAPTION: toolbutton_set_caption(n, true); break;
        case PX_STATE: toolbutton_set_state(n, int(given_int(n, PX_STATE, 0))); break;
        case PX_ACTIVE: toolbutton_enable(n); break;
        case PX_VISIBLE: toolbutton_show(n); break;
        default: break;
    }
}

void toolbutton_other_sync(int n, int id) {
    if (id == ID_IMAGEINDEX) toolbutton_set_image(n);
    if (id == ID_STYLE) {
        // Without a value there is no style to apply, but the bar is fitted all the same.
        if (word v = gui_other_value(n, id)) gui_style_apply_value(n, BC_TOOLBUTTON, id, v);
        toolcontrol_autosize(bar_of(n));
    }
}

void toolcontrol_other_sync(int n, int id) {
    HWND bar = HWND(gui_window_handle(n));
    if (!bar) return;
    if (id == ID_IMAGELISTOBJ) toolcontrol_set_image_lists(n);
    if (id == ID_SHOWCAPTIONS) {
        // every button's caption again, then one fit
        for (int k = 2; k < gui_object_limit(); k++)
            if (gui_parent_of(k) == n && gui_class_of(k) == BC_TOOLBUTTON) toolbutton_set_caption(k, false);
        toolcontrol_autosize(bar);
        InvalidateRect(bar, nullptr, 1);
    }
    // Any property that is a style of the class can change what the bar needs around its buttons,
    // so it is measured again.
    if (style_table_has(BC_TOOLCONTROL, id)) toolcontrol_autosize(bar);
}

// The tooltip's text of a button and the drop-down of one: from the bar's parent.
LRESULT toolcontrol_notify(NMHDR* h) {
    if (h->code == TBN_HOTITEMCHANGE) {
        // the hint follows the mouse from button to button, and goes when it leaves them
        auto* nm = reinterpret_cast<NMTBHOTITEM*>(h);
        int button = nm->idNew;
        // A new item of 0 means that the mouse has left the buttons. Any other number must be a
        // ToolButton of this very bar, which leaves out the places of child controls.
        if (button && (gui_class_of(button) != BC_TOOLBUTTON || bar_of(button) != h->hwndFrom)) return -1;
        gui_show_hint(0);
        if (button) gui_show_hint(button);
        return 0;
    }
    if (h->code == TTN_GETDISPINFOW) {
        int button = int(h->idFrom);
        if (gui_class_of(button) != BC_TOOLBUTTON || bar_of(button) != h->hwndFrom) return -1;
        auto* nm = reinterpret_cast<NMTTDISPINFOW*>(h);
        const char16_t* tip = bar_text_of(button, PX_TIP, LONGEST_TIP);
        // The tip is copied into the notification's own buffer, so lpszText points at memory that
        // belongs to the structure and not to bar_text_of.
        size_t k = 0;
        for (; tip[k] && k < LONGEST_TIP; k++) nm->szText[k] = tip[k];
        nm->szText[k] = 0;
        nm->lpszText = nm->szText;
        return 0;
    }
    if (h->code == TBN_DROPDOWN) {
        auto* nm = reinterpret_cast<NMTOOLBARW*>(h);
        // The item number is checked against both class and bar before the menu is shown, since an
        // id could belong to a child control's place.
        if (gui_class_of(nm->iItem) != BC_TOOLBUTTON || bar_of(nm->iItem) != h->hwndFrom) return -1;
        toolbutton_show_popup(h->hwndFrom, nm->iItem);
        return 0;
    }
    return -1;
}
