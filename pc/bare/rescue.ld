/* RESCUE.BIN: the bare PC's program as the rescue diskette's boot sector loads it, at
 * 1000:0000 and entered at its first byte. The file is the code segment (CS-relative addresses
 * from 0) followed, at the next paragraph, by the initialised part of the data segment
 * (DS-relative addresses from 0). The data segment is one 64 KiB segment holding, in order: a
 * 16-byte guard (no object sits at DS:0, the null pointer), read-only data, constructors,
 * data, .bss, the heap and the stack at its top.
 *
 * The link fails when the code outgrows its segment, when the heap left between .bss and the
 * stack is smaller than the core's largest buffers need at once, or when the file outgrows
 * the reserved sectors that the boot sector can load. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x2000;
/* As for ZELKARD.EXE: a 63-sector track, a sector and the rescue entries of four hard disks,
 * or that collection with a whole 32 KiB cluster of rescue data; 16 bytes more a block. */
HEAP_NEEDED = 32768 + 512 + 11533 + 3 * 16;
/* The boot sector loads at most this many sectors behind itself (the diskette's reserved
 * sectors but the boot sector); 1000:0000 plus this stays below the bounce block. */
MOST_SECTORS = 255;

SECTIONS
{
    .text 0 : AT(0)
    {
        *(.text.start)
        *(.text .text.*)
    }
    __code_paragraphs = (SIZEOF(.text) + 15) / 16;
    __data_file_offset = __code_paragraphs * 16;

    .guard 0 : AT(__data_file_offset)
    {
        LONG(0) LONG(0) LONG(0) LONG(0)
    }
    .rodata : AT(__data_file_offset + ADDR(.rodata))
    {
        *(.rodata .rodata.*)
    }
    .init_array : AT(__data_file_offset + ADDR(.init_array))
    {
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : AT(__data_file_offset + ADDR(.data))
    {
        *(.data .data.*)
        . = ALIGN(16);
    }
    __data_file_end = .;
    .bss (NOLOAD) :
    {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    __heap_start = .;
    __stack_top = 0xFFFC;
    /* For the start-up code: the fresh data segment, up to the end of .bss, is kept. */
    __fresh_data_bytes = __bss_end;
    __heap_end = 0x10000 - STACK_SIZE;

    __file_size = __data_file_offset + __data_file_end;

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) *(.fini_array*) *(.dtors) }
}

ASSERT(SIZEOF(.text) <= 0x10000, "RESCUE.BIN: the code outgrows its 64 KiB segment")
ASSERT(__heap_end - __heap_start >= HEAP_NEEDED,
       "RESCUE.BIN: the data segment leaves too little heap for the largest buffers")
ASSERT(__file_size <= MOST_SECTORS * 512,
       "RESCUE.BIN: more than the boot sector loads")
