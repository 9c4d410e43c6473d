#include "fuzz/fuzz_pc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "pc/pc.h"

namespace fuzz_pc {
namespace {

struct ProgramExit {
    int status;
};

struct File {
    std::vector<uint8_t> bytes;
    uint8_t attributes = 0;
};

struct Handle {
    std::string name;
    pc::OpenMode mode;
    size_t position = 0;
    bool open = false;
};

struct Machine {
    std::vector<Disk> disks;
    std::map<std::string, File> files;
    std::vector<Handle> handles;
    std::string input;
    size_t input_position = 0;
    std::set<void*> blocks;
    int error = 0;
};

Machine& machine() {
    static Machine m;
    return m;
}

std::string key_of(const char* name) {
    std::string key;
    for (const char* p = name; *p != '\0'; ++p) {
        char c = *p == '/' ? '\\' : *p;
        key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (key.size() < 2 || key[1] != ':') {
        key = "C:" + key;
    }
    if (key.size() < 3 || key[2] != '\\') {
        key.insert(2, "\\");
    }
    return key;
}

int fail(int error) {
    machine().error = error;
    return -1;
}

Handle* handle_at(int handle) {
    Machine& m = machine();
    if (handle < 0 || static_cast<size_t>(handle) >= m.handles.size() ||
        !m.handles[static_cast<size_t>(handle)].open) {
        return nullptr;
    }
    return &m.handles[static_cast<size_t>(handle)];
}

void transfer(pc::Int13Regs& regs, uint8_t* buffer, size_t size) {
    Machine& m = machine();
    size_t index = static_cast<size_t>(regs.dl) - 0x80;
    if (regs.dl < 0x80 || index >= m.disks.size()) {
        regs.ah = 0x01;
        regs.carry = true;
        return;
    }
    Disk& d = m.disks[index];
    uint16_t cylinder = static_cast<uint16_t>(regs.ch | (regs.cl & 0xC0) << 2);
    uint8_t sector = regs.cl & 0x3F;
    size_t bytes = static_cast<size_t>(regs.al) * 512;
    if (bytes > size) {
        regs.ah = 0x09;
        regs.al = 0;
        regs.carry = true;
        return;
    }
    for (const Disk::FailingTrack& f : d.failing) {
        if (f.cylinder == cylinder && f.head == regs.dh && f.status != 0) {
            regs.ah = f.status;
            regs.al = 0;
            regs.carry = true;
            return;
        }
    }
    if (regs.al == 0 || cylinder >= d.cylinders || regs.dh >= d.heads || sector == 0 ||
        sector + regs.al - 1 > d.sectors) {
        regs.ah = 0x04;
        regs.al = 0;
        regs.carry = true;
        return;
    }
    size_t offset =
        ((static_cast<size_t>(cylinder) * d.heads + regs.dh) * d.sectors + (sector - 1)) * 512;
    if (regs.ah == 0x02) {
        std::memcpy(buffer, d.bytes.data() + offset, bytes);
    } else {
        std::memcpy(d.bytes.data() + offset, buffer, bytes);
    }
    regs.ah = 0;
    regs.carry = false;
}

}  // namespace

void reset() {
    Machine& m = machine();
    for (void* block : m.blocks) {
        std::free(block);
    }
    m = Machine{};
}

void add_disk(Disk disk) {
    disk.bytes.resize(static_cast<size_t>(disk.cylinders) * disk.heads * disk.sectors * 512, 0);
    machine().disks.push_back(std::move(disk));
}

Disk& disk(uint8_t drive) {
    return machine().disks.at(static_cast<size_t>(drive) - 0x80);
}

void put_file(const std::string& name, std::vector<uint8_t> bytes, uint8_t attributes) {
    machine().files[key_of(name.c_str())] = File{std::move(bytes), attributes};
}

void set_input(std::string text) {
    machine().input = std::move(text);
    machine().input_position = 0;
}

int run(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProgramExit& e) {
        return e.status;
    }
    return -1;
}

}  // namespace fuzz_pc

namespace pc {

using fuzz_pc::machine;

void int13(Int13Regs& regs, uint8_t* buffer, size_t buffer_size) {
    auto& m = machine();
    switch (regs.ah) {
        case 0x00:
            regs.ah = 0;
            regs.carry = false;
            return;
        case 0x02:
        case 0x03:
            fuzz_pc::transfer(regs, buffer, buffer_size);
            return;
        case 0x08: {
            size_t index = static_cast<size_t>(regs.dl) - 0x80;
            if (regs.dl < 0x80 || index >= m.disks.size()) {
                regs.ah = 0x01;
                regs.carry = true;
                return;
            }
            const fuzz_pc::Disk& d = m.disks[index];
            uint16_t max_cylinder = static_cast<uint16_t>(d.cylinders - 1);
            regs.ah = 0;
            regs.ch = static_cast<uint8_t>(max_cylinder);
            regs.cl = static_cast<uint8_t>((d.sectors & 0x3F) | ((max_cylinder >> 2) & 0xC0));
            regs.dh = static_cast<uint8_t>(d.heads - 1);
            regs.dl = static_cast<uint8_t>(m.disks.size());
            regs.carry = false;
            return;
        }
        case 0x15: {
            size_t index = static_cast<size_t>(regs.dl) - 0x80;
            regs.ah = (regs.dl >= 0x80 && index < m.disks.size()) ? 3 : 0;
            regs.carry = false;
            return;
        }
        default:
            regs.ah = 0x01;
            regs.carry = true;
    }
}

int dos_open(const char* name, OpenMode mode) {
    auto& m = machine();
    std::string key = fuzz_pc::key_of(name);
    auto it = m.files.find(key);
    bool writes = mode != OpenMode::read_only;
    if (it == m.files.end()) {
        if (mode != OpenMode::create_write) {
            return fuzz_pc::fail(ENOENT);
        }
        it = m.files.emplace(key, fuzz_pc::File{}).first;
    } else if (writes && (it->second.attributes & kAttrReadOnly) != 0) {
        return fuzz_pc::fail(EACCES);
    } else if (mode == OpenMode::create_write) {
        it->second.bytes.clear();
    }
    m.handles.push_back(fuzz_pc::Handle{key, mode, 0, true});
    return static_cast<int>(m.handles.size() - 1);
}

int32_t dos_read(int handle, void* buffer, uint32_t count) {
    fuzz_pc::Handle* h = fuzz_pc::handle_at(handle);
    if (h == nullptr || h->mode == OpenMode::create_write || h->mode == OpenMode::append) {
        return fuzz_pc::fail(EBADF);
    }
    const std::vector<uint8_t>& bytes = machine().files[h->name].bytes;
    size_t available = h->position < bytes.size() ? bytes.size() - h->position : 0;
    size_t n = count < available ? count : available;
    if (n != 0) {
        std::memcpy(buffer, bytes.data() + h->position, n);
    }
    h->position += n;
    return static_cast<int32_t>(n);
}

int32_t dos_write(int handle, const void* data, uint32_t count) {
    fuzz_pc::Handle* h = fuzz_pc::handle_at(handle);
    if (h == nullptr || h->mode == OpenMode::read_only) {
        return fuzz_pc::fail(EBADF);
    }
    std::vector<uint8_t>& bytes = machine().files[h->name].bytes;
    if (h->mode == OpenMode::append) {
        h->position = bytes.size();
    }
    if (bytes.size() < h->position + count) {
        bytes.resize(h->position + count);
    }
    if (count != 0) {
        std::memcpy(bytes.data() + h->position, data, count);
    }
    h->position += count;
    return static_cast<int32_t>(count);
}

int32_t dos_seek(int handle, int32_t offset, int whence) {
    fuzz_pc::Handle* h = fuzz_pc::handle_at(handle);
    if (h == nullptr) {
        return fuzz_pc::fail(EBADF);
    }
    int64_t base = whence == 0   ? 0
                   : whence == 1 ? static_cast<int64_t>(h->position)
                                 : static_cast<int64_t>(machine().files[h->name].bytes.size());
    int64_t target = base + offset;
    if (target < 0) {
        return fuzz_pc::fail(EINVAL);
    }
    h->position = static_cast<size_t>(target);
    return static_cast<int32_t>(target);
}

int dos_close(int handle) {
    fuzz_pc::Handle* h = fuzz_pc::handle_at(handle);
    if (h == nullptr) {
        return fuzz_pc::fail(EBADF);
    }
    h->open = false;
    return 0;
}

int dos_set_attributes(const char* name, uint8_t attributes) {
    auto it = machine().files.find(fuzz_pc::key_of(name));
    if (it == machine().files.end()) {
        return fuzz_pc::fail(ENOENT);
    }
    it->second.attributes = attributes;
    return 0;
}

int dos_get_attributes(const char* name) {
    auto it = machine().files.find(fuzz_pc::key_of(name));
    if (it == machine().files.end()) {
        return fuzz_pc::fail(ENOENT);
    }
    return it->second.attributes;
}

int last_error() {
    return machine().error;
}
const char* error_text() {
    return std::strerror(machine().error);
}
uint16_t dos_version() {
    return 0x0616;
}
uint8_t dos_boot_drive() {
    return 3;
}
uint8_t dos_current_drive() {
    return 2;
}
void dos_select_drive(uint8_t) {}
uint16_t dos_sectors_per_cluster(uint8_t drive) {
    return drive == 3 || drive == 0 ? 4 : 0xFFFF;
}

void console_write(const char*, size_t) {}
void console_write_error(const char*, size_t) {}

int console_read_key() {
    auto& m = machine();
    if (m.input_position >= m.input.size()) {
        return -1;
    }
    return static_cast<unsigned char>(m.input[m.input_position++]);
}

int console_read_word(char* buffer, size_t size) {
    auto& m = machine();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (m.input_position < m.input.size() && blank(m.input[m.input_position])) {
        ++m.input_position;
    }
    if (m.input_position >= m.input.size()) {
        return -1;
    }
    size_t length = 0;
    while (m.input_position < m.input.size() && !blank(m.input[m.input_position])) {
        if (length + 1 < size) {
            buffer[length] = m.input[m.input_position];
        }
        ++length;
        ++m.input_position;
    }
    buffer[length + 1 < size ? length : size - 1] = '\0';
    if (m.input_position < m.input.size() && m.input[m.input_position] == '\n') {
        ++m.input_position;
    }
    return static_cast<int>(length);
}

void* memory_obtain(size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        machine().blocks.insert(block);
    }
    return block;
}

void memory_release(void* block) {
    if (block != nullptr && machine().blocks.erase(block) != 0) {
        std::free(block);
    }
}

void exit_program(int status) {
    throw fuzz_pc::ProgramExit{status};
}

}  // namespace pc
