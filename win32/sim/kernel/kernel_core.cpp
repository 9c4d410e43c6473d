// The last error, the handle table and CloseHandle.
#include <cstring>
#include <algorithm>
#include <map>

#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/sim_core.h"
#include "win32/sim/transcript_text.h"
#include "common/ascii_case.h"

namespace win32sim {
namespace kernel {
namespace {

// Open handles by number. Numbers start at 0x100 and go up by 4, and a closed one is not given out
// again before a reset, so a stale handle finds nothing instead of a newer object.
struct HandleTable {
    std::map<uintptr_t, std::shared_ptr<Object>> objects;
    uintptr_t next = 0x100;
};

HandleTable& handle_table() {
    static HandleTable instance;
    return instance;
}

DWORD& last_error() {
    static DWORD error = 0;
    return error;
}

// Initialising this constant is what registers the reset hook; its value carries no information.
const bool kernel_core_reset_registered = [] {
    on_reset([] {
        // Objects may run code when destroyed: drop them outside the table.
        auto old = std::move(handle_table().objects);
        // A moved-from map is valid but not guaranteed empty, hence the explicit clear. The
        // destructors that old.clear() sets off then find an empty table, and the counter and last
        // error are reset after them so that nothing they change there survives.
        handle_table().objects.clear();
        old.clear();
        handle_table().next = 0x100;
        last_error() = 0;
    });
    return true;
}();

}  // namespace

void set_last_error(DWORD error) {
    last_error() = error;
}

// Returns FALSE so that a caller can set the error and leave in one statement; functions that
// report failure as a zero DWORD use it as well.
BOOL fail(DWORD error) {
    last_error() = error;
    return FALSE;
}

std::string fold(const std::string& text) {
    std::string out = text;
    for (char& ch : out) {
        ch = ascii_upper(ch);
    }
    return out;
}

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    return fold(a) == fold(b);
}

// A strict ordering in which a name sorts before any longer name that starts with it. In lower
// case '_' (0x5F) precedes 'a' (0x61); in upper case it would follow 'Z' (0x5A).
bool name_less(const std::string& a, const std::string& b) {
    // Wine orders by the lower-case forms, so '_' comes before the letters.
    auto lower = [](std::string text) {
        for (char& ch : text) {
            ch = ascii_lower(ch);
        }
        return text;
    };
    const std::string x = lower(a), y = lower(b);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
        // Plain char may be signed, which would put bytes from 0x80 up before the ASCII ones.
        return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
    });
}

std::string quoted(const std::string& text) {
    return quote_transcript_text(text);
}

// A failed call gets its code appended, so error 2 ends the line with " error=2"; the code is
// ignored on success.
void record_call(const std::string& line, bool succeeded, DWORD error) {
    record(succeeded ? line : line + " error=" + std::to_string(error));
}

// An error of 0 means success. The last error is then left as it was unless clears_last_error asks
// for NO_ERROR.
BOOL finish_call(const std::string& line, DWORD error, bool clears_last_error) {
    record_call(line, error == 0, error);
    if (error) {
        return fail(error);
    }
    if (clears_last_error) {
        set_last_error(NO_ERROR);
    }
    return TRUE;
}

std::string text_or_empty(LPCSTR text) {
    return text ? std::string(text) : std::string();
}

HANDLE add_handle(std::shared_ptr<Object> object) {
    HandleTable& t = handle_table();
    const uintptr_t value = t.next;
    t.next += 4;
    t.objects[value] = std::move(object);
    return reinterpret_cast<HANDLE>(value);
}

// A handle of another kind is answered like an unknown one. The returned pointer shares ownership,
// so the object outlives a CloseHandle made while the caller still uses it.
std::shared_ptr<Object> find_handle(HANDLE handle, Object::Kind kind) {
    auto& objects = handle_table().objects;
    auto it = objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == objects.end() || it->second->kind != kind) {
        return nullptr;
    }
    return it->second;
}

bool remove_handle(HANDLE handle, Object::Kind* kind_out) {
    auto& objects = handle_table().objects;
    auto it = objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == objects.end()) {
        return false;
    }
    // Taking the object out before the erase delays its possible destruction until the function
    // returns, when the table no longer holds the entry and the kind has been read.
    std::shared_ptr<Object> object = std::move(it->second);
    objects.erase(it);
    if (kind_out) {
        *kind_out = object->kind;
    }
    return true;
}

}  // namespace kernel
}  // namespace win32sim

using namespace win32sim::kernel;

DWORD WINAPI GetLastError(VOID) {
    return win32sim::kernel::last_error();
}

VOID WINAPI SetLastError(DWORD dwErrCode) {
    set_last_error(dwErrCode);
}

// Closing drops the table's reference only. A simulated process is also held by the process table,
// so it keeps running after its handles are closed.
BOOL WINAPI CloseHandle(HANDLE hObject) {
    // The pseudo-handles of the current process and thread close without effect.
    if (hObject == GetCurrentProcess() || hObject == GetCurrentThread()) {
        return TRUE;
    }
    Object::Kind kind;
    if (!remove_handle(hObject, &kind)) {
        return fail(ERROR_INVALID_HANDLE);
    }
    return TRUE;
}

int WINAPI WideCharToMultiByte(UINT, DWORD, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
    if (lpWideCharStr == nullptr || cchWideChar == 0) {
        win32sim::kernel::set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int length = cchWideChar;
    if (cchWideChar < 0) {
        length = 0;
        while (lpWideCharStr[length] != 0) {
            ++length;
        }
        // A negative count means zero-terminated text, and the terminator counts: "AB" gives 3.
        // With an explicit count nothing is added.
        ++length;
    }
    if (lpUsedDefaultChar != nullptr) {
        *lpUsedDefaultChar = FALSE;
    }
    if (cbMultiByte == 0) {
        return length;
    }
    if (cbMultiByte < length) {
        win32sim::kernel::set_last_error(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int i = 0; i < length; ++i) {
        // The code page argument is ignored: units below 0x100 become the byte of the same value,
        // and the others become the default character or '?'.
        const unsigned long unit = static_cast<unsigned long>(lpWideCharStr[i]);
        if (unit < 0x100) {
            lpMultiByteStr[i] = static_cast<char>(unit);
            continue;
        }
        // No byte of the page stands for it.
        lpMultiByteStr[i] = lpDefaultChar != nullptr ? *lpDefaultChar : '?';
        if (lpUsedDefaultChar != nullptr) {
            *lpUsedDefaultChar = TRUE;
        }
    }
    return length;
}

int WINAPI MultiByteToWideChar(UINT, DWORD, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    if (lpMultiByteStr == nullptr || cbMultiByte == 0) {
        win32sim::kernel::set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int length =
        cbMultiByte < 0 ? static_cast<int>(std::strlen(lpMultiByteStr)) + 1 : cbMultiByte;
    if (cchWideChar == 0) {
        return length;
    }
    if (cchWideChar < length) {
        win32sim::kernel::set_last_error(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int i = 0; i < length; ++i) {
        // Going through unsigned char prevents sign extension: byte 0xE9 must become 0x00E9, not
        // 0xFFE9, so that WideCharToMultiByte can turn it back.
        lpWideCharStr[i] = static_cast<WCHAR>(static_cast<unsigned char>(lpMultiByteStr[i]));
    }
    return length;
}
