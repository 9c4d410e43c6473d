// CFileFind: a directory search by pattern (FindFirstFileA / FindNextFileA).
// Use: FindFile(pattern), then FindNextFile before each entry; FindNextFile answers FALSE
// when the entry it has just moved to is the last one, so the loop is
//     BOOL bWorking = finder.FindFile(pattern);
//     while (bWorking) { bWorking = finder.FindNextFile(); ...use the entry... }
// The entry getters read the entry FindNextFile moved to (empty / FALSE before the first).
#pragma once

#include "framework/CObject.h"
#include "framework/CString.h"

class CFileFind : public CObject {
public:
    CFileFind();
    ~CFileFind() override;

    // Starts a search; FALSE when nothing matches (GetLastError tells why).
    BOOL FindFile(LPCTSTR pstrName = NULL, DWORD dwUnused = 0);
    // Moves to the next entry; FALSE when that entry is the last one (or there is none).
    BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    // The pattern's directory part (up to and including its last backslash or slash), then
    // the name. A pattern without a directory part gives the bare name.
    CString GetFilePath() const;
    DWORD GetLength() const;
    BOOL MatchesMask(DWORD dwMask) const;
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
    // TRUE for the "." and ".." entries of a directory.
    BOOL IsDots() const;

private:
    HANDLE m_hContext;
    BOOL m_bGotFound;  // m_foundInfo holds an entry
    BOOL m_bGotNext;   // m_nextInfo holds the entry after it
    WIN32_FIND_DATAA m_foundInfo;
    WIN32_FIND_DATAA m_nextInfo;
    CString m_strDirectory;
};
