// The Event Viewer's filter and rows: its settings, the test the event code
// asks before it writes a row, and the report list the rows go into.
#include "event_viewer.h"
#include <cstring>
#include "config.h"
#include "../gui/event_viewer_feed.h"
#include "../gui/gui_model.h"
#include "../platform/comctl/comctl_notify.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/settings/registry_store.h"

event_viewer_state spy = {};

namespace {

constexpr size_t CELL_UNITS = 256;   // a parameter text is cut at 255 characters

int setting(const char16_t* name, int otherwise) {
    const char16_t* v = config_value(name);
    if (!v || !*v) return otherwise;
    bool negative = *v == u'-';
    if (negative) v++;
    long n = 0;
    bool digits = false;
    for (; *v >= u'0' && *v <= u'9' && n < 1000000000; v++, digits = true) n = n * 10 + (*v - u'0');
    return digits ? int(negative ? -n : n) : otherwise;
}

void set_cell(HWND list, int row, int column, const char16_t* text) {
    LVITEMW it{};
    it.iSubItem = column;
    it.pszText = const_cast<char16_t*>(text);
    SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), LPARAM(&it));
}

int append_row(HWND list, int at, const char16_t* first, LPARAM data) {
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = at;
    it.pszText = const_cast<char16_t*>(first);
    it.lParam = data;
    return int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it)));
}

void decimal(int64_t n, char16_t* out) {
    char16_t digits[24];
    size_t k = 0, at = 0;
    uint64_t v = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    do {
        digits[k++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    if (n < 0) out[at++] = u'-';
    while (k) out[at++] = digits[--k];
    out[at] = 0;
}

// One parameter line of the text, cut at 255 characters; the rest after it.
const char16_t* take_line(const char16_t* from, char16_t* out) {
    size_t k = 0;
    while (*from && *from != u'\n') {
        if (k + 1 < CELL_UNITS) out[k++] = *from;
        from++;
    }
    out[k] = 0;
    return *from == u'\n' ? from + 1 : nullptr;
}

bool is_below(int object, int ancestor) {
    for (int guard = 0; object > 0 && guard < 1 << 16; guard++, object = gui_parent_of(object))
        if (object == ancestor) return true;
    return false;
}

}  // namespace

void spy_settings_default() {
    spy.paused = 0;
    spy.topmost = 0;
    spy.apl_font = 1;
    spy.mode = 2;
    spy.object_flags = SPY_ALL;
    spy.selected_object = 0;
    spy.selected_serial = 0;
    memset(spy.events, 0xFF, sizeof spy.events);
    memset(spy.types, 1, sizeof spy.types);
    spy.max_rows = SPY_DEFAULT_ROWS;
}

void spy_settings_load() {
    spy_settings_default();
    spy.paused = setting(u"Event Viewer\\paused", 0);
    spy.topmost = setting(u"Event Viewer\\topmost", 0);
    spy.apl_font = setting(u"Event Viewer\\aplfont", 1);
    int mode = setting(u"Event Viewer\\mode", 2);
    spy.mode = mode == 1 || mode == 2 || mode == 4 ? mode : 2;
    spy.object_flags = uint32_t(setting(u"Event Viewer\\flags", SPY_ALL));
    int rows = setting(u"Event Viewer\\maxentries", SPY_DEFAULT_ROWS);
    spy.max_rows = rows > 0 ? rows : SPY_DEFAULT_ROWS;
    uint8_t block[128];
    if (settings_read_binary(u"Event Viewer\\events", block, sizeof block) == sizeof block)
        memcpy(spy.events, block, sizeof block);
    if (settings_read_binary(u"Event Viewer\\types", block, sizeof block) == sizeof block)
        memcpy(spy.types, block, sizeof block);
}

void spy_settings_save() {
    // the store refuses writes itself while user settings are unavailable
    settings_write_int(u"Event Viewer\\paused", spy.paused);
    settings_write_int(u"Event Viewer\\topmost", spy.topmost);
    settings_write_int(u"Event Viewer\\aplfont", spy.apl_font);
    settings_write_int(u"Event Viewer\\mode", spy.mode);
    settings_write_int(u"Event Viewer\\flags", int(spy.object_flags));
    settings_write_binary(u"Event Viewer\\events", spy.events, sizeof spy.events);
    settings_write_binary(u"Event Viewer\\types", spy.types, sizeof spy.types);
}

void spy_recording_update() {
    bool on = spy.window && !spy.paused;
    event_viewer_recording = on;
    event_viewer = on ? event_viewer_service{spy_wants_event, spy_add_event, spy_show_queues}
                      : event_viewer_service{nullptr, nullptr, nullptr};
}

bool spy_wants_event(int object, int event, int kind) {
    if (!spy.window || spy.paused || !(kind & spy.mode) || event < 0) return false;
    if (event < 1000 ? !((spy.events[event / 8] >> (event % 8)) & 1) : !(spy.object_flags & SPY_HIGH_EVENTS))
        return false;
    uint32_t f = spy.object_flags;
    if (f & SPY_ALL) return true;
    if (f & SPY_BY_CLASS) {
        int cls = object == 1 ? 0 : gui_class_of(object);
        return cls >= 0 && cls < 128 && spy.types[cls];
    }
    int chosen = spy.selected_object;
    // the chosen object went: nothing is chosen
    if (chosen) {
        int32_t* h = gui_head(chosen);
        if (!h || h[H_SERIAL] != spy.selected_serial) chosen = spy.selected_object = 0;
    }
    if (!chosen) return false;
    if (object == chosen) return true;
    if ((f & SPY_PARENT) && object == gui_parent_of(chosen)) return true;
    if ((f & SPY_DESCENDANTS) && is_below(object, chosen)) return true;
    if (f & SPY_THREAD) {
        int32_t* a = gui_head(object);
        int32_t* b = gui_head(chosen);
        if (a && b && a[H_THREAD] == b[H_THREAD]) return true;
    }
    return false;
}

HWND spy_list() { return spy.window ? GetDlgItem(spy.window, SPY_LIST_ID) : 0; }

void spy_add_event(const event_viewer_line& l) {
    HWND list = spy_list();
    if (!list) return;
    static char16_t cell[CELL_UNITS], number[24];
    const char16_t* rest = l.parameters ? take_line(l.parameters, cell) : nullptr;
    int rows = 1;
    for (const char16_t* p = rest; p && *p; p++) rows += *p == u'\n';
    if (rest) rows++;
    // the row's changes are drawn once
    SendMessageW(list, WM_SETREDRAW, 0, 0);
    // the oldest rows go first: the list then reuses their storage
    int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (; count > 0 && count + rows > spy.max_rows; count--) SendMessageW(list, LVM_DELETEITEM, 0, 0);
    int row = append_row(list, count, l.object_name, LPARAM(l.sequence));
    if (row < 0) {
        SendMessageW(list, WM_SETREDRAW, 1, 0);
        return;
    }
    count++;
    set_cell(list, row, 1, l.object_type);
    set_cell(list, row, 2, l.event_name);
    decimal(l.event, number);
    set_cell(list, row, 3, number);
    set_cell(list, row, 4, l.parameters ? cell : u"N/A");
    set_cell(list, row, 5, l.action);
    decimal(l.thread, number);
    set_cell(list, row, 6, number);
    decimal(l.given & 1, number);
    set_cell(list, row, 7, number);
    decimal(l.sequence, number);
    set_cell(list, row, 8, number);
    set_cell(list, row, 9, l.timestamp);
    // each further parameter line has a row of its own
    while (rest) {
        rest = take_line(rest, cell);
        int extra = append_row(list, count, u"", 0);
        if (extra < 0) break;
        count++;
        set_cell(list, extra, 4, cell);
    }
    // one event of more lines than the list keeps
    for (; count > spy.max_rows; count--) SendMessageW(list, LVM_DELETEITEM, 0, 0);
    SendMessageW(list, WM_SETREDRAW, 1, 0);
    SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(count - 1), 0);
}

void spy_show_queues() {
    HWND list = spy_list();
    if (!list || spy.mode != 1) return;
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    event_viewer_list_queue();
}
