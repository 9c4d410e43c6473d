// Stand-in for the product's resident protection: window "ZAV for Windows 95", holding its
// program file and its engine. Options: /linger:MS (default 1500).
#include "testbed/win/standin.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return standin::run_product_program("ZAV for Windows 95", {"ZAV95.EXE", "ZAVENG.DLL"},
                                        standin::option("linger", 1500));
}
