// What ⎕DQ waits for and when it is done, and a wait that runs the events
// from here (the Wait method).
#include "gui_model.h"
#include "gui_class_hooks.h"
#include "gui_defer.h"
#include "deferred_show.h"
#include "wndproc.h"
#include "gui_session_ops.h"
#include "idlewait.h"
#include "thread.h"
#include "util.h"
#include "exec.h"
#include "../platform/services/service_run.h"
#include "events_shared.h"

using namespace events;

namespace events {

void interrupt_check() {
    gui_root_request_perform();
    if (interrupt_requested && interrupts_allowed) {
        interrupt_requested = 0;
        if (weak_interrupt_pending_flag) *weak_interrupt_pending_flag = 0;
        signal_error(ERR_INTERRUPT, 0, 0, "qwind2", __LINE__);
    }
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

}  // namespace events

namespace {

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

}  // namespace

namespace events {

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

}  // namespace events

namespace {

// The classes ⎕DQ waits for: those that end when the user or the system is
// done with them.
bool dq_accepts(int cls) {
    static const int accepted[] = {0, 1, 7, 15, 17, 29, 30, 42, 55, 80, 85, 86, 87, 31, 64, 69};
    for (int c : accepted)
        if (c == cls) return true;
    return false;
}

}  // namespace

namespace events {

// An object to wait for; ⎕SR's objects need only be objects.
void dq_add(dq_state* s, word item, bool for_sr) {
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

}  // namespace events
