// Identifiers of the test-only resources of the Win32 conformance suite. They keep clear of
// VL95UNST's, with which they share one module.
#pragma once

#define IDS_USER_TEST_FIRST 4000
#define IDS_USER_TEST_SHORT 4001
#define IDS_USER_TEST_LATIN 4002
#define IDS_USER_TEST_LAST_OF_BLOCK 4015
#define IDI_USER_TEST 900
#define IDD_USER_TEST_EX 901
#define IDD_USER_TEST_PLAIN 902
#define IDC_USER_TEST_STATUS 1001
#define IDC_USER_TEST_BUTTON 1002
