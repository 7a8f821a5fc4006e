// Error traps of the services that run interpreter code and must get control
// back when that code fails.
#include "error_trap.h"
#include <csetjmp>
#include "error.h"
#include "heap.h"
#include "si.h"
#include "stack_frames.h"

namespace {

struct trap {
    jmp_buf point;
    temps_node* temps_mark;
    error_hook_fn saved_hook;
    trap* outer;
};
trap* innermost = nullptr;

// An error inside: what the call pushed is released and the trap is taken;
// the error goes no further.
void trap_exit(uint32_t) {
    trap* t = innermost;
    while (g_temps_head && g_temps_head != t->temps_mark) {
        release_slot(&g_temps_head->pocket);
        g_temps_head = g_temps_head->link;
    }
    longjmp(t->point, 1);
}

}  // namespace

void cut_to_registers_frame() {
    while (si_top() && frame_tag(si_top()) != frame_tag_of(FC_MISC, MK_REGISTERS)) pop_frame();
}

int error_trapped(void (*fn)(void*), void* context) {
    trap t;
    t.temps_mark = g_temps_head;
    t.saved_hook = one_shot_error_hook;
    t.outer = innermost;
    innermost = &t;
    volatile int ok = 0;
    if (setjmp(t.point) == 0) {
        one_shot_error_hook = trap_exit;
        fn(context);
        ok = 1;
    } else {
        // the error left the frames fn called
        machine_frames_left(uintptr_t(__builtin_frame_address(0)));
    }
    one_shot_error_hook = t.saved_hook;
    innermost = t.outer;
    return ok;
}

int protected_call(void (*fn)(void*), void* context, uint32_t* error) {
    // the frame is made before the trap stands: a WS FULL making it goes to
    // the caller's trap, never to a recovery point not yet set
    push_registers_frame(1, 10);
    int ok = error_trapped(fn, context);
    if (!ok) cut_to_registers_frame();
    pop_registers_frame(1, 10);
    if (!ok && error) *error = last_signalled_error;
    return ok;
}
