// Repair files: a plain saved record (one master boot record) at the start of a file of at
// most 2048 bytes, written back as the first hard disk's master boot record.
#pragma once

#include <cstdint>

#include "bootrec/commands.h"

constexpr uint32_t kLargestRepairFile = 2048;
