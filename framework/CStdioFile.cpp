#include "framework/CStdioFile.h"

#include <cstring>

namespace {
const BYTE kCtrlZ = 0x1A;
const size_t kReadAheadSize = 4096;
}  // namespace

CStdioFile::CStdioFile()
    : m_bText(TRUE), m_bAppend(FALSE), m_bTextEnded(FALSE), m_bReadFailed(FALSE), m_nNext(0) {}

CStdioFile::~CStdioFile() {
    if (m_hFile != hFileNull && m_bCloseOnDelete) {
        Close();
    }
}

void CStdioFile::ResetStream() {
    m_bTextEnded = FALSE;
    m_bReadFailed = FALSE;
    m_readAhead.clear();
    m_nNext = 0;
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    ResetStream();
    if (!CFile::Open(lpszFileName, nOpenFlags & ~static_cast<UINT>(typeText | typeBinary),
                     pError)) {
        return FALSE;
    }
    m_bText = (nOpenFlags & typeBinary) == 0;
    const BOOL bCreate = (nOpenFlags & modeCreate) != 0;
    const BOOL bNoTruncate = (nOpenFlags & modeNoTruncate) != 0;
    const BOOL bWrite = (nOpenFlags & (modeWrite | modeReadWrite)) != 0;
    m_bAppend = bCreate ? bNoTruncate : ((nOpenFlags & modeWrite) != 0);
    if (!bWrite) {
        m_bAppend = FALSE;
    }
    return TRUE;
}

BOOL CStdioFile::PeekRaw(BYTE& byte) {
    if (m_nNext >= m_readAhead.size()) {
        m_readAhead.resize(kReadAheadSize);
        UINT nRead = 0;
        const BOOL bOk = RawRead(m_readAhead.data(), static_cast<UINT>(m_readAhead.size()), nRead);
        m_readAhead.resize(bOk ? nRead : 0);
        m_nNext = 0;
        m_bReadFailed = !bOk;
        if (m_readAhead.empty()) {
            return FALSE;
        }
    }
    byte = m_readAhead[m_nNext];
    return TRUE;
}

BOOL CStdioFile::NextTextByte(BYTE& byte) {
    if (m_bTextEnded || !PeekRaw(byte)) {
        return FALSE;
    }
    if (!m_bText) {
        DropRaw();
        return TRUE;
    }
    if (byte == kCtrlZ) {
        m_bTextEnded = TRUE;
        return FALSE;
    }
    DropRaw();
    if (byte == '\r') {
        BYTE next = 0;
        if (PeekRaw(next) && next == '\n') {
            DropRaw();
            byte = '\n';
        }
    }
    return TRUE;
}

BOOL CStdioFile::ReadBytes(void* lpBuf, UINT nCount, UINT& nRead) {
    BYTE* pOut = static_cast<BYTE*>(lpBuf);
    nRead = 0;
    BYTE byte = 0;
    while (nRead < nCount && NextTextByte(byte)) {
        pOut[nRead++] = byte;
    }
    return !m_bReadFailed;
}

BOOL CStdioFile::ReadString(CString& rString) {
    rString.Empty();
    std::vector<TCHAR> line;
    BOOL bAny = FALSE;
    BYTE byte = 0;
    while (NextTextByte(byte)) {
        bAny = TRUE;
        if (byte == '\n') {
            break;
        }
        line.push_back(static_cast<TCHAR>(byte));
    }
    if (m_bReadFailed) {
        return FALSE;
    }
    rString = CString(line.data(), static_cast<int>(line.size()));
    return bAny;
}

BOOL CStdioFile::DiscardReadAhead() {
    const size_t nUnread = m_readAhead.size() - m_nNext;
    m_readAhead.clear();
    m_nNext = 0;
    if (nUnread == 0) {
        return TRUE;
    }
    return RawSeek(-static_cast<LONG>(nUnread), current) >= 0;
}

BOOL CStdioFile::WriteBytes(const void* lpBuf, UINT nCount, UINT& nWritten) {
    nWritten = 0;
    if (!DiscardReadAhead()) {
        return FALSE;
    }
    m_bTextEnded = FALSE;
    if (m_bAppend && RawSeek(0, end) < 0) {
        return FALSE;
    }
    const BYTE* pIn = static_cast<const BYTE*>(lpBuf);
    if (!m_bText) {
        return RawWrite(pIn, nCount, nWritten);
    }
    std::vector<BYTE> out;
    out.reserve(nCount + nCount / 8 + 1);
    for (UINT i = 0; i < nCount; ++i) {
        if (pIn[i] == '\n') {
            out.push_back('\r');
        }
        out.push_back(pIn[i]);
    }
    UINT nRaw = 0;
    const BOOL bOk = RawWrite(out.data(), static_cast<UINT>(out.size()), nRaw);
    nWritten = bOk ? nCount : 0;
    return bOk;
}

void CStdioFile::WriteString(LPCTSTR lpsz) {
    UINT nWritten = 0;
    WriteString(lpsz, nWritten);
}

BOOL CStdioFile::WriteString(LPCTSTR lpsz, UINT& nWritten) {
    nWritten = 0;
    if (lpsz == NULL) {
        return TRUE;
    }
    return WriteBytes(lpsz, static_cast<UINT>(std::strlen(lpsz)), nWritten);
}

LONG CStdioFile::Seek(LONG lOff, UINT nFrom) {
    if (nFrom == current) {
        lOff -= static_cast<LONG>(m_readAhead.size() - m_nNext);
    }
    m_readAhead.clear();
    m_nNext = 0;
    m_bTextEnded = FALSE;
    m_bReadFailed = FALSE;
    return RawSeek(lOff, nFrom);
}

DWORD CStdioFile::GetPosition() const {
    return CFile::GetPosition() - static_cast<DWORD>(m_readAhead.size() - m_nNext);
}

BOOL CStdioFile::Close() {
    ResetStream();
    return CFile::Close();
}

void CStdioFile::Abort() {
    ResetStream();
    CFile::Abort();
}
