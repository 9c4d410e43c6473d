// The registry stage: what goes, what stays, and what counts toward its answer.
#include "uninstall/UninstallLog.h"
#include "uninstall_test_support.h"

namespace {

using product::RegistryItem;

class RegistryCleanupTest : public uninstall_test::UninstallTest {};

void ExpectAllGone() {
    for (const RegistryItem& item : product::removed_items()) {
        SCOPED_TRACE(win32sim::root_name(item.root) + "\\" + item.key + " " +
                     (item.value ? std::string("value [") + item.value + "]" : "key"));
        EXPECT_FALSE(product::exists(item));
    }
}

TEST_F(RegistryCleanupTest, RemovesEverythingOfTheProductAndNothingElse) {
    for (win32sim::KeyDeletion semantics :
         {win32sim::KeyDeletion::windows95, win32sim::KeyDeletion::nt}) {
        SCOPED_TRACE(semantics == win32sim::KeyDeletion::nt ? "NT deletion" : "95 deletion");
        uninstall_test::ResetMachine();
        win32sim::set_registry_deletion(semantics);
        product::register_product_keys();

        EXPECT_TRUE(app().RemoveRegistryItems());

        ExpectAllGone();
        // Neighbours stay: another driver among the known ones, the handler lists themselves.
        EXPECT_TRUE(win32sim::value_exists(
            HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\SessionManager\\KnownVxds",
            "VMOUSE"));
        EXPECT_TRUE(win32sim::key_exists(HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers"));
        EXPECT_TRUE(win32sim::key_exists(HKEY_CURRENT_USER, "Software"));
    }
}

TEST_F(RegistryCleanupTest, OnAMachineWithNothingAtAllTheStageFails) {
    // No company keys, no parents for the handlers, no .VLD: the first deletions cannot open
    // their parents and the association cannot be read.
    EXPECT_FALSE(app().RemoveRegistryItems());
}

// Only the parents of the product's items are there, as on a machine that was cleaned before.
void MakeParentsOnly() {
    win32sim::make_key(HKEY_CURRENT_USER, "Software\\Orvane");
    win32sim::make_key(HKEY_CURRENT_USER, "Software\\Orvane Systems, Inc.");
    win32sim::make_key(HKEY_LOCAL_MACHINE,
                       "System\\CurrentControlSet\\Control\\SessionManager\\KnownVxDs");
    win32sim::make_key(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    win32sim::make_key(HKEY_CLASSES_ROOT, "CLSID");
    win32sim::make_key(HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers");
    win32sim::make_key(HKEY_CLASSES_ROOT, "Folder\\shellex\\ContextMenuHandlers");
}

TEST_F(RegistryCleanupTest, EverythingAlreadyGoneButTheParentsStillFailsOnTheAssociation) {
    MakeParentsOnly();

    EXPECT_FALSE(app().RemoveRegistryItems());
    // The empty company keys went all the same.
    EXPECT_FALSE(win32sim::key_exists(HKEY_CURRENT_USER, "Software\\Orvane"));
    EXPECT_FALSE(win32sim::key_exists(HKEY_CURRENT_USER, "Software\\Orvane Systems, Inc."));
}

TEST_F(RegistryCleanupTest, EverythingAlreadyGoneButTheAssociationSucceeds) {
    MakeParentsOnly();
    win32sim::set_string(HKEY_CLASSES_ROOT, ".VLD", "", "VELDOR.Document");

    EXPECT_TRUE(app().RemoveRegistryItems());
    EXPECT_FALSE(win32sim::key_exists(HKEY_CLASSES_ROOT, ".VLD"));
}

TEST_F(RegistryCleanupTest, CompanyKeysWithAnotherProgramStay) {
    product::register_product_keys();
    win32sim::set_string(HKEY_CURRENT_USER, "Software\\Orvane\\Scheduler", "Next", "Monday");
    win32sim::make_key(HKEY_CURRENT_USER, "Software\\Orvane Systems, Inc.\\Other Product");

    EXPECT_TRUE(app().RemoveRegistryItems());

    EXPECT_EQ(win32sim::sub_keys(HKEY_CURRENT_USER, "Software\\Orvane"),
              std::vector<std::string>{"Scheduler"});
    EXPECT_EQ(win32sim::sub_keys(HKEY_CURRENT_USER, "Software\\Orvane Systems, Inc."),
              std::vector<std::string>{"Other Product"});
}

TEST_F(RegistryCleanupTest, MissingMakerKeyStillLetsTheCompanyKeyGo) {
    // Without Software\Orvane the first two deletions fail and its listing leaves the list
    // empty, so the company key's turn decides on its own listing.
    win32sim::set_string(HKEY_CURRENT_USER,
                         "Software\\Orvane Systems, Inc.\\VELDOR Professional for Windows 95",
                         "Version", "3.0");
    win32sim::set_string(HKEY_CLASSES_ROOT, ".VLD", "", "vld_auto_file");

    EXPECT_FALSE(app().RemoveRegistryItems());
    EXPECT_FALSE(win32sim::key_exists(HKEY_CURRENT_USER, "Software\\Orvane Systems, Inc."));
}

TEST_F(RegistryCleanupTest, AssociationIsRemovedOnlyWhileItNamesTheProductsType) {
    struct Case {
        const char* type;
        bool removed;
    };
    const Case cases[] = {
        {"vld_auto_file", true},    {"VELDOR.Document", true}, {"VLD_AUTO_FILE", false},
        {"VELDOR.DOCUMENT", false}, {"OtherApp.File", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        uninstall_test::ResetMachine();
        product::register_product_keys();
        win32sim::set_string(HKEY_CLASSES_ROOT, ".VLD", "", c.type);

        // Another program's association is no failure.
        EXPECT_TRUE(app().RemoveRegistryItems());
        EXPECT_EQ(win32sim::key_exists(HKEY_CLASSES_ROOT, ".VLD"), !c.removed);
    }
}

TEST_F(RegistryCleanupTest, OneFailedDeletionFailsTheStageButEverythingElseIsTried) {
    product::register_product_keys();
    win32sim::add_fault({"RegDeleteKeyA", "HKEY_CLASSES_ROOT\\ZAV", 0, true, ERROR_ACCESS_DENIED});

    EXPECT_FALSE(app().RemoveRegistryItems());

    EXPECT_TRUE(win32sim::key_exists(HKEY_CLASSES_ROOT, "ZAV"));
    for (const RegistryItem& item : product::removed_items()) {
        if (std::string(item.key) != "ZAV") {
            SCOPED_TRACE(item.key);
            EXPECT_FALSE(product::exists(item));
        }
    }
}

}  // namespace

namespace {

// Makes `path` a registry link to `target` (an NT path such as \Registry\Machine\...), as a
// program does with REG_OPTION_CREATE_LINK and a REG_LINK value.
void MakeRegistryLink(HKEY root, const char* path, const std::string& target) {
    HKEY hLink = NULL;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(root, path, 0, NULL, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS, NULL,
                              &hLink, &disposition),
              ERROR_SUCCESS);
    std::string wide;
    for (char ch : target) {
        wide += ch;
        wide += '\0';
    }
    ASSERT_EQ(
        RegSetValueExA(hLink, "SymbolicLinkValue", 0, REG_LINK,
                       reinterpret_cast<const BYTE*>(wide.data()), static_cast<DWORD>(wide.size())),
        ERROR_SUCCESS);
    RegCloseKey(hLink);
}

// The maker's keys made links to other keys: the links go as links, and nothing of the keys
// they lead to is deleted; what stayed is named in the log and fails the stage. A system that
// has links whatever version it reports (Wine told to be Windows 95, whose deletion takes the
// whole tree) is no different.
TEST_F(RegistryCleanupTest, RegistryLinksAtTheProductsKeysAreNeverEntered) {
    struct Case {
        const char* what;
        const char* link;
        const char* target_key;  // below HKEY_LOCAL_MACHINE
        win32sim::WindowsVersion version;
    };
    const win32sim::WindowsVersion nt4 = win32sim::WindowsVersion::nt4;
    const win32sim::WindowsVersion windows95 = win32sim::WindowsVersion::windows95;
    const Case cases[] = {
        {"the maker's key", "Software\\Orvane", "Software\\Sentinel", nt4},
        {"the agent's key", "Software\\Orvane\\Tarnic", "Software\\Sentinel", nt4},
        {"the company key", "Software\\Orvane Systems, Inc.", "Software\\Sentinel", nt4},
        {"the maker's key as 95", "Software\\Orvane", "Software\\Sentinel", windows95},
        {"the agent's key as 95", "Software\\Orvane\\Tarnic", "Software\\Sentinel", windows95},
        {"the company key as 95", "Software\\Orvane Systems, Inc.", "Software\\Sentinel",
         windows95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uninstall_test::ResetMachine();
        win32sim::set_windows_version(c.version);
        product::register_product_keys();
        for (const char* sub :
             {"Tarnic", "VELDOR32", "VELDOR Professional for Windows 95", "Tarnic\\Deeper"}) {
            win32sim::set_string(HKEY_LOCAL_MACHINE, std::string(c.target_key) + "\\" + sub,
                                 "sentinel", "kept");
        }
        const std::string target = std::string("\\Registry\\Machine\\") + c.target_key;
        // The link replaces the product's key of that name.
        const std::string link(c.link);
        win32sim::set_registry_deletion(win32sim::KeyDeletion::windows95);
        RegDeleteKeyA(HKEY_CURRENT_USER, c.link);
        win32sim::set_registry_deletion(win32sim::KeyDeletion::follow_version);
        MakeRegistryLink(HKEY_CURRENT_USER, c.link, target);
        HKEY hThrough = NULL;
        ASSERT_EQ(
            RegOpenKeyExA(HKEY_CURRENT_USER, (link + "\\Tarnic").c_str(), 0, KEY_READ, &hThrough),
            ERROR_SUCCESS)
            << "the link leads to the sentinel";
        RegCloseKey(hThrough);
        ASSERT_TRUE(OpenUninstallLog("C:\\VELDOR\\"));

        app().RemoveRegistryItems();
        CloseUninstallLog();

        for (const char* sub :
             {"Tarnic", "VELDOR32", "VELDOR Professional for Windows 95", "Tarnic\\Deeper"}) {
            EXPECT_TRUE(win32sim::value_exists(HKEY_LOCAL_MACHINE,
                                               std::string(c.target_key) + "\\" + sub, "sentinel"))
                << sub;
        }
        const std::string log = win32sim::file_contents("C:\\WINDOWS\\TEMP\\VL95UNST.LOG");
        EXPECT_NE(log.find("Removed registry key HKEY_CURRENT_USER\\" + link + "\r\n"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(win32sim::key_exists(HKEY_CURRENT_USER, c.link)) << "the link itself goes";
    }
}

// A key that holds one of the product's values made a link: the value of the key it leads to
// stays.
TEST_F(RegistryCleanupTest, AValueInAKeyThatIsALinkStays) {
    uninstall_test::ResetMachine();
    win32sim::set_windows_version(win32sim::WindowsVersion::nt4);
    product::register_product_keys();
    const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    win32sim::set_registry_deletion(win32sim::KeyDeletion::windows95);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kRun);
    win32sim::set_registry_deletion(win32sim::KeyDeletion::follow_version);
    win32sim::set_string(HKEY_LOCAL_MACHINE, "System\\Sentinel", "ZAV95", "someone else's");
    MakeRegistryLink(HKEY_LOCAL_MACHINE, kRun, "\\Registry\\Machine\\System\\Sentinel");
    HKEY hThrough = NULL;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRun, 0, KEY_READ, &hThrough), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(hThrough, "ZAV95", NULL, NULL, NULL, NULL), ERROR_SUCCESS)
        << "the link leads to the sentinel's value";
    RegCloseKey(hThrough);
    ASSERT_TRUE(OpenUninstallLog("C:\\VELDOR\\"));

    EXPECT_FALSE(app().RemoveRegistryItems());
    CloseUninstallLog();

    EXPECT_TRUE(win32sim::value_exists(HKEY_LOCAL_MACHINE, "System\\Sentinel", "ZAV95"));
    EXPECT_NE(
        win32sim::file_contents("C:\\WINDOWS\\TEMP\\VL95UNST.LOG")
            .find("\r\nLeft registry value HKEY_LOCAL_MACHINE\\" + std::string(kRun) + "\\ZAV95: "),
        std::string::npos);
}

}  // namespace
