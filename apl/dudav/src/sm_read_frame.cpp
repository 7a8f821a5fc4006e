// ⎕SR's frame on the state indicator: the read runs in rounds, and the GUI
// events that end a round are served (their callbacks above the frame)
// before the next round goes on in the same field.
#include "sm_read.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "op.h"
#include "si.h"

namespace {

// References: the left argument (0 when none), the field list, and the
// result of the round an event ended.
enum { SRR_LEFT = 1, SRR_FIELDS, SRR_KEPT, SRR_REFS = SRR_KEPT };
enum { SRP_RESULT_EXPECTED, SRP_PLAIN };

pocket* frame() { return operator_frame_top(SR_FRAME_KIND); }

// The result register's value, taken out of it (counted).
word take_result() {
    word r = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.cursor = 0;
    Rslt.accessor = 0;
    return r;
}

// ⎕SR's value is the result register's; the frame and the arguments go.
void finish() {
    sr_read_close();
    result_expected = uint8_t(of_plain(frame(), SRP_RESULT_EXPECTED));
    temps_node r;
    temps_push(&r, as_pocket(take_result()));
    operator_frame_pop();
    temps_pop(&r);
    release_register(Larg);
    release_register(Rarg);
    release_slot(&PFUNCTION);
    release_register(Rslt);
    Rslt.pocket = r.pocket;
}

void load_arguments() {
    release_register(Larg);
    release_register(Rarg);
    word left = of_ref(frame(), SRR_LEFT), fields = of_ref(frame(), SRR_FIELDS);
    if (is_pocket_word(left)) Larg.pocket = as_word(add_ref(as_pocket(left)));
    Rarg.pocket = as_word(add_ref(as_pocket(fields)));
}

// The read's arguments and the result of the round an event ended go into
// the frame, which is pushed when the first event is to be served.
void push_frame() {
    pocket* f = operator_frame_push(SR_FRAME_KIND, SRR_REFS, SRP_PLAIN);
    of_plain(f, SRP_RESULT_EXPECTED) = result_expected;
    if (is_pocket_word(Larg.pocket)) of_ref(f, SRR_LEFT) = as_word(add_ref(as_pocket(Larg.pocket)));
    of_ref(f, SRR_FIELDS) = as_word(add_ref(as_pocket(Rarg.pocket)));
}

// Rounds until one ends ⎕SR; resumed: the events a round ended for are
// served and the frame is on top.
void rounds(bool resumed) {
    for (;;) {
        if (resumed) {
            load_arguments();
            sr_check_fields();  // a callback may have changed ⎕SM
        }
        temps_node context;
        temps_push(&context, resumed ? add_ref(as_pocket(of_ref(frame(), SRR_KEPT))) : nullptr);
        int64_t reason = sr_read_round(resumed ? &context : nullptr);
        temps_pop(&context);
        release_slot(&context.pocket);
        if (!(reason & SR_REASON_EVENT) || !sr_gui.serve_events) {
            // the first round keeps no frame: the caller releases the arguments
            if (!resumed) return sr_read_close();
            return finish();
        }
        if (!resumed) push_frame();
        // the round's result is the next round's context
        word* kept = &of_ref(frame(), SRR_KEPT);
        release_slot(kept);
        *kept = take_result();
        release_register(Larg);
        release_register(Rarg);
        if (sr_gui.serve_events()) break;
        resumed = true;
    }
    Rslt.pocket = as_word(add_ref(as_pocket(of_ref(frame(), SRR_KEPT))));
    finish();
}

}  // namespace

sr_gui_services sr_gui = {nullptr, nullptr, nullptr};

void sr_start() { rounds(false); }

void sr_events_served(int end) {
    if (!end) return rounds(true);
    release_register(Rslt);
    Rslt.pocket = as_word(add_ref(as_pocket(of_ref(frame(), SRR_KEPT))));
    finish();
}
