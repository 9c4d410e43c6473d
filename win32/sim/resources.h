// The module resources that the simulated machine serves (compiled .res bytes).
#pragma once

#include <cstddef>

namespace win32sim {
// Adds the resources of a compiled .res file to the program module, as the linker adds every
// .rc of a program to its one module. Several files may be added, in any order; a resource
// that two files both define is taken from the one added first. The bytes must stay valid.
// Records that do not fit the .res format end the reading of that file: what came before
// them stays usable. Resources survive win32sim::reset().
void set_module_resources(const unsigned char* data, size_t size);
// Forgets every resource added so far.
void clear_module_resources();
}  // namespace win32sim
