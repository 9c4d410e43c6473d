// The hosted PC's judgement of a FAT volume and the partition table's geometry, on bytes from
// the fuzzer taken as the start of a volume: the boot sector is judged against the room the
// bytes give, a sound one has its FATs and folders walked (reads past the bytes fail), and the
// first sector is read as a master boot record whose inferred geometry must fit its entries.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/partition_geometry.h"
#include "pc/host/fat_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 512 || size > 1 << 20) {
        return 0;
    }
    const pc::host::BootSectorVerdict verdict = pc::host::judge_boot_sector(data, size / 512);
    if (verdict.kind == pc::host::BootSectorKind::unsound && verdict.fault.empty()) {
        __builtin_trap();  // every refusal says why
    }
    if (verdict.kind == pc::host::BootSectorKind::fat) {
        if (uint64_t{verdict.layout.data_start} >= verdict.layout.total_sectors ||
            verdict.layout.total_sectors > size / 512) {
            __builtin_trap();  // a sound layout lies inside its room
        }
        pc::host::check_fat_structure(verdict.layout, [&](uint64_t at, uint8_t* out, size_t n) {
            if (at > size || n > size - at) {
                return false;
            }
            std::memcpy(out, data + at, n);
            return true;
        });
    }
    namespace pg = partition_geometry;
    pg::table_point points[pg::kMostPoints];
    bool last[pg::kMostPoints];
    const uint32_t n = pg::table_points(data, points, last);
    pg::chs_geometry g{0, 0};
    if (pg::table_geometry(points, last, n, g) &&
        (g.heads == 0 || g.heads > 255 || g.sectors == 0 || g.sectors > 63 ||
         !pg::table_fits(points, n, g.heads, g.sectors))) {
        __builtin_trap();  // the geometry found puts every entry where it is
    }
    return 0;
}
