/* The bare-metal probe: one flat segment from offset 0, at most 62 sectors of code and data
 * (what bare_boot.asm loads), then .bss, the heap and the stack at the top of the segment. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)
SECTIONS
{
    .text 0 : { *(.text.start) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : { *(.init_array .init_array.*) }
    .data : { *(.data .data.*) . = ALIGN(16); }
    __image_end = .;
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) . = ALIGN(16); __bss_end = .; }
    __heap_start = .;
    __heap_end = 0xE000;
    __stack_top = 0xFFFC;
    /* For the start-up code: data in the code's segment, no fresh copy of it kept. */
    __code_paragraphs = 0;
    __fresh_data_bytes = 0;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) *(.fini_array*) }
}
ASSERT(__image_end <= 62 * 512, "bare probe: more than the boot sector loads")
ASSERT(__heap_end - __heap_start >= 0x8000, "bare probe: too little heap for a track")
