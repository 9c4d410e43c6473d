// The dispatcher: one command per run, chosen by the words of the command line.
#include "bootrec/command_line.h"

#include <cstdint>
#include <cstring>

#include "bootrec/commands.h"
#include "bootrec/console_dialogue.h"
#include "bootrec/drives.h"
#include "bootrec/help_screen.h"
#include "pc/pc.h"

namespace {

enum command_code : int16_t {
    no_command = 0,
    command_repair = 1,
    command_save = 2,
    command_undo = 3,
    command_install = 4,
    command_find = 5,
    command_rescue = 6,
};

struct command_word {
    const char* word;
    command_code code;
};

constexpr command_word kCommandWords[] = {
    {"REPAIR", command_repair},   {"SAVE", command_save}, {"UNDO", command_undo},
    {"INSTALL", command_install}, {"FIND", command_find}, {"RESCUE", command_rescue},
};

struct command_line {
    int16_t code = no_command;
    uint16_t drive = 0;
    bool drive_given = false;
    bool repair_file_given = false;
    char repair_file[kNameBufferSize] = {};
};

// Checks the candidate drive and takes it, or refuses the command line.
void accept_drive(command_line& line, uint16_t candidate) {
    if (detect_drive_type(candidate) == -1) {
        print("Drive specified was not valid\n\n");
        show_usage();
    }
    line.drive = candidate;
    line.drive_given = true;
}

void read_command_word(command_line& line, const char* word) {
    for (const command_word& known : kCommandWords) {
        if (std::strcmp(word, known.word) == 0) {
            line.code = known.code;
            break;
        }
    }
    if (line.code == no_command) {
        show_usage();
    }
    if (line.code == command_install || line.code == command_find || line.code == command_rescue) {
        line.drive = kFirstHardDisk;
        line.drive_given = true;
    }
}

void read_drive_word(command_line& line, const char* word) {
    if (line.code == command_rescue) {
        return;  // the second word of RESCUE is its sub-command
    }
    if (std::strstr(word, ".MBR") != nullptr) {
        const size_t length = std::strlen(word);
        if (length >= kNameBufferSize) {
            print("The repair file name is too long: at most %u characters are allowed.\n",
                  static_cast<unsigned>(kNameBufferSize - 1));
            pc::exit_program(1);
        }
        std::memcpy(line.repair_file, word, length + 1);
        line.repair_file_given = true;
        return;
    }
    if (std::strcmp(word, "FLOPPY") == 0) {
        return;  // the floppy number follows
    }
    uint16_t candidate = line.drive;
    const char first = word[0];
    if (first == 'A' || first == 'B') {
        candidate = static_cast<uint16_t>(first - 'A');
    } else if (first >= 'C' && first <= 'Z') {
        candidate = static_cast<uint16_t>(kFirstHardDisk + (first - 'C'));
    } else if (first >= '0' && first <= '9') {
        candidate = static_cast<uint16_t>(0x7F + (first - '0'));
    }
    accept_drive(line, candidate);
}

void read_floppy_number(command_line& line, const char* word) {
    const char first = word[0];
    if (first >= '0' && first <= '9') {
        accept_drive(line, static_cast<uint16_t>(first - '0' - 1));
    }
}

// A flow that failed has said why; the run then ends with status 1, never with 0.
void end_if_failed(bool failed) {
    if (failed) {
        pc::exit_program(1);
    }
}

void run_rescue(int words, char** argv) {
    if (words < 2) {
        show_usage();
    }
    if (std::strcmp(argv[2], "CREATE") == 0) {
        print("Creating rescue file of critical areas.\n\n");
        end_if_failed(create_rescue_data(words == 3 ? argv[3] : nullptr) != 0);
    } else if (std::strcmp(argv[2], "RESTORE") == 0) {
        print("Repair system with rescue file.\n\n");
        end_if_failed(restore_rescue_data(nullptr) != 0);
    } else {
        show_usage();
    }
}

void run_find() {
    const int16_t found = find_saved_mbr();
    if (found == 0) {
        print("\nNo saved MBR was found.\n");
    }
    end_if_failed(found != 1);
}

void dispatch(const command_line& line, int words, char** argv) {
    switch (line.code) {
        case command_repair:
            if (line.repair_file_given) {
                print("Using file %s for restore of MBR.\n", line.repair_file);
                restore_from_repair_file(kFirstHardDisk, line.repair_file);
            } else {
                print("Performing REPAIR of the %s.\n\n", describe_drive(line.drive));
                confirm_repair(line.drive);
            }
            break;
        case command_save:
            print("Performing SAVE of the %s.\n\n", describe_drive(line.drive));
            end_if_failed(
                save_first_track(line.drive, line.drive >= kFirstHardDisk
                                                 ? save_contents::first_track_and_rescue_record
                                                 : save_contents::first_track) != 0);
            break;
        case command_undo:
            print("Performing UNDO of the %s.\n\n", describe_drive(line.drive));
            end_if_failed(undo_repair(line.drive) != 0);
            break;
        case command_install:
            print("Creating rescue file of critical areas.\n\n");
            end_if_failed(create_rescue_data(nullptr) != 0);
            break;
        case command_find:
            print("Searching for previously saved MBR.\n\n");
            run_find();
            break;
        case command_rescue:
            run_rescue(words, argv);
            break;
        default:
            show_usage();
    }
}

}  // namespace

void zelkard_main(int argc, char** argv, const platform_help* platform) {
    show_banner();
    const int words = argc - 1;
    for (int position = 1; position <= words; ++position) {
        upper_case(argv[position]);
    }
    if (words >= 1 && is_help_word(argv[1], platform)) {
        show_help(platform);
    }

    command_line line;
    for (int position = 1; position <= words; ++position) {
        const char* word = argv[position];
        if (position == 1) {
            read_command_word(line, word);
        } else if (position == 2) {
            read_drive_word(line, word);
        } else if (position == 3) {
            read_floppy_number(line, word);
        } else {
            show_usage();
        }
    }
    if (!line.drive_given && !line.repair_file_given) {
        show_usage();
    }

    dispatch(line, words, argv);
    pc::exit_program(0);
}
