// Module conformance: the program module's file name.
#include <cstring>

#include "tests/win32/kernel_conformance.h"

namespace {

using conformance::KernelTest;
using conformance::kSentinel;

using ModuleTest = KernelTest;

// Asks for the path of the running program with ample, short and just too small buffers, and
// checks the returned length, the text and the last error.
TEST_F(ModuleTest, TheProgramModuleNamesAnExecutable) {
    char path[MAX_PATH];
    SetLastError(kSentinel);
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length above 4 keeps length - 4 from wrapping below zero.
    ASSERT_GT(length, 4u);
    EXPECT_EQ(std::strlen(path), length);
    EXPECT_TRUE(conformance::same_text(std::string(path).substr(length - 4), ".exe")) << path;
    char again[MAX_PATH];
    EXPECT_EQ(length, GetModuleFileNameA(GetModuleHandleA(nullptr), again, sizeof again));
    EXPECT_STREQ(path, again);
}

TEST_F(ModuleTest, AShortBufferGetsTheNameCutWithoutItsZero) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    char small[8];
    // The filler shows whether anything is written past the four bytes offered.
    std::memset(small, 'x', sizeof small);
    SetLastError(kSentinel);
    EXPECT_EQ(4u, GetModuleFileNameA(nullptr, small, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(std::string(path, 4), std::string(small, 4));
    EXPECT_EQ('x', small[4]);
    SetLastError(kSentinel);
    char exact[MAX_PATH];
    // One byte too few: the name fits but its zero does not, so a path of 20 characters fails with
    // a buffer of 20 and needs 21.
    EXPECT_EQ(length, GetModuleFileNameA(nullptr, exact, length));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
}

}  // namespace
