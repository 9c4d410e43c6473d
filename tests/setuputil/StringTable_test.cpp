// The string table of VL95UNST, id by id, as LoadStringA serves it from the program's
// resources: every text byte for byte, trailing blanks, doubled blanks and misspellings
// included, and nothing under the ids in between.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "win32/win32.h"

namespace {

struct StringRow {
    UINT id;
    const char* text;
};

const StringRow kStringTable[] = {
    {1, "Unable to obtain the location of the VELDOR directory"},
    {2, "Unable to create the VELDOR Uninstall dialog"},
    {3, "Closing down the VELDOR programs . . . "},
    {4, "Unable to close the VELDOR programs"},
    {5, "Removing registry items . . . "},
    {6, "Unable to remove some of the registry items "},
    {7, "Removing VELDOR files . . ."},
    {8, "Unable to remove some of the VELDOR files "},
    {13, "VELDOR Uninstall Error"},
    {14, "Removing Murvex from DOSSTART.BAT . . . "},
    {15, "Error trying to remove Murvex from DOSSTART.BAT "},
    {16, "*** Error Box Titles ***"},
    {17, "Execute Error!"},
    {18, "Text File Error!"},
    {19, "Ini File Error!"},
    {20, "File Management Error!"},
    {21, "Registry Error!"},
    {22, "Service Error!"},
    {23, "File Management Prompt Error!"},
    {24, "Unzip Error"},
    {25, "Zip Error!"},
    {26, "Batch File Error!"},
    {27, "String Error!"},
    {28, "String List Error!"},
    {100, "*** Error Messages ***"},
    {101, "A handle failed to be found for the window entitled %s"},
    {102, "The window entitled %s failed to be brought to the foreground."},
    {103, "The application %s failed to execute."},
    {104, "The file %s failed to open."},
    {105, "An file operation was attempted without first opening a file."},
    {106, "An ending delimeter was found before the item \"%s\" could be found."},
    {107, "The end of the file has been reached without finding the item \"%s\"."},
    {108, "The file %s could not be written to."},
    {109, "The section %s could not be found."},
    {110, "The key %s could not be found"},
    {111, "The time could not be converted from system time to file time."},
    {112, "The time could not be set on the file %s"},
    {113, "The file %s failed to be deleted."},
    {114, "The time alotted for this operation has been exceeded."},
    {115, "The key %s failed to open"},
    {116, "A value failed to read from the key %s"},
    {117, "The key %s failed to be deleted."},
    {118, "A value failed to be written to the key %s"},
    {119, "The key %s failed to be created."},
    {120, "The file %s does not exist."},
    {121, "The files %s failed to be copied."},
    {122, "The maximum number of recurrsions has been reached."},
    {123, "The directory %s failed to be removed."},
    {124, "The user has decided to abort operation."},
    {125, "The zip file %s failed to be unzipped."},
    {126, "The zip file %s failed to be created."},
    {127, "The current profile was unable to be determined."},
    {128, "The source file %s does not exist"},
    {129, "The source file %s was not able to be opened"},
    {130, "The target file %s does not exist"},
    {131, "The target file %s can not be opened"},
    {132, "The source files %s could not be read"},
    {133, "The target file %s could not be written to."},
    {134,
     "The key %s has been found although it should have been removed.  Please check your security "
     "settings to make sure you have ample rights to this key."},
    {135, "The registry setting %s returned a value of an unexpected type"},
    {136, "The text %s could not be found in the list"},
};

std::string LoadText(UINT id, int& length) {
    char buffer[1024];
    std::memset(buffer, 0x55, sizeof(buffer));
    length = LoadStringA(GetModuleHandleA(NULL), id, buffer, sizeof(buffer));
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

bool InTable(UINT id) {
    for (const StringRow& row : kStringTable) {
        if (row.id == id) {
            return true;
        }
    }
    return false;
}

TEST(StringTable, EveryIdHasItsExactText) {
    for (const StringRow& row : kStringTable) {
        SCOPED_TRACE(testing::Message() << "string " << row.id);
        int length = 0;
        EXPECT_EQ(LoadText(row.id, length), row.text);
        EXPECT_EQ(length, static_cast<int>(std::strlen(row.text)));
    }
}

TEST(StringTable, IdsOutsideTheTableHaveNoText) {
    for (UINT id = 0; id <= 140; ++id) {
        if (InTable(id)) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "string " << id);
        int length = -1;
        EXPECT_EQ(LoadText(id, length), "");
        EXPECT_EQ(length, 0);
    }
}

}  // namespace
