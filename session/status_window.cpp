// The Status window: its creation for the docking manager, its procedure
// (the rich text, the floating window's Close button, the menu commands, the
// text kept across a re-creation) and the coloured lines added to it.
#include "status_window.h"
#include "../gui/dialog_subclass.h"
#include "session_frame.h"
#include "status.h"
#include "colour_sets.h"
#include "tool_views.h"
#include "../gui/command_checks.h"
#include "../gui/hwnd_data.h"
#include "../gui/window_classes.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/questions.h"
#include "../platform/gdi/gdi.h"
#include "../platform/windows/controls.h"

HWND status_window = 0;

namespace {

constexpr int EDIT_ID = 100, CLOSE_ID = 2, EDIT_OLD_PROC = 82;
constexpr uint32_t EDIT_STYLE = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | 0x4000 /* sunken */ |
                                ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE;
constexpr unsigned EM_LINESCROLL_ = 0xB6;

LRESULT edit_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    auto old = reinterpret_cast<WNDPROC>(hwnd_data_find(w, EDIT_OLD_PROC));
    LRESULT r = old ? CallWindowProcW(old, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
    // Tab leaves the text, and focusing it selects nothing
    if (msg == WM_GETDLGCODE) r &= ~LRESULT(0xE);
    if (msg == WM_DESTROY) window_unsubclass(w, EDIT_OLD_PROC);
    return r;
}

HWND edit_of(HWND w) { return w ? GetDlgItem(w, EDIT_ID) : 0; }

void layout(HWND w) {
    RECT c;
    GetClientRect(w, &c);
    HWND edit = edit_of(w);
    if (is_child_window(w)) {
        if (edit) {
            MoveWindow(edit, 0, 0, c.right, c.bottom, 1);
            InvalidateRect(edit, nullptr, 1);
        }
        return;
    }
    if (HWND close = GetDlgItem(w, CLOSE_ID)) MoveWindow(close, c.right - 100 - 10, c.bottom - 25 - 10, 100, 25, 1);
    if (edit) MoveWindow(edit, 10, 10, c.right - 20, c.bottom - 25 - 30, 1);
}

void created(HWND w) {
    status_window = w;
    HWND edit = CreateWindowExW(0, RICHEDIT_CLASSW, u"", EDIT_STYLE, 0, 0, 0, 0, w, uintptr_t(EDIT_ID), 0, nullptr);
    if (edit) {
        COLORREF back = colour_set_bg(colour_set_of(SET_CURRENT), 100);
        SendMessageW(edit, EM_SETBKGNDCOLOR, 0, LPARAM(back));
        window_subclass(edit, EDIT_OLD_PROC, edit_proc);
    }
    if (!is_child_window(w))
        CreateWindowExW(0, u"BUTTON", u"&Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0, w,
                        uintptr_t(CLOSE_ID), 0, nullptr);
    layout(w);
}

// The old window's text goes into the new one, so that the lines survive.
void take_over(HWND old, HWND now) {
    HWND text = edit_of(old);
    if (!text || !now) return;
    if (HWND fresh = edit_of(now)) DestroyWindow(fresh);
    SetParent(text, now);
    layout(now);
}

LRESULT status_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: created(w); return 0;
        case WM_SIZE: layout(w); return 0;
        case WM_SETFOCUS:
            if (HWND e = edit_of(w)) SetFocus(e);
            return 1;
        case WM_COMMAND:
            switch (wp & 0xFFFF) {
                case 2: DestroyWindow(w); return 0;
                case 3: status_clear(true, true); return 0;
                case 4: status_clear(true, false); return 0;
                case 8: SendMessageW(edit_of(w), WM_COPY, 0, 0); return 0;
                case 16: SendMessageW(edit_of(w), EM_SETSEL, 0, -1); return 0;
                case 32: toggle_show_status_on_error(); return 0;
                default: return 0;
            }
        case WM_INITMENUPOPUP:
            if (!(lp >> 16)) CheckMenuItem(HMENU(wp), 32, MF_BYCOMMAND | (show_status_on_error ? MF_CHECKED : MF_UNCHECKED));
            return 0;
        case DKM_TAKE_OVER: take_over(HWND(wp), HWND(lp)); return 1;
        case DKM_PLACED: UpdateWindow(w); return 1;
        case WM_DESTROY: {
            HMENU none = 0;
            if (!SendMessageW(w, DKM_HOST_MENU, 0, LPARAM(&none)) && GetMenu(w)) SetMenu(w, 0);
            if (status_window == w) status_window = 0;
            return 0;
        }
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

intptr_t status_class_proc(HWND w, unsigned msg, uintptr_t wp, intptr_t lp) { return status_proc(w, msg, wp, lp); }

}  // namespace

COLORREF status_channel_colour(uint32_t channel) {
    int index = (channel & STATUS_INFO) ? 100 : (channel & STATUS_ERROR) ? 101
                : (channel & (STATUS_WARNING | STATUS_FOURTH)) ? 102 : 0;
    if (index) return colour_set_fg(colour_set_of(SET_CURRENT), index);
    return GetSysColor(COLOR_WINDOWTEXT);
}

HWND status_create(uint32_t, dock_create_request* p) {
    // a hosted interpreter whose session is not shown has no Status window
    if (!p) return 0;
    HWND w = CreateWindowExW(0, instance_class_name(u"TavrelOutput"), u"Status", p->style | WS_CLIPCHILDREN,
                             p->x == DOCK_DEFAULT ? 100 : p->x, p->y == DOCK_DEFAULT ? 100 : p->y,
                             p->width == DOCK_DEFAULT ? 700 : p->width, p->height == DOCK_DEFAULT ? 400 : p->height,
                             p->parent, 0, 0, nullptr);
    if (w) dialog_subclass_install(w, u"Status", DSF_NO_CHECKS, 16446);
    return w;
}

namespace {
bool opened_by_a_line = false;   // ShowStatusOnError opened it: it comes up at the prompt
}  // namespace

bool status_window_take_opened() {
    bool was = opened_by_a_line;
    opened_by_a_line = false;
    return was && status_window;
}

void status_window_append(const char16_t* text, uint32_t channel) {
    if (show_status_on_error && !status_window) {
        docker_show(0, DOCK_KEY_STATUS, nullptr);
        opened_by_a_line = status_window != 0;
    }
    HWND edit = edit_of(status_window);
    if (!edit) return;
    CHARFORMAT2W f{};
    f.cbSize = 92;
    f.dwMask = CFM_COLOR;
    f.crTextColor = status_channel_colour(channel);
    int end = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, WPARAM(end), LPARAM(end));
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&f));
    SendMessageW(edit, EM_REPLACESEL, 0, LPARAM(text));
    SendMessageW(edit, EM_LINESCROLL_, 0, 1);
    UpdateWindow(edit);
}

void status_clear(bool ask, bool all) {
    HWND edit = edit_of(status_window);
    if (!edit) return;
    if (ask && MessageBoxW(status_window, all ? u"Clear Current Contents?" : u"Clear Current Selection?",
                           u"Tavrel APL Status", MB_YESNO) != IDYES)
        return;
    if (all) SetWindowTextW(edit, u"");
    else SendMessageW(edit, WM_CLEAR, 0, 0);
}

void status_focus() {
    if (status_window) SetFocus(status_window);
    else docker_show(0, DOCK_KEY_STATUS, nullptr);
    // on a terminal the view (its docker's window) takes the screen
    if (docker* d = status_window ? docker_find_by_key(DOCK_KEY_STATUS) : nullptr) tool_view_make_current(docker_window(d));
}

HMENU status_popup_menu() {
    HMENU m = CreatePopupMenu();
    if (!m) return 0;
    AppendMenuW(m, MF_STRING, 3, u"&Clear");
    AppendMenuW(m, MF_STRING, 4, u"Clear &Selection");
    AppendMenuW(m, MF_SEPARATOR, 0, u"");
    AppendMenuW(m, MF_STRING, 8, u"C&opy");
    AppendMenuW(m, MF_STRING, 16, u"Select &All");
    AppendMenuW(m, MF_SEPARATOR, 0, u"");
    AppendMenuW(m, MF_STRING, 32, u"Show Status on &Error");
    return m;
}

int status_line_count() {
    HWND edit = edit_of(status_window);
    return edit ? int(SendMessageW(edit, EM_GETLINECOUNT, 0, 0)) : -1;
}

HWND status_edit_handle() { return edit_of(status_window); }

void status_window_install() {
    set_session_class_proc(u"TavrelOutput", status_class_proc);
    status_on_error_check_hook = [](int checked) { session_set_command_check(16447, checked); };
}
