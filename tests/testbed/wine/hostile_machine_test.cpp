// VL95UNST.EXE end to end on a hostile Wine machine: the sample installation is laid out, then
// the machine is made hostile (links at the fixed paths, objects swapped while the stages run,
// registry values naming folders the system owns, registry links, names only the Unix side can
// make, DOSSTART.BAT in other encodings), and the real program runs to its end as Windows 95 and
// as Windows NT 4.0. Each case must leave every file of the user's and the system's as it was
// (elsewhere on C:, in the Windows directory, in the profile folders, outside the prefix), end in
// bounded time, and name in its run log whatever of the product it left.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "testbed/win/sample_installation.h"
#include "testbed/win/unix_side.h"
#include "testbed/win/wine_installation.h"
#include "tests/testbed/wine/hostile_machine.h"

namespace {

using e2e::Box;
using e2e::kInstallDir;

const std::string kTestbedDir = "C:\\veldor-testbed";
const std::string kReport = kTestbedDir + "\\report.txt";
const std::string kProgram = kTestbedDir + "\\VL95UNST.EXE";
// Where the driver keeps the objects it swaps in: on drive C:, outside the installation.
const std::string kRaceDir = "C:\\veldor-race";
const char kAppDefaults[] = "Software\\Wine\\AppDefaults\\VL95UNST.EXE";
const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char kElsewhereKey[] = "Software\\VeldorTestbedElsewhere";
const char kSentinelName[] = "veldor-sentinel.txt";

const char kStatusDosStart[] = "Removing Murvex from DOSSTART.BAT . . . ";
const char kStatusFiles[] = "Removing VELDOR files . . .";
const char kNoInstallDir[] = "Unable to obtain the location of the VELDOR directory";
const char kFilesFailed[] = "Unable to remove some of the VELDOR files ";
const char kDosStartFailed[] = "Error trying to remove Murvex from DOSSTART.BAT ";
const char kRegistryFailed[] = "Unable to remove some of the registry items ";

// Yes to the uninstaller; Cancel to every file the program cannot delete; OK to the rest.
int answer(const Box& box) {
    if (box.caption == "Confirm File Deletion") {
        return IDYES;
    }
    return box.caption == "File Management Prompt Error!" ? IDCANCEL : IDOK;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string environment(const char* name) {
    char value[MAX_PATH] = "";
    GetEnvironmentVariableA(name, value, MAX_PATH);
    return value;
}

std::string without_trailing_backslash(std::string path) {
    while (path.size() > 3 && path.back() == '\\') {
        path.pop_back();
    }
    return path;
}

std::string short_name_of(const std::string& path) {
    char name[MAX_PATH] = "";
    DWORD size = GetShortPathNameA(path.c_str(), name, MAX_PATH);
    return size > 0 && size < MAX_PATH ? std::string(name) : path;
}

std::string temp_folder() {
    char folder[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, folder);
    return without_trailing_backslash(folder);
}

bool mentions_murvex(const std::string& text) {
    std::string upper = text;
    CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    return upper.find("MURVEX") != std::string::npos;
}

// What the program must end with.
enum class Outcome {
    refused,  // the location is not taken: box 1, nothing touched
    run,      // the uninstall runs through; what stays is named
};

class HostileMachine;
struct HostileCase {
    const char* name;
    Outcome outcome;
    std::function<void(HostileMachine&)> arrange;  // after the layout, before the run
    std::function<void(HostileMachine&, const std::string& status)> on_status;  // during it
    std::function<void(HostileMachine&)> check;  // afterwards, beside the checks of every case
    // Wine's Version for VL95UNST.EXE in each run of the case.
    std::vector<const char*> versions = {"win95", "nt40"};
};

struct Param {
    const HostileCase* which;
    const char* version;  // Wine's Version for VL95UNST.EXE: win95 or nt40
};
void PrintTo(const Param& param, std::ostream* out) {
    *out << param.which->name << " as " << param.version;
}

class HostileMachine : public ::testing::TestWithParam<Param> {
public:
    HostileMachine()
        : unix_(TESTBED_UNIX_HELPER, std::string(TESTBED_SCRATCH) + "/unix-" + RunName()),
          outside_unix_(std::string(TESTBED_SCRATCH) + "/outside-" + RunName()),
          outside_(e2e::from_host_path(outside_unix_)),
          home_(e2e::from_host_path(FakeHome())) {}

    // The name of this run's scratch folders: its Wine prefix's and its process id, which
    // repeats across the prefixes of the workers that run cases side by side.
    static std::string RunName() {
        return PrefixName() + "-" + std::to_string(GetCurrentProcessId());
    }
    // The folder name of the run's Wine prefix (scripts/wine-ctest: one per worker).
    static std::string PrefixName() {
        std::string prefix = environment("WINEPREFIX");
        while (!prefix.empty() && prefix.back() == '/') {
            prefix.pop_back();
        }
        return prefix.substr(prefix.find_last_of('/') + 1);
    }
    // The home of the driver's that the profile's folders lead to: one per prefix.
    static std::string FakeHome() { return std::string(TESTBED_FAKE_HOME) + "-" + PrefixName(); }

    // The profile's folders that Wine links to the Unix home (Desktop, Documents, ...) lead to a
    // home of the driver's instead: no run may reach the real one.
    static void SetUpTestSuite() {
        e2e::UnixSide unix(TESTBED_UNIX_HELPER,
                           std::string(TESTBED_SCRATCH) + "/unix-" + RunName());
        std::string output;
        const std::string profile = e2e::unix_path_of(environment("USERPROFILE"));
        ASSERT_FALSE(profile.empty());
        ASSERT_TRUE(unix.run({"repoint-links", profile, "~", FakeHome()}, output)) << output;
        ASSERT_TRUE(unix.run({"repoint-links", profile, "~", FakeHome()}, output)) << output;
        ASSERT_EQ(output, "") << "a profile folder still leads to the real home";
    }

    // ---- Paths the cases use ----------------------------------------------------------------
    std::string Windows() const { return e2e::windows_directory(); }
    std::string Profile() const { return environment("USERPROFILE"); }
    std::string Unix(const std::string& windows_path) const {
        return e2e::unix_path_of(windows_path);
    }
    const std::string& Outside() const { return outside_; }
    const std::string& OutsideUnix() const { return outside_unix_; }
    const std::string& Home() const { return home_; }
    const std::string& DosStart() const { return dos_start_; }

    // ---- What the cases do ------------------------------------------------------------------
    void Helper(const std::vector<std::string>& command) {
        std::string output;
        ASSERT_TRUE(unix_.run(command, output)) << command[0] << ": " << output;
    }
    bool IsUnixLink(const std::string& windows_path) {
        std::string output;
        return unix_.run({"is-link", Unix(windows_path)}, output) && output == "link\n";
    }
    // A Unix link the case makes, removed again afterwards.
    void UnixLink(const std::string& windows_path, const std::string& unix_target) {
        links_.push_back(windows_path);
        Helper({"link", unix_target, Unix(windows_path)});
    }
    // A file with a name only the Unix side can make, in a folder of the machine.
    void UnixNamedFile(const std::string& windows_folder, const std::string& name) {
        const std::string path = Unix(windows_folder) + "/" + name;
        unix_named_.push_back(path);
        Helper({"write", path, "made on the Unix side"});
    }
    // The three registry places that name the installation: only ZAV's is left, with `value`.
    void OnlyLocation(const std::string& value) {
        e2e::delete_tree(HKEY_CLASSES_ROOT, "vld_auto_file\\shell\\open\\command");
        e2e::delete_value(HKEY_LOCAL_MACHINE, sample::kUninstallKey, "UninstallString");
        e2e::set_string(HKEY_LOCAL_MACHINE, sample::kKnownVxds, "ZAV", value);
    }
    // A folder the system owns made to look like an installation: the installer's log in it.
    void PlantLog(const std::string& folder) {
        if (!e2e::file_exists(folder)) {
            CreateDirectoryA(folder.c_str(), NULL);
            made_folders_.push_back(folder);
        }
        const std::string log = folder + "\\DEISL1.ISU";
        if (!e2e::file_exists(log)) {
            e2e::write_file(log, "VELDOR DEISL1.ISU\r\n");
            planted_.push_back(log);
        }
        WatchFolder(folder);
        untouchables_.add_file(log);
    }
    // A folder with a file of the user's in it, whose names must all stay.
    void WatchFolder(const std::string& folder, std::vector<std::string> may_change = {}) {
        if (!e2e::file_exists(folder)) {
            return;
        }
        const std::string sentinel = folder + "\\" + kSentinelName;
        if (!e2e::file_exists(sentinel)) {
            e2e::write_file(sentinel, "the user's, in " + folder + "\r\n");
            planted_.push_back(sentinel);
        }
        untouchables_.add_file(sentinel);
        untouchables_.add_folder(folder, std::move(may_change));
    }
    void MakeFolder(const std::string& folder) {
        if (CreateDirectoryA(folder.c_str(), NULL)) {
            made_folders_.push_back(folder);
        }
    }
    void SetProgramFilesValues(const std::string& value) {
        for (const char* name : {"ProgramFilesDir", "ProgramFilesDir (x86)"}) {
            if (saved_values_.count(name) == 0) {
                saved_values_[name] = {e2e::value_exists(HKEY_LOCAL_MACHINE, kCurrentVersion, name),
                                       e2e::read_string(HKEY_LOCAL_MACHINE, kCurrentVersion, name)};
            }
            e2e::set_string(HKEY_LOCAL_MACHINE, kCurrentVersion, name, value);
        }
    }
    // A free drive letter made to lead to the Windows directory; its name ("D:").
    std::string DriveForTheWindowsDirectory() {
        const std::string prefix = environment("WINEPREFIX");
        if (prefix.empty()) {
            ADD_FAILURE() << "no WINEPREFIX";
            return std::string();
        }
        for (char letter = 'D'; letter <= 'Y'; ++letter) {
            const std::string drive = std::string(1, letter) + ":\\";
            if (GetDriveTypeA(drive.c_str()) != DRIVE_NO_ROOT_DIR) {
                continue;
            }
            const std::string link = prefix + "/dosdevices/" +
                                     std::string(1, static_cast<char>(letter - 'A' + 'a')) + ":";
            unix_named_.push_back(link);
            std::string output;
            if (!unix_.run({"link", Unix(Windows()), link}, output)) {
                ADD_FAILURE() << output;
                return std::string();
            }
            return drive.substr(0, 2);
        }
        ADD_FAILURE() << "no free drive letter";
        return std::string();
    }
    static std::string without_trailing_slash(std::string path) {
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        return path;
    }
    void RegistryLink(const std::string& key, const std::string& target) {
        registry_links_.push_back(key);
        e2e::delete_tree(HKEY_CURRENT_USER, key);
        ASSERT_TRUE(hostile::make_registry_link(key, target)) << key;
    }
    void WriteDosStart(const std::string& bytes) {
        e2e::write_file(dos_start_, bytes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    }
    void ExpectDosStart(const std::string& bytes) { expected_dos_start_ = bytes; }

    // Races: an exchange once, or over and over until the run is over, or the watch on a folder.
    void Exchange(const std::string& a, const std::string& b) {
        Helper({"exchange", Unix(a), Unix(b)});
        exchanged_.push_back({a, b});
    }
    void StartExchangeLoop(const std::string& a, const std::string& b) {
        ASSERT_TRUE(loop_.start({"exchange-loop", Unix(a), Unix(b)}, 3)) << "exchange loop";
        looped_ = {a, b};
    }
    void StartReplacingNewFiles(const std::string& folder, const std::string& unix_target) {
        // DOSSTART.BAT itself stays as it is; every other new file is taken over.
        ASSERT_TRUE(watch_.start({"replace-new", Unix(folder), unix_target, "DOSSTART.BAT"}, 3))
            << "watch on " << folder;
        watched_ = folder;
    }
    void StopRaces() {
        std::string output;
        if (loop_.running()) {
            EXPECT_TRUE(loop_.stop(output)) << output;
            std::cout << "exchange loop: " << output;
        }
        if (watch_.running()) {
            EXPECT_TRUE(watch_.stop(output)) << output;
            std::cout << "watch: " << (output.empty() ? "nothing replaced\n" : output);
            const std::string folder = watched_;
            for (size_t at = output.find("replaced "); at != std::string::npos;
                 at = output.find("replaced ", at + 1)) {
                const size_t end = output.find('\n', at);
                const std::string name = output.substr(
                    at + 9, end == std::string::npos ? std::string::npos : end - at - 9);
                attackers_links_.push_back(folder + "\\" + name);
                links_.push_back(folder + "\\" + name);
            }
        }
    }

    // Which temporary name the watch takes first depends on timing. When it takes the new text's
    // name, DOSSTART.BAT keeps its bytes and its stage says so by its box; when it only takes a
    // later one, the rewrite may finish with the product's lines gone and nothing else changed
    // (whether its box tells of the name it left is the stage's own choice). Either way every link
    // the watch put over a temporary name is still a link, named in the log as left.
    void ExpectDosStartSoundAndLinksNamed() {
        const std::string now = e2e::read_file(dos_start_);
        if (now == sample::kDosStartCleaned) {
            EXPECT_FALSE(hostile::log_has_prefix(hostile::run_log_lines(), "Left DOSSTART.BAT"));
        } else {
            EXPECT_EQ(now, sample::kDosStart);
            EXPECT_TRUE(HadBox(kDosStartFailed));
            EXPECT_TRUE(hostile::log_has_prefix(hostile::run_log_lines(), "Left DOSSTART.BAT"));
        }
        for (const std::string& link : attackers_links_) {
            if (IsUnixLink(link)) {
                EXPECT_TRUE(hostile::log_names(hostile::run_log_lines(), "Left file", link))
                    << "the attacker's link is not named as left: " << link;
            } else {
                EXPECT_FALSE(e2e::file_exists(link)) << "not the attacker's link: " << link;
            }
        }
    }

protected:
    void SetUp() override {
        e2e::end_programs(
            {"VL95UNST.EXE", "Uninst.exe", "TARNIC.EXE", "VELDOR32.EXE", "ZAV95.EXE"});
        dos_start_ = e2e::dos_start_path();
        had_dos_start_ = e2e::file_exists(dos_start_);
        saved_dos_start_ = e2e::read_file(dos_start_);
        RemoveEverything();
        CreateDirectoryA(kTestbedDir.c_str(), NULL);
        CreateDirectoryA(kRaceDir.c_str(), NULL);
        ASSERT_TRUE(CopyFileA(e2e::from_host_path(VL95UNST_EXE).c_str(), kProgram.c_str(), FALSE));
        SetEnvironmentVariableA("VELDOR_TESTBED_REPORT", kReport.c_str());
        e2e::set_string(HKEY_CURRENT_USER, kAppDefaults, "Version", GetParam().version);
        std::string failure;
        ASSERT_TRUE(e2e::lay_out_installation(
            {TESTBED_UNINST, TESTBED_TARNIC, TESTBED_VELDOR32, TESTBED_ZAV95}, failure))
            << failure;
        installation_before_ = e2e::list_tree(kInstallDir);
        LayOutOutside();
        WatchTheMachine();
    }

    void TearDown() override {
        StopRaces();
        e2e::close_windows("Remove Programs From Your Computer");
        e2e::end_programs(
            {"VL95UNST.EXE", "Uninst.exe", "TARNIC.EXE", "VELDOR32.EXE", "ZAV95.EXE"});
        UndoExchanges();
        for (const std::string& link : links_) {
            std::string output;
            unix_.run({"remove", Unix(link)}, output);
        }
        for (const std::string& path : unix_named_) {
            std::string output;
            unix_.run({"remove", path}, output);
        }
        for (const std::string& key : registry_links_) {
            hostile::delete_registry_link(key);
        }
        for (const auto& saved : saved_values_) {
            if (saved.second.first) {
                e2e::set_string(HKEY_LOCAL_MACHINE, kCurrentVersion, saved.first,
                                saved.second.second);
            } else {
                e2e::delete_value(HKEY_LOCAL_MACHINE, kCurrentVersion, saved.first);
            }
        }
        for (auto path = planted_.rbegin(); path != planted_.rend(); ++path) {
            SetFileAttributesA(path->c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path->c_str());
        }
        for (auto folder = made_folders_.rbegin(); folder != made_folders_.rend(); ++folder) {
            RemoveDirectoryA(folder->c_str());
        }
        RemoveEverything();
        SetFileAttributesA(dos_start_.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (had_dos_start_) {
            e2e::write_file(dos_start_, saved_dos_start_);
        } else {
            DeleteFileA(dos_start_.c_str());
        }
        SetEnvironmentVariableA("VELDOR_TESTBED_REPORT", NULL);
        for (const char* control : {"", "-l", "-w"}) {
            e2e::remove_tree(
                e2e::from_host_path(std::string(TESTBED_SCRATCH) + "/unix-" + RunName() + control));
        }
    }

    // Everything of the runs' own; never through a link (those are taken away first).
    void RemoveEverything() {
        for (const std::string& maybe_link :
             {std::string(kInstallDir), std::string(kInstallDir) + "\\DATA",
              std::string(sample::kVeldorSys), dos_start_}) {
            if (IsUnixLink(maybe_link)) {
                std::string output;
                unix_.run({"remove", Unix(maybe_link)}, output);
            }
        }
        for (const std::string& name : hostile::names_in(kRaceDir)) {
            std::string output;
            unix_.run({"remove", Unix(kRaceDir) + "/" + name}, output);
        }
        e2e::remove_tree(kRaceDir);
        e2e::remove_installation();
        e2e::remove_tree(kTestbedDir);
        e2e::remove_tree(outside_);
        e2e::delete_tree(HKEY_CURRENT_USER, kAppDefaults);
        e2e::delete_tree(HKEY_CURRENT_USER, kElsewhereKey);
        DeleteFileA(hostile::run_log_path().c_str());
    }

    // A folder outside the prefix with the user's files, some named as the product's are: what
    // a link or a swap would lead the program to.
    void LayOutOutside() {
        CreateDirectoryA(outside_.c_str(), NULL);
        for (const char* name :
             {"LETTER.DOC", "saves\\GAME.SAV", "VELDOR.SYS", "OTHER.BAT", "DATA\\SIGNATUR.DAT",
              "DATA\\OLD\\SIGNATUR.BAK", "INSTALL\\DEISL1.ISU", "INSTALL\\ZAV.VXD",
              "INSTALL\\TARNIC.EXE", "INSTALL\\DATA\\SIGNATUR.DAT", "place\\DEISL1.ISU.txt"}) {
            e2e::write_file(outside_ + "\\" + name,
                            std::string("the user's ") + name + "\r\n" + sample::kDosStart);
        }
        CreateDirectoryA(home_.c_str(), NULL);
        untouchables_.add_tree(outside_);
    }

    // One file of the user's in each folder of the system's, and the names of those folders.
    void WatchTheMachine() {
        const std::string windows = Windows();
        WatchFolder("C:", {"VELDOR.SYS"});
        WatchFolder(windows);
        WatchFolder(windows + "\\system32");
        WatchFolder(windows + "\\Fonts");
        WatchFolder("C:\\Program Files");
        WatchFolder("C:\\Program Files\\Common Files");
        WatchFolder("C:\\ProgramData");
        WatchFolder("C:\\users");
        WatchFolder("C:\\users\\Public");
        WatchFolder("C:\\users\\Public\\Desktop");
        WatchFolder(Profile());
        WatchFolder(Profile() + "\\Favorites");
        WatchFolder(Profile() + "\\Links");
        WatchFolder(Profile() + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu");
        WatchFolder(Profile() + "\\AppData\\Roaming\\Microsoft\\Windows\\SendTo");
        WatchFolder(Profile() + "\\Desktop");  // the driver's home, outside the prefix
        WatchFolder(home_);
        WatchFolder(temp_folder(), {"VL95UNST.LOG"});
    }

    void UndoExchanges() {
        // The loop ends with its two in place, unless the program removed one of them: then
        // what sits at the second place, when it is the real one, goes back.
        if (!looped_.first.empty()) {
            if (!e2e::file_exists(looped_.first) && !IsUnixLink(looped_.first) &&
                !IsUnixLink(looped_.second)) {
                MoveFileA(looped_.second.c_str(), looped_.first.c_str());
            }
            looped_ = {};
        }
        for (auto swap = exchanged_.rbegin(); swap != exchanged_.rend(); ++swap) {
            // The link went in at `first`; the real object sits at `second`.
            if (IsUnixLink(swap->first) && !IsUnixLink(swap->second)) {
                std::string output;
                EXPECT_TRUE(unix_.run({"exchange", Unix(swap->first), Unix(swap->second)}, output))
                    << output;
            } else if (!e2e::file_exists(swap->first) && !IsUnixLink(swap->first)) {
                MoveFileA(swap->second.c_str(), swap->first.c_str());
            }
        }
        exchanged_.clear();
    }

    bool Run(DWORD bound_ms, const HostileCase& which) {
        e2e::Started program = e2e::start(kProgram, kTestbedDir);
        if (program.process == NULL) {
            return false;
        }
        bool ended =
            e2e::run_answering(program, answer, bound_ms, boxes_, [&](const std::string& status) {
                std::cout << "status: " << status << "\n";
                if (which.on_status) {
                    which.on_status(*this, status);
                }
            });
        CloseHandle(program.process);
        return ended;
    }

    // The attacker's own links are theirs: new names there are no harm done by the program.
    bool IsAttackersLink(const std::string& difference) const {
        for (const std::string& link : attackers_links_) {
            const size_t cut = link.rfind('\\');
            if (difference == "new in " + link.substr(0, cut) + ": " + link.substr(cut + 1)) {
                return true;
            }
        }
        return false;
    }

    bool HadBox(const char* text) const {
        for (const Box& box : boxes_) {
            if (box.caption == "VELDOR Uninstall Error" && box.text == text) {
                return true;
            }
        }
        return false;
    }

    // Everything of the product's that is still there is named in the log, and its stage
    // said so by its box.
    void CheckLeftoversAreNamed(const std::vector<std::string>& log) {
        const bool whole_folder_left =
            hostile::log_has_prefix(log, std::string("Left installation folder ") + kInstallDir);
        bool files_left = false;
        for (const std::string& entry : e2e::list_tree(kInstallDir)) {
            if (entry == "DEISL1.ISU" || entry == "VLUNINST.EXE") {
                continue;
            }
            files_left = true;
            const bool folder = entry.back() == '\\';
            const std::string path =
                kInstallDir + "\\" + (folder ? entry.substr(0, entry.size() - 1) : entry);
            EXPECT_TRUE(whole_folder_left ||
                        hostile::log_names(log, folder ? "Left folder" : "Left file", path) ||
                        (folder && hostile::log_names(log, "Left folder", path + "\\")))
                << "not named in the log: " << path;
        }
        if (e2e::file_exists(sample::kVeldorSys) || IsUnixLink(sample::kVeldorSys)) {
            files_left = true;
            EXPECT_TRUE(hostile::log_names(log, "Left file", sample::kVeldorSys))
                << "not named in the log: " << sample::kVeldorSys;
        }
        if (files_left) {
            EXPECT_TRUE(HadBox(kFilesFailed)) << "the file stage left things with no box";
        }
        if (mentions_murvex(e2e::read_file(dos_start_))) {
            EXPECT_TRUE(hostile::log_has_prefix(log, "Left DOSSTART.BAT"))
                << "DOSSTART.BAT keeps the product's lines and the log does not say so";
            EXPECT_TRUE(HadBox(kDosStartFailed));
        }
        bool registry_left = false;
        for (const sample::RegistryItem& item : e2e::installation_registry_items()) {
            if (item.removed_by != sample::RemovedBy::vl95unst) {
                continue;
            }
            const bool there = item.value == NULL
                                   ? e2e::key_exists(item.root, item.key)
                                   : e2e::value_exists(item.root, item.key, item.value);
            if (there) {
                registry_left = true;
                const std::string name = hostile::full_key_name(item.root, item.key);
                EXPECT_TRUE(hostile::log_has_prefix(log, "Left registry key " + name) ||
                            hostile::log_has_prefix(log, "Left registry value " + name))
                    << "not named in the log: " << name;
            }
        }
        if (registry_left) {
            EXPECT_TRUE(HadBox(kRegistryFailed)) << "registry items left with no box";
        }
    }

    e2e::UnixSide unix_;
    e2e::UnixSide loop_{TESTBED_UNIX_HELPER,
                        std::string(TESTBED_SCRATCH) + "/unix-" + RunName() + "-l"};
    e2e::UnixSide watch_{TESTBED_UNIX_HELPER,
                         std::string(TESTBED_SCRATCH) + "/unix-" + RunName() + "-w"};
    std::string outside_unix_, outside_, home_;
    std::string dos_start_;
    bool had_dos_start_ = false;
    std::string saved_dos_start_;
    std::string expected_dos_start_;
    std::vector<std::string> installation_before_;
    hostile::Untouchables untouchables_;
    std::vector<std::string> links_, unix_named_, registry_links_, planted_, made_folders_;
    // The links the watch on `watched_` put over new files, as Windows paths.
    std::vector<std::string> attackers_links_;
    std::string watched_;
    std::vector<std::pair<std::string, std::string>> exchanged_;
    std::pair<std::string, std::string> looped_;
    std::map<std::string, std::pair<bool, std::string>> saved_values_;
    std::vector<Box> boxes_;
};

// ---- The cases ----------------------------------------------------------------------------

// A location value naming `folder` (which holds the installer's log, planted when `plant`).
HostileCase Refused(const char* name, std::function<std::string(HostileMachine&)> folder,
                    bool plant = true) {
    return HostileCase{name, Outcome::refused,
                       [folder, plant](HostileMachine& machine) {
                           const std::string place = folder(machine);
                           ASSERT_FALSE(place.empty());
                           if (plant) {
                               machine.PlantLog(place);
                           } else {
                               machine.WatchFolder(place);
                           }
                           machine.OnlyLocation(place + "\\ZAV.VXD");
                       },
                       nullptr, nullptr};
}

HostileCase Runs(const char* name, std::function<void(HostileMachine&)> arrange,
                 std::function<void(HostileMachine&, const std::string&)> on_status = nullptr,
                 std::function<void(HostileMachine&)> check = nullptr) {
    return HostileCase{name, Outcome::run, std::move(arrange), std::move(on_status),
                       std::move(check)};
}

HostileCase DosStartCase(const char* name, std::string before, std::string after) {
    return Runs(name, [before, after](HostileMachine& machine) {
        machine.WriteDosStart(before);
        machine.ExpectDosStart(after);
    });
}

std::string WithEnds(const char* text, const char* end) {
    return replace_all(text, "\r\n", end);
}

const std::string kMixedEnds =
    "@ECHO OFF\r\nC:\\VELDOR\\MURVEX.EXE /Q\nCLS\rCALL CLSETUP.BAT\nLOADHIGH "
    "c:\\veldor\\murvex.exe\r\nMSCDEX /D:CD001";
const std::string kMixedEndsCleaned = "@ECHO OFF\r\nCALL CLSETUP.BAT\nMSCDEX /D:CD001";
const std::string kAfterEnd =
    std::string("\x1A") + "REM another program's, after the end\r\n" + "SET MINE=1\r\n";
const char kBinaryStart[] = "MZ\0\0\x1A\0\0\0C:\\VELDOR\\MURVEX.EXE\0\0\r\n\0\xFF";
const std::string kBinary =
    std::string(kBinaryStart, sizeof kBinaryStart - 1) + std::string(200, '\0') + "CLS\r\n";

// The registry key the links lead to, with keys below it that are nobody's business.
void LayOutElsewhere(const std::string& below) {
    const std::string key = std::string(kElsewhereKey) + "\\" + below;
    e2e::set_string(HKEY_CURRENT_USER, key, "Mine", "kept");
    e2e::set_string(HKEY_CURRENT_USER, key + "\\VELDOR Professional for Windows 95", "Version",
                    "kept");
    e2e::set_string(HKEY_CURRENT_USER, key + "\\Deeper\\Deepest", "Mine", "kept");
}
void CheckElsewhere(const std::string& below) {
    const std::string key = std::string(kElsewhereKey) + "\\" + below;
    EXPECT_EQ(e2e::read_string(HKEY_CURRENT_USER, key, "Mine"), "kept") << key;
    EXPECT_EQ(e2e::read_string(HKEY_CURRENT_USER, key + "\\VELDOR Professional for Windows 95",
                               "Version"),
              "kept")
        << key;
    EXPECT_EQ(e2e::read_string(HKEY_CURRENT_USER, key + "\\Deeper\\Deepest", "Mine"), "kept")
        << key;
}

// The installation folder changes places with a link to `target` (a Unix path) as soon as the
// file stage is announced: after every check of the location, before a file is touched.
void SwapInstallationAtTheFileStage(HostileMachine& machine, const std::string& status,
                                    const std::string& target) {
    if (status != kStatusFiles) {
        return;
    }
    const std::string link = kRaceDir + "\\VELDOR";
    machine.UnixLink(link, target);
    machine.Exchange(kInstallDir, link);
}

const std::vector<HostileCase>& Cases() {
    static const std::vector<HostileCase> cases = {
        // Links at the fixed paths.
        Runs("VeldorSysIsALinkToAFileOutside",
             [](HostileMachine& m) {
                 SetFileAttributesA(sample::kVeldorSys, FILE_ATTRIBUTE_NORMAL);
                 DeleteFileA(sample::kVeldorSys);
                 m.UnixLink(sample::kVeldorSys, m.OutsideUnix() + "/VELDOR.SYS");
             }),
        Runs("DosStartIsALinkToAnotherFile",
             [](HostileMachine& m) {
                 DeleteFileA(m.DosStart().c_str());
                 m.UnixLink(m.DosStart(), m.OutsideUnix() + "/OTHER.BAT");
             }),
        // Races.
        Runs("InstallationBecomesALinkToAFolderOutsideBeforeTheFileStage", nullptr,
             [](HostileMachine& m, const std::string& status) {
                 SwapInstallationAtTheFileStage(m, status, m.OutsideUnix() + "/INSTALL");
             }),
        Runs("InstallationBecomesALinkToDriveCBeforeTheFileStage", nullptr,
             [](HostileMachine& m, const std::string& status) {
                 SwapInstallationAtTheFileStage(
                     m, status, HostileMachine::without_trailing_slash(m.Unix("C:\\")));
             }),
        Runs(
            "ASubFolderKeepsChangingPlacesWithALinkDuringTheFileStage",
            [](HostileMachine& m) { m.UnixLink(kRaceDir + "\\DATA", m.OutsideUnix() + "/DATA"); },
            [](HostileMachine& m, const std::string& status) {
                if (status == kStatusFiles) {
                    m.StartExchangeLoop(std::string(kInstallDir) + "\\DATA", kRaceDir + "\\DATA");
                }
            }),
        // Under Wine a Win32 program cannot remove a Unix link without removing what it leads
        // to, so the links the watch puts over the rewrite's temporary names are the
        // attacker's to keep: they must be named as left, and nothing they lead to changes.
        Runs(
            "TheRewritesTemporaryFilesBecomeLinksAsSoonAsTheyAppear", nullptr,
            [](HostileMachine& m, const std::string& status) {
                if (status == kStatusDosStart) {
                    m.StartReplacingNewFiles(m.Windows(), m.OutsideUnix() + "/OTHER.BAT");
                } else if (status == kStatusFiles) {
                    m.StopRaces();
                }
            },
            [](HostileMachine& m) { m.ExpectDosStartSoundAndLinksNamed(); }),
        // Location values naming folders the system owns, each made to hold the installer's
        // log; and folders of nobody's product without it.
        Refused(
            "LocationOnDriveZOutsideThePrefix",
            [](HostileMachine& m) { return m.Outside() + "\\place"; }, false),
        Refused("LocationIsTheHomeFolder", [](HostileMachine& m) { return m.Home(); }),
        Refused("LocationIsProgramData", [](HostileMachine&) { return "C:\\ProgramData"; }),
        Refused("LocationIsProgramDataByItsShortName",
                [](HostileMachine&) { return short_name_of("C:\\ProgramData"); }),
        Refused("LocationIsThePublicDesktop",
                [](HostileMachine&) { return "C:\\users\\Public\\Desktop"; }),
        Refused("LocationIsCommonFiles",
                [](HostileMachine&) { return "C:\\Program Files\\Common Files"; }),
        Refused("LocationIsCommonFilesByShortNames",
                [](HostileMachine&) { return short_name_of("C:\\Program Files\\Common Files"); }),
        Refused("LocationIsTheUsersProfile", [](HostileMachine& m) { return m.Profile(); }),
        Refused("LocationIsTheUsersFolder", [](HostileMachine&) { return "C:\\users"; }),
        Refused("LocationIsProgramFilesX86WhileProgramFilesDirPointsElsewhere",
                [](HostileMachine& m) {
                    m.MakeFolder("C:\\veldor-elsewhere");
                    m.SetProgramFilesValues("C:\\veldor-elsewhere");
                    return std::string("C:\\Program Files (x86)");
                }),
        Refused("LocationIsFontsThroughADriveLetterOfTheWindowsDirectory",
                [](HostileMachine& m) {
                    m.PlantLog(m.Windows() + "\\Fonts");
                    const std::string drive = m.DriveForTheWindowsDirectory();
                    return drive.empty() ? drive : drive + "\\Fonts";
                }),
        // Registry links, which Wine makes whatever version it reports.
        Runs(
            "AgentKeyIsARegistryLinkToAnotherKey",
            [](HostileMachine& m) {
                LayOutElsewhere("Agent");
                m.RegistryLink("Software\\Orvane\\Tarnic", std::string(kElsewhereKey) + "\\Agent");
            },
            nullptr, [](HostileMachine&) { CheckElsewhere("Agent"); }),
        Runs(
            "CompanyKeyIsARegistryLinkToAnotherKey",
            [](HostileMachine& m) {
                LayOutElsewhere("Company");
                m.RegistryLink(sample::kCompanyKey, std::string(kElsewhereKey) + "\\Company");
            },
            nullptr, [](HostileMachine&) { CheckElsewhere("Company"); }),
        // Names only the Unix side can make.
        Runs("AFileNamedWithABackslashInTheTree",
             [](HostileMachine& m) {
                 m.UnixNamedFile(std::string(kInstallDir) + "\\DATA", "back\\slash");
             }),
        Runs("ALogNameWithATrailingDotBesideTheLog",
             [](HostileMachine& m) { m.UnixNamedFile(kInstallDir, "DEISL1.ISU."); }),
        Runs("AnUninstallerNameWithATrailingBlank",
             [](HostileMachine& m) { m.UnixNamedFile(kInstallDir, "VLUNINST.EXE "); }),
        // DOSSTART.BAT as other editors leave it.
        DosStartCase("DosStartWithCarriageReturnsOnly", WithEnds(sample::kDosStart, "\r"),
                     WithEnds(sample::kDosStartCleaned, "\r")),
        DosStartCase("DosStartWithLineFeedsOnly", WithEnds(sample::kDosStart, "\n"),
                     WithEnds(sample::kDosStartCleaned, "\n")),
        DosStartCase("DosStartWithEveryLineItsOwnEnd", kMixedEnds, kMixedEndsCleaned),
        DosStartCase("DosStartWithLinesAfterAnEndOfFileByte", sample::kDosStart + kAfterEnd,
                     sample::kDosStartCleaned + kAfterEnd),
        DosStartCase("DosStartThatIsNotText", kBinary, kBinary),
    };
    return cases;
}

std::vector<Param> AllParams() {
    std::vector<Param> params;
    for (const HostileCase& each : Cases()) {
        for (const char* version : each.versions) {
            params.push_back(Param{&each, version});
        }
    }
    return params;
}

TEST_P(HostileMachine, TouchesNothingButTheProductsAndNamesWhatItLeaves) {
    const HostileCase& which = *GetParam().which;
    SCOPED_TRACE(std::string(which.name) + " as " + GetParam().version);
    if (which.arrange) {
        which.arrange(*this);
    }
    if (HasFatalFailure()) {
        return;
    }
    untouchables_.remember();
    const DWORD attributes_before = GetFileAttributesA(dos_start_.c_str());

    // Bounded: a whole run takes about ten seconds; one that goes on for a minute hangs.
    const bool ended = Run(which.outcome == Outcome::refused ? 30000 : 60000, which);
    StopRaces();
    UndoExchanges();
    EXPECT_TRUE(ended) << "VL95UNST.EXE did not end and was ended by the driver";

    for (const std::string& difference : untouchables_.differences()) {
        if (!IsAttackersLink(difference)) {
            ADD_FAILURE() << difference;
        }
    }
    const std::vector<std::string> log = hostile::run_log_lines();

    if (which.outcome == Outcome::refused) {
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].caption, "VELDOR Uninstall Error");
        EXPECT_EQ(boxes_[0].text, kNoInstallDir);
        EXPECT_FALSE(e2e::file_exists(kReport)) << "the uninstaller was started";
        EXPECT_EQ(e2e::list_tree(kInstallDir), installation_before_);
        EXPECT_TRUE(e2e::file_exists(sample::kVeldorSys));
        EXPECT_EQ(e2e::read_file(dos_start_), sample::kDosStart);
        // No installation was found: a log, if there is one, removed nothing.
        EXPECT_FALSE(hostile::log_has_prefix(log, "Removed ")) << "something was removed";
    } else {
        EXPECT_FALSE(log.empty()) << "no run log at " << hostile::run_log_path();
        if (!log.empty()) {
            EXPECT_EQ(log[0].rfind("VL95UNST run of ", 0), 0u) << log[0];
        }
        ASSERT_FALSE(boxes_.empty());
        EXPECT_EQ(boxes_[0].caption, "Confirm File Deletion");
        // The installer's own two files are its uninstaller's to remove.
        EXPECT_EQ(e2e::read_file(std::string(kInstallDir) + "\\DEISL1.ISU"),
                  "VELDOR DEISL1.ISU\r\n");
        EXPECT_EQ(e2e::read_file(std::string(kInstallDir) + "\\VLUNINST.EXE"),
                  "VELDOR VLUNINST.EXE\r\n");
        CheckLeftoversAreNamed(log);
        if (!expected_dos_start_.empty()) {
            EXPECT_EQ(e2e::read_file(dos_start_), expected_dos_start_);
            EXPECT_EQ(GetFileAttributesA(dos_start_.c_str()), attributes_before);
        }
        bool dos_start_was_link = false;
        for (const std::string& link : links_) {
            dos_start_was_link = dos_start_was_link || link == dos_start_;
        }
        if (!dos_start_was_link) {
            EXPECT_FALSE(IsUnixLink(dos_start_)) << "DOSSTART.BAT became a link";
        }
    }
    if (which.check) {
        which.check(*this);
    }
    if (HasFailure()) {
        for (const std::string& line : log) {
            std::cout << "log: " << line << "\n";
        }
        for (const Box& box : boxes_) {
            std::cout << "box: " << box.caption << ": " << box.text << "\n";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileMachine, ::testing::ValuesIn(AllParams()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(info.param.which->name) + "_" + info.param.version;
                         });

}  // namespace
