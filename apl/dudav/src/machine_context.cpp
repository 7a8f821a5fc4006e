// The switch between machine contexts: on x86-64 a few instructions that keep
// the callee-saved registers and the floating-point control words; elsewhere
// the C library's contexts, which also swap the signal mask.
#include "machine_context.h"
#include <cstdint>
#include <cstdlib>

#if defined(__x86_64__)

extern "C" void tavrel_context_switch(void** save_sp, void* new_sp);
extern "C" void tavrel_context_start();

// Registers pushed by the switch, lowest address first: the control words
// (MXCSR, then the x87 control word), r15, r14, r13, r12, rbx, rbp, and the
// address the switch returns to. A new context's r12 holds the function that
// the start code calls.
asm(R"(
    .text
    .globl tavrel_context_switch
    .type tavrel_context_switch, @function
tavrel_context_switch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size tavrel_context_switch, .-tavrel_context_switch

    .globl tavrel_context_start
    .type tavrel_context_start, @function
tavrel_context_start:
    callq *%r12
    ud2
    .size tavrel_context_start, .-tavrel_context_start
    .section .note.GNU-stack,"",@progbits
    .text
)");

void machine_context_make(machine_context* ctx, void* base, size_t size, void (*fn)()) {
    // the start code is entered by the switch's return with the stack
    // 16-byte aligned, as a call needs it
    uintptr_t top = (reinterpret_cast<uintptr_t>(base) + size) & ~uintptr_t(15);
    uint64_t* s = reinterpret_cast<uint64_t*>(top) - 8;
    uint32_t mxcsr;
    uint16_t fpcw;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    asm volatile("fnstcw %0" : "=m"(fpcw));
    s[0] = uint64_t(mxcsr) | uint64_t(fpcw) << 32;
    s[1] = s[2] = s[3] = 0;                        // r15 r14 r13
    s[4] = reinterpret_cast<uint64_t>(fn);         // r12
    s[5] = s[6] = 0;                               // rbx rbp
    s[7] = reinterpret_cast<uint64_t>(&tavrel_context_start);
    ctx->sp = s;
}

void machine_context_switch(machine_context* from, machine_context* to) {
    tavrel_context_switch(&from->sp, to->sp);
}

void machine_context_drop(machine_context* ctx) { ctx->sp = nullptr; }

#else

#include <ucontext.h>

void machine_context_make(machine_context* ctx, void* base, size_t size, void (*fn)()) {
    auto* u = static_cast<ucontext_t*>(std::malloc(sizeof(ucontext_t)));
    if (!u) std::abort();
    getcontext(u);
    u->uc_stack.ss_sp = base;
    u->uc_stack.ss_size = size;
    u->uc_link = nullptr;
    makecontext(u, fn, 0);
    std::free(ctx->sp);
    ctx->sp = u;
}

void machine_context_switch(machine_context* from, machine_context* to) {
    if (!from->sp) {
        from->sp = std::malloc(sizeof(ucontext_t));
        if (!from->sp) std::abort();
    }
    swapcontext(static_cast<ucontext_t*>(from->sp), static_cast<ucontext_t*>(to->sp));
}

void machine_context_drop(machine_context* ctx) {
    std::free(ctx->sp);
    ctx->sp = nullptr;
}

#endif
