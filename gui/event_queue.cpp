// The event queue: a ring of messages in the object table, and beside it an
// int32 vector of (head, count) followed by (object, serial, event) a slot;
// the Timer objects that feed it.
#include <cstring>
#include "gui_model.h"
#include "modal_scope.h"
#include "oo.h"
#include "thread.h"
#include "exec.h"
#include "accel_table.h"
#include "events_shared.h"

using namespace events;

namespace {

constexpr uint64_t QUEUE_FIRST = 64;      // tuned: queue slots before it first grows
constexpr int EV_DRAGDROP = 11;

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

}  // namespace

namespace events {

// The message (in a node) for the object's event; at the back or the front.
// kind: how the Event Viewer is told of it (queued, or made by ⎕NQ).
void queue_put(int obj, int event, temps_node* message, bool front, int kind) {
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

}  // namespace events

namespace {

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

}  // namespace

namespace events {

// The message k places from the head, taken off as queue_take takes the first.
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

}  // namespace events

namespace {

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

namespace events {

// Queues Timer events of the timers due; the earliest next due time (0: none).
uint64_t timers_fire() { return gui_timers_pump(); }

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

}  // namespace events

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

