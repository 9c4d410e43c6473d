// CFile: an unbuffered file on a Win32 handle, opened with MFC's mode flags (see Open).
// The framework does not throw. Every operation that can fail has a form that answers BOOL;
// after a failure ::GetLastError() tells why. The MFC-shaped forms (UINT Read, void Write,
// LONG Seek, ...) are kept for callers that do not look at failures.
#pragma once

#include "framework/CFileException.h"
#include "framework/CObject.h"
#include "framework/CString.h"

class CFile : public CObject {
public:
    // Open flags. Access: one of modeRead, modeWrite, modeReadWrite. Sharing: one of
    // shareCompat (treated as exclusive), shareExclusive, shareDenyWrite, shareDenyRead,
    // shareDenyNone. modeCreate creates or truncates; with modeNoTruncate it opens an existing
    // file as it is. typeText and typeBinary matter only to CStdioFile.
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

    // The handle of a file that is not open.
    static const HANDLE hFileNull;

    CFile();
    ~CFile() override;  // closes the file if it is open

    // Opens the file; FALSE when CreateFileA fails, with the reason in *pError if given.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);

    // Reads up to nCount bytes; nRead tells how many (0 at the end of the file).
    // FALSE when the system reports a failure.
    BOOL Read(void* lpBuf, UINT nCount, UINT& nRead);
    // The bytes read; 0 at the end of the file and after a failure.
    UINT Read(void* lpBuf, UINT nCount);
    // Writes nCount bytes; nWritten tells how many were written. FALSE when the system
    // reports a failure or wrote fewer bytes than asked (a full disk).
    BOOL Write(const void* lpBuf, UINT nCount, UINT& nWritten);
    void Write(const void* lpBuf, UINT nCount);

    // Moves the position; answers the new position from the start, -1 on failure.
    virtual LONG Seek(LONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    DWORD SeekToEnd() { return static_cast<DWORD>(Seek(0, end)); }
    virtual DWORD GetPosition() const;
    // The file's size in bytes (0 when it cannot be told).
    virtual DWORD GetLength() const;
    // Makes the file dwNewLen bytes long (the position moves there).
    virtual BOOL SetLength(DWORD dwNewLen);
    virtual BOOL Flush();
    // Closes the file; FALSE when closing failed (the file counts as closed all the same).
    virtual BOOL Close();
    // Closes the file and ignores any failure.
    virtual void Abort();

    // The name given to Open.
    const CString& GetFilePath() const { return m_strFileName; }

    HANDLE m_hFile;

protected:
    // The byte transfers that Read and Write run; CStdioFile translates text through them.
    virtual BOOL ReadBytes(void* lpBuf, UINT nCount, UINT& nRead);
    virtual BOOL WriteBytes(const void* lpBuf, UINT nCount, UINT& nWritten);
    // Transfers on the handle itself, beneath any translation.
    BOOL RawRead(void* lpBuf, UINT nCount, UINT& nRead);
    BOOL RawWrite(const void* lpBuf, UINT nCount, UINT& nWritten);
    LONG RawSeek(LONG lOff, UINT nFrom);

    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};
