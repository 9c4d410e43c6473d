// Saved records: a marker, the scrambled data and a checksum trailer, always at a 512-byte
// boundary of their file (and so at the start of a disk sector).
//
//   plain record  "MBR", 512 scrambled bytes, "[", checksum (4 bytes), "]"      521 bytes
//   rescue record "MBRZK", L (2 bytes), L scrambled bytes, "[", checksum, "]", zero bytes
//
// Every reader here is told where its buffer ends and never reads or changes a byte past it:
// a candidate whose data or trailer would run past the end is not accepted.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t kPlainDataSize = 512;
constexpr uint16_t kPlainRecordSize = 3 + kPlainDataSize + 6;                 // 521
constexpr uint16_t kRescueHeaderSize = 7;                                     // "MBRZK" and L
constexpr uint16_t kTrailerSize = 6;                                          // "[", checksum, "]"
constexpr uint16_t kRescueRecordOverhead = kRescueHeaderSize + kTrailerSize;  // 13

// The scramble mask runs from the start value up to the upper bound, then wraps to the lower
// bound. Every writer and reader uses these three values.
constexpr uint8_t kScrambleStart = 0x5A;
constexpr uint8_t kScrambleLowest = 0x21;
constexpr uint8_t kScrambleHighest = 0xC7;

// The saved boot-record file and its attributes once written (read-only, hidden, system,
// archive).
constexpr const char* kSavedRecordFile = "C:\\VELDOR.SYS";
constexpr uint8_t kSavedRecordAttributes = 0x27;

// Rotate-left-and-xor sum of n bytes, each byte sign-extended; 0 when n <= 0.
uint32_t record_checksum(const uint8_t* data, int32_t n);
// Xors n bytes with the running mask, in place; its own inverse. Nothing happens when n <= 0.
void scramble_bytes(uint8_t* data, int32_t n);
// 1 when the trailer directly behind the n plain bytes at data is intact and its checksum
// matches, else 0. The caller guarantees that data + n + 6 lies inside its buffer.
int16_t validate_record(const uint8_t* data, int32_t n);

// How a reader takes the bytes behind "MBR".
enum class record_kind {
    plain,   // 512 data bytes from offset 3
    rescue,  // L from offset 5, L data bytes from offset 7
};

// The kind that the reading rule gives the record at place: rescue when "Z" and "K" follow
// "MBR". available counts the bytes from place to the end of its buffer.
record_kind kind_of_record(const uint8_t* place, size_t available);

// The reading rule at place, with available bytes up to the end of the buffer: "MBR", then the
// data of the given kind unscrambled in place and validated. Answers 1 and sets data and
// length for a valid record; 0 otherwise. A candidate whose data or trailer would run past
// the end of the buffer is left untouched and answers 0.
int16_t open_saved_record(uint8_t* place, size_t available, record_kind kind, uint8_t*& data,
                          uint16_t& length);

// The first valid record at a 512-byte boundary of the buffer, or null. Every candidate that
// begins with "MBR" and fits is unscrambled in place, valid or not; for a rescue marker the
// line "\n%d\n" with L is printed first.
uint8_t* scan_for_record(uint8_t* buffer, uint16_t length);

// Steps of the rewrite of the saved boot-record file. Before writing: attributes 00h and "---"
// over the first three bytes of the old file (so that a raw search no longer finds the old
// record in the sectors the file gives up); nothing happens for a missing file.
void unmark_saved_record_file();
// After every rescue-data run: attributes 27h (nothing happens for a missing file).
void protect_saved_record_file();
