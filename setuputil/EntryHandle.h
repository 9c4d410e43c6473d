// Acting on one file or directory through its own handle, so that what is checked and what is
// changed are the same object. An entry is opened as itself, never through a link in the last
// part of its path (a link opens as the link where the system can do so, and otherwise shows as
// the object it reaches, which a check of the final path then tells apart); where it really
// lies is read from the handle, and its attributes are changed, it is renamed and it is deleted
// through that handle. The calls this needs (KERNEL32's GetFinalPathNameByHandleA and
// SetFileInformationByHandle, NTDLL's NtSetInformationFile) are looked up at run time: Windows
// 95, which has none of them nor any links, goes on with the path calls.
#pragma once

#include "framework/afxwin.h"
#include "win32/win32.h"

class CEntryHandle {
public:
    CEntryHandle();
    ~CEntryHandle();

    // TRUE when the system can name and delete entries through their handles.
    static BOOL IsAvailable();

    // Opens the entry (file or directory) for attribute changes and deletion, sharing all
    // access with others. FALSE with the system's error (GetError).
    BOOL Open(const CString& strPath);
    // A directory for listing through the handle and reading its attributes only: it shares
    // everything, and asks for nothing a current directory withholds (deletion).
    BOOL OpenDirectory(const CString& strPath);
    HANDLE GetHandle() const { return m_hEntry; }
    // Where the open entry lies, as a plain path (see GetFinalPath of PathRules.h).
    BOOL GetFinalPath(CString& strFinal);
    // TRUE when the open entry lies exactly at strExpected (a to z folded, trailing
    // backslashes ignored): it is the object found there, reached through no link.
    BOOL IsAt(const CString& strExpected);
    // The attributes through the handle; FALSE for what is no file or directory (a device or
    // a pipe, which cannot be asked).
    BOOL GetAttributes(DWORD& dwAttributes);
    // Writes the attributes through the handle (the directory bit is the system's own).
    BOOL SetAttributes(DWORD dwAttributes);
    // Marks the open entry for deletion: it goes when the handle is closed. A link goes as a
    // link. FALSE with the Win32 error the system's status stands for.
    BOOL Delete();
    void Close();

    DWORD GetError() const { return m_dwError; }

private:
    CEntryHandle(const CEntryHandle&);
    CEntryHandle& operator=(const CEntryHandle&);

    BOOL SetInformation(void* pInfo, ULONG nLength, int nClass);
    BOOL OpenWith(const CString& strPath, DWORD dwAccess);

    HANDLE m_hEntry;
    DWORD m_dwError;
};

// Removes the entry at strPath when, opened as itself, it lies at strExpected (its place in
// the checked tree); its read-only attribute is cleared first. A link is removed as a link or
// not at all. Answers one of these, with the Win32 error of a failed call in dwError.
enum CheckedRemoval {
    removalDone,
    removalMissing,    // nothing at the path
    removalElsewhere,  // the path reaches another place (a link the system follows, a swap)
    removalNotPlain,   // a device, pipe or the like
    removalFailed,     // the deletion failed (dwError)
};
CheckedRemoval RemoveEntryByHandle(const CString& strPath, const CString& strExpected,
                                   DWORD& dwError);

// ---- Removing what stands at one name, and changes through an open handle ----------------
// For the single files the uninstaller rewrites or removes by name (DOSSTART.BAT and its
// temporary copies, the run's log), through KERNEL32's SetFileInformationByHandle; on a
// system without it the name is deleted by path (it has no links).

// TRUE when the system can tell a handle's final path and delete an entry through a handle.
BOOL CanRemoveByHandle();

// The outcome of RemoveEntryItself.
enum EntryRemoval {
    entryAbsent,   // nothing stood at the name
    entryRemoved,  // the file, or the link itself, is gone
    entryRefused,  // left: a folder, or a link the system cannot remove as a link
    entryFailed    // left: the system refused (dwError tells why)
};

// Removes the file at strPath (a full path C:\DIR\NAME), or a link standing there as a link,
// never what a link points to and never a folder. bLink tells that it was (or is) a link;
// dwError holds the system's error of a failure.
EntryRemoval RemoveEntryItself(const CString& strPath, BOOL& bLink, DWORD& dwError);

// TRUE when hFile is the entry at strPath itself (its final path is the final path of
// strPath's folder followed by strPath's name), or when the system cannot tell final paths.
BOOL IsHandleAtPath(HANDLE hFile, const CString& strPath);

// TRUE when opening strPath anew reaches the very file hFile is open on (the same volume and
// file index): the name still leads to it, whatever was checked when it was opened.
BOOL IsSameFileAtPath(HANDLE hFile, const CString& strPath);

// Through an open handle, where CanRemoveByHandle: the entry itself is marked to go when the
// handle closes (DELETE access); renamed to strNewPath (a full path on the same drive, DELETE
// access), never onto an existing name; given these attributes (FILE_WRITE_ATTRIBUTES
// access). FALSE with the system's error.
BOOL DeleteThroughHandle(HANDLE hFile);
BOOL RenameThroughHandle(HANDLE hFile, const CString& strNewPath);
BOOL SetAttributesThroughHandle(HANDLE hFile, DWORD dwAttributes);
