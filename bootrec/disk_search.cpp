#include "bootrec/disk_search.h"

#include "bootrec/boot_record_replacement.h"
#include "bootrec/console_dialogue.h"
#include "bootrec/drives.h"
#include "bootrec/rescue_file.h"
#include "bootrec/saved_record.h"
#include "bootrec/sector_access.h"
#include "pc/pc.h"

#include <cstring>

namespace {

uint8_t* track_buffer = nullptr;

// How the last search ended early: a track that could not be read (its last status), the
// search given up in that cylinder.
struct search_read_failure {
    bool failed;
    uint8_t status;
    uint16_t cylinder;
};
search_read_failure read_failure{};

// Whether a sector of the track begins with "MBR": only then can the scan find (or unscramble)
// anything, so a track without one needs no copy into the track buffer.
bool holds_candidate(const uint8_t* track, size_t size) {
    for (size_t offset = 0; offset + 3 <= size; offset += 512) {
        if (track[offset] == 'M' && track[offset + 1] == 'B' && track[offset + 2] == 'R') {
            return true;
        }
    }
    return false;
}

// Up to three reads of a whole track (sectors 1 to n), with a reset after each failed one;
// answers the last status.
constexpr retry_policy kSearchRetries{kSearchReadsPerTrack, reset_timing::after_failure, true};

uint8_t read_track_with_retries(uint16_t drive, uint16_t head, uint16_t cylinder, uint16_t sectors,
                                uint8_t* buffer) {
    const disk_request request{drive, head, cylinder, 1, sectors, buffer};
    return status_of(transfer_sectors(kBiosRead, request, kSearchRetries));
}

// Appends value in decimal, right-aligned with blanks to at least width characters.
char* put_number(char* out, uint16_t value, int width) {
    char digits[5];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value = static_cast<uint16_t>(value / 10);
    } while (value != 0);
    for (int pad = width - count; pad > 0; --pad) {
        *out++ = ' ';
    }
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

char* put_text(char* out, const char* text) {
    while (*text != '\0') {
        *out++ = *text++;
    }
    return out;
}

bool tolerated(uint8_t status) {
    return status == 0x10 || status == 0x0A;
}

}  // namespace

size_t format_search_progress(char* line, uint16_t head, uint16_t cylinder) {
    char* out = put_text(line, "Head: ");
    out = put_number(out, head, 2);
    out = put_text(out, "   Cylinder: ");
    out = put_number(out, cylinder, 4);
    out = put_text(out, "   \r");
    return static_cast<size_t>(out - line);
}

void release_search_buffer() {
    pc::memory_release(track_buffer);
    track_buffer = nullptr;
}

uint8_t* search_disk(uint16_t drive, uint16_t heads, uint16_t cylinders, uint16_t sectors) {
    size_t size = static_cast<size_t>(sectors) * 512;
    // A disk without sectors still gets a buffer, so that its search reads nothing and ends
    // quietly instead of reporting a lack of memory.
    read_failure = {};
    track_buffer = static_cast<uint8_t*>(pc::memory_obtain(size != 0 ? size : 512));
    if (track_buffer == nullptr) {
        print("Out of memory \n");
        return nullptr;
    }
    reset_disk_system(drive);
    print("Searching:\n");

    uint16_t last_cylinder = cylinders < kSearchableCylinders ? cylinders : kSearchableCylinders;
    int16_t budget = kSearchErrorBudget;
    for (uint16_t cylinder = 0; cylinder < last_cylinder; ++cylinder) {
        uint8_t last_status = 0;
        for (uint16_t head = 0; head < heads; ++head) {
            char progress[kSearchProgressSize];
            pc::console_write(progress, format_search_progress(progress, head, cylinder));
            // A track the PC holds in memory is scanned there, and copied only when it holds a
            // candidate (the scan unscrambles candidates in place); any other is read, and so
            // is a track whose disk failed under the view while it was scanned or copied.
            const uint8_t* held = read_view({drive, head, cylinder, 1, sectors, nullptr});
            bool candidate = false;
            if (held != nullptr) {
                candidate = holds_candidate(held, size);
                if (candidate) {
                    std::memcpy(track_buffer, held, size);
                }
                if (!pc::int13_view_intact()) {
                    held = nullptr;
                }
            }
            if (held != nullptr) {
                last_status = 0;
                if (!candidate) {
                    budget = kSearchErrorBudget;
                    continue;
                }
            } else {
                last_status = read_track_with_retries(drive, head, cylinder, sectors, track_buffer);
            }
            if (last_status == 0) {
                budget = kSearchErrorBudget;
                uint8_t* place = scan_for_record(track_buffer, static_cast<uint16_t>(size));
                if (place != nullptr) {
                    return place;
                }
                continue;
            }
            if (budget <= 0 || !tolerated(last_status)) {
                break;
            }
            --budget;
        }
        if (last_status != 0) {
            read_failure = {true, last_status, cylinder};
            return nullptr;
        }
    }
    return nullptr;
}

int16_t find_saved_mbr() {
    uint16_t heads = 0;
    uint16_t cylinders = 0;
    uint16_t sectors = 0;
    get_drive_geometry(kFirstHardDisk, heads, cylinders, sectors);
    print("Drive dimensions:\n");
    print("Heads: %u  /  Cylinders: %u  /  Sectors: %u\n\n", heads, cylinders, sectors);

    uint8_t* place = search_disk(kFirstHardDisk, heads, cylinders, sectors);
    if (place == nullptr) {
        release_search_buffer();
        if (read_failure.failed) {
            print(
                "\nError 0x%02x reading cylinder %u: the search has stopped before the end "
                "of the disk.\n",
                read_failure.status, read_failure.cylinder);
            return -1;
        }
        return 0;
    }
    print("\n\nFound: %3.3s\n", reinterpret_cast<const char*>(place));
    if (kind_of_record(place, kRescueHeaderSize) == record_kind::rescue) {
        uint16_t length = static_cast<uint16_t>(place[5] | place[6] << 8);
        const uint16_t foreign = foreign_drive_word(place + kRescueHeaderSize, length);
        if (foreign != 0) {
            print("The saved record names drive %x, which is no hard disk: nothing was written.\n",
                  foreign);
            release_search_buffer();
            return -1;
        }
        restore_rescue_entries(place + kRescueHeaderSize, length);
    } else {
        confirm_replacement({kFirstHardDisk, 0, 0, 1, true}, place + 3);
        write_first_sector(kFirstHardDisk, place + 3);
    }
    release_search_buffer();
    return 1;
}
