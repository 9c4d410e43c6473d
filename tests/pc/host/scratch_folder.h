// A scratch folder for one test, removed with everything in it afterwards.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pc_tests {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelkard-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string at(const std::string& name) const { return path_ + "/" + name; }
    // Makes a sub-folder (and its parents); answers its path.
    std::string folder(const std::string& name) const {
        std::filesystem::create_directories(at(name));
        return at(name);
    }

    // Writes a file of `bytes` (created or replaced); answers its path.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(at(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return at(name);
    }
    // Makes a zero-filled (sparse) file of `size` bytes; answers its path.
    std::string image(const std::string& name, uint64_t size) const {
        write(name, {});
        std::filesystem::resize_file(at(name), size);
        return at(name);
    }
    // The whole file, read in one piece (images run to tens of megabytes).
    std::vector<uint8_t> read(const std::string& name) const {
        std::ifstream in(at(name), std::ios::binary | std::ios::ate);
        if (!in) {
            return {};
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<size_t>(in.gcount()));
        return bytes;
    }

    // `count` bytes of a file from `offset` (fewer at its end).
    std::vector<uint8_t> read_at(const std::string& name, uint64_t offset, size_t count) const {
        std::ifstream in(at(name), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::vector<uint8_t> bytes(count);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
        bytes.resize(static_cast<size_t>(in.gcount()));
        return bytes;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(at(name)); }

private:
    std::string path_;
};

// Bytes that differ from sector to sector and within each: what a test writes and reads back.
inline std::vector<uint8_t> numbered(size_t size, uint8_t seed) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) {
        v[i] = static_cast<uint8_t>(seed + i * 7 + i / 512);
    }
    return v;
}

}  // namespace pc_tests
