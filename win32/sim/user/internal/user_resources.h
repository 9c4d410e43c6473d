// Inside the simulated machine's user side: the module resources read from .res files, for
// the loaders of strings, icons and dialog templates.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "win32/sim/user/user_api.h"

namespace win32sim {
namespace res {

// A type or name of a resource: an ordinal, or a string (upper-cased as rc stores it).
struct ResourceId {
    bool is_ordinal = true;
    WORD ordinal = 0;
    std::u16string name;
};

struct Resource {
    ResourceId type;
    ResourceId name;
    WORD language = 0;
    const unsigned char* data = nullptr;
    DWORD size = 0;
};

// Reads every resource record of a .res file. Reading stops at the first record that does
// not fit; what came before is kept.
std::vector<Resource> parse_res_file(const unsigned char* data, size_t size);

// The program module's resource of this type and name (ordinals through MAKEINTRESOURCEA,
// strings as "#123" or names), or nullptr.
const Resource* find(LPCSTR type, LPCSTR name);

// A resource type or name as LPCSTR text for transcripts and faults: "#123" or the name.
std::string describe(LPCSTR type_or_name);

// UTF-16 text of a resource to the system code page (Windows-1252).
std::string to_code_page(const char16_t* text, size_t length);

}  // namespace res
}  // namespace win32sim
