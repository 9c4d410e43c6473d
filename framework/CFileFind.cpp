/*
 * Walks a directory search one entry ahead of the caller. FindFile puts the first match into
 * m_nextInfo; FindNextFile moves it to m_foundInfo, where the getters read, and fetches the one
 * after. That is how it can tell that the entry just delivered is the last.
 */
#include "framework/CFileFind.h"

#include <cstring>

CFileFind::CFileFind() : m_hContext(NULL), m_bGotFound(FALSE), m_bGotNext(FALSE) {
    std::memset(&m_foundInfo, 0, sizeof(m_foundInfo));
    std::memset(&m_nextInfo, 0, sizeof(m_nextInfo));
}

CFileFind::~CFileFind() {
    Close();
}

void CFileFind::Close() {
    if (m_hContext != NULL && m_hContext != INVALID_HANDLE_VALUE) {
        ::FindClose(m_hContext);
    }
    m_hContext = NULL;
    m_bGotFound = FALSE;
    m_bGotNext = FALSE;
    m_strDirectory.Empty();
}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD /*dwUnused*/) {
    Close();
    if (pstrName == NULL) {
        pstrName = "*.*";
    }
    m_hContext = ::FindFirstFileA(pstrName, &m_nextInfo);
    if (m_hContext == INVALID_HANDLE_VALUE) {
        // Saved because Close may change the error code the caller will ask for.
        const DWORD dwError = ::GetLastError();
        Close();
        ::SetLastError(dwError);
        return FALSE;
    }
    m_bGotNext = TRUE;

    const CString strPattern(pstrName);
    const int nBack = strPattern.ReverseFind('\\');
    const int nFront = strPattern.ReverseFind('/');
    // The system returns bare names, so the directory is kept for GetFilePath. For "C:\dir\*.txt"
    // the last backslash is at 6 and Left(7) gives "C:\dir\"; with no separator both are -1 and
    // the result is empty.
    m_strDirectory = strPattern.Left((nBack > nFront ? nBack : nFront) + 1);
    return TRUE;
}

BOOL CFileFind::FindNextFile() {
    if (m_hContext == NULL || !m_bGotNext) {
        return FALSE;
    }
    // With a single match, the first call delivers it and answers FALSE; a further call stops at
    // the test above and leaves that entry in place.
    m_foundInfo = m_nextInfo;
    m_bGotFound = TRUE;
    m_bGotNext = ::FindNextFileA(m_hContext, &m_nextInfo);
    return m_bGotNext;
}

CString CFileFind::GetFileName() const {
    return m_bGotFound ? CString(m_foundInfo.cFileName) : CString();
}

CString CFileFind::GetFilePath() const {
    return m_bGotFound ? m_strDirectory + GetFileName() : CString();
}

DWORD CFileFind::GetLength() const {
    return m_bGotFound ? m_foundInfo.nFileSizeLow : 0;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const {
    return m_bGotFound && (m_foundInfo.dwFileAttributes & dwMask) != 0;
}

BOOL CFileFind::IsDots() const {
    if (!IsDirectory()) {
        return FALSE;
    }
    const char* name = m_foundInfo.cFileName;
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}
