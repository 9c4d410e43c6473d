// The fake PC's machine: BIOS drives, DOS files, console and memory in this process.
#include "pc/fake/fake_pc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>

#include "common/ascii_case.h"
#include "pc/bios_disk.h"
#include "pc/console_word.h"
#include "pc/dos_names.h"

namespace pc::fake {
namespace {

// Thrown by exit_program and caught by run_to_exit only; not a std::exception, so that no
// handler in the code under test mistakes it for an error.
struct ProgramExit {
    int status;
};

struct Drive {
    bool floppy = false;
    FloppyFormat capacity = FloppyFormat::f1440k;
    bool has_disk = false;
    bool write_protected = false;
    bool loses_writes = false;
    DiskShape shape;                                       // of the disk (a floppy's medium)
    std::map<uint64_t, std::array<uint8_t, 512>> sectors;  // by LBA; absent = zeros
};

struct DosDrive {
    uint16_t sectors_per_cluster = 1;
    std::optional<uint64_t> free_bytes;
};

struct File {
    std::vector<uint8_t> bytes;
    uint8_t attributes = 0;
};

struct Handle {
    bool open = false;
    std::string key;
    OpenMode mode = OpenMode::read_only;
    size_t position = 0;
};

struct Machine {
    std::map<uint8_t, Drive> drives;
    std::vector<Int13Call> log;

    uint16_t version = 0x0616;
    uint8_t boot_drive = 3;
    uint8_t current_drive = 2;
    std::map<char, DosDrive> dos_drives;
    std::map<std::string, File> files;
    std::set<std::string> directories;
    std::vector<Handle> handles;
    int error = 0;
    int dos_calls = 0;
    int interruptible_calls = 0;
    int interrupt_at = 0;  // 0 = none
    bool interruption_held = false;
    int sequence_depth = 0;
    int dos_writes = 0;
    int losing_write = 0;  // 0 = none

    bool serves_views = false;
    std::set<std::array<uint32_t, 3>> lost_views;  // drive, cylinder, head
    std::vector<uint8_t> view;                     // the bytes of the last view
    bool view_intact = true;
    int views = 0;

    std::string input;
    size_t input_position = 0;
    line_end_state line_end;  // whether the last word ended at a CR
    std::string out;
    std::string err;

    // Blocks not yet released; a run that ends the program leaves its buffers here, and the
    // next reset() frees them.
    std::set<void*> blocks;
};

Machine& machine() {
    static Machine m;
    return m;
}

// ---- BIOS ---------------------------------------------------------------------------------

// The sectors a drive's disk holds (those never written read as zeros). A medium fault that
// strikes a transfer stops it at its failing sector: the sectors before it are moved.
class SparseStore : public SectorStore {
public:
    SparseStore(std::map<uint64_t, std::array<uint8_t, 512>>& sectors, uint8_t drive,
                const DiskShape& shape)
        : sectors_(sectors), drive_(drive), shape_(shape) {}
    uint32_t read_sectors_at(uint64_t offset, uint8_t* data, uint32_t count) override {
        count = sectors_before_failure(0x02, offset, count);
        for (uint32_t i = 0; i < count; ++i) {
            const auto found = sectors_.find(offset / 512 + i);
            if (found == sectors_.end()) {
                std::memset(data + size_t{i} * 512, 0, 512);
            } else {
                std::memcpy(data + size_t{i} * 512, found->second.data(), 512);
            }
        }
        return count;
    }
    uint32_t write_sectors_at(uint64_t offset, const uint8_t* data, uint32_t count) override {
        count = sectors_before_failure(0x03, offset, count);
        for (uint32_t i = 0; i < count; ++i) {
            std::memcpy(sectors_[offset / 512 + i].data(), data + size_t{i} * 512, 512);
        }
        return count;
    }

private:
    uint32_t sectors_before_failure(uint8_t function, uint64_t offset, uint32_t count) const {
        const auto failure = faults::strike_medium(function, drive_, shape_, offset / 512, count);
        return failure ? failure->sectors_before : count;
    }

    std::map<uint64_t, std::array<uint8_t, 512>>& sectors_;
    uint8_t drive_;
    DiskShape shape_;
};

int drives_of_kind(bool floppy) {
    int n = 0;
    for (const auto& [number, d] : machine().drives) {
        if (d.floppy == floppy) {
            ++n;
        }
    }
    return n;
}

void answer_int13(Int13Regs& regs, uint8_t* buffer, size_t buffer_size) {
    const auto found = machine().drives.find(regs.dl);
    const uint8_t count = static_cast<uint8_t>(drives_of_kind(regs.dl < 0x80));
    if (found == machine().drives.end()) {
        bios_answer(regs, nullptr, count, buffer, buffer_size);
        return;
    }
    Drive& d = found->second;
    SparseStore store(d.sectors, regs.dl, d.shape);
    BiosDrive drive;
    drive.floppy = d.floppy;
    drive.capacity = d.capacity;
    drive.has_disk = d.has_disk;
    drive.shape = d.shape;
    drive.writable = !d.write_protected;
    drive.store = &store;
    bios_answer(regs, &drive, count, buffer, buffer_size);
}

// A test that names a drive it never added, or a sector its disk does not have, is wrong:
// it is told so at once, and no sector is read or stored.
[[noreturn]] void refuse_address(const std::string& what) {
    throw std::out_of_range("fake PC: " + what);
}

Drive& drive_at(uint8_t number) {
    auto found = machine().drives.find(number);
    if (found == machine().drives.end()) {
        refuse_address("no drive " + std::to_string(number) + " was added");
    }
    return found->second;
}

Drive& floppy_drive_at(uint8_t unit) {
    Drive& d = drive_at(unit);
    if (!d.floppy) {
        refuse_address("drive " + std::to_string(unit) + " is not a floppy drive");
    }
    return d;
}

uint64_t lba_of(uint8_t drive, const Drive& d, uint16_t cylinder, uint8_t head, uint8_t sector) {
    if (!d.has_disk || cylinder >= d.shape.cylinders || head >= d.shape.heads || sector == 0 ||
        sector > d.shape.sectors) {
        refuse_address("drive " + std::to_string(drive) + " has no sector C/H/S " +
                       std::to_string(cylinder) + "/" + std::to_string(head) + "/" +
                       std::to_string(sector) + (d.has_disk ? "" : " (no disk in it)"));
    }
    return (uint64_t{cylinder} * d.shape.heads + head) * d.shape.sectors + (sector - 1u);
}

// ---- DOS ----------------------------------------------------------------------------------

char upper(char c) {
    return ascii_upper(c);
}

// The full upper-case name "C:\DIR\NAME", or nullopt when DOS refuses it (no drive letter,
// ".." above the root).
std::optional<std::string> normalise(std::string_view name) {
    pc::DosName read;
    if (!pc::read_dos_name(std::string(name).c_str(), machine().current_drive, read)) {
        return std::nullopt;
    }
    std::string key(1, static_cast<char>('A' + read.drive));
    key += ':';
    for (const std::string& part : read.parts) {
        key += '\\';
        for (char c : part) {
            key += upper(c);
        }
    }
    return key;
}

std::string parent_of(const std::string& key) {
    const size_t slash = key.rfind('\\');
    return key.substr(0, slash);
}

bool directory_exists(const std::string& key) {
    if (key.size() == 2) {
        return machine().dos_drives.count(key[0]) != 0;
    }
    return machine().directories.count(key) != 0;
}

int fail_with(int error) {
    machine().error = error;
    return -1;
}

uint64_t bytes_on_drive(char letter) {
    uint64_t total = 0;
    for (const auto& [key, f] : machine().files) {
        if (key[0] == letter) {
            total += f.bytes.size();
        }
    }
    return total;
}

// Counts one call that an interruption can arrive at, and lets it arrive.
void arrive() {
    Machine& m = machine();
    ++m.interruptible_calls;
    if (m.interrupt_at == 0 || m.interruptible_calls != m.interrupt_at) {
        return;
    }
    if (m.sequence_depth == 0) {
        throw ProgramExit{kInterrupted};
    }
    m.interruption_held = true;
}

// Counts one DOS file call; true when it is the one that is to fail (its error is then set).
bool injected_fault() {
    arrive();
    Machine& m = machine();
    ++m.dos_calls;
    int error = 0;
    if (!faults::strike_dos_file(error)) {
        return false;
    }
    m.error = error;
    return true;
}

Handle* handle_at(int handle) {
    Machine& m = machine();
    if (handle < 0 || static_cast<size_t>(handle) >= m.handles.size() || !m.handles[handle].open) {
        m.error = EBADF;
        return nullptr;
    }
    return &m.handles[handle];
}

std::string key_or_empty(std::string_view name) {
    const auto key = normalise(name);
    return key ? *key : std::string();
}

}  // namespace

// ---- test control -------------------------------------------------------------------------

void reset() {
    Machine& m = machine();
    for (void* block : m.blocks) {
        std::free(block);
    }
    m = Machine();
    faults::disarm_all();
    m.dos_drives['A'] = DosDrive{1, std::nullopt};
    m.dos_drives['C'] = DosDrive{4, std::nullopt};
}

void add_floppy_drive(uint8_t unit, FloppyFormat capacity) {
    if (unit >= 0x80) {
        refuse_address("floppy unit " + std::to_string(unit) + " is a hard disk number");
    }
    Drive d;
    d.floppy = true;
    d.capacity = capacity;
    machine().drives[unit] = d;
}

void insert_floppy(uint8_t unit, FloppyFormat format, bool write_protected) {
    Drive& d = floppy_drive_at(unit);
    d.has_disk = true;
    d.write_protected = write_protected;
    d.shape = floppy_shape(format);
    d.sectors.clear();
}

void eject_floppy(uint8_t unit) {
    Drive& d = floppy_drive_at(unit);
    d.has_disk = false;
    d.sectors.clear();
}

uint8_t add_hard_disk(uint16_t cylinders, uint8_t heads, uint8_t sectors, bool write_protected) {
    const int next = 0x80 + drives_of_kind(false);
    if (next > 0xFF) {
        refuse_address("no hard disk number is left after FFh");
    }
    const uint8_t number = static_cast<uint8_t>(next);
    Drive d;
    d.has_disk = true;
    d.write_protected = write_protected;
    d.shape = {cylinders, heads, sectors};
    machine().drives[number] = d;
    return number;
}

std::vector<uint8_t> sector(uint8_t drive, uint16_t cylinder, uint8_t head, uint8_t sector) {
    const Drive& d = drive_at(drive);
    const auto found = d.sectors.find(lba_of(drive, d, cylinder, head, sector));
    if (found == d.sectors.end()) {
        return std::vector<uint8_t>(512, 0);
    }
    return std::vector<uint8_t>(found->second.begin(), found->second.end());
}

void set_sector(uint8_t drive, uint16_t cylinder, uint8_t head, uint8_t sector,
                std::vector<uint8_t> data) {
    Drive& d = drive_at(drive);
    const uint64_t lba = lba_of(drive, d, cylinder, head, sector);
    data.resize(512);
    std::memcpy(d.sectors[lba].data(), data.data(), 512);
}

const std::vector<Int13Call>& int13_log() {
    return machine().log;
}

int int13_count(uint8_t function, int drive) {
    int n = 0;
    for (const Int13Call& c : machine().log) {
        if (c.in.ah == function && (drive < 0 || c.in.dl == drive)) {
            ++n;
        }
    }
    return n;
}

void set_dos_version(uint8_t major, uint8_t minor) {
    machine().version = static_cast<uint16_t>(major << 8 | minor);
}
void set_boot_drive(uint8_t drive) {
    machine().boot_drive = drive;
}
void set_current_drive(uint8_t drive) {
    machine().current_drive = drive;
}

void add_dos_drive(char letter, uint16_t sectors_per_cluster, std::optional<uint64_t> free_bytes) {
    machine().dos_drives[upper(letter)] = DosDrive{sectors_per_cluster, free_bytes};
}

void remove_dos_drive(char letter) {
    machine().dos_drives.erase(upper(letter));
}

void add_directory(std::string_view name) {
    const auto key = normalise(name);
    if (!key || key->size() == 2) {
        throw std::invalid_argument("fake PC: '" + std::string(name) + "' names no directory");
    }
    machine().directories.insert(*key);
}

void put_file(std::string_view name, std::vector<uint8_t> bytes, uint8_t attributes) {
    const auto key = normalise(name);
    if (!key || key->size() == 2) {
        throw std::invalid_argument("fake PC: '" + std::string(name) + "' names no file");
    }
    machine().files[*key] = File{std::move(bytes), attributes};
}

void put_file(std::string_view name, std::string_view text, uint8_t attributes) {
    put_file(name, std::vector<uint8_t>(text.begin(), text.end()), attributes);
}

bool file_present(std::string_view name) {
    return machine().files.count(key_or_empty(name)) != 0;
}

std::vector<uint8_t> file_bytes(std::string_view name) {
    const auto found = machine().files.find(key_or_empty(name));
    return found == machine().files.end() ? std::vector<uint8_t>() : found->second.bytes;
}

int file_attributes(std::string_view name) {
    const auto found = machine().files.find(key_or_empty(name));
    return found == machine().files.end() ? -1 : found->second.attributes;
}

int dos_calls() {
    return machine().dos_calls;
}

int interruptible_calls() {
    return machine().interruptible_calls;
}

void interrupt_at_call(int nth) {
    machine().interrupt_at = machine().interruptible_calls + nth;
}

int write_sequence_depth() {
    return machine().sequence_depth;
}

void lose_sector_writes(uint8_t drive) {
    drive_at(drive).loses_writes = true;
}

void serve_read_views() {
    machine().serves_views = true;
}

void lose_read_view(uint8_t drive, uint16_t cylinder, uint8_t head) {
    machine().lost_views.insert({drive, cylinder, head});
}

int read_views() {
    return machine().views;
}

void lose_dos_write(int nth) {
    machine().losing_write = machine().dos_writes + nth;
}

int open_handles() {
    int n = 0;
    for (const Handle& h : machine().handles) {
        n += h.open ? 1 : 0;
    }
    return n;
}

void add_input(std::string_view text) {
    machine().input.append(text);
}

std::string remaining_input() {
    return machine().input.substr(machine().input_position);
}

const std::string& output() {
    return machine().out;
}
const std::string& error_output() {
    return machine().err;
}
void clear_output() {
    machine().out.clear();
    machine().err.clear();
}

int memory_blocks_held() {
    return static_cast<int>(machine().blocks.size());
}

int run_to_exit(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProgramExit& e) {
        return e.status;
    }
    return kReturnedWithoutExit;
}

}  // namespace pc::fake

// ---- the seam -----------------------------------------------------------------------------

namespace pc {

using fake::Handle;
using fake::machine;

void int13(Int13Regs& regs, uint8_t* buffer, size_t buffer_size) {
    fake::arrive();
    fake::Int13Call call;
    call.in = regs;
    const auto found = machine().drives.find(regs.dl);
    if (regs.ah == 0x03 && found != machine().drives.end() && found->second.loses_writes &&
        !found->second.write_protected && found->second.has_disk) {
        // Answered as done; nothing reaches the disk.
        regs.ah = 0;
        regs.carry = false;
        call.out = regs;
        machine().log.push_back(call);
        return;
    }
    if (!faults::strike_int13(regs)) {
        fake::answer_int13(regs, buffer, buffer_size);
    }
    call.out = regs;
    machine().log.push_back(call);
}

// Unless the test asks for views, the fake PC holds no read-ahead: every read goes through
// int13, its faults and its log. A read that an armed fault names is never viewed.
const uint8_t* int13_read_view(const Int13Regs& regs) {
    fake::Machine& m = machine();
    if (!m.serves_views || regs.ah != 0x02 || faults::armed_for_int13(regs)) {
        return nullptr;
    }
    Int13Regs read = regs;
    m.view.assign(size_t{regs.al} * 512, 0);
    fake::answer_int13(read, m.view.data(), m.view.size());
    if (read.ah != 0 || read.carry || read.al != regs.al || m.view.empty()) {
        return nullptr;
    }
    const ChsRequest r = decode_chs(regs);
    m.view_intact = m.lost_views.count({regs.dl, r.cylinder, r.head}) == 0;
    if (!m.view_intact) {
        std::fill(m.view.begin(), m.view.end(), uint8_t{0});
    }
    ++m.views;
    return m.view.data();
}

bool int13_view_intact() {
    return machine().view_intact;
}

int dos_open(const char* name, OpenMode mode) {
    fake::Machine& m = machine();
    if (fake::injected_fault()) {
        return -1;
    }
    const auto key = fake::normalise(name);
    if (!key || key->size() == 2) {
        return fake::fail_with(ENOENT);
    }
    if (!fake::directory_exists(fake::parent_of(*key))) {
        return fake::fail_with(ENOENT);
    }
    if (m.directories.count(*key) != 0) {
        return fake::fail_with(EACCES);
    }
    auto found = m.files.find(*key);
    const bool writing = mode != OpenMode::read_only;
    if (found == m.files.end()) {
        if (mode != OpenMode::create_write) {
            return fake::fail_with(ENOENT);
        }
        found = m.files.emplace(*key, fake::File{{}, kAttrArchive}).first;
    } else {
        if (writing && (found->second.attributes & kAttrReadOnly) != 0) {
            return fake::fail_with(EACCES);
        }
        if (mode == OpenMode::create_write) {
            found->second.bytes.clear();
        }
    }
    Handle h;
    h.open = true;
    h.key = *key;
    h.mode = mode;
    m.handles.push_back(h);
    return static_cast<int>(m.handles.size() - 1);
}

int32_t dos_read(int handle, void* buffer, uint32_t count) {
    if (fake::injected_fault()) {
        return -1;
    }
    Handle* h = fake::handle_at(handle);
    if (h == nullptr) {
        return -1;
    }
    if (h->mode == OpenMode::create_write || h->mode == OpenMode::append) {
        return fake::fail_with(EBADF);
    }
    const std::vector<uint8_t>& bytes = machine().files[h->key].bytes;
    const size_t available = h->position < bytes.size() ? bytes.size() - h->position : 0;
    const size_t n = count < available ? count : available;
    if (n > 0) {
        std::memcpy(buffer, bytes.data() + h->position, n);
    }
    h->position += n;
    return static_cast<int32_t>(n);
}

int32_t dos_write(int handle, const void* data, uint32_t count) {
    if (fake::injected_fault()) {
        return -1;
    }
    Handle* h = fake::handle_at(handle);
    if (h == nullptr) {
        return -1;
    }
    if (h->mode == OpenMode::read_only) {
        return fake::fail_with(EBADF);
    }
    if (++machine().dos_writes == machine().losing_write) {
        return static_cast<int32_t>(count);  // answered as written; nothing is stored
    }
    std::vector<uint8_t>& bytes = machine().files[h->key].bytes;
    if (h->mode == OpenMode::append) {
        h->position = bytes.size();
    }
    size_t n = count;
    const fake::DosDrive& drive = machine().dos_drives[h->key[0]];
    if (drive.free_bytes) {
        const uint64_t used = fake::bytes_on_drive(h->key[0]);
        const uint64_t end = h->position + n;
        const uint64_t growth = end > bytes.size() ? end - bytes.size() : 0;
        const uint64_t free = used < *drive.free_bytes ? *drive.free_bytes - used : 0;
        if (growth > free) {
            n -= static_cast<size_t>(growth - free);
        }
    }
    if (h->position + n > bytes.size()) {
        bytes.resize(h->position + n);
    }
    if (n > 0) {
        std::memcpy(bytes.data() + h->position, data, n);
    }
    h->position += n;
    if (n < count) {
        machine().error = ENOSPC;
    }
    return static_cast<int32_t>(n);
}

int64_t dos_seek(int handle, int64_t offset, int whence) {
    if (fake::injected_fault()) {
        return -1;
    }
    Handle* h = fake::handle_at(handle);
    if (h == nullptr) {
        return -1;
    }
    const int64_t size = static_cast<int64_t>(machine().files[h->key].bytes.size());
    const int64_t base = whence == 0 ? 0 : whence == 1 ? static_cast<int64_t>(h->position) : size;
    if (whence < 0 || whence > 2 || base + offset < 0) {
        return fake::fail_with(EINVAL);
    }
    h->position = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(h->position);
}

int dos_close(int handle) {
    const bool fails = fake::injected_fault();
    Handle* h = fake::handle_at(handle);
    if (h == nullptr) {
        return -1;
    }
    h->open = false;
    return fails ? -1 : 0;
}

int dos_set_attributes(const char* name, uint8_t attributes) {
    if (fake::injected_fault()) {
        return -1;
    }
    const auto found = machine().files.find(fake::key_or_empty(name));
    if (found == machine().files.end()) {
        return fake::fail_with(ENOENT);
    }
    found->second.attributes = attributes;
    return 0;
}

int dos_get_attributes(const char* name) {
    if (fake::injected_fault()) {
        return -1;
    }
    const auto found = machine().files.find(fake::key_or_empty(name));
    if (found == machine().files.end()) {
        return fake::fail_with(ENOENT);
    }
    return found->second.attributes;
}

int dos_rename(const char* from, const char* to) {
    if (fake::injected_fault()) {
        return -1;
    }
    fake::Machine& m = machine();
    const auto old_key = fake::normalise(from);
    const auto new_key = fake::normalise(to);
    if (!old_key || !new_key || m.files.count(*old_key) == 0) {
        return fake::fail_with(m.directories.count(old_key.value_or("")) != 0 ? EACCES : ENOENT);
    }
    if ((*old_key)[0] != (*new_key)[0] || fake::parent_of(*old_key) != fake::parent_of(*new_key)) {
        return fake::fail_with(EXDEV);
    }
    if (*old_key == *new_key || m.files.count(*new_key) != 0 ||
        m.directories.count(*new_key) != 0) {
        return fake::fail_with(EEXIST);
    }
    for (const Handle& h : m.handles) {
        if (h.open && h.key == *old_key) {
            return fake::fail_with(EACCES);  // DOS refuses to move an open file
        }
    }
    m.files[*new_key] = std::move(m.files[*old_key]);
    m.files.erase(*old_key);
    return 0;
}

int dos_delete(const char* name) {
    if (fake::injected_fault()) {
        return -1;
    }
    fake::Machine& m = machine();
    const auto key = fake::normalise(name);
    const auto found = key ? m.files.find(*key) : m.files.end();
    if (found == m.files.end()) {
        return fake::fail_with(key && m.directories.count(*key) != 0 ? EACCES : ENOENT);
    }
    if ((found->second.attributes & kAttrReadOnly) != 0) {
        return fake::fail_with(EACCES);
    }
    for (const Handle& h : m.handles) {
        if (h.open && h.key == *key) {
            return fake::fail_with(EACCES);
        }
    }
    m.files.erase(found);
    return 0;
}

void begin_write_sequence() {
    ++machine().sequence_depth;
}

void end_write_sequence() {
    fake::Machine& m = machine();
    if (m.sequence_depth > 0 && --m.sequence_depth == 0 && m.interruption_held) {
        m.interruption_held = false;
        throw fake::ProgramExit{fake::kInterrupted};
    }
}

int last_error() {
    return machine().error;
}
const char* error_text() {
    return std::strerror(machine().error);
}

uint16_t dos_version() {
    return machine().version;
}
uint8_t dos_boot_drive() {
    return machine().boot_drive;
}
uint8_t dos_current_drive() {
    return machine().current_drive;
}

void dos_select_drive(uint8_t drive) {
    if (machine().dos_drives.count(static_cast<char>('A' + drive)) != 0) {
        machine().current_drive = drive;
    }
}

uint16_t dos_sectors_per_cluster(uint8_t drive) {
    if (faults::strike_dos_free_space(drive)) {
        return 0xFFFF;
    }
    const uint8_t index = drive == 0 ? machine().current_drive : static_cast<uint8_t>(drive - 1);
    const auto found = machine().dos_drives.find(static_cast<char>('A' + index));
    if (found == machine().dos_drives.end()) {
        return 0xFFFF;
    }
    return found->second.sectors_per_cluster;
}

void console_write(const char* text, size_t length) {
    machine().out.append(text, length);
}
void console_write_error(const char* text, size_t length) {
    machine().err.append(text, length);
}

int console_read_key() {
    fake::Machine& m = machine();
    return read_key_after_word(m.line_end, [&m]() {
        return m.input_position < m.input.size()
                   ? static_cast<unsigned char>(m.input[m.input_position++])
                   : -1;
    });
}

int console_read_word(char* buffer, size_t size) {
    fake::Machine& m = machine();
    auto next = [&m]() {
        return m.input_position < m.input.size()
                   ? static_cast<unsigned char>(m.input[m.input_position++])
                   : -1;
    };
    auto put_back = [&m](int) { --m.input_position; };
    return read_word(buffer, size, m.line_end, next, put_back);
}

void* memory_obtain(size_t size) {
    fake::Machine& m = machine();
    if (faults::strike_memory_obtain()) {
        return nullptr;
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        m.blocks.insert(block);
    }
    return block;
}

void memory_release(void* block) {
    if (block != nullptr && machine().blocks.erase(block) != 0) {
        std::free(block);
    }
}

void exit_program(int status) {
    throw fake::ProgramExit{status};
}

}  // namespace pc
