# Script half of nasm_embed(): the assembled FILE must be exactly SIZE bytes. On a mismatch
# the file is removed, so that the next build assembles again and fails again.
file(SIZE ${FILE} actual)
if(NOT actual EQUAL SIZE)
  file(REMOVE ${FILE})
  if(actual GREATER SIZE)
    message(FATAL_ERROR "${SOURCE} assembles to ${actual} bytes and outgrows its ${SIZE}")
  endif()
  message(FATAL_ERROR "${SOURCE} assembles to ${actual} bytes instead of ${SIZE}")
endif()
