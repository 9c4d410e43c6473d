// Stand-in for the product's main program: window "VELDOR Professional", holding its own
// program file. Options: /linger:MS (default 1500).
#include "testbed/win/standin.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return standin::run_product_program("VELDOR Professional", {"VELDOR32.EXE"},
                                        standin::option("linger", 1500));
}
