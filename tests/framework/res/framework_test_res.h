// Identifiers of the framework tests' own resources.
#pragma once

#define IDS_FW_SHORT 101
#define IDS_FW_LONG 102
#define IDS_FW_FORMAT 103
#define IDS_FW_EMPTY_SLOT 104
#define IDI_FW_ICON 128
#define IDD_FW_DIALOG 200
#define IDC_FW_STATUS 1001
#define IDC_FW_EDIT 1002
