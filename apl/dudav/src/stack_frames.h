// What a lower layer keeps of the C frames on the running machine stack (the
// window layer's sent messages in flight): told when long jumps leave frames
// and when the interpreter changes stack, each APL thread running on its own.
#pragma once
#include <cstdint>

// Filled by the window layer (platform/windows/sent_messages.cpp).
struct machine_stack_hooks {
    // The frames at or below here on the running stack are gone.
    void (*frames_left)(uintptr_t here);
    // The running stack is left for another: what is kept of it is taken.
    void* (*stack_leave)();
    // A stack runs again with what it was left with (nullptr: nothing).
    void (*stack_arrive)(void* kept);
    // What was kept of a stack that never runs again: its frames are gone.
    void (*stack_drop)(void* kept);
};
extern machine_stack_hooks machine_stack_services;

// A long jump landed in the frame at here: the frames below it are gone.
void machine_frames_left(uintptr_t here);
// The running stack is left; what is kept of it, for machine_stack_arrive.
void* machine_stack_leave();
void machine_stack_arrive(void* kept);
void machine_stack_drop(void* kept);
