/* Start-up code of the programs that a boot sector of ours loads at 1000:0000 and enters at
 * their first byte, with no DOS: the bare PC's program (rescue.ld) and the bare-metal probe
 * (tests/dos/bare/bare.ld). Each link script gives two figures:
 *   __code_paragraphs   paragraphs from the code segment to the data segment (0 when code
 *                       and data share one segment, as in the probe)
 *   __fresh_data_bytes  bytes of the fresh data segment (from DS:0000) kept at 5000:0000,
 *                       from which each of the bare PC's commands starts, as a program that
 *                       DOS has just loaded (0: none kept)
 *
 * Sets DS = ES = SS = the data segment, SP at its top zero-extended into ESP (compiled code
 * addresses the stack through ESP), clears the direction flag and .bss, keeps the fresh data
 * segment, then calls bare_start, which never returns. */
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cli
    mov %cs, %ax
    add $__code_paragraphs, %ax     /* AX = data segment */
    mov %ax, %ss
    mov $__stack_top, %sp
    mov %ax, %ds
    mov %ax, %es
    sti
    movzwl %sp, %esp
    cld

    mov $__bss_start, %di           /* clear .bss */
    mov $__bss_end, %cx
    sub %di, %cx
    xor %al, %al
    rep stosb

    push %es                        /* the fresh data segment, kept */
    mov $0x5000, %ax
    mov %ax, %es
    xor %si, %si
    xor %di, %di
    mov $__fresh_data_bytes, %cx
    rep movsb
    pop %es

    calll bare_start
1:  hlt
    jmp 1b
