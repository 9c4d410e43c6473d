// The partition table's geometry against the BIOS's.
#include "bootrec/table_geometry.h"

#include "bootrec/console_dialogue.h"
#include "bootrec/drives.h"
#include "common/partition_geometry.h"

void report_table_geometry(uint16_t drive, const uint8_t* mbr) {
    namespace pg = partition_geometry;
    uint16_t heads = 0;
    uint16_t cylinders = 0;
    uint16_t sectors = 0;
    get_drive_geometry(drive, heads, cylinders, sectors);
    pg::table_point points[pg::kMostPoints];
    bool last[pg::kMostPoints];
    const uint32_t n = pg::table_points(mbr, points, last);
    if (heads == 0 || sectors == 0 || n == 0 || pg::table_fits(points, n, heads, sectors)) {
        return;
    }
    pg::chs_geometry table{};
    if (pg::table_geometry(points, last, n, table)) {
        print(
            "Drive %x: the partition table was written for %u heads and %u sectors per track, "
            "but the BIOS gives the disk %u heads and %u sectors per track, so the boot "
            "sectors the table names may be missed or read from the wrong place. The run goes "
            "on.\n",
            drive, static_cast<unsigned>(table.heads), static_cast<unsigned>(table.sectors),
            static_cast<unsigned>(heads), static_cast<unsigned>(sectors));
    } else {
        print(
            "Drive %x: the partition table does not fit the %u heads and %u sectors per track "
            "the BIOS gives the disk, so the boot sectors the table names may be missed or "
            "read from the wrong place. The run goes on.\n",
            drive, static_cast<unsigned>(heads), static_cast<unsigned>(sectors));
    }
}
