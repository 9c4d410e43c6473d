// LoadStringA, LoadIconA and the resource functions on the project's real resources and the
// suite's own test resources, against the simulated machine and real Win32 alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win32/win32.h"
#include "user_test_res.h"

namespace {

HMODULE program() {
    return GetModuleHandleA(nullptr);
}

// Loads a string into a buffer of `size` bytes filled with '#' beforehand; answers what
// LoadStringA answered and leaves the buffer in `out`.
int load_into(UINT id, int size, std::string* out) {
    std::string buffer(static_cast<size_t>(size) + 8, '#');
    int result = LoadStringA(program(), id, &buffer[0], size);
    *out = buffer;
    return result;
}

std::string load(UINT id) {
    char buffer[512];
    int length = LoadStringA(program(), id, buffer, sizeof buffer);
    return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

TEST(LoadStringA, ReadsTheProgramsStringTableExactly) {
    struct Case {
        UINT id;
        const char* text;
    };
    const Case cases[] = {
        {13, "VELDOR Uninstall Error"},
        {3, "Closing down the VELDOR programs . . . "},
        {16, "*** Error Box Titles ***"},
        {134,
         "The key %s has been found although it should have been removed.  Please check your "
         "security settings to make sure you have ample rights to this key."},
        {IDS_USER_TEST_FIRST, "First test string"},
        {IDS_USER_TEST_LAST_OF_BLOCK, "  two leading and two trailing blanks  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        char buffer[512];
        std::memset(buffer, '#', sizeof buffer);
        int length = LoadStringA(program(), c.id, buffer, sizeof buffer);
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(LoadStringA, CopiesAtMostOneLessThanTheBufferAndAZero) {
    // "First test string" has 17 characters.
    struct Case {
        int size;
        int answer;
        const char* copied;
    };
    const Case cases[] = {
        {64, 17, "First test string"},
        {18, 17, "First test string"},
        {17, 16, "First test strin"},
        {6, 5, "First"},
        {2, 1, "F"},
        {1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string buffer;
        EXPECT_EQ(load_into(IDS_USER_TEST_FIRST, c.size, &buffer), c.answer);
        const size_t n = std::strlen(c.copied);
        EXPECT_EQ(buffer.substr(0, n), c.copied);
        EXPECT_EQ(buffer[n], '\0');
        // Nothing is written past the zero.
        EXPECT_EQ(buffer.substr(n + 1), std::string(buffer.size() - n - 1, '#'));
    }
}

TEST(LoadStringA, AMissingStringGivesZeroAndAnEmptyText) {
    // 9 lies in a block that exists; 4003 in the test block; 30000 in no block at all.
    for (UINT id : {9u, 4003u, 30000u, 0u}) {
        SCOPED_TRACE(id);
        std::string buffer;
        EXPECT_EQ(load_into(id, 32, &buffer), 0);
        EXPECT_EQ(buffer[0], '\0');
        EXPECT_EQ(buffer[1], '#');
    }
}

TEST(LoadStringA, ANullInstanceMeansTheProgramModule) {
    char buffer[64];
    EXPECT_EQ(LoadStringA(nullptr, 13, buffer, sizeof buffer), 22);
    EXPECT_STREQ(buffer, "VELDOR Uninstall Error");
}

TEST(LoadStringA, AZeroSizedBufferIsRefused) {
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(LoadStringA(program(), 13, buffer, 0), -1);
    EXPECT_EQ(buffer[0], '#');
}

TEST(LoadStringA, TextsAreCodePageBytes) {
    EXPECT_EQ(load(IDS_USER_TEST_LATIN), "Caf\xE9 cr\xE8me");
}

TEST(LoadIconA, LoadsTheIconResourceOnceAndSharesIt) {
    HICON icon = LoadIconA(program(), MAKEINTRESOURCEA(IDI_USER_TEST));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(program(), MAKEINTRESOURCEA(IDI_USER_TEST)), icon);
    EXPECT_EQ(LoadIconA(program(), "#900"), icon);
    EXPECT_EQ(LoadIconA(program(), MAKEINTRESOURCEA(899)), nullptr);
}

TEST(FindResourceA, FindsTheDialogTemplateByNumberAndByText) {
    HRSRC found = FindResourceA(program(), MAKEINTRESOURCEA(IDD_USER_TEST_EX), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FindResourceA(program(), "#901", RT_DIALOG), found);
    DWORD size = SizeofResource(program(), found);
    EXPECT_GT(size, 26u);
    const unsigned char* bytes =
        static_cast<const unsigned char*>(LockResource(LoadResource(program(), found)));
    ASSERT_NE(bytes, nullptr);
    // An extended template opens with version 1 and the signature FFFF.
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 1);
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 0xFFFF);
    EXPECT_EQ(FindResourceA(program(), MAKEINTRESOURCEA(IDD_USER_TEST_EX), RT_STRING), nullptr);
    EXPECT_EQ(FindResourceA(program(), MAKEINTRESOURCEA(903), RT_DIALOG), nullptr);
}

}  // namespace
