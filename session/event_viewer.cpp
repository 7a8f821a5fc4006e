// The Event Viewer's filter and rows: its settings, the test the event code
// asks before it writes a row, and the report list the rows go into.
#include "event_viewer.h"
#include <cstdlib>
#include <cstring>
#include "config.h"
#include "../gui/event_viewer_feed.h"
#include "../gui/gui_model.h"
#include "../gui/hwnd_data.h"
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

namespace {

// Rows wait here until the list is next looked at, so that rows a later
// event would push out of the list never reach it. Tuned: a ring of at most
// this many rows (more than the default limit, so that every row dropped
// before the list is read costs only its copy).
constexpr int PENDING_ROWS = 1024;
constexpr int32_t SLOT_LIST_PROC = 89;

struct pending_row {
    char16_t name[256], type[256], event_name[64], action[258], stamp[48], cell[CELL_UNITS];
    int event;
    uint32_t thread;
    int given;
    int32_t sequence;
    bool further;   // a further parameter line: only its cell shows
    bool shown;     // parameters were displayed (else "N/A")
};

pending_row* pending = nullptr;
int pending_first = 0, pending_count = 0;
// The ring wraps at the row limit met when it was last empty, so that its
// rows stay within as few of them as are kept.
int ring_rows = PENDING_ROWS;
HWND pending_list = 0;   // the list the waiting rows go into
HWND list_window = 0;    // the viewer window pending_list was found in; 0 to look again
bool flushing = false;

// Five texts a row at every event: the terminating zero is copied with the rest.
void copy_text(const char16_t* from, char16_t* out, size_t room) {
    if (!from) {
        out[0] = 0;
        return;
    }
    size_t k = 0, last = room - 1;
    while (k < last && (out[k] = from[k]) != 0) k++;
    out[last] = 0;
}

// The next free slot of the ring: when it is full, the oldest row goes when
// the newer ones fill the list by themselves, else the ring goes into the list.
pending_row* pending_slot() {
    int limit = spy.max_rows < PENDING_ROWS ? spy.max_rows : PENDING_ROWS;
    if (limit < 1) limit = 1;
    if (!pending_count) {
        pending_first = 0;
        ring_rows = limit;
    }
    if (limit > ring_rows) limit = ring_rows;
    if (pending_count >= limit) {
        if (limit < spy.max_rows) spy_flush_rows();
        // kept within the limit, or a list that cannot take them now: the oldest goes
        if (pending_count >= limit) {
            pending_first = (pending_first + 1) % ring_rows;
            pending_count--;
        } else if (!pending_count) {
            ring_rows = spy.max_rows < PENDING_ROWS ? spy.max_rows : PENDING_ROWS;
            if (ring_rows < 1) ring_rows = 1;
        }
    }
    pending_row* r = &pending[(pending_first + pending_count) % ring_rows];
    pending_count++;
    return r;
}

void put_row(HWND list, int& count, const pending_row& r) {
    static char16_t number[24];
    if (r.further) {
        int extra = append_row(list, count, u"", 0);
        if (extra < 0) return;
        count++;
        set_cell(list, extra, 4, r.cell);
        return;
    }
    int row = append_row(list, count, r.name, LPARAM(r.sequence));
    if (row < 0) return;
    count++;
    set_cell(list, row, 1, r.type);
    set_cell(list, row, 2, r.event_name);
    decimal(r.event, number);
    set_cell(list, row, 3, number);
    set_cell(list, row, 4, r.shown ? r.cell : u"N/A");
    set_cell(list, row, 5, r.action);
    decimal(r.thread, number);
    set_cell(list, row, 6, number);
    decimal(r.given & 1, number);
    set_cell(list, row, 7, number);
    decimal(r.sequence, number);
    set_cell(list, row, 8, number);
    set_cell(list, row, 9, r.stamp);
}

// Whatever reads or changes the list sees the rows waiting first; emptied,
// or gone, the list drops them.
LRESULT list_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    WNDPROC old = WNDPROC(hwnd_data_find(w, SLOT_LIST_PROC));
    if (w == pending_list) {
        if (msg == LVM_DELETEALLITEMS || msg == WM_DESTROY) pending_count = 0;
        if (msg == WM_DESTROY) list_window = 0;
        else if (pending_count && !flushing) spy_flush_rows();
    }
    return old ? CallWindowProcW(old, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

void spy_list_attach(HWND list) {
    if (list && !hwnd_data_find(list, SLOT_LIST_PROC)) window_subclass(list, SLOT_LIST_PROC, list_proc);
}

void spy_flush_rows() {
    HWND list = pending_list;
    if (!pending_count || flushing || !list) return;
    flushing = true;
    // the rows' changes are drawn once
    SendMessageW(list, WM_SETREDRAW, 0, 0);
    int keep = pending_count < spy.max_rows ? pending_count : spy.max_rows;
    if (keep < 0) keep = 0;
    int skip = pending_count - keep;
    // the oldest rows go first: the list then reuses their storage
    int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (; count > 0 && count + keep > spy.max_rows; count--) SendMessageW(list, LVM_DELETEITEM, 0, 0);
    for (int i = skip; i < pending_count; i++) put_row(list, count, pending[(pending_first + i) % ring_rows]);
    pending_first = pending_count = 0;
    for (; count > spy.max_rows; count--) SendMessageW(list, LVM_DELETEITEM, 0, 0);
    SendMessageW(list, WM_SETREDRAW, 1, 0);
    if (count > 0) SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(count - 1), 0);
    flushing = false;
}

void spy_list_forget() { list_window = 0; }

void spy_add_event(const event_viewer_line& l) {
    // asked at every event: the list found last serves while its window is the viewer
    HWND list = !spy.window ? 0 : spy.window == list_window ? pending_list : GetDlgItem(spy.window, SPY_LIST_ID);
    if (!list) return;
    if (!pending) {
        pending = static_cast<pending_row*>(calloc(PENDING_ROWS, sizeof(pending_row)));
        if (!pending) return;
        pending_first = pending_count = 0;
    }
    // rows waiting for a list the viewer no longer shows go there first
    if (pending_count && pending_list != list) {
        if (IsWindow(pending_list)) spy_flush_rows();
        pending_count = 0;
    }
    pending_list = list;
    list_window = spy.window;
    // the list is told once that rows wait, so that it is drawn again
    if (!pending_count) InvalidateRect(list, nullptr, 0);
    pending_row* r = pending_slot();
    copy_text(l.object_name, r->name, 256);
    copy_text(l.object_type, r->type, 256);
    copy_text(l.event_name, r->event_name, 64);
    copy_text(l.action, r->action, 258);
    copy_text(l.timestamp, r->stamp, 48);
    r->event = l.event;
    r->thread = l.thread;
    r->given = l.given;
    r->sequence = l.sequence;
    r->further = false;
    r->shown = l.parameters != nullptr;
    const char16_t* rest = l.parameters ? take_line(l.parameters, r->cell) : nullptr;
    if (!l.parameters) r->cell[0] = 0;
    // each further parameter line has a row of its own
    while (rest) {
        pending_row* x = pending_slot();
        rest = take_line(rest, x->cell);
        x->further = true;
        x->shown = true;
        x->name[0] = 0;
        x->sequence = 0;
    }
}

void spy_show_queues() {
    // asked at every queued event: the mode is looked at before the list
    if (spy.mode != 1) return;
    HWND list = spy_list();
    if (!list) return;
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    event_viewer_list_queue();
}
