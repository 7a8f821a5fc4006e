// The Event Viewer's window: the report list of ten columns, its commands,
// its menu, and the list handed on when the docking layer re-creates it.
#include <cstdlib>
#include "../gui/dialog_subclass.h"
#include <cstring>
#include "event_viewer.h"
#include "help_lookup.h"
#include "resource_menus.h"
#include "session_fonts.h"
#include "session_frame.h"
#include "../gui/event_viewer_feed.h"
#include "../gui/window_classes.h"
#include "../platform/clipboard/clipboard.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/questions.h"
#include "../platform/globalmem/globalmem.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/help_info.h"
#include "../platform/settings/listview_columns.h"

namespace {

struct column {
    const char16_t* title;
    int width;
};
constexpr column COLUMNS[SPY_COLUMNS] = {
    {u"ObjectName", 200}, {u"ObjectType", 100}, {u"EventName", 100}, {u"EventNumber", 100}, {u"Parameters", 200},
    {u"Action", 200},     {u"ThreadID", 100},   {u"NQed", 100},      {u"EventID", 100},     {u"Timestamp", 150},
};
constexpr uint32_t LIST_STYLE = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LVS_REPORT | LVS_SHOWSELALWAYS;
constexpr unsigned CELL = 600;

const char16_t* mode_text(int mode) {
    return mode == 1 ? u"Pending &Queues" : mode == 4 ? u"Events Q&ueued" : u"&Events Fired";
}

void set_caption(HWND w) {
    char16_t caption[64] = u"Spy (";
    size_t k = 5;
    for (const char16_t* t = mode_text(spy.mode); *t && k + 2 < 64; t++)
        if (*t != u'&') caption[k++] = *t;
    caption[k++] = u')';
    caption[k] = 0;
    SetWindowTextW(w, caption);
}

HWND make_list(HWND w) {
    HWND list = CreateWindowExW(0x200 /* client edge */, u"SysListView32", u"", LIST_STYLE, 0, 0, 0, 0, w,
                                uintptr_t(SPY_LIST_ID), 0, nullptr);
    if (!list) return 0;
    spy_list_attach(list);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP));
    for (int i = 0; i < SPY_COLUMNS; i++) {
        LVCOLUMNW c{};
        c.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
        c.fmt = i >= 6 ? LVCFMT_RIGHT : LVCFMT_LEFT;   // the last four are numbers
        c.cx = COLUMNS[i].width;
        c.pszText = const_cast<char16_t*>(COLUMNS[i].title);
        SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), LPARAM(&c));
    }
    listview_load_columns(list, u"Event Viewer");
    return list;
}

void layout(HWND w) {
    RECT c;
    GetClientRect(w, &c);
    if (HWND l = GetDlgItem(w, SPY_LIST_ID)) MoveWindow(l, 0, 0, c.right, c.bottom, 1);
}

void cell_text(HWND list, int row, int column, char16_t* out) {
    LVITEMW it{};
    it.iSubItem = column;
    it.pszText = out;
    it.cchTextMax = int(CELL);
    out[0] = 0;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&it));
}

int next_selected(HWND list, int after) {
    return int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(after), LPARAM(LVNI_SELECTED)));
}

void select_row(HWND list, int row, bool on) {
    LVITEMW it{};
    it.stateMask = LVIS_SELECTED;
    it.state = on ? LVIS_SELECTED : 0;
    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&it));
}

bool same_text(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

// 1537 to 1539: the rows like a selected one in object name, event name or both.
void select_matching(HWND list, bool by_object, bool by_event) {
    static char16_t a[CELL], b[CELL], x[CELL], y[CELL];
    int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    // the selection is read first: selecting rows changes it
    int* chosen = static_cast<int*>(calloc(size_t(n) + 1, sizeof(int)));
    if (!chosen) return;
    int count = 0;
    for (int r = next_selected(list, -1); r >= 0 && count < n; r = next_selected(list, r)) chosen[count++] = r;
    for (int i = 0; i < count; i++) {
        cell_text(list, chosen[i], 0, a);
        cell_text(list, chosen[i], 2, b);
        for (int r = 0; r < n; r++) {
            cell_text(list, r, 0, x);
            cell_text(list, r, 2, y);
            if ((!by_object || same_text(a, x)) && (!by_event || same_text(b, y))) select_row(list, r, true);
        }
    }
    free(chosen);
}

// 1540: the events of the selected rows are shown no more.
void hide_selected_events(HWND list) {
    static char16_t t[CELL];
    for (int r = next_selected(list, -1); r >= 0; r = next_selected(list, r)) {
        cell_text(list, r, 3, t);
        long n = 0;
        bool digits = false;
        for (const char16_t* p = t; *p >= u'0' && *p <= u'9' && n < 100000; p++, digits = true) n = n * 10 + (*p - u'0');
        if (digits && n < 1000) spy.events[n / 8] &= uint8_t(~(1u << (n % 8)));
    }
}

// 872: the selected rows as tab-separated lines on the clipboard.
void copy_selected(HWND list) {
    static char16_t t[CELL];
    size_t units = 1;
    for (int r = next_selected(list, -1); r >= 0; r = next_selected(list, r))
        for (int c = 0; c < SPY_COLUMNS; c++) {
            cell_text(list, r, c, t);
            units += std::char_traits<char16_t>::length(t) + 2;
        }
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, units * sizeof(char16_t));
    if (!h) return;
    char16_t* d = static_cast<char16_t*>(GlobalLock(h));
    size_t k = 0;
    for (int r = next_selected(list, -1); r >= 0; r = next_selected(list, r)) {
        for (int c = 0; c < SPY_COLUMNS; c++) {
            cell_text(list, r, c, t);
            for (const char16_t* p = t; *p; p++) d[k++] = *p;
            if (c + 1 < SPY_COLUMNS) d[k++] = u'\t';
        }
        d[k++] = u'\r';
        d[k++] = u'\n';
    }
    d[k] = 0;
    GlobalUnlock(h);
    if (!OpenClipboard(0)) {
        GlobalFree(h);
        return;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_UNICODETEXT, h)) GlobalFree(h);
    CloseClipboard();
}

void toggle_column(HWND list, int c) {
    if (c < 0 || c >= SPY_COLUMNS) return;
    int now = int(SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(c), 0));
    SendMessageW(list, LVM_SETCOLUMNWIDTH, WPARAM(c), LPARAM(now ? 0 : COLUMNS[c].width));
}

void apply_topmost(HWND w) {
    if (GetParent(w)) return;   // docked: nothing to keep on top
    SetWindowPos(w, spy.topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The list in the APL font or the default GUI font; its header always the latter.
void apply_font(HWND list) {
    if (!list) return;
    HFONT gui = HFONT(GetStockObject(DEFAULT_GUI_FONT));
    HFONT apl = session_font_set[0] ? session_font_set[0] : gui;
    SendMessageW(list, WM_SETFONT, WPARAM(spy.apl_font ? apl : gui), 1);
    if (HWND header = HWND(SendMessageW(list, LVM_GETHEADER, 0, 0))) SendMessageW(header, WM_SETFONT, WPARAM(gui), 1);
}

bool holds(HMENU m, unsigned id) { return GetMenuState(m, id, MF_BYCOMMAND) != unsigned(-1); }

int first_selected_sequence(HWND list) {
    int r = list ? next_selected(list, -1) : -1;
    if (r < 0) return 0;
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = r;
    SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&it));
    return int(it.lParam);
}

// Marks and enabling as a pop-up opens: the context menu's row commands,
// the columns menu, or the mode's radio mark.
void init_popup(HMENU m) {
    HWND list = spy_list();
    bool rows = list && SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) > 0;
    if (holds(m, SPY_CMD_FLASH)) {
        bool shown = false;
        for (int r = list ? next_selected(list, -1) : -1; r >= 0 && !shown; r = next_selected(list, r))
            shown = spy_object_shown(spy_row_object(list, r));
        EnableMenuItem(m, SPY_CMD_FLASH, shown ? MF_ENABLED : MF_GRAYED);
        EnableMenuItem(m, SPY_CMD_DISCARD, spy_held_object(first_selected_sequence(list)) ? MF_ENABLED : MF_GRAYED);
    } else if (!holds(m, SPY_CMD_COLUMN)) {
        CheckMenuRadioItem(m, SPY_CMD_MODE_QUEUES, SPY_CMD_MODE_QUEUED, unsigned(768 + spy.mode), MF_BYCOMMAND);
    }
    CheckMenuItem(m, SPY_CMD_TOPMOST, spy.topmost ? MF_CHECKED : MF_UNCHECKED);
    CheckMenuItem(m, SPY_CMD_PAUSE, spy.paused ? MF_UNCHECKED : MF_CHECKED);
    CheckMenuItem(m, SPY_CMD_APL_FONT, spy.apl_font ? MF_CHECKED : MF_UNCHECKED);
    for (unsigned id : {SPY_CMD_SAME_OBJECT, SPY_CMD_SAME_EVENT, SPY_CMD_SAME_BOTH})
        EnableMenuItem(m, id, rows ? MF_ENABLED : MF_GRAYED);
}

// The help topic of a control or command: the column commands share one.
void help(const HELPINFO* h) {
    if (!h) return;
    int id = h->iCtrlId;
    if (id > int(SPY_CMD_COLUMN) && id <= int(SPY_CMD_COLUMN) + SPY_COLUMNS) id = int(SPY_CMD_COLUMN);
    if (id > 4096) id = 4096;
    context_help(id);
}

void set_mode(HWND w, int mode) {
    spy.mode = mode;
    set_caption(w);
    if (HWND list = spy_list()) SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    spy_show_queues();
}

bool command(HWND w, unsigned id) {
    HWND list = GetDlgItem(w, SPY_LIST_ID);
    switch (id) {
        case SPY_CMD_CLOSE: DestroyWindow(w); return true;
        case SPY_CMD_CLEAR:
            if (MessageBoxW(w, u"Clear Current Contents?", u"Event Viewer", MB_YESNO) == IDYES && list)
                SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
            return true;
        case SPY_CMD_OPTIONS: spy_options_sheet(w); return true;
        case SPY_CMD_TOPMOST:
            spy.topmost = spy.topmost ? 0 : -1;
            apply_topmost(w);
            return true;
        case SPY_CMD_PAUSE:
            spy.paused = !spy.paused;
            spy_recording_update();
            return true;
        case SPY_CMD_APL_FONT:
            spy.apl_font = !spy.apl_font;
            apply_font(list);
            return true;
        case SPY_CMD_EDIT: if (list) spy_edit_actions(list); return true;
        case SPY_CMD_FLASH: if (list) spy_flash_rows(list); return true;
        case SPY_CMD_MODE_QUEUES: set_mode(w, 1); return true;
        case SPY_CMD_MODE_EVENTS: set_mode(w, 2); return true;
        case SPY_CMD_MODE_QUEUED: set_mode(w, 4); return true;
        case SPY_CMD_COPY: if (list) copy_selected(list); return true;
        case SPY_CMD_SELECT_ALL:
            for (int r = 0, n = list ? int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : 0; r < n; r++)
                select_row(list, r, true);
            return true;
        case SPY_CMD_SAME_OBJECT: if (list) select_matching(list, true, false); return true;
        case SPY_CMD_SAME_EVENT: if (list) select_matching(list, false, true); return true;
        case SPY_CMD_SAME_BOTH: if (list) select_matching(list, true, true); return true;
        case SPY_CMD_HIDE_EVENT: if (list) hide_selected_events(list); return true;
        case SPY_CMD_DISCARD:
            // the selected rows' events still queued are dropped
            for (int r = list ? next_selected(list, -1) : -1; r >= 0; r = next_selected(list, r)) {
                LVITEMW it{};
                it.mask = LVIF_PARAM;
                it.iItem = r;
                SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&it));
                gui_queue_cancel(int32_t(it.lParam));
            }
            spy_show_queues();
            return true;
        default:
            if (id >= SPY_CMD_COLUMN && id < SPY_CMD_COLUMN + SPY_COLUMNS + 1) {
                if (list) toggle_column(list, int(id - SPY_CMD_COLUMN));
                return true;
            }
            return false;
    }
}

// The replacement made by the docking layer takes the old window's list,
// so that the rows recorded survive.
void take_over(HWND old, HWND now) {
    HWND list = old ? GetDlgItem(old, SPY_LIST_ID) : 0;
    if (!list || !now || old == now) return;
    if (HWND fresh = GetDlgItem(now, SPY_LIST_ID)) DestroyWindow(fresh);
    SetParent(list, now);
    spy_list_forget();
    layout(now);
}

LRESULT spy_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            spy.window = w;
            make_list(w);
            spy_settings_load();
            set_caption(w);
            apply_topmost(w);
            apply_font(GetDlgItem(w, SPY_LIST_ID));
            layout(w);
            spy_recording_update();
            return 0;
        case WM_SIZE: layout(w); return 0;
        case WM_SETFOCUS:
            if (HWND l = GetDlgItem(w, SPY_LIST_ID)) SetFocus(l);
            return 0;
        case WM_COMMAND:
            if (command(w, unsigned(wp & 0xFFFF))) return 0;
            return DefWindowProcW(w, msg, wp, lp);
        case WM_USER: set_caption(w); return 0;
        case WM_NOTIFY: {
            auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (h && h->idFrom == uintptr_t(SPY_LIST_ID) && int(h->code) == NM_DBLCLK) spy_edit_actions(h->hwndFrom);
            return 0;
        }
        case WM_CONTEXTMENU:
            if (HWND list = GetDlgItem(w, SPY_LIST_ID); list && HWND(wp) == list) {
                POINT at{int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF))};
                if (lp == -1) {   // from the keyboard: at the list's corner
                    RECT r{};
                    GetWindowRect(list, &r);
                    at = {r.left, r.top};
                }
                show_popup_menu(w, u"SpyPopup", at.x, at.y);
                return 1;   // taken: the docker's own menu stays away
            }
            return 0;
        case WM_INITMENUPOPUP: init_popup(HMENU(wp)); return 0;
        case WM_HELP: help(reinterpret_cast<const HELPINFO*>(lp)); return 1;
        case DKM_TAKE_OVER: take_over(HWND(wp), HWND(lp)); return 1;
        case DKM_PLACED: UpdateWindow(w); return 1;
        case WM_DESTROY: {
            if (spy.window == w) spy_settings_save();
            listview_save_columns(GetDlgItem(w, SPY_LIST_ID), u"Event Viewer");
            HMENU none = 0;
            if (!SendMessageW(w, DKM_HOST_MENU, 0, LPARAM(&none)) && GetMenu(w)) SetMenu(w, 0);
            if (spy.window == w) {
                spy.window = 0;
                spy_recording_update();
            }
            return 0;
        }
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

intptr_t spy_class_proc(HWND w, unsigned msg, uintptr_t wp, intptr_t lp) { return spy_proc(w, msg, wp, lp); }

}  // namespace

HWND spy_create(uint32_t, dock_create_request* p) {
    if (!p) return 0;
    HWND w = CreateWindowExW(0, instance_class_name(u"TavrelSpy"), u"Spy", p->style | WS_CLIPCHILDREN,
                             p->x == DOCK_DEFAULT ? 100 : p->x, p->y == DOCK_DEFAULT ? 100 : p->y,
                             p->width == DOCK_DEFAULT ? 700 : p->width, p->height == DOCK_DEFAULT ? 400 : p->height,
                             p->parent, 0, 0, nullptr);
    if (w) dialog_subclass_install(w, u"Event Viewer", DSF_NO_CHECKS | DSF_NO_CAPTION_FONT | DSF_NO_ON_TOP, 16458);
    return w;
}

void spy_open() {
    if (spy.window) {
        SetFocus(spy.window);
        return;
    }
    docker_show(0, DOCK_KEY_SPY, nullptr);
}

HMENU spy_popup_menu() {
    HMENU m = CreatePopupMenu();
    if (!m) return 0;
    HWND list = spy_list();
    unsigned needs_rows = list && SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) > 0 ? 0 : MF_GRAYED;
    AppendMenuW(m, MF_STRING, SPY_CMD_OPTIONS, u"&Options...");
    AppendMenuW(m, MF_STRING, SPY_CMD_CLEAR, u"C&lear");
    AppendMenuW(m, MF_STRING | (spy.paused ? 0 : MF_CHECKED), SPY_CMD_PAUSE, u"&Recording");
    AppendMenuW(m, MF_STRING | (spy.topmost ? MF_CHECKED : 0), SPY_CMD_TOPMOST, u"Always on &Top");
    AppendMenuW(m, MF_STRING | (spy.apl_font ? MF_CHECKED : 0), SPY_CMD_APL_FONT, u"&APL Font");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    for (int mode : {1, 2, 4})
        AppendMenuW(m, MF_STRING | (spy.mode == mode ? MF_CHECKED : 0), unsigned(768 + mode), mode_text(mode));
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, SPY_CMD_SELECT_ALL, u"Select A&ll");
    AppendMenuW(m, MF_STRING | needs_rows, SPY_CMD_COPY, u"&Copy");
    AppendMenuW(m, MF_STRING | needs_rows, SPY_CMD_EDIT, u"&Edit Action...");
    AppendMenuW(m, MF_STRING | needs_rows, SPY_CMD_FLASH, u"&Flash Object");
    AppendMenuW(m, MF_STRING | needs_rows, SPY_CMD_SAME_OBJECT, u"Select Same O&bject");
    AppendMenuW(m, MF_STRING | needs_rows, SPY_CMD_SAME_EVENT, u"Select Same E&vent");
    AppendMenuW(m, MF_STRING | needs_rows, SPY_CMD_SAME_BOTH, u"Select Same Object a&nd Event");
    AppendMenuW(m, MF_STRING | needs_rows, SPY_CMD_HIDE_EVENT, u"&Hide These Events");
    AppendMenuW(m, MF_STRING | needs_rows, SPY_CMD_DISCARD, u"&Discard Queued Events");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, SPY_CMD_CLOSE, u"&Close");
    return m;
}

HMENU spy_columns_menu() {
    HWND list = spy_list();
    if (!list) return 0;
    HMENU m = CreatePopupMenu();
    if (!m) return 0;
    // each column by its title, checked while it is shown
    for (int c = 0; c < SPY_COLUMNS; c++) {
        bool shown = SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(c), 0) > 0;
        AppendMenuW(m, MF_STRING | (shown ? MF_CHECKED : 0), unsigned(SPY_CMD_COLUMN + c), COLUMNS[c].title);
    }
    return m;
}

void event_viewer_install() {
    if (!spy.window) spy_settings_default();
    set_session_class_proc(u"TavrelSpy", spy_class_proc);
}
