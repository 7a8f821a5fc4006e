// What the event files share: the queue's slot layout, the state of a ⎕DQ
// and its frame's layout, and the steps one of them calls in another (the
// small ones inline here, as every event takes them from several files).
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"
#include "gui_model.h"
#include "modal_scope.h"
#include "names.h"
#include "event_viewer_feed.h"

namespace events {

// A slot: the object, its serial, the event, for DragDrop the dragged
// object and its serial (0 0 when none), the event's sequence number and
// whether its message was given as an array.
enum { QH_OBJECT, QH_SERIAL, QH_EVENT, QH_OTHER, QH_OTHER_SERIAL, QH_SEQUENCE, QH_GIVEN, QH_WORDS };

// The innermost ⎕DQ's objects, found when a look through the queue first
// needs them: nothing a look does changes them.
constexpr int DQ_SCOPE_MAX = 65;   // ⎕DQ takes 64 objects, and the root
struct scope_seen {
    bool known = false;
    int count = 0;
    int objects[DQ_SCOPE_MAX];
};

// What a ⎕DQ waits for.
struct dq_state {
    int objects[64];
    int serials[64];
    int count;
    bool root;
};

// Reference 1 the event being dispatched; plain words: the objects and their
// serials, the event's object and number, the caller's result-wanted flag,
// and whether a callback of that event is running.
enum { DQR_MESSAGE = 1, DQR_REFS = DQR_MESSAGE };
// A frame that serves ⎕SR's events says so, and whether one of them ends ⎕SR.
// A frame of 1 ⎕NQ says so, and whether its caller uses the message.
enum { DQP_COUNT, DQP_ROOT, DQP_OBJECT, DQP_EVENT, DQP_RESULT_EXPECTED, DQP_CALLING, DQP_FOR_SR, DQP_SR_ENDS,
       DQP_FOR_NQ, DQP_NQ_WANTED, DQP_OBJECTS, DQP_SERIALS = DQP_OBJECTS + 64, DQP_PLAIN = DQP_SERIALS + 64 };

constexpr uint64_t EXTERNAL_WAIT_MS = 60000;   // tuned: a wait for outside events looks round this often

// the queue (event_queue.cpp)
inline word queue_ring() { return gui_items(root_slot(RS_GUI_OBJECTS))[T_QUEUE]; }
inline int32_t* queue_ends() {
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
inline bool object_alive(int n, int serial) {
    int32_t* h = gui_head(n);
    return h && h[H_SERIAL] == serial;
}
void queue_put(int obj, int event, temps_node* message, bool front, int kind = EVK_QUEUED);
bool message_is_mine(const int32_t* slot);
// An event of an object outside the innermost ⎕DQ's scope stays queued.
inline bool message_ready(const int32_t* slot, scope_seen& seen) {
    if (!object_alive(slot[QH_OBJECT], slot[QH_SERIAL])) return true;
    if (!seen.known) {
        seen.count = gui_innermost_dq(seen.objects, DQ_SCOPE_MAX);
        seen.known = true;
    }
    return gui_in_modal_scope_of(slot[QH_OBJECT], seen.objects, seen.count);
}
int64_t queue_own_first(int32_t* e);
bool queue_has_own();
pocket* queue_take_at(int32_t* e, int64_t k, int* obj, int* serial, int* event);
// The running thread's first message, taken off (counted) with its object
// and event, or nullptr.
inline pocket* queue_take(int* obj, int* serial, int* event) {
    int32_t* e = queue_ends();
    int64_t k = queue_own_first(e);
    if (k < 0) return nullptr;
    return queue_take_at(e, k, obj, serial, event);
}
bool queue_holds_object(int n);
// A flag property of object n: true when it is not given.
inline bool flag_property(int n, int prop) {
    if (!gui_given(n, prop)) return true;
    bool ok;
    return gui_int_of(gui_value(n, REC_PROPS + prop), &ok) != 0;
}
uint64_t timers_fire();

// messages (event_messages.cpp)
pocket* object_name(int n);
int message_object(word first, pocket** space);
int message_event_number(word* slot);
bool item_fits(word it, char code);
int check_message(word* slot, int* event);
int check_message_items(word m, int event);

// the root's methods and the default processing (root_methods.cpp)
pocket* default_processing(int n, int event, word message, int* code);

// running handlers (event_handlers.cpp)
// The value a finished call left in Rslt (its count moves out to the
// caller); the call's function and arguments go.
inline word take_call_value() {
    word r = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    release_slot(&PFUNCTION);
    release_register(Larg);
    release_register(Rarg);
    return r;
}
void callback_setup(int n, int event, word message);
bool is_message(word v);
bool callback_value(pocket* r, int* n, int* event, temps_node* message);
// The default processing of the event after its callback, its value into
// value when one is wanted (the code when it gives no array).
inline void default_after(int n, int event, temps_node* message, temps_node* value) {
    if (!gui_record(n)) return;
    int code;
    pocket* v = default_processing(n, event, message->pocket, &code);
    if (value) {
        release_slot(&value->pocket);
        value->pocket = v ? as_word(v) : as_word(int_scalar_from_i64(code));
    } else if (v) {
        release_word(as_word(v));
    }
}
int dispatch(int n, int event, temps_node* message, bool run_handler, temps_node* value, const dq_state* s,
             bool in_frame = false);

// waiting (dq_wait.cpp)
// Boxes that have answered (modal_boxes.h). A box that has answered stays in
// its ⎕DQ's list with its serial complemented: it is not shown again, and
// while its answer waits in the queue the ⎕DQ goes on for it and ends on it
// when that is its action.
inline bool box_answered(int n, int serial) { return serial < 0 && object_alive(n, ~serial); }
void interrupt_check();
bool dq_done(const dq_state* s);
bool queue_not_empty(void*);
bool external_sources_live();
pocket* wait_on(int n);
void dq_add(dq_state* s, word item, bool for_sr = false);

// the ⎕DQ frame (dq_frame.cpp)
void set_result(pocket* v);
pocket* dq_frame();
void dq_frame_push(const dq_state* s);
void dq_frame_state(dq_state* s);
[[noreturn]] void frame_callback_start(int n, int event, temps_node* message);
void dq_after_callback(temps_node* msg);
void dq_after_callback();
[[noreturn]] void nq_callback_in_frame(int n, int event, bool wanted);

// events served while a read waits (read_events.cpp)
int event_action(int n, int event);
int sr_serve_steps(bool resumed);

}  // namespace events
