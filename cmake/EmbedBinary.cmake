# embed_binary(<target> <symbol> <file>)
# Adds to <target> a generated source that defines
#   extern "C" const unsigned char <symbol>[];  extern "C" const unsigned long <symbol>_size;
# holding the bytes of <file>, regenerated whenever the file changes.
function(embed_binary target symbol file)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}_embed.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYMBOL=${symbol}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_binary_run.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/embed_binary_run.cmake
    COMMENT "Embedding ${file} as ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
