// The module resources that the simulated machine serves (compiled .res bytes).
#pragma once

#include <cstddef>

namespace win32sim {
// Makes the bytes of a compiled .res file the resources of the program module.
void set_module_resources(const unsigned char* data, size_t size);
}  // namespace win32sim
