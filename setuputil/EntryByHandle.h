// Removing what stands at one name without going through it. Windows Vista and later (and
// Wine) have links to files and folders; there the entry is opened itself, checked through its
// handle to be the entry at that very name and deleted through the same handle, so a link is
// removed as a link or not at all. Older systems have no such links and no such calls (both
// are looked up at run time); there the name is deleted by path.
#pragma once

#include "framework/afxwin.h"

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
