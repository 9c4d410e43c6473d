// Registry conformance: opening, values and their sizes, enumeration order, deletion.
#include <cstring>

#include "tests/win32/kernel_conformance.h"

namespace {

using conformance::Answer;
using conformance::KernelTest;
using conformance::kSentinel;
using conformance::ScratchKey;
using conformance::System;

// Writes keys and values below a scratch key and reads them back through the registry calls,
// checking result codes, sizes, order and what is left after deletion. The helpers create keys,
// store strings and list sub-key names, so that a test can set up a tree and compare it as a list
// of names. Sizes go in as the room offered and come back as the size used or needed, so they are
// set again before each call that depends on them. The last tests add registry links, whose target
// lies outside the scratch key and is removed by LinkTarget.
HKEY create(HKEY parent, const char* name) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(parent, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
        << name;
    // The key is still open here, and the caller has to close it.
    return key;
}

// Creates the key and lets go of the handle at once. The name may be a path: "Alpha\\Beta" makes
// both levels.
void make(HKEY parent, const char* name) {
    RegCloseKey(create(parent, name));
}

// The stored size counts the ending zero, so "hello" takes 6 bytes. A null name sets the unnamed
// value. A failed ASSERT leaves only this helper, and the calling test goes on.
void set_string(HKEY key, const char* name, const std::string& text) {
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)));
}

// Asks for index 0, 1, 2 and so on until the registry answers that there are no more items, and
// returns the names of the direct sub-keys in that order.
std::vector<std::string> enum_keys(HKEY key) {
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[64];
        // The call overwrites size with the length of the name, so the full room is offered anew
        // in each round.
        DWORD size = sizeof name;
        LONG result = RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        EXPECT_EQ(ERROR_SUCCESS, result);
        // The limit ends the loop even if the end of the list is never reported.
        if (result != ERROR_SUCCESS || i > 100)
            break;
        // The returned size leaves out the ending zero, unlike the sizes of string values.
        EXPECT_EQ(std::strlen(name), size);
        names.push_back(name);
    }
    return names;
}

using RegistryTest = KernelTest;

TEST_F(RegistryTest, OpensKeysWhateverTheCaseOfTheirNames) {
    conformance::on_each_system([](conformance::System) {
        ScratchKey scratch;
        make(scratch.key(), "Alpha\\Beta");
        // A backslash at the end is accepted, and an empty path opens the scratch key itself. A
        // path fails in the same way whether its first or its last part is missing.
        struct Case {
            const char* path;
            LONG expected;  // the same on Windows 95 and NT
        } cases[] = {
            {"Alpha", ERROR_SUCCESS},
            {"ALPHA\\beta", ERROR_SUCCESS},
            {"alpha\\BETA\\", ERROR_SUCCESS},
            {"Alpha\\Gamma", ERROR_FILE_NOT_FOUND},
            {"Gamma\\Beta", ERROR_FILE_NOT_FOUND},
            {"", ERROR_SUCCESS},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            HKEY key = nullptr;
            EXPECT_EQ(c.expected, RegOpenKeyExA(scratch.key(), c.path, 0, KEY_READ, &key));
            // Only a successful open gives a handle that has to be closed.
            if (c.expected == ERROR_SUCCESS) {
                EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
            }
        }
    });
}

TEST_F(RegistryTest, CreateTellsWhetherTheKeyIsNew) {
    ScratchKey scratch;
    DWORD disposition = kSentinel;
    HKEY key;
    // Both levels are missing and are made by this one call; the disposition speaks of the last
    // one, "Deep".
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(scratch.key(), "New\\Deep", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, &disposition));
    EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
    RegCloseKey(key);
    // The same path in other letter case must find the existing key. The disposition changes from
    // created to opened, so the old value cannot pass for the new one.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(scratch.key(), "NEW\\deep", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, &disposition));
    EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), disposition);
    RegCloseKey(key);
}

TEST_F(RegistryTest, QueryReportsTypeAndSizeAndNeverWritesPastTheBuffer) {
    ScratchKey scratch;
    set_string(scratch.key(), "Text", "hello");  // 6 bytes with its zero
    const DWORD number = 0x12345678;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(scratch.key(), "Number", 0, REG_DWORD,
                                            reinterpret_cast<const BYTE*>(&number), 4));
    // Two strings, each with its zero, and one more zero that ends the list: 5 bytes.
    const BYTE multi[] = {'a', 0, 'b', 0, 0};
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(scratch.key(), "Multi", 0, REG_MULTI_SZ, multi, 5));

    // buffer_size is the room claimed, expected_size the full size of the value. "Text" in 5 bytes
    // fails with ERROR_MORE_DATA but still reports the 6 it needs.
    struct Case {
        const char* name;
        DWORD buffer_size;
        LONG expected;
        DWORD expected_type;
        DWORD expected_size;
    } cases[] = {
        {"Text", 100, ERROR_SUCCESS, REG_SZ, 6},      {"text", 6, ERROR_SUCCESS, REG_SZ, 6},
        {"Text", 5, ERROR_MORE_DATA, REG_SZ, 6},      {"Text", 0, ERROR_MORE_DATA, REG_SZ, 6},
        {"Number", 4, ERROR_SUCCESS, REG_DWORD, 4},   {"Number", 3, ERROR_MORE_DATA, REG_DWORD, 4},
        {"Multi", 5, ERROR_SUCCESS, REG_MULTI_SZ, 5}, {"Missing", 100, ERROR_FILE_NOT_FOUND, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.buffer_size));
        // Larger than any size claimed in the table, so that a write past the claimed room lands
        // in the buffer and can be seen.
        BYTE buffer[128];
        std::memset(buffer, 0xCC, sizeof buffer);
        DWORD type = kSentinel, size = c.buffer_size;
        EXPECT_EQ(c.expected,
                  RegQueryValueExA(scratch.key(), c.name, nullptr, &type, buffer, &size));
        // A missing value has no type or size to compare, so the zeros in its row are not checked.
        if (c.expected == ERROR_FILE_NOT_FOUND)
            continue;
        EXPECT_EQ(c.expected_type, type);
        EXPECT_EQ(c.expected_size, size);
        // Starts at the claimed room: for "Number" in 3 bytes, bytes 3 to 127 must still hold
        // 0xCC.
        for (DWORD i = c.buffer_size; i < sizeof buffer; ++i)
            ASSERT_EQ(0xCC, buffer[i]) << i;
        if (c.expected == ERROR_SUCCESS && c.expected_type == REG_SZ) {
            EXPECT_STREQ("hello", reinterpret_cast<char*>(buffer));
        }
        if (c.expected == ERROR_SUCCESS && c.expected_type == REG_DWORD) {
            EXPECT_EQ(0, std::memcmp(buffer, &number, 4));
        }
    }
}

TEST_F(RegistryTest, QueryWithoutBufferGivesTheSize) {
    ScratchKey scratch;
    set_string(scratch.key(), "Text", "hello");
    DWORD type = kSentinel, size = kSentinel;
    // With no buffer at all the call succeeds and gives the size, while a buffer of 0 bytes
    // answers ERROR_MORE_DATA.
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryValueExA(scratch.key(), "Text", nullptr, &type, nullptr, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(6u, size);
}

TEST_F(RegistryTest, TheUnnamedValueIsMissingUntilSet) {
    ScratchKey scratch;
    BYTE buffer[16];
    DWORD size = sizeof buffer;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegQueryValueExA(scratch.key(), "", nullptr, nullptr, buffer, &size));
    set_string(scratch.key(), nullptr, "default");
    // The failed query may have changed size, so the full room is offered again.
    size = sizeof buffer;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(scratch.key(), "", nullptr, nullptr, buffer, &size));
    EXPECT_STREQ("default", reinterpret_cast<char*>(buffer));
    size = sizeof buffer;
    // A null name and an empty one both mean the unnamed value.
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryValueExA(scratch.key(), nullptr, nullptr, nullptr, buffer, &size));
}

TEST_F(RegistryTest, SubKeysAreListedByNameWithoutRegardToCase) {
    ScratchKey scratch;
    // Made out of order, so a list in order of creation would not match. "Alpha" comes before
    // "ALPHA1" because it is the shorter start of the same letters.
    for (const char* name : {"beta", "Alpha", "_under", "alpha2", "Gamma", "ALPHA1", "9"})
        make(scratch.key(), name);
    // Wine compares the lower-case forms: '_' sorts before the letters.
    EXPECT_EQ(
        (std::vector<std::string>{"9", "_under", "Alpha", "ALPHA1", "alpha2", "beta", "Gamma"}),
        enum_keys(scratch.key()));
}

TEST_F(RegistryTest, EnumerationEndsWithNoMoreItemsAndReportsShortBuffers) {
    ScratchKey scratch;
    make(scratch.key(), "Longname");
    char name[64];
    // "Longname" has 8 letters and needs 9 bytes, so room for 4 is refused, and the byte at index
    // 5 must keep its filler.
    DWORD size = 4;
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(ERROR_MORE_DATA,
              RegEnumKeyExA(scratch.key(), 0, name, &size, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ('x', name[5]);
    size = 8;  // the name needs nine with its zero
    EXPECT_EQ(ERROR_MORE_DATA,
              RegEnumKeyExA(scratch.key(), 0, name, &size, nullptr, nullptr, nullptr, nullptr));
    size = 9;
    EXPECT_EQ(ERROR_SUCCESS,
              RegEnumKeyExA(scratch.key(), 0, name, &size, nullptr, nullptr, nullptr, nullptr));
    // On success the size is 8, without the zero, although 9 had to be offered.
    EXPECT_EQ(8u, size);
    size = sizeof name;
    // With a single sub-key, index 1 is the first past the end. Index 7, far past it, gets the
    // same answer.
    EXPECT_EQ(ERROR_NO_MORE_ITEMS,
              RegEnumKeyExA(scratch.key(), 1, name, &size, nullptr, nullptr, nullptr, nullptr));
    size = sizeof name;
    EXPECT_EQ(ERROR_NO_MORE_ITEMS,
              RegEnumKeyExA(scratch.key(), 7, name, &size, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(RegistryTest, ValuesAreListedWithTheirTypesAndData) {
    ScratchKey scratch;
    // Each value holds its own name as text, so a name paired with the wrong data shows up in the
    // comparison below.
    for (const char* name : {"b", "A", "c"})
        set_string(scratch.key(), name, name);
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[16], data[16];
        // Both sizes are overwritten by the call and so start afresh in each round.
        DWORD name_size = sizeof name, data_size = sizeof data, type = kSentinel;
        LONG result = RegEnumValueA(scratch.key(), i, name, &name_size, nullptr, &type,
                                    reinterpret_cast<BYTE*>(data), &data_size);
        if (result == ERROR_NO_MORE_ITEMS || i > 10)
            break;
        ASSERT_EQ(ERROR_SUCCESS, result);
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
        EXPECT_STREQ(name, data);
        // One letter and its zero.
        EXPECT_EQ(2u, data_size);
        names.push_back(name);
    }
    EXPECT_EQ((std::vector<std::string>{"A", "b", "c"}), names);
}

// Windows NT refuses to delete a key that has sub-keys; Windows 95 deletes the whole tree.
TEST_F(RegistryTest, DeletingAKeyWithSubKeysIsRefusedOnNtAndTakesTheTreeOn95) {
    using Keys = std::vector<std::string>;
    // An Answer holds the Windows 95 result first and the NT result second.
    struct Step {
        const char* deleted;
        Answer<LONG> result;
        Answer<Keys> left;  // the scratch key's sub-keys afterwards
    };
    // The steps build on one another. On 95 the first deletes the whole tree, so the later ones
    // find nothing. On NT the first is refused, the second removes the child, the third can then
    // remove the parent, and the fourth finds nothing. The second leaves "Parent" on NT because
    // only direct sub-keys are listed.
    const Step steps[] = {
        {"Parent", {ERROR_SUCCESS, ERROR_ACCESS_DENIED}, {Keys{}, Keys{"Parent"}}},
        {"PARENT\\child", {ERROR_FILE_NOT_FOUND, ERROR_SUCCESS}, {Keys{}, Keys{"Parent"}}},
        {"Parent", {ERROR_FILE_NOT_FOUND, ERROR_SUCCESS}, Answer<Keys>::on_both({})},
        {"Parent", Answer<LONG>::on_both(ERROR_FILE_NOT_FOUND), Answer<Keys>::on_both({})},
    };
    conformance::on_each_system([&steps](System system) {
        // Made inside the callback, so each system starts with the full tree and not with what the
        // other left.
        ScratchKey scratch;
        make(scratch.key(), "Parent\\Child");
        for (const Step& step : steps) {
            SCOPED_TRACE(step.deleted);
            EXPECT_EQ(step.result.on(system), RegDeleteKeyA(scratch.key(), step.deleted));
            EXPECT_EQ(step.left.on(system), enum_keys(scratch.key()));
        }
        HKEY key;
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(scratch.key(), "Parent", 0, KEY_READ, &key));
    });
}

TEST_F(RegistryTest, AHandleToADeletedKeyNoLongerServes) {
    ScratchKey scratch;
    HKEY key = create(scratch.key(), "Doomed");
    set_string(key, "Value", "x");
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(scratch.key(), "Doomed"));
    DWORD size = 0;
    // The handle outlives its key: queries answer ERROR_KEY_DELETED, but the handle must still be
    // closed, and closing it succeeds.
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(key, "Value", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
}

TEST_F(RegistryTest, DeletesValuesByNameWithoutRegardToCase) {
    ScratchKey scratch;
    set_string(scratch.key(), "Value", "x");
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(scratch.key(), "VALUE"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(scratch.key(), "Value"));
    DWORD size = 0;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegQueryValueExA(scratch.key(), "Value", nullptr, nullptr, nullptr, &size));
}

TEST_F(RegistryTest, AKeyOpenedForReadingRefusesChanges) {
    ScratchKey scratch;
    make(scratch.key(), "Sub");
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(scratch.key(), "Sub", 0, KEY_READ, &key));
    const BYTE data[] = {'x', 0};
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExA(key, "V", 0, REG_SZ, data, 2));
    // No such value was stored, yet the answer is access denied and not file not found: the rights
    // of the handle decide first.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteValueA(key, "V"));
    RegCloseKey(key);
}

TEST_F(RegistryTest, ClosingAnUnknownHandleFails) {
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(reinterpret_cast<HKEY>(0x7654320)));
}

}  // namespace

namespace {

// HKEY_LOCAL_MACHINE\System\VeldorKitLinkTarget\<test>, the key a link of a test leads to.
class LinkTarget {
public:
    // Removes what an earlier run may have left before making the key with its one sub-key,
    // "Inner". The test's name in the path keeps the targets of different tests apart.
    LinkTarget() : path_("System\\VeldorKitLinkTarget\\" + conformance::test_name()) {
        conformance::delete_key_tree(HKEY_LOCAL_MACHINE, path_);
        make(HKEY_LOCAL_MACHINE, (path_ + "\\Inner").c_str());
    }
    ~LinkTarget() {
        conformance::delete_key_tree(HKEY_LOCAL_MACHINE, path_);
        // Tries to remove the shared parent as well. The result is ignored, since NT refuses while
        // another test's key is still below it.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "System\\VeldorKitLinkTarget");
    }
    // The destructor deletes the key, so a copy would delete it while the first object still
    // relies on it.
    LinkTarget(const LinkTarget&) = delete;
    LinkTarget& operator=(const LinkTarget&) = delete;
    const std::string& path() const { return path_; }
    // A link needs the full NT name, in which HKEY_LOCAL_MACHINE is written \Registry\Machine.
    // path() gives the same key for calls that take the root as a handle.
    std::string nt_path() const { return "\\Registry\\Machine\\" + path_; }

private:
    std::string path_;
};

// Makes parent\name a registry link to an NT path: REG_OPTION_CREATE_LINK and a REG_LINK value
// SymbolicLinkValue holding the path in UTF-16.
void make_link(HKEY parent, const char* name, const std::string& nt_path) {
    HKEY link = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_CREATE_LINK,
                              KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr));
    std::string wide;
    // Puts a zero byte after each character, which is UTF-16 with the low byte first for plain
    // ASCII: "A" becomes 41 00. Other characters would come out wrong.
    for (char ch : nt_path) {
        wide += ch;
        wide += '\0';
    }
    // The size is in bytes and covers the path alone, with no ending zero.
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(link, "SymbolicLinkValue", 0, REG_LINK,
                                            reinterpret_cast<const BYTE*>(wide.data()),
                                            static_cast<DWORD>(wide.size())));
    RegCloseKey(link);
}

TEST_F(RegistryTest, ALinkLeadsToItsTargetUnlessOpenedAsALink) {
    ScratchKey scratch;
    LinkTarget target;
    make_link(scratch.key(), "Link", target.nt_path());

    HKEY through = nullptr;
    // Opened without the link option, the handle is that of the target, so "Inner" is listed
    // although the scratch key has no such key.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(scratch.key(), "Link", 0, KEY_READ, &through));
    EXPECT_EQ(enum_keys(through), std::vector<std::string>{"Inner"});
    RegCloseKey(through);
    // A link in the middle of a path is followed too.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(scratch.key(), "Link\\Inner", 0, KEY_READ, &through));
    RegCloseKey(through);

    HKEY itself = nullptr;
    // REG_OPTION_OPEN_LINK stops at the link itself, which has no sub-keys, only the value with
    // its path.
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(scratch.key(), "Link", REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS, &itself));
    EXPECT_TRUE(enum_keys(itself).empty());
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryValueExA(itself, "SymbolicLinkValue", nullptr, &type, nullptr, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_LINK), type);
    // Two bytes for each character of the path, and nothing for an ending zero.
    EXPECT_EQ(target.nt_path().size() * 2, size);

    // Deleted through its own handle, only the link goes.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(itself, ""));
    RegCloseKey(itself);
    // Asked with the link option, so that the answer is about the link and not about its target.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegOpenKeyExA(scratch.key(), "Link", REG_OPTION_OPEN_LINK, KEY_READ, &itself));
    HKEY inner = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, (target.path() + "\\Inner").c_str(),
                                           0, KEY_READ, &inner));
    RegCloseKey(inner);
}

// Deleted by its name from its parent, a link is gone through: the key it leads to goes.
TEST_F(RegistryTest, DeletingALinkByItsNameDeletesItsTarget) {
    ScratchKey scratch;
    LinkTarget target;
    // The link leads to "Inner", which has no sub-keys; NT would refuse to delete the key above
    // it.
    const std::string inner = target.nt_path() + "\\Inner";
    make_link(scratch.key(), "Link", inner);

    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(scratch.key(), "Link"));
    HKEY key = nullptr;
    EXPECT_EQ(
        ERROR_FILE_NOT_FOUND,
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, (target.path() + "\\Inner").c_str(), 0, KEY_READ, &key));
    // The link stays, leading nowhere.
    HKEY itself = nullptr;
    // The target is gone, so only the link option can still open this key.
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(scratch.key(), "Link", REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS, &itself));
    // An empty name deletes the key behind the handle, here the link. Its name would lead to the
    // missing target instead.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(itself, ""));
    RegCloseKey(itself);
}

}  // namespace
