// CRegistry against the registry itself: each test works in its own scratch key below
// HKEY_CURRENT_USER\Software\VeldorKitTests.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setuputil/CRegistry.h"
#include "support/TestMachine.h"
#include "support/Readback.h"

namespace {

using setuputil_test::Items;
using setuputil_test::Str;

using setuputil_test::ScratchKey;

// Sets up keys and values with the helpers, calls CRegistry on them, and checks both the registry
// and the error record afterwards. Paths go in with a leading backslash, as Path builds them,
// while the helpers take them without one, so the tests also cover the normalising inside the
// calls. GoogleTest builds a new fixture for each test, so each one starts with a fresh CRegistry
// and the records of one test do not reach the next.
class CRegistryTest : public testing::Test {
protected:
    void SetUp() override { setuputil_test::StartMachine(); }

    // The scratch key's path as the uninstaller writes paths: with a leading backslash.
    std::string Path(const ScratchKey& key, const std::string& relative = std::string()) {
        // With a relative part "Sub" this gives a backslash, the scratch key's path and Sub below
        // it. Without one it gives the scratch key alone, with no backslash at the end.
        return "\\" + (relative.empty() ? key.path() : key / relative);
    }

    void ExpectRecord(int code, const std::string& arg) {
        setuputil_test::ExpectRecord(registry, code, arg);
    }

    CRegistry registry;
    const HKEY root = HKEY_CURRENT_USER;
};

TEST_F(CRegistryTest, NormalizeKeyPathDropsOuterBackslashesOnly) {
    CStringEx path("\\\\Software\\Orvane\\Tarnic\\\\");
    registry.NormalizeKeyPath(path);
    // Two backslashes go from each end, and the single ones between the names stay.
    EXPECT_EQ(Str(path), "Software\\Orvane\\Tarnic");
    CStringEx root("\\");
    registry.NormalizeKeyPath(root);
    // A path made only of backslashes ends up empty, so the trimming has to cope with a text that
    // runs out.
    EXPECT_EQ(Str(root), "");
}

TEST_F(CRegistryTest, ExistenceTestsAnswerWithoutRecording) {
    ScratchKey key("Exists");
    setuputil_test::MakeKey(key / "Sub");
    setuputil_test::SetString(key.path(), "Named", "text");
    // One byte more than the 500 that can be read. Such a value is reported as absent, although
    // the registry holds it.
    setuputil_test::SetValue(key.path(), "Long", REG_BINARY, std::string(501, 'x'));
    setuputil_test::SetString(key / "Sub", "", "");

    EXPECT_TRUE(registry.KeyExists(root, CString(Path(key, "Sub").c_str())));
    EXPECT_TRUE(registry.KeyExists(root, CString((key / "Sub\\\\").c_str())));
    EXPECT_FALSE(registry.KeyExists(root, CString(Path(key, "Missing").c_str())));

    EXPECT_TRUE(registry.ValueExists(root, CString(Path(key).c_str()), CString("Named")));
    EXPECT_FALSE(registry.ValueExists(root, CString(Path(key).c_str()), CString("Other")));
    EXPECT_FALSE(registry.ValueExists(root, CString(Path(key).c_str()), CString("Long")));
    // The default value is there, but its text is empty, and that counts as no value. Once it
    // holds "default", the same question answers TRUE.
    EXPECT_FALSE(registry.ValueExists(root, CString(Path(key, "Sub").c_str()), CString()));
    EXPECT_FALSE(registry.ValueExists(root, CString(Path(key, "Missing").c_str()), CString("N")));
    setuputil_test::SetString(key / "Sub", "", "default");
    EXPECT_TRUE(registry.ValueExists(root, CString(Path(key, "Sub").c_str()), CString()));
    // A negative answer is not an error here: after several of them the record is still untouched.
    ExpectRecord(0, "");
}

struct ReadCase {
    const char* name;
    DWORD type;
    std::string bytes;
    BOOL result;
    const char* text;  // what the out text holds afterwards
    int code;
};

TEST_F(CRegistryTest, ReadStringValueTakesTheBytesUpToTheFirstZero) {
    // The lengths are given because the bytes contain zeros, at which a string built from a plain
    // literal would stop. "C:\VELDOR\" has 10 characters, and with its final zero 11 bytes.
    const ReadCase cases[] = {
        {"text", REG_SZ, std::string("C:\\VELDOR\\\0", 11), TRUE, "C:\\VELDOR\\", 0},
        {"a number's bytes as text", REG_DWORD, std::string("ABC\0", 4), TRUE, "ABC", 0},
        {"a list of texts", REG_MULTI_SZ, std::string("first\0second\0\0", 14), FALSE, "first",
         135},
        {"exactly 500 bytes, no zero among them", REG_BINARY, std::string(500, 'v'), TRUE, nullptr,
         0},
        {"501 bytes", REG_SZ, std::string(500, 'w') + std::string(1, '\0'), FALSE, "unchanged",
         116},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchKey key("Read");
        setuputil_test::SetValue(key.path(), "Value", c.type, c.bytes);
        // Known contents, so that a failed read that leaves the text alone can be told from one
        // that empties it. The 501-byte case leaves it alone; the list of texts fails with 135 but
        // still delivers "first".
        CString value("unchanged");
        // The extra backslash at the end has to show up in the record, which proves that the path
        // is recorded as the caller passed it.
        const std::string passed = Path(key) + "\\";
        EXPECT_EQ(registry.ReadStringValue(root, CString(passed.c_str()), CString("Value"), value),
                  c.result);
        // A null text stands for the 500-byte case, where no zero cuts the value short and the
        // result is the full set of bytes.
        EXPECT_EQ(Str(value), c.text != nullptr ? std::string(c.text) : c.bytes);
        ExpectRecord(c.code, c.code == 0 ? "" : passed);
    }
}

TEST_F(CRegistryTest, ReadStringValueNamesTheKeyAsNormalisedOrAsPassed) {
    ScratchKey key("ReadFailures");
    CString value;
    const std::string missingKey = Path(key, "Missing");
    EXPECT_FALSE(registry.ReadStringValue(root, CString(missingKey.c_str()), CString(), value));
    // When the key cannot be opened the record names it in normalised form, without the leading
    // backslash. When only the value is missing, as below, it names the key as passed.
    ExpectRecord(115, key / "Missing");
    EXPECT_FALSE(
        registry.ReadStringValue(root, CString(Path(key).c_str()), CString("None"), value));
    ExpectRecord(116, Path(key));
}

TEST_F(CRegistryTest, DeleteValueRemovesWhatIsThereAndAcceptsWhatIsNot) {
    ScratchKey key("DeleteValue");
    setuputil_test::SetString(key.path(), "ZAV", "C:\\VELDOR\\ZAV.VXD");
    setuputil_test::SetString(key / "Text", "", "{6f81c2a7}");
    setuputil_test::SetString(key / "Empty", "", "");
    setuputil_test::SetValue(key.path(), "Long", REG_BINARY, std::string(600, 'x'));

    EXPECT_TRUE(registry.DeleteValue(root, CString(Path(key).c_str()), CString("ZAV")));
    EXPECT_FALSE(setuputil_test::ValueExists(key.path(), "ZAV"));
    // The value is gone already, and so is the key in the next call. Both count as done and leave
    // no error.
    EXPECT_TRUE(registry.DeleteValue(root, CString(Path(key).c_str()), CString("ZAV")));
    EXPECT_TRUE(registry.DeleteValue(root, CString(Path(key, "Missing").c_str()), CString("ZAV")));

    EXPECT_TRUE(registry.DeleteValue(root, CString(Path(key, "Text").c_str()), CString()));
    EXPECT_FALSE(setuputil_test::ValueExists(key / "Text", ""));
    // Answers TRUE, yet the value stays: a default value with empty text is taken as absent, so no
    // deletion is tried. Callers cannot read TRUE as proof that the value is gone.
    EXPECT_TRUE(registry.DeleteValue(root, CString(Path(key, "Empty").c_str()), CString()));
    EXPECT_TRUE(setuputil_test::ValueExists(key / "Empty", ""));

    // Too long to be read, so it counts as absent and stays.
    EXPECT_TRUE(registry.DeleteValue(root, CString(Path(key).c_str()), CString("Long")));
    EXPECT_TRUE(setuputil_test::ValueExists(key.path(), "Long"));
    ExpectRecord(0, "");
}

TEST_F(CRegistryTest, DeleteKeyRemovesANestedTreeAndTheKey) {
    ScratchKey key("DeleteTree");
    // Three levels below Tarnic and a second branch, because Windows does not delete a key that
    // still has subkeys; the tree has to go from the leaves upwards.
    setuputil_test::MakeKey(key / "Tarnic\\One\\Two\\Three");
    setuputil_test::MakeKey(key / "Tarnic\\One\\Beside");
    setuputil_test::SetString(key / "Tarnic\\One\\Two", "v", "x");
    setuputil_test::MakeKey(key / "Other");

    EXPECT_TRUE(registry.DeleteKey(root, CString(Path(key, "Tarnic").c_str())));
    EXPECT_FALSE(setuputil_test::KeyExists(key / "Tarnic"));
    // The sibling proves that the deletion stays within the named key.
    EXPECT_EQ(setuputil_test::SubKeys(key.path()), (std::vector<std::string>{"Other"}));
}

TEST_F(CRegistryTest, DeleteKeyOfAMissingKeyDependsOnItsParent) {
    ScratchKey key("DeleteMissing");
    // The parent can be opened and has no such subkey, so there is nothing left to do and the call
    // succeeds.
    EXPECT_TRUE(registry.DeleteKey(root, CString(Path(key, "Missing").c_str())));
    ExpectRecord(0, "");
    EXPECT_FALSE(registry.DeleteKey(root, CString(Path(key, "NoParent\\Missing").c_str())));
    // Here the parent is missing as well. The record names that parent, normalised, and not the
    // key that was to be deleted.
    ExpectRecord(115, key / "NoParent");
}

TEST_F(CRegistryTest, DeleteSubKeysKeepsTheKeyItself) {
    ScratchKey key("DeleteSubKeys");
    setuputil_test::MakeKey(key / "Company\\A\\Deep");
    setuputil_test::MakeKey(key / "Company\\B");
    setuputil_test::SetString(key / "Company", "kept", "yes");

    EXPECT_TRUE(registry.DeleteSubKeys(root, CString(Path(key, "Company").c_str())));
    EXPECT_TRUE(setuputil_test::KeyExists(key / "Company"));
    EXPECT_TRUE(setuputil_test::SubKeys(key / "Company").empty());
    // Only the subkeys go; the values of the key itself must survive.
    EXPECT_TRUE(setuputil_test::ValueExists(key / "Company", "kept"));
    // A missing key has no subkeys to delete, so this succeeds.
    EXPECT_TRUE(registry.DeleteSubKeys(root, CString(Path(key, "Missing").c_str())));
}

TEST_F(CRegistryTest, DeleteSingleKeyDeletesOneSubKeyOfAnOpenKey) {
    ScratchKey key("DeleteSingle");
    setuputil_test::MakeKey(key / "Leaf");
    HKEY parent = NULL;
    ASSERT_EQ(RegOpenKeyExA(root, key.path().c_str(), 0, KEY_ALL_ACCESS, &parent), ERROR_SUCCESS);
    // Takes an open parent and a subkey name; backslashes around the name are dropped. The second
    // call finds the key gone already and succeeds too.
    EXPECT_TRUE(registry.DeleteSingleKey(parent, CString("\\Leaf\\")));
    EXPECT_TRUE(registry.DeleteSingleKey(parent, CString("Leaf")));
    RegCloseKey(parent);
    EXPECT_FALSE(setuputil_test::KeyExists(key / "Leaf"));
    ExpectRecord(0, "");
}

TEST_F(CRegistryTest, EnumSubKeysListsNamesInReverseOrder) {
    ScratchKey key("Enum");
    // Made in the order in which the system lists them, alphabetical as well.
    for (const char* name : {"Empty", "first", "second", "third"}) {
        setuputil_test::MakeKey(key / name);
    }

    CStringListEx names;
    // Has to be gone after the first successful listing, which replaces the contents of the list.
    names.AddTail(CString("stale"));
    EXPECT_TRUE(registry.EnumSubKeys(root, CString(Path(key).c_str()), names));
    std::vector<std::string> systemOrder = setuputil_test::SubKeysInSystemOrder(key.path());
    std::vector<std::string> reversed(systemOrder.rbegin(), systemOrder.rend());
    EXPECT_EQ(Items(names), reversed);
    // Repeats the check with fixed names, so that it does not rest on the helper's listing alone.
    EXPECT_EQ(Items(names), (std::vector<std::string>{"third", "second", "first", "Empty"}));

    EXPECT_TRUE(registry.EnumSubKeys(root, CString(Path(key, "Empty").c_str()), names));
    // A key without subkeys is a success with an empty list, so the names of the previous listing
    // must not remain.
    EXPECT_EQ(names.GetCount(), 0);

    names.AddTail(CString("kept"));
    EXPECT_FALSE(registry.EnumSubKeys(root, CString(Path(key, "Missing").c_str()), names));
    // On failure the list is left as it was, so the caller has to look at the result before using
    // the names.
    EXPECT_EQ(Items(names), (std::vector<std::string>{"kept"}));
    ExpectRecord(115, key / "Missing");
}

}  // namespace
