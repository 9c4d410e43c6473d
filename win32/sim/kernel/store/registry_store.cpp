#include "win32/sim/kernel/store/registry_store.h"

#include <algorithm>
#include <map>

#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/kernel/kernel_control.h"
#include "win32/sim/sim_core.h"

namespace win32sim {
namespace reg {
namespace {

struct RootInfo {
    HKEY handle;
    const char* name;
};
const RootInfo kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},     {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},   {HKEY_USERS, "HKEY_USERS"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
};

struct Registry {
    std::map<uintptr_t, std::shared_ptr<Key>> roots;
    std::map<uintptr_t, Opened> open;
    uintptr_t next_handle = 0x2000;
    KeyDeletion deletion = KeyDeletion::follow_version;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

uintptr_t value_of(HKEY handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

const bool registered = [] {
    on_reset([] {
        Registry& r = registry();
        r.roots.clear();
        r.open.clear();
        r.next_handle = 0x2000;
        r.deletion = KeyDeletion::follow_version;
        for (const RootInfo& root : kRoots) {
            auto key = std::make_shared<Key>();
            key->name = root.name;
            r.roots[value_of(root.handle)] = key;
        }
    });
    return true;
}();

template <typename List, typename Name>
auto lower_bound_by_name(List& list, const std::string& name, Name name_of) {
    return std::lower_bound(list.begin(), list.end(), name,
                            [&](const auto& item, const std::string& n) {
                                return kernel::name_less(name_of(item), n);
                            });
}

}  // namespace

bool resolve(HKEY handle, Opened& out) {
    Registry& r = registry();
    auto root = r.roots.find(value_of(handle));
    if (root != r.roots.end()) {
        out.key = root->second;
        out.access = KEY_ALL_ACCESS;
        out.predefined = true;
        return true;
    }
    auto it = r.open.find(value_of(handle));
    if (it == r.open.end()) {
        return false;
    }
    out = it->second;
    return true;
}

HKEY add_handle(const std::shared_ptr<Key>& key, REGSAM access) {
    Registry& r = registry();
    const uintptr_t value = r.next_handle;
    r.next_handle += 4;
    r.open[value] = Opened{key, access, false};
    return reinterpret_cast<HKEY>(value);
}

bool close_handle(HKEY handle) {
    Registry& r = registry();
    if (r.roots.count(value_of(handle))) {
        return true;
    }
    return r.open.erase(value_of(handle)) != 0;
}

DWORD split(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    if (!path.empty() && path[0] == '\\') {
        return ERROR_BAD_PATHNAME;
    }
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find('\\', pos);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > pos) {
            names.push_back(path.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    for (const std::string& name : names) {
        if (name.size() > 255) {
            return ERROR_INVALID_PARAMETER;
        }
    }
    return 0;
}

std::shared_ptr<Key> find_child(const Key& key, const std::string& name) {
    for (const auto& sub : key.children) {
        if (kernel::same_name(sub->name, name)) {
            return sub;
        }
    }
    return nullptr;
}

std::shared_ptr<Key> add_child(Key& key, const std::string& name) {
    auto sub = std::make_shared<Key>();
    sub->name = name;
    sub->parent = &key;
    sub->written_ms = now_ms();
    auto at = lower_bound_by_name(key.children, name,
                                  [](const std::shared_ptr<Key>& k) { return k->name; });
    key.children.insert(at, sub);
    return sub;
}

namespace {
void mark_deleted(Key& key) {
    key.deleted = true;
    for (auto& sub : key.children) {
        mark_deleted(*sub);
    }
}
}  // namespace

void remove_tree(Key& key) {
    mark_deleted(key);
    if (Key* parent = key.parent) {
        auto& list = parent->children;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::shared_ptr<Key>& k) { return k.get() == &key; }),
                   list.end());
    }
}

Value* find_value(Key& key, const std::string& name) {
    for (Value& value : key.values) {
        if (kernel::same_name(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

void set_value(Key& key, const std::string& name, DWORD type, const std::string& data) {
    key.written_ms = now_ms();
    if (Value* value = find_value(key, name)) {
        value->type = type;
        value->data = data;
        return;
    }
    auto at = lower_bound_by_name(key.values, name, [](const Value& v) { return v.name; });
    key.values.insert(at, Value{name, type, data});
}

bool delete_value(Key& key, const std::string& name) {
    auto& list = key.values;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (kernel::same_name(it->name, name)) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

std::string full_name(const Key& key) {
    if (!key.parent) {
        return key.name;
    }
    return full_name(*key.parent) + "\\" + key.name;
}

std::shared_ptr<Key> root_key(HKEY root) {
    Registry& r = registry();
    auto it = r.roots.find(value_of(root));
    return it == r.roots.end() ? nullptr : it->second;
}

bool deletes_trees() {
    switch (registry().deletion) {
        case KeyDeletion::nt:
            return false;
        case KeyDeletion::windows95:
            return true;
        case KeyDeletion::follow_version:
            break;
    }
    return windows_version() == WindowsVersion::windows95;
}

}  // namespace reg

// ---- Test control ----------------------------------------------------------------------------

void set_registry_deletion(KeyDeletion semantics) {
    reg::registry().deletion = semantics;
}

namespace {

// The key at a path below a root, made when `create` is set.
std::shared_ptr<reg::Key> key_at(HKEY root, const std::string& path, bool create) {
    reg::Opened base;
    if (!reg::resolve(root, base) || base.key->deleted) {
        return nullptr;
    }
    std::vector<std::string> names;
    std::string trimmed = path;
    while (!trimmed.empty() && trimmed[0] == '\\') {
        trimmed.erase(0, 1);
    }
    if (reg::split(trimmed, names) != 0) {
        return nullptr;
    }
    std::shared_ptr<reg::Key> at = base.key;
    for (const std::string& name : names) {
        std::shared_ptr<reg::Key> next = reg::find_child(*at, name);
        if (!next && create) {
            next = reg::add_child(*at, name);
        }
        if (!next) {
            return nullptr;
        }
        at = next;
    }
    return at;
}

}  // namespace

void make_key(HKEY root, const std::string& key_path) {
    key_at(root, key_path, true);
}

void set_value(HKEY root, const std::string& key_path, const std::string& name, DWORD type,
               const std::string& bytes) {
    if (auto key = key_at(root, key_path, true)) {
        reg::set_value(*key, name, type, bytes);
    }
}

void set_string(HKEY root, const std::string& key_path, const std::string& name,
                const std::string& text) {
    set_value(root, key_path, name, REG_SZ, text + std::string(1, '\0'));
}

void set_dword(HKEY root, const std::string& key_path, const std::string& name, DWORD value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    set_value(root, key_path, name, REG_DWORD, bytes);
}

bool key_exists(HKEY root, const std::string& key_path) {
    return key_at(root, key_path, false) != nullptr;
}

bool value_exists(HKEY root, const std::string& key_path, const std::string& name) {
    auto key = key_at(root, key_path, false);
    return key && reg::find_value(*key, name) != nullptr;
}

std::string value_bytes(HKEY root, const std::string& key_path, const std::string& name) {
    auto key = key_at(root, key_path, false);
    if (!key) {
        return {};
    }
    reg::Value* value = reg::find_value(*key, name);
    return value ? value->data : std::string();
}

std::vector<std::string> sub_keys(HKEY root, const std::string& key_path) {
    std::vector<std::string> names;
    if (auto key = key_at(root, key_path, false)) {
        for (const auto& sub : key->children) {
            names.push_back(sub->name);
        }
    }
    return names;
}

std::string root_name(HKEY root) {
    auto key = reg::root_key(root);
    return key ? key->name : std::string();
}

}  // namespace win32sim
