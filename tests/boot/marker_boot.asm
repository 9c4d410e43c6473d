; marker_boot.asm - a partition boot sector for the boot tests: it shows that the loader of
; the master boot record handed over to it, and with which boot drive.
;
; Load      0000:7C00, started by the master-boot-record loader with DL = the boot drive.
; Size      512 bytes with the boot signature.

bits 16
org 0x7C00

start:
        cld                         ; LODSB goes upwards
        push cs                     ; CS = 0
        pop ds                      ; DS = 0
        mov [boot_drive], dl        ; keep DL, the drive the loader says we came from
        mov si, text                ; DS:SI = the marker text
        call print                  ; SI = past its zero byte
        mov al, [boot_drive]        ; AL = boot drive
        shr al, 4                   ; AL = its high digit
        call print_digit            ; print AL as a hex digit
        mov al, [boot_drive]        ; AL = boot drive
        and al, 0x0F                ; AL = its low digit
        call print_digit            ; print AL as a hex digit
halt:
        jmp halt                    ; done

print_digit:                        ; AL = 0..15
        add al, '0'                 ; AL = '0'..'9', or past it
        cmp al, '9'                 ; a decimal digit?
        jbe .show                   ; yes: AL is ready
        add al, 'A' - '9' - 1       ; AL = 'A'..'F'
.show:
        mov ah, 0x0E                ; AH = teletype output
        mov bx, 0x0007              ; page 0, colour 7
        int 0x10                    ; print AL
        ret                         ; back to the caller

print:                              ; DS:SI = zero-terminated text
        lodsb                       ; AL = next character
        test al, al                 ; the terminating zero?
        jz .done                    ; yes: the whole text is out
        mov ah, 0x0E                ; AH = teletype output
        mov bx, 0x0007              ; page 0, colour 7
        int 0x10                    ; print AL
        jmp print                   ; next character
.done:
        ret                         ; back to the caller

text:
        db "Partition boot sector reached, DL=", 0
boot_drive:
        db 0

        times 510 - ($ - $$) db 0   ; zero up to the signature
        dw 0xAA55                   ; the boot signature 55h AAh
