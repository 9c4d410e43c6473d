// A folder of its own for one test, in the system's temp directory: made empty when the test
// starts and removed with everything in it when the test ends. Files are written and read
// with plain Win32 calls, so that the framework's file classes are checked against bytes.
#pragma once

#include <string>

class ScratchFolder {
public:
    // The folder is named after the running test.
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder's path, without a trailing backslash.
    const std::string& path() const { return m_path; }
    // path()\name
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }

    void write_file(const std::string& name, const std::string& bytes) const;
    std::string read_file(const std::string& name) const;
    void make_directory(const std::string& name) const;

private:
    std::string m_path;
};
