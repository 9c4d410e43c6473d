// What every PC answers alike through pc/pc.h, as a PC BIOS and DOS answer it: written once,
// built against each PC (the fake PC of the unit tests and the hosted PC).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "pc/seam_faults.h"
#include "pc/seam_faults_check.h"
#include "tests/pc/int13_request.h"
#include "tests/pc/pc_under_test.h"

namespace {

using pc_tests::request;

class PcContract : public testing::Test {
protected:
    // On either PC, a fault the test armed that never struck fails it.
    void SetUp() override { pc::faults::forget_missed(); }
    void TearDown() override {
        pc::faults::fail_for_faults_that_never_struck();
        pc_contract::end();
    }

    // A machine with hard disk 80h of 20/16/63 (81h write-protected, 10/4/17), floppy unit 0
    // (1.44M with a disk), unit 1 (720K, write-protected disk) and an empty 1.2M unit 2, and
    // drive C:.
    void start_machine() {
        pc_contract::begin();
        pc_contract::add_hard_disk(20, 16, 63, false);
        pc_contract::add_hard_disk(10, 4, 17, true);
        pc_contract::add_floppy(0, pc::FloppyFormat::f1440k, true, false);
        pc_contract::add_floppy(1, pc::FloppyFormat::f720k, true, true);
        pc_contract::add_floppy(2, pc::FloppyFormat::f1200k, false, false);
        pc_contract::add_dos_drive_c();
        pc_contract::start();
    }

    pc::Int13Regs transfer(pc::Int13Regs r, std::vector<uint8_t>& buffer) {
        pc::int13(r, buffer.data(), buffer.size());
        return r;
    }

    std::string read_all(const char* name) {
        const int h = pc::dos_open(name, pc::OpenMode::read_only);
        if (h < 0) {
            return "error " + std::to_string(pc::last_error());
        }
        std::string text;
        char buffer[64];
        int32_t n;
        while ((n = pc::dos_read(h, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<size_t>(n));
        }
        pc::dos_close(h);
        return text;
    }

    int write_file(const char* name, pc::OpenMode mode, const std::string& text) {
        const int h = pc::dos_open(name, mode);
        if (h < 0) {
            return -pc::last_error();
        }
        const int32_t n = pc::dos_write(h, text.data(), static_cast<uint32_t>(text.size()));
        pc::dos_close(h);
        return n;
    }
};

// ---- INT 13h -------------------------------------------------------------------------------

TEST_F(PcContract, DriveTypesAreThoseOfTheDrives) {
    start_machine();
    struct Case {
        uint8_t drive;
        uint8_t type;  // AH of 15h: 0 none, 2 floppy with change line, 3 fixed disk
    };
    for (const Case& c : {Case{0x00, 2}, Case{0x01, 2}, Case{0x02, 2}, Case{0x03, 0}, Case{0x80, 3},
                          Case{0x81, 3}, Case{0x82, 0}}) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.drive});
        pc::Int13Regs r = request(0x15, c.drive);
        pc::int13(r, nullptr, 0);
        EXPECT_EQ(r.ah, c.type);
        EXPECT_FALSE(r.carry);
    }
    pc::Int13Regs r = request(0x15, 0x80);
    pc::int13(r, nullptr, 0);
    const uint32_t count = uint32_t{r.ch} << 24 | uint32_t{r.cl} << 16 | uint32_t{r.dh} << 8 | r.dl;
    EXPECT_EQ(count, 20u * 16 * 63);
}

TEST_F(PcContract, DriveParametersGiveTheGeometryAndTheNumberOfDrives) {
    start_machine();
    pc::Int13Regs hd = request(0x08, 0x80);
    pc::int13(hd, nullptr, 0);
    EXPECT_EQ(hd.ah, 0);
    EXPECT_FALSE(hd.carry);
    EXPECT_EQ(hd.ch, 19);
    EXPECT_EQ(hd.cl, 63);
    EXPECT_EQ(hd.dh, 15);
    EXPECT_EQ(hd.dl, 2);  // two hard disks

    pc::Int13Regs fd = request(0x08, 0x00);
    pc::int13(fd, nullptr, 0);
    EXPECT_EQ(fd.ah, 0);
    EXPECT_FALSE(fd.carry);
    EXPECT_EQ(fd.bl, 4);  // 1.44M
    EXPECT_EQ(fd.ch, 79);
    EXPECT_EQ(fd.cl, 18);
    EXPECT_EQ(fd.dh, 1);
    EXPECT_EQ(fd.dl, 3);  // three floppy drives

    pc::Int13Regs none = request(0x08, 0x82);
    pc::int13(none, nullptr, 0);
    EXPECT_TRUE(none.carry);
    EXPECT_NE(none.ah, 0);
}

TEST_F(PcContract, SectorsWrittenAreReadBack) {
    start_machine();
    std::vector<uint8_t> data(2 * 512);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    for (uint8_t drive : {0x80, 0x00}) {
        SCOPED_TRACE(int{drive});
        std::vector<uint8_t> out = data;
        const pc::Int13Regs w = transfer(request(0x03, drive, 1, 1, 17, 2), out);
        EXPECT_EQ(w.ah, 0);
        EXPECT_FALSE(w.carry);
        EXPECT_EQ(w.al, 2);
        std::vector<uint8_t> in(2 * 512);
        const pc::Int13Regs r = transfer(request(0x02, drive, 1, 1, 17, 2), in);
        EXPECT_EQ(r.ah, 0);
        EXPECT_FALSE(r.carry);
        EXPECT_EQ(r.al, 2);
        EXPECT_EQ(in, data);
    }
}

TEST_F(PcContract, RequestsOutsideTheGeometryFindNoSector) {
    start_machine();
    struct Case {
        uint8_t drive;
        uint16_t cylinder;
        uint8_t head;
        uint8_t sector;
    };
    for (const Case& c :
         {Case{0x80, 20, 0, 1}, Case{0x80, 0, 16, 1}, Case{0x80, 0, 0, 64}, Case{0x80, 0, 0, 0},
          Case{0x00, 80, 0, 1}, Case{0x00, 0, 2, 1}, Case{0x00, 0, 0, 19}}) {
        SCOPED_TRACE(testing::Message() << int{c.drive} << " " << c.cylinder << "/" << int{c.head}
                                        << "/" << int{c.sector});
        std::vector<uint8_t> buffer(512);
        const pc::Int13Regs r =
            transfer(request(0x02, c.drive, c.cylinder, c.head, c.sector), buffer);
        EXPECT_EQ(r.ah, 0x04);
        EXPECT_TRUE(r.carry);
    }
}

TEST_F(PcContract, WriteProtectedDisksRefuseWritesAndEmptyDrivesTimeOut) {
    start_machine();
    std::vector<uint8_t> buffer(512, 0xAB);
    for (uint8_t drive : {0x81, 0x01}) {
        SCOPED_TRACE(int{drive});
        const pc::Int13Regs w = transfer(request(0x03, drive), buffer);
        EXPECT_EQ(w.ah, 0x03);
        EXPECT_TRUE(w.carry);
        std::vector<uint8_t> in(512, 0xFF);
        const pc::Int13Regs r = transfer(request(0x02, drive), in);
        EXPECT_EQ(r.ah, 0);
        EXPECT_EQ(in, std::vector<uint8_t>(512, 0));  // the disk is as it was
    }
    const pc::Int13Regs empty = transfer(request(0x02, 0x02), buffer);
    EXPECT_EQ(empty.ah, 0x80);
    EXPECT_TRUE(empty.carry);
}

TEST_F(PcContract, ABufferTooSmallIsRefusedAndResetSucceeds) {
    start_machine();
    std::vector<uint8_t> buffer(512, 0x5A);
    const pc::Int13Regs r = transfer(request(0x02, 0x80, 0, 0, 1, 2), buffer);
    EXPECT_EQ(r.ah, 0x09);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(buffer, std::vector<uint8_t>(512, 0x5A));
    for (uint8_t drive : {0x80, 0x00}) {
        pc::Int13Regs reset = request(0x00, drive);
        pc::int13(reset, nullptr, 0);
        EXPECT_EQ(reset.ah, 0);
        EXPECT_FALSE(reset.carry);
    }
}

TEST_F(PcContract, AReadViewIsNullOrTheBytesThatInt13Reads) {
    start_machine();
    // Numbered sectors on the first cylinders of 80h and on floppy 0, so that a view of the
    // wrong sectors shows.
    for (uint8_t drive : {0x80, 0x00}) {
        const uint8_t sectors = drive == 0x80 ? 63 : 18;
        for (uint16_t cylinder = 0; cylinder < 2; ++cylinder) {
            for (uint8_t head = 0; head < 2; ++head) {
                std::vector<uint8_t> track(size_t{sectors} * 512);
                for (size_t i = 0; i < track.size(); ++i) {
                    track[i] = static_cast<uint8_t>(i / 512 + i * 3 + cylinder * 5 + head * 11);
                }
                ASSERT_EQ(transfer(request(0x03, drive, cylinder, head, 1, sectors), track).ah, 0);
            }
        }
    }
    struct Case {
        const char* what;
        pc::Int13Regs regs;
    };
    const Case cases[] = {
        {"a whole track", request(0x02, 0x80, 1, 1, 1, 63)},
        {"a few sectors inside a track", request(0x02, 0x80, 0, 1, 5, 3)},
        {"a floppy's track", request(0x02, 0x00, 1, 0, 1, 18)},
        {"past the track's end", request(0x02, 0x80, 0, 0, 60, 8)},
        {"a cylinder outside", request(0x02, 0x80, 20, 0, 1, 1)},
        {"a head outside", request(0x02, 0x80, 0, 16, 1, 1)},
        {"sector 0", request(0x02, 0x80, 0, 0, 0, 1)},
        {"no sectors", request(0x02, 0x80, 0, 0, 1, 0)},
        {"a write", request(0x03, 0x80, 0, 0, 1, 1)},
        {"a drive that is not there", request(0x02, 0x82, 0, 0, 1, 1)},
        {"an empty floppy drive", request(0x02, 0x02, 0, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint8_t* view = pc::int13_read_view(c.regs);
        std::vector<uint8_t> viewed;
        if (view != nullptr) {
            viewed.assign(view, view + size_t{c.regs.al} * 512);
            EXPECT_TRUE(pc::int13_view_intact()) << "a disk that does not fail";
        }
        pc::Int13Regs read = c.regs;
        read.ah = 0x02;
        std::vector<uint8_t> buffer(size_t{read.al} * 512 + 512);
        pc::int13(read, buffer.data(), buffer.size());
        if (c.regs.ah != 0x02 || read.ah != 0 || read.al != c.regs.al) {
            EXPECT_EQ(view, nullptr) << "a view of a read that int13 does not serve whole";
        } else if (view != nullptr) {
            buffer.resize(viewed.size());
            EXPECT_EQ(viewed, buffer);
        }
    }
}

TEST_F(PcContract, AReadViewAfterAWriteShowsTheWrite) {
    start_machine();
    std::vector<uint8_t> track(63 * 512);
    ASSERT_EQ(transfer(request(0x02, 0x80, 0, 0, 1, 63), track).ah, 0);
    pc::int13_read_view(request(0x02, 0x80, 0, 0, 1, 63));
    std::vector<uint8_t> sector(512, 0xC3);
    ASSERT_EQ(transfer(request(0x03, 0x80, 0, 0, 7, 1), sector).ah, 0);
    const uint8_t* view = pc::int13_read_view(request(0x02, 0x80, 0, 0, 1, 63));
    if (view != nullptr) {
        EXPECT_EQ(std::vector<uint8_t>(view + 6 * 512, view + 7 * 512), sector);
        EXPECT_EQ(std::vector<uint8_t>(view, view + 512), std::vector<uint8_t>(512, 0));
    }
}

// A read that an armed fault names is never served from memory: int13 makes it, and the fault
// strikes there, as on a PC that has no read view.
TEST_F(PcContract, AReadThatAFaultNamesGetsNoViewAndFails) {
    start_machine();
    std::vector<uint8_t> track(63 * 512);
    ASSERT_EQ(transfer(request(0x02, 0x80, 0, 0, 1, 63), track).ah, 0);
    pc::faults::arm(pc::faults::on_int13(0x02).drive(0x80).at(0, 0, 1).status(0x10));
    EXPECT_EQ(pc::int13_read_view(request(0x02, 0x80, 0, 0, 1, 63)), nullptr);
    const pc::Int13Regs failed = transfer(request(0x02, 0x80, 0, 0, 1, 63), track);
    EXPECT_EQ(failed.ah, 0x10);
    EXPECT_TRUE(failed.carry);
    EXPECT_EQ(transfer(request(0x02, 0x80, 0, 0, 1, 63), track).ah, 0);
}

// ---- DOS files -----------------------------------------------------------------------------

TEST_F(PcContract, CreateWriteSeekAndReadBack) {
    start_machine();
    const int h = pc::dos_open("C:\\NEW.TXT", pc::OpenMode::create_write);
    ASSERT_GE(h, 0);
    EXPECT_EQ(pc::dos_write(h, "hello", 5), 5);
    EXPECT_EQ(pc::dos_seek(h, 0, 2), 5);  // the length
    EXPECT_EQ(pc::dos_seek(h, 1, 0), 1);
    EXPECT_EQ(pc::dos_write(h, "E", 1), 1);
    EXPECT_EQ(pc::dos_seek(h, 0, 1), 2);
    EXPECT_EQ(pc::dos_close(h), 0);
    EXPECT_EQ(pc_contract::file_text("C:\\NEW.TXT"), "hEllo");
    EXPECT_EQ(read_all("c:\\new.txt"), "hEllo");

    const int r = pc::dos_open("C:\\NEW.TXT", pc::OpenMode::read_only);
    ASSERT_GE(r, 0);
    char buffer[8] = {};
    EXPECT_EQ(pc::dos_seek(r, 3, 0), 3);
    EXPECT_EQ(pc::dos_read(r, buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(buffer, 2), "lo");
    EXPECT_EQ(pc::dos_read(r, buffer, sizeof buffer), 0);  // at the end
    EXPECT_EQ(pc::dos_write(r, "x", 1), -1);               // opened for reading only
    EXPECT_EQ(pc::last_error(), EBADF);  // as a DOS compiler's run-time answers it
    EXPECT_EQ(pc::dos_close(r), 0);
    EXPECT_EQ(pc::dos_close(r), -1);  // no longer open
    EXPECT_EQ(pc_contract::file_text("C:\\NEW.TXT"), "hEllo");
}

TEST_F(PcContract, OpenModesOnExistingAndMissingFiles) {
    start_machine();
    pc_contract::put_file("C:\\OLD.TXT", "old text", 0);
    EXPECT_EQ(write_file("C:\\OLD.TXT", pc::OpenMode::append, "!"), 1);
    EXPECT_EQ(pc_contract::file_text("C:\\OLD.TXT"), "old text!");
    EXPECT_EQ(write_file("C:\\OLD.TXT", pc::OpenMode::read_write, "N"), 1);
    EXPECT_EQ(pc_contract::file_text("C:\\OLD.TXT"), "Nld text!");
    EXPECT_EQ(write_file("C:\\OLD.TXT", pc::OpenMode::create_write, "new"), 3);
    EXPECT_EQ(pc_contract::file_text("C:\\OLD.TXT"), "new");

    for (pc::OpenMode mode :
         {pc::OpenMode::read_only, pc::OpenMode::read_write, pc::OpenMode::append}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_EQ(pc::dos_open("C:\\MISSING.TXT", mode), -1);
        EXPECT_EQ(pc::last_error(), ENOENT);
    }
    EXPECT_EQ(pc_contract::file_text("C:\\MISSING.TXT"), "missing");
    EXPECT_EQ(pc::dos_open("C:\\NOSUCH\\NEW.TXT", pc::OpenMode::create_write), -1);
    EXPECT_EQ(pc::last_error(), ENOENT);
    EXPECT_EQ(pc::dos_open("Q:\\NEW.TXT", pc::OpenMode::create_write), -1);
    EXPECT_EQ(pc::last_error(), ENOENT);
}

TEST_F(PcContract, AReadOnlyFileIsReadButNeverWritten) {
    start_machine();
    pc_contract::put_file("C:\\LOCKED.TXT", "kept", pc::kAttrReadOnly);
    EXPECT_EQ(read_all("C:\\LOCKED.TXT"), "kept");
    for (pc::OpenMode mode :
         {pc::OpenMode::read_write, pc::OpenMode::create_write, pc::OpenMode::append}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_EQ(pc::dos_open("C:\\LOCKED.TXT", mode), -1);
        EXPECT_EQ(pc::last_error(), EACCES);
    }
    EXPECT_EQ(pc_contract::file_text("C:\\LOCKED.TXT"), "kept");
}

// A fault names the DOS file calls and the one it strikes; the others are served as ever, and
// a struck close still frees its handle.
TEST_F(PcContract, AFaultStrikesTheDosCallItNamesAtItsTime) {
    start_machine();
    pc_contract::put_file("C:\\F.TXT", "abc", 0);
    pc::faults::arm(pc::faults::on_dos_file().nth(2).fails_with(EIO));
    const int h = pc::dos_open("C:\\F.TXT", pc::OpenMode::read_only);
    ASSERT_GE(h, 0);
    char bytes[3];
    EXPECT_EQ(pc::dos_read(h, bytes, 3), -1);
    EXPECT_EQ(pc::last_error(), EIO);
    EXPECT_EQ(pc::dos_read(h, bytes, 3), 3);
    EXPECT_EQ(pc::faults::take_missed(), std::vector<std::string>());

    pc::faults::arm(pc::faults::on_dos_file().nth(1).fails_with(EACCES).always());
    EXPECT_EQ(pc::dos_close(h), -1);
    EXPECT_EQ(pc::last_error(), EACCES);
    EXPECT_EQ(pc::dos_open("C:\\F.TXT", pc::OpenMode::read_only), -1);
    EXPECT_EQ(pc::last_error(), EACCES);
    pc::faults::disarm_all();
    EXPECT_EQ(pc::faults::take_missed(), std::vector<std::string>());
    EXPECT_EQ(read_all("C:\\F.TXT"), "abc");
    EXPECT_EQ(pc::dos_close(h), -1);  // freed by the struck close
    EXPECT_EQ(pc::last_error(), EBADF);
}

TEST_F(PcContract, AttributesAreSetAndReadBack) {
    start_machine();
    pc_contract::put_file("C:\\SYS.DAT", "x", 0);
    const uint8_t all = pc::kAttrReadOnly | pc::kAttrHidden | pc::kAttrSystem;
    EXPECT_EQ(pc::dos_set_attributes("C:\\SYS.DAT", all), 0);
    EXPECT_EQ(pc::dos_get_attributes("C:\\SYS.DAT"), all);
    EXPECT_EQ(pc::dos_open("C:\\SYS.DAT", pc::OpenMode::read_write), -1);
    EXPECT_EQ(pc::dos_set_attributes("c:\\sys.dat", pc::kAttrArchive), 0);
    EXPECT_EQ(pc::dos_get_attributes("C:\\SYS.DAT"), pc::kAttrArchive);
    EXPECT_EQ(write_file("C:\\SYS.DAT", pc::OpenMode::append, "y"), 1);

    EXPECT_EQ(pc::dos_get_attributes("C:\\MISSING.DAT"), -1);
    EXPECT_EQ(pc::last_error(), ENOENT);
    EXPECT_EQ(pc::dos_set_attributes("C:\\MISSING.DAT", 0), -1);
    EXPECT_EQ(pc::last_error(), ENOENT);
}

TEST_F(PcContract, ARenameMovesAFileWithinItsFolderWithItsAttributes) {
    start_machine();
    pc_contract::add_directory("C:\\SUB");
    pc_contract::put_file("C:\\SUB\\OLD.DAT", "contents", pc::kAttrHidden | pc::kAttrSystem);
    EXPECT_EQ(pc::dos_rename("C:\\SUB\\OLD.DAT", "c:\\sub\\new.dat"), 0);
    EXPECT_EQ(pc_contract::file_text("C:\\SUB\\OLD.DAT"), "missing");
    EXPECT_EQ(read_all("C:\\SUB\\NEW.DAT"), "contents");
    EXPECT_EQ(pc::dos_get_attributes("C:\\SUB\\NEW.DAT"), pc::kAttrHidden | pc::kAttrSystem);
    // A read-only file is moved as well.
    pc_contract::put_file("C:\\KEPT.DAT", "kept", pc::kAttrReadOnly);
    EXPECT_EQ(pc::dos_rename("C:\\KEPT.DAT", "C:\\MOVED.DAT"), 0);
    EXPECT_EQ(read_all("C:\\MOVED.DAT"), "kept");
    EXPECT_EQ(pc::dos_get_attributes("C:\\MOVED.DAT") & pc::kAttrReadOnly, pc::kAttrReadOnly);
}

TEST_F(PcContract, ARenameThatCannotBeMadeChangesNothing) {
    start_machine();
    pc_contract::add_directory("C:\\SUB");
    pc_contract::put_file("C:\\A.DAT", "a", 0);
    pc_contract::put_file("C:\\B.DAT", "b", 0);
    struct Case {
        const char* from;
        const char* to;
    };
    for (const Case& c : {Case{"C:\\MISSING.DAT", "C:\\NEW.DAT"},  // nothing to move
                          Case{"C:\\A.DAT", "C:\\B.DAT"},          // the new name exists
                          Case{"C:\\A.DAT", "C:\\SUB"},            // a folder of that name
                          Case{"C:\\A.DAT", "C:\\SUB\\A.DAT"},     // another folder
                          Case{"C:\\SUB", "C:\\OTHER"}}) {         // a folder is no file
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(pc::dos_rename(c.from, c.to), -1);
        EXPECT_EQ(pc_contract::file_text("C:\\A.DAT"), "a");
        EXPECT_EQ(pc_contract::file_text("C:\\B.DAT"), "b");
        EXPECT_EQ(pc_contract::file_text("C:\\NEW.DAT"), "missing");
        EXPECT_EQ(pc_contract::file_text("C:\\SUB\\A.DAT"), "missing");
    }
}

TEST_F(PcContract, DeleteRemovesAFileButNeverAReadOnlyOneOrAFolder) {
    start_machine();
    pc_contract::add_directory("C:\\SUB");
    pc_contract::put_file("C:\\GONE.DAT", "x", pc::kAttrHidden);
    pc_contract::put_file("C:\\LOCKED.DAT", "kept", pc::kAttrReadOnly);
    EXPECT_EQ(pc::dos_delete("c:\\gone.dat"), 0);
    EXPECT_EQ(pc_contract::file_text("C:\\GONE.DAT"), "missing");
    EXPECT_EQ(pc::dos_delete("C:\\GONE.DAT"), -1);
    EXPECT_EQ(pc::last_error(), ENOENT);
    EXPECT_EQ(pc::dos_delete("C:\\LOCKED.DAT"), -1);
    EXPECT_EQ(pc::last_error(), EACCES);
    EXPECT_EQ(pc_contract::file_text("C:\\LOCKED.DAT"), "kept");
    EXPECT_EQ(pc::dos_delete("C:\\SUB"), -1);
    EXPECT_EQ(pc::last_error(), EACCES);
    pc_contract::put_file("C:\\SUB\\IN.DAT", "in", 0);
    EXPECT_EQ(pc_contract::file_text("C:\\SUB\\IN.DAT"), "in");  // the folder is still there
}

// Write sequences nest, and closing them ends nothing when nothing asked the program to stop.
TEST_F(PcContract, WriteSequencesNestAndEndNothingByThemselves) {
    start_machine();
    std::string output;
    const int status = pc_contract::run_to_exit(
        [] {
            pc::begin_write_sequence();
            pc::begin_write_sequence();
            pc::end_write_sequence();
            pc::console_write("inner\n", 6);
            pc::end_write_sequence();
            pc::console_write("outer\n", 6);
            pc::exit_program(7);
        },
        output);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(output, "inner\nouter\n");
}

TEST_F(PcContract, NamesWithoutADriveAreOnTheCurrentDrive) {
    start_machine();
    pc_contract::add_directory("C:\\SUB");
    pc_contract::put_file("C:\\SUB\\IN.TXT", "in", 0);
    EXPECT_EQ(pc::dos_current_drive(), 2);
    EXPECT_EQ(pc::dos_boot_drive(), 3);
    EXPECT_EQ(write_file("PLAIN.TXT", pc::OpenMode::create_write, "p"), 1);
    EXPECT_EQ(pc_contract::file_text("C:\\PLAIN.TXT"), "p");
    EXPECT_EQ(read_all("sub\\in.txt"), "in");
    EXPECT_EQ(read_all("\\SUB/IN.TXT"), "in");
    EXPECT_EQ(read_all("C:\\SUB\\..\\PLAIN.TXT"), "p");
    EXPECT_EQ(read_all("C:\\NOSUCH\\..\\PLAIN.TXT"), "p");  // DOS reads ".." by the text
    EXPECT_EQ(read_all("C:\\..\\PLAIN.TXT"), "error " + std::to_string(ENOENT));
    for (pc::OpenMode mode : {pc::OpenMode::read_only, pc::OpenMode::create_write}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_EQ(pc::dos_open("C:\\SUB", mode), -1);  // a folder is no file
        EXPECT_EQ(pc::last_error(), EACCES);
    }
}

TEST_F(PcContract, HandlesThatAreNotOpenAreRefused) {
    start_machine();
    char byte = 0;
    EXPECT_EQ(pc::dos_read(77, &byte, 1), -1);
    EXPECT_EQ(pc::last_error(), EBADF);
    EXPECT_EQ(pc::dos_write(77, &byte, 1), -1);
    EXPECT_EQ(pc::dos_seek(77, 0, 0), -1);
    EXPECT_EQ(pc::dos_close(77), -1);
    EXPECT_EQ(pc::dos_close(-1), -1);
}

TEST_F(PcContract, DrivesAreSelectedOnlyWhenTheyExist) {
    start_machine();
    EXPECT_EQ(pc::dos_version(), 0x0616);
    pc::dos_select_drive(16);  // Q: is no drive
    EXPECT_EQ(pc::dos_current_drive(), 2);
    EXPECT_EQ(pc::dos_sectors_per_cluster(17), 0xFFFF);
    EXPECT_NE(pc::dos_sectors_per_cluster(3), 0xFFFF);
    EXPECT_EQ(pc::dos_sectors_per_cluster(0), pc::dos_sectors_per_cluster(3));
}

// ---- console, memory, exit -----------------------------------------------------------------

TEST_F(PcContract, WordsAndKeysComeFromOneInput) {
    start_machine();
    pc_contract::set_input(" \t\n A:\\TRACK.SAV\nYnext  word\n");
    char word[8];
    EXPECT_EQ(pc::console_read_word(word, sizeof word), 12);  // cut to 7 bytes
    EXPECT_STREQ(word, "A:\\TRAC");
    EXPECT_EQ(pc::console_read_key(), 'Y');  // the line end after the word was consumed
    EXPECT_EQ(pc::console_read_word(word, sizeof word), 4);
    EXPECT_STREQ(word, "next");
    EXPECT_EQ(pc::console_read_key(), ' ');
    EXPECT_EQ(pc::console_read_word(word, sizeof word), 4);
    EXPECT_EQ(pc::console_read_word(word, sizeof word), -1);
    EXPECT_EQ(pc::console_read_key(), -1);
}

// Enter on a DOS keyboard is a CR alone: it ends a word at once. A file or pipe may have an
// LF behind the CR; that LF is dropped by the next read, whether of a word or of a key, and
// only that one LF.
TEST_F(PcContract, ACrEndsAWordAndAnLfBehindItIsDropped) {
    struct Case {
        const char* input;
        int key;             // the key read after the first word
        const char* second;  // the word read after that
    };
    const Case cases[] = {
        {"NAME\rYNEXT\r", 'Y', "NEXT"},     {"NAME\r\nYNEXT\r\n", 'Y', "NEXT"},
        {"NAME\r\n\nYNEXT", '\n', "YNEXT"}, {"NAME\nYNEXT", 'Y', "NEXT"},
        {"NAME\r\r\nYNEXT", '\r', "YNEXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        start_machine();
        pc_contract::set_input(c.input);
        char word[16];
        EXPECT_EQ(pc::console_read_word(word, sizeof word), 4);
        EXPECT_STREQ(word, "NAME");
        EXPECT_EQ(pc::console_read_key(), c.key);
        pc::console_read_word(word, sizeof word);
        EXPECT_STREQ(word, c.second);
    }
    // Two words on two lines, each ended by CR LF: the LF is a blank before the next word.
    start_machine();
    pc_contract::set_input("ONE\r\nTWO\r\nY");
    char word[16];
    pc::console_read_word(word, sizeof word);
    pc::console_read_word(word, sizeof word);
    EXPECT_STREQ(word, "TWO");
    EXPECT_EQ(pc::console_read_key(), 'Y');
}

// A failing medium beneath the BIOS: the transfer that reaches the sector a fault names moves
// the sectors before it and is answered 10h (read) or CCh (write), with those sectors in AL;
// the transfers it does not name are served as ever.
TEST_F(PcContract, AMediumFaultStopsTheTransferAtItsSector) {
    start_machine();
    std::vector<uint8_t> written(4 * 512);
    for (size_t i = 0; i < written.size(); ++i) {
        written[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    pc::faults::arm(pc::faults::on_medium(0x03).drive(0x80).at(1, 2, 5).fails_with(EIO));
    pc::Int13Regs r = transfer(request(0x03, 0x80, 1, 2, 3, 4), written);
    EXPECT_EQ(r.ah, 0xCC);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.al, 2);

    pc::faults::arm(pc::faults::on_medium(0x02).drive(0x80).at(1, 2, 4).fails_with(EIO));
    std::vector<uint8_t> got(4 * 512, 0xEE);
    r = transfer(request(0x02, 0x80, 1, 2, 3, 4), got);
    EXPECT_EQ(r.ah, 0x10);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.al, 1);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 512),
              std::vector<uint8_t>(written.begin(), written.begin() + 512));
    // Each struck once: the same read is whole, and shows that the write stopped at sector 5.
    r = transfer(request(0x02, 0x80, 1, 2, 3, 4), got);
    EXPECT_EQ(r.ah, 0);
    EXPECT_EQ(r.al, 4);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 1024),
              std::vector<uint8_t>(written.begin(), written.begin() + 1024));
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 1024, got.end()), std::vector<uint8_t>(1024, 0));

    // Without a sector, a fault fails each transfer it names at its first sector; a fault of
    // drive 81h leaves 80h's reads alone.
    pc::faults::arm(pc::faults::on_medium(0x02).drive(0x81).always().fails_with(EIO));
    r = transfer(request(0x02, 0x80, 0, 0, 1, 2), got);
    EXPECT_EQ(r.ah, 0);
    EXPECT_EQ(r.al, 2);
    r = transfer(request(0x02, 0x81, 0, 0, 1, 2), got);
    EXPECT_EQ(r.ah, 0x10);
    EXPECT_EQ(r.al, 0);
}

// A failing free-space query answers as for a drive that is not valid; it strikes the drive
// number it names, as the call gives it.
TEST_F(PcContract, AFaultFailsTheFreeSpaceQueryOfItsDrive) {
    start_machine();
    pc::faults::arm(pc::faults::on_dos_free_space().drive(3));
    EXPECT_EQ(pc::dos_sectors_per_cluster(0), 4);  // C: as the current drive: not named
    EXPECT_EQ(pc::dos_sectors_per_cluster(3), 0xFFFF);
    EXPECT_EQ(pc::dos_sectors_per_cluster(3), 4);
}

// A refusal of memory is a fault that names the obtain it strikes.
TEST_F(PcContract, AFaultRefusesTheObtainItNames) {
    start_machine();
    pc::faults::arm(pc::faults::on_memory_obtain().nth(2));
    void* first = pc::memory_obtain(512);
    void* second = pc::memory_obtain(512);
    void* third = pc::memory_obtain(512);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    pc::memory_release(first);
    pc::memory_release(third);
    EXPECT_EQ(pc::faults::take_missed(), std::vector<std::string>());
}

TEST_F(PcContract, MemoryIsObtainedWritableAndReleased) {
    start_machine();
    void* block = pc::memory_obtain(65536);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xA5, 65536);
    pc::memory_release(block);
    pc::memory_release(nullptr);
}

TEST_F(PcContract, ExitEndsTheProgramWithItsStatusAfterItsOutput) {
    start_machine();
    std::string output;
    const int status = pc_contract::run_to_exit(
        [] {
            pc::console_write("last words\n", 11);
            pc::exit_program(5);
        },
        output);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(output, "last words\n");
}

}  // namespace
