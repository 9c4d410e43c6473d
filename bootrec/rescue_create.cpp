// create_rescue_data: collects the rescue data of all hard disks and writes them as one rescue
// record of S bytes (S = the cluster size of drive C:) to "C:\VELDOR.SYS" and/or a rescue
// file.
#include <cstring>

#include "bootrec/console_dialogue.h"
#include "bootrec/drives.h"
#include "bootrec/file_replace.h"
#include "bootrec/file_transfer.h"
#include "bootrec/rescue_file.h"
#include "bootrec/saved_record.h"
#include "bootrec/sector_access.h"
#include "bootrec/table_geometry.h"
#include "pc/pc.h"

namespace {

constexpr uint8_t kFreeSpaceDriveC = 3;  // INT 21h 36h numbering: 0 = current, 1 = A:, ...
// The entries one disk can give: its master boot record and the boot sectors of up to four
// active partitions.
constexpr uint32_t kMostEntriesPerDisk = 5;

// S and whether "C:\VELDOR.SYS" is written in this run (never for SAVE of a hard disk).
void choose_cluster_size(bool for_save_file, uint32_t& cluster_size, bool& write_system_file) {
    uint16_t sectors_per_cluster = pc::dos_sectors_per_cluster(kFreeSpaceDriveC);
    if (sectors_per_cluster == 0xFFFF || sectors_per_cluster == 0) {
        cluster_size = kDefaultClusterSize;
        write_system_file = false;
        return;
    }
    cluster_size = static_cast<uint32_t>(sectors_per_cluster) * 512;
    if (cluster_size > kLargestClusterSize) {
        cluster_size = kLargestClusterSize;
    }
    write_system_file = !for_save_file;
}

// The rescue file's name from the destination; false when the destination is too long.
bool choose_rescue_file_name(const char* destination, char* name) {
    name[0] = '\0';
    if (destination == nullptr) {
        return true;
    }
    size_t length = std::strlen(destination);
    bool bare_floppy =
        length == 2 && (destination[0] == 'A' || destination[0] == 'B') && destination[1] == ':';
    size_t full_length = length + (bare_floppy ? std::strlen(kDefaultRescueFile) : 0);
    if (full_length >= kNameBufferSize) {
        return false;
    }
    std::memcpy(name, destination, length + 1);
    if (bare_floppy) {
        std::strcat(name, kDefaultRescueFile);
    }
    return true;
}

// Room for one more entry, and for the marker, length and trailer of the record around it.
bool entry_fits(uint32_t used, uint32_t cluster_size) {
    return used + kEntrySize + kRescueRecordOverhead <= cluster_size;
}

void append_entry(uint8_t* block, uint32_t& used, uint16_t drive, uint16_t partition_index,
                  const uint8_t* sector) {
    build_entry_header(block + used, drive, partition_index);
    std::memcpy(block + used + kEntryHeaderSize, sector, 512);
    used += kEntrySize;
}

// Adds the entries of one disk; false when the block is full and collecting ends.
bool collect_disk(uint16_t drive, uint8_t* block, uint32_t& used, uint32_t cluster_size,
                  uint8_t* sector) {
    uint16_t sectors = sectors_per_track(drive);
    uint8_t* track = sectors != 0 ? RFT(drive, sectors) : nullptr;
    if (!entry_fits(used, cluster_size)) {
        pc::memory_release(track);
        return false;
    }
    if (track == nullptr) {
        return true;
    }
    append_entry(block, used, drive, 0, track);
    print("\nRead MBR @ Drive: %02x\n", drive);
    report_table_geometry(drive, track);
    for (uint16_t index = 0; index < 4; ++index) {
        partition_place place = read_partition_entry(track + kPartitionTableOffset, index);
        if (place.boot_indicator != 0x80) {
            continue;
        }
        if (read_sector(drive, place.head, place.cylinder, place.sector, sector) != 0) {
            continue;
        }
        if (!entry_fits(used, cluster_size)) {
            break;
        }
        print("Read BS  @ Drive: %x  Hd: %d  Cyl: %d  Sec: %d\n", drive, place.head, place.cylinder,
              place.sector);
        append_entry(block, used, 0, index, sector);
    }
    pc::memory_release(track);
    return true;
}

// The size of the block while the disks are read: no more than their entries can fill. A
// real-mode program holds its data, its stack and all its buffers in one 64 KiB segment,
// which has no room for a whole 32 KiB cluster beside a 63-sector track.
uint32_t collection_size(uint16_t disks, uint32_t cluster_size) {
    const uint32_t most =
        kRescueRecordOverhead + uint32_t{disks} * kMostEntriesPerDisk * kEntrySize;
    return most < cluster_size ? most : cluster_size;
}

// A zero-filled block of the whole cluster holding the collected entries, in place of the
// collection block (released); null when there is no memory for it.
uint8_t* widen_block(uint8_t* block, uint32_t size, uint32_t used, uint32_t cluster_size) {
    if (size == cluster_size) {
        return block;
    }
    auto* whole = static_cast<uint8_t*>(pc::memory_obtain(cluster_size));
    if (whole != nullptr) {
        std::memset(whole, 0, cluster_size);
        std::memcpy(whole, block, used);
    }
    pc::memory_release(block);
    return whole;
}

// Writes the whole rescue record (its start, then the block) as the next parts of a file.
int16_t append_record(staged_file& file, const uint8_t* start, const uint8_t* block,
                      uint16_t rest) {
    if (stage_append(file, start, kRescueHeaderSize) != 0) {
        return file.result;
    }
    return stage_append(file, block, rest);
}

// Writes the record as the whole file `name`, put in place of the old one.
int16_t write_record_file(const char* name, bool protected_file, int attributes,
                          const uint8_t* start, const uint8_t* block, uint16_t rest) {
    staged_file file;
    if (stage_begin(file, name, protected_file) != 0) {
        return file.result;
    }
    if (append_record(file, start, block, rest) != 0) {
        return file.result;
    }
    return stage_commit(file, attributes, protected_file);
}

}  // namespace

int16_t create_rescue_data(const char* destination) {
    return create_rescue_data_into(destination, nullptr);
}

int16_t create_rescue_data_into(const char* destination, staged_file* save_file) {
    uint32_t cluster_size = 0;
    bool write_system_file = false;
    choose_cluster_size(save_file != nullptr, cluster_size, write_system_file);

    char name[kNameBufferSize];
    if (!choose_rescue_file_name(destination, name)) {
        print("The name of the rescue file is longer than %u characters.\n",
              static_cast<unsigned>(kNameBufferSize - 1));
        pc::exit_program(1);
    }
    if (!write_system_file && name[0] == '\0') {
        ask_file_name(name);
        if (name[0] == '\0') {
            std::strcpy(name, kDefaultRescueFile);
        }
    }

    uint16_t disks = count_hard_disks();
    const uint32_t block_size = collection_size(disks, cluster_size);
    auto* block = static_cast<uint8_t*>(pc::memory_obtain(block_size));
    auto* sector = static_cast<uint8_t*>(pc::memory_obtain(512));
    if (block == nullptr || sector == nullptr) {
        pc::exit_program(4);
    }
    std::memset(block, 0, block_size);

    uint32_t used = 0;
    for (uint16_t drive = kFirstHardDisk; drive < kFirstHardDisk + disks; ++drive) {
        if (!collect_disk(drive, block, used, cluster_size, sector)) {
            break;
        }
    }
    if (used == 0) {
        // A record without a single boot record would replace a good file with nothing, and
        // behind a saved track it would promise a rescue that is not there.
        print("The rescue data hold no boot record: no rescue file was written.\n");
        pc::memory_release(sector);
        pc::memory_release(block);
        return 1;
    }
    block = widen_block(block, block_size, used, cluster_size);
    if (block == nullptr) {
        pc::exit_program(4);
    }

    const uint8_t start[kRescueHeaderSize] = {
        'M', 'B', 'R', 'Z', 'K', static_cast<uint8_t>(used), static_cast<uint8_t>(used >> 8)};
    uint32_t checksum = record_checksum(block, static_cast<int32_t>(used));
    scramble_bytes(block, static_cast<int32_t>(used));
    uint8_t* trailer = block + used;
    trailer[0] = '[';
    trailer[1] = static_cast<uint8_t>(checksum);
    trailer[2] = static_cast<uint8_t>(checksum >> 8);
    trailer[3] = static_cast<uint8_t>(checksum >> 16);
    trailer[4] = static_cast<uint8_t>(checksum >> 24);
    trailer[5] = ']';

    // Each file is whole before the next is begun; a failure of one leaves the other to be
    // written all the same.
    const uint16_t rest = static_cast<uint16_t>(cluster_size - kRescueHeaderSize);
    int16_t rescue_result = 0;
    if (save_file != nullptr) {
        rescue_result = append_record(*save_file, start, block, rest);
    } else if (name[0] != '\0') {
        rescue_result = write_record_file(name, false, -1, start, block, rest);
    }
    int16_t system_result = 0;
    if (write_system_file) {
        system_result =
            write_record_file(kSavedRecordFile, true, kSavedRecordAttributes, start, block, rest);
    }
    protect_saved_record_file();

    pc::memory_release(sector);
    pc::memory_release(block);
    return rescue_result != 0 || system_result != 0 ? 1 : 0;
}
