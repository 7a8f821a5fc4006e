// The hook table of interpreter events and the way it is run: every hook
// runs under a recovery point of its own, so one failing module does not keep
// the others from their part.
#include <csetjmp>
#include "error.h"
#include "event.h"
#include "root.h"

void turnaround_hook(uint32_t code);

namespace {

void no_hook(uint32_t) {}

// The innermost active run: its recovery point and the hook it displaced.
struct hook_frame {
    jmp_buf point;
    error_hook_fn saved_hook;
    temps_node* temps_mark;
    hook_frame* outer;
};
hook_frame* innermost = nullptr;

// Installed as the one-shot hook while a hook runs: back to the run's
// recovery point with the error number. It never returns to the dispatcher.
void event_error_hook(uint32_t n) {
    temps_release_to_mark(innermost->temps_mark);
    longjmp(innermost->point, int(n ? n : 1));
}

}  // namespace

static_assert(EVENT_HOOK_COUNT == 23, "the hook table has 23 fixed positions");

event_hook_fn event_hook_table[EVENT_HOOK_COUNT] = {
    no_hook, no_hook, no_hook, no_hook, no_hook, no_hook, no_hook, no_hook,
    no_hook, no_hook, no_hook, no_hook, no_hook, no_hook, no_hook, no_hook,
    no_hook, turnaround_hook, no_hook, no_hook, no_hook, no_hook, no_hook,
};

namespace {
struct chain_link {
    int position;
    event_hook_fn fn;
    event_hook_fn* previous;
};
constexpr int CHAIN_LINKS = 32;  // tuned: chained hooks in the whole program
chain_link chain_links[CHAIN_LINKS];
int chain_link_count = 0;

event_hook_fn* previous_of(int position, event_hook_fn fn) {
    for (int i = 0; i < chain_link_count; i++)
        if (chain_links[i].position == position && chain_links[i].fn == fn) return chain_links[i].previous;
    return nullptr;
}
}  // namespace

void event_hook_chain(int position, event_hook_fn mine, event_hook_fn* previous) {
    // the walk ends at a routine nobody chained: at most one step per link
    event_hook_fn f = event_hook_table[position];
    for (int steps = 0; f && steps <= chain_link_count; steps++) {
        if (f == mine) return;
        event_hook_fn* p = previous_of(position, f);
        if (!p) break;
        f = *p;
    }
    *previous = event_hook_table[position];
    event_hook_table[position] = mine;
    if (!previous_of(position, mine) && chain_link_count < CHAIN_LINKS)
        chain_links[chain_link_count++] = {position, mine, previous};
}

void run_event_hooks(uint32_t code) {
    hook_frame frame;
    frame.saved_hook = one_shot_error_hook;
    frame.temps_mark = g_temps_head;
    frame.outer = innermost;
    innermost = &frame;
    bool reverse = code == EVENT_ENDING || code == EVENT_DISCARD_WORKSPACE;
    // volatile: they live across the long jumps back into this frame
    volatile uint32_t status = 0;
    volatile unsigned k = 0;
    for (; k < EVENT_HOOK_COUNT; k = k + 1) {
        unsigned position = reverse ? EVENT_HOOK_COUNT - 1 - k : k;
        one_shot_error_hook = event_error_hook;
        int n = setjmp(frame.point);
        if (n == 0) {
            event_hook_table[position](code);
        } else {
            if (status == 0) status = uint32_t(n);
            registers_reset();
        }
    }
    one_shot_error_hook = frame.saved_hook;
    innermost = frame.outer;
    if (status) signal_error(status, 0, 0, "event", 97);
}

void run_event_hooks_adapter(int code) { run_event_hooks(uint32_t(code)); }
