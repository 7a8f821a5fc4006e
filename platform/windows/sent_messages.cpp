// Sent messages whose waiting frame a long jump left: this thread's sends
// awaiting their answers and the sent messages it serves, innermost last,
// each with the frame that waits on it. A record whose frame is gone is
// settled when the thread next sends or serves from a frame at or above it,
// or where the interpreter's long jump lands: a send left so is withdrawn if
// it is still queued, a message left while served is answered 0, so that its
// sender goes on. The interpreter's APL threads each run on a machine stack
// of their own: each stack has its list, moved aside while the stack is left.
#include "sent_messages.h"

#include <unistd.h>

#include <vector>

#include "idlewait.h"
#include "stack_frames.h"

namespace {

struct in_flight_rec {
    sent_message* s;
    uintptr_t frame;
    bool serving;
};
using in_flight_list = std::vector<in_flight_rec>;
thread_local in_flight_list in_flight;

void settle_back(in_flight_list& list) {
    in_flight_rec r = list.back();
    list.pop_back();
    if (r.serving) {
        sent_answer(r.s, 0);
        return;
    }
    if (sent_withdraw_queued(r.s)) sent_release(r.s);   // never served: the receiver's share too
    sent_release(r.s);
}

void* stack_leave() {
    if (in_flight.empty()) return nullptr;
    auto* kept = new in_flight_list(std::move(in_flight));
    in_flight.clear();
    return kept;
}

void stack_drop(void* kept) {
    auto* list = static_cast<in_flight_list*>(kept);
    while (!list->empty()) settle_back(*list);
    delete list;
}

void stack_arrive(void* kept) {
    // what is tracked now lies on no stack that runs again
    while (!in_flight.empty()) settle_back(in_flight);
    if (!kept) return;
    auto* list = static_cast<in_flight_list*>(kept);
    in_flight = std::move(*list);
    delete list;
}

const int installed = (machine_stack_services = {sent_settle_gone, stack_leave, stack_arrive, stack_drop}, 0);

}  // namespace

void sent_release(sent_message* s) {
    if (s->shares.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    close(s->done);
    delete s;
}

void sent_answer(sent_message* s, LRESULT r) {
    s->result = r;
    wait_semaphore_post(s->done);
    sent_release(s);
}

void sent_track(sent_message* s, uintptr_t frame, bool serving) { in_flight.push_back({s, frame, serving}); }

void sent_settle_gone(uintptr_t here) {
    while (!in_flight.empty() && in_flight.back().frame <= here) settle_back(in_flight);
}

void sent_settle_above(sent_message* s) {
    while (!in_flight.empty() && in_flight.back().s != s) settle_back(in_flight);
    if (!in_flight.empty()) in_flight.pop_back();
}
