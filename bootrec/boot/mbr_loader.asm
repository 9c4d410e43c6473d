; mbr_loader.asm - the standard master-boot-record loader that REPAIR puts on a hard disk.
;
; Purpose   Finds the one active partition in the partition table of the master boot record,
;           loads that partition's boot sector and starts it. A damaged table, a boot sector
;           that cannot be read or that carries no boot signature is reported on the screen
;           and the machine stops; a table without an active partition goes to INT 18h.
; Load      The BIOS loads the sector to 0000:7C00 and jumps there with DL = its drive.
; Relocate  The loader copies the whole sector to 0000:0600 and continues in the copy at
;           0000:061D (the instruction after the far jump), so that the partition's boot
;           sector can be loaded to 0000:7C00 over the original.
; Size      446 bytes: code, then the three messages, then zero up to the partition table at
;           offset 1BEh, which this file leaves out (the disk's own table is kept).
; BIOS      INT 10h 0Eh (teletype output), INT 13h 00h (reset) and 02h (read), INT 18h.

bits 16
org 0x0600                          ; addresses are those of the copy at 0000:0600

%define LOAD_ADDRESS    0x7C00      ; where the BIOS put us, and where the boot sector goes
%define COPY_ADDRESS    0x0600      ; where we run after the copy
%define PARTITION_TABLE COPY_ADDRESS + 0x1BE    ; the four entries in the copy
%define ENTRY_SIZE      16          ; bytes per partition entry
%define ENTRY_COUNT     4           ; entries in the table
%define ACTIVE          0x80        ; boot indicator of the active entry
%define READ_ATTEMPTS   5           ; reads of the boot sector before giving up
%define SIGNATURE_WORD  LOAD_ADDRESS + 0x1FE    ; the loaded sector's last word
%define LOADER_SIZE     446         ; room for the loader in front of the table

; Assembly stops with "TIMES value is negative" when the condition does not hold.
%macro assert 1
        times -!(%1) db 0
%endmacro

start:
        cli                         ; no interrupts while SS:SP is changed
        xor ax, ax                  ; AX = 0
        mov ss, ax                  ; SS = 0
        mov sp, LOAD_ADDRESS        ; SS:SP = 0000:7C00, the stack grows below the sector
        mov si, sp                  ; SI = 7C00h, the sector the BIOS loaded
        mov ds, ax                  ; DS = 0
        mov es, ax                  ; ES = 0
        sti                         ; interrupts back on
        cld                         ; string operations go upwards
        mov di, COPY_ADDRESS        ; DI = 0600h, the copy
        mov cx, 512 / 2             ; CX = words in one sector
        rep movsw                   ; DS:SI -> ES:DI, the whole sector; CX = 0
        jmp 0x0000:relocated        ; CS:IP = 0000:061D, the next instruction in the copy

relocated:
        assert relocated - $$ == 0x1D   ; the far jump lands right behind itself, at 061Dh
        mov si, PARTITION_TABLE     ; SI = first partition entry
        mov bl, ENTRY_COUNT         ; BL = entries still to look at, this one included
find_active:
        cmp byte [si], ACTIVE       ; the entry's boot indicator: 80h?
        je found_active             ; SI = the active entry
        cmp byte [si], 0            ; else it must be 00h
        jne invalid_table           ; neither 00h nor 80h: the table is damaged
        add si, ENTRY_SIZE          ; SI = next entry
        dec bl                      ; BL = entries left
        jnz find_active             ; look at the next one
        int 0x18                    ; no active entry: the BIOS's "no bootable disk" service
        jmp halt                    ; should INT 18h come back, stop here

found_active:
        mov bp, si                  ; BP = the active entry, kept for the read and for the jump
check_rest:
        add si, ENTRY_SIZE          ; SI = next entry after the active one
        dec bl                      ; BL = entries left after SI's predecessor
        jz read_boot_sector         ; every later entry was 00h
        cmp byte [si], 0            ; an entry after the active one must be 00h,
        je check_rest               ; a second 80h included
invalid_table:
        mov si, message_invalid_table   ; SI = "Invalid partition table"
        jmp print_and_halt          ; print it and stop

read_boot_sector:
        mov di, READ_ATTEMPTS       ; DI = reads left
read_again:
        mov bx, LOAD_ADDRESS        ; ES:BX = 0000:7C00, where the boot sector goes
        mov dx, [bp]                ; DL = boot indicator (the drive, 80h), DH = starting head
        mov cx, [bp + 2]            ; CL = starting sector and cylinder bits 8-9, CH = cylinder
        mov ax, 0x0201              ; AH = 02h read, AL = 1 sector
        int 0x13                    ; CF set on failure, AH = status
        jnc loaded                  ; the sector is at 7C00h
        xor ax, ax                  ; AH = 00h reset disk system, DL = still the drive
        mov dl, [bp]                ; DL = the drive again, whatever the failed read left
        int 0x13                    ; reset after every failed read, the last one included
        dec di                      ; DI = reads left
        jnz read_again              ; try again
        mov si, message_load_error  ; SI = "Error loading operating system"
        jmp print_and_halt          ; print it and stop

loaded:
        cmp word [SIGNATURE_WORD], 0xAA55   ; does the sector end with 55h AAh?
        jne missing_system          ; no: not a boot sector
        mov si, bp                  ; SI = the active entry in the copy, for the boot sector
        mov dl, [si]                ; DL = the boot drive, 80h
        jmp 0x0000:LOAD_ADDRESS     ; CS:IP = 0000:7C00, the partition's boot sector

missing_system:
        mov si, message_missing_system  ; SI = "Missing operating system"
print_and_halt:
        lodsb                       ; AL = next character of the message at DS:SI, SI + 1
        test al, al                 ; the terminating zero?
        jz halt                     ; the whole message is on the screen
        mov ah, 0x0E                ; AH = 0Eh teletype output, AL = character
        mov bx, 0x0007              ; BH = page 0, BL = colour 7
        int 0x10                    ; print AL at the cursor
        jmp print_and_halt          ; next character
halt:
        jmp halt                    ; stay here until the machine is restarted

message_invalid_table:
        db "Invalid partition table", 0
message_load_error:
        db "Error loading operating system", 0
message_missing_system:
        db "Missing operating system", 0

        assert $ - $$ <= LOADER_SIZE    ; the loader outgrows its 446 bytes
        times LOADER_SIZE - ($ - $$) db 0   ; zero up to the partition table
