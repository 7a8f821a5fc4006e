/* The fast recovery pair: saves the callee-saved registers, the stack pointer
   and the resume address; restores them with no unwinding of any kind.
   Buffer words: 0 unused, 1 rbx, 2 rbp, 3 r12, 4 r13, 5 r14, 6 r15,
   7 rsp after return, 8 resume address, 9-10 spare. */
    .text
    .globl fast_setjmp
    .type fast_setjmp, @function
fast_setjmp:
    movq %rbx, 8(%rdi)
    movq %rbp, 16(%rdi)
    movq %r12, 24(%rdi)
    movq %r13, 32(%rdi)
    movq %r14, 40(%rdi)
    movq %r15, 48(%rdi)
    leaq 8(%rsp), %rdx
    movq %rdx, 56(%rdi)
    movq (%rsp), %rdx
    movq %rdx, 64(%rdi)
    xorl %eax, %eax
    ret
    .size fast_setjmp, .-fast_setjmp

    .globl fast_longjmp
    .type fast_longjmp, @function
fast_longjmp:
#ifdef TAVREL_SANITIZE
    /* The frames jumped over never return: have the address sanitizer drop
       their stack poisoning, or later calls reuse that stack and trip on it. */
    pushq %rdi
    pushq %rsi
    subq $8, %rsp
    call __asan_handle_no_return
    addq $8, %rsp
    popq %rsi
    popq %rdi
#endif
    movl %esi, %eax
    movq 8(%rdi), %rbx
    movq 16(%rdi), %rbp
    movq 24(%rdi), %r12
    movq 32(%rdi), %r13
    movq 40(%rdi), %r14
    movq 48(%rdi), %r15
    movq 56(%rdi), %rsp
    jmpq *64(%rdi)
    .size fast_longjmp, .-fast_longjmp

    .section .note.GNU-stack,"",@progbits
