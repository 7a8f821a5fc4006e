// Deferred GUI actions: work on objects that must wait for a safe point (a
// namespace being freed, an error unwinding) is queued here and run later
// under an error trap. Also the depth of a value taken under a trap and the
// object census the binder asks for.
#include <cstdlib>
#include "gui_model.h"
#include "gui_defer.h"
#include "error.h"
#include "error_trap.h"
#include "heap.h"
#include "idlewait.h"
#include "match.h"
#include "names.h"
#include "si.h"
#include "sysvars.h"

namespace {

// An action remembers its object by number and serial: the serial is the
// object's own, so a number handed out again after the object went never
// receives an action meant for the old one.
struct deferred_action {
    int32_t number;   // 0: run or cancelled
    int32_t serial;
    gui_action_fn fn;
    int arg;
};

constexpr int QUEUE_GROWTH = 16;   // tuned: records added each time the queue grows

deferred_action* queue = nullptr;
int queue_count = 0;
int queue_capacity = 0;
int run_nesting = 1;   // 0 while a run is in progress, so runs never nest

// One queued action, run under its own trap.
struct queued_call {
    int32_t n;
    gui_action_fn fn;
    int arg;
};
void run_queued(void* p) {
    auto* c = static_cast<queued_call*>(p);
    c->fn(c->n, c->arg);
}

bool grow_queue() {
    int cap = queue_capacity + QUEUE_GROWTH;
    auto* bigger = static_cast<deferred_action*>(malloc(sizeof(deferred_action) * size_t(cap)));
    if (!bigger) return false;
    for (int i = 0; i < queue_count; i++) bigger[i] = queue[i];
    free(queue);
    queue = bigger;
    queue_capacity = cap;
    return true;
}

bool object_alive(int n, int32_t serial) {
    int32_t* h = gui_head(n);
    return h && h[H_SERIAL] == serial;
}

// A class whose parents lead to the root: a live namespace block anywhere in
// the heap, held by a name or not.
bool class_in_workspace() {
    pocket* root = as_pocket(root_slot(RS_ROOT_SPACE));
    if (!g_heap.start || !root) return false;
    for (word* p = g_heap.start; *p;) {
        int64_t size = int64_t(*p);
        pocket* q = reinterpret_cast<pocket*>(p);
        p += size < 0 ? -size : size;
        if (size >= 0 || uint64_t(-size) < uint64_t(NS_WORDS) || !is_namespace_pocket(q) ||
            !(ns_flags(q) & NSF_CLASS))
            continue;
        int guard = 0;
        for (pocket* a = q; a && guard < 4 * MAX_SPACE_ANCESTORS; a = space_parent(a), guard++)
            if (a == root) return true;
    }
    return false;
}

}  // namespace

void defer_gui_action(int n, gui_action_fn fn, int arg) {
    int32_t* h = gui_head(n);
    if (!h || n < 1) return;
    int32_t serial = h[H_SERIAL];
    if (queue_count == queue_capacity && !grow_queue()) {
        // no room to remember it: do it now, after what waits before it
        run_deferred_gui_actions();
        if (object_alive(n, serial)) fn(n, arg);
        return;
    }
    bool first = !deferred_gui_actions_waiting;
    queue[queue_count++] = {int32_t(n), serial, fn, arg};
    deferred_gui_actions_waiting = 1;
    // queued by a pump while ⎕DQ sleeps (a socket closing): it wakes to
    // run them, or nothing would until the next event
    if (first && idle_pumps_serving) wait_semaphore_post(wake_semaphore());
}

bool deferred_actions_ready() { return deferred_gui_actions_waiting && run_nesting != 0 && queue; }

int run_deferred_gui_actions() {
    if (run_nesting == 0 || !queue) return 0;
    // made before anything is changed: a WS FULL here leaves the queue to
    // the next pass
    push_registers_frame(1, 10);
    run_nesting = 0;
    bool failed = false, ran = false;
    // the count is read again after every call: actions queued by a running
    // action run in the same pass
    for (int i = 0; i < queue_count && !failed; i++) {
        int32_t n = queue[i].number;
        queue[i].number = 0;
        if (!n || !object_alive(n, queue[i].serial)) continue;
        ran = true;
        queued_call call{n, queue[i].fn, queue[i].arg};
        if (!error_trapped(run_queued, &call)) {
            failed = true;
            cut_to_registers_frame();
        }
    }
    pop_registers_frame(1, 10);
    // after an error the records already run hold 0 and the rest wait
    if (!failed) deferred_actions_reset();
    else deferred_gui_actions_waiting = deferred_actions_pending() > 0;
    run_nesting = 1;
    return !failed && ran;
}

void deferred_actions_reset() {
    free(queue);
    queue = nullptr;
    queue_count = queue_capacity = 0;
    deferred_gui_actions_waiting = 0;
}

int deferred_actions_capacity() { return queue_capacity; }
int deferred_actions_pending() {
    int k = 0;
    for (int i = 0; i < queue_count; i++) k += queue[i].number != 0;
    return k;
}

void gui_object_delete(int n, int) {
    if (n > 1) gui_drop_record(n);
}

void defer_in_namespace(pocket* ns, gui_action_fn fn, int arg) {
    int n = gui_object_of_space(ns);
    if (n) defer_gui_action(n, fn, arg);
}

namespace {
struct depth_job {
    word* value;
    int64_t depth;
};

void depth_step(void* context) {
    auto* j = static_cast<depth_job*>(context);
    release_register(Rarg);
    Rarg.pocket = is_pocket_word(*j->value) ? as_word(add_ref(as_pocket(*j->value))) : *j->value;
    j->depth = depth_compute();
}
}  // namespace

int protected_depth(word* value, int64_t* depth) {
    depth_job j = {value, 0};
    if (!gui_protected_call(depth_step, &j, nullptr)) return 0;
    int64_t r = j.depth;
    if (current_ml() > 1 && r < 0) r = -r;
    *depth = r;
    return 1;
}

int gui_protected_call(void (*fn)(void*), void* context, uint32_t* error) {
    return protected_call(fn, context, error);
}

int workspace_object_census() {
    word t = root_slot(RS_GUI_OBJECTS);
    if (is_pocket_word(t) && pocket_kind_of(as_pocket(t)) == KIND_NESTED_ARRAY) {
        // the first ActiveXControl or NetType object decides; an OLEServer
        // only when neither is there
        bool server = false;
        for (int k = 1; k < gui_object_limit(); k++) {
            int32_t* h = gui_head(k);
            if (!h) continue;
            if (h[H_CLASS] == GC_ACTIVEXCONTROL) return 0;
            if (h[H_CLASS] == GC_NETTYPE) return 2;
            if (h[H_CLASS] == GC_OLESERVER) server = true;
        }
        if (server) return 4;
    }
    return class_in_workspace() ? 2 : 3;
}
