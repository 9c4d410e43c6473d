/* Start-up code of the bare PC's program, entered by the rescue diskette's boot sector at
 * 1000:0000 with DL = the boot drive. The data segment follows the code (rescue.ld).
 *
 * Sets DS = ES = SS = the data segment, SP at its top zero-extended into ESP (compiled code
 * addresses the stack through ESP), clears the direction flag and .bss, keeps a copy of the
 * fresh data segment up to the end of .bss at 5000:0000 (each command starts from it, as a
 * program that DOS has just loaded), then calls bare_start, which never returns. */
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
    mov $__bss_end, %cx
    rep movsb
    pop %es

    calll bare_start
1:  hlt
    jmp 1b
