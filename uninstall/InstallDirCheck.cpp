#include "uninstall/InstallDirCheck.h"

namespace {

// Folds a to z only, as every comparison of this program does.
CString FoldCase(const CString& strText) {
    CString strFolded(strText);
    strFolded.MakeUpper();
    return strFolded;
}

// The path without its trailing backslashes: C:\VELDOR\ gives C:\VELDOR, C:\ gives C:.
CString WithoutTrailingBackslashes(const CString& strPath) {
    CString strTrimmed(strPath);
    while (!strTrimmed.IsEmpty() && strTrimmed[strTrimmed.GetLength() - 1] == '\\') {
        strTrimmed = strTrimmed.Left(strTrimmed.GetLength() - 1);
    }
    return strTrimmed;
}

// The path as the system reads it: parts that are empty (two backslashes in a row) or a
// single dot name no folder of their own and are dropped, so C:\.\ and C:\\WINDOWS are seen
// as the drive root and the Windows directory. A leading \ or \\ (network share) stays.
CString WithoutEmptyParts(const CString& strPath) {
    CString strPrefix;
    CString strRest(strPath);
    while (strPrefix.GetLength() < 2 && strRest.Left(1) == "\\") {
        strPrefix += "\\";
        strRest = strRest.Mid(1);
    }
    CString strResult(strPrefix);
    BOOL bFirst = TRUE;
    strRest += "\\";
    while (!strRest.IsEmpty()) {
        int nSeparator = strRest.Find('\\');
        CString strPart = strRest.Left(nSeparator);
        strRest = strRest.Mid(nSeparator + 1);
        CString strBare(strPart);
        strBare.TrimLeft();
        strBare.TrimRight();
        if (strBare.IsEmpty() || strBare == ".") {
            continue;
        }
        if (!bFirst) {
            strResult += "\\";
        }
        strResult += strPart;
        bFirst = FALSE;
    }
    return strResult;
}

// A root of its own: nothing at all (the current drive's root), a drive (C:), or a
// network share (\\server or \\server\share).
BOOL IsRoot(const CString& strTrimmed) {
    if (strTrimmed.IsEmpty()) {
        return TRUE;
    }
    if (strTrimmed.GetLength() == 2 && strTrimmed[1] == ':') {
        return TRUE;
    }
    if (strTrimmed.Left(2) == "\\\\") {
        CString strShare = strTrimmed.Mid(2);
        int nSeparator = strShare.Find('\\');
        return nSeparator < 0 || strShare.Mid(nSeparator + 1).Find('\\') < 0;
    }
    return FALSE;
}

// A ".." among the path's parts.
BOOL ClimbsOut(const CString& strTrimmed) {
    CString strRest = strTrimmed + "\\";
    while (!strRest.IsEmpty()) {
        int nSeparator = strRest.Find('\\');
        CString strPart = strRest.Left(nSeparator);
        strPart.TrimLeft();
        strPart.TrimRight();
        if (strPart == "..") {
            return TRUE;
        }
        strRest = strRest.Mid(nSeparator + 1);
    }
    return FALSE;
}

// The Windows directory is this folder or lies somewhere inside it.
BOOL HoldsWindowsDir(const CString& strTrimmed, const CString& strWindowsDir) {
    CString strWindows = FoldCase(WithoutTrailingBackslashes(WithoutEmptyParts(strWindowsDir)));
    if (strWindows.IsEmpty()) {
        return FALSE;
    }
    CString strFolder = FoldCase(strTrimmed);
    if (strWindows == strFolder) {
        return TRUE;
    }
    CString strPrefix = strFolder + "\\";
    return strWindows.Left(strPrefix.GetLength()) == strPrefix;
}

}  // namespace

BOOL IsUsableInstallDir(const CString& strDir, const CString& strWindowsDir) {
    CString strTrimmed = WithoutTrailingBackslashes(WithoutEmptyParts(strDir));
    return !IsRoot(strTrimmed) && !ClimbsOut(strTrimmed) &&
           !HoldsWindowsDir(strTrimmed, strWindowsDir);
}
