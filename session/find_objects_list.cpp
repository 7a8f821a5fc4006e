// The results list of Find Objects: a list view with the object list's seven
// columns, one item per full name (location in column 1), its texts read
// through the full name, and the revalidation that drops erased names.
#include "find_objects.h"

#include <algorithm>
#include <string>
#include <vector>

#include "describe.h"
#include "explorer_list.h"
#include "explorer_ops.h"
#include "explorer_tree.h"
#include "explorer_workspace.h"
#include "nameclass.h"
#include "names.h"
#include "../gui/gui_defer.h"
#include "../gui/window_classes.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/windows/controls.h"
#include "../platform/settings/listview_columns.h"

namespace {

constexpr size_t NAME_UNITS = 1024, CELL_UNITS = 256;   // tuned: a full name, one cell

// Units counts the terminator, so the longest text returned is one shorter. The buffer starts
// zero-filled and is then cut to the text's real length.
std::u16string cell(HWND list, int item, int column, size_t units) {
    std::u16string t(units, 0);
    LVITEMW v{};
    v.iSubItem = column;
    v.pszText = t.data();
    v.cchTextMax = int(units);
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(item), LPARAM(&v));
    t.resize(std::char_traits<char16_t>::length(t.c_str()));
    return t;
}

// Joins a and b, cuts them to size - 1 units and terminates the result. With size 0 nothing is
// written.
void put(char16_t* out, size_t size, const std::u16string& a, const char16_t* b = nullptr) {
    size_t n = 0;
    for (char16_t c : a)
        if (n + 1 < size) out[n++] = c;
    for (; b && *b && n + 1 < size; b++) out[n++] = *b;
    if (size) out[n] = 0;
}

// Carries the arguments through the single pointer that gui_protected_call passes on, and keeps
// changed where the caller can read it afterwards.
struct walk_job {
    HWND list;
    bool changed;
};

// From the first item: each whose full name names nothing goes.
void walk(void* context) {
    auto* j = static_cast<walk_job*>(context);
    char16_t full[NAME_UNITS];
    // The count is asked for again in each round because deletions shrink the list. After deleting
    // item 3 the former item 4 is the new item 3, so i stays as it is.
    for (int i = 0; i < int(SendMessageW(j->list, LVM_GETITEMCOUNT, 0, 0));) {
        find_objects_list_full_name(j->list, i, full, NAME_UNITS);
        pocket* node = explorer_node_at(full);
        if (!node || !sn_class(node)) {
            SendMessageW(j->list, LVM_DELETEITEM, WPARAM(i), 0);
            j->changed = true;
            continue;
        }
        i++;
    }
}

// Compares the ranks stored as item parameters. For 2 and 5 it gives -1 ascending and 1
// descending.
int compare_params(LPARAM a, LPARAM b, LPARAM descending) {
    if (a == b) return 0;
    return (a < b) != (descending != 0) ? -1 : 1;
}

// A numeric key of the object a full name names, as the object list sorts.
int64_t numeric_key(pocket* node, int command) {
    if (!node) return 0;
    unsigned c = explorer_node_class(node);
    word v = sn_value(node);
    // Null when the value is not a pocket; the cases below test p before reading through it.
    pocket* p = is_pocket_word(v) ? as_pocket(v) : nullptr;
    switch (command) {
        case SORT_CLASS: return c;
        case SORT_SIZE: return object_size_guarded(node);
        case SORT_TIME: return (c == NC_FUNCTION || c == NC_OPERATOR) && p ? function_fix_time(p) : 0;
        case SORT_TYPE:
            // Arrays sort by rank, so a matrix gives 2 - 16 = -14, while a scalar or a value held
            // in no pocket gives -16.
            if (c == NC_VARIABLE) return p && pocket_is_array(p) ? int64_t(pocket_rank(p)) - 16 : -16;
            if (c == NC_FUNCTION || c == NC_OPERATOR) return int64_t(c) - 32;
            return 0;
        default: return 0;
    }
}

}  // namespace

// Works in two steps: it reads one key per item and ranks the items by it, then stores each rank
// as the item's parameter and has the list view sort by those numbers. The comparison thus reads
// no names or objects.
void find_objects_list_sort(HWND list, int command, bool descending) {
    int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<std::u16string> texts(static_cast<size_t>(n));
    std::vector<int64_t> numbers(static_cast<size_t>(n));
    char16_t full[NAME_UNITS];
    // The name lookups run between this call and the one with true after the loop, so a new early
    // exit must not skip the second call.
    explorer_scope_lock(false, find_objects_scope);
    for (int i = 0; i < n; i++) {
        find_objects_list_full_name(list, i, full, NAME_UNITS);
        // Can be null for a name erased since the search. Such an item keeps an empty author text
        // or the number 0 and is still sorted.
        pocket* node = explorer_node_at(full);
        if (command == SORT_NAME) {
            texts[size_t(i)] = cell(list, i, 0, CELL_UNITS);
        } else if (command == SORT_LOCATION) {
            texts[size_t(i)] = cell(list, i, 1, NAME_UNITS);
        } else if (command == SORT_AUTHOR) {
            char16_t author[64] = {};
            word v = node ? sn_value(node) : 0;
            if (is_pocket_word(v)) function_author_text(author, 64, as_pocket(v));
            texts[size_t(i)] = author;
        } else {
            numbers[size_t(i)] = numeric_key(node, command);
        }
    }
    explorer_scope_lock(true, find_objects_scope);
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) order[size_t(i)] = i;
    bool text = command == SORT_NAME || command == SORT_LOCATION || command == SORT_AUTHOR;
    // Stable, so equal keys keep their present order when ascending. Ranks are distinct, so a
    // descending sort reverses the whole order, ties included.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return text ? texts[size_t(a)] < texts[size_t(b)] : numbers[size_t(a)] < numbers[size_t(b)];
    });
    // Turns the order into ranks: for the texts c, a, b the order is 1, 2, 0, so item 1 gets rank
    // 0, item 2 rank 1 and item 0 rank 2.
    for (int k = 0; k < n; k++) {
        LVITEMW v{};
        v.mask = LVIF_PARAM;
        v.iItem = order[size_t(k)];
        v.lParam = LPARAM(k);
        SendMessageW(list, LVM_SETITEMW, 0, LPARAM(&v));
    }
    SendMessageW(list, LVM_SORTITEMS, WPARAM(descending), LPARAM(compare_params));
}

HWND find_objects_list() { return find_objects_window ? GetDlgItem(find_objects_window, FO_LIST) : 0; }

HWND find_objects_list_create(HWND sheet) {
    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, u"SysListView32", u"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_REPORT,
                                4, 300, 560, 200, sheet, uintptr_t(FO_LIST), program_instance(), nullptr);
    if (!list) return 0;
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    object_list_insert_columns(list, false);
    listview_load_columns(list, u"Search");
    return list;
}

// Builds the location, a dot and the name from columns 1 and 0. This text identifies an item for
// lookup, sorting and the duplicate test, so both columns must hold real text.
void find_objects_list_full_name(HWND list, int item, char16_t* out, size_t size) {
    put(out, size, cell(list, item, 1, NAME_UNITS) + u"." + cell(list, item, 0, CELL_UNITS));
}

void find_objects_list_add(HWND list, const char16_t* location, const char16_t* name, int image) {
    std::u16string full = std::u16string(location) + u"." + name;
    char16_t have[NAME_UNITS];
    // compared from the last item: the search reports a namespace's names together
    for (int i = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); i-- > 0;) {
        find_objects_list_full_name(list, i, have, NAME_UNITS);
        // A name reported a second time adds nothing. Each addition of a new name reads back every
        // item already listed, so the cost grows with the list.
        if (full == have) return;
    }
    LVITEMW v{};
    v.mask = LVIF_TEXT | LVIF_IMAGE;
    v.iItem = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    v.pszText = const_cast<char16_t*>(name);
    v.iImage = image;
    int i = int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&v)));
    if (i < 0) return;
    // The remaining columns hold no text; the list view asks for it when needed and
    // find_objects_list_texts supplies it. Location is stored, since a callback there would need
    // the full name, which itself is read from that column.
    for (int sub = OBJECT_LIST_COLUMNS - 1; sub >= 1; sub--) {
        LVITEMW t{};
        t.iSubItem = sub;
        t.pszText = sub == 1 ? const_cast<char16_t*>(location) : LPSTR_TEXTCALLBACKW;
        SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(i), LPARAM(&t));
    }
}

uint32_t find_objects_list_revalidate(HWND list) {
    walk_job j{list, false};
    uint32_t error = 0;
    // Redrawing is off during the deletions and is turned on again after the protected call,
    // before the error is returned. Turning it on repaints nothing by itself, hence the
    // invalidation when items went.
    SendMessageW(list, WM_SETREDRAW, 0, 0);
    gui_protected_call(walk, &j, &error);
    SendMessageW(list, WM_SETREDRAW, 1, 0);
    if (j.changed) InvalidateRect(list, nullptr, 1);
    return error;
}

void find_objects_list_texts(HWND list, void* display_info) {
    auto* di = static_cast<NMLVDISPINFOW*>(display_info);
    int column = di->item.iSubItem;
    // Answers text requests for known columns that come with a buffer; anything else is left
    // untouched.
    if (column < 0 || column >= OBJECT_LIST_COLUMNS || !(di->item.mask & LVIF_TEXT) || !di->item.pszText) return;
    char16_t full[NAME_UNITS];
    find_objects_list_full_name(list, di->item.iItem, full, NAME_UNITS);
    std::u16string location = cell(list, di->item.iItem, 1, NAME_UNITS);
    explorer_scope_lock(false, find_objects_scope);
    pocket* node = explorer_node_at(full);
    // The same test that walk deletes by, so an erased name shows N/A until the next revalidation
    // removes it.
    if (node && sn_class(node))
        object_list_cell_text(node, location.c_str(), column, di->item.pszText, size_t(di->item.cchTextMax));
    else
        put(di->item.pszText, size_t(di->item.cchTextMax), u"N/A");
    explorer_scope_lock(true, find_objects_scope);
}
