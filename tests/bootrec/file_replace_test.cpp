// Files replaced whole on the fake PC: the temporary copy, its read-back, the swap and what a
// failure at each step leaves.
#include "bootrec/file_replace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "pc/fake/fake_pc_fixture.h"

namespace {

namespace fake = pc::fake;
using Bytes = std::vector<uint8_t>;
using testing::EndsWith;
using FileReplaceTest = fake::FakePcTest;

Bytes file_contents(size_t count, uint8_t seed) {
    Bytes v(count);
    for (size_t i = 0; i < count; ++i) {
        v[i] = static_cast<uint8_t>(seed + i);
    }
    return v;
}

// Writes `parts` as the whole file `name`; answers the result of the first step that failed.
int16_t replace(const char* name, const std::vector<Bytes>& parts, bool protected_file = false,
                int attributes = -1, bool unmark_old = false) {
    int16_t result = 0;
    const int status = fake::run_to_exit([&] {
        staged_file file;
        result = stage_begin(file, name, protected_file);
        for (const Bytes& part : parts) {
            if (result == 0) {
                result = stage_append(file, part.data(), static_cast<uint16_t>(part.size()));
            }
        }
        if (result == 0) {
            result = stage_commit(file, attributes, unmark_old);
        }
    });
    EXPECT_EQ(status, fake::kReturnedWithoutExit);
    EXPECT_EQ(fake::write_sequence_depth(), 0);
    EXPECT_EQ(fake::open_handles(), 0);
    return result;
}

void expect_no_temporaries(const std::string& folder) {
    EXPECT_FALSE(fake::file_present(folder + "ZELKNEW.$$$"));
    EXPECT_FALSE(fake::file_present(folder + "ZELKOLD.$$$"));
}

TEST_F(FileReplaceTest, TheNewFileTakesTheOldOnesPlaceWhole) {
    fake::add_directory("C:\\SUB");
    fake::put_file("C:\\SUB\\T.SAV", file_contents(3000, 9));
    const Bytes first = file_contents(1024, 1);
    const Bytes second = file_contents(700, 2);
    EXPECT_EQ(replace("c:\\sub\\t.sav", {first, second}), 0);
    Bytes whole = first;
    whole.insert(whole.end(), second.begin(), second.end());
    EXPECT_EQ(fake::file_bytes("C:\\SUB\\T.SAV"), whole);
    expect_no_temporaries("C:\\SUB\\");
    // A name that did not exist, on another drive and without a folder.
    EXPECT_EQ(replace("A:NEW.DAT", {first}), 0);
    EXPECT_EQ(fake::file_bytes("A:\\NEW.DAT"), first);
    expect_no_temporaries("A:\\");
}

TEST_F(FileReplaceTest, TheProgramsOwnFileIsReplacedReadOnlyAndGetsItsAttributes) {
    const Bytes old_record = Bytes{'M', 'B', 'R', 'Z', 'K'};
    fake::put_file("C:\\VELDOR.SYS", old_record, 0x27);
    const Bytes record = file_contents(2048, 4);
    EXPECT_EQ(replace("C:\\VELDOR.SYS", {record}, true, 0x27, true), 0);
    EXPECT_EQ(fake::file_bytes("C:\\VELDOR.SYS"), record);
    EXPECT_EQ(fake::file_attributes("C:\\VELDOR.SYS"), 0x27);
    expect_no_temporaries("C:\\");
}

// A write that DOS answers as done but that does not hold: the part is read back, the
// failure reported as a failed write, and the old file stays.
TEST_F(FileReplaceTest, AWriteThatDoesNotReadBackIsAFailedWrite) {
    const Bytes old_file = file_contents(100, 5);
    for (int lost : {1, 2}) {
        SCOPED_TRACE(lost);
        fake::reset();
        fake::put_file("C:\\T.SAV", old_file);
        fake::lose_dos_write(lost);
        EXPECT_EQ(replace("C:\\T.SAV", {file_contents(600, 1), file_contents(600, 2)}), 3);
        EXPECT_THAT(fake::output(), EndsWith("Error writing 'C:\\T.SAV'\n"));
        EXPECT_EQ(fake::error_output(), "Reason: what was written reads back differently\n");
        EXPECT_EQ(fake::file_bytes("C:\\T.SAV"), old_file);
        expect_no_temporaries("C:\\");
    }
}

// Every step that can fail, failing for good: the old file is under its name, or (when even
// putting it back failed) whole under the temporary name; the new copy is never half there.
TEST_F(FileReplaceTest, AFailureAtEveryStepLeavesTheOldFile) {
    const Bytes old_file = file_contents(3000, 6);
    const Bytes new_file = file_contents(2048, 7);
    fake::reset();
    fake::put_file("C:\\T.SAV", old_file);
    const int before = fake::dos_calls();
    EXPECT_EQ(replace("C:\\T.SAV", {new_file}), 0);
    const int calls = fake::dos_calls() - before;
    ASSERT_GT(calls, 8);
    for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE(n);
        fake::reset();
        fake::put_file("C:\\T.SAV", old_file);
        pc::faults::arm(pc::faults::on_dos_file().nth(n).fails_with(EIO).always());
        const int16_t result = replace("C:\\T.SAV", {new_file});
        const Bytes now = fake::file_bytes("C:\\T.SAV");
        if (result == 0) {
            EXPECT_EQ(now, new_file);
        } else if (fake::file_present("C:\\T.SAV")) {
            EXPECT_TRUE(now == old_file || now == new_file);
            EXPECT_NE(fake::output(), "");
        } else {
            EXPECT_EQ(fake::file_bytes("C:\\ZELKOLD.$$$"), old_file);
        }
        if (fake::file_present("C:\\ZELKNEW.$$$")) {
            EXPECT_NE(result, 0);
        }
    }
}

TEST_F(FileReplaceTest, NamesThatCannotBeReplacedAreRefusedBeforeAnyWrite) {
    fake::add_directory("C:\\SUB");
    fake::put_file("C:\\LOCKED.SAV", file_contents(10, 1), pc::kAttrReadOnly);
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"C:\\LOCKED.SAV", "Reason: Permission denied\n"},
        {"C:\\SUB", "Reason: Permission denied\n"},
        {"C:\\", "Reason: No such file or directory\n"},
        {"C:\\ZELKNEW.$$$", "Reason: the name is kept for the program's temporary files\n"},
        {"c:\\sub\\zelkold.$$$", "Reason: the name is kept for the program's temporary files\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::clear_output();
        const int before = fake::dos_calls();
        EXPECT_EQ(replace(c.name, {file_contents(10, 2)}), 1);
        EXPECT_EQ(fake::output(), "Error opening '" + std::string(c.name) + "'\n");
        EXPECT_EQ(fake::error_output(), c.reason);
        EXPECT_LE(fake::dos_calls() - before, 2);  // the probe of the name only
        expect_no_temporaries("C:\\");
    }
    EXPECT_EQ(fake::file_bytes("C:\\LOCKED.SAV"), file_contents(10, 1));
}

// The temporary copies left by an earlier run that was cut short are never taken for the new
// file, with an old file of the name or without one (the run ended between the renames), and
// are gone once the new file is in place.
TEST_F(FileReplaceTest, CopiesLeftByAnEarlierRunAreReplaced) {
    for (bool old_present : {true, false}) {
        SCOPED_TRACE(old_present);
        fake::reset();
        fake::put_file("C:\\ZELKNEW.$$$", file_contents(5000, 8), 0x27);
        fake::put_file("C:\\ZELKOLD.$$$", file_contents(4000, 9), pc::kAttrReadOnly);
        if (old_present) {
            fake::put_file("C:\\T.SAV", file_contents(100, 1));
        }
        EXPECT_EQ(replace("C:\\T.SAV", {file_contents(512, 3)}), 0);
        EXPECT_EQ(fake::file_bytes("C:\\T.SAV"), file_contents(512, 3));
        expect_no_temporaries("C:\\");
    }
}

// The old saved boot-record file loses its marker before its clusters are given up: made to
// stay (its delete, the last call, fails), it shows "---" over its first bytes, and the
// failed delete is reported.
TEST_F(FileReplaceTest, TheOldRecordIsUnmarkedBeforeItIsDeleted) {
    const Bytes old_record = {'M', 'B', 'R', 'Z', 'K', 0, 0, '[', 0, 0, 0, 0, ']'};
    const Bytes record = file_contents(2048, 1);
    fake::put_file("C:\\VELDOR.SYS", old_record, 0x27);
    const int before = fake::dos_calls();
    EXPECT_EQ(replace("C:\\VELDOR.SYS", {record}, true, 0x27, true), 0);
    const int calls = fake::dos_calls() - before;

    fake::reset();
    fake::put_file("C:\\VELDOR.SYS", old_record, 0x27);
    pc::faults::arm(pc::faults::on_dos_file().nth(calls).fails_with(EACCES));
    EXPECT_EQ(replace("C:\\VELDOR.SYS", {record}, true, 0x27, true), 3);
    EXPECT_EQ(fake::file_bytes("C:\\VELDOR.SYS"), record);
    EXPECT_EQ(fake::file_attributes("C:\\VELDOR.SYS"), 0x27);
    Bytes unmarked = old_record;
    unmarked[0] = unmarked[1] = unmarked[2] = '-';
    EXPECT_EQ(fake::file_bytes("C:\\ZELKOLD.$$$"), unmarked);
    EXPECT_EQ(fake::output(), "Error deleting 'C:\\ZELKOLD.$$$'\n");
}

}  // namespace
