// Machine contexts of APL threads: each runs on a machine stack of its own,
// and a switch between two saves and restores only what the calling
// convention asks a callee to keep, with no system call (the signal mask
// belongs to the process's thread and stays as it is).
#pragma once
#include <cstddef>

struct machine_context {
    void* sp = nullptr;  // where the context left off, its registers pushed there
};

// Prepares ctx to run fn, which never returns, on the stack [base, base+size).
void machine_context_make(machine_context* ctx, void* base, size_t size, void (*fn)());
// Saves the running context in from and continues to; returns when from is
// switched to again.
void machine_context_switch(machine_context* from, machine_context* to);
// Frees what a context holds besides its stack.
void machine_context_drop(machine_context* ctx);
