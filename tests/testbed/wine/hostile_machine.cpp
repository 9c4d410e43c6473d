#include "tests/testbed/wine/hostile_machine.h"

#include <algorithm>

#include "testbed/win/wine_installation.h"

namespace hostile {

namespace {

std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// The string form of the user's security identifier: HKEY_CURRENT_USER is
// \Registry\User\<it> to the object manager.
std::wstring user_sid() {
    HANDLE token = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return std::wstring();
    }
    BYTE buffer[512];
    DWORD size = 0;
    std::wstring result;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
        typedef BOOL(WINAPI * ToString)(PSID, LPWSTR*);
        ToString to_string = reinterpret_cast<ToString>(reinterpret_cast<void (*)()>(
            GetProcAddress(LoadLibraryA("advapi32.dll"), "ConvertSidToStringSidW")));
        LPWSTR text = NULL;
        if (to_string != NULL &&
            to_string(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
            result = text;
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return result;
}

bool upper_equal(char a, char b) {
    return CharUpperA(reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<BYTE>(a)))) ==
           CharUpperA(reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<BYTE>(b))));
}

bool starts_with_ignoring_case(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), upper_equal);
}

}  // namespace

bool same_text_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && starts_with_ignoring_case(a, b);
}

// ---- Registry links -----------------------------------------------------------------------

bool make_registry_link(const std::string& key, const std::string& target) {
    const std::wstring sid = user_sid();
    if (sid.empty()) {
        return false;
    }
    HKEY link = NULL;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, wide(key).c_str(), 0, NULL, REG_OPTION_CREATE_LINK,
                        KEY_ALL_ACCESS | KEY_CREATE_LINK, NULL, &link, NULL) != ERROR_SUCCESS) {
        return false;
    }
    const std::wstring to = L"\\Registry\\User\\" + sid + L"\\" + wide(target);
    LONG status = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                                 reinterpret_cast<const BYTE*>(to.data()),
                                 static_cast<DWORD>(to.size() * sizeof(wchar_t)));
    RegCloseKey(link);
    return status == ERROR_SUCCESS && is_registry_link(key);
}

bool is_registry_link(const std::string& key) {
    HKEY handle = NULL;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(key).c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE,
                      &handle) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = 0;
    LONG status = RegQueryValueExW(handle, L"SymbolicLinkValue", NULL, &type, NULL, NULL);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS && type == REG_LINK;
}

void delete_registry_link(const std::string& key) {
    if (!is_registry_link(key)) {
        return;
    }
    HKEY handle = NULL;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(key).c_str(), REG_OPTION_OPEN_LINK,
                      DELETE | KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) {
        return;
    }
    typedef LONG(WINAPI * DeleteKey)(HANDLE);
    DeleteKey delete_key = reinterpret_cast<DeleteKey>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey")));
    if (delete_key != NULL) {
        delete_key(handle);
    }
    RegCloseKey(handle);
}

std::string full_key_name(HKEY root, const std::string& key) {
    if (root == HKEY_LOCAL_MACHINE) {
        return "HKEY_LOCAL_MACHINE\\" + key;
    }
    return (root == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER\\" : "HKEY_CLASSES_ROOT\\") + key;
}

// ---- Files that must not change -----------------------------------------------------------

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        std::string name = data.cFileName;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    } while (FindNextFileA(search, &data));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

void Untouchables::add_folder(const std::string& folder, std::vector<std::string> may_change) {
    folders_.push_back(Folder{folder, std::move(may_change), false, {}, {}});
}

void Untouchables::add_tree(const std::string& folder) {
    folders_.push_back(Folder{folder, {}, true, {}, {}});
}

void Untouchables::add_file(const std::string& path) {
    file_order_.push_back(path);
}

namespace {

std::string bytes_of(const std::string& path) {
    return e2e::file_exists(path) ? e2e::read_file(path) : std::string("<missing>");
}

std::vector<std::string> names_kept(const std::string& folder,
                                    const std::vector<std::string>& may_change) {
    std::vector<std::string> names = names_in(folder);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) {
                                   for (const std::string& each : may_change) {
                                       if (same_text_ignoring_case(each, name)) {
                                           return true;
                                       }
                                   }
                                   return false;
                               }),
                names.end());
    return names;
}

std::map<std::string, std::string> tree_bytes(const std::string& folder,
                                              const std::vector<std::string>& entries) {
    std::map<std::string, std::string> bytes;
    for (const std::string& entry : entries) {
        if (entry.back() != '\\') {
            bytes[entry] = bytes_of(folder + "\\" + entry);
        }
    }
    return bytes;
}

}  // namespace

void Untouchables::remember() {
    for (Folder& folder : folders_) {
        if (folder.tree) {
            folder.names = e2e::list_tree(folder.path);
            folder.bytes = tree_bytes(folder.path, folder.names);
        } else {
            folder.names = names_kept(folder.path, folder.may_change);
        }
    }
    files_.clear();
    for (const std::string& path : file_order_) {
        files_[path] = bytes_of(path);
    }
}

std::vector<std::string> Untouchables::differences() const {
    std::vector<std::string> found;
    for (const Folder& folder : folders_) {
        std::vector<std::string> now =
            folder.tree ? e2e::list_tree(folder.path) : names_kept(folder.path, folder.may_change);
        std::vector<std::string> gone, added;
        std::set_difference(folder.names.begin(), folder.names.end(), now.begin(), now.end(),
                            std::back_inserter(gone));
        std::set_difference(now.begin(), now.end(), folder.names.begin(), folder.names.end(),
                            std::back_inserter(added));
        for (const std::string& name : gone) {
            found.push_back("gone from " + folder.path + ": " + name);
        }
        for (const std::string& name : added) {
            found.push_back("new in " + folder.path + ": " + name);
        }
        if (folder.tree) {
            for (const auto& file : tree_bytes(folder.path, now)) {
                auto before = folder.bytes.find(file.first);
                if (before != folder.bytes.end() && before->second != file.second) {
                    found.push_back("changed: " + folder.path + "\\" + file.first);
                }
            }
        }
    }
    for (const std::string& path : file_order_) {
        if (bytes_of(path) != files_.at(path)) {
            found.push_back("changed: " + path);
        }
    }
    return found;
}

// ---- The run log --------------------------------------------------------------------------

std::string run_log_path() {
    char folder[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, folder);
    std::string path = folder;
    if (!path.empty() && path.back() != '\\') {
        path += '\\';
    }
    return path + "VL95UNST.LOG";
}

std::vector<std::string> run_log_lines() {
    return e2e::lines_of(e2e::read_file(run_log_path()));
}

bool log_names(const std::vector<std::string>& lines, const std::string& kind,
               const std::string& path) {
    const std::string prefix = kind + " " + path;
    for (const std::string& line : lines) {
        if (!starts_with_ignoring_case(line, prefix)) {
            continue;
        }
        if (line.size() == prefix.size() || line[prefix.size()] == ':' ||
            line[prefix.size()] == ' ') {
            return true;
        }
    }
    return false;
}

bool log_has_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines) {
        if (starts_with_ignoring_case(line, prefix)) {
            return true;
        }
    }
    return false;
}

}  // namespace hostile
