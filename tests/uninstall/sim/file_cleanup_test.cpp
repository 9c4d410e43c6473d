// The file stage: C:\VELDOR.SYS, the installation directory emptied but for the kept files,
// and the Retry/Cancel dialogue for files and directories that resist.
#include "uninstall_test_support.h"

#include <algorithm>

namespace {

// Runs app().RemoveFiles() on a simulated installation folder and checks what went, what stayed,
// which boxes appeared and what was logged. The fixture names the folder and puts DEISL1.ISU in
// it, because the stage refuses a folder without that log. Tests then add files, holds or links,
// and set the answers to the boxes before the call, since the boxes come up while it runs. Cases
// that reset the machine have to lay the folder out again, as the reset takes the fixture's files
// with it.
const char kPrompt[] = "File Management Prompt Error!";

class FileCleanupTest : public uninstall_test::UninstallTest {
protected:
    void SetUp() override {
        // Both steps are needed before a test can expect anything to be deleted: the folder is
        // named, then marked as the product's.
        UseInstallDir(product::kInstallDir);
        // The installation's log, which shows the folder to be the product's.
        win32sim::make_file(InInstall("DEISL1.ISU"), "log");
    }
    // Appends the name directly, as kInstallDir ends in a backslash: "X.DLL" gives
    // C:\VELDOR\X.DLL.
    static std::string InInstall(const char* name) {
        return std::string(product::kInstallDir) + name;
    }
    // The boxes the stage showed: caption and text.
    static std::vector<std::string> Boxes() {
        std::vector<std::string> boxes;
        // Kept in the order shown, so one comparison checks wording, number and sequence of the
        // boxes.
        for (const win32sim::MessageBoxSeen& box : win32sim::message_boxes()) {
            boxes.push_back(box.caption + ": " + box.text);
        }
        return boxes;
    }
};

TEST_F(FileCleanupTest, EmptiesTheInstallationButForTheKeptFiles) {
    product::lay_out_files();

    EXPECT_TRUE(app().RemoveFiles());

    EXPECT_EQ(uninstall_test::sorted_tree(product::kInstallDir), product::kept_files());
    EXPECT_FALSE(win32sim::file_exists(product::kVeldorSys));
    // Only the contents go; the folder itself stays for the files that are kept.
    EXPECT_TRUE(win32sim::directory_exists(product::kInstallDir));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FileCleanupTest, KeptNamesMatchInAnyCaseAndNothingElseIsTouched) {
    // File names ignore case, so the fixture's DEISL1.ISU would stand in the way of the
    // differently spelt one made below.
    ASSERT_TRUE(DeleteFileA(InInstall("DEISL1.ISU").c_str()));
    win32sim::make_file(InInstall("vluninst.exe"), "kept");
    win32sim::make_file(InInstall("Deisl1.isu"), "kept");
    win32sim::make_file("C:\\OTHER\\FILE.TXT", "not ours");

    EXPECT_TRUE(app().RemoveFiles());

    EXPECT_EQ(uninstall_test::sorted_tree(product::kInstallDir),
              (std::vector<std::string>{"Deisl1.isu", "vluninst.exe"}));
    EXPECT_TRUE(win32sim::file_exists("C:\\OTHER\\FILE.TXT"));
}

// VELDOR.SYS lies outside the installation folder and is handled apart from it: when it resists,
// the stage fails and logs it but asks nothing, and the folder is still emptied.
TEST_F(FileCleanupTest, VeldorSysThatStaysFailsTheStageAndIsNamed) {
    struct Case {
        const char* what;
        // Runs after the reset and after the link's target is made, so each row builds its own
        // VELDOR.SYS on a fresh machine.
        void (*lay_out)();
        bool as_links;  // the system opens links as themselves (Windows)
        bool stays;     // C:\\VELDOR.SYS is still there afterwards
    };
    const Case cases[] = {
        {"held open by another program",
         [] {
             win32sim::make_file(product::kVeldorSys, "saved", FILE_ATTRIBUTE_READONLY);
             win32sim::hold_file(product::kVeldorSys);
         },
         false, true},
        {"a folder", [] { win32sim::make_file("C:\\VELDOR.SYS\\INSIDE.TXT", "kept"); }, false,
         true},
        {"a link that shows as a plain file, as Wine shows a Unix one",
         [] { win32sim::make_link(product::kVeldorSys, "D:\\SAVES\\OTHER.SYS", false, false); },
         false, true},
        {"a link that opens as itself, removed as a link",
         [] { win32sim::make_link(product::kVeldorSys, "D:\\SAVES\\OTHER.SYS", false, true); },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uninstall_test::ResetMachine();
        UseInstallDir(product::kInstallDir);
        if (c.as_links) {
            // Links exist on the NT family only, which deletes through handles.
            win32sim::set_windows_version(win32sim::WindowsVersion::nt4);
            win32sim::set_links_open_as_links(true);
        }
        win32sim::make_file(InInstall("DEISL1.ISU"), "log");
        // An ordinary file that must go in every row, which shows that a VELDOR.SYS that stays
        // does not stop the rest.
        win32sim::make_file(InInstall("A.DLL"));
        win32sim::make_file("D:\\SAVES\\OTHER.SYS", "someone else's");
        c.lay_out();
        uninstall_test::OpenTestLog();

        EXPECT_EQ(app().RemoveFiles(), c.stays ? FALSE : TRUE);

        // Attributes answer for a folder and a link as well as for a file, which these rows need.
        EXPECT_EQ(win32sim::file_attributes(product::kVeldorSys) != INVALID_FILE_ATTRIBUTES,
                  c.stays);
        // Whether the link is removed or left, the file it leads to must keep its text.
        EXPECT_EQ(win32sim::file_contents("D:\\SAVES\\OTHER.SYS"), "someone else's");
        EXPECT_FALSE(win32sim::file_exists(InInstall("A.DLL")));
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(uninstall_test::TestLogHas(c.stays ? "Left file C:\\VELDOR.SYS"
                                                     : "Removed file C:\\VELDOR.SYS"),
                  true)
            << uninstall_test::TestLogText();
    }
}

// Cancel applies to the file name from then on: the file is passed over without another box, while
// everything else is still deleted.
TEST_F(FileCleanupTest, CancelledFileIsLeftWhereverItsNameOccursTheRestGoesAndTheStageFails) {
    win32sim::make_file(InInstall("X.DLL"), "locked");
    win32sim::make_file(InInstall("Y.DLL"));
    win32sim::make_file(InInstall("DATA\\Z.DAT"));
    win32sim::hold_file(InInstall("X.DLL"));
    // Retry once, then give up.
    win32sim::queue_message_box_answer(IDRETRY);
    win32sim::queue_message_box_answer(IDCANCEL);

    EXPECT_FALSE(app().RemoveFiles());

    // Two boxes for two failed attempts: Retry leads to the second, Cancel ends the asking.
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{
                  std::string(kPrompt) + ": The file C:\\VELDOR\\X.DLL failed to be deleted.",
                  std::string(kPrompt) + ": The file C:\\VELDOR\\X.DLL failed to be deleted."}));
    // Y.DLL is gone, and so is DATA together with Z.DAT, although the cancelled file made the
    // stage fail.
    EXPECT_EQ(uninstall_test::sorted_tree(product::kInstallDir),
              (std::vector<std::string>{"DEISL1.ISU", "X.DLL"}));
}

TEST_F(FileCleanupTest, RetryAfterTheFileWasFreedGoesOn) {
    win32sim::make_file(InInstall("X.DLL"));
    win32sim::make_file(InInstall("Y.DLL"));
    win32sim::hold_file(InInstall("X.DLL"));
    // Frees the file while the box is up, which a queued answer could not do. The handler answers
    // Retry every time, so the run ends only because the next attempt succeeds.
    win32sim::set_message_box_handler([](const win32sim::MessageBoxSeen&) {
        win32sim::release_file(InInstall("X.DLL"));
        return IDRETRY;
    });

    EXPECT_TRUE(app().RemoveFiles());
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(uninstall_test::sorted_tree(product::kInstallDir),
              (std::vector<std::string>{"DEISL1.ISU"}));
}

TEST_F(FileCleanupTest, CancelledFileInASubDirectoryLeadsToTheDirectoryBoxAndFailure) {
    // Nothing holds this copy. It stays only because it shares its name with the file cancelled in
    // DATA.
    win32sim::make_file(InInstall("X.DLL"));
    win32sim::make_file(InInstall("DATA\\X.DLL"), "locked");
    win32sim::make_file(InInstall("DATA\\Y.DAT"));
    win32sim::hold_file(InInstall("DATA\\X.DLL"));
    // The answers are used up in the order queued: one for the file, then two for the folder,
    // which cannot go while X.DLL is in it.
    win32sim::queue_message_box_answer(IDCANCEL);  // the file
    win32sim::queue_message_box_answer(IDRETRY);   // the directory, once
    win32sim::queue_message_box_answer(IDCANCEL);  // the directory

    // Y.DAT is still deleted, but the folder that cannot be removed ends the pass and fails the
    // stage.
    EXPECT_FALSE(app().RemoveFiles());

    EXPECT_EQ(
        Boxes(),
        (std::vector<std::string>{
            std::string(kPrompt) + ": The file C:\\VELDOR\\DATA\\X.DLL failed to be deleted.",
            std::string(kPrompt) + ": The directory C:\\VELDOR\\DATA failed to be removed.",
            std::string(kPrompt) + ": The directory C:\\VELDOR\\DATA failed to be removed."}));
    // The second pass left X.DLL alone everywhere and stopped at the directory, before the
    // top directory's files.
    EXPECT_EQ(uninstall_test::sorted_tree(product::kInstallDir),
              (std::vector<std::string>{"DATA\\", "DATA\\X.DLL", "DEISL1.ISU", "X.DLL"}));
}

// Pins the depth limit from both sides: a file under seven nested folders fails the stage, one
// under six is removed with all its folders.
TEST_F(FileCleanupTest, TreeNestedTooDeepFailsTheStage) {
    win32sim::make_file(InInstall("1\\2\\3\\4\\5\\6\\7\\DEEP.DAT"));
    EXPECT_FALSE(app().RemoveFiles());
    // The depth failure is not a matter for Retry, so no box appears.
    EXPECT_TRUE(Boxes().empty());

    // Starts from a fresh machine so that the deep tree of the first half cannot affect the
    // second.
    uninstall_test::ResetMachine();
    UseInstallDir(product::kInstallDir);
    win32sim::make_file(InInstall("DEISL1.ISU"), "log");
    win32sim::make_file(InInstall("1\\2\\3\\4\\5\\6\\DEEP.DAT"));
    EXPECT_TRUE(app().RemoveFiles());
    EXPECT_EQ(uninstall_test::sorted_tree(product::kInstallDir),
              (std::vector<std::string>{"DEISL1.ISU"}));
}

}  // namespace

namespace {

TEST_F(FileCleanupTest, AReadOnlyFileIsClearedAndDeleted) {
    win32sim::make_file(InInstall("DATA\\LOCKED.DAT"), "x", FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(app().RemoveFiles());
    // The attribute is dealt with silently; a box would mean that the first deletion had simply
    // failed.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(win32sim::file_exists(InInstall("DATA\\LOCKED.DAT")));
    EXPECT_FALSE(win32sim::directory_exists(InInstall("DATA")));
}

TEST_F(FileCleanupTest, ALinkToAFolderOutsideIsNeverEmptied) {
    // A link that looks like a plain folder must be recognised too, not only one whose attributes
    // show it.
    for (bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "shown as a link" : "shown as a plain folder");
        uninstall_test::ResetMachine();
        product::lay_out_files();
        win32sim::make_file("D:\\GAMES\\SAVE.DAT", "mine");
        // The link sits one level down, where emptying DATA would walk through it into D:\GAMES.
        win32sim::make_link(InInstall("DATA\\GAMES"), "D:\\GAMES", true, reported);
        // The link keeps the folder from being emptied, so the stage fails, again without a box.
        EXPECT_FALSE(app().RemoveFiles());
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(win32sim::file_contents("D:\\GAMES\\SAVE.DAT"), "mine");
    }
}

}  // namespace

namespace {

// A name that does not lead back to its own entry must not be used for deleting. Windows drops
// trailing dots and blanks from a path, so "DEISL1.ISU." would reach the kept DEISL1.ISU, and
// "VLUNINST.EXE " the kept VLUNINST.EXE.
TEST_F(FileCleanupTest, NamesThatCannotBeAddressedAreLeftNamedAndReachNothingElse) {
    // As Wine lists Unix names: each, joined to its folder, would name another entry or none.
    const std::vector<std::string> files = {"back\\slash", "DEISL1.ISU.", "VLUNINST.EXE ", "a:b",
                                            " LEADING",    "tab\there",   "star*"};
    for (bool nt : {false, true}) {
        SCOPED_TRACE(nt ? "NT" : "Windows 95");
        uninstall_test::ResetMachine();
        if (nt) {
            win32sim::set_windows_version(win32sim::WindowsVersion::nt4);
        }
        UseInstallDir(product::kInstallDir);
        win32sim::make_file(InInstall("DEISL1.ISU"), "log");
        win32sim::make_file(InInstall("VLUNINST.EXE"), "kept");
        win32sim::make_file(InInstall("A.DLL"));
        win32sim::make_file(InInstall("DATA\\B.DAT"));
        win32sim::make_file("C:\\VELDOR.SYS", "saved");
        for (const std::string& name : files) {
            win32sim::make_unaddressable_entry("C:\\VELDOR", name, false, "theirs");
        }
        // The last argument makes this a folder. As it cannot be removed, DATA must stay as well,
        // though B.DAT inside it goes.
        win32sim::make_unaddressable_entry("C:\\VELDOR\\DATA", "SUB.", true);
        uninstall_test::OpenTestLog();

        EXPECT_FALSE(app().RemoveFiles());

        // These two would be lost or changed if the names with a trailing dot or blank were used
        // as paths.
        EXPECT_EQ(win32sim::file_contents(InInstall("DEISL1.ISU")), "log");
        EXPECT_EQ(win32sim::file_contents(InInstall("VLUNINST.EXE")), "kept");
        EXPECT_FALSE(win32sim::file_exists(InInstall("A.DLL")));
        EXPECT_FALSE(win32sim::file_exists(InInstall("DATA\\B.DAT")));
        std::vector<std::string> expected = files;
        expected.push_back("DATA\\");
        expected.push_back("DATA\\SUB.\\");
        expected.push_back("DEISL1.ISU");
        expected.push_back("VLUNINST.EXE");
        // The list is put together by group, so it has to be sorted before it can match
        // sorted_tree().
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(uninstall_test::sorted_tree(product::kInstallDir), expected);
        EXPECT_TRUE(Boxes().empty());
        const std::string log = uninstall_test::TestLogText();
        // Taken by value, because the replacement below changes the name and the list must stay as
        // it is.
        for (std::string name : files) {
            std::replace(name.begin(), name.end(), '\t', '?');  // as the log writes it
            EXPECT_NE(log.find("Left file C:\\VELDOR\\" + name + ": "), std::string::npos)
                << name << "\n"
                << log;
        }
        EXPECT_NE(log.find("Left folder C:\\VELDOR\\DATA\\SUB.: "), std::string::npos) << log;
        // The colon after DATA keeps this from matching the line for DATA\SUB. above.
        EXPECT_NE(log.find("Left folder C:\\VELDOR\\DATA: "), std::string::npos) << log;
        EXPECT_NE(log.find("Removed file C:\\VELDOR\\A.DLL"), std::string::npos) << log;
    }
}

// The folder is checked again when the stage runs, not only when it was named. If it no longer
// proves to be the installation, nothing in it is deleted and the log says so.
TEST_F(FileCleanupTest, AFolderThatIsNoLongerTheInstallationIsNotTouched) {
    struct Case {
        const char* what;
        void (*change)();
    };
    const Case cases[] = {
        {"the log gone", [] { DeleteFileA("C:\\VELDOR\\DEISL1.ISU"); }},
        {"the folder swapped for a link to another",
         [] {
             // The other folder has a DEISL1.ISU of its own, so finding that name is not enough to
             // accept it.
             win32sim::make_file("D:\\ELSEWHERE\\DEISL1.ISU", "log");
             win32sim::make_file("D:\\ELSEWHERE\\LETTER.DOC", "mine");
             // Moves the real folder away to free its name for the link; its files are then under
             // C:\VELDOR.OLD.
             MoveFileA("C:\\VELDOR", "C:\\VELDOR.OLD");
             win32sim::make_link("C:\\VELDOR", "D:\\ELSEWHERE", true, false);
         }},
        {"the log swapped for a folder",
         [] {
             DeleteFileA("C:\\VELDOR\\DEISL1.ISU");
             // Making a file below DEISL1.ISU turns that name into a folder, which must not pass
             // for the log.
             win32sim::make_file("C:\\VELDOR\\DEISL1.ISU\\X", "x");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uninstall_test::ResetMachine();
        win32sim::set_windows_version(win32sim::WindowsVersion::nt4);
        UseInstallDir(product::kInstallDir);
        win32sim::make_file(InInstall("DEISL1.ISU"), "log");
        win32sim::make_file(InInstall("A.DLL"), "a");
        // Comes after the folder was named and filled, so the change falls between choosing the
        // installation and emptying it.
        c.change();
        uninstall_test::OpenTestLog();

        EXPECT_FALSE(app().RemoveFiles());

        // In the link row A.DLL was moved along to C:\VELDOR.OLD; in the others it is still in its
        // old place.
        EXPECT_TRUE(win32sim::file_exists("C:\\VELDOR\\A.DLL") ||
                    win32sim::file_exists("C:\\VELDOR.OLD\\A.DLL"));
        // LETTER.DOC exists in the link row only. There the left side is false and the right side
        // true; in the other rows it is the reverse, so the two must differ every time.
        EXPECT_NE(win32sim::file_attributes("D:\\ELSEWHERE\\LETTER.DOC") == INVALID_FILE_ATTRIBUTES,
                  std::string(c.what).find("swapped for a link") != std::string::npos);
        EXPECT_TRUE(uninstall_test::TestLogHas("Left installation folder C:\\VELDOR\\"))
            << uninstall_test::TestLogText();
    }
}

}  // namespace
