// Events: the queue that ⎕NQ fills and ⎕DQ empties, the handlers' actions
// (callbacks, expressions, ending ⎕DQ), the default processing of events and
// of the root object's methods, and Timer objects.
#include "drag_objects.h"
#include <cstdio>
#include <cstdlib>
#include "../apl/dudav/src/utf8form.h"
#include <cstring>
#include <ctime>
#include "status.h"
#include "gui_model.h"
#include "status_bar.h"
#include "idn_dates.h"
#include "session_object.h"
#include "session_events.h"
#include "gui_class_hooks.h"
#include "gui_fonts.h"
#include "text.h"
#include "gui_defer.h"
#include "deferred_show.h"
#include "modal_scope.h"
#include "modal_boxes.h"
#include "wndproc.h"
#include "gui_session_ops.h"
#include "callline.h"
#include "aplmon.h"
#include "nfile.h"
#include "sysvars.h"
#include "startup.h"
#include "config.h"
#include "editobj.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "host.h"
#include "idlewait.h"
#include "nameclass.h"
#include "match.h"
#include "names.h"
#include "nspath.h"
#include "oo.h"
#include "op.h"
#include "thread.h"
#include "modal_run.h"
#include "tokens.h"
#include "util.h"
#include "wrapcall.h"
#include "si.h"
#include "exec.h"
#include "execute.h"
#include "fnbody.h"
#include "fncall.h"
#include "sm_read.h"
#include "../platform/services/service_run.h"
#include "accel_table.h"
#include "menu_objects.h"
#include "event_viewer_feed.h"


int gui_running_object = 0;
// Filled by the COM server code: 4 ⎕NQ of an exported object's event.
bool (*nq_server_event_hook)(bool wanted) = nullptr;

namespace {

constexpr unsigned DQ_FRAME_CODE = 171;   // ⎕DQ's own code names its frames
constexpr uint64_t QUEUE_FIRST = 64;      // tuned: queue slots before it first grows
// A slot: the object, its serial, the event, for DragDrop the dragged
// object and its serial (0 0 when none), the event's sequence number and
// whether its message was given as an array.
enum { QH_OBJECT, QH_SERIAL, QH_EVENT, QH_OTHER, QH_OTHER_SERIAL, QH_SEQUENCE, QH_GIVEN, QH_WORDS };
constexpr int EV_DRAGDROP = 11;

void dq_steps(bool resumed);

bool result_used() { return shy_result_wanted(); }

void set_result(pocket* v) {
    release_register(Rslt);
    Rslt.pocket = as_word(v);
}

void interrupt_check() {
    gui_root_request_perform();
    if (interrupt_requested && interrupts_allowed) {
        interrupt_requested = 0;
        if (weak_interrupt_pending_flag) *weak_interrupt_pending_flag = 0;
        signal_error(ERR_INTERRUPT, 0, 0, "qwind2", __LINE__);
    }
}

bool object_alive(int n, int serial);

// ---- the queue: a ring of messages in the object table, and beside it an
// int32 vector of (head, count) followed by (object, serial, event) a slot ----
word queue_ring();

int32_t* queue_ends() {
    word e = gui_items(root_slot(RS_GUI_OBJECTS))[T_QUEUE_ENDS];
    if (!is_pocket_word(e) || pocket_type(as_pocket(e)) != ET_INT32 || pocket_element_count(as_pocket(e)) < 2)
        return nullptr;
    // slots of another size (a workspace saved by another build) are not read
    word ring = queue_ring();
    if (!is_pocket_word(ring) ||
        pocket_element_count(as_pocket(e)) != 2 + pocket_element_count(as_pocket(ring)) * QH_WORDS)
        return nullptr;
    return static_cast<int32_t*>(pocket_data(as_pocket(e)));
}

word queue_ring() { return gui_items(root_slot(RS_GUI_OBJECTS))[T_QUEUE]; }

void queue_store(int item, pocket* v) {
    word* cell = &gui_items(root_slot(RS_GUI_OBJECTS))[item];
    word old = *cell;
    *cell = as_word(v);
    release_word(old);
}

// Both parts at capacity cap, the live slots moved to the front.
void queue_resize(uint64_t cap) {
    int32_t* e = queue_ends();
    uint64_t old_cap = e ? pocket_element_count(as_pocket(queue_ring())) : 0;
    uint64_t head = e ? uint64_t(e[0]) : 0, count = e ? uint64_t(e[1]) : 0;
    pocket* ring = pocket_alloc(ET_NESTED, 1, cap);
    // the live messages move into the first slots; the rest hold the shared zero
    word zero = as_word(shared_zero());
    word* fresh = gui_items(as_word(ring));
    for (uint64_t i = 0; i < cap; i++) fresh[i] = zero;
    shared_zero()->ref_count += cap;
    temps_node hold;
    temps_push(&hold, ring);
    pocket* ints = pocket_alloc_unsqueezable(ET_INT32, 1, 2 + cap * QH_WORDS);
    int32_t* ni = static_cast<int32_t*>(pocket_data(ints));
    memset(ni, 0, (2 + cap * QH_WORDS) * sizeof(int32_t));
    e = queue_ends();
    // nothing below allocates: the two rings stay where they are
    word* from_ring = gui_items(queue_ring());
    word* to_ring = gui_items(hold.pocket);
    for (uint64_t i = 0; i < count; i++) {
        uint64_t from = (head + i) % old_cap;
        // a zero for a message: the counts stay as they were
        word moved = from_ring[from];
        from_ring[from] = to_ring[i];
        to_ring[i] = moved;
        memcpy(ni + 2 + i * QH_WORDS, e + 2 + from * QH_WORDS, QH_WORDS * sizeof(int32_t));
    }
    ni[0] = 0;
    ni[1] = int32_t(count);
    temps_pop(&hold);
    queue_store(T_QUEUE, as_pocket(hold.pocket));
    queue_store(T_QUEUE_ENDS, ints);
}

bool is_message(word v);
int message_object(word first, pocket** space);

// The message (in a node) for the object's event; at the back or the front.
// kind: how the Event Viewer is told of it (queued, or made by ⎕NQ).
void queue_put(int obj, int event, temps_node* message, bool front, int kind = EVK_QUEUED) {
    gui_table_check();
    // the dragged object of a DragDrop: the drop is cancelled if it goes first
    int other = 0;
    int32_t other_serial = 0;
    if (event == EV_DRAGDROP && is_message(message->pocket) && pocket_element_count(as_pocket(message->pocket)) > 2) {
        pocket* ns;
        other = message_object(gui_items(message->pocket)[2], &ns);
        if (int32_t* oh = other ? gui_head(other) : nullptr) other_serial = oh[H_SERIAL];
    }
    int32_t* e = queue_ends();
    if (!e) {
        queue_resize(QUEUE_FIRST);
        e = queue_ends();
    }
    uint64_t cap = pocket_element_count(as_pocket(queue_ring()));
    if (uint64_t(e[1]) == cap) {
        if (cap >= (uint64_t(1) << 28)) signal_error(ERR_LIMIT, 0, 0, "qwind2", __LINE__);
        queue_resize(cap * 2);
        cap *= 2;
        e = queue_ends();
    }
    uint64_t at = front ? (uint64_t(e[0]) + cap - 1) % cap : (uint64_t(e[0]) + uint64_t(e[1])) % cap;
    int32_t* slot = e + 2 + at * QH_WORDS;
    int32_t* oh = gui_head(obj);
    slot[QH_OBJECT] = obj;
    slot[QH_SERIAL] = oh ? oh[H_SERIAL] : 0;
    slot[QH_EVENT] = event;
    slot[QH_OTHER] = other;
    slot[QH_OTHER_SERIAL] = other_serial;
    int32_t sequence = slot[QH_SEQUENCE] = event_sequence_next();
    int given = slot[QH_GIVEN] = kind == EVK_MADE;
    if (front) e[0] = int32_t(at);
    e[1]++;
    // the slot's words are written before anything is released
    word* cell = &gui_items(queue_ring())[at];
    word old = *cell;
    *cell = as_word(add_ref(as_pocket(message->pocket)));
    release_word(old);
    if (event_viewer_recording) {
        // built here by the GUI code: noted as it occurs, then as queued
        if (kind == EVK_QUEUED) event_viewer_note(obj, event, message, EVK_NOTED, given, sequence);
        event_viewer_note(obj, event, message, kind, given, sequence);
        if (event_viewer.queue_changed) event_viewer.queue_changed();
    }
}

// Each APL thread has a queue of its own: the messages for the objects it
// made, in the order they came. They share one ring, each thread taking the
// first of its own; a message whose object is gone goes to whoever looks,
// and thread 0 takes those of objects whose thread has ended.
bool message_is_mine(const int32_t* slot) {
    if (!object_alive(slot[QH_OBJECT], slot[QH_SERIAL])) return true;
    uint32_t owner = uint32_t(gui_head(slot[QH_OBJECT])[H_THREAD]);
    if (!thread_number_live(owner)) owner = 0;
    return owner == current_thread_number();
}

// The innermost ⎕DQ's objects, found when a look through the queue first
// needs them: nothing a look does changes them.
constexpr int DQ_SCOPE_MAX = 65;   // ⎕DQ takes 64 objects, and the root
struct scope_seen {
    bool known = false;
    int count = 0;
    int objects[DQ_SCOPE_MAX];
};

// An event of an object outside the innermost ⎕DQ's scope stays queued.
bool message_ready(const int32_t* slot, scope_seen& seen) {
    if (!object_alive(slot[QH_OBJECT], slot[QH_SERIAL])) return true;
    if (!seen.known) {
        seen.count = gui_innermost_dq(seen.objects, DQ_SCOPE_MAX);
        seen.known = true;
    }
    return gui_in_modal_scope_of(slot[QH_OBJECT], seen.objects, seen.count);
}

// The position from the head of the running thread's first message, or -1.
int64_t queue_own_first(int32_t* e) {
    if (!e || e[1] == 0) return -1;
    bool lone = thread_count() == 1;   // a lone thread owns every message
    uint64_t cap = pocket_element_count(as_pocket(queue_ring()));
    scope_seen seen;
    for (uint64_t i = 0; i < uint64_t(e[1]); i++) {
        const int32_t* slot = e + 2 + ((uint64_t(e[0]) + i) % cap) * QH_WORDS;
        if ((lone || message_is_mine(slot)) && message_ready(slot, seen)) return int64_t(i);
    }
    return -1;
}

bool queue_has_own() { return queue_own_first(queue_ends()) >= 0; }

// A MouseUp or KeyPress waiting for the running thread, cancelled where it
// stands: 513, 516 or 519 for the button, the key code, or 0 for none.
int take_pending_release_at(int32_t* e) {
    if (!e) return 0;
    uint64_t cap = pocket_element_count(as_pocket(queue_ring()));
    bool lone = thread_count() == 1;
    for (uint64_t i = 0; i < uint64_t(e[1]); i++) {
        uint64_t at = (uint64_t(e[0]) + i) % cap;
        int32_t* slot = e + 2 + at * QH_WORDS;
        if (!(lone || message_is_mine(slot)) || !object_alive(slot[QH_OBJECT], slot[QH_SERIAL])) continue;
        if (slot[QH_EVENT] != 2 && slot[QH_EVENT] != 22) continue;
        word m = gui_items(queue_ring())[at];
        if (!is_pocket_word(m) || pocket_kind_of(as_pocket(m)) != KIND_NESTED_ARRAY ||
            pocket_element_count(as_pocket(m)) < 5)
            continue;
        word item = gui_items(m)[4];
        if (!is_pocket_word(item) || gui_is_text(item) || gui_count(item) != 1) continue;
        int v = int(gui_num_at(item, 0));
        int code = 0;
        if (slot[QH_EVENT] == 2) {
            code = v == 1 ? 513 : v == 2 ? 516 : v == 4 ? 519 : 0;
        } else {
            // modifier, lock and arrow keys end nothing
            bool quiet = v == 0x10 || v == 0x11 || v == 0x12 || v == 0x14 || (v >= 0x25 && v <= 0x28) || v == 0x90 ||
                         v == 0x91;
            code = quiet ? 0 : v;
        }
        slot[QH_SERIAL] = 0;   // cancelled, as a message whose object has gone
        return code;
    }
    return 0;
}

// The running thread's first message, taken off (counted) with its object
// and event, or nullptr.
pocket* queue_take_at(int32_t* e, int64_t k, int* obj, int* serial, int* event);
pocket* queue_take(int* obj, int* serial, int* event) {
    int32_t* e = queue_ends();
    int64_t k = queue_own_first(e);
    if (k < 0) return nullptr;
    return queue_take_at(e, k, obj, serial, event);
}

// The message k places from the head, taken off as above.
pocket* queue_take_at(int32_t* e, int64_t k, int* obj, int* serial, int* event) {
    uint64_t cap = pocket_element_count(as_pocket(queue_ring()));
    if (k > 0) {
        // the other threads' messages before it move up one place, keeping their order
        uint64_t to = (uint64_t(e[0]) + uint64_t(k)) % cap;
        word* ring = &gui_items(queue_ring())[0];
        word taken = ring[to];
        int32_t held[QH_WORDS];
        memcpy(held, e + 2 + to * QH_WORDS, sizeof held);
        for (uint64_t i = uint64_t(k); i > 0; i--) {
            uint64_t a = (uint64_t(e[0]) + i) % cap, b = (uint64_t(e[0]) + i - 1) % cap;
            ring[a] = ring[b];
            memcpy(e + 2 + a * QH_WORDS, e + 2 + b * QH_WORDS, QH_WORDS * sizeof(int32_t));
        }
        ring[e[0]] = taken;
        memcpy(e + 2 + uint64_t(e[0]) * QH_WORDS, held, sizeof held);
    }
    uint64_t at = uint64_t(e[0]);
    int32_t* slot = e + 2 + at * QH_WORDS;
    *obj = slot[QH_OBJECT];
    *serial = slot[QH_SERIAL];
    *event = slot[QH_EVENT];
    // a DragDrop whose dragged object has gone comes out as cancelled
    if (slot[QH_OTHER] && !object_alive(slot[QH_OTHER], slot[QH_OTHER_SERIAL])) *serial = 0;
    word* cell = &gui_items(queue_ring())[at];
    word v = *cell;
    // the shared zero needs no allocation
    *cell = as_word(add_ref(shared_zero()));
    e[0] = int32_t((at + 1) % cap);
    e[1]--;
    return as_pocket(v);
}

pocket* object_name(int n);

bool object_alive(int n, int serial) {
    int32_t* h = gui_head(n);
    return h && h[H_SERIAL] == serial;
}

bool flag_property(int n, int prop) {
    if (!gui_given(n, prop)) return true;
    bool ok;
    return gui_int_of(gui_value(n, REC_PROPS + prop), &ok) != 0;
}

uint64_t timer_interval(int n) {
    if (!gui_given(n, PX_INTERVAL)) return 1000;
    return uint64_t(gui_num_at(gui_value(n, REC_PROPS + PX_INTERVAL), 0));
}

}  // namespace

// Queues the event when the object has a handler for it: the message is
// the object's name and the event as the handler names it.
void gui_queue_handled_event(int obj, int event) {
    word entry;
    if (!gui_handler(obj, event, &entry)) return;
    temps_node msg;
    temps_push(&msg, pocket_alloc(ET_NESTED, 1, 2));
    gui_items(msg.pocket)[0] = as_word(add_ref(shared_zero()));
    gui_items(msg.pocket)[1] = as_word(add_ref(shared_zero()));
    gui_queue_message(obj, event, &msg);
    temps_pop(&msg);
    release_slot(&msg.pocket);
}

bool gui_queue_message(int obj, int event, temps_node* msg) {
    word entry;
    if (!gui_handler(obj, event, &entry)) return false;
    bool was_empty = !queue_has_own();
    pocket* name = object_name(obj);
    word* first = &gui_items(msg->pocket)[0];
    release_slot(first);
    *first = as_word(name);
    gui_handler(obj, event, &entry);
    pocket* d = gui_entry_message_designation(entry, event);
    word* cell = &gui_items(msg->pocket)[1];
    release_slot(cell);
    *cell = as_word(d);
    queue_put(obj, event, msg, false);
    return was_empty;
}

namespace {

// Queues Timer events of the timers due; the earliest next due time (0: none).
uint64_t timers_fire() { return gui_timers_pump(); }

// ---- messages ----
// An object's name in its messages: its path without the leading "#.".
pocket* object_name(int n) {
    word p = gui_value(n, REC_PATH);
    if (is_pocket_word(p) && !gui_is_text(p)) {
        // an object without a name is named by its namespace
        pocket* ns = gui_space_of_object(n);
        if (ns) return add_ref(ns);
        return gui_text_value(u"");
    }
    uint64_t len = gui_count(p);
    if (len < 2) return gui_text_value(u"#");
    pocket* v = vector_alloc_unsqueezable(ET_WCHAR16, len - 2);
    p = gui_value(n, REC_PATH);
    const char16_t* from = static_cast<const char16_t*>(pocket_data(as_pocket(p)));
    memcpy(pocket_data(v), from + 2, (len - 2) * sizeof(char16_t));
    return v;
}


// The namespace a name's node holds, or nullptr.
pocket* namespace_held(pocket* node) {
    word v = sn_class(node) == NC_NAMESPACE ? sn_value(node) : 0;
    pocket* ns = is_pocket_word(v) ? space_of_ref(v) : nullptr;
    return ns && is_namespace_pocket(ns) ? ns : nullptr;
}

// The object a message's first item names, 0 when none.
// The object table exists already (callers make sure first: making it
// would move the message).
int message_object(word first, pocket** space) {
    *space = nullptr;
    if (!is_pocket_word(first)) return 0;
    pocket* ns = nullptr;
    pocket* p = as_pocket(first);
    if (pocket_kind_of(p) == KIND_INTERP_RECORD || pocket_kind_of(p) == KIND_PLACEHOLDER) {
        ns = space_of_ref(first);
        if (ns && !is_namespace_pocket(ns)) ns = nullptr;
    } else if (pocket* node; gui_lookup_name_remembered(first, &node) && (ns = namespace_held(node))) {
        // the name of the last events: neither copied nor looked up again
    } else if (gui_is_text(first) && pocket_rank(p) <= 1) {
        static char32_t t[PATH_TEXT_MAX];
        uint64_t n = gui_text(first, t, PATH_TEXT_MAX);
        while (n && t[n - 1] == U' ') n--;
        if (n == 1 && (t[0] == U'.' || t[0] == U'#')) {
            ns = root_namespace();
        } else if (n) {
            // a name that holds a namespace needs no walk through frames
            pocket* node = gui_lookup_name(t, n);
            word v = node && sn_class(node) == NC_NAMESPACE ? sn_value(node) : 0;
            pocket* direct = is_pocket_word(v) ? space_of_ref(v) : nullptr;
            if (direct && is_namespace_pocket(direct)) {
                ns = direct;
            } else {
                push_space_frame();
                if (walk_path_text(t, n, 1, 0, nullptr, nullptr) >= 0) ns = current_space();
                pop_space_frame();
            }
        }
    } else {
        return 0;
    }
    *space = ns;
    return gui_object_of_space(ns);
}

// The event a message's second item names: its number; -1 for an unknown
// name; -2 for text that is no vector. A name found is put back in the
// message as the table spells it (the message in *slot made unshared).
constexpr uint64_t EVENT_MEMO_TEXT = 32;   // tuned: longer event names are looked up each time
int event_number_of_text(word second, bool* exact, bool* digits);

int message_event_number(word* slot) {
    word second = gui_items(*slot)[1];
    if (!is_pocket_word(second) || !gui_is_text(second)) {
        bool ok;
        int64_t e = is_pocket_word(second) && pocket_kind_of(as_pocket(second)) == KIND_SIMPLE_ARRAY &&
                            pocket_element_count(as_pocket(second)) == 1
                        ? gui_int_of(second, &ok)
                        : (ok = false, 0);
        return ok && e >= 0 && e <= 32767 ? int(e) : -1;
    }
    if (pocket_rank(as_pocket(second)) != 1) return -2;
    // the event name of the last message, found without a copy or a search
    static struct {
        char32_t text[EVENT_MEMO_TEXT];
        uint64_t n = 0;
        int e;
        bool exact;
    } last;
    bool exact = false;
    int e;
    gui_text_view view;
    if (last.n && gui_text_view_of(second, &view) && gui_text_view_is(view, last.text, last.n)) {
        e = last.e;
        exact = last.exact;
    } else {
        bool digits = false;
        e = event_number_of_text(second, &exact, &digits);
        if (digits || e < 0) return e;
        uint64_t n = pocket_element_count(as_pocket(second));
        if (n < EVENT_MEMO_TEXT) {
            gui_text(second, last.text, EVENT_MEMO_TEXT);
            last.n = n, last.e = e, last.exact = exact;
        }
    }
    if (!exact) {
        const char16_t* name = gui_event_name(e);
        pocket* spelt = gui_text_value(name);
        array_unshare(slot);
        word* cell = &gui_items(*slot)[1];
        release_slot(cell);
        *cell = as_word(spelt);
    }
    return e;
}

// The event a character vector names: its number or -1; *digits when it
// gives the number in digits.
int event_number_of_text(word second, bool* exact, bool* digits) {
    static char32_t t[256];
    uint64_t n = pocket_element_count(as_pocket(second));
    if (!n || n >= 256) return -1;
    gui_text(second, t, 256);
    *digits = true;
    int64_t v = 0;
    for (uint64_t i = 0; i < n && *digits; i++) {
        *digits = t[i] >= U'0' && t[i] <= U'9';
        v = v * 10 + (t[i] - U'0');
        if (v > 32767) return -1;
    }
    if (*digits) return int(v);
    int e = gui_event_number(t, n, exact);
    if (e < 0 && n > 2 && t[0] == U'o' && t[1] == U'n') e = gui_event_number(t + 2, n - 2), *exact = false;
    return e < 0 ? -1 : e;
}

// What each leading item of an event's message must be, after the object
// and the event: 'n' a simple numeric array, 'c' a simple character array,
// 'a' anything, 'o' an object (a namespace or its name).
const char* message_pattern(int event) {
    switch (event) {
        case 1: case 2: case 3: case 5: case 31: return "nnnn";
        case 10: return "on";
        case 11: return "onnnn";
        case 22: return "c";
        case 35: case 154: case 155: case 300: return "n";
        case 150: return "nna";
        case 151: case 161: case 162: case 175: case 176: return "nn";
        case 156: case 171: return "nnn";
        case 158: case 159: return "na";
        case 195: return "a";
        case 301: return "nc";
        default: return "";
    }
}

bool item_fits(word it, char code) {
    if (code == 'a') return true;
    if (!is_pocket_word(it)) return code == 'n';
    pocket* p = as_pocket(it);
    unsigned kind = pocket_kind_of(p);
    if (code == 'o') {
        if (kind == KIND_INTERP_RECORD || kind == KIND_PLACEHOLDER) return space_of_ref(it) != nullptr;
        return kind == KIND_SIMPLE_ARRAY && gui_is_text(it);
    }
    if (kind != KIND_SIMPLE_ARRAY) return false;
    return code == 'c' ? gui_is_text(it) || !pocket_element_count(p) : !gui_is_text(it);
}

// A message given by the workspace (⎕NQ's, a callback's): a vector of the
// object, the event and, for an object's event, the items the event's
// message begins with (more may follow; check_message_items). 0 when it
// fits, else the error: 11 for a message of the wrong form or an unknown
// event, 6 for an event named by text that is no vector. *event gets the
// event; the name is spelt as the table spells it.
int check_message(word* slot, int* event) {
    word m = *slot;
    if (!is_pocket_word(m) || pocket_kind_of(as_pocket(m)) != KIND_NESTED_ARRAY ||
        pocket_rank(as_pocket(m)) != 1 || pocket_element_count(as_pocket(m)) < 2)
        return 11;
    if (!item_fits(gui_items(m)[0], 'o')) return 11;
    word second = gui_items(m)[1];
    if (is_pocket_word(second) && pocket_kind_of(as_pocket(second)) != KIND_SIMPLE_ARRAY) return 11;
    int e = message_event_number(slot);
    if (e == -2) return 6;
    if (e < 0) return 11;
    *event = e;
    return 0;
}

// The items after the object and the event, for an event of an object.
int check_message_items(word m, int event) {
    if (event >= 1000) return 0;
    const char* pattern = message_pattern(event);
    uint64_t need = strlen(pattern);
    if (pocket_element_count(as_pocket(m)) < 2 + need) return 11;
    for (uint64_t i = 0; i < need; i++)
        if (!item_fits(gui_items(m)[2 + i], pattern[i])) return 11;
    return 0;
}

// ---- the root's methods and the default processing ----
// The process's own arguments, program name first.
pocket* command_line_args(bool joined) {
    static char buf[65536];
    FILE* f = fopen("/proc/self/cmdline", "rb");
    size_t len = f ? fread(buf, 1, sizeof buf - 1, f) : 0;
    if (f) fclose(f);
    buf[len] = 0;
    uint64_t count = 0;
    for (size_t i = 0; i < len; i++)
        if (!buf[i]) count++;
    if (joined) {
        for (size_t i = 0; i + 1 < len; i++)
            if (!buf[i]) buf[i] = ' ';
        return narrow_string_array(buf);
    }
    temps_node r;
    temps_push(&r, pocket_alloc(ET_NESTED, 1, count));
    for (uint64_t i = 0; i < count; i++) gui_items(r.pocket)[i] = as_word(add_ref(shared_zero()));
    size_t at = 0;
    for (uint64_t i = 0; i < count; i++) {
        pocket* t = narrow_string_array(buf + at);
        word* cell = &gui_items(r.pocket)[i];
        release_slot(cell);
        *cell = as_word(t);
        at += strlen(buf + at) + 1;
    }
    temps_pop(&r);
    return as_pocket(r.pocket);
}

pocket* environment_value(word names) {
    bool one = gui_is_text(names);
    if (!one && (!is_pocket_word(names) || pocket_kind_of(as_pocket(names)) != KIND_NESTED_ARRAY))
        signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    uint64_t m = one ? 1 : pocket_element_count(as_pocket(names));
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(names)));
    temps_node r;
    temps_push(&r, one ? nullptr : pocket_alloc(ET_NESTED, 1, m));
    for (uint64_t i = 0; !one && i < m; i++) gui_items(r.pocket)[i] = as_word(add_ref(shared_zero()));
    for (uint64_t i = 0; i < m; i++) {
        word name = one ? hold.pocket : gui_items(hold.pocket)[i];
        if (!gui_is_text(name)) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
        if (pocket_rank(as_pocket(name)) > 1) signal_error(ERR_RANK, 0, 0, "qwind2", __LINE__);
        static char32_t t[1024];
        static char16_t w[1024];
        if (pocket_element_count(as_pocket(name)) >= 1024) signal_error(ERR_LIMIT, 0, 0, "qwind2", __LINE__);
        uint64_t n = gui_text(name, t, 1024), a = 0;
        while (n && t[n - 1] == U' ') n--;
        while (a < n && t[a] == U' ') a++;
        uint64_t k = 0;
        for (uint64_t j = a; j < n; j++) w[k++] = char16_t(t[j]);
        w[k] = 0;
        const char16_t* v = k ? config_value(w) : nullptr;
        pocket* value = v ? gui_text_value(v) : add_ref(shared_empty_char());
        if (one) {
            r.pocket = as_word(value);
        } else {
            word* cell = &gui_items(r.pocket)[i];
            release_slot(cell);
            *cell = as_word(value);
        }
    }
    temps_pop(&r);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return as_pocket(r.pocket);
}

void destroy_object(int n) {
    if (n <= 1 || !gui_record(n)) return;
    pocket* ns = gui_space_of_object(n);
    // the name goes from its namespace; a reference kept elsewhere then
    // holds a plain namespace
    word path = gui_value(n, REC_PATH);
    if (gui_is_text(path)) {
        static char32_t t[PATH_TEXT_MAX];
        uint64_t len = gui_text(path, t, PATH_TEXT_MAX);
        int64_t dot = -1;
        for (uint64_t i = 0; i < len; i++)
            if (t[i] == U'.') dot = int64_t(i);
        if (ns && dot > 0) {
            push_space_frame();
            set_current_space(root_slot(RS_ROOT_SPACE));
            bool there = dot <= 1 || walk_path_text(t + 2, uint64_t(dot) - 2, 1, 0, nullptr, nullptr) >= 0;
            pocket* node = there ? lookup_name_text(t + dot + 1, len - uint64_t(dot) - 1, ET_WCHAR32, 0) : nullptr;
            if (node && sn_class(node) == NC_NAMESPACE) symbol_expunge(node);
            pop_space_frame();
        }
    }
    if (gui_record(n)) {
        pocket* left = gui_space_of_object(n);
        if (left) {
            word g = pword(left, NS_GUI);
            pword(left, NS_GUI) = 0;
            release_word(g);
        }
        gui_drop_record(n);
    }
}

}  // namespace

void gui_destroy_object(int n, int) { destroy_object(n); }

namespace {

pocket* wait_on(int n);

bool is_message(word v);

pocket* float_vector2(double a, double b) {
    pocket* p = pocket_alloc_unsqueezable(ET_FLOAT64, 1, 2);
    static_cast<double*>(pocket_data(p))[0] = a;
    static_cast<double*>(pocket_data(p))[1] = b;
    return p;
}

// NameFromHandle: the full name of the object whose window has the handle,
// an empty vector when no live object has it.
pocket* name_from_handle(word message) {
    if (pocket_element_count(as_pocket(message)) != 3) signal_error(ERR_LENGTH, 0, 0, "qwind2", __LINE__);
    word h = gui_items(message)[2];
    bool ok = false;
    int64_t handle = is_pocket_word(h) && !gui_is_text(h) && gui_count(h) == 1 ? gui_int_of(h, &ok) : 0;
    if (!ok) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    int n = handle > 0 ? gui_object_of_handle(uintptr_t(handle)) : 0;
    word path = n ? gui_value(n, REC_PATH) : 0;
    return path ? add_ref(as_pocket(path)) : add_ref(shared_empty_char());
}

// Configure's default: the object takes the message's y x height width. A
// message that holds no such rectangle moves nothing.
void configure_default(int n, int cls, word message) {
    // items past the rectangle are the caller's own
    if (!is_message(message) || pocket_element_count(as_pocket(message)) < 6)
        signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    double r[4];
    for (int i = 0; i < 4; i++) {
        word item = gui_items(message)[2 + i];
        if (!is_pocket_word(item) || pocket_kind_of(as_pocket(item)) != KIND_SIMPLE_ARRAY ||
            pocket_element_count(as_pocket(item)) != 1 || gui_is_text(item))
            signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
        r[i] = gui_num_at(item, 0);
    }
    // both are checked before either is kept
    temps_node posn, size, checked_posn, checked_size;
    temps_push(&posn, float_vector2(r[0], r[1]));
    temps_push(&size, float_vector2(r[2], r[3]));
    temps_push(&checked_posn, nullptr);
    temps_push(&checked_size, nullptr);
    pocket* out = nullptr;
    int e = gui_check_value(cls, PX_POSN, posn.pocket, &out);
    checked_posn.pocket = as_word(out);
    if (e) signal_error(e, 0, 0, "qwind2", __LINE__);
    out = nullptr;
    e = gui_check_value(cls, PX_SIZE, size.pocket, &out);
    checked_size.pocket = as_word(out);
    if (e) signal_error(e, 0, 0, "qwind2", __LINE__);
    temps_pop(&checked_size);
    temps_pop(&checked_posn);
    temps_pop(&size);
    temps_pop(&posn);
    gui_store(n, REC_PROPS + PX_POSN, as_pocket(checked_posn.pocket));
    gui_set_given(n, PX_POSN, true);
    gui_store(n, REC_PROPS + PX_SIZE, as_pocket(checked_size.pocket));
    gui_set_given(n, PX_SIZE, true);
    release_slot(&size.pocket);
    release_slot(&posn.pocket);
    // the window goes where the record now says
    gui_window_sync(n, PX_POSN);
}

pocket* service_state_get() {
    pocket* v = pocket_alloc_unsqueezable(ET_INT32, 1, 7);
    service_status_copy(static_cast<int32_t*>(pocket_data(v)));
    return v;
}

// SetServiceState: up to seven numbers, given as items or as one vector,
// over the leading words of the status, which is then reported; 0 when it
// was, else the report's error code.
pocket* service_state_set(word message) {
    uint64_t items = pocket_element_count(as_pocket(message));
    double values[7];
    uint64_t k = 0;
    for (uint64_t i = 2; i < items; i++) {
        word it = gui_items(message)[i];
        if (!is_pocket_word(it) || pocket_kind_of(as_pocket(it)) != KIND_SIMPLE_ARRAY || gui_is_text(it))
            signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
        uint64_t m = pocket_element_count(as_pocket(it));
        for (uint64_t j = 0; j < m; j++) {
            if (k == 7) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
            values[k++] = gui_num_at(it, j);
        }
    }
    int32_t words[7];
    for (uint64_t i = 0; i < k; i++) {
        double r = values[i] < 0 ? values[i] - 0.5 : values[i] + 0.5;
        // a status word is 32 bits: what does not fit is no state
        if (!(r > -2147483649.0 && r < 4294967296.0)) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
        words[i] = int32_t(uint32_t(int64_t(r)));
    }
    service_status_store(words, int(k));
    return int_scalar_from_i64(service_state_report());
}

// Aplmon: monitoring moves to the named file ('' stops); the file left, as
// text, or '' when there was none.
pocket* aplmon_switch(word message) {
    if (pocket_element_count(as_pocket(message)) != 3) signal_error(ERR_LENGTH, 0, 0, "qwind2", __LINE__);
    word name = gui_items(message)[2];
    if (!gui_is_text(name)) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    if (pocket_rank(as_pocket(name)) > 1) signal_error(ERR_RANK, 0, 0, "qwind2", __LINE__);
    constexpr uint64_t LONGEST = 259;
    if (pocket_element_count(as_pocket(name)) > LONGEST) signal_error(ERR_LIMIT, 0, 0, "qdq", 3619);
    static char32_t t[LONGEST + 1];
    static char path[4 * LONGEST + 1];
    uint64_t n = gui_text(name, t, LONGEST + 1);
    native_name_utf8(t, uint32_t(n), path);
    const char* left = aplmon_set_file(path);
    if (!left) return add_ref(shared_empty_char());
    static char16_t w[4 * LONGEST + 1];
    utf8_to_utf16_lossless(left, strlen(left), w, 4 * LONGEST + 1);
    return gui_text_value(w);
}

// Default processing: its value (counted), or nullptr with *code set.
pocket* default_processing(int n, int event, word message, int* code) {
    *code = 1;
    int32_t* h = gui_head(n);
    int cls = h ? h[H_CLASS] : -1;
    if (const gui_class_hook* k = gui_class_hook_of(cls); k && k->method) {
        int handled = 0;
        pocket* v = k->method(n, event, message, &handled);
        if (handled) return v;
    }
    int focus_handled = 0;
    pocket* focus_value = gui_focus_default(n, event, &focus_handled);
    if (focus_handled) return focus_value;
    if (cls == GC_ROOT && gui_root_method_hook) {
        int handled = 0;
        pocket* v = gui_root_method_hook(event, message, &handled);
        if (handled) return v;
    }
    if (cls == GC_ROOT) {
        switch (event) {
            case 263: return idn_to_date_method(message);
            case 264: return date_to_idn_method(message);
            case 510:
                if (pocket_element_count(as_pocket(message)) != 3) signal_error(ERR_LENGTH, 0, 0, "qwind2", __LINE__);
                return environment_value(gui_items(message)[2]);
            case 512: return aplmon_switch(message);
            case 145: return command_line_args(true);
            case 148: return command_line_args(false);
            case 92: return service_state_get();
            case 93: return service_state_set(message);
            case 131: *code = 0; return nullptr;   // no account here may shut the machine down
            case 136: return name_from_handle(message);
            default: break;
        }
    }
    if (event == 146 && cls >= 0) return get_text_size_method(n, message);
    if (event == 240 && cls >= 0) return choose_font_method(n, message);
    if (mdi_method(n, event, message)) return nullptr;
    if (event == 11 && drag_drop_default(n, message)) return nullptr;   // DragDrop onto the parent moves
    if (gui_window_default_hook && gui_window_default_hook(n, event, message)) return nullptr;
    if (event == 31 && cls >= 0 && gui_class_has_property(cls, PX_POSN) && gui_class_has_property(cls, PX_SIZE)) {
        configure_default(n, cls, message);
        return nullptr;
    }
    // Wait: ⎕DQ on the object
    if (event == 147 && (cls == GC_ROOT || cls == GC_FORM || cls == GC_SUBFORM)) return wait_on(n);
    if (event == 33 && n > 1) destroy_object(n);
    return nullptr;
}

// ---- running handlers ----
struct dq_state {
    int objects[64];
    int serials[64];
    int count;
    bool root;
};

// The object's path and the callback's text as UTF-8, whatever characters they hold.
void text_as_utf8(word v, char* out, size_t cap) {
    static char32_t t[520];
    uint64_t k = gui_is_text(v) && gui_count(v) < 510 ? gui_text(v, t, 520) : 0;
    size_t at = 0;
    for (uint64_t i = 0; i < k && at + 7 < cap; i++) at += utf8_encode_char(uint32_t(t[i]) & 0x7FFFFFFF, out + at);
    out[at] = 0;
}

[[noreturn]] void binding_error(int n, const char* format, word name) {
    char obj[1200], fn[2100];
    text_as_utf8(gui_value(n, REC_PATH), obj, sizeof obj);
    text_as_utf8(name, fn, sizeof fn);
    char msg[2400];
    snprintf(msg, sizeof msg, format, fn);
    status_printf2("%s: %s", obj, msg);
    signal_error(ERR_VALUE, 0, 0, "qwind2", __LINE__);
}

// The value a finished call left in Rslt (its count moves out to the
// caller); the call's function and arguments go.
word take_call_value() {
    word r = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    release_slot(&PFUNCTION);
    release_register(Larg);
    release_register(Rarg);
    return r;
}

// Runs the function in PFUNCTION on Larg/Rarg as a call from here: its value
// (counted) or nullptr; an error it does not trap becomes the caller's.
pocket* run_protected(int n) {
    int outer = gui_running_object;
    gui_running_object = n;
    release_register(Rslt);
    calling_line_keep(DQ_FRAME_CODE);
    int error = run_now_protected(CALLER_GUI_EVENT);
    gui_running_object = outer;
    if (error) {
        calling_line_restore(DQ_FRAME_CODE);
        signal_uncaught_error(error, "qwind2", __LINE__);
    }
    operator_frame_pop();
    word r = take_call_value();
    return is_pocket_word(r) ? as_pocket(r) : nullptr;
}

// Binds the event's callback and loads it with its arguments: the function
// in PFUNCTION, the handler's extra value in Larg, the message in Rarg.
void callback_bind(int n, int event, word message) {
    word entry;
    gui_handler(n, event, &entry);
    word name = gui_entry_value(entry);
    static char32_t t[1024];
    uint64_t moves = g_compaction_count;
    pocket* node = nullptr;
    if (!gui_lookup_name_remembered(name, &node)) {
        uint64_t len = gui_count(name) < 1024 ? gui_text(name, t, 1024) : 0;
        node = len ? gui_lookup_name(t, len) : nullptr;
    }
    // the handler's words are found again only if the heap moved meanwhile
    if (g_compaction_count != moves) {
        gui_handler(n, event, &entry);
        name = gui_entry_value(entry);
    }
    if (!node || (sn_class(node) != NC_FUNCTION) || !is_pocket_word(sn_value(node)))
        binding_error(n, "Callback '%s' is not a defined function", name);
    word extra;
    bool has_extra = gui_entry_extra(entry, &extra);
    release_slot(&PFUNCTION);
    PFUNCTION = as_word(add_ref(as_pocket(sn_value(node))));
    release_register(Larg);
    release_register(Rarg);
    // a defined function takes what its header asks for: a niladic one no
    // message, a dyadic one the extra value (an empty vector when none)
    pocket* fn = defined_function_of(PFUNCTION);
    uint32_t h = fn ? record_header_flags(fn) : HF_RIGHT | HF_LEFT | HF_OPTIONAL_LEFT;
    if (has_extra && (h & HF_LEFT)) Larg.pocket = as_word(add_ref(as_pocket(extra)));
    else if ((h & HF_LEFT) && !(h & HF_OPTIONAL_LEFT)) Larg.pocket = as_word(add_ref(shared_empty_numeric()));
    if (h & HF_RIGHT) {
        Rarg.pocket = as_word(add_ref(as_pocket(message)));
        return;
    }
    // a niladic function is called by its name, as ⍎ calls it
    release_register(Larg);
    release_slot(&PFUNCTION);
    PFUNCTION = TK_EXECUTE;
    execute_value_optional = !(h & HF_RESULT);
    gui_handler(n, event, &entry);
    Rarg.pocket = as_word(add_ref(as_pocket(gui_entry_value(entry))));
}

// The callback bound, then the CurObj fields told whose it is (that may
// allocate: the registers hold all the call needs by then).
void callback_setup(int n, int event, word message) {
    callback_bind(n, event, message);
    status_current_object(n);
}

// Starts the callback as f&message: the new thread's number is dropped.
void callback_in_thread(int n, int event, temps_node* message) {
    callback_setup(n, event, message->pocket);
    temps_node call;
    temps_push(&call, token_pocket_new(TK_AMPERSAND));
    tp_word(call.pocket, TP_LEFT) = PFUNCTION;  // the reference moves in
    PFUNCTION = call.pocket;
    temps_pop(&call);
    ampersand_apply(0);
    release_register(Rslt);
    release_register(Larg);
    release_register(Rarg);
}

// A callback's value (counted) or nullptr, run as a call from here.
pocket* run_callback(int n, int event, temps_node* message) {
    callback_setup(n, event, message->pocket);
    // no frame of ⎕DQ stands above to excuse a missing value: only a
    // callback whose header has a result is asked for one
    pocket* fn = defined_function_of(PFUNCTION);
    uint32_t h = fn ? record_header_flags(fn) : HF_RESULT;
    uint8_t wanted = result_expected;
    result_expected = PFUNCTION != TK_EXECUTE && (h & HF_RESULT);
    pocket* r = run_protected(n);
    result_expected = wanted;
    return r;
}

// An expression runs in the object's namespace and its value is shown.
void run_expression(int n, word entry) {
    temps_node text;
    temps_push(&text, add_ref(as_pocket(gui_entry_value(entry))));
    push_space_frame();
    pocket* ns = gui_space_of_object(n);
    if (ns) set_current_space(as_word(ns));
    release_slot(&PFUNCTION);
    PFUNCTION = TK_EXECUTE;
    release_register(Larg);
    release_register(Rarg);
    Rarg.pocket = text.pocket;
    text.pocket = 0;
    temps_pop(&text);
    uint8_t wanted = result_expected;
    result_expected = 0;
    pocket* r = run_protected(n);
    result_expected = wanted;
    pop_space_frame();
    if (r) {
        release_register(Rarg);
        Rarg.pocket = as_word(r);
        show_line_value(0);
        release_register(Rarg);
    }
}

// A callback's value as a message for the default processing.
bool is_message(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY &&
           pocket_rank(as_pocket(v)) == 1 && pocket_element_count(as_pocket(v)) >= 2;
}

struct dq_state;
bool in_scope(const dq_state* s, int n);

// A callback's value r (counted, may be nullptr): whether the default
// processing runs; a message other than the event's own replaces it (its
// event and object then in *n and *event).
bool callback_value(pocket* r, int* n, int* event, temps_node* message) {
    if (!r) return true;
    bool run_default = true;
    temps_node res;
    temps_push(&res, r);
    if (pocket_kind_of(r) == KIND_SIMPLE_ARRAY) {
        // its first item: 0 suppresses the default processing
        bool ok;
        int64_t x = pocket_element_count(r) ? gui_int_of(as_word(r), &ok) : 0;
        if (pocket_element_count(r) > 1) x = int64_t(gui_num_at(as_word(r), 0));
        run_default = x != 0;
    } else if (!arrays_match(as_pocket(res.pocket), as_pocket(message->pocket))) {
        // another message: its event runs by default in place of this one
        int e = 0;
        int code = check_message(&res.pocket, &e);
        if (code) signal_error(code == 6 ? ERR_VALUE : ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
        pocket* ns;
        int other = message_object(gui_items(res.pocket)[0], &ns);
        if (!other) signal_error(ERR_VALUE, 0, 0, "qwind2", __LINE__);
        if (check_message_items(res.pocket, e)) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
        *event = e;
        *n = other;
        word old = message->pocket;
        message->pocket = res.pocket;
        res.pocket = 0;
        release_word(old);
    }
    temps_pop(&res);
    release_slot(&res.pocket);
    return run_default;
}

void default_after(int n, int event, temps_node* message, temps_node* value) {
    if (!gui_record(n)) return;
    int code;
    pocket* v = default_processing(n, event, message->pocket, &code);
    if (value) {
        release_slot(&value->pocket);
        value->pocket = v ? as_word(v) : as_word(int_scalar_from_i64(code));
    } else if (v) {
        word w = as_word(v);
        release_word(w);
    }
}

[[noreturn]] void frame_callback_start(int n, int event, temps_node* message);

// Acts on one event: 1 when it ends the ⎕DQ of s (action 1 on one of its
// objects). value: what the default processing gave (⎕NQ 1 and 2). From the
// ⎕DQ frame (in_frame) a callback is started on the state indicator and this
// never returns for it: the frame resumes when the callback has returned.
int dispatch(int n, int event, temps_node* message, bool run_handler, temps_node* value, const dq_state* s,
             bool in_frame = false) {
    word entry = 0;
    int action = run_handler ? gui_handler(n, event, &entry) : 0;
    // an inactive object's events get no handler
    if (action && n > 1 && !flag_property(n, PX_ACTIVE) && gui_head(n)[H_CLASS] != GC_TIMER) action = 0;
    // a message made by ⎕NQ keeps its event item as given
    bool run_default = true;
    switch (action) {
        case 1:
            if (!s || in_scope(s, n)) return 1;
            run_default = false;
            break;
        case 104:
            // the callback runs in a thread of its own and gives no value
            callback_in_thread(n, event, message);
            break;
        case 100:
            if (in_frame) frame_callback_start(n, event, message);
            run_default = callback_value(run_callback(n, event, message), &n, &event, message);
            break;
        case 101: run_expression(n, entry); break;
        case 102: {
            // a session operation: what must run the interpreter waits for
            // the next step of the loop, or the session's next line
            bool ok;
            int64_t op = gui_int_of(gui_entry_value(entry), &ok);
            if (ok && gui_session_ops.run) gui_session_ops.run(int(op));
            break;
        }
        case 103: run_default = false; break;
        default: break;
    }
    if (run_default) default_after(n, event, message, value);
    return 0;
}

// An object ⎕DQ waits for, or one of their children.
bool in_scope(const dq_state* s, int n) {
    if (s->root) return true;
    for (int guard = 0; n > 1 && guard < 1 << 20; guard++) {
        for (int i = 0; i < s->count; i++)
            if (s->objects[i] == n) return true;
        int32_t* h = gui_head(n);
        n = h ? h[H_PARENT] : 0;
    }
    return false;
}

// ---- boxes that have answered (modal_boxes.h) ----
// A box that has answered stays in its ⎕DQ's list with its serial
// complemented: it is not shown again, and while its answer waits in the
// queue the ⎕DQ goes on for it and ends on it when that is its action.
bool box_answered(int n, int serial) { return serial < 0 && object_alive(n, ~serial); }

bool queue_holds_object(int n) {
    int32_t* e = queue_ends();
    if (!e) return false;
    uint64_t cap = pocket_element_count(as_pocket(queue_ring()));
    for (uint64_t i = 0; i < uint64_t(e[1]); i++) {
        const int32_t* slot = e + 2 + ((uint64_t(e[0]) + i) % cap) * QH_WORDS;
        if (slot[QH_OBJECT] == n && object_alive(n, slot[QH_SERIAL])) return true;
    }
    return false;
}

// Whether ⎕DQ has nothing left to wait for.
bool dq_done(const dq_state* s) {
    if (s->root) {
        // forms, or timers, or handlers of the root keep it going
        int limit = gui_object_limit();
        for (int k = 2; k < limit; k++) {
            int32_t* h = gui_head(k);
            if (!h) continue;
            if (h[H_CLASS] == GC_TIMER && flag_property(k, PX_ACTIVE) && gui_head(k)[H_SERIAL]) return false;
            if (h[H_CLASS] == GC_FORM) return false;
            if (const gui_class_hook* c = gui_class_hook_of(h[H_CLASS]); c && c->keeps_waiting && c->keeps_waiting())
                return false;
        }
        word l = gui_value(1, REC_HANDLERS);
        return !(is_pocket_word(l) && pocket_element_count(as_pocket(l)));
    }
    for (int i = 0; i < s->count; i++) {
        int n = s->objects[i];
        if (!box_answered(n, s->serials[i]) && !object_alive(n, s->serials[i])) return true;
    }
    for (int i = 0; i < s->count; i++) {
        int n = s->objects[i];
        if (box_answered(n, s->serials[i])) {
            if (queue_holds_object(n)) return false;
            continue;
        }
        int cls = gui_head(n)[H_CLASS];
        if ((gui_class_has_property(cls, PX_VISIBLE) && flag_property(n, PX_VISIBLE)) || flag_property(n, PX_ACTIVE))
            return false;
    }
    return true;
}

// A wait also ends for deferred actions: the object they remove may be
// the one it waits on.
bool queue_not_empty(void*) { return queue_has_own() || deferred_actions_ready(); }

constexpr uint64_t EXTERNAL_WAIT_MS = 60000;   // tuned: a wait for outside events looks round this often

bool external_sources_live() {
    if (service_running()) return true;   // its control requests can still come
    int limit = gui_object_limit();
    for (int k = 2; k < limit; k++) {
        int32_t* h = gui_head(k);
        const gui_class_hook* c = h ? gui_class_hook_of(h[H_CLASS]) : nullptr;
        if (c && c->keeps_waiting && c->keeps_waiting()) return true;
    }
    return false;
}

// The loop of ⎕DQ: the message that ended it (counted), or nullptr.
pocket* dq_loop(const dq_state* s) {
    for (;;) {
        interrupt_check();
        run_deferred_gui_actions();   // objects whose names went are gone first
        flush_deferred_gui(1);        // a callback's new windows show before the next wait
        if (gui_session_ops.run_posted) gui_session_ops.run_posted();
        // an object that is done ends ⎕DQ before anything waits
        if (dq_done(s)) return nullptr;
        if (!queue_has_own()) {
            uint64_t next = timers_fire();
            if (queue_has_own()) continue;
            // sockets and the like post events from outside: the wait goes on for them
            if (!next && external_sources_live()) next = monotonic_ms() + EXTERNAL_WAIT_MS;
            if (!next) return nullptr;
            if (thread_wait(TS_DELAY, queue_not_empty, nullptr, next) < 0) return nullptr;
            continue;
        }
        int n, serial, event;
        temps_node msg;
        temps_push(&msg, queue_take(&n, &serial, &event));
        int ends = object_alive(n, serial) ? dispatch(n, event, &msg, true, nullptr, s) : 0;
        temps_pop(&msg);
        if (ends) return as_pocket(msg.pocket);
        release_slot(&msg.pocket);
    }
}

pocket* wait_on(int n) {
    dq_state s;
    s.count = 0;
    s.root = n == 1;
    if (n > 1) {
        s.objects[0] = n;
        s.serials[0] = gui_head(n)[H_SERIAL];
        s.count = 1;
    }
    pocket* ended = dq_loop(&s);
    return ended ? ended : add_ref(shared_empty_char());
}

// The message of ⎕NQ (in Rarg), checked: object, event and the namespace.
// Whether the message names a namespace is left in *in_space. known: the
// message's object when nq_member_call found it already, else -1.
int checked_message(int* event, bool* in_space, int known, bool known_space) {
    int code = check_message(&Rarg.pocket, event);
    if (code) signal_error(code == 6 ? ERR_VALUE : ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    int n = known;
    *in_space = known_space;
    if (known < 0) {
        pocket* space;
        n = message_object(gui_items(Rarg.pocket)[0], &space);
        *in_space = space != nullptr;
    }
    if (n && check_message_items(Rarg.pocket, *event)) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    return n;
}

int nq_mode() {
    word l = Larg.pocket;
    if (!is_pocket_word(l)) return 0;
    if (pocket_element_count(as_pocket(l)) != 1) signal_error(ERR_LENGTH, 0, 0, "qwind2", __LINE__);
    bool ok;
    int64_t x = gui_int_of(l, &ok);
    if (!ok || x < 0 || x > 4) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    return int(x);
}

int event_action(int n, int event);
[[noreturn]] void nq_callback_in_frame(int n, int event, bool wanted);

// ⎕NQ naming no event of an object whose class calls its members by name:
// the member is called at once and its result is ⎕NQ's. false when the
// message is not such a call. The object it found is left in *found (-1
// when it looked for none).
bool nq_member_call(bool wanted, int* found, bool* found_space) {
    *found = -1;
    word m = Rarg.pocket;
    if (!is_pocket_word(m) || pocket_kind_of(as_pocket(m)) != KIND_NESTED_ARRAY || pocket_rank(as_pocket(m)) != 1 ||
        pocket_element_count(as_pocket(m)) < 2)
        return false;
    pocket* space = nullptr;
    bool named = item_fits(gui_items(m)[0], 'o');
    int n = named ? message_object(gui_items(m)[0], &space) : 0;
    if (named) *found = n, *found_space = space != nullptr;
    const gui_class_hook* c = n > 1 ? gui_class_hook_of(gui_head(n)[H_CLASS]) : nullptr;
    if (!c || !c->call_by_name || !gui_is_text(gui_items(m)[1]) || message_event_number(&Rarg.pocket) >= 0)
        return false;
    temps_node msg;
    temps_push(&msg, add_ref(as_pocket(Rarg.pocket)));
    pocket* result = nullptr;
    bool called = c->call_by_name(n, msg.pocket, &result);
    temps_pop(&msg);
    release_slot(&msg.pocket);
    if (!called) {
        if (result) release_word(as_word(result));
        signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    }
    if (!wanted) {
        if (result) release_word(as_word(result));
        return true;
    }
    set_result(result ? result : add_ref(shared_empty_numeric()));
    return true;
}

// ⎕NQ's message made into an event at once: the Event Viewer is told.
void nq_viewer_note(int n, int event) {
    temps_node msg;
    temps_push(&msg, add_ref(as_pocket(Rarg.pocket)));
    event_viewer_note(n, event, &msg, EVK_MADE, 1, event_sequence_next());
    temps_pop(&msg);
    release_slot(&msg.pocket);
}

void nq(int mode) {
    gui_table_check();
    bool wanted = result_used();   // read before a callback runs
    int found = -1;
    bool found_space = false;
    if (mode != 4 && nq_member_call(wanted, &found, &found_space)) return;
    if (mode == 4 && nq_server_event_hook && nq_server_event_hook(wanted)) return;
    int event;
    bool space;
    int n = checked_message(&event, &space, found, found_space);   // the object found above is not looked up again
    if (!n && space) {
        // a plain namespace answers only the class system's two requests
        if ((event != 547 && event != 548) || (mode != 0 && mode != 2)) signal_error(ERR_VALUE, 0, 0, "qwind2", __LINE__);
        release_register(Larg);
        quad_nq_monadic();
        return;
    }
    if (!n) signal_error(ERR_VALUE, 0, 0, "qwind2", __LINE__);
    if (event == 30) {
        // a Select bound to the session's Load is never raised from code
        word entry;
        bool ok;
        if (gui_handler(n, 30, &entry) == 102 && gui_int_of(gui_entry_value(entry), &ok) == 16386 && ok)
            signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    }
    if (mode == 3) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    if (mode == 4) {
        release_register(Rslt);
        return;
    }
    // a callback of 1 ⎕NQ runs on the state indicator above a ⎕NQ frame, so
    // that an error in it suspends the callback as under ⎕DQ
    if (mode == 1 && event_action(n, event) == 100) {
        if (event_viewer_recording) nq_viewer_note(n, event);
        nq_callback_in_frame(n, event, wanted);
    }
    temps_node msg;
    temps_push(&msg, add_ref(as_pocket(Rarg.pocket)));
    if (mode == 0) {
        queue_put(n, event, &msg, false, EVK_MADE);
        temps_pop(&msg);
        release_slot(&msg.pocket);
        if (result_used()) set_result(add_ref(shared_empty_numeric()));
        return;
    }
    if (event_viewer_recording) event_viewer_note(n, event, &msg, EVK_MADE, 1, event_sequence_next());
    temps_node value;
    temps_push(&value, nullptr);
    int ends = dispatch(n, event, &msg, mode == 1, &value, nullptr);
    (void)ends;
    temps_pop(&value);
    temps_pop(&msg);
    if (mode == 1) {
        release_slot(&value.pocket);
        if (wanted) set_result(as_pocket(msg.pocket));
        else release_slot(&msg.pocket);
    } else {
        release_slot(&msg.pocket);
        if (!value.pocket) value.pocket = as_word(int_scalar_from_i64(0));
        if (wanted) set_result(as_pocket(value.pocket));
        else release_slot(&value.pocket);
    }
}

// The classes ⎕DQ waits for: those that end when the user or the system is
// done with them.
bool dq_accepts(int cls) {
    static const int accepted[] = {0, 1, 7, 15, 17, 29, 30, 42, 55, 80, 85, 86, 87, 31, 64, 69};
    for (int c : accepted)
        if (c == cls) return true;
    return false;
}

// An object to wait for; ⎕SR's objects need only be objects.
void dq_add(dq_state* s, word item, bool for_sr = false) {
    pocket* ns;
    int n = message_object(item, &ns);
    if (for_sr && (!ns || !n)) signal_error(ERR_VALUE, 0, 0, "qwind2", __LINE__);
    if (!ns || !n || (!for_sr && !dq_accepts(gui_head(n)[H_CLASS]))) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    if (n == 1) {
        s->root = true;
        return;
    }
    // an object's events reach the thread that made it
    if (uint32_t(gui_head(n)[H_THREAD]) != current_thread_number()) signal_error(ERR_DOMAIN, 74, 0, "qwind2", __LINE__);
    if (s->count == 64) signal_error(ERR_LIMIT, 0, 0, "qwind2", __LINE__);
    s->objects[s->count] = n;
    s->serials[s->count++] = gui_head(n)[H_SERIAL];
}


// ---- the ⎕DQ frame: everything the loop needs between callbacks ----
// Reference 1 the event being dispatched; plain words: the objects and their
// serials, the event's object and number, the caller's result-wanted flag,
// and whether a callback of that event is running.
enum { DQR_MESSAGE = 1, DQR_REFS = DQR_MESSAGE };
// A frame that serves ⎕SR's events says so, and whether one of them ends ⎕SR.
// A frame of 1 ⎕NQ says so, and whether its caller uses the message.
enum { DQP_COUNT, DQP_ROOT, DQP_OBJECT, DQP_EVENT, DQP_RESULT_EXPECTED, DQP_CALLING, DQP_FOR_SR, DQP_SR_ENDS,
       DQP_FOR_NQ, DQP_NQ_WANTED, DQP_OBJECTS, DQP_SERIALS = DQP_OBJECTS + 64, DQP_PLAIN = DQP_SERIALS + 64 };

pocket* dq_frame() { return operator_frame_top(DQ_CALLBACK_KIND); }

void dq_frame_push(const dq_state* s) {
    pocket* f = operator_frame_push(DQ_CALLBACK_KIND, DQR_REFS, DQP_PLAIN);
    of_plain(f, DQP_COUNT) = uint64_t(s->count);
    of_plain(f, DQP_ROOT) = s->root;
    of_plain(f, DQP_RESULT_EXPECTED) = result_expected;
    of_plain(f, DQP_CALLING) = 0;
    of_plain(f, DQP_FOR_SR) = 0;
    of_plain(f, DQP_SR_ENDS) = 0;
    of_plain(f, DQP_FOR_NQ) = 0;
    of_plain(f, DQP_NQ_WANTED) = 0;
    for (int i = 0; i < s->count; i++) {
        of_plain(f, DQP_OBJECTS + i) = uint64_t(uint32_t(s->objects[i]));
        of_plain(f, DQP_SERIALS + i) = uint64_t(uint32_t(s->serials[i]));
    }
}

void dq_frame_state(dq_state* s) {
    pocket* f = dq_frame();
    s->count = int(of_plain(f, DQP_COUNT));
    s->root = of_plain(f, DQP_ROOT) != 0;
    for (int i = 0; i < s->count; i++) {
        s->objects[i] = int(int32_t(of_plain(f, DQP_OBJECTS + i)));
        s->serials[i] = int(int32_t(of_plain(f, DQP_SERIALS + i)));
    }
}

// The loop is over: the frame goes and ⎕DQ's value (counted, or nullptr for
// the empty vector) is the result.
void dq_frame_finish(pocket* ended) {
    result_expected = uint8_t(of_plain(dq_frame(), DQP_RESULT_EXPECTED));
    temps_node e;
    temps_push(&e, ended);
    operator_frame_pop();
    modal_scope_apply();
    temps_pop(&e);
    release_register(Larg);
    release_register(Rarg);
    release_slot(&PFUNCTION);
    // ended without an event: the empty text
    set_result(e.pocket ? as_pocket(e.pocket) : add_ref(shared_empty_char()));
}

// The callback of the event in `message` starts above the frame. Nothing of
// this C frame or its callers is needed again: the event waits in the frame
// and the loop goes on from dq_steps when the callback has returned.
[[noreturn]] void frame_callback_start(int n, int event, temps_node* message) {
    pocket* f = dq_frame();
    release_slot(&of_ref(f, DQR_MESSAGE));
    of_ref(f, DQR_MESSAGE) = message->pocket;  // the count moves in
    message->pocket = 0;
    of_plain(f, DQP_OBJECT) = uint64_t(uint32_t(n));
    of_plain(f, DQP_EVENT) = uint64_t(uint32_t(event));
    // the loop's node for the event is the last temporary of these C frames
    temps_pop(message);
    callback_setup(n, event, of_ref(dq_frame(), DQR_MESSAGE));
    of_plain(dq_frame(), DQP_CALLING) = 1;
    release_register(Rslt);
    result_expected = PFUNCTION != TK_EXECUTE;
    apply_function(1);
    // a function that ran at once has its value in Rslt: the frame resumes
    // as after any call, leaving these C frames behind
    fast_longjmp(executor_resume, EXEC_OPERATOR_STEP);
}

// The callback's value is in Rslt: it decides the default processing. The
// message that went to the default processing is left in *msg (counted).
void dq_after_callback(temps_node* msg) {
    pocket* f = dq_frame();
    of_plain(f, DQP_CALLING) = 0;
    int n = int(int32_t(of_plain(f, DQP_OBJECT))), event = int(int32_t(of_plain(f, DQP_EVENT)));
    msg->pocket = of_ref(f, DQR_MESSAGE);  // the count moves out
    of_ref(f, DQR_MESSAGE) = 0;
    word r = take_call_value();
    bool run_default = callback_value(is_pocket_word(r) ? as_pocket(r) : nullptr, &n, &event, msg);
    if (run_default) default_after(n, event, msg, nullptr);
}

void dq_after_callback() {
    temps_node msg;
    temps_push(&msg, nullptr);
    dq_after_callback(&msg);
    temps_pop(&msg);
    release_slot(&msg.pocket);
}

// 1 ⎕NQ with a callback: a frame of no objects holds the event while the
// callback runs above it.
[[noreturn]] void nq_callback_in_frame(int n, int event, bool wanted) {
    dq_state s;
    s.count = 0;
    s.root = false;
    temps_node msg;
    temps_push(&msg, add_ref(as_pocket(Rarg.pocket)));
    dq_frame_push(&s);
    of_plain(dq_frame(), DQP_FOR_NQ) = 1;
    of_plain(dq_frame(), DQP_NQ_WANTED) = wanted;
    frame_callback_start(n, event, &msg);
}

// The callback of 1 ⎕NQ has returned: the default processing runs, and the
// message is ⎕NQ's value when its caller uses it.
void nq_after_callback() {
    temps_node msg;
    temps_push(&msg, nullptr);
    dq_after_callback(&msg);
    pocket* f = dq_frame();
    bool wanted = of_plain(f, DQP_NQ_WANTED) != 0;
    result_expected = uint8_t(of_plain(f, DQP_RESULT_EXPECTED));
    operator_frame_pop();
    temps_pop(&msg);
    release_register(Larg);
    release_register(Rarg);
    release_slot(&PFUNCTION);
    if (wanted) {
        set_result(as_pocket(msg.pocket));
    } else {
        release_slot(&msg.pocket);
        release_register(Rslt);
    }
}

// The loop of ⎕DQ over its frame; resumed: a callback has just returned.
void dq_steps(bool resumed) {
    if (resumed) dq_after_callback();
    modal_scope_begin(resumed);
    for (;;) {
        interrupt_check();
        run_deferred_gui_actions();   // objects whose names went are gone first
        if (gui_session_ops.run_posted) gui_session_ops.run_posted();
        dq_state s;
        dq_frame_state(&s);
        // an object that is done ends ⎕DQ before anything waits
        if (dq_done(&s)) return dq_frame_finish(nullptr);
        int n, serial, event;
        pocket* taken = queue_take(&n, &serial, &event);
        if (!taken) {
            uint64_t next = timers_fire();
            if (queue_has_own()) continue;
            if (!next && external_sources_live()) next = monotonic_ms() + EXTERNAL_WAIT_MS;
            if (!next || thread_wait(TS_DELAY, queue_not_empty, nullptr, next) < 0) return dq_frame_finish(nullptr);
            continue;
        }
        temps_node msg;
        temps_push(&msg, taken);
        int ends = object_alive(n, serial) ? dispatch(n, event, &msg, true, nullptr, &s, true) : 0;
        temps_pop(&msg);
        if (ends) return dq_frame_finish(as_pocket(msg.pocket));
        release_slot(&msg.pocket);
    }
}

// ---- ⎕SR's events ----
// While ⎕SR reads, the events waiting end a round of its read; they are
// served here from a ⎕DQ frame of no objects above ⎕SR's frame, and the read
// goes on in the same field unless one of them ends it.

// The action an object's handler gives an event; an inactive object's
// events get none.
int event_action(int n, int event) {
    word entry;
    int action = gui_handler(n, event, &entry);
    if (action && n > 1 && !flag_property(n, PX_ACTIVE) && gui_head(n)[H_CLASS] != GC_TIMER) action = 0;
    return action;
}

}  // namespace

namespace {
bool in_session_tree(int n, int se) {
    for (int depth = 0; n > 0 && depth < 1 << 16; depth++, n = gui_parent_of(n))
        if (n == se) return true;
    return false;
}
}  // namespace

namespace {
// A thread's objects are served by that thread. The session's own (thread
// 0's) events that run no code are served by whichever thread holds the
// session's wait; one whose handler runs code waits for thread 0, so that
// the code runs there and never inside another thread's read.
bool session_wait_serves(const int32_t* slot) {
    if (message_is_mine(slot)) return true;
    uint32_t owner = uint32_t(gui_head(slot[QH_OBJECT])[H_THREAD]);
    if (owner != 0 && thread_number_live(owner)) return false;
    int action = event_action(slot[QH_OBJECT], slot[QH_EVENT]);
    return action != 100 && action != 101 && action != 104;
}
}  // namespace

int gui_run_session_events() {
    int se = session_object_number();
    if (!se) return 0;
    int ran = 0;
    bool checked = false;
    for (;;) {
        int32_t* e = queue_ends();
        if (!e) break;
        int64_t k = -1;
        uint64_t cap = pocket_element_count(as_pocket(queue_ring()));
        bool lone = thread_count() == 1;
        scope_seen seen;
        for (uint64_t i = 0; i < uint64_t(e[1]) && k < 0; i++) {
            const int32_t* slot = e + 2 + ((uint64_t(e[0]) + i) % cap) * QH_WORDS;
            if (object_alive(slot[QH_OBJECT], slot[QH_SERIAL]) && in_session_tree(slot[QH_OBJECT], se) &&
                (lone || session_wait_serves(slot)) && message_ready(slot, seen))
                k = int64_t(i);
        }
        if (k < 0) break;
        // an interrupt is taken before each event, not at a prompt with none;
        // what the check did to the queue is looked at again
        if (!checked) {
            interrupt_check();
            checked = true;
            continue;
        }
        checked = false;
        int n, serial, event;
        temps_node msg;
        temps_push(&msg, queue_take_at(e, k, &n, &serial, &event));
        if (object_alive(n, serial)) dispatch(n, event, &msg, true, nullptr, nullptr);
        temps_pop(&msg);
        release_slot(&msg.pocket);
        ran++;
    }
    return ran;
}

namespace {

struct now_job {
    int n, event;
    temps_node* message;
    pocket* value;
};

void now_step(void* c) {
    auto* j = static_cast<now_job*>(c);
    callback_setup(j->n, j->event, j->message->pocket);
    // a callback without a result answers nothing rather than failing
    pocket* fn = defined_function_of(PFUNCTION);
    uint32_t h = fn ? record_header_flags(fn) : HF_RESULT;
    uint8_t wanted = result_expected;
    result_expected = PFUNCTION != TK_EXECUTE && (h & HF_RESULT);
    j->value = run_protected(j->n);
    result_expected = wanted;
}

}  // namespace

pocket* gui_object_name_value(int n) { return object_name(n); }

pocket* gui_run_event_now(int n, int event, word extra, int* ran) {
    *ran = 0;
    word entry;
    if (gui_handler(n, event, &entry) != 100) return nullptr;
    temps_node hold, msg;
    gui_event_message_make(extra, &hold, &msg);
    pocket* name = object_name(n);
    word* first = &gui_items(msg.pocket)[0];
    release_slot(first);
    *first = as_word(name);
    gui_handler(n, event, &entry);
    pocket* d = gui_entry_message_designation(entry, event);
    word* cell = &gui_items(msg.pocket)[1];
    release_slot(cell);
    *cell = as_word(d);
    now_job j{n, event, &msg, nullptr};
    // an error in the callback is its own: the caller only hears it failed
    *ran = edit_run_trapped(now_step, &j) ? -1 : 1;
    temps_pop(&msg);
    temps_pop(&hold);
    release_slot(&msg.pocket);
    release_slot(&hold.pocket);
    return *ran == 1 ? j.value : nullptr;
}

bool gui_queue_behind_object(int obj, int event) {
    if (!queue_holds_object(obj)) return false;
    temps_node hold, msg;
    gui_event_message_make(0, &hold, &msg);
    // each value is made before the item it goes to is addressed: making
    // it may move the message
    pocket* name = object_name(obj);
    release_slot(&gui_items(msg.pocket)[0]);
    gui_items(msg.pocket)[0] = as_word(name);
    pocket* number = int_scalar_from_i64(event);
    release_slot(&gui_items(msg.pocket)[1]);
    gui_items(msg.pocket)[1] = as_word(number);
    queue_put(obj, event, &msg, false);
    temps_pop(&msg);
    temps_pop(&hold);
    release_slot(&msg.pocket);
    release_slot(&hold.pocket);
    return true;
}

int gui_post_message(int obj, int event, temps_node* message) {
    int action = event_action(obj, event);
    if (action == 1 || action == 100 || action == 101 || action == 104) queue_put(obj, event, message, false);
    else if (event_viewer_recording) event_viewer_note(obj, event, message, EVK_NOTED, 0, event_sequence_next());
    return action != 0 && action != 101;
}

bool gui_queue_cancel(int32_t sequence) {
    int32_t* e = queue_ends();
    if (!e || sequence <= 0) return false;
    uint64_t cap = pocket_element_count(as_pocket(queue_ring()));
    for (uint64_t i = 0; i < uint64_t(e[1]); i++) {
        int32_t* slot = e + 2 + ((uint64_t(e[0]) + i) % cap) * QH_WORDS;
        if (slot[QH_SEQUENCE] != sequence || !object_alive(slot[QH_OBJECT], slot[QH_SERIAL])) continue;
        slot[QH_SERIAL] = 0;   // cancelled, as a message whose object has gone
        return true;
    }
    return false;
}

void gui_queue_walk(void (*fn)(int object, int event, word message, int32_t sequence, int given, void* context),
                    void* context) {
    // read afresh each step: what fn does may move the queue
    for (uint64_t i = 0;; i++) {
        int32_t* e = queue_ends();
        if (!e || i >= uint64_t(e[1])) return;
        uint64_t cap = pocket_element_count(as_pocket(queue_ring()));
        uint64_t at = (uint64_t(e[0]) + i) % cap;
        const int32_t* slot = e + 2 + at * QH_WORDS;
        if (!object_alive(slot[QH_OBJECT], slot[QH_SERIAL])) continue;
        fn(slot[QH_OBJECT], slot[QH_EVENT], gui_items(queue_ring())[at], slot[QH_SEQUENCE], slot[QH_GIVEN], context);
    }
}

namespace {

// Actions 1 to 99 end ⎕DQ's wait: they end ⎕SR's read.
bool action_ends_read(int action) { return action >= 1 && action <= 99; }

// Serves until no event waits; 1 when one ended ⎕SR. The frame goes.
int sr_serve_steps(bool resumed) {
    if (resumed) dq_after_callback();
    for (;;) {
        interrupt_check();
        run_deferred_gui_actions();
        if (!queue_has_own()) break;
        int n, serial, event;
        temps_node msg;
        temps_push(&msg, queue_take(&n, &serial, &event));
        if (object_alive(n, serial)) {
            if (action_ends_read(event_action(n, event))) of_plain(dq_frame(), DQP_SR_ENDS) = 1;
            dq_state s;
            dq_frame_state(&s);
            dispatch(n, event, &msg, true, nullptr, &s, true);
        }
        temps_pop(&msg);
        release_slot(&msg.pocket);
    }
    pocket* f = dq_frame();
    int ends = int(of_plain(f, DQP_SR_ENDS));
    result_expected = uint8_t(of_plain(f, DQP_RESULT_EXPECTED));
    operator_frame_pop();
    return ends;
}

int sr_serve_events() {
    dq_state s;
    s.count = 0;
    s.root = false;
    dq_frame_push(&s);
    of_plain(dq_frame(), DQP_FOR_SR) = 1;
    return sr_serve_steps(false);
}

int sr_event_waiting(uint64_t* next_due) {
    *next_due = 0;
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS)) ||
        pocket_kind_of(as_pocket(root_slot(RS_GUI_OBJECTS))) != KIND_NESTED_ARRAY)
        return 0;
    *next_due = timers_fire();
    int32_t* e = queue_ends();
    int64_t k = queue_own_first(e);
    if (k < 0) return 0;
    uint64_t cap = pocket_element_count(as_pocket(queue_ring()));
    const int32_t* slot = e + 2 + ((uint64_t(e[0]) + uint64_t(k)) % cap) * QH_WORDS;
    if (!object_alive(slot[QH_OBJECT], slot[QH_SERIAL])) return 1;
    return action_ends_read(event_action(slot[QH_OBJECT], slot[QH_EVENT])) ? 2 : 1;
}

// The names ⎕SR lists are checked as ⎕DQ checks its list.
// The list is held on the temporaries stack: making the object table and
// looking names up allocate, and the pockets move.
void sr_check_objects(pocket* names) {
    temps_node list;
    temps_push(&list, add_ref(names));
    gui_table_check();
    dq_state s;
    s.count = 0;
    s.root = false;
    uint64_t n = pocket_element_count(as_pocket(list.pocket));
    for (uint64_t i = 0; i < n; i++) dq_add(&s, gui_items(list.pocket)[i], true);
    temps_pop(&list);
    release_slot(&list.pocket);
}

}  // namespace

void gui_sr_install() { sr_gui = {sr_check_objects, sr_event_waiting, sr_serve_events}; }

// The session's editor events (Fix, Format, AfterFix) run the handlers of
// the Session object ⎕SE, else of the root standing for it: Rarg holds the
// event's items. −1 no handler, 0 refused, 1 go on, 2 go on with the third
// item of the handler's result in Rslt. A negated event only asks whether
// a handler would run (1) or not (−1).
int session_editor_event(int event) {
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS)) || !gui_record(1)) return -1;
    // the Session object when the session has one, else the root
    int se = session_object_number();
    if (!se) se = 1;
    word entry;
    int action = gui_handler(se, event < 0 ? -event : event, &entry);
    if (!action) return -1;
    if (event < 0) return 1;  // asked only whether a handler is there
    if (action == 103) return 0;
    if (action != 100 && action != 101) return 1;
    uint64_t k = is_pocket_word(Rarg.pocket) ? pocket_element_count(as_pocket(Rarg.pocket)) : 0;
    temps_node message;
    temps_push(&message, pocket_alloc(ET_NESTED, 1, k + 2));
    for (uint64_t i = 0; i < k + 2; i++) gui_items(message.pocket)[i] = 0;
    pocket* object = gui_text_value(u"⎕SE");
    gui_items(message.pocket)[0] = as_word(object);
    pocket* name = gui_text_value(gui_event_name(event));
    gui_items(message.pocket)[1] = as_word(name);
    for (uint64_t i = 0; i < k; i++) gui_items(message.pocket)[i + 2] = as_word(add_ref(as_pocket(gui_items(Rarg.pocket)[i])));
    int answer = 1;
    // at the prompt no line is running: the call has no token to stand on
    word saved_offset = function_token_offset, saved_cursor = code_register.cursor;
    bool no_line = !is_pocket_word(code_register.pocket);
    if (no_line) function_token_offset = code_register.cursor = 0;
    auto saved_end = statement_end_reached;
    statement_end_reached = 0;
    pocket* r = nullptr;
    int error = 0;
    if (action == 101) {
        run_expression(se, entry);
    } else {
        // run here, not as ⎕NQ runs it: no line waits to take an error
        callback_setup(se, event, message.pocket);
        uint8_t wanted = result_expected;
        result_expected = 0;  // a handler need not give a result
        int outer = gui_running_object;
        gui_running_object = se;
        release_register(Rslt);
        error = run_now_protected(CALLER_GUI_EVENT);
        gui_running_object = outer;
        result_expected = wanted;
        word v = take_call_value();
        r = !error && is_pocket_word(v) ? as_pocket(v) : nullptr;
        if (error && is_pocket_word(v)) release_word(v);
    }
    statement_end_reached = saved_end;
    if (no_line) {
        function_token_offset = saved_offset;
        code_register.cursor = saved_cursor;
    }
    if (r) {
        temps_node res;
        temps_push(&res, r);
        if (pocket_kind_of(r) == KIND_SIMPLE_ARRAY && !is_simple_char_array(r)) {
            // its first item: 0 refuses
            answer = pocket_element_count(r) && gui_num_at(as_word(r), 0) == 0 ? 0 : 1;
        } else if (pocket_kind_of(r) == KIND_NESTED_ARRAY && pocket_rank(r) == 1 && pocket_element_count(r) > 2) {
            release_register(Rslt);
            Rslt.pocket = as_word(add_ref(as_pocket(gui_items(res.pocket)[2])));
            answer = 2;
        }
        temps_pop(&res);
        release_slot(&res.pocket);
    }
    temps_pop(&message);
    release_slot(&message.pocket);
    // a handler that fails refuses
    return error ? 0 : answer;
}

int gui_object_of_value(word v) {
    pocket* space;
    return message_object(v, &space);
}

void gui_object_destroyed(int n) {
    gui_timer_set(n, 0);
    accelerator_object_gone(n);
}

void gui_timer_started(int n) {
    int32_t* h = gui_head(n);
    if (!h || h[H_CLASS] != GC_TIMER) return;
    gui_timer_set(n, timer_interval(n));
}

void gui_reset_events() { gui_timers_reset(); }

void gui_timers_after_load() {
    gui_timers_reset();
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS)) ||
        pocket_kind_of(as_pocket(root_slot(RS_GUI_OBJECTS))) != KIND_NESTED_ARRAY)
        return;
    for (int k = 2; k < gui_object_limit(); k++) gui_timer_started(k);
}

void gui_timer_resume(int n) { gui_timer_started(n); }

void quad_nq_gui_monadic() { nq(0); }
void quad_nq_gui_dyadic() { nq(nq_mode()); }

void quad_dq() {
    gui_table_check();
    word r = Rarg.pocket;
    dq_state s;
    s.count = 0;
    s.root = false;
    // a reference is one object, never an empty list
    bool reference = is_pocket_word(r) && (pocket_kind_of(as_pocket(r)) == KIND_INTERP_RECORD ||
                                           pocket_kind_of(as_pocket(r)) == KIND_PLACEHOLDER);
    if (is_pocket_word(r) && !reference && pocket_rank(as_pocket(r)) > 1)
        signal_error(ERR_RANK, 0, 0, "qwind2", __LINE__);
    if (is_pocket_word(r) && !reference && pocket_kind_of(as_pocket(r)) != KIND_NESTED_ARRAY && !gui_is_text(r) &&
        pocket_element_count(as_pocket(r)))
        signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    if (!is_pocket_word(r) || (!reference && pocket_element_count(as_pocket(r)) == 0)) {
        set_result(add_ref(shared_empty_numeric()));
        return;
    }
    gui_table_check();
    if (pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_NESTED_ARRAY) {
        uint64_t m = pocket_element_count(as_pocket(Rarg.pocket));
        for (uint64_t i = 0; i < m; i++) dq_add(&s, gui_items(Rarg.pocket)[i]);
    } else {
        dq_add(&s, Rarg.pocket);
    }
    release_register(Rarg);
    // a popup Menu pops up: what it chooses waits for the next ⎕DQ
    if (s.count == 1 && !s.root && gui_menu_dq(s.objects[0])) {
        set_result(add_ref(shared_empty_numeric()));
        return;
    }
    dq_frame_push(&s);
    dq_steps(false);
}

void gui_dq_resume() {
    if (of_plain(dq_frame(), DQP_FOR_NQ)) return nq_after_callback();
    if (of_plain(dq_frame(), DQP_FOR_SR)) return sr_events_served(sr_serve_steps(true));
    dq_steps(true);
}

bool gui_frame_is_nq(pocket* f) { return of_plain(f, DQP_FOR_NQ) != 0; }

int gui_innermost_dq(int* objects, int cap) {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (frame_class_of(f) != FC_MISC || frame_kind(f) != DQ_CALLBACK_KIND) continue;
        if (of_plain(f, DQP_FOR_NQ) || of_plain(f, DQP_FOR_SR)) continue;
        int k = 0;
        if (of_plain(f, DQP_ROOT) && k < cap) objects[k++] = 1;
        int count = int(of_plain(f, DQP_COUNT));
        for (int i = 0; i < count && k < cap; i++) {
            int n = int(int32_t(of_plain(f, DQP_OBJECTS + i)));
            int serial = int(int32_t(of_plain(f, DQP_SERIALS + i)));
            if (object_alive(n, serial) || box_answered(n, serial)) objects[k++] = n;
        }
        return k;
    }
    return -1;
}

void gui_dq_box_answered(int n) {
    int32_t* h = gui_head(n);
    if (!h) return;
    // a box belongs to the thread that made it: only its ⎕DQs can list it
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (frame_class_of(f) != FC_MISC || frame_kind(f) != DQ_CALLBACK_KIND) continue;
        int count = int(of_plain(f, DQP_COUNT));
        for (int i = 0; i < count; i++)
            if (int(int32_t(of_plain(f, DQP_OBJECTS + i))) == n &&
                int(int32_t(of_plain(f, DQP_SERIALS + i))) == h[H_SERIAL])
                of_plain(f, DQP_SERIALS + i) = uint64_t(uint32_t(~h[H_SERIAL]));
    }
}

bool gui_dq_box_is_answered(int n) {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (frame_class_of(f) != FC_MISC || frame_kind(f) != DQ_CALLBACK_KIND) continue;
        if (of_plain(f, DQP_FOR_NQ) || of_plain(f, DQP_FOR_SR)) continue;
        int count = int(of_plain(f, DQP_COUNT));
        for (int i = 0; i < count; i++)
            if (int(int32_t(of_plain(f, DQP_OBJECTS + i))) == n &&
                box_answered(n, int(int32_t(of_plain(f, DQP_SERIALS + i)))))
                return true;
        return false;
    }
    return false;
}

int gui_frame_callback_object() {
    for (pocket* f = si_top(); f; f = frame_link(f))
        if (frame_class_of(f) == FC_MISC && frame_kind(f) == DQ_CALLBACK_KIND)
            return of_plain(f, DQP_CALLING) ? int(of_plain(f, DQP_OBJECT)) : 0;
    return 0;
}

// The queued messages whose objects still exist (a DQLen field counts these).
int gui_queue_live_count() {
    word t = root_slot(RS_GUI_OBJECTS);
    int32_t* e = is_pocket_word(t) ? queue_ends() : nullptr;
    if (!e || e[1] == 0) return 0;
    uint64_t cap = pocket_element_count(as_pocket(queue_ring()));
    int live = 0;
    for (uint64_t i = 0; i < uint64_t(e[1]); i++) {
        const int32_t* slot = e + 2 + ((uint64_t(e[0]) + i) % cap) * QH_WORDS;
        if (object_alive(slot[QH_OBJECT], slot[QH_SERIAL])) live++;
    }
    return live;
}

int gui_take_pending_release() { return take_pending_release_at(queue_ends()); }

// GetTipText runs at once, while the control waits for the tip: the
// message is the name, the event, p1 and p2 in ⎕IO and the buffer's text; a
// result of more than 4 items whose item 4 is text fills the buffer. Whether
// it did; an object whose action is not a callback, or a callback that is
// no function, gives nothing.
bool gui_tip_text_now(int n, int64_t p1, int64_t p2, char16_t* buffer, int size) {
    constexpr int EVENT = 325;
    if (size <= 0 || !gui_record(n)) return false;
    word entry;
    if (gui_handler(n, EVENT, &entry) != 100 || (n > 1 && !flag_property(n, PX_ACTIVE))) return false;
    {
        // a name that is no function would be an error raised across the control
        static char32_t t[1024];
        word name = gui_entry_value(entry);
        uint64_t len = gui_count(name) < 1024 ? gui_text(name, t, 1024) : 0;
        pocket* node = len ? gui_lookup_name(t, len) : nullptr;
        if (!node || sn_class(node) != NC_FUNCTION || !is_pocket_word(sn_value(node))) return false;
    }
    int io = current_io();
    temps_node message;
    temps_push(&message, pocket_alloc(ET_NESTED, 1, 5));
    for (int i = 0; i < 5; i++) gui_items(message.pocket)[i] = as_word(add_ref(shared_zero()));
    auto put = [&](int i, pocket* v) {
        word* cell = &gui_items(message.pocket)[i];
        release_slot(cell);
        *cell = as_word(v);
    };
    put(0, object_name(n));
    gui_handler(n, EVENT, &entry);
    put(1, gui_entry_message_designation(entry, EVENT));
    put(2, int_scalar_from_i64(p1 + io));
    put(3, int_scalar_from_i64(p2 + io));
    int given = 0;
    while (given < size && buffer[given]) given++;
    pocket* text = vector_alloc_unsqueezable(ET_WCHAR16, uint64_t(given));
    memcpy(pocket_data(text), buffer, size_t(given) * sizeof(char16_t));
    put(4, text);
    // at the prompt no line is running: the call has no token to stand on
    word saved_offset = function_token_offset, saved_cursor = code_register.cursor;
    bool no_line = !is_pocket_word(code_register.pocket);
    if (no_line) function_token_offset = code_register.cursor = 0;
    auto saved_end = statement_end_reached;
    statement_end_reached = 0;
    callback_setup(n, EVENT, message.pocket);
    uint8_t wanted = result_expected;
    result_expected = 0;  // a handler need not give a result
    int outer = gui_running_object;
    gui_running_object = n;
    release_register(Rslt);
    int error = run_now_protected(CALLER_GUI_EVENT);
    gui_running_object = outer;
    result_expected = wanted;
    word v = take_call_value();
    statement_end_reached = saved_end;
    if (no_line) {
        function_token_offset = saved_offset;
        code_register.cursor = saved_cursor;
    }
    bool filled = false;
    if (is_pocket_word(v)) {
        temps_node res;
        temps_push(&res, as_pocket(v));
        pocket* r = as_pocket(res.pocket);
        if (!error && pocket_kind_of(r) == KIND_NESTED_ARRAY && pocket_rank(r) == 1 && pocket_element_count(r) > 4) {
            word tip = gui_items(res.pocket)[4];
            // a longer tip than the buffer takes is cut to it
            if (gui_is_text(tip) && pocket_rank(as_pocket(tip)) <= 1 && gui_count(tip) < 4096) {
                static char32_t wide[4097];
                uint64_t k = gui_text(tip, wide, 4097);
                int m = 0;
                for (uint64_t i = 0; i < k && m + 1 < size; i++) buffer[m++] = wide[i] < 0x10000 ? char16_t(wide[i]) : u'?';
                buffer[m] = 0;
                filled = true;
            }
        }
        temps_pop(&res);
        release_slot(&res.pocket);
    }
    temps_pop(&message);
    release_slot(&message.pocket);
    return filled;
}
