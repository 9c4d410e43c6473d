// The command flows that the dispatcher hands a drive (or a name) to.
#pragma once

#include <cstdint>

// What SAVE puts in its file: the first track alone, or (SAVE of a hard disk) the first track
// and the rescue record of all hard disks behind it.
enum class save_contents : uint8_t { first_track, first_track_and_rescue_record };

// SAVE, UNDO and REPAIR of one drive.
int16_t save_first_track(uint16_t drive, save_contents contents);
int16_t undo_repair(uint16_t drive);
[[noreturn]] void confirm_repair(uint16_t drive);

// INSTALL and RESCUE: destination null means "C:\VELDOR.SYS" only (or the typed name).
int16_t create_rescue_data(const char* destination);
// The same, for SAVE of a hard disk when save_file is given: the rescue record becomes the next
// part of save_file (which the caller then puts in place) instead of a file of its own, and
// "C:\VELDOR.SYS" is not written.
struct staged_file;
int16_t create_rescue_data_into(const char* destination, staged_file* save_file);
// rescue_data null: asks for the rescue file's name and reads it.
int16_t restore_rescue_data(uint8_t* rescue_data);

// FIND: 1 found and restored, 0 nothing found, -1 the search failed to read the disk or the
// record found was refused (a message said why).
int16_t find_saved_mbr();

// REPAIR name.MBR.
int16_t restore_from_repair_file(uint16_t drive, const char* name);
