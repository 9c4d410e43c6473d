// The hosted PC's BIOS disk service: floppy units and hard disks on images and devices.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "pc/seam_faults.h"
#include "pc/host/disk_map_window.h"
#include "pc/host/disk_read_ahead.h"
#include "pc/host/host_machine.h"
#include "pc/host/host_mtools.h"
#include "pc/pc.h"

namespace pc {
namespace {

using host::FloppyUnit;
using host::HostDisk;

// An image file or block device; reads go through the read-ahead block, a run of sectors
// written is one pwrite (more only when the system moves fewer bytes than asked) and makes the
// read-ahead block stale. A medium fault that strikes a transfer makes the device fail there.
class FileStore : public SectorStore {
public:
    FileStore(const HostDisk& disk, uint8_t drive) : disk_(disk), drive_(drive) {}
    uint32_t read_sectors_at(uint64_t offset, uint8_t* data, uint32_t count) override {
        const auto failure = faults::strike_medium(0x02, drive_, disk_.shape, offset / 512, count);
        if (!failure) {
            return host::read_ahead_sectors(disk_.fd, offset, data, count);
        }
        return transfer(false, data, offset, count, *failure);  // directly, so that it fails
    }
    uint32_t write_sectors_at(uint64_t offset, const uint8_t* data, uint32_t count) override {
        host::pass_write_gate();
        host::invalidate_read_ahead();
        host::forget_mtools_answers();            // the file systems on the disk may change
        uint8_t* p = const_cast<uint8_t*>(data);  // only read by pwrite
        const auto failure = faults::strike_medium(0x03, drive_, disk_.shape, offset / 512, count);
        return transfer(true, p, offset, count, failure.value_or(faults::medium_failure{count}));
    }

private:
    // Moves up to count * 512 bytes (pwrite or pread); answers the sectors moved whole before
    // an error or the end of the file. The device fails as `failure` says: the sectors before
    // its failing one move, then the system answers its error for that one.
    uint32_t transfer(bool write, uint8_t* data, uint64_t offset, uint32_t count,
                      const faults::medium_failure& failure) const {
        const size_t asked = size_t{count} * 512;
        const size_t size = std::min(asked, size_t{failure.sectors_before} * 512);
        size_t done = 0;
        while (done < size) {
            const off_t at = static_cast<off_t>(offset + done);
            const ssize_t n = write ? ::pwrite(disk_.fd, data + done, size - done, at)
                                    : ::pread(disk_.fd, data + done, size - done, at);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        if (done == size && size < asked) {
            errno = failure.error;
        }
        return static_cast<uint32_t>(done / 512);
    }
    const HostDisk& disk_;
    uint8_t drive_;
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

}  // namespace

void int13(Int13Regs& regs, uint8_t* buffer, size_t buffer_size) {
    if (faults::strike_int13(regs)) {
        return;
    }
    const bool floppy_number = regs.dl < 0x80;
    const uint8_t count = static_cast<uint8_t>(
        floppy_number ? floppy_count() : static_cast<int>(host::machine().hard_disks.size()));
    BiosDrive drive;
    const HostDisk* disk = nullptr;
    if (const FloppyUnit* f = floppy_at(regs.dl)) {
        drive.floppy = true;
        drive.capacity = f->capacity;
        drive.has_disk = f->disk.has_value();
        disk = f->disk ? &*f->disk : nullptr;
    } else if ((disk = hard_disk_at(regs.dl)) == nullptr) {
        bios_answer(regs, nullptr, count, buffer, buffer_size);
        return;
    }
    std::optional<FileStore> store;
    if (disk != nullptr) {
        drive.shape = disk->shape;
        drive.writable = disk->writable;
        drive.store = &store.emplace(*disk, regs.dl);
    }
    bios_answer(regs, &drive, count, buffer, buffer_size);
}

const uint8_t* int13_read_view(const Int13Regs& regs) {
    if (regs.ah != 0x02) {
        return nullptr;
    }
    const HostDisk* disk = hard_disk_at(regs.dl);
    if (const FloppyUnit* f = floppy_at(regs.dl)) {
        disk = f->disk ? &*f->disk : nullptr;
    }
    // A read that an armed fault names, or of a disk whose medium is to fail, is served by
    // int13 alone, which meets the fault.
    if (disk == nullptr || faults::armed_for_int13(regs)) {
        return nullptr;
    }
    const ChsRequest r = decode_chs(regs);
    const DiskShape& shape = disk->shape;
    if (r.count == 0 || r.cylinder >= shape.cylinders || r.head >= shape.heads || r.sector == 0 ||
        r.sector + r.count - 1 > shape.sectors) {
        return nullptr;
    }
    const uint64_t lba =
        (uint64_t{r.cylinder} * shape.heads + r.head) * shape.sectors + (r.sector - 1);
    // An image file is viewed where the system holds it; a block device (or an image that
    // cannot be mapped) from the block read ahead.
    const uint64_t offset = lba * 512;
    const size_t size = size_t{r.count} * 512;
    if (const uint8_t* mapped = host::mapped_view(disk->fd, offset, size)) {
        return mapped;
    }
    return host::read_ahead_view(disk->fd, offset, size);
}

bool int13_view_intact() {
    return host::mapped_window_intact();
}

}  // namespace pc
