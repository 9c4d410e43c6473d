// The program's one application object; the framework's entry runs its InitInstance.
#include "uninstall/CUninstallApp.h"

CUninstallApp theApp;
