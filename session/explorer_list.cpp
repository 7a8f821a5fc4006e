// The object list: its container window and list view, the seven columns
// computed on request, the merge fill that keeps what stayed (and its
// selection), the sorts, the view modes and the list's commands.
#include "explorer_list.h"
#include "config_dialog.h"
#include "explorer_drag.h"
#include "print_job.h"
#include "resource_menus.h"
#include "../platform/settings/listview_columns.h"
#include "../platform/windows/window_extras.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include "apl_edit.h"
#include "explorer_drop.h"
#include "explorer_name_memo.h"
#include "explorer_ops.h"
#include "explorer_workspace.h"
#include "object_properties_sheet.h"
#include "config.h"
#include "describe.h"
#include "error.h"
#include "nameclass.h"
#include "names.h"
#include "root.h"
#include "../gui/window_classes.h"
#include "../platform/settings/registry_store.h"
#include "../platform/windows/controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/nls/nls.h"

object_list_settings object_list_state = {1, VIEW_DETAILS, SORT_NAME, 0};
uint64_t object_list_cells_computed[OBJECT_LIST_COLUMNS];

namespace {

constexpr int CONTAINER_ID = 1;
constexpr size_t NAME_UNITS = 1024;   // longest full name handled (tuned)
constexpr size_t CELL_UNITS = 260;    // a cell's text read back at most this long (tuned)
struct column_def {
    int format, width;
    const char16_t* title;
};
constexpr column_def columns[OBJECT_LIST_COLUMNS] = {
    {LVCFMT_LEFT, 120, u"Name"},        {LVCFMT_LEFT, 120, u"Location"},    {LVCFMT_LEFT, 100, u"Type"},
    {LVCFMT_LEFT, 120, u"Description"}, {LVCFMT_RIGHT, 75, u"Size"},       {LVCFMT_LEFT, 150, u"Modified on"},
    {LVCFMT_LEFT, 100, u"Modified by"},
};
constexpr int header_sort[OBJECT_LIST_COLUMNS] = {505, 510, 506, 509, 507, 508, 511};
constexpr const char16_t* mode_names[4] = {u"LargeIcons", u"SmallIcons", u"ListView", u"ReportView"};
bool settings_loaded = false;
// Raised while the list's own code changes items: their notifications are ignored.
int list_busy = 0;
struct busy_scope {
    busy_scope() { list_busy++; }
    ~busy_scope() { list_busy--; }
};

struct container_data {
    explorer_context* context;
    HWND list;
    char16_t* path;
    // whether each column shows (1) or is hidden (2), 0 until asked; forgotten
    // at each change the header reports, as widths change only through it
    uint8_t shown[OBJECT_LIST_COLUMNS];
    bool preview;   // in the preview pane: no saved column layout
};

container_data* data_of(HWND container) {
    return reinterpret_cast<container_data*>(GetWindowLongPtrW(container, GWLP_USERDATA));
}

size_t length(const char16_t* s) {
    size_t n = 0;
    while (s && s[n]) n++;
    return n;
}

int item_count(HWND list) { return int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

void item_name_into(HWND list, int i, char16_t* text) {
    text[0] = 0;
    LVITEMW v{};
    v.mask = LVIF_TEXT;
    v.iItem = i;
    v.pszText = text;
    v.cchTextMax = int(CELL_UNITS);
    SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&v));
}

std::u16string item_name(HWND list, int i) {
    char16_t text[CELL_UNITS] = {};
    LVITEMW v{};
    v.mask = LVIF_TEXT;
    v.iItem = i;
    v.pszText = text;
    v.cchTextMax = int(CELL_UNITS);
    SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&v));
    return text;
}

void set_item_image(HWND list, int i, int image) {
    LVITEMW v{};
    v.mask = LVIF_IMAGE;
    v.iItem = i;
    v.iImage = image;
    SendMessageW(list, LVM_SETITEMW, 0, LPARAM(&v));
}

int item_image(HWND list, int i) {
    LVITEMW v{};
    v.mask = LVIF_IMAGE;
    v.iItem = i;
    SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&v));
    return v.iImage;
}

// Last column first, so the item's texts grow once.
void mark_callbacks(HWND list, int i) {
    for (int sub = OBJECT_LIST_COLUMNS - 1; sub >= 1; sub--) {
        LVITEMW v{};
        v.mask = LVIF_TEXT;
        v.iItem = i;
        v.iSubItem = sub;
        v.pszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(i), LPARAM(&v));
    }
}

void insert_at(HWND list, int at, const char16_t* name, int image) {
    LVITEMW v{};
    v.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    v.iItem = at;
    v.pszText = const_cast<char16_t*>(name);
    v.iImage = image;
    int i = int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&v)));
    if (i >= 0) mark_callbacks(list, i);
}

int column_width(HWND list, int column) { return int(SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(column), 0)); }

bool column_hidden(container_data* d, int column) {
    if (!d->shown[column]) d->shown[column] = column_width(d->list, column) ? 1 : 2;
    return d->shown[column] == 2;
}

void forget_widths(container_data* d) { memset(d->shown, 0, sizeof d->shown); }

void date_text(int64_t seconds, char16_t* out, size_t size) {
    out[0] = 0;
    if (!seconds || size < 20) return;
    time_t t = time_t(seconds);
    struct tm parts;
    gmtime_r(&t, &parts);
    char text[32];
    strftime(text, sizeof text, "%d/%m/%Y %H:%M", &parts);
    size_t k = 0;
    for (; text[k] && k + 1 < size; k++) out[k] = char16_t(text[k]);
    out[k] = 0;
}

// ---- info tips ----
std::u16string locale_text(LCTYPE type) {
    char16_t buf[100] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 100);
    return buf;
}

std::u16string digits(int v, int width) {
    std::u16string s;
    do s.insert(s.begin(), char16_t(u'0' + v % 10)), v /= 10;
    while (v);
    while (int(s.size()) < width) s.insert(s.begin(), u'0');
    return s;
}

// The locale's long date of t, then its time with seconds.
std::u16string long_date_time(const struct tm& t) {
    std::u16string pattern = locale_text(LOCALE_SLONGDATE), out;
    int day = (t.tm_wday + 6) % 7;   // the day names begin on Monday
    for (size_t i = 0; i < pattern.size();) {
        char16_t c = pattern[i];
        if (c == u'\'') {
            size_t end = pattern.find(u'\'', i + 1);
            out += pattern.substr(i + 1, end == std::u16string::npos ? std::u16string::npos : end - i - 1);
            i = end == std::u16string::npos ? pattern.size() : end + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) run++;
        i += run;
        if (c == u'd') {
            out += run == 1 ? digits(t.tm_mday, 1) : run == 2 ? digits(t.tm_mday, 2)
                 : locale_text((run == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + LCTYPE(day));
        } else if (c == u'M') {
            out += run <= 2 ? digits(t.tm_mon + 1, int(run))
                            : locale_text((run == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + LCTYPE(t.tm_mon));
        } else if (c == u'y') {
            out += run <= 2 ? digits(t.tm_year % 100, 2) : digits(t.tm_year + 1900, 4);
        } else {
            out.append(run, c);
        }
    }
    bool twelve = locale_text(LOCALE_ITIME) == u"0";
    int hour = twelve ? (t.tm_hour % 12 ? t.tm_hour % 12 : 12) : t.tm_hour;
    std::u16string sep = locale_text(LOCALE_STIME);
    out += u" " + digits(hour, locale_text(LOCALE_ITLZERO) == u"1" ? 2 : 1) + sep + digits(t.tm_min, 2) + sep +
           digits(t.tm_sec, 2);
    if (twelve) out += u" " + locale_text(t.tm_hour < 12 ? LOCALE_S1159 : LOCALE_S2359);
    return out;
}

// A function's tip: its full name, then who saved it and when, cut to the buffer.
void function_info_tip(HWND list, int item, pocket* fn, char16_t* out, int size) {
    char16_t full[NAME_UNITS], who[64];
    object_list_full_name(list, item, full, NAME_UNITS);
    function_author_text(who, 64, fn);
    std::u16string tip = std::u16string(full) + u"\r\nLast saved by: " + who;
    if (int64_t at = function_fix_time(fn)) {
        time_t t = time_t(at);
        struct tm parts;
        gmtime_r(&t, &parts);
        tip += u": " + long_date_time(parts);
    }
    size_t n = std::min(tip.size(), size_t(size - 1));
    memcpy(out, tip.data(), n * sizeof(char16_t));
    out[n] = 0;
}

// ---- sort keys ----
int64_t numeric_key(pocket* node, int command) {
    if (!node) return 0;
    unsigned c = explorer_node_class(node);
    word v = sn_value(node);
    pocket* p = is_pocket_word(v) ? as_pocket(v) : nullptr;
    switch (command) {
        case SORT_CLASS: return symbol_name_class(node, 0, 0);
        case SORT_SIZE: return object_size_guarded(node);
        case SORT_TIME: return (c == NC_FUNCTION || c == NC_OPERATOR) && p ? function_fix_time(p) : 0;
        case SORT_TYPE:
            if (c == NC_VARIABLE) return p && pocket_is_array(p) ? int64_t(pocket_rank(p)) - 16 : -16;
            if (c == NC_FUNCTION || c == NC_OPERATOR) return int64_t(c) - 32;
            return 0;
        default: return 0;
    }
}

int compare_params(LPARAM a, LPARAM b, LPARAM descending) {
    if (a == b) return 0;
    return (a < b) != (descending != 0) ? -1 : 1;
}

// Sorts the items by their parameters.
void sort_by_params(HWND list, bool descending) {
    busy_scope busy;
    SendMessageW(list, LVM_SORTITEMS, WPARAM(descending), LPARAM(compare_params));
}

void set_param(HWND list, int i, int64_t key) {
    LVITEMW v{};
    v.mask = LVIF_PARAM;
    v.iItem = i;
    v.lParam = LPARAM(key);
    SendMessageW(list, LVM_SETITEMW, 0, LPARAM(&v));
}

// Each item's parameter becomes its place in the order of the text keys;
// a key that begins another ranks first.
void grade_texts(HWND list, const std::vector<std::u16string>& keys) {
    std::vector<int> order(keys.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    for (size_t k = 0; k < order.size(); k++) set_param(list, order[k], int64_t(k));
}

std::vector<std::u16string> item_names(HWND list) {
    std::vector<std::u16string> names;
    int n = item_count(list);
    names.reserve(size_t(n));
    for (int i = 0; i < n; i++) names.push_back(item_name(list, i));
    return names;
}

void write_settings() {
    settings_write_int(u"Explorer\\Globals", explorer_scope_global);
    settings_write_int(u"Explorer\\AutoArrange", object_list_state.auto_arrange);
    object_list_save_view(u"Explorer\\WSView", object_list_state.view_mode);
}

LRESULT on_notify(HWND container, container_data* d, NMHDR* h) {
    HWND list = d ? d->list : 0;
    if (list && h->hwndFrom != list) forget_widths(d);
    if (list && h->hwndFrom == list && h->code == unsigned(LVN_DELETEALLITEMS)) return 1;   // no item-by-item notices
    if (list_busy && h->code != unsigned(LVN_GETDISPINFOW)) return 0;
    if (!list || h->hwndFrom != list) {
        // header clicks come from the list's header control
        if (list && h->code == unsigned(HDN_ITEMCLICKW) && h->hwndFrom == HWND(SendMessageW(list, LVM_GETHEADER, 0, 0))) {
            int column = reinterpret_cast<NMHEADERW*>(h)->iItem;
            if (column >= 0 && column < OBJECT_LIST_COLUMNS)
                SendMessageW(container, WM_COMMAND, WPARAM(header_sort[column]), LPARAM(list));
        }
        return 0;
    }
    switch (int(h->code)) {
        case LVN_COLUMNCLICK: {
            int column = reinterpret_cast<NMLISTVIEW*>(h)->iSubItem;
            if (column >= 0 && column < OBJECT_LIST_COLUMNS)
                SendMessageW(container, WM_COMMAND, WPARAM(header_sort[column]), LPARAM(list));
            return 0;
        }
        case LVN_GETDISPINFOW: {
            auto* di = reinterpret_cast<NMLVDISPINFOW*>(h);
            int column = di->item.iSubItem;
            if (column < 0 || column >= OBJECT_LIST_COLUMNS) return 0;
            if ((di->item.mask & LVIF_TEXT) && column_hidden(d, column)) return 0;   // hidden: not computed
            char16_t name[CELL_UNITS];
            item_name_into(list, di->item.iItem, name);
            if (!explorer_scope_lock(false, explorer_scope_global)) {
                if (di->item.mask & LVIF_TEXT) {
                    const char16_t na[] = u"N/A";
                    for (int k = 0; k < 4 && k < di->item.cchTextMax; k++) di->item.pszText[k] = na[k];
                }
                return 0;
            }
            pocket* ns = explorer_memo_space(d->path ? d->path : u"#");
            pocket* node = ns ? explorer_memo_name(ns, name) : nullptr;
            if ((di->item.mask & LVIF_TEXT) && node && sn_class(node) && di->item.pszText)
                object_list_cell_text(node, d->path, column, di->item.pszText, size_t(di->item.cchTextMax));
            if (di->item.mask & LVIF_IMAGE) di->item.iImage = name_class_icon(node);
            explorer_scope_lock(true, explorer_scope_global);
            return 0;
        }
        case LVN_GETINFOTIPW: {
            auto* g = reinterpret_cast<NMLVGETINFOTIPW*>(h);
            if (!g->pszText || g->cchTextMax <= 0 || g->iItem < 0) return 0;
            char16_t name[CELL_UNITS];
            item_name_into(list, g->iItem, name);
            if (!explorer_scope_lock(false, explorer_scope_global)) return 0;
            pocket* ns = explorer_memo_space(d->path ? d->path : u"#");
            pocket* node = ns ? explorer_memo_name(ns, name) : nullptr;
            word v = node ? sn_value(node) : 0;
            if (node && sn_class(node) == NC_FUNCTION && is_pocket_word(v))
                function_info_tip(list, g->iItem, as_pocket(v), g->pszText, g->cchTextMax);
            explorer_scope_lock(true, explorer_scope_global);
            return 0;
        }
        case LVN_ENDLABELEDITW: {
            auto* di = reinterpret_cast<NMLVDISPINFOW*>(h);
            if (di->item.pszText) explorer_rename_item(list, di->item.iItem, di->item.pszText);
            return 0;
        }
        case LVN_BEGINLABELEDITW:
            if (!explorer_check_idle(u"rename item", list)) return 1;
            // the label editor is made once this is answered
            PostMessageW(container, LABEL_EDIT_STARTS, WPARAM(list), LPARAM(LVN_BEGINLABELEDITW));
            return 0;
        case LVN_KEYDOWN: {
            int vk = reinterpret_cast<NMLVKEYDOWN*>(h)->wVKey;
            bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
            if (ctrl)
                if (int c = explorer_key_command(vk, true, false); c && (vk == 'A' || vk == 'C' || vk == 'G'))
                    SendMessageW(container, WM_COMMAND, WPARAM(c), 0);
            if (int c = explorer_key_command(vk, false, alt)) SendMessageW(container, WM_COMMAND, WPARAM(c), 0);
            return 0;
        }
        case LVN_BEGINDRAG: case LVN_BEGINRDRAG:
            explorer_drag_selection(list, reinterpret_cast<NMLISTVIEW*>(h)->iItem, h->code == unsigned(LVN_BEGINRDRAG),
                                    explorer_scope_global);
            return 0;
        case LVN_ITEMACTIVATE: {
            bool alt = (reinterpret_cast<NMITEMACTIVATE*>(h)->uKeyFlags & 0x1) || GetKeyState(VK_MENU) < 0;
            SendMessageW(container, WM_COMMAND, WPARAM(alt ? 21 : 1), 0);
            return 0;
        }
        case LVN_ITEMCHANGED:
            if (d->context && (d->context->mode & 1)) object_list_update_status(d->context, -1, list);
            return 0;
        default: return 0;
    }
}

void select_by_mask(HWND list, uint32_t mask) {
    busy_scope busy;
    int n = item_count(list);
    char16_t full[NAME_UNITS];
    for (int i = 0; i < n; i++) {
        object_list_full_name(list, i, full, NAME_UNITS);
        pocket* node = explorer_node_at(full);
        bool on = node && (mask & (1u << explorer_node_class(node)));
        LVITEMW v{};
        v.state = on ? LVIS_SELECTED : 0;
        v.stateMask = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, WPARAM(i), LPARAM(&v));
    }
}

LRESULT on_command(HWND container, container_data* d, WPARAM wp, LPARAM lp) {
    if (wp >> 16) return 0;
    int command = int(wp & 0xFFFF);
    HWND list = d ? d->list : 0;
    if (!list) return 0;
    explorer_context* c = d->context;
    if (command >= 800 && command <= 810) {
        int column = command - 800;
        SendMessageW(list, LVM_SETCOLUMNWIDTH, WPARAM(column), column_width(list, column) ? 0 : 120);
        forget_widths(d);
        return 1;
    }
    switch (command) {
        case 10: case 30:
            if (explorer_refresh_hook) explorer_refresh_hook(true);
            return 1;
        case 12:
            if (explorer_check_idle(u"delete", list)) explorer_delete_selection(list, explorer_scope_global);
            return 1;
        case 13: case 14:
            if (explorer_check_idle(command == 13 ? u"move" : u"copy", list))
                explorer_copy_selection(list, command == 13, explorer_scope_global);
            return 1;
        case 18:
            if (explorer_check_idle(u"rename item", list)) {
                int i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
                if (i >= 0) SendMessageW(list, LVM_EDITLABELW, WPARAM(i), 0);
            }
            return 1;
        case 19:
            object_list_state.auto_arrange = !object_list_state.auto_arrange;
            if (object_list_state.auto_arrange) SendMessageW(list, LVM_ARRANGE, LVA_DEFAULT, 0);
            return 1;
        case 9: SendMessageW(list, LVM_ARRANGE, 5 /* align top */, 0); return 1;
        case 23:
            if (explorer_check_idle(u"create new space", list)) explorer_new_namespace(list);
            return 1;
        case 1: case 11:
            if (explorer_check_idle(u"edit", list)) explorer_edit_selection(list);
            return 1;
        case 25: explorer_go_to_session_space(list); return 1;
        case 26: explorer_go_to(list); return 1;
        case 33:
            if (explorer_check_idle(u"set session space", list)) explorer_set_session_space(list);
            return 1;
        case 36:
            if (explorer_check_idle(u"print", list)) explorer_print_selection(list, explorer_scope_global);
            return 1;
        case 37: configuration_dialog(13, GetAncestor(list, GA_ROOT), false); return 1;
        case 21: {
            // the sheet of the first name chosen
            int i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
            if (i < 0) return 1;
            char16_t full[NAME_UNITS];
            object_list_full_name(list, i, full, NAME_UNITS);
            show_object_properties(container, full, -1);
            return 1;
        }
        case 31: case 38: case 39: case 32: case 40: {
            if (command == 32) {
                busy_scope busy;
                for (int i = 0, n = item_count(list); i < n; i++) {
                    LVITEMW v{};
                    v.state = (SendMessageW(list, LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED) & LVIS_SELECTED) ? 0 : LVIS_SELECTED;
                    v.stateMask = LVIS_SELECTED;
                    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(i), LPARAM(&v));
                }
            } else {
                select_by_mask(list, command == 31 ? MASK_ALL : command == 38 ? MASK_FNS_OPS : command == 39 ? MASK_VARS : 0);
            }
            SetFocus(list);
            if (c) object_list_update_status(c, -1, list);
            return 1;
        }
        case 512: case 513:
            explorer_scope_global = command == 512;
            if (explorer_refresh_hook) explorer_refresh_hook(true);
            return 1;
        default: break;
    }
    if (command >= VIEW_LARGE && command <= VIEW_DETAILS) {
        object_list_set_view(list, command);
        if (c && c->notify) SendMessageW(c->notify, 1026 /* check button */, WPARAM(command), 1);
        return 1;
    }
    if (command >= SORT_NAME && command <= SORT_AUTHOR) {
        if (!explorer_check_idle(u"sort", list)) return 1;
        if (c && c->notify) SendMessageW(c->notify, 1026, WPARAM(object_list_state.sort_command), 0);
        object_list_apply_sort(list, command, HWND(lp) == list);
        if (c && c->notify) SendMessageW(c->notify, 1026, WPARAM(command), 1);
        return 1;
    }
    return 0;
}

LRESULT CALLBACK_container(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    container_data* d = data_of(w);
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            auto* nd = static_cast<container_data*>(calloc(1, sizeof(container_data)));
            nd->context = static_cast<explorer_context*>(cs->lpCreateParams);
            SetWindowLongPtrW(w, GWLP_USERDATA, intptr_t(nd));
            nd->list = CreateWindowExW(WS_EX_CLIENTEDGE, u"SysListView32", u"",
                                       WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_EDITLABELS | LVS_SHAREIMAGELISTS |
                                           LVS_SHOWSELALWAYS | LVS_REPORT,
                                       0, 0, 0, 0, w, OBJECT_LIST_ID, program_instance(), nullptr);
            SendMessageW(nd->list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT);
            bool preview = nd->context && (nd->context->options & EXPLORER_OPT_PREVIEW);
            nd->preview = preview;
            object_list_insert_columns(nd->list, preview);
            if (!preview) listview_load_columns(nd->list, u"Explorer\\WSView");
            object_list_set_view(nd->list, object_list_state.view_mode);
            return 0;
        }
        case WM_SIZE:
            if (d && d->list) MoveWindow(d->list, 0, 0, int(lp & 0xFFFF), int((lp >> 16) & 0xFFFF), 1);
            return 0;
        case WM_SETFOCUS:
            if (d && d->list) {
                SetFocus(d->list);
                if (SendMessageW(d->list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED) < 0 && item_count(d->list)) {
                    LVITEMW v{};
                    v.state = v.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
                    SendMessageW(d->list, LVM_SETITEMSTATE, 0, LPARAM(&v));
                }
            }
            return 0;
        case WM_NOTIFY: return on_notify(w, d, reinterpret_cast<NMHDR*>(lp));
        case WM_COMMAND: return on_command(w, d, wp, lp);
        case WM_CONTEXTMENU: {
            POINT p{int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF))};
            // from the keyboard: by the first selected item's label
            int i = d && d->list ? int(SendMessageW(d->list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)) : -1;
            if (lp == -1) {
                GetCursorPos(&p);
                RECT r{2 /* the label */, 0, 0, 0};
                if (i >= 0 && SendMessageW(d->list, LVM_GETITEMRECT, WPARAM(i), LPARAM(&r))) {
                    p = POINT{r.left + 10, r.top + 10};
                    ClientToScreen(d->list, &p);
                }
            }
            show_popup_menu(w, u"WSViewPopup", p.x, p.y);
            return 0;
        }
        case 1324: {   // an item's full name
            if (d && d->list) object_list_full_name(d->list, int(wp), reinterpret_cast<char16_t*>(lp), NAME_UNITS);
            return 1;
        }
        case 1325: return LRESULT(d ? d->path : nullptr);
        case LABEL_EDIT_STARTS: subclass_label_editor(HWND(wp), lp); return 0;
        case EXPLORER_DROP_ASK: return 1;
        case EXPLORER_DROP: return explorer_list_drop(w, HWND(wp), HGLOBAL(lp));
        case WM_DESTROY:
            write_settings();
            // the context may be gone by now: the flag was kept at creation
            if (d && d->list && !d->preview) listview_save_columns(d->list, u"Explorer\\WSView");
            return 0;
        case WM_NCDESTROY:
            if (d) {
                free(d->path);
                free(d);
                SetWindowLongPtrW(w, GWLP_USERDATA, 0);
            }
            return 0;
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

const char16_t* container_class() {
    static char16_t name[96];
    if (!name[0]) {
        const char16_t* n = instance_class_name(u"TavrelWsViewContainer");
        size_t k = 0;
        for (; n[k] && k + 1 < 96; k++) name[k] = n[k];
        name[k] = 0;
    }
    WNDCLASSW info;
    if (!GetClassInfoW(program_instance(), name, &info)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = CALLBACK_container;
        wc.hInstance = program_instance();
        wc.lpszClassName = name;
        register_listed_class(&wc);
        object_list_settings_load();
    }
    return name;
}

}  // namespace

void object_list_insert_columns(HWND list, bool preview) {
    for (int k = 0; k < OBJECT_LIST_COLUMNS; k++) {
        LVCOLUMNW col{};
        col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        col.fmt = columns[k].format;
        col.cx = preview && (k == 1 || k == 2) ? 0 : columns[k].width;
        col.pszText = const_cast<char16_t*>(columns[k].title);
        col.iSubItem = k;
        SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(k), LPARAM(&col));
    }
}

void object_list_settings_reset() {
    object_list_state = {1, VIEW_DETAILS, SORT_NAME, 0};
    explorer_scope_global = 1;
    settings_loaded = false;
}

void object_list_settings_load() {
    if (settings_loaded) return;
    settings_loaded = true;
    auto number = [](const char16_t* name, int* out) {
        const char16_t* v = config_value(name);
        if (!v || !*v) return;
        int n = 0;
        for (; *v >= u'0' && *v <= u'9'; v++) n = n * 10 + (*v - u'0');
        *out = n;
    };
    number(u"Explorer\\Globals", &explorer_scope_global);
    number(u"Explorer\\AutoArrange", &object_list_state.auto_arrange);
    object_list_state.view_mode = object_list_saved_view(u"Explorer\\WSView", object_list_state.view_mode);
}

int object_list_saved_view(const char16_t* name, int otherwise) {
    std::u16string key = std::u16string(name) + u"\\ListMode";
    const char16_t* v = config_value(key.c_str());
    for (int m = 0; v && m < 4; m++) {
        const char16_t* a = v;
        const char16_t* b = mode_names[m];
        while (*a && *b && (*a | 0x20) == (*b | 0x20)) a++, b++;
        if (!*a && !*b) return VIEW_LARGE + m;
    }
    return otherwise;
}

void object_list_save_view(const char16_t* name, int mode) {
    if (mode < VIEW_LARGE || mode > VIEW_DETAILS) return;
    std::u16string key = std::u16string(name) + u"\\ListMode";
    settings_write_string(key.c_str(), mode_names[mode - VIEW_LARGE]);
}

HWND object_list_create(explorer_context* c) {
    if (!c || !c->container) return 0;
    HWND existing = GetDlgItem(c->container, CONTAINER_ID);
    if (existing) return data_of(existing) ? data_of(existing)->list : 0;
    HWND w = CreateWindowExW(0, container_class(), u"", WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP, 0, 0, 0, 0,
                             c->container, CONTAINER_ID, program_instance(), c);
    if (!w) return 0;
    RECT r;
    GetClientRect(c->container, &r);
    MoveWindow(w, 0, 0, r.right - r.left, r.bottom - r.top, 1);
    ShowWindow(w, SW_SHOWNA);
    return data_of(w)->list;
}

HWND object_list_container(explorer_context* c) {
    HWND w = c && c->container ? GetDlgItem(c->container, CONTAINER_ID) : 0;
    return w && data_of(w) ? w : 0;
}

HWND object_list_of(explorer_context* c) {
    HWND w = object_list_container(c);
    return w ? data_of(w)->list : 0;
}

void object_list_destroy(explorer_context* c) {
    HWND w = object_list_container(c);
    if (!w) return;
    bool had_focus = IsChild(w, GetFocus()) || GetFocus() == w;
    DestroyWindow(w);
    if (had_focus && c->container) SetFocus(c->container);
}

// A list of another host (the Find Objects results) asks it for names.
static bool hosted_elsewhere(HWND list) {
    char16_t cls[96] = {};
    GetClassNameW(GetParent(list), cls, 96);
    return std::u16string(cls) != container_class();
}

const char16_t* object_list_path(HWND list) {
    container_data* d = hosted_elsewhere(list) ? nullptr : data_of(GetParent(list));
    return d && d->path ? d->path : u"#";
}

void object_list_full_name(HWND list, int item, char16_t* out, size_t size) {
    if (size && hosted_elsewhere(list)) {
        char16_t full[NAME_UNITS] = {};
        SendMessageW(GetParent(list), 1324, WPARAM(item), LPARAM(full));
        size_t n = 0;
        for (; full[n] && n + 1 < size; n++) out[n] = full[n];
        out[n] = 0;
        return;
    }
    std::u16string name = item_name(list, item);
    const char16_t* path = object_list_path(list);
    size_t n = 0;
    for (const char16_t* s = path; *s && n + 1 < size; s++) out[n++] = *s;
    if (n + 1 < size) out[n++] = u'.';
    for (char16_t ch : name)
        if (n + 1 < size) out[n++] = ch;
    out[n] = 0;
}

void object_list_apply_view(HWND list, int mode) {
    if (mode < VIEW_LARGE || mode > VIEW_DETAILS) return;
    static constexpr uint32_t styles[4] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    uint32_t style = uint32_t(GetWindowLongPtrW(list, GWL_STYLE));
    SetWindowLongPtrW(list, GWL_STYLE, intptr_t((style & ~LVS_TYPEMASK) | styles[mode - VIEW_LARGE]));
}

void object_list_set_view(HWND list, int mode) {
    if (mode < VIEW_LARGE || mode > VIEW_DETAILS) return;
    object_list_state.view_mode = mode;
    object_list_apply_view(list, mode);
    if (mode == VIEW_DETAILS)
        for (int i = item_count(list); i-- > 0;) mark_callbacks(list, i);
}

void object_list_cell_text(pocket* node, const char16_t* path, int column, char16_t* out, size_t size) {
    if (!size) return;
    out[0] = 0;
    if (column < 0 || column >= OBJECT_LIST_COLUMNS) return;
    object_list_cells_computed[column]++;
    word v = sn_value(node);
    pocket* p = is_pocket_word(v) ? as_pocket(v) : nullptr;
    unsigned c = explorer_node_class(node);
    auto put = [&](const char16_t* s) {
        size_t k = 0;
        for (; s && s[k] && k + 1 < size; k++) out[k] = s[k];
        out[k] = 0;
    };
    switch (column) {
        case 0: put(sn_name(node)); break;
        case 1: put(path); break;
        case 2: put(name_class_text(node)); break;
        case 3: describe_value_type(node, out, size); break;
        case 4: format_byte_size(object_size_guarded(node), out, size, false); break;
        case 5:
            if ((c == NC_FUNCTION || c == NC_OPERATOR) && p) date_text(function_fix_time(p), out, size);
            break;
        case 6:
            if ((c == NC_FUNCTION || c == NC_OPERATOR) && p) function_author_text(out, size, p);
            break;
    }
}

int64_t object_list_fill(HWND list, const char16_t* path, uint32_t mask, int mode) {
    container_data* d = data_of(GetParent(list));
    if (!d) return -3;
    forget_widths(d);
    SendMessageW(list, WM_SETREDRAW, 0, 0);
    size_t n = length(path);
    auto* copy = static_cast<char16_t*>(malloc((n + 1) * sizeof(char16_t)));
    memcpy(copy, path, (n + 1) * sizeof(char16_t));
    free(d->path);
    d->path = copy;
    bool by_name = object_list_state.sort_command == SORT_NAME && !object_list_state.descending;
    if (!by_name) {
        grade_texts(list, item_names(list));
        sort_by_params(list, false);
    }
    int64_t used = (mode & 1) ? 0 : -3;
    bool changed = false;
    int j = 0, count = item_count(list);
    busy_scope busy;   // the heap is read directly: no notification may run APL meanwhile
    explorer_scope_lock(false, explorer_scope_global);
    pocket* ns = explorer_memo_space(path);
    explorer_memo_index(ns);   // the cells and sorts that follow look their names up here
    std::u16string name;
    for (pocket* node = explorer_next_name(ns, nullptr); node; node = explorer_next_name(ns, node)) {
        unsigned c = explorer_node_class(node);
        if (!(mask & (1u << c))) continue;
        if (used >= 0) {
            int64_t size = object_size_guarded(node);
            used = size < 0 ? -2 : used + size;
        }
        name = sn_name(node);
        int image = name_class_icon(node);
        bool placed = false;
        // merged in name order: items before the name are gone, an equal one stays
        while (j < count) {
            std::u16string have = item_name(list, j);
            if (have < name) {
                SendMessageW(list, LVM_DELETEITEM, WPARAM(j), 0);
                count--;
                changed = true;
                continue;
            }
            if (have == name) {
                if (item_image(list, j) != image) set_item_image(list, j, image);
                j++;
                placed = true;
            }
            break;
        }
        if (!placed) {
            insert_at(list, j++, name.c_str(), image);
            count++;
            changed = true;
        }
    }
    explorer_scope_lock(true, explorer_scope_global);
    while (count > j) {
        SendMessageW(list, LVM_DELETEITEM, WPARAM(j), 0);
        count--;
        changed = true;
    }
    if (!by_name) {
        object_list_sort(list, object_list_state.sort_command, explorer_scope_global);
    }
    SendMessageW(list, WM_SETREDRAW, 1, 0);
    if (changed) InvalidateRect(list, nullptr, 1);
    return used;
}

uint32_t object_list_sort(HWND list, int command, int scope) {
    bool text_keys = command == SORT_NAME || command == SORT_LOCATION || command == SORT_AUTHOR;
    std::vector<std::u16string> names = text_keys ? item_names(list) : std::vector<std::u16string>();
    bool descending = object_list_state.descending && command == object_list_state.sort_command;
    explorer_scope_lock(false, scope);
    // nothing allocates while the keys are read: the namespace stays put
    pocket* ns = explorer_memo_space(object_list_path(list));
    if (!text_keys || command == SORT_AUTHOR) explorer_memo_index(ns);
    if (text_keys) {
        std::vector<std::u16string> keys(names.size());
        for (size_t i = 0; i < names.size(); i++) {
            if (command == SORT_NAME) {
                keys[i] = names[i];
            } else if (command == SORT_LOCATION) {
                keys[i] = object_list_path(list);
            } else {
                char16_t author[64] = {};
                pocket* node = ns ? explorer_memo_name(ns, names[i].c_str()) : nullptr;
                word v = node ? sn_value(node) : 0;
                if (is_pocket_word(v)) function_author_text(author, 64, as_pocket(v));
                keys[i] = author;
            }
        }
        explorer_scope_lock(true, scope);
        grade_texts(list, keys);
    } else {
        std::vector<int64_t> keys(size_t(item_count(list)));
        char16_t name[CELL_UNITS];
        for (size_t i = 0; i < keys.size(); i++) {
            item_name_into(list, int(i), name);
            keys[i] = numeric_key(ns ? explorer_memo_name(ns, name) : nullptr, command);
        }
        explorer_scope_lock(true, scope);
        for (size_t i = 0; i < keys.size(); i++) set_param(list, int(i), keys[i]);
    }
    sort_by_params(list, descending);
    return 0;
}

void object_list_apply_sort(HWND list, int command, bool from_header) {
    if (from_header && command == object_list_state.sort_command) object_list_state.descending ^= 1;
    else object_list_state.descending = 0;
    object_list_state.sort_command = command;
    object_list_sort(list, command, explorer_scope_global);
}

char16_t* object_list_selected_names(HWND list) {
    std::u16string all;
    char16_t full[NAME_UNITS];
    for (int i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); i >= 0;
         i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED))) {
        object_list_full_name(list, i, full, NAME_UNITS);
        all += full;
        all += char16_t(0);
    }
    if (all.empty()) return nullptr;
    all += char16_t(0);
    auto* out = static_cast<char16_t*>(malloc(all.size() * sizeof(char16_t)));
    memcpy(out, all.data(), all.size() * sizeof(char16_t));
    return out;
}

int64_t object_list_selected_size(HWND list, int scope) {
    int64_t total = 0;
    char16_t full[NAME_UNITS];
    explorer_scope_lock(false, scope);
    for (int i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); i >= 0;
         i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED))) {
        object_list_full_name(list, i, full, NAME_UNITS);
        if (pocket* node = explorer_node_at(full)) {
            int64_t s = object_size_guarded(node);
            if (s < 0) {
                total = -1;
                break;
            }
            total += s;
        }
    }
    explorer_scope_lock(true, scope);
    return total;
}

void object_list_update_status(explorer_context* c, int64_t bytes_used, HWND list) {
    if (!c) return;
    if (c->mode & 1) {
        c->bytes_used = int32_t(bytes_used);
        c->bytes_selected = int32_t(object_list_selected_size(list, explorer_scope_global));
    }
    c->object_count = item_count(list);
    if (c->status) c->status(c);
}

int object_list_menu_init(HMENU menu, explorer_context* c) {
    if (!menu) return 1;
    bool busy = interpreter_is_running() || printing_active();
    bool selection = c && c->bytes_selected != 0;
    // the print commands wait while the Configuration dialog is up
    bool sheet = configuration_dialog_open();
    for (int id : {19, 9, 38, 39, 40, 31, 32}) EnableMenuItem(menu, unsigned(id), MF_BYCOMMAND | MF_ENABLED);
    for (int id : {12, 11, 21, 13, 14, 18})
        EnableMenuItem(menu, unsigned(id), MF_BYCOMMAND | (selection && !busy ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, 36, MF_BYCOMMAND | (selection && !busy && !sheet ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, 37, MF_BYCOMMAND | (busy || sheet ? MF_GRAYED : MF_ENABLED));
    for (int id = 501; id <= 513; id++) EnableMenuItem(menu, unsigned(id), MF_BYCOMMAND | MF_ENABLED);
    for (int id : {26, 25, 33}) EnableMenuItem(menu, unsigned(id), MF_BYCOMMAND | MF_ENABLED);
    CheckMenuRadioItem(menu, 512, 513, explorer_scope_global ? 512 : 513, MF_BYCOMMAND);
    CheckMenuRadioItem(menu, 505, 509, unsigned(object_list_state.sort_command), MF_BYCOMMAND);
    CheckMenuRadioItem(menu, 501, 504, unsigned(object_list_state.view_mode), MF_BYCOMMAND);
    CheckMenuItem(menu, 19, MF_BYCOMMAND | (object_list_state.auto_arrange ? MF_CHECKED : MF_UNCHECKED));
    return 1;
}

void format_byte_size(int64_t size, char16_t* out, size_t length_units, bool with_bytes) {
    if (!length_units) return;
    char text[96];
    if (size >= 0 && size <= 1024 && !with_bytes) {
        // whole bytes: the digits alone, as "%-9.4g" writes them
        char digits[8];
        int n = 0;
        int64_t v = size;
        do digits[n++] = char('0' + v % 10); while ((v /= 10) && n < 8);
        size_t k = 0;
        while (n && k + 2 < length_units) out[k++] = char16_t(digits[--n]);
        if (k + 1 < length_units) out[k++] = u'b';
        out[k] = 0;
        return;
    }
    if (size == -1) {
        snprintf(text, sizeof text, "N/A");
    } else {
        static const char* const units[] = {"b", "Kb", "Mb", "Gb", "Tb", "Pb", "Eb", "Zb", "Yb"};
        double v = double(size);
        int u = 0;
        while (v > 1024 && u < 8) {
            v /= 1024;
            u++;
        }
        char number[48];
        snprintf(number, sizeof number, "%-9.4g", v);
        for (char* s = number; *s; s++)
            if (*s == ' ') *s = 0;
        if (with_bytes)
            snprintf(text, sizeof text, "%s%s (%lld bytes)", number, units[u], static_cast<long long>(size));
        else
            snprintf(text, sizeof text, "%s%s", number, units[u]);
    }
    size_t k = 0;
    for (; text[k] && k + 1 < length_units; k++) out[k] = char16_t(text[k]);
    out[k] = 0;
}
