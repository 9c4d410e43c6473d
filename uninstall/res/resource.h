// Identifiers of VL95UNST's resources. The string table also holds the setup utility's
// titles and error messages, under the ids of setuputil/SetupUtilStrings.h.
#pragma once

// The ids keep the resource editor's columns.
// clang-format off

// ---- String table -------------------------------------------------------------------------
// Status and failure texts of the uninstall sequence.
#define IDS_NO_INSTALL_DIR               1
#define IDS_NO_PROGRESS_DIALOG           2
#define IDS_STATUS_CLOSING_PROGRAMS      3
#define IDS_FAILED_CLOSING_PROGRAMS      4
#define IDS_STATUS_REMOVING_REGISTRY     5
#define IDS_FAILED_REMOVING_REGISTRY     6
#define IDS_STATUS_REMOVING_FILES        7
#define IDS_FAILED_REMOVING_FILES        8
#define IDS_UNINSTALL_ERROR_CAPTION      13
#define IDS_STATUS_CLEANING_DOSSTART     14
#define IDS_FAILED_CLEANING_DOSSTART     15
// ---- End of the string table -------------------------------------------------------------

// ---- Progress window and program icon -----------------------------------------------------
#define IDD_VL95UNST_DIALOG              102
#define IDR_MAINFRAME                    128
#define IDC_STATUS_TEXT                  1001
// clang-format on
