// The Event Viewer's feed: one event as the ten texts of a viewer row (its
// arguments displayed under a trap of their own) and the queue listed row by row.
#include "event_viewer_feed.h"
#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include "gui_defer.h"
#include "gui_model.h"
#include "gui_session_ops.h"
#include "elemread.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "nspath.h"
#include "si.h"

event_viewer_service event_viewer = {nullptr, nullptr, nullptr};
bool event_viewer_recording = false;
bool (*event_viewer_object_event_name_hook)(int n, int event, char16_t* out, size_t room) = nullptr;

namespace {

constexpr size_t NAME_UNITS = 255, TYPE_UNITS = 256, ACTION_UNITS = 257;
constexpr size_t PARAMETER_UNITS = 8192;   // tuned: display text kept of one event's arguments
// COM events, named by an object's type library; the class-name table's OLEClient
constexpr int FIRST_COM_EVENT = 600, LAST_COM_EVENT = 799, OLECLIENT_CLASS = 62;

int32_t sequence_counter = 0;

// Static: an error while the arguments are displayed leaves by a long jump.
char16_t parameters[PARAMETER_UNITS];

size_t put_text(word v, char16_t* out, size_t room) {
    if (!is_pocket_word(v) || !gui_is_text(v) || room == 0) {
        if (room) out[0] = 0;
        return 0;
    }
    pocket* p = as_pocket(v);
    uint64_t n = pocket_element_count(p);
    size_t k = 0;
    // names and event texts are mostly one or two bytes a character: read them directly
    unsigned t = pocket_type(p);
    if (t == ET_CHAR8 || t == ET_WCHAR8) {
        const uint8_t* c = static_cast<const uint8_t*>(pocket_data(p));
        for (; k < n && k + 1 < room; k++) out[k] = char16_t(c[k]);
        out[k] = 0;
        return k;
    }
    if (t == ET_WCHAR16) {
        const char16_t* c = static_cast<const char16_t*>(pocket_data(p));
        for (; k < n && k + 1 < room; k++) out[k] = c[k];
        out[k] = 0;
        return k;
    }
    for (uint64_t i = 0; i < n && k + 1 < room; i++) {
        uint32_t c = element_char(pocket_data(p), pocket_type(p), i);
        out[k++] = c < 0x10000 ? char16_t(c) : u'?';
    }
    out[k] = 0;
    return k;
}

// n right-aligned in width characters (more when it needs them).
size_t put_number(int64_t n, size_t width, char16_t* out) {
    char16_t digits[24];
    size_t k = 0;
    bool negative = n < 0;
    uint64_t v = negative ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    do {
        digits[k++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    size_t len = k + (negative ? 1 : 0), at = 0;
    for (; at + len < width; at++) out[at] = u' ';
    if (negative) out[at++] = u'¯';
    while (k) out[at++] = digits[--k];
    return at;
}

// The action column: by the object's action code for the event.
void action_text(int object, int event, char16_t* out) {
    word entry = 0;
    int action = gui_handler(object, event, &entry);
    out[0] = 0;
    switch (action) {
        case 100:
        case 104: {
            word v = gui_entry_value(entry);
            // a nested value: its first item
            if (is_pocket_word(v) && !gui_is_text(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY &&
                pocket_element_count(as_pocket(v)))
                v = gui_items(v)[0];
            size_t n = put_text(v, out, ACTION_UNITS - 2);
            if (action == 104 && n + 2 < ACTION_UNITS) {
                out[n++] = u' ';
                out[n++] = u'&';
                out[n] = 0;
            }
            return;
        }
        case 101:
            out[0] = u'⍎';
            put_text(gui_entry_value(entry), out + 1, ACTION_UNITS - 1);
            return;
        case 102: {
            bool ok;
            int64_t op = gui_int_of(gui_entry_value(entry), &ok);
            const char16_t* name = ok && gui_session_ops.name ? gui_session_ops.name(int(op)) : nullptr;
            size_t k = 0;
            for (; name && name[k] && k + 1 < ACTION_UNITS; k++) out[k] = name[k];
            out[k] = 0;
            return;
        }
        default: out[put_number(action, 0, out)] = 0; return;
    }
}

// The integers as ⍕ writes them, blank-separated, cut to the room.
void put_integers(const int64_t* v, int n, char16_t* out, size_t room) {
    if (!room) return;
    size_t k = 0;
    char16_t digits[24];
    for (int i = 0; i < n && k + 1 < room; i++) {
        if (i) out[k++] = u' ';
        size_t d = put_number(v[i], 0, digits);
        for (size_t j = 0; j < d && k + 1 < room; j++) out[k++] = digits[j];
    }
    out[k] = 0;
}

// Arguments that are all integer scalars are kept as they are, without the
// formatter: up to the ones the line carries, else written here as ⍕ would.
int64_t integers[EVENT_VIEWER_INTEGERS];
int integer_count;

bool integer_arguments(word message) {
    uint64_t items = pocket_element_count(as_pocket(message));
    if (items > 2 && items - 2 > PARAMETER_UNITS / 24) return false;
    integer_count = 0;
    size_t k = 0;
    for (uint64_t i = 2; i < items; i++) {
        word v = gui_items(message)[i];
        if (!is_pocket_word(v)) return false;
        pocket* p = as_pocket(v);
        unsigned t = pocket_type(p);
        if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_rank(p) != 0 ||
            (t != ET_BOOLEAN && t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_INT64))
            return false;
        int64_t n = element_int(pocket_data(p), t, 0);
        if (integer_count < EVENT_VIEWER_INTEGERS) {
            integers[integer_count++] = n;
            continue;
        }
        // more than the line carries: all of them as text
        if (integer_count == EVENT_VIEWER_INTEGERS) {
            put_integers(integers, integer_count, parameters, PARAMETER_UNITS);
            k = std::char_traits<char16_t>::length(parameters);
            integer_count++;
        }
        parameters[k++] = u' ';
        k += put_number(n, 0, parameters + k);
        parameters[k] = 0;
    }
    return true;
}

// ⍕ of the message's items 2 onward into parameters, rows split by '\n'
// and their trailing blanks dropped. Runs under gui_protected_call.
void display_arguments(void* context) {
    auto* message = static_cast<temps_node*>(context);
    parameters[0] = 0;
    uint64_t items = pocket_element_count(as_pocket(message->pocket));
    pocket* args;
    if (items <= 2) {
        args = add_ref(shared_empty_char());
    } else {
        args = pocket_alloc(ET_NESTED, 1, items - 2);
        for (uint64_t i = 2; i < items; i++)
            gui_items(as_word(args))[i - 2] = as_word(add_ref(as_pocket(gui_items(message->pocket)[i])));
    }
    Rarg.pocket = as_word(args);
    format_monadic_handler();
    temps_node picture;
    temps_push(&picture, as_pocket(Rslt.pocket));
    Rslt.pocket = 0;
    release_register(Rarg);
    pocket* p = as_pocket(picture.pocket);
    uint64_t rows = pocket_rank(p) == 2 ? pocket_shape(p)[0] : 1;
    uint64_t cols = pocket_rank(p) == 2 ? pocket_shape(p)[1] : pocket_element_count(p);
    size_t k = 0;
    for (uint64_t r = 0; r < rows && k + 1 < PARAMETER_UNITS; r++) {
        if (r) parameters[k++] = u'\n';
        size_t start = k;
        for (uint64_t c = 0; c < cols && k + 1 < PARAMETER_UNITS; c++) {
            uint32_t ch = element_char(pocket_data(p), pocket_type(p), r * cols + c);
            parameters[k++] = ch < 0x10000 ? char16_t(ch) : u'?';
        }
        while (k > start && parameters[k - 1] == u' ') k--;
    }
    parameters[k] = 0;
    temps_pop(&picture);
    release_slot(&picture.pocket);
}

}  // namespace

int32_t event_sequence_next() {
    if (++sequence_counter <= 0) sequence_counter = 1;
    return sequence_counter;
}

bool event_viewer_wants(int object, int event, int kind) {
    return event_viewer_recording && event_viewer.wants && event_viewer.wants(object, event, kind);
}

const char16_t* event_viewer_parameters_text(const event_viewer_line& l, char16_t* out, size_t room) {
    if (l.parameters || !l.integers) return l.parameters;
    put_integers(l.integers, l.integer_count, out, room);
    return out;
}

// ⎕TS as "%4i %2i %2i %2i %2i %2i %3i"; all but the milliseconds are made once a second.
void event_viewer_stamp_text(int64_t seconds, int milliseconds, char16_t* out) {
    static int64_t second = INT64_MIN;
    static char16_t prefix[40];
    static size_t prefix_length = 0;
    if (seconds != second) {
        time_t secs = time_t(seconds);
        tm local{};
        localtime_r(&secs, &local);
        second = seconds;
        const int parts[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                              local.tm_sec};
        const size_t widths[6] = {4, 2, 2, 2, 2, 2};
        size_t k = 0;
        for (int i = 0; i < 6; i++) {
            if (i) prefix[k++] = u' ';
            k += put_number(parts[i], widths[i], prefix + k);
        }
        prefix[k++] = u' ';
        prefix_length = k;
    }
    for (size_t i = 0; i < prefix_length; i++) out[i] = prefix[i];
    out[prefix_length + put_number(milliseconds, 3, out + prefix_length)] = 0;
}

namespace {

// The four texts of the last row written, and the number that tells the
// viewer they are unchanged: most events repeat the object, event and
// action of the one before, so they are compared, not made again.
struct row_texts {
    uint32_t id;   // 0: none made
    int object, event, action;
    int32_t serial, cls;
    // the object table's stamp, table and the heap's epoch: while they stand,
    // so do the object's name and handlers
    gui_table_mark seen;
    const char16_t* type;
    const char16_t* event_name;
    size_t name_length, value_length;
    // the object whose type library names COM events (0: none); with one the
    // texts are made afresh at every event, as they follow the current
    // namespace and the library
    int namer;
    char16_t name[NAME_UNITS], shown_action[ACTION_UNITS], event_digits[24];
    char16_t row_name[TYPE_UNITS], com_event_name[NAME_UNITS];
};
row_texts last_texts;
uint32_t texts_counter = 0;

// Whether the text value v reads as the n units of s: asked twice at every
// event, so a vector of one- or two-byte characters is compared directly.
bool same_text(word v, const char16_t* s, size_t n) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
    // a one-character callback name is a scalar
    if (pocket_rank(p) == 1 ? p->w[0] != n : pocket_rank(p) != 0 || n != 1) return false;
    unsigned t = pocket_type(p);
    if (t == ET_WCHAR16) return memcmp(pocket_data(p), s, n * sizeof(char16_t)) == 0;
    if (t == ET_CHAR8 || t == ET_WCHAR8) {
        const uint8_t* c = static_cast<const uint8_t*>(pocket_data(p));
        for (size_t k = 0; k < n; k++)
            if (s[k] != c[k]) return false;
        return true;
    }
    return false;
}

// The handler's value that its action text shows: a nested value's first item.
word action_value(int action, word entry) {
    word v = gui_entry_value(entry);
    if (action != 100 && action != 104) return v;
    // a nested value is no text
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY && pocket_element_count(as_pocket(v)))
        v = gui_items(v)[0];
    return v;
}

// The name of an object relative to the current namespace ("." for the
// root) into out (TYPE_UNITS); false when it has none.
bool relative_name(int object, char16_t* out) {
    static char16_t path[PATH_TEXT_MAX], prefix[PATH_TEXT_MAX];
    size_t n = gui_head(object) ? put_text(gui_value(object, REC_PATH), path, PATH_TEXT_MAX) : 0;
    if (!n) return false;
    pocket* space = current_space();
    uint64_t p = space ? space_path_length(space) : 0;
    size_t from = 0;
    if (p && p + 1 < n && p < PATH_TEXT_MAX) {
        write_space_path(space, prefix + p);
        if (path[p] == u'.' && std::char_traits<char16_t>::compare(path, prefix, p) == 0) from = p + 1;
    }
    if (n - from == 1 && path[from] == u'#') path[from] = u'.';
    size_t k = 0;
    for (; from + k < n && k + 1 < TYPE_UNITS; k++) out[k] = path[from + k];
    out[k] = 0;
    return true;
}

// The object's texts of the last row brought up to date; false when it has no name.
bool texts_update(int object, int event, const int32_t* h) {
    row_texts& t = last_texts;
    bool settled = gui_table_unchanged(t.seen);
    bool same = t.id && t.object == object && t.serial == h[H_SERIAL] && t.cls == h[H_CLASS] &&
                (settled || same_text(gui_value(object, REC_PATH), t.name, t.name_length));
    // the same event of an object unchanged: the same action
    if (same && settled && t.event == event) return true;
    t.seen = gui_table_now();
    if (!same) {
        t.id = 0;
        // no name, no row
        t.name_length = put_text(gui_value(object, REC_PATH), t.name, NAME_UNITS);
        if (!t.name_length) return false;
        t.object = object;
        t.serial = h[H_SERIAL];
        t.cls = h[H_CLASS];
        t.type = gui_class_name(object == 1 ? 0 : h[H_CLASS]);
        t.namer = 0;
        // a control shows the OCXClass or Class object it was made from, which names its events
        if (t.cls == GC_OCXCONTROL || t.cls == GC_VBXCONTROL) {
            int row = gui_made_from_class_object_hook ? gui_made_from_class_object_hook(object) : 0;
            if (row && relative_name(row, t.row_name)) {
                t.type = t.row_name;
                t.namer = row;
            }
        } else if (t.cls == OLECLIENT_CLASS) {
            t.namer = object;
        }
    }
    if (!t.id || t.event != event) {
        same = false;
        t.event = event;
        t.event_name = nullptr;
        if (t.namer && event >= FIRST_COM_EVENT && event <= LAST_COM_EVENT && event_viewer_object_event_name_hook &&
            event_viewer_object_event_name_hook(t.namer, event, t.com_event_name, NAME_UNITS))
            t.event_name = t.com_event_name;
        if (!t.event_name) t.event_name = gui_event_name(event);
        if (!t.event_name) {
            t.event_digits[put_number(event, 0, t.event_digits)] = 0;
            t.event_name = t.event_digits;
        }
    }
    word entry = 0;
    int action = gui_handler(object, event, &entry);
    if (!same || action != t.action ||
        ((action == 100 || action == 101 || action == 104) &&
         !same_text(action_value(action, entry), t.shown_action + (action == 101), t.value_length)) ||
        action == 102) {
        same = false;
        t.action = action;
        action_text(object, event, t.shown_action);
        t.value_length = std::char_traits<char16_t>::length(t.shown_action);
        if (action == 104 && t.value_length >= 2) t.value_length -= 2;
        if (action == 101 && t.value_length) t.value_length--;
    }
    if (!same) {
        if (++texts_counter == 0) texts_counter = 1;
        // texts of a COM object are not shared with the next row
        t.id = t.namer ? 0 : texts_counter;
    }
    return true;
}

}  // namespace

void event_viewer_write(int object, int event, temps_node* message, int given, int32_t sequence) {
    int32_t* h = gui_head(object);
    if (!h || !event_viewer.add) return;
    if (!texts_update(object, event, h)) return;
    const row_texts& t = last_texts;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // a message that cannot be displayed leaves the column "N/A"
    bool numbers = false, shown = false;
    if (message && is_pocket_word(message->pocket) && pocket_kind_of(as_pocket(message->pocket)) == KIND_NESTED_ARRAY) {
        numbers = integer_arguments(message->pocket);
        shown = numbers ? integer_count > EVENT_VIEWER_INTEGERS
                        : gui_protected_call(display_arguments, message, nullptr);
        if (shown) numbers = false;
    }
    event_viewer_line line{t.name, t.type, event, t.event_name, t.shown_action, nullptr, shown ? parameters : nullptr,
                           uint32_t(h[H_THREAD]), sequence, given, t.id, numbers ? integers : nullptr,
                           numbers ? integer_count : 0, int64_t(now.tv_sec), int(now.tv_nsec / 1000000)};
    event_viewer.add(line);
}

void event_viewer_note(int object, int event, temps_node* message, int kind, int given, int32_t sequence) {
    if (event_viewer_wants(object, event, kind)) event_viewer_write(object, event, message, given, sequence);
}

namespace {
void list_one(int object, int event, word message, int32_t sequence, int given, void*) {
    if (!event_viewer_wants(object, event, EVK_LISTED)) return;
    temps_node held;
    temps_push(&held, is_pocket_word(message) ? add_ref(as_pocket(message)) : nullptr);
    event_viewer_write(object, event, &held, given, sequence);
    temps_pop(&held);
    release_slot(&held.pocket);
}
}  // namespace

void event_viewer_list_queue() {
    if (!event_viewer_recording) return;
    gui_queue_walk(list_one, nullptr);
}
