// The DOS run-time against the host's C library: RTPROBE.EXE runs the shared cases of
// tests/common/rt in DOSBox; glibc and the host's 64-bit arithmetic answer the same cases here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/rt/runtime_lines.h"
#include "tests/dos/dosbox_machine.h"

namespace {

std::vector<std::string> expected_lines() {
    std::vector<std::string> lines;
    runtime_lines::all_lines([&](const char* text) { lines.push_back(text); }, std::snprintf);
    return lines;
}

TEST(DosRuntimeTest, FormatsAndDivisionsAgreeWithTheHostCLibrary) {
    dosbox::Machine m;
    const std::string probe =
        (std::filesystem::path(DOS_PROGRAM).parent_path() / "RTPROBE.EXE").string();
    const dosbox::Outcome dos = m.run_dos_program(probe, "", "");
    EXPECT_EQ(dos.status, 0);
    std::vector<std::string> lines;
    std::istringstream in(dos.out);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    const std::vector<std::string> expected = expected_lines();
    ASSERT_EQ(lines.size(), expected.size()) << dos.out;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i], expected[i]) << "case " << i;
    }
}

}  // namespace
