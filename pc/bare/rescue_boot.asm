; rescue_boot.asm - boot sector of the ZELKARD rescue diskette: loads the rescue program from
; the reserved sectors that follow it (before the first FAT) and starts it.
;
; Load      0000:7C00, started by the BIOS with DL = the boot drive.
; Keeps     the diskette's BIOS parameter block (bytes 3 to 61), written by mkfs.fat, so that
;           DOS and mtools read the diskette's FAT12 file system as ever; only the jump at 0
;           and the code from byte 62 on are this file's.
; Loads     reserved sectors 1 .. n-1 (n from the parameter block, at most 256) by cylinder,
;           head and sector (sectors per track and heads from the parameter block), one sector
;           at a time, to 1000:0000, and jumps there with DL = the boot drive.
; Size      512 bytes with the boot signature.

bits 16
org 0x7C00

bpb_reserved        equ 0x7C00 + 14     ; reserved sectors, the boot sector included
bpb_per_track       equ 0x7C00 + 24     ; sectors per track
bpb_heads           equ 0x7C00 + 26     ; heads
program_segment     equ 0x1000          ; where the rescue program runs
most_sectors        equ 255             ; what fits below the program's bounce block
attempts            equ 3               ; a read may fail while the motor spins up

        jmp short start                 ; over the parameter block
        nop                             ; as DOS has it
        times 62 - ($ - $$) db 0        ; the parameter block, mkfs.fat's

start:
        cli                             ; no interrupts while the stack moves
        xor ax, ax                      ; AX = 0
        mov ds, ax                      ; DS = 0: addresses as org says
        mov ss, ax                      ; SS = 0
        mov sp, 0x7C00                  ; stack below this sector
        sti                             ; interrupts again
        cld                             ; strings go up
        mov [boot_drive], dl            ; keep the boot drive
        mov ax, [bpb_reserved]          ; AX = reserved sectors
        dec ax                          ; without this one
        jz failed                       ; none: no program
        cmp ax, most_sectors            ; more than can be loaded?
        ja failed                       ; then this is no rescue diskette
        mov [left], ax                  ; sectors still to read
        mov ax, program_segment         ; AX = the program's segment
        mov es, ax                      ; ES:0 = where the next sector goes

next_sector:
        mov ax, [sector]                ; AX = the sector's number from the start
        xor dx, dx                      ; DX:AX = that number
        div word [bpb_per_track]        ; AX = track, DX = sector in the track
        inc dl                          ; sectors count from 1
        mov cl, dl                      ; CL = sector
        xor dx, dx                      ; DX:AX = track
        div word [bpb_heads]            ; AX = cylinder, DX = head
        mov ch, al                      ; CH = cylinder bits 0-7
        shl ah, 6                       ; cylinder bits 8-9 to bits 6-7
        or cl, ah                       ; CL = sector and cylinder bits 8-9
        mov dh, dl                      ; DH = head
        mov dl, [boot_drive]            ; DL = the boot drive
        mov si, attempts                ; SI = attempts left
read_again:
        xor bx, bx                      ; ES:BX = the sector's place
        mov ax, 0x0201                  ; AH = 02h read, AL = one sector
        int 0x13                        ; read it
        jnc sector_read                 ; carry clear: read
        xor ah, ah                      ; AH = 00h reset
        int 0x13                        ; reset the drive
        dec si                          ; one attempt fewer
        jnz read_again                  ; try again
        jmp failed                      ; the diskette cannot be read
sector_read:
        mov ax, es                      ; AX = this sector's segment
        add ax, 512 / 16                ; the next sector's
        mov es, ax                      ; ES = that
        inc word [sector]               ; the next sector's number
        dec word [left]                 ; one fewer to read
        jnz next_sector                 ; more to read
        mov dl, [boot_drive]            ; DL = the boot drive for the program
        jmp program_segment:0x0000      ; start the program

failed:
        mov si, message                 ; SI = the message
print_next:
        lodsb                           ; AL = next character
        test al, al                     ; the end?
        jz wait_key                     ; then wait
        mov ah, 0x0E                    ; AH = 0Eh teletype output
        mov bx, 0x0007                  ; page 0, light grey
        int 0x10                        ; show the character
        jmp print_next                  ; the next one
wait_key:
        xor ax, ax                      ; AH = 00h read a key
        int 0x16                        ; wait for a key
        int 0x19                        ; start the PC again

message:
        db "The rescue program cannot be read from this diskette.", 13, 10
        db "Press a key to restart the PC.", 13, 10, 0
boot_drive:
        db 0                            ; the drive the BIOS started
sector:
        dw 1                            ; the next sector to read
left:
        dw 0                            ; sectors still to read

        times 510 - ($ - $$) db 0       ; zero up to the signature
        dw 0xAA55                       ; boot signature
