// Another APL thread made current for the moment: the development
// environment reads and opens what belongs to a suspended thread's frames
// without running that thread. The lending thread's share of the
// interpreter goes into its record and the borrowed thread's comes out, as
// at a switch, but no machine stack changes; while a thread is lent no
// switch may happen.
#include <csetjmp>
#include <cstring>
#include "error.h"
#include "root.h"
#include "si.h"
#include "thread_internal.h"
#include "wrapcall.h"

namespace thread_core {
apl_thread* lent_from = nullptr;
}  // namespace thread_core

using namespace thread_core;

namespace {

struct lending {
    jmp_buf point;
    temps_node* mark;
    volatile uint32_t error;
};
lending* innermost = nullptr;

// The temporaries of the failed step lie in machine frames the jump leaves.
void lend_error_hook(uint32_t n) {
    temps_release_above(innermost->mark);
    innermost->error = n ? n : uint32_t(ERR_DOMAIN);
    longjmp(innermost->point, 1);
}

// A thread whose share of the interpreter lies in its record and stays
// there: one at the session (suspended, or thread 0 between lines), or the
// one whose machine stack this is, lent out further up.
bool can_lend(apl_thread* t) {
    if (!t || t->killed || t->state == TS_ENDED) return false;
    if (t == lent_from) return true;
    return t->started && t->state == TS_SESSION;
}

}  // namespace

int thread_run_as(uint32_t number, void (*fn)(void* user), void* user) {
    apl_thread* self = root_thread();
    apl_thread* t = find_thread(number);
    if (t != self && !can_lend(t)) return -1;
    bool swap = t != self;
    apl_thread* outer_lent = lent_from;
    if (swap) {
        context_save(self);
        if (!lent_from) lent_from = self;
        running_thread = t;
        context_restore(t);
    }
    // What the borrowed thread's own protections hold lies on its machine
    // stack, which is not this one: the call gets protections of its own,
    // and an abort stops at its temporaries.
    wrapcall_state calls = wrapcall_state_take();
    error_hook_fn hook = one_shot_error_hook;
    jmp_buf top;
    memcpy(top, top_level_recovery_point, sizeof top);
    const int64_t frames_at = si_frame_count;
    temps_node mark;
    temps_push(&mark, nullptr);
    g_temps_base_mark = &mark;
    lending here;
    here.mark = &mark;
    here.error = 0;
    lending* outer = innermost;
    innermost = &here;
    if (setjmp(here.point) == 0) {
        memcpy(top_level_recovery_point, here.point, sizeof top);
        one_shot_error_hook = lend_error_hook;
        fn(user);
    } else if (!here.error) {
        // a jump to the top level: an abort the call did not finish
        here.error = ERR_INTERRUPT;
    }
    innermost = outer;
    one_shot_error_hook = hook;
    temps_release_above(&mark);
    temps_pop(&mark);
    while (si_frame_count > frames_at) pop_frame();
    memcpy(top_level_recovery_point, top, sizeof top);
    wrapcall_state_put(calls);
    if (swap) {
        context_save(t);
        running_thread = self;
        lent_from = outer_lent;
        context_restore(self);
    }
    return int(here.error);
}

bool thread_lent() { return lent_from != nullptr; }
