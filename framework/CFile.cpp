/*
 * Keeps one Win32 file handle and turns MFC-style flags and calls into system calls. The public
 * Read and Write go through the virtual ReadBytes and WriteBytes, which here lead straight to
 * RawRead and RawWrite; a derived class can step in between. A handle equal to hFileNull means the
 * file is closed, and m_bCloseOnDelete tells whether the destructor must close it. Failures come
 * back as return values, with the reason left in GetLastError.
 */
#include "framework/CFile.h"

namespace {
const DWORD kErrorDiskFull = 112;  // ERROR_DISK_FULL: what a short write means
}  // namespace

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

CFile::~CFile() {
    // A handle placed in m_hFile without Open leaves the flag FALSE and is not closed here. In a
    // destructor the call reaches CFile's own Close, so a derived class must finish its own work
    // in its own destructor.
    if (m_hFile != hFileNull && m_bCloseOnDelete) {
        Close();
    }
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    // Reset before anything can fail, so a failed Open leaves the object closed, though with the
    // name recorded.
    m_bCloseOnDelete = FALSE;
    m_hFile = hFileNull;
    m_strFileName = lpszFileName;

    DWORD dwAccess = 0;
    // modeRead is 0 and cannot be tested as a bit, so the two access bits are compared as one
    // value.
    switch (nOpenFlags & 3) {
        case modeRead:
            dwAccess = GENERIC_READ;
            break;
        case modeWrite:
            dwAccess = GENERIC_WRITE;
            break;
        case modeReadWrite:
            dwAccess = GENERIC_READ | GENERIC_WRITE;
            break;
        default:  // both access bits: not a mode
            if (pError != NULL) {
                pError->m_cause = CFileException::generic;
                pError->m_lOsError = ERROR_INVALID_PARAMETER;
                pError->m_strFileName = lpszFileName;
            }
            ::SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }

    // Compatibility mode is exclusive, as on Win32 systems; so is an unknown share value.
    DWORD dwShareMode = 0;
    // Sharing is a value and not a set of bits: shareDenyRead (0x30) equals 0x10 and 0x20
    // together, so the whole field is compared.
    switch (nOpenFlags & 0x70) {
        case shareDenyWrite:
            dwShareMode = FILE_SHARE_READ;
            break;
        case shareDenyRead:
            dwShareMode = FILE_SHARE_WRITE;
            break;
        case shareDenyNone:
            dwShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;
            break;
        default:
            dwShareMode = 0;
            break;
    }

    SECURITY_ATTRIBUTES sa;
    sa.nLength = sizeof(sa);
    sa.lpSecurityDescriptor = NULL;
    // Child processes can inherit the handle unless modeNoInherit is given.
    sa.bInheritHandle = (nOpenFlags & modeNoInherit) == 0;

    DWORD dwCreateFlag = OPEN_EXISTING;
    if (nOpenFlags & modeCreate) {
        // modeNoTruncate counts only together with modeCreate; alone it leaves OPEN_EXISTING,
        // which fails for a missing file.
        dwCreateFlag = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    }

    HANDLE hFile = ::CreateFileA(lpszFileName, dwAccess, dwShareMode, &sa, dwCreateFlag,
                                 FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        // Read at once and set again at the end, because filling in the exception may make system
        // calls that change it.
        const DWORD dwError = ::GetLastError();
        if (pError != NULL) {
            pError->m_lOsError = static_cast<LONG>(dwError);
            pError->m_cause = CFileException::OsErrorToException(pError->m_lOsError);
            pError->m_strFileName = lpszFileName;
        }
        ::SetLastError(dwError);
        return FALSE;
    }
    m_hFile = hFile;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

BOOL CFile::Read(void* lpBuf, UINT nCount, UINT& nRead) {
    return ReadBytes(lpBuf, nCount, nRead);
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    UINT nRead = 0;
    return ReadBytes(lpBuf, nCount, nRead) ? nRead : 0;
}

BOOL CFile::Write(const void* lpBuf, UINT nCount, UINT& nWritten) {
    return WriteBytes(lpBuf, nCount, nWritten);
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    UINT nWritten = 0;
    WriteBytes(lpBuf, nCount, nWritten);
}

BOOL CFile::ReadBytes(void* lpBuf, UINT nCount, UINT& nRead) {
    return RawRead(lpBuf, nCount, nRead);
}

BOOL CFile::WriteBytes(const void* lpBuf, UINT nCount, UINT& nWritten) {
    return RawWrite(lpBuf, nCount, nWritten);
}

BOOL CFile::RawRead(void* lpBuf, UINT nCount, UINT& nRead) {
    nRead = 0;
    // An empty request succeeds without touching the handle, even when the file is closed.
    if (nCount == 0) {
        return TRUE;
    }
    DWORD dwRead = 0;
    if (!::ReadFile(m_hFile, lpBuf, nCount, &dwRead, NULL)) {
        return FALSE;
    }
    nRead = dwRead;
    return TRUE;
}

BOOL CFile::RawWrite(const void* lpBuf, UINT nCount, UINT& nWritten) {
    nWritten = 0;
    if (nCount == 0) {
        return TRUE;
    }
    DWORD dwWritten = 0;
    if (!::WriteFile(m_hFile, lpBuf, nCount, &dwWritten, NULL)) {
        return FALSE;
    }
    nWritten = dwWritten;
    // WriteFile can report success after a short write, which leaves no error code, so one is set
    // here. nWritten still tells how much went out.
    if (nWritten < nCount) {
        ::SetLastError(kErrorDiskFull);
        return FALSE;
    }
    return TRUE;
}

LONG CFile::RawSeek(LONG lOff, UINT nFrom) {
    // begin, current and end have the values of FILE_BEGIN, FILE_CURRENT and FILE_END, so nFrom
    // passes unchanged. Without a high word the distance is a signed 32-bit number.
    const DWORD dwNew = ::SetFilePointer(m_hFile, lOff, NULL, nFrom);
    if (dwNew == INVALID_SET_FILE_POINTER) {
        return -1;
    }
    return static_cast<LONG>(dwNew);
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
    return RawSeek(lOff, nFrom);
}

DWORD CFile::GetPosition() const {
    // Moving by 0 bytes from the current position changes nothing and answers where it is.
    const DWORD dwPos = ::SetFilePointer(m_hFile, 0, NULL, FILE_CURRENT);
    return dwPos == INVALID_SET_FILE_POINTER ? 0 : dwPos;
}

DWORD CFile::GetLength() const {
    const DWORD dwLen = ::GetFileSize(m_hFile, NULL);
    return dwLen == INVALID_FILE_SIZE ? 0 : dwLen;
}

BOOL CFile::SetLength(DWORD dwNewLen) {
    // SetEndOfFile cuts or extends the file at the current position, so the move must come first.
    if (Seek(static_cast<LONG>(dwNewLen), begin) < 0) {
        return FALSE;
    }
    return ::SetEndOfFile(m_hFile);
}

BOOL CFile::Flush() {
    if (m_hFile == hFileNull) {
        return TRUE;
    }
    return ::FlushFileBuffers(m_hFile);
}

BOOL CFile::Close() {
    BOOL bResult = TRUE;
    if (m_hFile != hFileNull) {
        bResult = ::CloseHandle(m_hFile);
    }
    // Cleared even after a failure, so that a second Close or the destructor does not close the
    // same handle again.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    return bResult;
}

void CFile::Abort() {
    if (m_hFile != hFileNull) {
        ::CloseHandle(m_hFile);
    }
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
}
