/* Sleeps until ended, so that Wine's services stay up between the tests of a suite. */
#include <windows.h>

int main(void) {
    Sleep(INFINITE);
    return 0;
}
