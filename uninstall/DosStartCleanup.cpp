// Third clean-up stage: the DOS virus stopper leaves DOSSTART.BAT, the batch file that Windows
// runs when it restarts in MS-DOS mode. Every line that mentions MURVEX.EXE goes, and so does
// the screen-clearing command that came with it; other lines that merely hold the letters CLS
// (CALL CLSETUP.BAT) stay. Every other byte stays as it was: each line keeps its own ending
// (CR LF, LF, CR or none), whatever follows a Ctrl-Z stays, and the file keeps its attributes.
// A file that is not text is left alone. The file is written back only when a line went, and
// a rewrite that does not happen fails the stage; each line removed and each reason for
// leaving the file is written to the run's log.
#include <vector>

#include "setuputil/EntryHandle.h"
#include "setuputil/PathRules.h"
#include "uninstall/CUninstallApp.h"
#include "uninstall/UninstallLog.h"

namespace {

typedef std::vector<char> Bytes;

const char kBatchName[] = "DOSSTART.BAT";
const char kEndOfText = '\x1a';
// Only this much of the file is looked at to tell text from other data.
const size_t kTextProbeSize = 64 * 1024;
// Names of the rewrite's new text and of the old text while it is replaced: VLU1.TMP, ...
const int kTemporaryNames = 64;
const DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// One line of the file: where its text starts, how long the text is, and how long the line
// is with its ending.
struct BatchLine {
    size_t nStart;
    size_t nTextLength;
    size_t nLength;
};

// The line is the screen-clearing command itself: CLS or @CLS in any case, blanks around it.
BOOL IsScreenClearCommand(const CString& strLine) {
    CStringEx strCommand(strLine);
    if (strCommand.Left(1) == "@") {
        strCommand = strCommand.Mid(1);
    }
    strCommand.MakeUpper();
    return strCommand == "CLS";
}

BOOL IsProductLine(const CString& strLine) {
    CString strUpper(strLine);
    strUpper.MakeUpper();
    return strUpper.Find("MURVEX.EXE") >= 0 || IsScreenClearCommand(strLine);
}

// Where the text ends: at the first Ctrl-Z, or at the end of the file.
size_t TextEnd(const Bytes& data) {
    for (size_t nAt = 0; nAt < data.size(); ++nAt) {
        if (data[nAt] == kEndOfText) {
            return nAt;
        }
    }
    return data.size();
}

// Text has few NUL bytes, and a line end in its first 64 KiB when it is longer.
BOOL LooksLikeText(const Bytes& data, size_t nTextEnd) {
    size_t nProbe = nTextEnd < kTextProbeSize ? nTextEnd : kTextProbeSize;
    size_t nNulls = 0;
    BOOL bLineEnd = FALSE;
    for (size_t nAt = 0; nAt < nProbe; ++nAt) {
        nNulls += data[nAt] == '\0' ? 1 : 0;
        bLineEnd = bLineEnd || data[nAt] == '\r' || data[nAt] == '\n';
    }
    if (nNulls * 16 > nProbe) {
        return FALSE;
    }
    return bLineEnd || nTextEnd < kTextProbeSize;
}

std::vector<BatchLine> SplitLines(const Bytes& data, size_t nTextEnd) {
    std::vector<BatchLine> lines;
    size_t nAt = 0;
    while (nAt < nTextEnd) {
        BatchLine line = {nAt, 0, 0};
        size_t nEnd = nAt;
        while (nEnd < nTextEnd && data[nEnd] != '\r' && data[nEnd] != '\n') {
            ++nEnd;
        }
        line.nTextLength = nEnd - nAt;
        if (nEnd < nTextEnd && data[nEnd] == '\r') {
            ++nEnd;
            if (nEnd < nTextEnd && data[nEnd] == '\n') {
                ++nEnd;
            }
        } else if (nEnd < nTextEnd) {
            ++nEnd;
        }
        line.nLength = nEnd - nAt;
        lines.push_back(line);
        nAt = nEnd;
    }
    return lines;
}

// Reads the whole file through an open handle.
BOOL ReadAll(HANDLE hFile, Bytes& data) {
    DWORD dwHigh = 0;
    DWORD dwSize = GetFileSize(hFile, &dwHigh);
    if ((dwSize == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || dwHigh != 0) {
        return FALSE;
    }
    data.assign(dwSize, '\0');
    size_t nDone = 0;
    while (nDone < data.size()) {
        DWORD dwRead = 0;
        if (!ReadFile(hFile, &data[nDone], static_cast<DWORD>(data.size() - nDone), &dwRead,
                      NULL) ||
            dwRead == 0) {
            return FALSE;
        }
        nDone += dwRead;
    }
    return TRUE;
}

BOOL WriteAll(HANDLE hFile, const Bytes& data) {
    size_t nDone = 0;
    while (nDone < data.size()) {
        DWORD dwWritten = 0;
        if (!WriteFile(hFile, &data[nDone], static_cast<DWORD>(data.size() - nDone), &dwWritten,
                       NULL) ||
            dwWritten == 0) {
            return FALSE;
        }
        nDone += dwWritten;
    }
    return FlushFileBuffers(hFile);
}

CString TemporaryName(const CStringEx& strDir, int nNumber) {
    CString strName;
    strName.Format("VLU%d.TMP", nNumber);
    return strDir.Join(strName);
}

// The new text in a file of its own, made where no other entry stood (an exclusive create),
// and checked through its handle to be that file. The handle stays open, so that the file
// can be moved while it is watched (by path calls it must share deletion for that).
HANDLE CreateNewText(const CStringEx& strDir, const Bytes& data, DWORD dwShare, CString& strPath,
                     int& nNumber) {
    for (nNumber = 1; nNumber <= kTemporaryNames; ++nNumber) {
        strPath = TemporaryName(strDir, nNumber);
        HANDLE hFile = CreateFileA(strPath, GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES, dwShare,
                                   NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (hFile == INVALID_HANDLE_VALUE) {
            DWORD dwError = GetLastError();
            if (dwError == ERROR_FILE_EXISTS || dwError == ERROR_ALREADY_EXISTS) {
                continue;
            }
            LogLeftDosStart("the new text cannot be made, " + ErrorReason(dwError));
            return INVALID_HANDLE_VALUE;
        }
        if (!IsHandleAtPath(hFile, strPath) || !WriteAll(hFile, data)) {
            LogLeftDosStart("the new text cannot be written, " + ErrorReason(GetLastError()));
            BOOL bLeftAtName = FALSE;
            if (CanRemoveByHandle()) {
                // The file made here goes by its handle, wherever it is now; whatever another
                // program put at its name meanwhile stays.
                if (!DeleteThroughHandle(hFile)) {
                    const DWORD dwError = GetLastError();
                    CloseHandle(hFile);
                    LogLeft(kLogFile, strPath,
                            "the new text cannot be removed, " + ErrorReason(dwError));
                    return INVALID_HANDLE_VALUE;
                }
                CloseHandle(hFile);
                bLeftAtName = GetFileAttributesA(strPath) != INVALID_FILE_ATTRIBUTES;
            } else {
                CloseHandle(hFile);
                BOOL bLink = FALSE;
                DWORD dwError = 0;
                EntryRemoval removal = RemoveEntryItself(strPath, bLink, dwError);
                bLeftAtName = removal != entryRemoved && removal != entryAbsent;
            }
            if (bLeftAtName) {
                // Another entry took the name as soon as it was made (a link stays a link).
                LogLeft(kLogFile, strPath, "it is not the new text: left alone");
            }
            return INVALID_HANDLE_VALUE;
        }
        return hFile;
    }
    LogLeftDosStart("no free name for the new text");
    return INVALID_HANDLE_VALUE;
}

// Moves the old file aside to a free name after the new text's; FALSE when it cannot.
BOOL MoveAside(const CString& strPath, const CStringEx& strDir, int nAfter, CString& strAside) {
    for (int nNumber = nAfter + 1; nNumber <= nAfter + kTemporaryNames; ++nNumber) {
        strAside = TemporaryName(strDir, nNumber);
        if (MoveFileA(strPath, strAside)) {
            return TRUE;
        }
        DWORD dwError = GetLastError();
        if (dwError != ERROR_FILE_EXISTS && dwError != ERROR_ALREADY_EXISTS) {
            LogLeftDosStart("the old text cannot be moved aside, " + ErrorReason(dwError));
            return FALSE;
        }
    }
    LogLeftDosStart("no free name for the old text");
    return FALSE;
}

// Writes the old text back at its name, which nothing holds, as a file of its own.
void RestoreOldText(const CString& strPath, const Bytes& original, DWORD dwAttributes) {
    HANDLE hFile =
        CreateFileA(strPath, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        LogLeftDosStart("the old text cannot be written back, " + ErrorReason(GetLastError()));
        return;
    }
    BOOL bWritten = WriteAll(hFile, original);
    DWORD dwError = GetLastError();
    CloseHandle(hFile);
    if (!bWritten) {
        LogLeftDosStart("the old text cannot be written back, " + ErrorReason(dwError));
        return;
    }
    SetFileAttributesA(strPath, dwAttributes & kKeptAttributes);
}

// Puts the new text in the old one's place through the handles of both files, so that each
// move acts on the file that was checked whatever takes their names meanwhile (the old file's
// handle, opened with DELETE access, is closed by the caller, which deletes the old text).
BOOL ReplaceByHandle(HANDLE hOld, const CString& strPath, const CStringEx& strDir,
                     const Bytes& original, const Bytes& data, DWORD dwAttributes) {
    CString strNew;
    int nNew = 0;
    HANDLE hNew = CreateNewText(strDir, data, FILE_SHARE_READ, strNew, nNew);
    if (hNew == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    BOOL bAside = FALSE;
    CString strAside;
    for (int nNumber = nNew + 1; !bAside && nNumber <= nNew + kTemporaryNames; ++nNumber) {
        strAside = TemporaryName(strDir, nNumber);
        bAside = RenameThroughHandle(hOld, strAside);
        DWORD dwError = GetLastError();
        if (!bAside && dwError != ERROR_FILE_EXISTS && dwError != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    if (!bAside) {
        LogLeftDosStart("the old text cannot be moved aside, " + ErrorReason(GetLastError()));
        DeleteThroughHandle(hNew);
        CloseHandle(hNew);
        return FALSE;
    }
    // Some systems (Wine) move and delete an open file by the name it had, so each move and
    // deletion goes only while the name still leads to the file that was checked.
    if (!IsSameFileAtPath(hNew, strNew)) {
        LogLeftDosStart("another entry took the new text's name meanwhile");
        // The new text goes by its handle; what stands at its name stays.
        DeleteThroughHandle(hNew);
        CloseHandle(hNew);
        if (GetFileAttributesA(strNew) != INVALID_FILE_ATTRIBUTES) {
            LogLeft(kLogFile, strNew, "it is not the new text: left alone");
        }
        if (IsSameFileAtPath(hOld, strAside) && RenameThroughHandle(hOld, strPath)) {
            return FALSE;
        }
        // The old text's spare name was taken as well: the old text is written back anew.
        LogLeft(kLogFile, strAside, "it is not the old text: left alone");
        RestoreOldText(strPath, original, dwAttributes);
        return FALSE;
    }
    if (!RenameThroughHandle(hNew, strPath)) {
        LogLeftDosStart("the new text cannot be moved in, " + ErrorReason(GetLastError()));
        RenameThroughHandle(hOld, strPath);
        DeleteThroughHandle(hNew);
        CloseHandle(hNew);
        return FALSE;
    }
    if (!IsSameFileAtPath(hNew, strPath)) {
        // The name that was moved was no longer the new text's.
        LogLeftDosStart("another entry took its name while the new text moved in");
        CloseHandle(hNew);
        LogLeft(kLogFile, strAside, "the old text of DOSSTART.BAT, kept");
        return FALSE;
    }
    SetAttributesThroughHandle(hNew, dwAttributes & kKeptAttributes);
    CloseHandle(hNew);
    if (!IsSameFileAtPath(hOld, strAside)) {
        LogLeft(kLogFile, strAside, "another entry took the old text's spare name: left alone");
        return TRUE;
    }
    // Should this fail, a spare copy of the old text is all that is left behind.
    DeleteThroughHandle(hOld);
    return TRUE;
}

// Puts the new text in the old one's place by path calls, on systems without links, keeping
// the old one's attributes.
BOOL Replace(const CString& strPath, const CStringEx& strDir, const Bytes& data,
             DWORD dwAttributes) {
    CString strNew;
    int nNew = 0;
    HANDLE hNew = CreateNewText(
        strDir, data, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, strNew, nNew);
    if (hNew == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    BOOL bLink = FALSE;
    DWORD dwError = 0;
    CString strAside;
    if (!MoveAside(strPath, strDir, nNew, strAside)) {
        CloseHandle(hNew);
        RemoveEntryItself(strNew, bLink, dwError);
        return FALSE;
    }
    // The new text moves in only while its name still leads to it.
    BOOL bMoved = IsHandleAtPath(hNew, strNew) && MoveFileA(strNew, strPath);
    if (!bMoved) {
        LogLeftDosStart("the new text cannot be moved in, " + ErrorReason(GetLastError()));
        CloseHandle(hNew);
        MoveFileA(strAside, strPath);
        RemoveEntryItself(strNew, bLink, dwError);
        return FALSE;
    }
    CloseHandle(hNew);
    SetFileAttributesA(strPath, dwAttributes & kKeptAttributes);
    // Should this fail, a spare copy of the old text is all that is left behind.
    RemoveEntryItself(strAside, bLink, dwError);
    return TRUE;
}

// Opens the file itself for reading (and for its deletion when dwAccess says so): a link at
// its name is left (INVALID_HANDLE_VALUE, bLink set).
HANDLE OpenBatchItself(const CString& strPath, DWORD dwAttributes, DWORD dwAccess, BOOL& bLink) {
    bLink = (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (bLink) {
        return INVALID_HANDLE_VALUE;
    }
    // Systems without links (Windows 95) do not know the flag either.
    DWORD dwFlags = CanTellFinalPaths() ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    HANDLE hFile =
        CreateFileA(strPath, dwAccess, FILE_SHARE_READ, NULL, OPEN_EXISTING, dwFlags, NULL);
    if (hFile != INVALID_HANDLE_VALUE && !IsHandleAtPath(hFile, strPath)) {
        CloseHandle(hFile);
        bLink = TRUE;
        return INVALID_HANDLE_VALUE;
    }
    return hFile;
}

// The batch file's handle while the stage works on it.
class CBatchHandle {
public:
    explicit CBatchHandle(HANDLE hFile) : m_hFile(hFile) {}
    ~CBatchHandle() { Close(); }
    void Close() {
        if (m_hFile != INVALID_HANDLE_VALUE) {
            CloseHandle(m_hFile);
            m_hFile = INVALID_HANDLE_VALUE;
        }
    }
    CBatchHandle(const CBatchHandle&) = delete;
    CBatchHandle& operator=(const CBatchHandle&) = delete;
    HANDLE Get() const { return m_hFile; }

private:
    HANDLE m_hFile;
};

}  // namespace

BOOL CUninstallApp::CleanDosStartBatch() {
    char szWindowsDir[MAX_PATH] = "";
    UINT nLength = GetWindowsDirectoryA(szWindowsDir, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH) {
        szWindowsDir[0] = '\0';
    }
    CStringEx strDir(szWindowsDir);
    CStringEx strPath = strDir.Join(kBatchName);

    DWORD dwAttributes = GetFileAttributesA(strPath);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES) {
        LogLeftDosStart(ErrorReason(GetLastError()));
        return FALSE;
    }
    if (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        LogLeftDosStart("a folder stands at its name");
        return FALSE;
    }
    // Where the system has links, the file is replaced through its handle, kept open from
    // the reading on. A read-only file is not replaced at all.
    const BOOL bByHandle = CanRemoveByHandle() && (dwAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    BOOL bLink = FALSE;
    CBatchHandle batch(
        OpenBatchItself(strPath, dwAttributes, GENERIC_READ | (bByHandle ? DELETE : 0), bLink));
    if (batch.Get() == INVALID_HANDLE_VALUE) {
        LogLeftDosStart(bLink ? CString("a link: left as it is") : ErrorReason(GetLastError()));
        return FALSE;
    }
    Bytes data;
    BOOL bRead = ReadAll(batch.Get(), data);
    DWORD dwError = GetLastError();
    if (!bByHandle) {
        // Path calls move the file: no handle of its own may stand in their way.
        batch.Close();
    }
    if (!bRead) {
        LogLeftDosStart("it cannot be read, " + ErrorReason(dwError));
        return FALSE;
    }

    size_t nTextEnd = TextEnd(data);
    if (!LooksLikeText(data, nTextEnd)) {
        LogLeftDosStart("not a text file");
        return FALSE;
    }
    Bytes kept;
    std::vector<CString> removed;
    for (const BatchLine& line : SplitLines(data, nTextEnd)) {
        CString strText(&data[line.nStart], static_cast<int>(line.nTextLength));
        if (IsProductLine(strText)) {
            removed.push_back(strText);
        } else {
            kept.insert(kept.end(), data.begin() + static_cast<long>(line.nStart),
                        data.begin() + static_cast<long>(line.nStart + line.nLength));
        }
    }
    if (removed.empty()) {
        return TRUE;
    }
    kept.insert(kept.end(), data.begin() + static_cast<long>(nTextEnd), data.end());

    // The user's read-only mark is kept: such a file is not rewritten.
    if (dwAttributes & FILE_ATTRIBUTE_READONLY) {
        LogLeftDosStart("it is read-only");
        return FALSE;
    }
    BOOL bReplaced = bByHandle
                         ? ReplaceByHandle(batch.Get(), strPath, strDir, data, kept, dwAttributes)
                         : Replace(strPath, strDir, kept, dwAttributes);
    if (!bReplaced) {
        return FALSE;
    }
    for (const CString& strLine : removed) {
        LogRemovedDosStartLine(strLine);
    }
    return TRUE;
}
