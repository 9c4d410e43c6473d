# nasm_embed(<target> <symbol> <source> <size>)
# Assembles <source> with `nasm -f bin` at build time, fails the build unless the result is
# exactly <size> bytes (the room the piece has on disk), and embeds it into <target> as
#   extern "C" const unsigned char <symbol>[];  extern "C" const unsigned long <symbol>_size;
find_program(NASM_EXECUTABLE nasm REQUIRED)

function(nasm_embed target symbol source size)
  get_filename_component(source ${source} ABSOLUTE)
  set(bin ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.bin)
  add_custom_command(
    OUTPUT ${bin}
    COMMAND ${NASM_EXECUTABLE} -f bin -w+all -w+error -o ${bin} ${source}
    COMMAND ${CMAKE_COMMAND} -DFILE=${bin} -DSIZE=${size} -DSOURCE=${source}
            -P ${CMAKE_SOURCE_DIR}/cmake/nasm_check_size.cmake
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/nasm_check_size.cmake
    COMMENT "Assembling ${source}"
    VERBATIM)
  embed_binary(${target} ${symbol} ${bin})
endfunction()
