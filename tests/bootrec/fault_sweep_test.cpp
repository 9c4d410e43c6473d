// Every BIOS and DOS call of every command, failing in turn.
//
// Each command is run once on the fake PC to count its calls, then once per call with that
// call failing, once only or from then on: a BIOS status that the call can really answer, or
// a DOS error (ENOSPC, EACCES, EIO). After each run: the program ended through exit_program
// with a status, nothing was thrown; a failed run ends with its message; no sector was
// written after a backup that is not whole; a write that failed for good is reported; and a
// run that ends with status 0 after a passing fault left the same disks and files as the run
// without it. The files a command writes are, after every run, either as they were before it
// or as the run without a fault left them (an old file that was moved aside may also be found
// whole under its temporary name), and no temporary file is left behind.
//
// A request to stop (Ctrl-C, a signal) is made to arrive at every call of every command in
// turn: the program ends, each file is the old one or the new one, and the sectors the command
// writes are either all as before or all written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bootrec/command_line.h"
#include "pc/fake/fake_pc_fixture.h"
#include "saved_record_builders.h"

namespace {

namespace fake = pc::fake;
using records::Bytes;

const std::vector<records::Partition> kOneActive = {{0x80, 1, 0, 1}};

// The machine of every scenario: a 1.44M diskette in A:, one hard disk whose master boot
// record has one active partition, DOS drives A: and C:.
void scenario_machine() {
    fake::add_floppy_drive(0, pc::FloppyFormat::f1440k);
    fake::insert_floppy(0, pc::FloppyFormat::f1440k);
    for (uint8_t s = 1; s <= 18; ++s) {
        fake::set_sector(0, 0, 0, s, records::patterned_sector(s));
    }
    fake::add_hard_disk(20, 4, 17);
    fake::set_sector(0x80, 0, 0, 1, records::master_boot_record(40, kOneActive));
    fake::set_sector(0x80, 0, 1, 1, records::patterned_sector(41));
    fake::set_boot_drive(1);  // DOS started from A:, so REPAIR of the hard disk asks nothing
}

struct Scenario {
    const char* name;
    std::vector<std::string> words;
    std::string input;
    std::function<void()> prepare;   // files and sectors beyond the standard machine
    const char* backup;              // REPAIR: the save file that must be whole before a write
    std::vector<const char*> files;  // the files the command writes
};

Bytes rescue_file_bytes() {
    Bytes data = records::rescue_entry(0x80, 0, records::master_boot_record(50, kOneActive));
    records::append(data, records::rescue_entry(0, 0, records::patterned_sector(51)));
    return records::rescue_record(data, 2048);
}

// A rescue record of another disk, as an earlier INSTALL left it.
Bytes old_rescue_file_bytes() {
    return records::rescue_record(
        records::rescue_entry(0x80, 0, records::master_boot_record(90, kOneActive)), 2048);
}

// A valid master boot record (its table gives each partition's start and size) that differs
// from every saved one: restoring over it is asked for.
Bytes newer_master_boot_record() {
    Bytes mbr = records::master_boot_record(53, kOneActive);
    const uint8_t first[] = {17, 0, 0, 0, 0xEF, 0, 0, 0};     // sectors 17 to 255
    const uint8_t second[] = {0x00, 1, 0, 0, 0x40, 0, 0, 0};  // sectors 256 to 319
    std::copy(std::begin(first), std::end(first), mbr.begin() + 446 + 8);
    mbr[446 + 16 + 4] = 0x0B;
    std::copy(std::begin(second), std::end(second), mbr.begin() + 446 + 16 + 8);
    return mbr;
}

std::vector<Scenario> scenarios() {
    return {
        {"SAVE of the diskette", {"SAVE", "A:"}, "C:\\T.SAV\n", nullptr, nullptr, {"C:\\T.SAV"}},
        {"SAVE of the hard disk", {"SAVE", "C:"}, "A:\\T.SAV\n", nullptr, nullptr, {"A:\\T.SAV"}},
        {"UNDO",
         {"UNDO", "C:"},
         "C:\\T.SAV\n",
         [] {
             // A saved first track of the hard disk (17 sectors).
             Bytes track;
             for (uint8_t s = 0; s < 17; ++s) {
                 records::append(track, records::patterned_sector(static_cast<uint8_t>(60 + s)));
             }
             fake::put_file("C:\\T.SAV", track);
         },
         nullptr,
         {}},
        {"REPAIR of the diskette",
         {"REPAIR", "A:"},
         "C:\\T.SAV\nY",
         nullptr,
         "C:\\T.SAV",
         {"C:\\T.SAV"}},
        {"REPAIR of the hard disk",
         {"REPAIR", "C:"},
         "A:\\T.SAV\nY",
         nullptr,
         "A:\\T.SAV",
         {"A:\\T.SAV"}},
        {"INSTALL", {"INSTALL"}, "", nullptr, nullptr, {"C:\\VELDOR.SYS"}},
        {"RESCUE CREATE",
         {"RESCUE", "CREATE", "A:"},
         "",
         nullptr,
         nullptr,
         {"A:\\RESCUE.DAT", "C:\\VELDOR.SYS"}},
        {"RESCUE RESTORE",
         {"RESCUE", "RESTORE"},
         "C:\\VELDOR.SYS\n",
         [] { fake::put_file("C:\\VELDOR.SYS", rescue_file_bytes(), 0x27); },
         nullptr,
         {}},
        {"FIND",
         {"FIND"},
         "",
         [] {
             const Bytes record = rescue_file_bytes();
             for (size_t at = 0; at < record.size(); at += 512) {
                 fake::set_sector(0x80, 2, 1, static_cast<uint8_t>(3 + at / 512),
                                  records::slice(record, at, 512));
             }
         },
         nullptr,
         {}},
        {"INSTALL over an old saved boot-record file",
         {"INSTALL"},
         "",
         [] { fake::put_file("C:\\VELDOR.SYS", old_rescue_file_bytes(), 0x27); },
         nullptr,
         {"C:\\VELDOR.SYS"}},
        {"SAVE over an old save file",
         {"SAVE", "C:"},
         "A:\\T.SAV\nY",
         [] { fake::put_file("A:\\T.SAV", Bytes(3000, 0x5A)); },
         nullptr,
         {"A:\\T.SAV"}},
        {"RESCUE RESTORE over a newer partition table",
         {"RESCUE", "RESTORE"},
         "C:\\VELDOR.SYS\nY",
         [] {
             fake::put_file("C:\\VELDOR.SYS", rescue_file_bytes(), 0x27);
             fake::set_sector(0x80, 0, 0, 1, newer_master_boot_record());
         },
         nullptr,
         {}},
        {"FIND over a newer partition table",
         {"FIND"},
         "Y",
         [] {
             Bytes record = records::plain_record(records::master_boot_record(52, kOneActive));
             record.resize(1024, 0);
             fake::set_sector(0x80, 3, 2, 1, records::slice(record, 0, 512));
             fake::set_sector(0x80, 3, 2, 2, records::slice(record, 512, 512));
             fake::set_sector(0x80, 0, 0, 1, newer_master_boot_record());
         },
         nullptr,
         {}},
        {"REPAIR with a repair file",
         {"REPAIR", "C:\\FIX.MBR"},
         "",
         [] {
             fake::put_file("C:\\FIX.MBR", records::plain_record(records::patterned_sector(70)));
         },
         nullptr,
         {}},
    };
}

// What a run left: its status, output, the sectors it wrote and the files it names.
struct Outcome {
    int status = 0;
    std::string out;
    std::vector<fake::Int13Call> calls;
    std::map<std::string, Bytes> sectors;  // by "drive/cylinder/head/sector" of every write
    std::map<std::string, Bytes> files;
    std::map<std::string, bool> present;
    std::map<std::string, Bytes> temporaries;  // temporary files found beside them
    bool thrown = false;
    std::string what;
};

std::string place_of(const pc::Int13Regs& in) {
    const int cylinder = in.ch | (in.cl & 0xC0) << 2;
    return std::to_string(in.dl) + "/" + std::to_string(cylinder) + "/" + std::to_string(in.dh) +
           "/" + std::to_string(in.cl & 0x3F);
}

void prepare(const Scenario& s) {
    fake::reset();
    scenario_machine();
    if (s.prepare) {
        s.prepare();
    }
}

Bytes sector_at(const std::string& place) {
    unsigned drive = 0, cylinder = 0, head = 0, sector = 0;
    std::sscanf(place.c_str(), "%u/%u/%u/%u", &drive, &cylinder, &head, &sector);
    return fake::sector(static_cast<uint8_t>(drive), static_cast<uint16_t>(cylinder),
                        static_cast<uint8_t>(head), static_cast<uint8_t>(sector));
}

// The names a file is put in place by (file_replace.h), in the folder of `name`.
std::string beside(const std::string& name, const char* leaf) {
    const size_t folder = name.find_last_of("\\:");
    return name.substr(0, folder == std::string::npos ? 0 : folder + 1) + leaf;
}

// What the machine holds before the command runs: the sectors at `places` and the files.
Outcome before_run(const Scenario& s, const std::vector<std::string>& places) {
    prepare(s);
    Outcome o;
    for (const std::string& p : places) {
        o.sectors[p] = sector_at(p);
    }
    for (const char* name : s.files) {
        o.files[name] = fake::file_bytes(name);
        o.present[name] = fake::file_present(name);
    }
    return o;
}

// Runs a scenario with `fault` applied after its machine is made.
Outcome run(const Scenario& s, const std::function<void()>& fault,
            const std::vector<std::string>& places) {
    prepare(s);
    fake::add_input(s.input);
    fault();
    std::vector<std::string> storage = {"ZELKARD"};
    storage.insert(storage.end(), s.words.begin(), s.words.end());
    std::vector<char*> argv;
    for (std::string& word : storage) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    Outcome o;
    try {
        o.status =
            fake::run_to_exit([&] { zelkard_main(static_cast<int>(storage.size()), argv.data()); });
    } catch (const std::exception& e) {
        o.thrown = true;
        o.what = e.what();
    }
    o.out = fake::output() + fake::error_output();
    o.calls = fake::int13_log();
    for (const fake::Int13Call& c : o.calls) {
        if (c.in.ah == 0x03 && c.out.ah == 0) {
            o.sectors[place_of(c.in)];
        }
    }
    for (const std::string& p : places) {
        o.sectors[p];
    }
    for (auto& [place, bytes] : o.sectors) {
        bytes = sector_at(place);
    }
    for (const char* name : s.files) {
        o.files[name] = fake::file_bytes(name);
        o.present[name] = fake::file_present(name);
        for (const char* leaf : {"ZELKNEW.$$$", "ZELKOLD.$$$"}) {
            const std::string temporary = beside(name, leaf);
            if (fake::file_present(temporary)) {
                o.temporaries[temporary] = fake::file_bytes(temporary);
            }
        }
    }
    return o;
}

// The checks every faulted run must pass. `transient`: the fault hit one call only, which the
// program may pass over.
void check(const Scenario& s, const Outcome& o, const Outcome& baseline, bool same_work_expected) {
    ASSERT_FALSE(o.thrown) << o.what;
    ASSERT_NE(o.status, fake::kReturnedWithoutExit);
    if (o.status != 0) {
        // It said why: the output does not end in a prompt.
        ASSERT_FALSE(o.out.empty());
        auto ends_with = [&](const std::string& end) {
            return o.out.size() >= end.size() &&
                   o.out.compare(o.out.size() - end.size(), end.size(), end) == 0;
        };
        // Two messages end otherwise: the repair file's, and the unknown drive type's.
        const bool message = ends_with("\n") || ends_with("repair file.") || ends_with("\n ");
        EXPECT_TRUE(message) << o.out;
    }
    // No sector is written after a backup that is not whole: the save file must hold the
    // first sectors of the track (all of them, or the 5 that a drive without parameters gives).
    const auto whole_backup = [&]() {
        const Bytes& saved = o.files.at(s.backup);
        const Bytes& track = baseline.files.at(s.backup);
        return !saved.empty() && saved.size() % 512 == 0 && saved.size() <= track.size() &&
               std::equal(saved.begin(), saved.end(), track.begin());
    };
    if (s.backup != nullptr && !whole_backup()) {
        for (const fake::Int13Call& c : o.calls) {
            EXPECT_FALSE(c.in.ah == 0x03 && c.out.ah == 0) << "written without a backup";
        }
    }
    // A write that failed for good is reported, and ends the run.
    if (!o.calls.empty()) {
        const fake::Int13Call& last_write = [&]() -> const fake::Int13Call& {
            for (auto c = o.calls.rbegin(); c != o.calls.rend(); ++c) {
                if (c->in.ah == 0x03) {
                    return *c;
                }
            }
            return o.calls.front();
        }();
        if (last_write.in.ah == 0x03 && last_write.out.ah != 0) {
            EXPECT_EQ(o.status, 1);
            EXPECT_NE(o.out.find("Error"), std::string::npos) << o.out;
        }
    }
    // A run that ends well after a fault it passed over did the same work.
    if (o.status == 0 && same_work_expected) {
        EXPECT_EQ(o.files, baseline.files);
        EXPECT_EQ(o.sectors, baseline.sectors);
    }
}

// Every file the command writes is the old one or the new one, never a part of either; an
// old file may be left whole under its temporary name only when the run failed while the two
// were swapped, and then nothing else is there in its place.
void check_files_old_or_new(const Scenario& s, const Outcome& o, const Outcome& before,
                            const Outcome& baseline) {
    for (const char* name : s.files) {
        SCOPED_TRACE(name);
        const bool is_old = o.present.at(name) == before.present.at(name) &&
                            o.files.at(name) == before.files.at(name);
        const bool is_new = o.present.at(name) && o.files.at(name) == baseline.files.at(name);
        const std::string aside = beside(name, "ZELKOLD.$$$");
        const bool old_aside = !o.present.at(name) && before.present.at(name) &&
                               o.temporaries.count(aside) != 0 &&
                               o.temporaries.at(aside) == before.files.at(name);
        EXPECT_TRUE(is_old || is_new || (old_aside && o.status != 0))
            << "a file that is neither the old one nor the new one";
    }
    if (!o.temporaries.empty()) {
        // Only a swap that failed half way leaves its files; never after a success.
        EXPECT_NE(o.status, 0) << o.temporaries.begin()->first << " left behind";
    }
}

// The sectors a command writes are all as they were, or all as the run without a fault left
// them.
void check_sectors_whole(const Outcome& o, const Outcome& before, const Outcome& baseline) {
    bool all_old = true;
    bool all_new = true;
    for (const auto& [place, bytes] : baseline.sectors) {
        all_old = all_old && o.sectors.at(place) == before.sectors.at(place);
        all_new = all_new && o.sectors.at(place) == bytes;
    }
    EXPECT_TRUE(all_old || all_new) << "a restore that is not whole";
}

uint8_t bios_failure(uint8_t function) {
    switch (function) {
        case 0x02:
            return 0x10;  // read error
        case 0x03:
            return 0x03;  // write protected
        case 0x00:
            return 0x80;  // time-out
        default:
            return 0x01;  // function 08h or 15h not offered
    }
}

class FaultSweepTest : public fake::FakePcTest, public testing::WithParamInterface<size_t> {};

TEST_P(FaultSweepTest, EveryCallFailingInTurn) {
    const Scenario s = scenarios()[GetParam()];
    SCOPED_TRACE(s.name);
    const Outcome baseline = run(s, [] {}, {});
    ASSERT_FALSE(baseline.thrown) << baseline.what;
    ASSERT_EQ(baseline.status, s.backup != nullptr && s.words[1] != "A:" ? 1 : 0) << baseline.out;
    if (std::string(s.name).find("newer partition table") != std::string::npos) {
        EXPECT_NE(baseline.out.find("Do you want to replace it? Yes\n"), std::string::npos)
            << baseline.out;
    }
    std::vector<std::string> places;
    for (const auto& [place, bytes] : baseline.sectors) {
        places.push_back(place);
    }
    fake::reset();
    const int dos_calls = [&] {
        run(
            s, [] {}, places);
        return fake::dos_calls();
    }();
    ASSERT_FALSE(baseline.calls.empty());
    if (s.words[0] != "FIND") {  // the raw search reads no file
        ASSERT_GT(dos_calls, 0);
    }
    const Outcome before = before_run(s, places);
    fake::reset();
    const int interruptible = [&] {
        run(
            s, [] {}, places);
        return fake::interruptible_calls();
    }();
    for (const char* name : s.files) {
        ASSERT_TRUE(baseline.present.at(name)) << name;
    }
    ASSERT_TRUE(baseline.temporaries.empty());

    for (size_t i = 0; i < baseline.calls.size(); ++i) {
        const uint8_t function = baseline.calls[i].in.ah;
        int earlier = 0;
        for (size_t j = 0; j < i; ++j) {
            earlier += baseline.calls[j].in.ah == function ? 1 : 0;
        }
        for (bool persistent : {false, true}) {
            SCOPED_TRACE("INT 13h call " + std::to_string(i) + " (function " +
                         std::to_string(function) + ")" + (persistent ? " from then on" : ""));
            const Outcome o = run(
                s,
                [&] {
                    pc::faults::fault f = pc::faults::on_int13(function).skip(earlier);
                    if (persistent) {
                        f.always();
                    }
                    pc::faults::arm(f.status(bios_failure(function)));
                },
                places);
            // A failed 08h or 15h is an answer the program takes as a fact about the drive
            // (5 sectors per track, a lower density): its work may then differ.
            const bool transfer = function == 0x02 || function == 0x03 || function == 0x00;
            check(s, o, baseline, !persistent && transfer);
        }
    }
    const int errors[] = {ENOSPC, EACCES, EIO};
    for (int n = 1; n <= dos_calls; ++n) {
        for (bool persistent : {false, true}) {
            const int error = errors[n % 3];
            SCOPED_TRACE("DOS call " + std::to_string(n) + " failing with " +
                         std::to_string(error) + (persistent ? " from then on" : ""));
            const Outcome o = run(
                s,
                [&] {
                    pc::faults::fault f = pc::faults::on_dos_file().nth(n).fails_with(error);
                    if (persistent) {
                        f.always();
                    }
                    pc::faults::arm(f);
                },
                places);
            check(s, o, baseline, true);
            check_files_old_or_new(s, o, before, baseline);
            check_sectors_whole(o, before, baseline);
        }
    }
    for (int n = 1; n <= interruptible; ++n) {
        SCOPED_TRACE("stop requested at call " + std::to_string(n));
        const Outcome o = run(
            s, [&] { fake::interrupt_at_call(n); }, places);
        ASSERT_FALSE(o.thrown) << o.what;
        EXPECT_EQ(o.status, fake::kInterrupted);
        EXPECT_EQ(fake::write_sequence_depth(), 0);
        check_files_old_or_new(s, o, before, baseline);
        EXPECT_TRUE(o.temporaries.empty()) << "a write sequence cut short";
        check_sectors_whole(o, before, baseline);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultSweepTest, testing::Range<size_t>(0, scenarios().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name = scenarios()[info.param].name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
