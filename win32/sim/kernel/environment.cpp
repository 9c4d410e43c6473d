// The environment as ExpandEnvironmentStringsA reads it: a few variables by name.
#include <cstring>
#include <map>

#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/kernel/kernel_control.h"
#include "win32/sim/kernel/store/file_system.h"
#include "win32/sim/sim_core.h"

namespace win32sim {
namespace {

// Set by the tests, by the folded name; the defaults come from the machine itself.
std::map<std::string, std::string>& variables() {
    static std::map<std::string, std::string> values;
    return values;
}

const bool environment_reset_registered = [] {
    on_reset([] { variables().clear(); });
    return true;
}();

bool value_of(const std::string& name, std::string& value) {
    const std::string folded = kernel::fold(name);
    auto it = variables().find(folded);
    if (it != variables().end()) {
        value = it->second;
        return !value.empty();
    }
    if (folded == "SYSTEMROOT" || folded == "WINDIR") {
        value = fs::windows_directory();
        return true;
    }
    if (folded == "SYSTEMDRIVE") {
        value = fs::windows_directory().substr(0, 2);
        return true;
    }
    return false;
}

}  // namespace

void set_environment_variable(const std::string& name, const std::string& value) {
    variables()[kernel::fold(name)] = value;
}

}  // namespace win32sim

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
    const std::string source = win32sim::kernel::text_or_empty(lpSrc);
    std::string result;
    size_t at = 0;
    while (at < source.size()) {
        size_t open = source.find('%', at);
        size_t close = open == std::string::npos ? open : source.find('%', open + 1);
        if (close == std::string::npos) {
            result += source.substr(at);
            break;
        }
        result += source.substr(at, open - at);
        std::string value;
        if (win32sim::value_of(source.substr(open + 1, close - open - 1), value)) {
            result += value;
            at = close + 1;
        } else {
            // An unknown variable stays as written.
            result += source.substr(open, close - open + 1);
            at = close + 1;
        }
    }
    const DWORD needed = static_cast<DWORD>(result.size() + 1);
    if (lpDst != nullptr && nSize >= needed) {
        std::memcpy(lpDst, result.c_str(), needed);
    }
    win32sim::kernel::set_last_error(NO_ERROR);
    return needed;
}
