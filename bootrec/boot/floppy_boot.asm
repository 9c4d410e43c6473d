; floppy_boot.asm - the boot code and message of the standard floppy boot sector.
;
; Purpose   A diskette that REPAIR has given a standard boot sector holds no system; when a
;           PC starts from it, this code tells the user so and stops.
; Load      The BIOS loads the boot sector to 0000:7C00 and jumps there; the jump at offset 0
;           (EBh 3Ch 90h, written with the parameter block) lands here, at offset 3Eh, 7C3Eh.
; Size      21 bytes of code at offsets 3Eh to 52h, then the zero-terminated message at 53h.
;           Nothing is relocated. The sector's parameter block and signature are not here.
; BIOS      INT 10h 0Eh (teletype output).

bits 16
org 0x7C3E                          ; this piece lies at offset 3Eh of the sector at 7C00h

%define CODE_SIZE 21                ; bytes of code in front of the message

; Assembly stops with "TIMES value is negative" when the condition does not hold.
%macro assert 1
        times -!(%1) db 0
%endmacro

start:
        sti                         ; interrupts on
        cld                         ; LODSB goes upwards
        push cs                     ; CS = 0 as the BIOS started us
        pop ds                      ; DS = CS
        mov si, message             ; DS:SI = the message at 7C53h
        mov ah, 0x0E                ; AH = 0Eh teletype output
        mov bx, 0x0007              ; BH = page 0, BL = colour 7
next_character:
        lodsb                       ; AL = next character, SI + 1
        test al, al                 ; the terminating zero?
halt:
        jz halt                     ; yes: stay here until the machine is restarted
        int 0x10                    ; print AL; AH and BX are kept
        jmp next_character          ; and the next one

        assert $ - start == CODE_SIZE   ; the message must begin at offset 53h
message:
        db "This is a non-bootable diskette. Remove it and reboot", 13, 10, 0
