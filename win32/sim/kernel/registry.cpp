// ADVAPI32's registry functions on the simulated registry.
#include <cstring>

#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/kernel/store/registry_store.h"
#include "win32/sim/sim_core.h"

using namespace win32sim;
using namespace win32sim::kernel;

namespace {

// The two view flags only pick a registry view and grant no writing, so a request such as KEY_READ
// | KEY_WOW64_64KEY still counts as reading.
constexpr REGSAM kReadOnlyRights = KEY_READ | KEY_WOW64_32KEY | KEY_WOW64_64KEY;

// A usable open key: not deleted, with the rights asked for. Answers 0 or the error.
LONG usable(HKEY handle, REGSAM needed, reg::Opened& out) {
    // The order of these tests decides which error wins: a bad handle, then a deleted key, then
    // missing rights. `out` is already filled when the last two errors are answered, and
    // RegDeleteValueA relies on that to name the key in its record.
    if (!reg::resolve(handle, out)) {
        return ERROR_INVALID_HANDLE;
    }
    if (out.key->deleted) {
        return ERROR_KEY_DELETED;
    }
    // Each bit in `needed` must be present. With `needed` 0 this test cannot fail, which is how
    // open, create and delete accept a base handle with whatever rights it has.
    if ((out.access & needed) != needed) {
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

// The text that value faults are matched against. An empty value name leaves the key's path with a
// backslash at its end.
std::string value_target(const reg::Key& key, const std::string& name) {
    return reg::full_name(key) + "\\" + name;
}

// The key a link names, or null (a missing target, a name the machine does not know).
std::shared_ptr<reg::Key> link_target(const reg::Key& link) {
    const reg::Value* value = nullptr;
    // The loop does not stop at a match, so the last fitting value counts. A value with the right
    // name but another type is passed over.
    for (const reg::Value& each : link.values) {
        if (same_name(each.name, "SymbolicLinkValue") && each.type == REG_LINK) {
            value = &each;
        }
    }
    if (!value) {
        return nullptr;
    }
    std::string path;  // UTF-16LE, of which the machine knows the ASCII range
    // Keeps the low byte of each two-byte unit: the bytes 'A' 0 'B' 0 become "AB". The test on i +
    // 1 leaves out an odd byte at the end.
    for (size_t i = 0; i + 1 < value->data.size(); i += 2) {
        path += value->data[i];
    }
    while (!path.empty() && path[0] == '\\') {
        path.erase(0, 1);
    }
    // \Registry\Machine\Software\X splits into Registry, Machine, Software, X. The first two
    // choose the root, and the walk begins at index 2 with Software.
    std::vector<std::string> names;
    if (reg::split(path, names) != 0 || names.size() < 2 || !same_name(names[0], "Registry")) {
        return nullptr;
    }
    std::shared_ptr<reg::Key> at;
    size_t first = 2;
    if (same_name(names[1], "Machine")) {
        at = reg::root_key(HKEY_LOCAL_MACHINE);
    } else if (same_name(names[1], "User") && names.size() >= 3) {
        // The name after User is the user's own key. It is skipped without being compared, so
        // whichever user is named leads to HKEY_CURRENT_USER and the walk begins at index 3.
        at = reg::root_key(HKEY_CURRENT_USER);
        first = 3;
    } else {
        return nullptr;
    }
    // A missing child makes `at` null, which ends the loop before the next dereference and becomes
    // the answer.
    for (size_t i = first; at && i < names.size(); ++i) {
        at = reg::find_child(*at, names[i]);
    }
    return at;
}

// A key, or what it leads to when it is a link (through at most eight links).
std::shared_ptr<reg::Key> followed(std::shared_ptr<reg::Key> key) {
    // Eight hops are allowed; if the key reached after them is still a link, the answer is null.
    // Links that point at each other therefore end here, and callers treat them like a missing
    // key.
    for (int hops = 0; key && key->link; ++hops) {
        if (hops == 8) {
            return nullptr;
        }
        key = link_target(*key);
    }
    return key;
}

// Walks `names` below `base`, through links on the way; the last name's link is followed too
// unless `open_link`. The deepest key reached and how many names it consumed.
std::shared_ptr<reg::Key> walk(const std::shared_ptr<reg::Key>& base,
                               const std::vector<std::string>& names, size_t& reached,
                               bool open_link = false) {
    std::shared_ptr<reg::Key> at = base;
    // `reached` is the caller's test for success: it equals names.size() only when the whole path
    // exists. For A\B\C where only A exists, it ends as 1 and A is returned, so RegCreateKeyExA
    // can go on from there. With no names the base itself comes back.
    for (reached = 0; reached < names.size(); ++reached) {
        std::shared_ptr<reg::Key> next = reg::find_child(*at, names[reached]);
        // Only the last name is exempt under `open_link`; links earlier on the path are still
        // followed. A link that leads nowhere becomes null and stops the walk as a missing key
        // does.
        if (next && !(open_link && reached + 1 == names.size())) {
            next = followed(next);
        }
        if (!next) {
            break;
        }
        at = next;
    }
    return at;
}

// Uses the names as the caller gave them, before links are followed, so a fault matches the path
// asked for and not the key it leads to.
std::string joined(const reg::Key& base, const std::vector<std::string>& names) {
    std::string text = reg::full_name(base);
    for (const std::string& name : names) {
        text += "\\" + name;
    }
    return text;
}

// Copies a value's data out under RegQueryValueExA's rules.
LONG copy_data(const reg::Value& value, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    // Checked before anything is written, so a buffer without a size leaves *lpType alone too.
    if (lpData && !lpcbData) {
        return ERROR_INVALID_PARAMETER;
    }
    if (lpType) {
        *lpType = value.type;
    }
    // A 10-byte value asked for with a 4-byte buffer gives its type, the size 10 and
    // ERROR_MORE_DATA, and leaves the buffer untouched. With a null lpData the same size comes
    // back with ERROR_SUCCESS, which is how a caller asks for the size first.
    const DWORD size = static_cast<DWORD>(value.data.size());
    if (lpData && *lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (lpData && size) {
        std::memcpy(lpData, value.data.data(), size);
    }
    if (lpcbData) {
        *lpcbData = size;
    }
    return ERROR_SUCCESS;
}

// The key that RegOpenKeyExA or RegCreateKeyExA names: its usable base, the sub-key's names
// and the path that faults are matched against.
struct NamedKey {
    // Resolved with no rights required; a caller that needs one, as RegCreateKeyExA does for new
    // keys, tests base.access itself.
    reg::Opened base;
    std::vector<std::string> names;
    // The base's full name followed by the names as asked for, also used later for the write
    // fault.
    std::string target;
};

// Clears *result and takes the call's key apart, checking the fault for `operation`;
// ERROR_SUCCESS or the error to answer.
LONG name_key(const FaultOperation& operation, HKEY hKey, LPCSTR lpSubKey, PHKEY result,
              NamedKey& out) {
    // Nothing can be cleared through a null pointer, so this comes first. Every later error leaves
    // the caller's handle null.
    if (!result) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    if (LONG error = usable(hKey, 0, out.base)) {
        return error;
    }
    // The path is split before the fault is checked, so a malformed sub-key answers its own error
    // and does not reach check_fault.
    if (LONG error = static_cast<LONG>(reg::split(text_or_empty(lpSubKey), out.names))) {
        return error;
    }
    out.target = joined(*out.base.key, out.names);
    return static_cast<LONG>(check_fault(operation, out.target));
}

const win32sim::FaultOperation kRegOpenKeyExAWriteFault("RegOpenKeyExA/write");

// A handle asked for more than reading meets the "RegOpenKeyExA/write" fault as well.
LONG check_write_fault(REGSAM samDesired, const std::string& target) {
    // Any bit outside the reading set counts as writing. KEY_READ | KEY_SET_VALUE leaves a bit
    // over and meets the fault, while KEY_READ alone does not.
    if ((samDesired & ~kReadOnlyRights) == 0) {
        return ERROR_SUCCESS;
    }
    return static_cast<LONG>(check_fault(kRegOpenKeyExAWriteFault, target));
}

}  // namespace

const win32sim::FaultOperation kRegOpenKeyExAFault("RegOpenKeyExA");

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                          PHKEY phkResult) {
    NamedKey named;
    if (LONG error = name_key(kRegOpenKeyExAFault, hKey, lpSubKey, phkResult, named)) {
        return error;
    }
    // Comes before the walk, so the fault answers even for a key that does not exist.
    if (LONG error = check_write_fault(samDesired, named.target)) {
        return error;
    }
    const reg::Opened& base = named.base;
    const std::vector<std::string>& names = named.names;
    // Opening a predefined key with no sub-key hands back the same handle and does not call
    // add_handle.
    if (names.empty() && base.predefined) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    size_t reached = 0;
    std::shared_ptr<reg::Key> key =
        walk(base.key, names, reached, (ulOptions & REG_OPTION_OPEN_LINK) != 0);
    // A partly found path is an error here, whereas RegCreateKeyExA fills in the rest.
    if (reached != names.size()) {
        return ERROR_FILE_NOT_FOUND;
    }
    *phkResult = reg::add_handle(key, samDesired);
    return ERROR_SUCCESS;
}

const win32sim::FaultOperation kRegCreateKeyExAFault("RegCreateKeyExA");

LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD dwOptions,
                            REGSAM samDesired, LPSECURITY_ATTRIBUTES, PHKEY phkResult,
                            LPDWORD lpdwDisposition) {
    NamedKey named;
    if (LONG error = name_key(kRegCreateKeyExAFault, hKey, lpSubKey, phkResult, named)) {
        return error;
    }
    const reg::Opened& base = named.base;
    const std::vector<std::string>& names = named.names;
    size_t reached = 0;
    std::shared_ptr<reg::Key> key = walk(base.key, names, reached);
    if (reached == names.size()) {
        // Only an existing key meets the write fault; a new one depends on the base's
        // KEY_CREATE_SUB_KEY right instead.
        if (LONG error = check_write_fault(samDesired, named.target)) {
            return error;
        }
        if (lpdwDisposition) {
            *lpdwDisposition = REG_OPENED_EXISTING_KEY;
        }
    } else {
        // The right is tested on the handle passed in, even when the new key goes several levels
        // below it.
        if (!(base.access & KEY_CREATE_SUB_KEY)) {
            return ERROR_ACCESS_DENIED;
        }
        // Carries on from the deepest existing key. For A\B\C with A present, `reached` starts at
        // 1 and B and C are added.
        for (; reached < names.size(); ++reached) {
            key = reg::add_child(*key, names[reached]);
        }
        // The loop above ran at least once, so `key` is the newly added last key and no existing
        // key's flag is changed. Keys created on the way to it do not get the link option.
        key->link = (dwOptions & REG_OPTION_CREATE_LINK) != 0;
        if (lpdwDisposition) {
            *lpdwDisposition = REG_CREATED_NEW_KEY;
        }
    }
    *phkResult = (names.empty() && base.predefined) ? hKey : reg::add_handle(key, samDesired);
    return ERROR_SUCCESS;
}

const win32sim::FaultOperation kRegSetValueExAFault("RegSetValueExA");

LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, CONST BYTE* lpData,
                           DWORD cbData) {
    reg::Opened open;
    if (LONG error = usable(hKey, KEY_SET_VALUE, open)) {
        return error;
    }
    const std::string name = text_or_empty(lpValueName);
    if (DWORD error = check_fault(kRegSetValueExAFault, value_target(*open.key, name))) {
        return static_cast<LONG>(error);
    }
    // A null pointer is accepted only with a count of 0, which stores empty data.
    if (!lpData && cbData) {
        return ERROR_NOACCESS;
    }
    std::string data;
    if (lpData) {
        // Copies by count, so zero bytes inside the data are kept, and a string's terminator is
        // stored only if cbData includes it.
        data.assign(reinterpret_cast<const char*>(lpData), cbData);
    }
    reg::set_value(*open.key, name, dwType, data);
    return ERROR_SUCCESS;
}

const win32sim::FaultOperation kRegQueryValueExAFault("RegQueryValueExA");

LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                             LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved) {
        return ERROR_INVALID_PARAMETER;
    }
    reg::Opened open;
    if (LONG error = usable(hKey, KEY_QUERY_VALUE, open)) {
        return error;
    }
    const std::string name = text_or_empty(lpValueName);
    if (DWORD error = check_fault(kRegQueryValueExAFault, value_target(*open.key, name))) {
        return static_cast<LONG>(error);
    }
    reg::Value* value = reg::find_value(*open.key, name);
    if (!value) {
        return ERROR_FILE_NOT_FOUND;
    }
    return copy_data(*value, lpType, lpData, lpcbData);
}

const win32sim::FaultOperation kRegEnumKeyExAFault("RegEnumKeyExA");

LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                          LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                          PFILETIME lpftLastWriteTime) {
    if (lpReserved || !lpName || !lpcchName) {
        return ERROR_INVALID_PARAMETER;
    }
    reg::Opened open;
    if (LONG error = usable(hKey, KEY_ENUMERATE_SUB_KEYS, open)) {
        return error;
    }
    if (DWORD error = check_fault(kRegEnumKeyExAFault, reg::full_name(*open.key), dwIndex)) {
        return static_cast<LONG>(error);
    }
    // The index is a position in the key's present list and not in a snapshot, so changes between
    // calls can shift what an index means.
    const auto& children = open.key->children;
    if (dwIndex >= children.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const reg::Key& sub = *children[dwIndex];
    // Room for the terminator is required: "Setup" has 5 characters and needs a count of at least
    // 6. On success the count is set to 5, without the terminator. When the buffer is too small
    // the count stays as it was.
    if (sub.name.size() >= *lpcchName) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpName, sub.name.c_str(), sub.name.size() + 1);
    *lpcchName = static_cast<DWORD>(sub.name.size());
    // No class is reported: a buffer gets an empty string if it has room for the terminator, and
    // the length is set to 0.
    if (lpClass && lpcchClass && *lpcchClass) {
        lpClass[0] = '\0';
    }
    if (lpcchClass) {
        *lpcchClass = 0;
    }
    if (lpftLastWriteTime) {
        // Milliseconds of the virtual clock become 100-nanosecond ticks, 10000 to each, on the
        // same base that fs::file_time uses.
        const uint64_t ticks = 124965504000000000ULL + sub.written_ms * 10000ULL;
        lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
        lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    }
    return ERROR_SUCCESS;
}

const win32sim::FaultOperation kRegEnumValueAFault("RegEnumValueA");

LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                          LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved || !lpValueName || !lpcchValueName) {
        return ERROR_INVALID_PARAMETER;
    }
    reg::Opened open;
    if (LONG error = usable(hKey, KEY_QUERY_VALUE, open)) {
        return error;
    }
    if (DWORD error = check_fault(kRegEnumValueAFault, reg::full_name(*open.key), dwIndex)) {
        return static_cast<LONG>(error);
    }
    const auto& values = open.key->values;
    if (dwIndex >= values.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const reg::Value& value = values[dwIndex];
    if (value.name.size() >= *lpcchValueName) {
        return ERROR_MORE_DATA;
    }
    // The data goes first so that ERROR_MORE_DATA leaves the name buffer and its count untouched,
    // and the caller can repeat the same index with a larger data buffer. The type and needed size
    // may have been written by then.
    if (LONG error = copy_data(value, lpType, lpData, lpcbData)) {
        return error;
    }
    std::memcpy(lpValueName, value.name.c_str(), value.name.size() + 1);
    *lpcchValueName = static_cast<DWORD>(value.name.size());
    return ERROR_SUCCESS;
}

const win32sim::FaultOperation kRegDeleteKeyAFault("RegDeleteKeyA");
// This fault does not fail the call: RegDeleteKeyA skips the removal and still answers success, so
// the key stays.
const win32sim::FaultOperation kRegDeleteKeyASurvivesFault("RegDeleteKeyA/survives");

LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    reg::Opened base;
    // Errors are carried in `result` instead of returned at once, so that each call, failed or
    // not, reaches record_call at the end.
    LONG result = usable(hKey, 0, base);
    // Used as it stands when the base cannot be used; otherwise the key's full name is put in
    // front below.
    std::string target = text_or_empty(lpSubKey);
    std::vector<std::string> names;
    if (result == ERROR_SUCCESS) {
        target = reg::full_name(*base.key);
        if (lpSubKey && *lpSubKey) {
            target += "\\" + std::string(lpSubKey);
        }
        // A null sub-key is refused, while an empty string is let through to the split and the
        // walk.
        if (!lpSubKey) {
            result = ERROR_INVALID_PARAMETER;
        }
    }
    if (result == ERROR_SUCCESS) {
        result = static_cast<LONG>(reg::split(lpSubKey, names));
    }
    if (result == ERROR_SUCCESS) {
        result = static_cast<LONG>(check_fault(kRegDeleteKeyAFault, target));
    }
    if (result == ERROR_SUCCESS) {
        size_t reached = 0;
        std::shared_ptr<reg::Key> key = walk(base.key, names, reached);
        if (reached != names.size()) {
            result = ERROR_FILE_NOT_FOUND;
        } else if (!key->parent) {
            result = ERROR_ACCESS_DENIED;  // a predefined root
        } else if (!key->children.empty() && !reg::deletes_trees()) {
            result = ERROR_ACCESS_DENIED;
        } else if (!fault_strikes(kRegDeleteKeyASurvivesFault, reg::full_name(*key))) {
            reg::remove_tree(*key);
        }
    }
    record_call("RegDeleteKeyA " + quoted(target), result == ERROR_SUCCESS,
                static_cast<DWORD>(result));
    return result;
}

const win32sim::FaultOperation kRegDeleteValueAFault("RegDeleteValueA");

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    const std::string name = text_or_empty(lpValueName);
    reg::Opened open;
    LONG result = usable(hKey, KEY_SET_VALUE, open);
    // usable() sets open.key for a deleted key and for missing rights, so only an invalid handle
    // has no name to record and gets "?".
    std::string key_text =
        result == ERROR_INVALID_HANDLE ? std::string("?") : reg::full_name(*open.key);
    if (result == ERROR_SUCCESS) {
        result =
            static_cast<LONG>(check_fault(kRegDeleteValueAFault, value_target(*open.key, name)));
    }
    // delete_value runs only when the handle and the fault check have passed, since && stops at
    // the first false operand.
    if (result == ERROR_SUCCESS && !reg::delete_value(*open.key, name)) {
        result = ERROR_FILE_NOT_FOUND;
    }
    record_call("RegDeleteValueA " + quoted(key_text) + " " + quoted(name), result == ERROR_SUCCESS,
                static_cast<DWORD>(result));
    return result;
}

// Does not go through usable(), so neither the key's deleted flag nor the handle's rights are
// looked at here.
LONG WINAPI RegCloseKey(HKEY hKey) {
    return reg::close_handle(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
