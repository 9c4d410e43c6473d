// Stand-in for the product's scheduling agent: window "Tarnic", holding its library.
// Options: /linger:MS (how long it keeps PELLAM.dll after its window has closed, default 1500).
#include "testbed/win/standin.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return standin::run_product_program("Tarnic", {"PELLAM.dll"}, standin::option("linger", 1500));
}
