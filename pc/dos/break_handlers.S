/* Ctrl-C (INT 23h, called by DOS) and Ctrl-Break (INT 1Bh, called by the BIOS keyboard
 * handler) for ZELKARD.EXE. While a write sequence is open (pc_dos_sequence_depth is not 0)
 * both only note the request in pc_dos_break_held and return, so that the writes go on; the
 * end of the sequence then ends the program. Outside a sequence Ctrl-Break goes on to the
 * handler found at start (DOS's, which makes DOS call INT 23h), and Ctrl-C ends the program
 * with status 1 after INT 1Bh has been given back (DOS gives back INT 23h itself from the PSP).
 *
 * The handlers reach the program's data by DS = CS + __code_paragraphs, as the start-up code
 * does. */
    .code16
    .section .text

    .globl pc_dos_install_break_handlers
    .globl pc_dos_restore_break_handlers

/* Loads DS with the program's data segment; AX is lost. */
.macro load_data_segment
    mov %cs, %ax
    add $__code_paragraphs, %ax
    mov %ax, %ds
.endm

pc_dos_int1b:
    push %ds
    push %ax
    load_data_segment
    cmpl $0, pc_dos_sequence_depth
    je 1f
    movb $1, pc_dos_break_held
    pop %ax
    pop %ds
    iret
1:  /* on to the handler found at start, as if it had been called directly */
    pop %ax
    pushf
    lcallw *%ds:pc_dos_old_int1b
    pop %ds
    iret

pc_dos_int23:
    push %ds
    push %ax
    load_data_segment
    cmpl $0, pc_dos_sequence_depth
    je 1f
    movb $1, pc_dos_break_held
    pop %ax
    pop %ds
    iret
1:  mov %ax, %es
    mov %ax, %ss            /* our stack, whatever DOS left */
    mov $__stack_top, %sp
    call pc_dos_give_back_int1b
    mov $0x4c01, %ax
    int $0x21

/* INT 21h 251Bh with the vector saved at start; DS = the data segment. */
pc_dos_give_back_int1b:
    push %ds
    mov pc_dos_old_int1b, %dx
    mov pc_dos_old_int1b + 2, %ax
    mov %ax, %ds
    mov $0x251b, %ax
    int $0x21
    pop %ds
    ret

/* void pc_dos_install_break_handlers(): saves INT 1Bh and sets both vectors (DS:DX = CS:handler
 * for INT 21h 25h). */
pc_dos_install_break_handlers:
    push %bx
    push %es
    mov $0x351b, %ax
    int $0x21
    mov %bx, pc_dos_old_int1b
    mov %es, pc_dos_old_int1b + 2
    pop %es
    push %ds
    mov %cs, %ax
    mov %ax, %ds
    mov $pc_dos_int1b, %dx
    mov $0x251b, %ax
    int $0x21
    mov $pc_dos_int23, %dx
    mov $0x2523, %ax
    int $0x21
    pop %ds
    movb $1, pc_dos_break_handlers_set
    pop %bx
    retl

/* void pc_dos_restore_break_handlers(): gives back INT 1Bh (INT 23h comes back from the PSP
 * when the program ends). */
pc_dos_restore_break_handlers:
    cmpb $0, pc_dos_break_handlers_set
    je 1f
    call pc_dos_give_back_int1b
    movb $0, pc_dos_break_handlers_set
1:  retl

    .section .bss
    .globl pc_dos_sequence_depth
    .globl pc_dos_break_held
    .globl pc_dos_old_int1b
    .balign 4
pc_dos_sequence_depth:
    .long 0
pc_dos_old_int1b:
    .long 0
pc_dos_break_held:
    .byte 0
pc_dos_break_handlers_set:
    .byte 0
