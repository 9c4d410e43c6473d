/*
 * Defines the flag shared across the run, which starts out false.
 */
#include "bootrec/run_state.h"

bool hard_disk_save = false;
