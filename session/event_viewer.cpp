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
// event would push out of the list never reach it; they are kept raw and
// made into texts only as they go into the list. Tuned: a ring of at most
// this many rows (more than the default limit, so that every row dropped
// before the list is read costs only its few words).
constexpr int PENDING_ROWS = 1024;
constexpr int32_t SLOT_LIST_PROC = 89;

// The four texts rows share: a run of rows of one object, event and action
// keeps one copy. Taken in the order the rows come, so they are a ring too.
struct row_texts {
    int rows;        // the waiting rows that show these
    uint32_t id;     // the feed's number for them; 0 none
    char16_t name[256], type[256], event_name[64], action[258];
};

struct pending_row {
    int texts;       // its texts; -1 for a further parameter line
    int event;
    uint32_t thread;
    int given;
    int32_t sequence;
    int integer_count;   // >= 0: the parameters are these integers
    bool shown;          // parameters were displayed or kept (else "N/A")
    int milliseconds;
    int64_t seconds;
    int64_t integers[EVENT_VIEWER_INTEGERS];
    char16_t stamp[EVENT_VIEWER_STAMP_UNITS];   // given as text (else made from the time)
    char16_t cell[CELL_UNITS];                  // the parameter line, when not integers
};

pending_row* pending = nullptr;
row_texts* texts = nullptr;
int pending_first = 0, pending_count = 0;
int texts_first = 0, texts_count = 0;
// The ring wraps at the row limit met when it was last empty, so that its
// rows stay within as few of them as are kept.
int ring_rows = PENDING_ROWS;
HWND pending_list = 0;   // the list the waiting rows go into
HWND list_window = 0;    // the viewer window pending_list was found in; 0 to look again
bool flushing = false;

void copy_text(const char16_t* from, char16_t* out, size_t room) {
    if (!from) {
        out[0] = 0;
        return;
    }
    size_t k = 0, last = room - 1;
    while (k < last && (out[k] = from[k]) != 0) k++;
    out[last] = 0;
}

void pending_clear() { pending_first = pending_count = texts_first = texts_count = 0; }

// The oldest waiting row goes, and its texts with the last row showing them.
void pending_drop_oldest() {
    pending_row& r = pending[pending_first];
    if (r.texts >= 0 && --texts[r.texts].rows == 0) {
        if (++texts_first == PENDING_ROWS) texts_first = 0;
        texts_count--;
    }
    if (++pending_first >= ring_rows) pending_first = 0;
    pending_count--;
}

// The next free slot of the ring: when it is full, the oldest row goes when
// the newer ones fill the list by themselves, else the ring goes into the list.
pending_row* pending_slot_changing() {
    int limit = spy.max_rows < PENDING_ROWS ? spy.max_rows : PENDING_ROWS;
    if (limit < 1) limit = 1;
    if (!pending_count) {
        pending_clear();
        ring_rows = limit;
    }
    if (limit > ring_rows) limit = ring_rows;
    if (pending_count >= limit) {
        if (limit < spy.max_rows) spy_flush_rows();
        // kept within the limit, or a list that cannot take them now: the oldest goes
        if (pending_count >= limit) {
            pending_drop_oldest();
        } else if (!pending_count) {
            ring_rows = spy.max_rows < PENDING_ROWS ? spy.max_rows : PENDING_ROWS;
            if (ring_rows < 1) ring_rows = 1;
        }
    }
    int at = pending_first + pending_count;
    pending_count++;
    return &pending[at < ring_rows ? at : at - ring_rows];
}

// A recording nobody reads keeps a full ring: the oldest row makes room.
inline pending_row* pending_slot() {
    if (pending_count != ring_rows || ring_rows != spy.max_rows) [[unlikely]]
        return pending_slot_changing();
    pending_row* r = &pending[pending_first];
    if (r->texts >= 0 && --texts[r->texts].rows == 0) {
        if (++texts_first == PENDING_ROWS) texts_first = 0;
        texts_count--;
    }
    if (++pending_first == ring_rows) pending_first = 0;
    return r;
}

// The texts of the line for a new row: the last ones when the feed says they
// are unchanged, else a copy. At most one a row, so the ring never overflows.
int row_texts_for(const event_viewer_line& l) {
    int at = texts_first + texts_count;
    if (at >= PENDING_ROWS) at -= PENDING_ROWS;
    if (texts_count) {
        int last = at ? at - 1 : PENDING_ROWS - 1;
        if (l.texts && texts[last].id == l.texts) {
            texts[last].rows++;
            return last;
        }
    }
    texts_count++;
    row_texts& t = texts[at];
    t.rows = 1;
    t.id = l.texts;
    copy_text(l.object_name, t.name, 256);
    copy_text(l.object_type, t.type, 256);
    copy_text(l.event_name, t.event_name, 64);
    copy_text(l.action, t.action, 258);
    return at;
}

void put_row(HWND list, int& count, const pending_row& r) {
    static char16_t number[24], stamp[EVENT_VIEWER_STAMP_UNITS], cell[CELL_UNITS];
    if (r.texts < 0) {
        int extra = append_row(list, count, u"", 0);
        if (extra < 0) return;
        count++;
        set_cell(list, extra, 4, r.cell);
        return;
    }
    const row_texts& t = texts[r.texts];
    int row = append_row(list, count, t.name, LPARAM(r.sequence));
    if (row < 0) return;
    count++;
    set_cell(list, row, 1, t.type);
    set_cell(list, row, 2, t.event_name);
    decimal(r.event, number);
    set_cell(list, row, 3, number);
    const char16_t* parameters = u"N/A";
    if (r.shown && r.integer_count >= 0) {
        event_viewer_line l{};
        l.integers = r.integers;
        l.integer_count = r.integer_count;
        parameters = event_viewer_parameters_text(l, cell, CELL_UNITS);
    } else if (r.shown) {
        parameters = r.cell;
    }
    set_cell(list, row, 4, parameters);
    set_cell(list, row, 5, t.action);
    decimal(r.thread, number);
    set_cell(list, row, 6, number);
    decimal(r.given & 1, number);
    set_cell(list, row, 7, number);
    decimal(r.sequence, number);
    set_cell(list, row, 8, number);
    if (!r.stamp[0]) event_viewer_stamp_text(r.seconds, r.milliseconds, stamp);
    set_cell(list, row, 9, r.stamp[0] ? r.stamp : stamp);
}

// Whatever reads or changes the list sees the rows waiting first; emptied,
// or gone, the list drops them.
LRESULT list_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    WNDPROC old = WNDPROC(hwnd_data_find(w, SLOT_LIST_PROC));
    if (w == pending_list) {
        if (msg == LVM_DELETEALLITEMS || msg == WM_DESTROY) pending_clear();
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
    pending_clear();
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
        texts = static_cast<row_texts*>(calloc(PENDING_ROWS, sizeof(row_texts)));
        if (!pending || !texts) {
            free(pending);
            free(texts);
            pending = nullptr;
            texts = nullptr;
            return;
        }
        pending_clear();
    }
    // rows waiting for a list the viewer no longer shows go there first
    if (pending_count && pending_list != list) {
        if (IsWindow(pending_list)) spy_flush_rows();
        pending_clear();
    }
    pending_list = list;
    list_window = spy.window;
    // the list is told once that rows wait, so that it is drawn again
    if (!pending_count) InvalidateRect(list, nullptr, 0);
    pending_row* r = pending_slot();
    r->texts = row_texts_for(l);
    r->event = l.event;
    r->thread = l.thread;
    r->given = l.given;
    r->sequence = l.sequence;
    r->seconds = l.seconds;
    r->milliseconds = l.milliseconds;
    if (l.timestamp) copy_text(l.timestamp, r->stamp, EVENT_VIEWER_STAMP_UNITS);
    else r->stamp[0] = 0;
    const char16_t* rest = nullptr;
    r->integer_count = -1;
    r->shown = l.parameters || l.integers;
    if (l.parameters) {
        rest = take_line(l.parameters, r->cell);
    } else if (l.integers) {
        int n = l.integer_count < EVENT_VIEWER_INTEGERS ? l.integer_count : EVENT_VIEWER_INTEGERS;
        for (int i = 0; i < n; i++) r->integers[i] = l.integers[i];
        r->integer_count = n;
    }
    // each further parameter line has a row of its own
    while (rest) {
        pending_row* x = pending_slot();
        rest = take_line(rest, x->cell);
        x->texts = -1;
        x->shown = true;
        x->integer_count = -1;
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
