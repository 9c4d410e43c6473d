// The simulated registry: keys under the predefined roots, each with sub-keys kept in the
// order RegEnumKeyExA lists them (by name, letters without regard to case) and values in the
// order RegEnumValueA lists them (the same order, as Wine keeps them). Open keys are handles
// with the access rights they were opened with.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win32/sim/kernel/kernel_api.h"

namespace win32sim {
namespace reg {

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

struct Key {
    std::string name;
    Key* parent = nullptr;
    std::vector<std::shared_ptr<Key>> children;  // sorted
    std::vector<Value> values;                   // sorted
    bool deleted = false;
    uint64_t written_ms = 0;
    // A registry link (made with REG_OPTION_CREATE_LINK): opening a path through it leads
    // to the key its REG_LINK value SymbolicLinkValue names, "\Registry\Machine\..." or
    // "\Registry\User\<user>\..." (the current user's tree).
    bool link = false;
};

// What an HKEY stands for: a key and the rights it was opened with.
struct Opened {
    std::shared_ptr<Key> key;
    REGSAM access = 0;
    bool predefined = false;
};
// False for a handle that is neither a predefined root nor open.
bool resolve(HKEY handle, Opened& out);
HKEY add_handle(const std::shared_ptr<Key>& key, REGSAM access);
bool close_handle(HKEY handle);

// Splits a key path into names; answers 0 or the error for a malformed path.
DWORD split(const std::string& path, std::vector<std::string>& names);
std::shared_ptr<Key> find_child(const Key& key, const std::string& name);
std::shared_ptr<Key> add_child(Key& key, const std::string& name);
// Marks the key and everything below it deleted and takes it out of its parent.
void remove_tree(Key& key);
Value* find_value(Key& key, const std::string& name);
void set_value(Key& key, const std::string& name, DWORD type, const std::string& data);
bool delete_value(Key& key, const std::string& name);

// "HKEY_CURRENT_USER\Software\X": the root's name and the stored names.
std::string full_name(const Key& key);
std::shared_ptr<Key> root_key(HKEY root);

// Whether RegDeleteKeyA deletes a key with sub-keys (Windows 95) or refuses it (NT).
bool deletes_trees();

}  // namespace reg
}  // namespace win32sim
