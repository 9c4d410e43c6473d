// The whole framework in one include, as MFC programs include <afxwin.h>.
#pragma once

#include "framework/AfxDefs.h"
#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/CStringList.h"
#include "framework/CFileException.h"
#include "framework/CFile.h"
#include "framework/CStdioFile.h"
#include "framework/CFileFind.h"
#include "framework/CRect.h"
#include "framework/CDC.h"
#include "framework/CPaintDC.h"
#include "framework/MessageMap.h"
#include "framework/CWnd.h"
#include "framework/CDataExchange.h"
#include "framework/CDialog.h"
#include "framework/CWinApp.h"
