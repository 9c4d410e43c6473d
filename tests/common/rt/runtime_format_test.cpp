// The shared run-time's formatting, built natively, against the host's C library: the same
// lines from rt::format as from glibc's snprintf for every formatting case.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "common/rt/format.h"
#include "tests/common/rt/runtime_lines.h"

namespace {

int runtime_snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = rt::format(buffer, size, format, args, nullptr);
    va_end(args);
    return length;
}

std::vector<std::string> format_lines(runtime_lines::print_function print) {
    std::vector<std::string> lines;
    runtime_lines::format_lines([&](const char* text) { lines.push_back(text); }, print);
    return lines;
}

TEST(RuntimeFormatTest, EveryCaseAgreesWithTheHostCLibrary) {
    const std::vector<std::string> runtime = format_lines(runtime_snprintf);
    const std::vector<std::string> host = format_lines(std::snprintf);
    ASSERT_EQ(runtime.size(), host.size());
    ASSERT_FALSE(host.empty());
    for (size_t i = 0; i < host.size(); ++i) {
        EXPECT_EQ(runtime[i], host[i]) << "case " << i;
    }
}

// The alternate octal form of zero with precision 0 is "0", as C says and glibc answers; the
// C library of the Windows toolchain answers nothing, so this case is not in the shared table.
TEST(RuntimeFormatTest, AlternateOctalZeroWithNoPrecisionIsOneZero) {
    char runtime[16];
    char host[16];
    EXPECT_EQ(runtime_snprintf(runtime, sizeof runtime, "[%#.0o]", 0u), 3);
    EXPECT_STREQ(runtime, "[0]");
    std::snprintf(host, sizeof host, "[%#.0o]", 0u);
    EXPECT_STREQ(runtime, host);
}

// Conversions the run-time does not format stand as written (a lone % at the end too), and
// their arguments are taken: the conversion after them still finds its own.
TEST(RuntimeFormatTest, UnformattedConversionsStandAsWrittenAndTakeTheirArguments) {
    char text[64];
    int stored = 0;
    EXPECT_EQ(runtime_snprintf(text, sizeof text, "[%5.2f] %d", 3.14159, 9), 9);
    EXPECT_STREQ(text, "[%5.2f] 9");
    EXPECT_EQ(runtime_snprintf(text, sizeof text, "%n|%ls|%lc|%d", &stored, L"wide", L'w', 4), 12);
    EXPECT_STREQ(text, "%n|%ls|%lc|4");
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(runtime_snprintf(text, sizeof text, "%y|%d|%", 6), 6);
    EXPECT_STREQ(text, "%y|6|%");
}

// With a converter, %ls and %lc write its bytes, cut at whole characters by the precision.
TEST(RuntimeFormatTest, WideConversionsWriteTheConvertersBytes) {
    const rt::wide_to_bytes doubled = [](wchar_t wc, char(&bytes)[rt::wide_bytes_max]) -> size_t {
        bytes[0] = static_cast<char>(wc);
        bytes[1] = static_cast<char>(wc);
        return 2;
    };
    const auto print = [&](char* buffer, size_t size, const char* format, ...) {
        va_list args;
        va_start(args, format);
        const int length = rt::format(buffer, size, format, args, doubled);
        va_end(args);
        return length;
    };
    char text[64];
    EXPECT_EQ(print(text, sizeof text, "%ls|%.3ls|%-3lc|%5ls|", L"ab", L"xyz", L'q', L"c"), 18);
    EXPECT_STREQ(text, "aabb|xx|qq |   cc|");
}

}  // namespace
