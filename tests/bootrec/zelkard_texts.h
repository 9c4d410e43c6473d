// Texts of ZELKARD that several tests compare with, written out once.
#pragma once

namespace zelkard_texts {

constexpr const char* kBanner =
    "ZELKARD Maintenance Utility   Version 2.53\n"
    "Copyright (c) 1995-1997 Orvane Systems, Inc.  All rights reserved.\n"
    "Part of the VELDOR anti-virus maintenance kit from Orvane Systems, Inc.\n\n";

constexpr const char* kUsageFirstPage =
    "Usage:  ZELKARD <REPAIR | UNDO | SAVE | RESCUE> <Drive letter | Hard drive #>\n\n"
    "REPAIR  Saves first track and attempts repair of boot area.\n"
    "UNDO    Restores the boot area to its original state before repair.\n"
    "SAVE    Backs up the first track to a file; does not attempt to repair it.\n"
    "RESCUE  Used for saving and restoring a rescue file.\n\n"
    "Drive Letter or Drive #\n"
    "        Drive letter can be used for floppy and hard drives.\n"
    "        Drive number is used for a specific physical hard drive.\n\n"
    "        Either <Drive letter> or <Hard drive #> is required.\n\n"
    "        ZELKARD REPAIR A:       Repairs floppy in drive A.\n"
    "        ZELKARD SAVE C:         Takes an image of drive C's boot area.\n"
    "        ZELKARD UNDO 2          Undoes repair of physical hard drive 2.\n"
    "        ZELKARD REPAIR FLOPPY 3 Repairs an external floppy drive.\n"
    "\nPress <Enter>\n";

constexpr const char* kUsageSecondPage =
    "\nZELKARD RESCUE <CREATE [destination]> <RESTORE>\n\n"
    "CREATE  Creates a file that contains the boot information of the hard drives.\n"
    "RESTORE Restores the file that was previously saved.\n\n"
    "[destination] can be used to save the file to a floppy diskette also.\n"
    "\n"
    "\n";

// The question for the name of the file that SAVE writes.
constexpr const char* kNamePrompt =
    "If you are saving the first track of your hard drive, save it to A: \n\n"
    "If you are saving the first track of your floppy, save it to C: \n\n"
    "Please enter the directory path and name of the rescue file: ";

}  // namespace zelkard_texts
