// A list view's column layout in the settings store: the order array and
// the widths, one 32-bit integer a column each.
#include "listview_columns.h"
#include <cstdint>
#include "registry_store.h"
#include "../comctl/view_controls.h"

namespace {

constexpr int MOST_COLUMNS = 64;   // a stored layout wider than this is not applied
constexpr size_t NAME_UNITS = 512;

void value_name(char16_t* out, const char16_t* name, const char16_t* tail) {
    size_t n = 0;
    for (const char16_t* s : {name, tail})
        for (; s && *s && n + 1 < NAME_UNITS; s++) out[n++] = *s;
    out[n] = 0;
}

int column_count(HWND list) {
    // the first column the list refuses ends the count
    int n = 1;
    for (;; n++) {
        LVCOLUMNW c{};
        c.mask = LVCF_WIDTH;
        if (!SendMessageW(list, LVM_GETCOLUMNW, WPARAM(n), LPARAM(&c))) break;
    }
    LVCOLUMNW first{};
    first.mask = LVCF_WIDTH;
    return SendMessageW(list, LVM_GETCOLUMNW, 0, LPARAM(&first)) ? n : 0;
}

}  // namespace

int listview_save_columns(HWND list, const char16_t* name) {
    if (!list || (GetWindowLongPtrW(list, GWL_STYLE) & LVS_TYPEMASK) != LVS_REPORT) return 0;
    int n = column_count(list);
    if (n <= 0 || n > MOST_COLUMNS) return 0;
    int32_t order[MOST_COLUMNS], widths[MOST_COLUMNS];
    int ints[MOST_COLUMNS];
    if (!SendMessageW(list, LVM_GETCOLUMNORDERARRAY, WPARAM(n), LPARAM(ints))) return 0;
    for (int i = 0; i < n; i++) {
        order[i] = int32_t(ints[i]);
        widths[i] = int32_t(SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(i), 0));
    }
    char16_t path[NAME_UNITS];
    value_name(path, name, u"\\ColumnsOrder");
    int ok = settings_write_binary(path, order, size_t(n) * 4);
    value_name(path, name, u"\\ColumnsWidths");
    return settings_write_binary(path, widths, size_t(n) * 4) && ok;
}

int listview_load_columns(HWND list, const char16_t* name) {
    if (!list) return 0;
    int32_t order[MOST_COLUMNS], widths[MOST_COLUMNS];
    char16_t path[NAME_UNITS];
    value_name(path, name, u"\\ColumnsOrder");
    size_t size = settings_read_binary(path, order, sizeof order);
    int n = int(size / 4);
    if (n <= 0 || size % 4) return 0;
    value_name(path, name, u"\\ColumnsWidths");
    if (settings_read_binary(path, widths, sizeof widths) != size) return 0;
    int ints[MOST_COLUMNS];
    for (int i = 0; i < n; i++) ints[i] = int(order[i]);
    // a layout of another number of columns leaves the order alone
    SendMessageW(list, LVM_SETCOLUMNORDERARRAY, WPARAM(n), LPARAM(ints));
    for (int i = 0; i < n; i++)
        if (widths[i] >= 0) SendMessageW(list, LVM_SETCOLUMNWIDTH, WPARAM(i), LPARAM(widths[i] & 0xFFFF));
    return 1;
}
