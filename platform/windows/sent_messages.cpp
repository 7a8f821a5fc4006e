// Sent messages whose waiting frame a long jump left: this thread's sends
// awaiting their answers and the sent messages it serves, innermost last,
// each with the frame that waits on it. A record whose frame is gone is
// settled the next time the thread sends or serves from a frame at or above
// it (one stack per thread, growing down): a send left so is withdrawn if it
// is still queued, a message left while served is answered 0, so that its
// sender goes on.
#include "sent_messages.h"

#include <unistd.h>

#include <vector>

#include "idlewait.h"

namespace {

struct in_flight_rec {
    sent_message* s;
    uintptr_t frame;
    bool serving;
};
thread_local std::vector<in_flight_rec> in_flight;

void settle_back() {
    in_flight_rec r = in_flight.back();
    in_flight.pop_back();
    if (r.serving) {
        sent_answer(r.s, 0);
        return;
    }
    if (sent_withdraw_queued(r.s)) sent_release(r.s);   // never served: the receiver's share too
    sent_release(r.s);
}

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
    while (!in_flight.empty() && in_flight.back().frame <= here) settle_back();
}

void sent_settle_above(sent_message* s) {
    while (!in_flight.empty() && in_flight.back().s != s) settle_back();
    if (!in_flight.empty()) in_flight.pop_back();
}
