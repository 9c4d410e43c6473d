#include "TestMachine.h"

#include <algorithm>
#include <functional>

namespace setuputil_test {
namespace {

constexpr char kRootName[] = "VeldorKitTests";

std::string TempDirectory() {
    char buffer[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof(buffer), buffer);
    std::string path = (length > 0 && length < sizeof(buffer)) ? std::string(buffer, length)
                                                               : std::string("C:\\TEMP\\");
    while (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    return path;
}

std::string Join(const std::string& head, const std::string& tail) {
    return tail.empty() ? head : head + "\\" + tail;
}

// Calls `visit` for each entry of a directory but "." and "..".
void ForEachEntry(const std::string& dir,
                  const std::function<void(const WIN32_FIND_DATAA&)>& visit) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        std::string name = data.cFileName;
        if (name != "." && name != "..") {
            visit(data);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

void CollectTree(const std::string& dir, const std::string& prefix, std::vector<std::string>& out) {
    ForEachEntry(dir, [&](const WIN32_FIND_DATAA& data) {
        std::string name = prefix + data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(name + "\\");
            CollectTree(dir + "\\" + data.cFileName, name + "\\", out);
        } else {
            out.push_back(name);
        }
    });
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& name)
    : path_(TempDirectory() + "\\" + kRootName + "\\" + name) {
    RemoveTree(path_);
    MakeDirectory(path_);
}

ScratchFolder::~ScratchFolder() {
    RemoveTree(path_);
}

std::string ScratchFolder::operator/(const std::string& relative) const {
    return Join(path_, relative);
}

void MakeDirectory(const std::string& path) {
    for (size_t pos = path.find('\\', 3); pos != std::string::npos;
         pos = path.find('\\', pos + 1)) {
        CreateDirectoryA(path.substr(0, pos).c_str(), NULL);
    }
    CreateDirectoryA(path.c_str(), NULL);
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    const size_t slash = path.rfind('\\');
    if (slash != std::string::npos && slash > 2) {
        MakeDirectory(path.substr(0, slash));
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    if (!bytes.empty()) {
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL);
    }
    CloseHandle(file);
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    char chunk[4096];
    DWORD read = 0;
    bool ok = true;
    for (;;) {
        if (!ReadFile(file, chunk, sizeof(chunk), &read, NULL)) {
            ok = false;
            break;
        }
        if (read == 0) {
            break;
        }
        bytes.append(chunk, read);
    }
    CloseHandle(file);
    return ok;
}

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> Tree(const std::string& path) {
    std::vector<std::string> out;
    CollectTree(path, "", out);
    std::sort(out.begin(), out.end());
    return out;
}

void RemoveTree(const std::string& path) {
    ForEachEntry(path, [&](const WIN32_FIND_DATAA& data) {
        std::string entry = path + "\\" + data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            RemoveTree(entry);
        } else {
            SetFileAttributesA(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(entry.c_str());
        }
    });
    RemoveDirectoryA(path.c_str());
}

ScratchKey::ScratchKey(const std::string& name)
    : path_(std::string("Software\\") + kRootName + "\\" + name) {
    RemoveKeyTree(path_);
    MakeKey(path_);
}

ScratchKey::~ScratchKey() {
    RemoveKeyTree(path_);
}

std::string ScratchKey::operator/(const std::string& relative) const {
    return Join(path_, relative);
}

void MakeKey(const std::string& path) {
    HKEY key = NULL;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, NULL, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, NULL, &key, NULL) == ERROR_SUCCESS) {
        RegCloseKey(key);
    }
}

void SetValue(const std::string& path, const std::string& name, DWORD type,
              const std::string& bytes) {
    HKEY key = NULL;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, NULL, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, NULL, &key, NULL) != ERROR_SUCCESS) {
        return;
    }
    RegSetValueExA(key, name.empty() ? NULL : name.c_str(), 0, type,
                   reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

void SetString(const std::string& path, const std::string& name, const std::string& text) {
    SetValue(path, name, REG_SZ, text + std::string(1, '\0'));
}

bool KeyExists(const std::string& path) {
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

bool ValueExists(const std::string& path, const std::string& name) {
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = 0;
    DWORD size = 0;
    LONG result =
        RegQueryValueExA(key, name.empty() ? NULL : name.c_str(), NULL, &type, NULL, &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

std::vector<std::string> SubKeys(const std::string& path) {
    std::vector<std::string> names = SubKeysInSystemOrder(path);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> SubKeysInSystemOrder(const std::string& path) {
    std::vector<std::string> names;
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD index = 0;; ++index) {
        char name[512];
        DWORD size = sizeof(name);
        if (RegEnumKeyExA(key, index, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) {
            break;
        }
        names.push_back(std::string(name, size));
    }
    RegCloseKey(key);
    return names;
}

void RemoveKeyTree(const std::string& path) {
    for (const std::string& sub : SubKeys(path)) {
        RemoveKeyTree(path + "\\" + sub);
    }
    RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
}

}  // namespace setuputil_test
