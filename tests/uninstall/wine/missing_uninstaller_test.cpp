// VL95UNST.EXE under Wine with the installation in place but the installer's uninstaller gone:
// the start's failure is reported in the error record's box, nothing is removed, and the run's
// log names the installation that was left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testbed/win/sample_installation.h"
#include "testbed/win/wine_installation.h"

namespace {

const char kRunDir[] = "C:\\vl95unst-missing";
const char kProgramName[] = "VL95UNST.EXE";

int answer_ok(const e2e::Box&) {
    return IDOK;
}

class MissingUninstallerUnderWine : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::end_programs({kProgramName, "Uninst.exe", "TARNIC.EXE", "VELDOR32.EXE", "ZAV95.EXE"});
        e2e::remove_installation();
        e2e::remove_tree(kRunDir);
        saved_dos_start_ = e2e::read_file(e2e::dos_start_path());
        had_dos_start_ = e2e::file_exists(e2e::dos_start_path());
        CreateDirectoryA(kRunDir, NULL);
        program_ = std::string(kRunDir) + "\\" + kProgramName;
        ASSERT_TRUE(CopyFileA(e2e::from_host_path(VL95UNST_EXE).c_str(), program_.c_str(), FALSE));
    }
    void TearDown() override {
        e2e::end_programs({kProgramName, "Uninst.exe", "TARNIC.EXE", "VELDOR32.EXE", "ZAV95.EXE"});
        e2e::remove_installation();
        e2e::remove_tree(kRunDir);
        if (had_dos_start_) {
            e2e::write_file(e2e::dos_start_path(), saved_dos_start_);
        } else {
            DeleteFileA(e2e::dos_start_path().c_str());
        }
    }

    std::string program_;
    std::string saved_dos_start_;
    bool had_dos_start_ = false;
};

TEST_F(MissingUninstallerUnderWine, TheStartsFailureIsReportedAndNothingIsRemoved) {
    std::string failure;
    ASSERT_TRUE(e2e::lay_out_installation(
        {TESTBED_UNINST, TESTBED_TARNIC, TESTBED_VELDOR32, TESTBED_ZAV95}, failure))
        << failure;
    const std::string uninstaller = e2e::windows_directory() + "\\Uninst.exe";
    ASSERT_TRUE(DeleteFileA(uninstaller.c_str()));
    const std::vector<std::string> files_before = e2e::list_tree(e2e::kInstallDir);

    e2e::Started run = e2e::start(program_, kRunDir);
    ASSERT_NE(run.process, static_cast<HANDLE>(NULL));
    std::vector<e2e::Box> boxes;
    ASSERT_TRUE(e2e::run_answering(run, answer_ok, 60000, boxes));
    CloseHandle(run.process);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Execute Error!");
    EXPECT_EQ(boxes[0].text,
              "The application " + uninstaller + " -fC:\\VELDOR\\DEISL1.ISU failed to execute.");
    EXPECT_EQ(e2e::list_tree(e2e::kInstallDir), files_before);
    for (const sample::RegistryItem& item : e2e::installation_registry_items()) {
        SCOPED_TRACE(item.key);
        EXPECT_TRUE(item.value ? e2e::value_exists(item.root, item.key, item.value)
                               : e2e::key_exists(item.root, item.key));
    }
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    const std::string log = e2e::read_file(std::string(temp) + "VL95UNST.LOG");
    EXPECT_NE(log.find("\r\nLeft installation folder C:\\VELDOR\\: "), std::string::npos) << log;
}

}  // namespace
