// The capture's routine, one for each machine (see Capture.h).
#include "Capture.h"

#if defined(ZELTCRYPT_HAVE_CAPTURE)

#if defined(_WIN32)
// rcx fn, rdx key, r8 input, r9 out, outSize and capture on the stack (at
// 40 and 48 bytes on entry). The callee gets its 32 bytes of shadow space,
// which the capture includes, as the callee may write there.
__asm__(R"(
    .text
    .globl CallAndCapture
CallAndCapture:
    push %rbx
    push %rbp
    push %rsi
    push %rdi
    push %r12
    push %r13
    push %r14
    mov %rcx, %r12
    mov %rdx, %r13
    mov %r8, %r14
    mov %r9, %rsi
    mov 96(%rsp), %ebp
    mov 104(%rsp), %rbx
    sub $32, %rsp
    lea -8160(%rsp), %rdi
    xor %eax, %eax
    mov $8192, %ecx
    cld
    rep stosb
    mov %r13, %rcx
    mov %r14, %rdx
    mov %rsi, %r8
    mov %ebp, %r9d
    call *%r12
    movdqu %xmm0, 0(%rbx)
    movdqu %xmm1, 16(%rbx)
    movdqu %xmm2, 32(%rbx)
    movdqu %xmm3, 48(%rbx)
    movdqu %xmm4, 64(%rbx)
    movdqu %xmm5, 80(%rbx)
    mov %rax, 96(%rbx)
    mov %rcx, 104(%rbx)
    mov %rdx, 112(%rbx)
    mov %r8, 120(%rbx)
    mov %r9, 128(%rbx)
    mov %r10, 136(%rbx)
    mov %r11, 144(%rbx)
    mov %eax, %r12d
    lea 152(%rbx), %rdi
    lea -8160(%rsp), %rsi
    mov $8192, %ecx
    rep movsb
    mov %r12d, %eax
    add $32, %rsp
    pop %r14
    pop %r13
    pop %r12
    pop %rdi
    pop %rsi
    pop %rbp
    pop %rbx
    ret
)");

#elif defined(__x86_64__)
// rdi fn, rsi key, rdx input, rcx out, r8 outSize, r9 capture. The 8 KiB
// below the stack pointer are cleared before the call, so that what the
// test itself left there is not taken for the library's, and copied after
// it by rep movsb, which touches no stack of its own.
__asm__(R"(
    .text
    .globl CallAndCapture
    .type CallAndCapture, @function
CallAndCapture:
    push %rbx
    push %rbp
    push %r12
    push %r13
    push %r14
    push %r15
    sub $8, %rsp
    mov %rdi, %r12
    mov %rsi, %r13
    mov %rdx, %r14
    mov %rcx, %r15
    mov %r8d, %ebp
    mov %r9, %rbx
    lea -8192(%rsp), %rdi
    xor %eax, %eax
    mov $8192, %ecx
    rep stosb
    mov %r13, %rdi
    mov %r14, %rsi
    mov %r15, %rdx
    mov %ebp, %ecx
    call *%r12
    movdqu %xmm0, 0(%rbx)
    movdqu %xmm1, 16(%rbx)
    movdqu %xmm2, 32(%rbx)
    movdqu %xmm3, 48(%rbx)
    movdqu %xmm4, 64(%rbx)
    movdqu %xmm5, 80(%rbx)
    movdqu %xmm6, 96(%rbx)
    movdqu %xmm7, 112(%rbx)
    movdqu %xmm8, 128(%rbx)
    movdqu %xmm9, 144(%rbx)
    movdqu %xmm10, 160(%rbx)
    movdqu %xmm11, 176(%rbx)
    movdqu %xmm12, 192(%rbx)
    movdqu %xmm13, 208(%rbx)
    movdqu %xmm14, 224(%rbx)
    movdqu %xmm15, 240(%rbx)
    mov %rax, 256(%rbx)
    mov %rcx, 264(%rbx)
    mov %rdx, 272(%rbx)
    mov %rsi, 280(%rbx)
    mov %rdi, 288(%rbx)
    mov %r8, 296(%rbx)
    mov %r9, 304(%rbx)
    mov %r10, 312(%rbx)
    mov %r11, 320(%rbx)
    mov %eax, %r12d
    lea 328(%rbx), %rdi
    lea -8192(%rsp), %rsi
    mov $8192, %ecx
    rep movsb
    mov %r12d, %eax
    add $8, %rsp
    pop %r15
    pop %r14
    pop %r13
    pop %r12
    pop %rbp
    pop %rbx
    ret
    .size CallAndCapture, .-CallAndCapture
)");

#elif defined(__aarch64__)

// x0 fn, x1 key, x2 input, x3 out, w4 outSize, x5 capture; the same steps,
// the copies by loops of loads and stores that touch no stack of their own.
__asm__(R"(
    .text
    .globl CallAndCapture
    .type CallAndCapture, %function
CallAndCapture:
    stp x29, x30, [sp, #-64]!
    mov x29, sp
    stp x19, x20, [sp, #16]
    stp x21, x22, [sp, #32]
    stp x23, x24, [sp, #48]
    mov x19, x0
    mov x20, x5
    mov x21, x1
    mov x22, x2
    mov x23, x3
    mov w24, w4
    sub x9, sp, #8192
    mov x10, #8192
1:  str xzr, [x9], #8
    subs x10, x10, #8
    b.ne 1b
    mov x0, x21
    mov x1, x22
    mov x2, x23
    mov w3, w24
    blr x19
    st1 {v0.16b, v1.16b, v2.16b, v3.16b}, [x20], #64
    st1 {v4.16b, v5.16b, v6.16b, v7.16b}, [x20], #64
    st1 {v8.16b, v9.16b, v10.16b, v11.16b}, [x20], #64
    st1 {v12.16b, v13.16b, v14.16b, v15.16b}, [x20], #64
    st1 {v16.16b, v17.16b, v18.16b, v19.16b}, [x20], #64
    st1 {v20.16b, v21.16b, v22.16b, v23.16b}, [x20], #64
    st1 {v24.16b, v25.16b, v26.16b, v27.16b}, [x20], #64
    st1 {v28.16b, v29.16b, v30.16b, v31.16b}, [x20], #64
    stp x0, x1, [x20], #16
    stp x2, x3, [x20], #16
    stp x4, x5, [x20], #16
    stp x6, x7, [x20], #16
    stp x8, x9, [x20], #16
    stp x10, x11, [x20], #16
    stp x12, x13, [x20], #16
    stp x14, x15, [x20], #16
    stp x16, x17, [x20], #16
    str x18, [x20], #8
    mov w21, w0
    sub x9, sp, #8192
    mov x10, #8192
2:  ldr x11, [x9], #8
    str x11, [x20], #8
    subs x10, x10, #8
    b.ne 2b
    mov w0, w21
    ldp x23, x24, [sp, #48]
    ldp x21, x22, [sp, #32]
    ldp x19, x20, [sp, #16]
    ldp x29, x30, [sp], #64
    ret
    .size CallAndCapture, .-CallAndCapture
)");

#else

// r2 fn, r3 key, r4 input, r5 out, r6 outSize, capture on the caller's
// stack; the registers kept in the caller's save area, a frame of the
// 160 bytes the callee may save into, then the same steps.
__asm__(R"(
    .text
    .globl CallAndCapture
    .type CallAndCapture, @function
CallAndCapture:
    stmg %r6, %r15, 48(%r15)
    lg %r12, 160(%r15)
    lgr %r1, %r15
    aghi %r15, -160
    stg %r1, 0(%r15)
    lgr %r7, %r2
    lgr %r8, %r3
    lgr %r9, %r4
    lgr %r10, %r5
    lgr %r11, %r6
    lay %r1, -8192(%r15)
    lghi %r0, 1024
1:  mvghi 0(%r1), 0
    la %r1, 8(%r1)
    brctg %r0, 1b
    lgr %r2, %r8
    lgr %r3, %r9
    lgr %r4, %r10
    lgr %r5, %r11
    basr %r14, %r7
    std %f0, 0(%r12)
    std %f1, 8(%r12)
    std %f2, 16(%r12)
    std %f3, 24(%r12)
    std %f4, 32(%r12)
    std %f5, 40(%r12)
    std %f6, 48(%r12)
    std %f7, 56(%r12)
    std %f8, 64(%r12)
    std %f9, 72(%r12)
    std %f10, 80(%r12)
    std %f11, 88(%r12)
    std %f12, 96(%r12)
    std %f13, 104(%r12)
    std %f14, 112(%r12)
    std %f15, 120(%r12)
    stmg %r0, %r5, 128(%r12)
    stg %r14, 176(%r12)
    lgr %r13, %r2
    lay %r1, -8192(%r15)
    la %r3, 184(%r12)
    lghi %r0, 32
2:  mvc 0(256, %r3), 0(%r1)
    la %r1, 256(%r1)
    la %r3, 256(%r3)
    brctg %r0, 2b
    lgfr %r2, %r13
    lmg %r6, %r15, 208(%r15)
    br %r14
    .size CallAndCapture, .-CallAndCapture
)");

#endif

#endif
