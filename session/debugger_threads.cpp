// The Threads window: a report list of the interpreter's threads in thread
// order with their location, state, flags and requested tokens.
#include <cstring>
#include "../gui/dialog_subclass.h"
#include "debugger_windows.h"
#include "debugger_threads_menu.h"
#include "session_frame.h"
#include "sitext.h"
#include "thread.h"
#include "threaddebug.h"
#include "../gui/window_classes.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/settings/listview_columns.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/menu.h"
#include "../platform/windows/window_extras.h"

// Keeps a report row for each interpreter thread, with the thread number in the row's lParam, so
// rows are found and ordered by number and not by their text. The window procedure publishes
// threads_window while it handles WM_CREATE, which is why threads_create can refresh straight
// after. A refresh adds or updates rows in place and then deletes those of ended threads, so the
// selection survives. List notifications come back as posted WM_COMMAND messages, which go with
// the selected thread to threads_command, and that refreshes the list again.
HWND threads_window = 0;

namespace debugger_sistack_detail {
HWND create(const char16_t* base, const char16_t* title, dock_create_request* p);
}  // namespace debugger_sistack_detail

namespace {

constexpr int LIST_ID = 1001;
struct column {
    const char16_t* title;
    int width;
};
// A column's position here is its subitem index: fill_row writes the location to subitem 1 and the
// requested tokens to subitem 4, so reordering the entries means changing both. Dragging a header
// alters only the display order, not these indexes.
constexpr column COLUMNS[] = {{u"Tid", 75}, {u"Location", 150}, {u"State", 75}, {u"Flags", 75}, {u"Treq", 75}};

// Where the list's column order and widths are kept.
constexpr const char16_t* COLUMNS_NAME = u"Threads";

// Set while the refresh chooses a row itself: no selection command follows.
bool choosing_row = false;

HWND list_of(HWND w) { return w ? GetDlgItem(w, LIST_ID) : 0; }

// Narrows UTF-32 to UTF-16 one unit per character, so anything from 0x10000 up, such as U+1F600,
// becomes a question mark instead of a surrogate pair. A null source gives an empty string, and
// room must be at least 1 because the terminator is written regardless.
void widen(const char32_t* from, char16_t* to, size_t room) {
    size_t i = 0;
    for (; from && from[i] && i + 1 < room; i++) to[i] = from[i] < 0x10000 ? char16_t(from[i]) : u'?';
    to[i] = 0;
}

// The first line of the thread's state indicator in the thread list's form.
void location_of(uint32_t number, char16_t* out, size_t room) {
    if (thread_location_text(number, out, room)) return;
    const char16_t* t = u"(no stack)";
    size_t i = 0;
    for (; t[i] && i + 1 < room; i++) out[i] = t[i];
    out[i] = 0;
}

int row_of(HWND list, uint32_t number) {
    int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; i++) {
        LVITEMW it{};
        it.mask = LVIF_PARAM;
        it.iItem = i;
        SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&it));
        if (uint32_t(it.lParam) == number) return i;
    }
    return -1;
}

// Before the first row of a higher thread number.
int row_position(HWND list, uint32_t number) {
    int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; i++) {
        LVITEMW it{};
        it.mask = LVIF_PARAM;
        it.iItem = i;
        SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&it));
        // With rows for threads 1, 3 and 5, thread 4 stops at index 2 and pushes 5 down; thread 6
        // finds nothing higher and is appended at 3.
        if (uint32_t(it.lParam) > number) return i;
    }
    return n;
}

void set_cell(HWND list, int row, int sub, const char16_t* text) {
    char16_t now[600] = {};
    LVITEMW get{};
    get.iSubItem = sub;
    get.pszText = now;
    get.cchTextMax = 600;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&get));
    // The count takes in the terminator, so a cell holding "123" differs from the new text "12" at
    // the third unit. Leaving equal cells alone spares the list needless repainting on a refresh.
    if (std::char_traits<char16_t>::compare(now, text, std::char_traits<char16_t>::length(text) + 1) == 0) return;
    LVITEMW set{};
    set.iSubItem = sub;
    set.pszText = const_cast<char16_t*>(text);
    SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), LPARAM(&set));
}

void fill_row(HWND list, uint32_t number) {
    int row = row_of(list, number);
    if (row < 0) {
        LVITEMW it{};
        it.mask = LVIF_PARAM | LVIF_TEXT;
        it.iItem = row_position(list, number);
        it.pszText = const_cast<char16_t*>(u"");
        it.lParam = LPARAM(number);
        row = int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it)));
        // The insert answers -1 on failure, and then there is no row to set cells in.
        if (row < 0) return;
    }
    char32_t wide[40];
    char16_t text[TEXT_WALK_UNITS];
    thread_describe(number, wide, 33);
    widen(wide, text, 40);
    set_cell(list, row, 0, text);
    location_of(number, text, TEXT_WALK_UNITS);
    set_cell(list, row, 1, text);
    widen(thread_state_text(number), text, 80);
    set_cell(list, row, 2, text);
    widen(thread_status_text(number), text, 80);
    set_cell(list, row, 3, text);
    thread_treq_text(number, text, TEXT_WALK_UNITS);
    set_cell(list, row, 4, text);
}

LRESULT threads_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            threads_window = w;
            HWND list = CreateWindowExW(0, u"SysListView32", u"",
                                        WS_CHILD | WS_VISIBLE | LVS_REPORT | 0x8 /* show selection always */ |
                                            0x4 /* single selection */,
                                        0, 0, 0, 0, w, uintptr_t(LIST_ID), 0, nullptr);
            for (int i = 0; list && i < 5; i++) {
                LVCOLUMNW c{};
                c.mask = LVCF_WIDTH | LVCF_TEXT;
                c.cx = COLUMNS[i].width;
                c.pszText = const_cast<char16_t*>(COLUMNS[i].title);
                SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), LPARAM(&c));
            }
            if (list) {
                SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                             LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_TWOCLICKACTIVATE |
                                 LVS_EX_UNDERLINEHOT);
                listview_load_columns(list, COLUMNS_NAME);
            }
            return 0;
        }
        case WM_SIZE: {
            RECT c;
            GetClientRect(w, &c);
            if (HWND l = list_of(w)) MoveWindow(l, 0, 0, c.right, c.bottom, 1);
            return 0;
        }
        case WM_NOTIFY: {
            auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!h || h->hwndFrom != list_of(w)) return 0;
            if (h->code == unsigned(LVN_ITEMCHANGED)) {
                auto* v = reinterpret_cast<const NMLISTVIEW*>(lp);
                // Only a flip of the selected bit counts; focus changes and the text changes made
                // by set_cell pass by, so the refresh that follows a selection does not queue
                // another. Moving the selection between rows flips the bit on both, so two
                // commands can be queued.
                if (!choosing_row && (v->uChanged & LVIF_STATE) && ((v->uNewState ^ v->uOldState) & LVIS_SELECTED))
                    PostMessageW(w, WM_COMMAND, THREADS_CMD_SELECTED, 0);
            } else if (h->code == unsigned(NM_DBLCLK)) {
                PostMessageW(w, WM_COMMAND, THREADS_CMD_SWITCH, 0);
            }
            return 0;
        }
        case WM_CONTEXTMENU: {
            HMENU m = threads_popup_menu();
            if (!m) return 0;
            // Screen coordinates are signed: on a monitor left of the primary one, 0xFFF6 has to
            // read as -10, not 65526.
            POINT at{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            if (lp == -1) GetCursorPos(&at);
            TrackPopupMenu(m, TPM_RIGHTBUTTON, at.x, at.y, 0, w, nullptr);
            DestroyMenu(m);
            return 1;   // taken: the docker's pop-up stays shut
        }
        case WM_COMMAND: {
            // The thread is looked up when the command arrives, not when it was queued, so it is
            // the row selected at that moment.
            int64_t chosen = threads_selected_thread();
            if (threads_command(unsigned(wp & 0xFFFF), chosen < 0 ? 0 : uint32_t(chosen))) return 0;
            return DefWindowProcW(w, msg, wp, lp);
        }
        case DKM_REPLACEMENT:
            // re-created for docking or floating: the new list starts from what is saved
            listview_save_columns(list_of(w), COLUMNS_NAME);
            return DefWindowProcW(w, msg, wp, lp);
        case WM_DESTROY:
            // The parent gets WM_DESTROY before its children are destroyed, so the list can still
            // be read.
            listview_save_columns(list_of(w), COLUMNS_NAME);
            // A replacement window may already have published itself here; the old one must not
            // clear its handle.
            if (threads_window == w) threads_window = 0;
            return 0;
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

intptr_t threads_class_proc(HWND w, unsigned msg, uintptr_t wp, intptr_t lp) { return threads_proc(w, msg, wp, lp); }

}  // namespace

HWND threads_list() { return list_of(threads_window); }

HWND threads_create(uint32_t, dock_create_request* p) {
    HWND w = debugger_sistack_detail::create(u"TavrelThreads", u"Threads", p);
    if (w) dialog_subclass_tool(w, u"Threads");
    if (w) threads_refresh();
    return w;
}

void threads_refresh() {
    HWND list = threads_list();
    if (!list) return;
    int n = thread_count();
    for (int i = 0; i < n; i++) fill_row(list, thread_number_at(i));
    // rows of threads that ended go
    for (int r = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); r-- > 0;) {
        LVITEMW it{};
        it.mask = LVIF_PARAM;
        it.iItem = r;
        SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&it));
        // Walking from the last row up keeps the unvisited indexes valid: going down, deleting row
        // 1 would move row 2 into its place and skip it.
        if (!thread_number_live(uint32_t(it.lParam))) SendMessageW(list, LVM_DELETEITEM, WPARAM(r), 0);
    }
}

void threads_select_thread(uint32_t thread) {
    HWND list = threads_list();
    int row = list ? row_of(list, thread) : -1;
    if (row < 0) return;
    LVITEMW it{};
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    it.state = LVIS_SELECTED | LVIS_FOCUSED;
    // The list sends LVN_ITEMCHANGED from inside the SendMessageW call, so threads_proc sees the
    // flag while it is still set and posts no selection command.
    choosing_row = true;
    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&it));
    SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(row), 0);
    choosing_row = false;
}

void threads_show() {
    if (!threads_window) docker_show(0, DOCK_KEY_THREADS, nullptr);
    // Tested again because docker_show may not have produced a window.
    if (threads_window) SetFocus(threads_window);
}

void threads_window_install() { set_session_class_proc(u"TavrelThreads", threads_class_proc); }
