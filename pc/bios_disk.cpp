#include "pc/bios_disk.h"

#include "pc/chs_address.h"
#include "pc/floppy_formats.h"

#include <cctype>

namespace pc {

ChsRequest decode_chs(const Int13Regs& regs) {
    ChsRequest r;
    r.cylinder = chs_cylinder(regs.ch, regs.cl);
    r.sector = chs_sector(regs.cl);
    r.head = regs.dh;
    r.count = regs.al;
    return r;
}

void bios_fail(Int13Regs& regs, uint8_t status) {
    regs.ah = status;
    regs.al = 0;
    regs.carry = true;
}

void bios_transfer(Int13Regs& regs, const DiskShape& shape, SectorStore& store, bool writable,
                   uint8_t* buffer, size_t buffer_size) {
    const bool write = regs.ah == 0x03;
    const ChsRequest r = decode_chs(regs);
    if (r.count == 0) {
        bios_fail(regs, kStatusBadCommand);
        return;
    }
    if (buffer == nullptr || buffer_size < size_t{r.count} * 512) {
        bios_fail(regs, kStatusDmaBoundary);
        return;
    }
    if (write && !writable) {
        bios_fail(regs, kStatusWriteProtected);
        return;
    }
    // Every sector of the request is checked against the shape before any is moved: the
    // run stops at the track's end (or is empty when the first sector is not on the disk).
    uint32_t inside = 0;
    if (r.cylinder < shape.cylinders && r.head < shape.heads && r.sector != 0 &&
        r.sector <= shape.sectors) {
        const uint32_t to_track_end = shape.sectors - r.sector + 1;
        inside = r.count < to_track_end ? r.count : to_track_end;
    }
    uint32_t moved = 0;
    if (inside > 0) {
        const uint64_t lba =
            (uint64_t{r.cylinder} * shape.heads + r.head) * shape.sectors + (r.sector - 1);
        moved = write ? store.write_sectors_at(lba * 512, buffer, inside)
                      : store.read_sectors_at(lba * 512, buffer, inside);
    }
    uint8_t status = kStatusOk;
    if (moved < inside) {
        status = write ? kStatusWriteFault : kStatusReadError;
    } else if (inside < r.count) {
        status = kStatusSectorNotFound;
    }
    regs.ah = status;
    regs.al = static_cast<uint8_t>(moved);
    regs.carry = status != kStatusOk;
}

void bios_parameters(Int13Regs& regs, const DiskShape& shape) {
    const uint32_t max_cylinder = shape.cylinders == 0 ? 0 : shape.cylinders - 1;
    regs.ah = kStatusOk;
    regs.al = 0;
    regs.ch = chs_cylinder_byte(max_cylinder);
    regs.cl = chs_sector_byte(max_cylinder, shape.sectors);
    regs.dh = static_cast<uint8_t>(shape.heads == 0 ? 0 : shape.heads - 1);
    regs.carry = false;
}

void bios_fixed_disk_type(Int13Regs& regs, uint64_t total_sectors) {
    const uint32_t count =
        total_sectors > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total_sectors);
    regs.ah = kTypeFixedDisk;
    regs.ch = static_cast<uint8_t>(count >> 24);
    regs.cl = static_cast<uint8_t>(count >> 16);
    regs.dh = static_cast<uint8_t>(count >> 8);
    regs.dl = static_cast<uint8_t>(count);
    regs.carry = false;
}

DiskShape floppy_shape(FloppyFormat format) {
    const FloppyGeometry g = floppy_geometry(format);
    return {g.cylinders, g.heads, g.sectors};
}

void bios_answer(Int13Regs& regs, const BiosDrive* drive, uint8_t drives_of_kind, uint8_t* buffer,
                 size_t buffer_size) {
    switch (regs.ah) {
        case 0x00:
            regs.ah = kStatusOk;
            regs.carry = false;
            return;
        case 0x15:
            if (drive == nullptr) {
                regs.ah = kTypeNone;
                regs.carry = false;
            } else if (drive->floppy) {
                regs.ah = kTypeFloppyWithChangeLine;
                regs.carry = false;
            } else {
                bios_fixed_disk_type(regs, drive->shape.total_sectors());
            }
            return;
        case 0x08:
            if (drive == nullptr) {
                bios_fail(regs, kStatusBadCommand);
            } else if (drive->floppy) {
                bios_parameters(regs, floppy_shape(drive->capacity));
                regs.bl = floppy_geometry(drive->capacity).bios_type;
            } else {
                bios_parameters(regs, drive->shape);
            }
            regs.dl = drives_of_kind;
            return;
        case 0x02:
        case 0x03:
            if (drive == nullptr) {
                bios_fail(regs, kStatusBadCommand);
            } else if (!drive->has_disk || drive->store == nullptr) {
                bios_fail(regs, kStatusTimeOut);
            } else {
                bios_transfer(regs, drive->shape, *drive->store, drive->writable, buffer,
                              buffer_size);
            }
            return;
        default:
            bios_fail(regs, kStatusBadCommand);
            return;
    }
}

std::optional<FloppyFormat> floppy_format_of_label(std::string_view label) {
    for (FloppyFormat f : kFloppyFormats) {
        const std::string_view known = floppy_geometry(f).label;
        if (known.size() != label.size()) {
            continue;
        }
        bool same = true;
        for (size_t i = 0; i < known.size(); ++i) {
            if (std::toupper(static_cast<unsigned char>(label[i])) != known[i]) {
                same = false;
            }
        }
        if (same) {
            return f;
        }
    }
    return std::nullopt;
}

}  // namespace pc
