// A VELDOR installation as the installer leaves it on a Windows machine: the installation folder
// C:\VELDOR with the product's files and the installer's log, the registry items the product
// made, DOSSTART.BAT with the virus stopper's lines, C:\VELDOR.SYS, and the installer's
// uninstaller in the Windows directory. The stand-in programs take the places of the real ones.
// Used by the end-to-end runs and by the demo.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

extern const char kInstallDir[];  // C:\VELDOR
extern const char kKnownVxds[];
extern const char kRunKey[];
extern const char kUninstallKey[];
extern const char kClsid[];
extern const char kCompanyKey[];
// DOSSTART.BAT as the installation leaves it, and as it should be once the product is gone.
extern const char kDosStart[];
extern const char kDosStartCleaned[];

// The stand-ins to copy into place, as paths of the Linux side.
struct StandIns {
    std::string uninst;
    std::string tarnic;
    std::string veldor32;
    std::string zav95;
};

std::string dos_start_path();  // <Windows directory>\DOSSTART.BAT

// Lays the installation out; false (with `failure` naming what) when a program cannot be
// copied into place.
bool lay_out_installation(const StandIns& stand_ins, std::string& failure);
// Removes everything lay_out_installation makes, except DOSSTART.BAT; missing parts are fine.
void remove_installation();

// One registry item of the installation: a value (`whole_key` false) or a key with everything
// below it.
struct RegistryItem {
    HKEY root;
    const char* root_name;  // HKLM, HKCU, HKCR
    std::string key;
    std::string value;  // "" is the key's default value
    bool whole_key;
};
std::vector<RegistryItem> installation_registry_items();

}  // namespace e2e
