#include "framework/CFileException.h"

// Win32 error codes by number, so that the table does not depend on which of the many
// ERROR_ names a platform header spells out.
int CFileException::OsErrorToException(LONG lOsError) {
    switch (lOsError) {
        case 0:  // ERROR_SUCCESS
            return none;
        case 2:  // ERROR_FILE_NOT_FOUND
            return fileNotFound;
        case 3:    // ERROR_PATH_NOT_FOUND
        case 15:   // ERROR_INVALID_DRIVE
        case 123:  // ERROR_INVALID_NAME
        case 161:  // ERROR_BAD_PATHNAME
            return badPath;
        case 4:  // ERROR_TOO_MANY_OPEN_FILES
            return tooManyOpenFiles;
        case 5:   // ERROR_ACCESS_DENIED
        case 19:  // ERROR_WRITE_PROTECT
            return accessDenied;
        case 6:  // ERROR_INVALID_HANDLE
            return invalidFile;
        case 16:  // ERROR_CURRENT_DIRECTORY
            return removeCurrentDir;
        case 82:  // ERROR_CANNOT_MAKE
            return directoryFull;
        case 25:   // ERROR_SEEK
        case 131:  // ERROR_NEGATIVE_SEEK
        case 132:  // ERROR_SEEK_ON_DEVICE
            return badSeek;
        case 23:  // ERROR_CRC
        case 27:  // ERROR_SECTOR_NOT_FOUND
        case 29:  // ERROR_WRITE_FAULT
        case 30:  // ERROR_READ_FAULT
            return hardIO;
        case 32:  // ERROR_SHARING_VIOLATION
            return sharingViolation;
        case 33:  // ERROR_LOCK_VIOLATION
            return lockViolation;
        case 39:   // ERROR_HANDLE_DISK_FULL
        case 112:  // ERROR_DISK_FULL
            return diskFull;
        case 38:  // ERROR_HANDLE_EOF
            return endOfFile;
        default:
            return generic;
    }
}
