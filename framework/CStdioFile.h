// CStdioFile: a CFile with lines of text. Opened with typeText (the default unless
// typeBinary is given), it reads and writes the system's text format:
// - reading: a CR right before an LF is dropped, a CR anywhere else stays; a Ctrl-Z byte
//   (1Ah) ends the text and nothing after it is read;
// - writing: every LF is written as CR LF; nothing else changes and no Ctrl-Z is added.
// With typeBinary the bytes pass unchanged. Like the C library's streams that MFC's class
// uses, a file opened for writing without modeCreate, or with modeCreate | modeNoTruncate,
// appends: every write goes to the end of the file.
#pragma once

#include <vector>

#include "framework/CFile.h"

class CStdioFile : public CFile {
public:
    CStdioFile();
    ~CStdioFile() override;

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL) override;

    // Reads the next line, of any length, into rString without its line end. A last line
    // without a line end is a line. FALSE at the end of the text, when nothing was left to
    // read (rString is then empty), and on a read failure.
    BOOL ReadString(CString& rString);
    // Writes the text as it stands, each "\n" as a line end (CR LF in text mode).
    void WriteString(LPCTSTR lpsz);
    // The same, answering FALSE when writing failed.
    BOOL WriteString(LPCTSTR lpsz, UINT& nWritten);

    LONG Seek(LONG lOff, UINT nFrom) override;
    DWORD GetPosition() const override;
    BOOL Close() override;
    void Abort() override;

protected:
    BOOL ReadBytes(void* lpBuf, UINT nCount, UINT& nRead) override;
    BOOL WriteBytes(const void* lpBuf, UINT nCount, UINT& nWritten) override;

private:
    // The next raw byte of the file through the read-ahead buffer; FALSE at the end of the
    // file or on failure (m_bReadFailed tells which).
    BOOL PeekRaw(BYTE& byte);
    void DropRaw() { ++m_nNext; }
    // The next byte of the text after translation; FALSE at the end of the text.
    BOOL NextTextByte(BYTE& byte);
    // Puts the handle back where the caller's position is and forgets the read-ahead.
    BOOL DiscardReadAhead();
    void ResetStream();

    BOOL m_bText;
    BOOL m_bAppend;
    BOOL m_bTextEnded;   // a Ctrl-Z has been read
    BOOL m_bReadFailed;  // the last read-ahead failed
    std::vector<BYTE> m_readAhead;
    size_t m_nNext;
};
