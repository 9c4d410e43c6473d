// DOSSTART.BAT before and after its stage: every byte but the product's lines stays, in each
// kind of line end, after a Ctrl-Z, and with the file's attributes.
#pragma once

#include <string>
#include <vector>

#include "win32/win32.h"

namespace dosstart_test {

struct Case {
    const char* what;
    std::string before;
    std::string after;
    DWORD attributes;
};

inline std::vector<Case> ByteKeepingCases() {
    const std::string tail("\0\x01", 2);  // bytes after the Ctrl-Z, a NUL among them
    return {
        {"CR only", "ECHO OFF\rC:\\VELDOR\\MURVEX.EXE /Q\rCLS\rMSCDEX /D:CD001\r",
         "ECHO OFF\rMSCDEX /D:CD001\r", FILE_ATTRIBUTE_ARCHIVE},
        {"LF only", "ECHO OFF\nMURVEX.EXE\nCLS\nMSCDEX\n", "ECHO OFF\nMSCDEX\n",
         FILE_ATTRIBUTE_ARCHIVE},
        {"CR LF", "ECHO OFF\r\nMURVEX.EXE\r\nMSCDEX\r\n", "ECHO OFF\r\nMSCDEX\r\n",
         FILE_ATTRIBUTE_ARCHIVE},
        {"no line end at all", "C:\\VELDOR\\MURVEX.EXE /Q", "", FILE_ATTRIBUTE_ARCHIVE},
        {"the last line without an end", "REM\r\nC:\\VELDOR\\MURVEX.EXE /Q", "REM\r\n",
         FILE_ATTRIBUTE_ARCHIVE},
        {"mixed, each line keeps its own", "A\rMURVEX.EXE\r\nB\nCLS\rC\r\nD", "A\rB\nC\r\nD",
         FILE_ATTRIBUTE_ARCHIVE},
        {"empty lines stay", "\r\n\nMURVEX.EXE\r\r\n", "\r\n\n\r\n", FILE_ATTRIBUTE_ARCHIVE},
        {"Ctrl-Z with data after it",
         "ECHO OFF\r\nMURVEX.EXE\r\n\x1a"
         "MURVEX.EXE\r\nCLS\r\n" +
             tail,
         "ECHO OFF\r\n\x1a"
         "MURVEX.EXE\r\nCLS\r\n" +
             tail,
         FILE_ATTRIBUTE_ARCHIVE},
        {"hidden and system", "MURVEX.EXE\r\nREM\r\n", "REM\r\n",
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
        {"hidden only", "MURVEX.EXE\r\nREM\r\n", "REM\r\n",
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
    };
}

}  // namespace dosstart_test
