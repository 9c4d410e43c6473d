// Saved records as files on the host, for the tests of the built zelkard: plain records built
// from a sector, and rescue records read back into their entries. Built on the core tests'
// record builders, which link no part of the core.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/bootrec/saved_record_builders.h"

namespace record_files {

using records::Bytes;
using records::plain_record;

// The bytes of a sector on every image the tests make.
constexpr size_t kSector = 512;

// One entry of rescue data as read back.
struct Entry {
    uint16_t drive;
    uint16_t index;
    Bytes sector;
};

// The entries of a rescue record; fails the test (through ok = false) when the record is not
// well formed.
inline std::vector<Entry> rescue_entries(const Bytes& record, bool& ok) {
    ok = false;
    std::vector<Entry> entries;
    if (record.size() < 13 || std::memcmp(record.data(), "MBRZK", 5) != 0) {
        return entries;
    }
    size_t length = record[5] | record[6] << 8;
    if (7 + length + 6 > record.size() || length % 576 != 0) {
        return entries;
    }
    Bytes data = records::scrambled(Bytes(record.begin() + 7, record.begin() + 7 + long(length)));
    if (Bytes(record.begin() + 7 + long(length), record.begin() + 13 + long(length)) !=
        records::trailer_for(data.data(), data.size())) {
        return entries;
    }
    for (size_t at = 0; at < length; at += 576) {
        const uint8_t* h = data.data() + at;
        if (std::memcmp(h, "ZELKARD", 8) != 0 || h[8] != 1 || h[9] != 0 || h[12] != 0 ||
            h[13] != 2) {
            return entries;
        }
        for (int i = 16; i < 64; ++i) {
            if (h[i] != '-') {
                return entries;
            }
        }
        entries.push_back({static_cast<uint16_t>(h[10] | h[11] << 8),
                           static_cast<uint16_t>(h[14] | h[15] << 8), Bytes(h + 64, h + 576)});
    }
    for (size_t i = 13 + length; i < record.size(); ++i) {
        if (record[i] != 0) {
            return entries;
        }
    }
    ok = true;
    return entries;
}

// The whole file, read in one piece (images run to tens of megabytes).
inline Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    Bytes bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

inline void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// 512 bytes of a file at a sector number.
inline Bytes sector_of(const std::string& image, uint64_t sector) {
    std::ifstream in(image, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(sector * 512));
    Bytes s(512);
    in.read(reinterpret_cast<char*>(s.data()), 512);
    return s;
}

inline void put_sector(const std::string& image, uint64_t sector, const Bytes& bytes) {
    std::fstream io(image, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(sector * 512));
    io.write(reinterpret_cast<const char*>(bytes.data()), 512);
}

}  // namespace record_files
