/* The public method table of the interpreter's own COM objects: 256 slot
   stubs, each loading its slot number into rax and jumping to one forwarder,
   which notes the call on the calling thread's COM call stack, calls method
   k of the object's implementation table with the caller's registers and
   stack arguments exactly as the caller left them, and returns its result.
   System V: integer arguments in rdi rsi rdx rcx r8 r9, vectors in
   xmm0-xmm7, the rest on the stack above the return address. */
    .text
    .p2align 4
    .globl com_call_dispatch
    .type com_call_dispatch, @function
    /* the entry sits right before the stubs, so stubs 0-3 reach it with a
       two-byte jump */
    .byte 0x90, 0x90, 0x90
com_call_dispatch:
    jmp com_forward
    .size com_call_dispatch, . - com_call_dispatch

    .altmacro
.macro COM_STUB k
com_stub_\k:
    .byte 0x48, 0xC7, 0xC0
    .long \k
    .if \k < 4
    .byte 0xEB
    .byte com_call_dispatch - (. + 1)
    .else
    .byte 0xE9
    .long com_call_dispatch - (. + 4)
    .endif
.endm
    .globl com_call_stubs
com_call_stubs:
    .set slot, 0
    .rept 256
    COM_STUB %slot
    .set slot, slot + 1
    .endr
    .globl com_call_stubs_end
com_call_stubs_end:
    .noaltmacro

    /* S = rsp at entry, the caller's return address at S. */
    .p2align 4
    .type com_forward, @function
com_forward:
    subq $184, %rsp                 /* S-184, 16-byte aligned */
    movq %rdi, 0(%rsp)
    movq %rsi, 8(%rsp)
    movq %rdx, 16(%rsp)
    movq %rcx, 24(%rsp)
    movq %r8, 32(%rsp)
    movq %r9, 40(%rsp)
    movups %xmm0, 48(%rsp)
    movups %xmm1, 64(%rsp)
    movups %xmm2, 80(%rsp)
    movups %xmm3, 96(%rsp)
    movups %xmm4, 112(%rsp)
    movups %xmm5, 128(%rsp)
    movups %xmm6, 144(%rsp)
    movups %xmm7, 160(%rsp)
    movq %rdi, %rsi                 /* the object */
    movl %eax, %edi                 /* the slot */
    call com_call_push
    movq %rax, %r11                 /* the record */
    movq 184(%rsp), %rax            /* the caller's return address */
    movq %rax, 0(%r11)
    movq 0(%rsp), %rdi
    movq 8(%rsp), %rsi
    movq 16(%rsp), %rdx
    movq 24(%rsp), %rcx
    movq 32(%rsp), %r8
    movq 40(%rsp), %r9
    movups 48(%rsp), %xmm0
    movups 64(%rsp), %xmm1
    movups 80(%rsp), %xmm2
    movups 96(%rsp), %xmm3
    movups 112(%rsp), %xmm4
    movups 128(%rsp), %xmm5
    movups 144(%rsp), %xmm6
    movups 160(%rsp), %xmm7
    addq $192, %rsp                 /* S+8: the stack as the caller had it */
    movl $8, %eax                   /* a variadic method may look at al */
    call *8(%r11)                   /* its return address lands at S */
    /* rsp is S+8 again; keep both result registers of each kind */
    subq $48, %rsp                  /* S-40 */
    movq %rax, 0(%rsp)
    movq %rdx, 8(%rsp)
    movups %xmm0, 16(%rsp)
    movups %xmm1, 32(%rsp)
    movq %rax, %rdi
    call com_call_pop               /* the caller's return address */
    movq %rax, 40(%rsp)             /* back at S */
    movq 0(%rsp), %rax
    movq 8(%rsp), %rdx
    movups 16(%rsp), %xmm0
    movups 32(%rsp), %xmm1
    addq $40, %rsp
    ret
    .size com_forward, . - com_forward

    .section .data.rel.ro, "aw"
    .p2align 3
    .globl com_call_thunks
    .type com_call_thunks, @object
com_call_thunks:
    .altmacro
.macro COM_ENTRY k
    .quad com_stub_\k
.endm
    .set slot, 0
    .rept 256
    COM_ENTRY %slot
    .set slot, slot + 1
    .endr
    .noaltmacro
    .size com_call_thunks, . - com_call_thunks

    .section .note.GNU-stack, "", @progbits
