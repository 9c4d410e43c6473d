// What the setup utility tests stand on in both builds: a fresh machine per test, a scratch
// folder under the temp directory and a scratch key under HKEY_CURRENT_USER, set up and read
// back through Win32 itself, so that the same test runs against the simulated machine and
// against Wine.
#pragma once

#include <string>
#include <vector>

#include "win32/win32.h"

namespace setuputil_test {

// Natively a new simulated machine; under Wine the real one as it is.
void StartMachine();

// A folder of the test's own, made empty at construction and removed with all it holds at
// destruction: <temp>\VeldorKitTests\<name>.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder's path, without a trailing backslash.
    const std::string& path() const { return path_; }
    // path() joined with a relative name.
    std::string operator/(const std::string& relative) const;

private:
    std::string path_;
};

// Files and directories through Win32.
void MakeDirectory(const std::string& path);  // missing parents too
// Creates or replaces the file (and its missing parent directories).
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The file's bytes; false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes);
bool FileExists(const std::string& path);       // a file, not a directory
bool DirectoryExists(const std::string& path);  // a directory
// Every entry below a directory, as sorted relative paths; directories end with "\".
std::vector<std::string> Tree(const std::string& path);
// Removes a directory with everything in it, clearing read-only attributes; no result.
void RemoveTree(const std::string& path);

// A registry key of the test's own, HKEY_CURRENT_USER\Software\VeldorKitTests\<name>: made
// empty at construction and removed with its tree at destruction.
class ScratchKey {
public:
    explicit ScratchKey(const std::string& name);
    ~ScratchKey();
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    // The key's path below HKEY_CURRENT_USER, without leading or trailing backslash.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const;

private:
    std::string path_;
};

// Registry contents through Win32, below HKEY_CURRENT_USER.
void MakeKey(const std::string& path);
void SetValue(const std::string& path, const std::string& name, DWORD type,
              const std::string& bytes);
void SetString(const std::string& path, const std::string& name, const std::string& text);
bool KeyExists(const std::string& path);
bool ValueExists(const std::string& path, const std::string& name);
// Sub-key names below a key, sorted.
std::vector<std::string> SubKeys(const std::string& path);
// The same in the order RegEnumKeyExA lists them.
std::vector<std::string> SubKeysInSystemOrder(const std::string& path);
void RemoveKeyTree(const std::string& path);

}  // namespace setuputil_test
