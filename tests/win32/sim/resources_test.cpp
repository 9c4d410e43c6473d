// The simulated machine's reader of compiled .res files: damaged files, and several files in
// one module.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "win32/sim/user/user_control.h"
#include "win32/sim/user/internal/user_resources.h"
#include "win32/win32.h"

extern "C" const unsigned char vl95unst_res_bytes[];
extern "C" const unsigned long vl95unst_res_bytes_size;
extern "C" const unsigned char win32_user_test_res_bytes[];
extern "C" const unsigned long win32_user_test_res_bytes_size;

namespace {

using win32sim::res::parse_res_file;

std::string load_string(UINT id) {
    char buffer[256];
    int n = LoadStringA(nullptr, id, buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

// Puts the module back as the test program links it.
void restore_module() {
    win32sim::clear_module_resources();
    win32sim::set_module_resources(vl95unst_res_bytes, vl95unst_res_bytes_size);
    win32sim::set_module_resources(win32_user_test_res_bytes, win32_user_test_res_bytes_size);
}

TEST(ResFileReader, ReadsEveryRecordOfTheProgramsResources) {
    std::vector<win32sim::res::Resource> all =
        parse_res_file(vl95unst_res_bytes, vl95unst_res_bytes_size);
    ASSERT_FALSE(all.empty());
    bool has_strings = false;
    for (const auto& r : all) {
        if (r.type.is_ordinal && r.type.ordinal == 6)
            has_strings = true;
        EXPECT_LE(r.data + r.size, vl95unst_res_bytes + vl95unst_res_bytes_size);
    }
    EXPECT_TRUE(has_strings);
}

TEST(ResFileReader, ATruncatedFileKeepsTheRecordsBeforeTheCut) {
    const size_t size = win32_user_test_res_bytes_size;
    const size_t whole = parse_res_file(win32_user_test_res_bytes, size).size();
    size_t previous = 0;
    for (size_t cut = 0; cut <= size; ++cut) {
        // A copy of exactly `cut` bytes, so that a read past the cut would be caught.
        std::vector<unsigned char> part(win32_user_test_res_bytes, win32_user_test_res_bytes + cut);
        size_t n = parse_res_file(part.data(), part.size()).size();
        EXPECT_GE(n, previous) << cut;
        EXPECT_LE(n, whole) << cut;
        previous = n;
    }
    EXPECT_EQ(previous, whole);
}

TEST(ResFileReader, AHeaderThatLiesEndsTheReading) {
    std::vector<unsigned char> bytes(win32_user_test_res_bytes,
                                     win32_user_test_res_bytes + win32_user_test_res_bytes_size);
    // The first record is the empty one of 32 bytes; make the second claim a huge data size.
    ASSERT_GT(bytes.size(), 40u);
    const unsigned char huge[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    std::memcpy(&bytes[32], huge, 4);
    EXPECT_TRUE(parse_res_file(bytes.data(), bytes.size()).empty());
    const unsigned char tiny[4] = {4, 0, 0, 0};
    std::memcpy(&bytes[36], tiny, 4);  // a header size shorter than any header
    EXPECT_TRUE(parse_res_file(bytes.data(), bytes.size()).empty());
    EXPECT_TRUE(parse_res_file(nullptr, 100).empty());
}

TEST(ModuleResources, DialogsFromATruncatedFileAreMadeWholeOrNotAtAll) {
    const size_t size = win32_user_test_res_bytes_size;
    int made = 0;
    for (size_t cut = 0; cut <= size; cut += 2) {
        std::vector<unsigned char> part(win32_user_test_res_bytes, win32_user_test_res_bytes + cut);
        win32sim::clear_module_resources();
        win32sim::set_module_resources(part.data(), part.size());
        for (int id : {901, 902}) {
            HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(id), nullptr, nullptr, 0);
            if (dialog == nullptr)
                continue;
            ++made;
            EXPECT_NE(GetDlgItem(dialog, 1001), nullptr) << cut;
            DestroyWindow(dialog);
        }
    }
    restore_module();
    EXPECT_GT(made, 0);
}

// A template whose style makes a child window cannot be made without a parent, as Windows
// refuses it (ERROR_TLW_WITH_WSCHILD); with a parent it is made as that parent's child.
TEST(ModuleResources, AChildDialogNeedsItsParent) {
    std::vector<unsigned char> file(32, 0);
    file[4] = 32;  // the empty first record
    file[8] = 0xFF, file[9] = 0xFF, file[12] = 0xFF, file[13] = 0xFF;
    // DLGTEMPLATE: style WS_CHILD | WS_VISIBLE, no extended style, no items, no menu, class
    // or title.
    std::vector<unsigned char> data = {0x00, 0x00, 0x00, 0x50, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<unsigned char> header = {0,    0,    0,    0,  32, 0, 0, 0, 0xFF, 0xFF, 5,
                                         0,    0xFF, 0xFF, 77, 0,  0, 0, 0, 0,    0x30, 0x10,
                                         0x09, 0x04, 0,    0,  0,  0, 0, 0, 0,    0};
    header[0] = static_cast<unsigned char>(data.size());
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), data.begin(), data.end());
    win32sim::clear_module_resources();
    win32sim::set_module_resources(file.data(), file.size());

    SetLastError(0xdeadbeef);
    EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(77), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{1406});  // ERROR_TLW_WITH_WSCHILD
    restore_module();
    HWND owner = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(901), nullptr, nullptr, 0);
    ASSERT_NE(owner, nullptr);
    win32sim::set_module_resources(file.data(), file.size());
    HWND child = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(77), owner, nullptr, 0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), owner);
    DestroyWindow(owner);
    restore_module();
}

TEST(ModuleResources, AStringDefinedTwiceComesFromTheFileAddedFirst) {
    // A second file whose block 1 has string 13 = "X"; added after the program's, it loses.
    // Record layout: sizes, type RT_STRING, name 1, then the flags; data: 16 counted strings.
    std::vector<unsigned char> file(32, 0);
    file[4] = 32;  // the empty first record
    file[8] = 0xFF, file[9] = 0xFF, file[12] = 0xFF, file[13] = 0xFF;
    std::vector<unsigned char> data(32, 0);
    data[26] = 1;    // string 13's length ...
    data[28] = 'X';  // ... and its one character
    data.resize(34);
    data[32] = 0;
    data[33] = 0;  // strings 14 and 15 stay empty (lengths 0)
    std::vector<unsigned char> header = {0,    0,    0,    0, 32, 0, 0, 0, 0xFF, 0xFF, 6,
                                         0,    0xFF, 0xFF, 1, 0,  0, 0, 0, 0,    0x30, 0x10,
                                         0x09, 0x04, 0,    0, 0,  0, 0, 0, 0,    0};
    header[0] = static_cast<unsigned char>(data.size());
    std::vector<unsigned char> second = file;
    second.insert(second.end(), header.begin(), header.end());
    second.insert(second.end(), data.begin(), data.end());

    win32sim::clear_module_resources();
    EXPECT_EQ(load_string(13), "");
    win32sim::set_module_resources(second.data(), second.size());
    EXPECT_EQ(load_string(13), "X");
    win32sim::set_module_resources(vl95unst_res_bytes, vl95unst_res_bytes_size);
    EXPECT_EQ(load_string(13), "X");
    EXPECT_EQ(load_string(3), "");  // the rest of block 1 comes from the first file too

    win32sim::clear_module_resources();
    win32sim::set_module_resources(vl95unst_res_bytes, vl95unst_res_bytes_size);
    win32sim::set_module_resources(second.data(), second.size());
    EXPECT_EQ(load_string(13), "VELDOR Uninstall Error");
    restore_module();
    EXPECT_EQ(load_string(13), "VELDOR Uninstall Error");
}

}  // namespace
