// The Event Viewer's options sheet: its one page of events with check boxes
// and their count, the object filter's boxes, and the class dialog; applied,
// the choices become the viewer's filter and are saved.
#include <cstdio>
#include <cstring>
#include "event_viewer.h"
#include "../gui/gui_model.h"
#include "../gui/gui_tables.h"
#include "../gui/wndproc.h"
#include "../platform/comctl/comctl_notify.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/windows/controls.h"

namespace {

enum : int {
    EVENTS_LIST = 848, CHECK_ALL = 849, CLEAR_ALL = 850, INVERT_ALL = 851, COUNT_TEXT = 852, CHECK_CHOSEN = 871,
    CLASSES = 592, OBJECT = 870, FINDER = 853, INFO_NAME = 854, INFO_TYPE = 855, INFO_THREAD = 856, INFO_HANDLE = 857,
};
constexpr int BOX_BASE = 512;
constexpr int BOXES[] = {513, 514, 516, 520, 528, 576};

constexpr uint32_t BOX = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr uint32_t PUSH = BS_PUSHBUTTON | WS_TABSTOP;

const dialog_item PAGE_ITEMS[] = {
    {u"BUTTON", u"Options", 1000, BS_GROUPBOX, 5, 5, 470, 430},
    {u"SysListView32", u"", EVENTS_LIST, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 15, 25, 250, 300},
    {u"STATIC", u"", COUNT_TEXT, 0, 15, 330, 250, 16},
    {u"BUTTON", u"Check &All", CHECK_ALL, PUSH, 15, 350, 60, 22},
    {u"BUTTON", u"C&lear All", CLEAR_ALL, PUSH, 80, 350, 60, 22},
    {u"BUTTON", u"&Invert", INVERT_ALL, PUSH, 145, 350, 60, 22},
    {u"BUTTON", u"Check &Selected", CHECK_CHOSEN, PUSH, 210, 350, 60, 22},
    {u"BUTTON", u"Selected object's &parent", 513, BOX, 280, 25, 190, 18},
    {u"BUTTON", u"Selected object and its &children", 514, BOX, 280, 45, 190, 18},
    {u"BUTTON", u"Objects of the same &thread", 516, BOX, 280, 65, 190, 18},
    {u"BUTTON", u"All &objects", 520, BOX, 280, 85, 190, 18},
    {u"BUTTON", u"Objects of chosen cla&sses", 528, BOX, 280, 105, 190, 18},
    {u"BUTTON", u"Events &1000 and above", 576, BOX, 280, 125, 190, 18},
    {u"BUTTON", u"Cl&asses...", CLASSES, PUSH, 280, 150, 90, 22},
    {u"BUTTON", u"O&bject...", OBJECT, PUSH, 380, 150, 90, 22},
    {u"STATIC", u"", FINDER, SS_ICON | SS_NOTIFY, 440, 180, 32, 32},
    {u"STATIC", u"Name:", 864, 0, 280, 180, 60, 16},
    {u"STATIC", u"", INFO_NAME, 0, 345, 180, 125, 16},
    {u"STATIC", u"Type:", 865, 0, 280, 200, 60, 16},
    {u"STATIC", u"", INFO_TYPE, 0, 345, 200, 125, 16},
    {u"STATIC", u"Thread:", 866, 0, 280, 220, 60, 16},
    {u"STATIC", u"", INFO_THREAD, 0, 345, 220, 125, 16},
    {u"STATIC", u"Handle:", 867, 0, 280, 240, 60, 16},
    {u"STATIC", u"", INFO_HANDLE, 0, 345, 240, 125, 16},
    {u"BUTTON", u"OK", 1, BS_DEFPUSHBUTTON | WS_TABSTOP, 310, 445, 75, 23},
    {u"BUTTON", u"Cancel", 2, PUSH, 395, 445, 75, 23},
};

struct sheet {
    int pending_object;
    int32_t pending_serial;
    // the finder while its button is held: the object marked, its icon's own procedure
    bool finding;
    int marked;
    WNDPROC icon_proc;
};
sheet state;

bool checked_row(HWND list, int row) {
    unsigned s = unsigned(SendMessageW(list, LVM_GETITEMSTATE, WPARAM(row), LPARAM(LVIS_STATEIMAGEMASK)));
    return ((s & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void check_row(HWND list, int row, bool on) {
    LVITEMW it{};
    it.stateMask = LVIS_STATEIMAGEMASK;
    it.state = (on ? 2u : 1u) << 12;
    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&it));
}

int rows_of(HWND list) { return int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

void recount(HWND page) {
    HWND list = GetDlgItem(page, EVENTS_LIST);
    int n = rows_of(list), on = 0;
    for (int r = 0; r < n; r++) on += checked_row(list, r);
    char16_t text[64];
    spy_options_count_text(on, n, text, 64);
    SetDlgItemTextW(page, COUNT_TEXT, text);
}

bool event_shown(int number) {
    if (number >= 1000) return (spy.object_flags & SPY_HIGH_EVENTS) != 0;
    return number >= 0 && ((spy.events[number / 8] >> (number % 8)) & 1);
}

void fill_events(HWND page) {
    HWND list = GetDlgItem(page, EVENTS_LIST);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT));
    RECT c;
    GetClientRect(list, &c);
    const struct {
        const char16_t* title;
        int width;
    } columns[] = {{u"Name", c.right - 120 > 40 ? c.right - 120 : 40}, {u"ID", 120}};
    for (int i = 0; i < 2; i++) {
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH | LVCF_TEXT;
        col.cx = columns[i].width;
        col.pszText = const_cast<char16_t*>(columns[i].title);
        SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), LPARAM(&col));
    }
    for (int i = 0, n = gui_event_count(); i < n; i++) {
        const char16_t* name = nullptr;
        int number = gui_event_at(i, &name);
        if (!name || !*name || (gui_event_flags(number) & EF_INTERNAL)) continue;
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = rows_of(list);
        it.pszText = const_cast<char16_t*>(name);
        it.lParam = LPARAM(number);
        int row = int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it)));
        if (row < 0) continue;
        char16_t id[16];
        char t[16];
        snprintf(t, sizeof t, "%i", number);
        size_t k = 0;
        for (; t[k]; k++) id[k] = char16_t(t[k]);
        id[k] = 0;
        LVITEMW sub{};
        sub.iSubItem = 1;
        sub.pszText = id;
        SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), LPARAM(&sub));
        check_row(list, row, event_shown(number));
    }
}

void enable(HWND page, int id, bool on) {
    if (HWND c = GetDlgItem(page, id)) EnableWindow(c, on);
}

// 520 disables every other object control; 528 too, but leaves the class
// dialog; 513, 514 and 516 need the object.
void update_enabling(HWND page) {
    bool all = IsDlgButtonChecked(page, 520) != 0;
    bool by_class = IsDlgButtonChecked(page, 528) != 0;
    bool related = IsDlgButtonChecked(page, 513) || IsDlgButtonChecked(page, 514) || IsDlgButtonChecked(page, 516);
    for (int id : {513, 514, 516, 528}) enable(page, id, !all);
    enable(page, CLASSES, !all && by_class);
    bool info = !all && !by_class && related;
    for (int id = INFO_NAME; id <= INFO_HANDLE; id++) enable(page, id, info);
    enable(page, OBJECT, info);
}

void show_pending(HWND page) {
    int n = state.pending_object;
    int32_t* h = n ? gui_head(n) : nullptr;
    if (h && h[H_SERIAL] != state.pending_serial) h = nullptr;
    char16_t text[300] = u"";
    word path = h ? gui_value(n, REC_PATH) : 0;
    char32_t wide[256];
    uint64_t len = h && gui_is_text(path) ? gui_text(path, wide, 255) : 0;
    for (uint64_t i = 0; i < len; i++) text[i] = wide[i] < 0x10000 ? char16_t(wide[i]) : u'?';
    text[len] = 0;
    SetDlgItemTextW(page, INFO_NAME, text);
    const char16_t* cls = h ? gui_class_name(n == 1 ? 0 : h[H_CLASS]) : nullptr;
    SetDlgItemTextW(page, INFO_TYPE, cls ? cls : u"");
    char t[40] = "";
    if (h) snprintf(t, sizeof t, "%i", h[H_THREAD]);
    for (size_t i = 0; i < sizeof t; i++) text[i] = char16_t(t[i]);
    SetDlgItemTextW(page, INFO_THREAD, text);
    t[0] = 0;
    if (h) snprintf(t, sizeof t, "0x%p", reinterpret_cast<void*>(gui_window_handle(n)));
    for (size_t i = 0; i < sizeof t; i++) text[i] = char16_t(t[i]);
    SetDlgItemTextW(page, INFO_HANDLE, text);
}

// The GUI object of the window under the screen point (or of its nearest
// ancestor that has one), 0 for none.
int object_at(POINT p) {
    for (HWND w = WindowFromPoint(p); w; w = GetParent(w))
        if (int n = gui_wndproc_object(w)) return n;
    return 0;
}

void unmark() {
    if (state.marked) spy_flash_objects(&state.marked, 1, 1);
    state.marked = 0;
}

void pend(HWND page, int n) {
    int32_t* h = n ? gui_head(n) : nullptr;
    state.pending_object = h ? n : 0;
    state.pending_serial = h ? h[H_SERIAL] : 0;
    show_pending(page);
}

// 853: pressed, the mouse is captured; the object under it is shown and
// framed while the button is held; released, it becomes the pending object.
LRESULT finder_proc(HWND icon, unsigned msg, WPARAM wp, LPARAM lp) {
    HWND page = GetParent(icon);
    switch (msg) {
        case WM_LBUTTONDOWN:
            state.finding = true;
            state.marked = 0;
            SetCapture(icon);
            ShowWindow(icon, SW_HIDE);
            return 0;
        case WM_MOUSEMOVE: {
            if (!state.finding) break;
            POINT p{int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF))};
            ClientToScreen(icon, &p);
            int n = object_at(p);
            if (n != state.marked) {
                unmark();
                if (n && spy_object_shown(n)) {
                    spy_flash_objects(&n, 1, 1);
                    state.marked = n;
                }
                pend(page, n);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            if (!state.finding) break;
            POINT p{int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF))};
            ClientToScreen(icon, &p);
            state.finding = false;
            unmark();
            ReleaseCapture();
            ShowWindow(icon, SW_SHOWNA);
            pend(page, object_at(p));
            // the object filter applies to the object found
            if (IsDlgButtonChecked(page, 520)) {
                CheckDlgButton(page, 520, 0);
                SendMessageW(page, WM_COMMAND, 520, LPARAM(GetDlgItem(page, 520)));
            }
            return 0;
        }
        case WM_CAPTURECHANGED:
            if (state.finding) {
                state.finding = false;
                unmark();
                ShowWindow(icon, SW_SHOWNA);
            }
            break;
        default: break;
    }
    return state.icon_proc ? CallWindowProcW(state.icon_proc, icon, msg, wp, lp) : DefWindowProcW(icon, msg, wp, lp);
}

void apply(HWND page) {
    HWND list = GetDlgItem(page, EVENTS_LIST);
    for (int r = 0, n = rows_of(list); r < n; r++) {
        LVITEMW it{};
        it.mask = LVIF_PARAM;
        it.iItem = r;
        SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&it));
        int number = int(it.lParam);
        if (number < 0 || number >= 1000) continue;
        uint8_t bit = uint8_t(1u << (number % 8));
        if (checked_row(list, r)) spy.events[number / 8] |= bit;
        else spy.events[number / 8] &= uint8_t(~bit);
    }
    spy.selected_object = state.pending_object;
    spy.selected_serial = state.pending_serial;
    uint32_t flags = 0;
    for (int id : BOXES)
        if (IsDlgButtonChecked(page, id)) flags |= uint32_t(id - BOX_BASE);
    spy.object_flags = flags;
    spy_settings_save();
}

// The class dialog: a box per GUI class, checked from the types array.
intptr_t classes_proc(HWND d, unsigned msg, WPARAM wp, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            for (int c = 0; c < GUI_CLASS_COUNT; c++) CheckDlgButton(d, 4096 + c, spy.types[c] ? 1 : 0);
            return 1;
        case WM_COMMAND: {
            int id = int(wp & 0xFFFF);
            if (id == 4 || id == 5 || id == 6) {
                for (int c = 0; c < GUI_CLASS_COUNT; c++) {
                    unsigned now = IsDlgButtonChecked(d, 4096 + c);
                    CheckDlgButton(d, 4096 + c, id == 4 ? 1 : id == 5 ? 0 : !now);
                }
                return 1;
            }
            if (id == 1) {
                for (int c = 0; c < GUI_CLASS_COUNT; c++) spy.types[c] = IsDlgButtonChecked(d, 4096 + c) ? 1 : 0;
                EndDialog(d, 1);
                return 1;
            }
            if (id == 2) {
                EndDialog(d, 0);
                return 1;
            }
            return 0;
        }
        default: return 0;
    }
}

void class_dialog(HWND owner) {
    static dialog_item items[GUI_CLASS_COUNT + 6];
    int count = 0;
    constexpr int COLUMN_WIDTH = 120, ROW = 15, TOP = 20, SIDE = 10;   // tuned: the box's four columns
    int rows = (GUI_CLASS_COUNT + 3) / 4;
    int box_height = TOP + rows * ROW + 40;
    items[count++] = {u"BUTTON", u"Classes", 3, BS_GROUPBOX, 5, 5, 4 * COLUMN_WIDTH + 2 * SIDE, box_height};
    for (int c = 0; c < GUI_CLASS_COUNT; c++) {
        const char16_t* name = gui_class_name(c);
        items[count++] = {u"BUTTON", name ? name : u"", 4096 + c, BOX, 5 + SIDE + (c % 4) * COLUMN_WIDTH,
                          5 + TOP + (c / 4) * ROW, COLUMN_WIDTH - 5, ROW};
    }
    int right = 5 + 4 * COLUMN_WIDTH + 2 * SIDE, bottom = 5 + box_height;
    items[count++] = {u"BUTTON", u"&Invert", 6, PUSH, right - 5 - 60, bottom - 5 - 22, 60, 22};
    items[count++] = {u"BUTTON", u"&All", 4, PUSH, right - 5 - 125, bottom - 5 - 22, 60, 22};
    items[count++] = {u"BUTTON", u"&None", 5, PUSH, right - 5 - 190, bottom - 5 - 22, 60, 22};
    items[count++] = {u"BUTTON", u"OK", 1, BS_DEFPUSHBUTTON | WS_TABSTOP, right - 160, bottom + 10, 75, 23};
    items[count++] = {u"BUTTON", u"Cancel", 2, PUSH, right - 80, bottom + 10, 75, 23};
    dialog_template t{u"Event Viewer Classes", WS_CAPTION | WS_SYSMENU, right + 10, bottom + 45, items, count};
    DialogBoxIndirectParamW(0, &t, owner, classes_proc, 0);
}

intptr_t page_proc(HWND page, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG:
            state.pending_object = spy.selected_object;
            state.pending_serial = spy.selected_serial;
            state.finding = false;
            state.marked = 0;
            if (HWND icon = GetDlgItem(page, FINDER))
                state.icon_proc = WNDPROC(SetWindowLongPtrW(icon, GWLP_WNDPROC, intptr_t(finder_proc)));
            fill_events(page);
            for (int id : BOXES) CheckDlgButton(page, id, (spy.object_flags & uint32_t(id - BOX_BASE)) ? 1 : 0);
            update_enabling(page);
            show_pending(page);
            recount(page);
            return 1;
        case WM_NOTIFY: {
            auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (h && int(h->idFrom) == EVENTS_LIST && int(h->code) == LVN_ITEMCHANGED) recount(page);
            return 0;
        }
        case WM_COMMAND: {
            int id = int(wp & 0xFFFF);
            HWND list = GetDlgItem(page, EVENTS_LIST);
            int n = rows_of(list);
            switch (id) {
                case CHECK_ALL:
                case CLEAR_ALL:
                case INVERT_ALL:
                    for (int r = 0; r < n; r++)
                        check_row(list, r, id == CHECK_ALL ? true : id == CLEAR_ALL ? false : !checked_row(list, r));
                    recount(page);
                    return 1;
                case CHECK_CHOSEN:
                    for (int r = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LPARAM(LVNI_SELECTED))); r >= 0;
                         r = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(r), LPARAM(LVNI_SELECTED))))
                        check_row(list, r, true);
                    recount(page);
                    return 1;
                case CLASSES:
                    class_dialog(page);
                    SetFocus(GetDlgItem(page, CLASSES));
                    return 1;
                case OBJECT:
                    if (int n = spy_object_dialog(page, state.pending_object)) {
                        state.pending_object = n;
                        state.pending_serial = gui_head(n)[H_SERIAL];
                        show_pending(page);
                    }
                    // the focus comes back to the button, as from any modal dialog
                    SetFocus(GetDlgItem(page, OBJECT));
                    return 1;
                case 513: case 514: case 516: case 520: case 528: case 576: update_enabling(page); return 1;
                case 1:
                    apply(page);
                    EndDialog(page, 1);
                    return 1;
                case 2: EndDialog(page, 0); return 1;
                default: return 0;
            }
        }
        default: return 0;
    }
}

}  // namespace

void spy_options_count_text(int checked, int all, char16_t* out, size_t room) {
    char t[64];
    snprintf(t, sizeof t, "%i event(s) of %i selected", checked, all);
    size_t k = 0;
    for (; t[k] && k + 1 < room; k++) out[k] = char16_t(t[k]);
    if (room) out[k] = 0;
}

namespace {
const dialog_template OPTIONS{u"Event Viewer Options", WS_CAPTION | WS_SYSMENU, 480, 475, PAGE_ITEMS,
                              int(sizeof PAGE_ITEMS / sizeof PAGE_ITEMS[0])};
}

bool spy_options_sheet(HWND owner) { return DialogBoxIndirectParamW(0, &OPTIONS, owner, page_proc, 0) == 1; }

HWND spy_options_page(HWND owner) { return CreateDialogIndirectParamW(0, &OPTIONS, owner, page_proc, 0); }
