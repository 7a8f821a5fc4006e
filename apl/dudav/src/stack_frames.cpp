// The calls of machine_stack_services, each skipped while it is empty, and
// the core's own record of the frames there (the idle wait's pumps).
#include "stack_frames.h"
#include "idlewait.h"
#include "thread.h"

machine_stack_hooks machine_stack_services = {};

void machine_frames_left(uintptr_t here) {
    // a lent thread's points lie on another stack than the running one
    if (thread_lent()) return;
    idle_serving_frames_left(here);
    if (machine_stack_services.frames_left) machine_stack_services.frames_left(here);
}

void* machine_stack_leave() { return machine_stack_services.stack_leave ? machine_stack_services.stack_leave() : nullptr; }

void machine_stack_arrive(void* kept) {
    if (machine_stack_services.stack_arrive) machine_stack_services.stack_arrive(kept);
}

void machine_stack_drop(void* kept) {
    if (kept && machine_stack_services.stack_drop) machine_stack_services.stack_drop(kept);
}
