// The hosted PC's BIOS disk service: floppy units and hard disks on images and devices.
#include <unistd.h>

#include <cerrno>

#include "pc/host/host_machine.h"
#include "pc/pc.h"

namespace pc {
namespace {

using host::FloppyUnit;
using host::HostDisk;

// An image file or block device; a run of sectors is one pread or pwrite (more only when
// the system moves fewer bytes than asked).
class FileStore : public SectorStore {
public:
    explicit FileStore(int fd) : fd_(fd) {}
    uint32_t read_sectors_at(uint64_t offset, uint8_t* data, uint32_t count) override {
        return whole_sectors(data, offset, count, [this](uint8_t* p, size_t n, off_t at) {
            return ::pread(fd_, p, n, at);
        });
    }
    uint32_t write_sectors_at(uint64_t offset, const uint8_t* data, uint32_t count) override {
        uint8_t* p = const_cast<uint8_t*>(data);  // only read by pwrite
        return whole_sectors(p, offset, count, [this](uint8_t* q, size_t n, off_t at) {
            return ::pwrite(fd_, q, n, at);
        });
    }

private:
    // Moves up to count * 512 bytes; answers the sectors moved whole before an error or the
    // end of the file.
    template <typename Transfer>
    static uint32_t whole_sectors(uint8_t* data, uint64_t offset, uint32_t count,
                                  Transfer transfer) {
        const size_t size = size_t{count} * 512;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = transfer(data + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        return static_cast<uint32_t>(done / 512);
    }
    int fd_;
};

int floppy_count() {
    int n = 0;
    for (const FloppyUnit& f : host::machine().floppies) {
        n += f.present ? 1 : 0;
    }
    return n;
}

const FloppyUnit* floppy_at(uint8_t drive) {
    const auto& floppies = host::machine().floppies;
    if (drive >= floppies.size() || !floppies[drive].present) {
        return nullptr;
    }
    return &floppies[drive];
}

const HostDisk* hard_disk_at(uint8_t drive) {
    const auto& disks = host::machine().hard_disks;
    if (drive < 0x80 || static_cast<size_t>(drive - 0x80) >= disks.size()) {
        return nullptr;
    }
    return &disks[drive - 0x80];
}

DiskShape shape_of(FloppyFormat format) {
    const FloppyGeometry g = floppy_geometry(format);
    return {g.cylinders, g.heads, g.sectors};
}

void drive_type(Int13Regs& regs) {
    if (floppy_at(regs.dl) != nullptr) {
        regs.ah = kTypeFloppyWithChangeLine;
        regs.carry = false;
    } else if (const HostDisk* disk = hard_disk_at(regs.dl)) {
        bios_fixed_disk_type(regs, disk->shape.total_sectors());
    } else {
        regs.ah = kTypeNone;
        regs.carry = false;
    }
}

void drive_parameters(Int13Regs& regs) {
    const bool floppy_number = regs.dl < 0x80;
    const uint8_t count = static_cast<uint8_t>(
        floppy_number ? floppy_count() : static_cast<int>(host::machine().hard_disks.size()));
    if (const FloppyUnit* f = floppy_at(regs.dl)) {
        bios_parameters(regs, shape_of(f->capacity));
        regs.bl = floppy_geometry(f->capacity).bios_type;
    } else if (const HostDisk* disk = hard_disk_at(regs.dl)) {
        bios_parameters(regs, disk->shape);
    } else {
        bios_fail(regs, kStatusBadCommand);
    }
    regs.dl = count;
}

void transfer(Int13Regs& regs, uint8_t* buffer, size_t buffer_size) {
    const HostDisk* disk = nullptr;
    if (const FloppyUnit* f = floppy_at(regs.dl)) {
        if (!f->disk) {
            bios_fail(regs, kStatusTimeOut);
            return;
        }
        disk = &*f->disk;
    } else {
        disk = hard_disk_at(regs.dl);
    }
    if (disk == nullptr) {
        bios_fail(regs, kStatusBadCommand);
        return;
    }
    FileStore store(disk->fd);
    bios_transfer(regs, disk->shape, store, disk->writable, buffer, buffer_size);
}

}  // namespace

void int13(Int13Regs& regs, uint8_t* buffer, size_t buffer_size) {
    switch (regs.ah) {
        case 0x00:
            regs.ah = kStatusOk;
            regs.carry = false;
            break;
        case 0x02:
        case 0x03:
            transfer(regs, buffer, buffer_size);
            break;
        case 0x08:
            drive_parameters(regs);
            break;
        case 0x15:
            drive_type(regs);
            break;
        default:
            bios_fail(regs, kStatusBadCommand);
            break;
    }
}

}  // namespace pc
