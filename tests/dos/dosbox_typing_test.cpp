// ZELKARD.EXE in DOSBox answered at the keyboard, where Enter gives a CR alone: a typed name
// ends at that CR and the next key answers the next question. And the command line that DOS
// may have cut: a tail that fills what DOS passes is refused.
#include <gtest/gtest.h>

#include "tests/cli/record_files.h"
#include "tests/dos/dosbox_machine.h"

namespace {

using dosbox::Bytes;
using dosbox::Machine;
using dosbox::Outcome;

using record_files::kSector;

class DosTypingTest : public ::testing::Test {
protected:
    void SetUp() override { dosbox::make_hard_disk(scratch_.at("disk.img")); }

    Bytes base_sector(size_t number) const {
        return scratch_.read_at("disk.img", number * kSector, kSector);
    }
    static Bytes first_sector(const Machine& m) {
        const Bytes image = m.dos_image();
        return Bytes(image.begin(), image.begin() + long(kSector));
    }

    cli::ScratchFolder scratch_;
};

TEST_F(DosTypingTest, ANameEndedByEnterAloneIsTakenAtOnce) {
    // The saved first track, with other boot code in front of the disk's partition table.
    Bytes file;
    for (uint32_t s = 0; s < dosbox::kSectors; ++s) {
        const Bytes sector = base_sector(s);
        file.insert(file.end(), sector.begin(), sector.end());
    }
    for (size_t i = 0; i < 446; ++i) {
        file[i] = static_cast<uint8_t>(i * 5 + 2);
    }
    Machine m;
    m.set_hard_disk(scratch_.at("disk.img"), true);
    m.put_file("T.SAV", file);
    // Nothing is typed after Enter: a program that waited for one more key would not end.
    const Outcome dos = m.run_dos_typed("UNDO C:", "D:\\T.SAV~");
    EXPECT_EQ(dos.status, 0) << dos.out;
    EXPECT_NE(dos.out.find("Drive successfully restored!\n"), std::string::npos);
    EXPECT_TRUE(first_sector(m) == Bytes(file.begin(), file.begin() + long(kSector)));
}

TEST_F(DosTypingTest, TheKeyAfterTheNameAnswersTheReplacementQuestion) {
    // A rescue record whose master boot record differs from the disk's valid one.
    Bytes saved_mbr = base_sector(0);
    saved_mbr[0] = 0xEB;
    saved_mbr[1] = 0xFE;
    const Bytes rescue = records::rescue_record(records::rescue_entry(0x80, 0, saved_mbr), 2048);
    struct Case {
        const char* keys;
        int status;
        bool written;
        const char* last_line;
    };
    const Case cases[] = {
        {"D:\\R.DAT~n", 1, false, "Do you want to replace it? No\nNothing was written.\n"},
        {"D:\\R.DAT~Y", 0, true, "Do you want to replace it? Yes\nWriting MBR drive 80\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Machine m;
        m.set_hard_disk(scratch_.at("disk.img"), true);
        m.put_file("R.DAT", rescue);
        const Outcome dos = m.run_dos_typed("RESCUE RESTORE", c.keys);
        EXPECT_EQ(dos.status, c.status) << dos.out;
        EXPECT_TRUE(first_sector(m) == (c.written ? saved_mbr : base_sector(0)));
        const std::string last = c.last_line;
        ASSERT_GE(dos.out.size(), last.size()) << dos.out;
        EXPECT_EQ(dos.out.substr(dos.out.size() - last.size()), last);
        EXPECT_NE(dos.out.find("Partition table on the disk:\n"), std::string::npos);
        // The hosted program given the same bytes (a CR alone after the name) says the same.
        std::string typed = c.keys;
        typed[typed.find('~')] = '\r';
        EXPECT_EQ(m.run_hosted("RESCUE RESTORE", typed).out, dos.out);
    }
}

TEST_F(DosTypingTest, ACommandTailThatFillsWhatDosPassesIsRefused) {
    struct Case {
        size_t tail;  // characters DOS hands over, the blank before the first word included
        bool refused;
    };
    for (const Case& c : {Case{124, false}, Case{125, false}, Case{126, true}, Case{140, true}}) {
        SCOPED_TRACE(c.tail);
        Machine m;
        m.set_hard_disk(scratch_.at("disk.img"), true);
        // " RESCUE CREATE D:\" and a name that makes the tail c.tail characters long.
        const std::string start = "RESCUE CREATE D:\\";
        const std::string words = start + std::string(c.tail - 1 - start.size(), 'R');
        const Outcome dos = m.run_dos(words, "");
        if (c.refused) {
            EXPECT_EQ(dos.out,
                      "The command line is too long: DOS passes at most 125 characters to a "
                      "program.\n");
            EXPECT_EQ(dos.status, 1);
        } else {
            // Whole: the long name reaches the program, which cannot create such a file.
            EXPECT_NE(dos.out.find("Creating rescue file"), std::string::npos) << dos.out;
            EXPECT_NE(dos.out.find(std::string(c.tail - 1 - start.size(), 'R')), std::string::npos)
                << dos.out;
        }
        EXPECT_TRUE(m.dos_files().empty());
    }
}

}  // namespace
