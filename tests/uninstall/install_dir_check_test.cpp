// Which directories taken from the registry may be treated as the product's own folder.
#include <gtest/gtest.h>

#include "uninstall/InstallDirCheck.h"

namespace {

struct DirCase {
    const char* dir;
    const char* windows_dir;
    bool usable;
};

TEST(InstallDirCheck, AcceptsOnlyAFolderOfItsOwn) {
    const DirCase cases[] = {
        {"C:\\VELDOR\\", "C:\\WINDOWS", true},
        {"C:\\Program Files\\VELDOR\\", "C:\\WINDOWS", true},
        {"D:\\TOOLS\\AV\\VELDOR\\", "C:\\WINDOWS", true},
        {"C:\\WINDOWS\\VELDOR\\", "C:\\WINDOWS", true},  // inside Windows, not holding it
        {"C:\\WIN\\", "C:\\WINDOWS", true},              // a prefix of the name is no parent
        {"C:\\VELDOR\\", "", true},                      // no Windows directory known
        {"\\\\SERVER\\SHARE\\VELDOR\\", "C:\\WINDOWS", true},
        {"", "C:\\WINDOWS", false},        // no backslash in the value at all
        {"C:\\", "C:\\WINDOWS", false},    // C:\ZAV.VXD
        {"d:\\\\", "C:\\WINDOWS", false},  // a drive root written with two backslashes
        {"\\", "C:\\WINDOWS", false},      // the current drive's root
        {"\\\\SERVER\\", "C:\\WINDOWS", false},
        {"\\\\SERVER\\SHARE\\", "C:\\WINDOWS", false},
        {"C:\\WINDOWS\\", "C:\\WINDOWS", false},
        {"c:\\windows\\", "C:\\WINDOWS\\", false},  // any case, either with a backslash
        {"C:\\OS\\", "C:\\OS\\WINDOWS", false},     // holds the Windows directory
        {"C:\\VELDOR\\..\\", "C:\\WINDOWS", false},
        {"C:\\VELDOR\\..\\WINDOWS\\", "C:\\WINDOWS", false},
        {"..\\", "C:\\WINDOWS", false},
        {"C:\\VELDOR\\ .. \\", "C:\\WINDOWS", false},
        {"C:\\VELDOR\\..OLD\\", "C:\\WINDOWS", true},  // a name that begins with dots
        // Empty and single-dot parts name no folder: these are the root or Windows itself.
        {"C:\\.\\", "C:\\WINDOWS", false},
        {"C:\\ . \\.\\", "C:\\WINDOWS", false},
        {"\\.\\", "C:\\WINDOWS", false},
        {"\\\\SERVER\\.\\SHARE\\", "C:\\WINDOWS", false},
        {"C:\\\\WINDOWS\\", "C:\\WINDOWS", false},
        {"C:\\.\\WINDOWS\\.\\", "C:\\WINDOWS", false},
        {"C:\\OS\\.\\", "C:\\OS\\\\WINDOWS", false},
        {"C:\\.\\VELDOR\\", "C:\\WINDOWS", true},
        {"C:\\VELDOR\\.OLD\\", "C:\\WINDOWS", true},
        {"\\\\SERVER\\SHARE\\\\VELDOR\\", "C:\\WINDOWS", true},
    };
    for (const DirCase& c : cases) {
        SCOPED_TRACE(std::string("dir [") + c.dir + "] windows [" + c.windows_dir + "]");
        EXPECT_EQ(IsUsableInstallDir(c.dir, c.windows_dir), c.usable ? TRUE : FALSE);
    }
}

}  // namespace
