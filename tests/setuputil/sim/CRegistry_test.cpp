// CRegistry on the simulated machine: the failures that only injected faults produce, and
// both ways in which RegDeleteKeyA treats a key with sub-keys.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setuputil/CRegistry.h"
#include "win32/sim/kernel/kernel_control.h"
#include "support/Readback.h"
#include "tests/win32/fault_check.h"

namespace {

using setuputil_test::Items;
using setuputil_test::Str;

using win32sim::Fault;

Fault Persistent(const std::string& operation, const std::string& target, DWORD error) {
    Fault fault;
    fault.operation = operation;
    fault.target = target;
    fault.persistent = true;
    fault.error = error;
    return fault;
}

class CRegistrySimTest : public testing::Test {
protected:
    CRegistrySimTest() { win32sim_test::ForgetEarlierFaults(); }
    void TearDown() override { win32sim_test::ExpectEveryFaultStruck(); }
    void SetUp() override {
        win32sim::reset();
        win32sim::make_key(HKEY_CURRENT_USER, "Software\\Orvane\\Tarnic\\Settings\\Window");
        win32sim::make_key(HKEY_CURRENT_USER, "Software\\Orvane\\Tarnic\\Schedule");
        win32sim::set_string(HKEY_CURRENT_USER, "Software\\Orvane\\Tarnic", "Path", "C:\\V\\");
    }

    void ExpectRecord(int code, const std::string& arg) {
        setuputil_test::ExpectRecord(registry, code, arg);
    }

    CRegistry registry;
    const HKEY root = HKEY_CURRENT_USER;
};

TEST_F(CRegistrySimTest, DeleteKeyRemovesTheTreeWhicheverWayTheSystemDeletesKeys) {
    struct Case {
        const char* name;
        win32sim::KeyDeletion semantics;
        int code;  // left in the record by the overcome refusal of a key with sub-keys
        const char* arg;
    };
    const Case cases[] = {
        {"NT refuses keys with sub-keys", win32sim::KeyDeletion::nt, 117, "Settings"},
        {"Windows 95 deletes trees", win32sim::KeyDeletion::windows95, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        win32sim::set_registry_deletion(c.semantics);
        EXPECT_TRUE(registry.DeleteKey(root, CString("\\Software\\Orvane\\Tarnic")));
        EXPECT_FALSE(win32sim::key_exists(root, "Software\\Orvane\\Tarnic"));
        EXPECT_TRUE(win32sim::key_exists(root, "Software\\Orvane"));
        ExpectRecord(c.code, c.arg);
    }
}

TEST_F(CRegistrySimTest, AKeyRightBelowARootIsDeletedThroughTheRootItself) {
    win32sim::make_key(HKEY_CLASSES_ROOT, ".VLD\\ShellNew");
    win32sim::set_string(HKEY_CLASSES_ROOT, ".VLD", "", "vld_auto_file");
    win32sim::make_key(HKEY_CLASSES_ROOT, ".TXT");
    CString value;
    EXPECT_TRUE(registry.ReadStringValue(HKEY_CLASSES_ROOT, CString("\\.VLD"), CString(), value));
    EXPECT_EQ(Str(value), "vld_auto_file");
    EXPECT_TRUE(registry.DeleteKey(HKEY_CLASSES_ROOT, CString("\\.VLD")));
    EXPECT_FALSE(win32sim::key_exists(HKEY_CLASSES_ROOT, ".VLD"));
    EXPECT_TRUE(win32sim::key_exists(HKEY_CLASSES_ROOT, ".TXT"));
    // The root stays usable after every operation on it.
    EXPECT_TRUE(registry.KeyExists(HKEY_CLASSES_ROOT, CString("\\.TXT")));
    EXPECT_TRUE(registry.KeyExists(HKEY_CLASSES_ROOT, CString("\\")));
    ExpectRecord(0, "");
}

TEST_F(CRegistrySimTest, AKeyThatSurvivesItsDeletionRecords134WithItsName) {
    win32sim::add_fault(
        Persistent("RegDeleteKeyA/survives", "HKEY_CURRENT_USER\\Software\\Orvane\\Tarnic", 0));
    EXPECT_FALSE(registry.DeleteKey(root, CString("\\Software\\Orvane\\Tarnic")));
    ExpectRecord(134, "Tarnic");
    EXPECT_TRUE(win32sim::sub_keys(root, "Software\\Orvane\\Tarnic").empty());
}

TEST_F(CRegistrySimTest, ASubKeyRefusedAgainAfterClearingRecords117WithItsJoinedPath) {
    win32sim::add_fault(Persistent("RegDeleteKeyA",
                                   "HKEY_CURRENT_USER\\Software\\Orvane\\Tarnic\\Schedule",
                                   ERROR_ACCESS_DENIED));
    EXPECT_FALSE(registry.DeleteKey(root, CString("\\Software\\Orvane\\Tarnic")));
    ExpectRecord(117, "Software\\Orvane\\Tarnic\\Schedule");
    EXPECT_TRUE(win32sim::key_exists(root, "Software\\Orvane\\Tarnic\\Schedule"));
}

TEST_F(CRegistrySimTest, AnOvercomeFailureStaysInTheRecordOfASuccess) {
    win32sim::set_registry_deletion(win32sim::KeyDeletion::windows95);
    Fault once;
    once.operation = "RegDeleteKeyA";
    once.target = "HKEY_CURRENT_USER\\Software\\Orvane\\Tarnic\\Schedule";
    once.error = ERROR_ACCESS_DENIED;
    win32sim::add_fault(once);
    EXPECT_TRUE(registry.DeleteSubKeys(root, CString("\\Software\\Orvane\\Tarnic")));
    EXPECT_TRUE(win32sim::sub_keys(root, "Software\\Orvane\\Tarnic").empty());
    ExpectRecord(117, "Schedule");
}

TEST_F(CRegistrySimTest, ASubKeyListedButNotOpenableEndsTheDeletion) {
    win32sim::add_fault(Persistent("RegOpenKeyExA",
                                   "HKEY_CURRENT_USER\\Software\\Orvane\\Tarnic\\Schedule",
                                   ERROR_ACCESS_DENIED));
    EXPECT_FALSE(registry.DeleteSubKeys(root, CString("\\Software\\Orvane\\Tarnic")));
    // It cannot be opened, so it is not taken for gone: its own tree cannot be cleared.
    ExpectRecord(115, "Software\\Orvane\\Tarnic\\Schedule");
}

TEST_F(CRegistrySimTest, EnumSubKeysThatFailsAtAnIndexStopsThereAndSaysSo) {
    win32sim::make_key(root, "Software\\Orvane\\VELDOR32");
    CStringListEx names;
    Fault atSecond =
        Persistent("RegEnumKeyExA", "HKEY_CURRENT_USER\\Software\\Orvane", ERROR_ACCESS_DENIED);
    atSecond.index = 1;
    win32sim::add_fault(atSecond);
    EXPECT_FALSE(registry.EnumSubKeys(root, CString("\\Software\\Orvane\\"), names));
    ExpectRecord(115, "Software\\Orvane");
    const std::vector<std::string> listed = win32sim::sub_keys(root, "Software\\Orvane");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(Items(names), (std::vector<std::string>{listed[0]}));

    win32sim::add_fault(
        Persistent("RegEnumKeyExA", "HKEY_CURRENT_USER\\Software\\Orvane", ERROR_ACCESS_DENIED));
    EXPECT_FALSE(registry.EnumSubKeys(root, CString("\\Software\\Orvane"), names));
    EXPECT_EQ(names.GetCount(), 0);
}

TEST_F(CRegistrySimTest, RefusedOpensAndDeletionsOfValuesAreRecordedWithTheNormalisedPath) {
    win32sim::add_fault(Persistent("RegDeleteValueA",
                                   "HKEY_CURRENT_USER\\Software\\Orvane\\Tarnic\\Path",
                                   ERROR_ACCESS_DENIED));
    EXPECT_FALSE(
        registry.DeleteValue(root, CString("\\Software\\Orvane\\Tarnic\\"), CString("Path")));
    ExpectRecord(117, "Software\\Orvane\\Tarnic");

    win32sim::add_fault(Persistent(
        "RegOpenKeyExA/write", "HKEY_CURRENT_USER\\Software\\Orvane\\Tarnic", ERROR_ACCESS_DENIED));
    EXPECT_FALSE(
        registry.DeleteValue(root, CString("\\Software\\Orvane\\Tarnic"), CString("Path")));
    ExpectRecord(115, "Software\\Orvane\\Tarnic");
    EXPECT_FALSE(registry.DeleteKey(root, CString("\\Software\\Orvane\\Tarnic\\Schedule")));
    ExpectRecord(115, "Software\\Orvane\\Tarnic");
    EXPECT_TRUE(win32sim::value_exists(root, "Software\\Orvane\\Tarnic", "Path"));
}

// Where only reading is allowed: the existence tests and the read succeed, while the listing
// and every deletion, which open their key for all access, fail with 115 and change nothing.
TEST_F(CRegistrySimTest, OnlyTestsAndReadsOpenTheirKeyForReading) {
    win32sim::add_fault(Persistent(
        "RegOpenKeyExA/write", "HKEY_CURRENT_USER\\Software\\Orvane\\Tarnic", ERROR_ACCESS_DENIED));
    const CString path("\\Software\\Orvane\\Tarnic");
    EXPECT_TRUE(registry.KeyExists(root, path));
    EXPECT_TRUE(registry.ValueExists(root, path, CString("Path")));
    CString value;
    EXPECT_TRUE(registry.ReadStringValue(root, path, CString("Path"), value));
    EXPECT_EQ(Str(value), "C:\\V\\");
    EXPECT_EQ(registry.m_errorInfo.m_nErrorCode, 0);

    struct Change {
        const char* name;
        BOOL (*run)(CRegistry&, const HKEY&, const CString&);
    };
    const Change changes[] = {
        {"EnumSubKeys",
         [](CRegistry& r, const HKEY& h, const CString& p) {
             CStringListEx names;
             return r.EnumSubKeys(h, p, names);
         }},
        {"DeleteSubKeys",
         [](CRegistry& r, const HKEY& h, const CString& p) { return r.DeleteSubKeys(h, p); }},
        {"DeleteKey",
         [](CRegistry& r, const HKEY& h, const CString& p) { return r.DeleteKey(h, p); }},
        {"DeleteValue", [](CRegistry& r, const HKEY& h,
                           const CString& p) { return r.DeleteValue(h, p, CString("Path")); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        EXPECT_FALSE(change.run(registry, root, path));
        ExpectRecord(115, "Software\\Orvane\\Tarnic");
    }
    EXPECT_EQ(win32sim::sub_keys(root, "Software\\Orvane\\Tarnic").size(), 2u);
    EXPECT_TRUE(win32sim::value_exists(root, "Software\\Orvane\\Tarnic", "Path"));
}

}  // namespace
