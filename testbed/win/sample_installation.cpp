#include "testbed/win/sample_installation.h"

#include "testbed/win/wine_installation.h"

namespace e2e {

const char kInstallDir[] = "C:\\VELDOR";
const char kKnownVxds[] = "System\\CurrentControlSet\\Control\\SessionManager\\KnownVxds";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VELDOR 95";
const char kClsid[] = "CLSID\\{6f81c2a7-94de-4b3c-a5f0-2e7d13c8b946}";
const char kCompanyKey[] = "Software\\Orvane Systems, Inc.";

const char kDosStart[] =
    "@ECHO OFF\r\n"
    "C:\\VELDOR\\MURVEX.EXE /Q\r\n"
    "CLS\r\n"
    "CALL CLSETUP.BAT\r\n"
    "LOADHIGH c:\\veldor\\murvex.exe\r\n"
    "MSCDEX /D:CD001\r\n";
const char kDosStartCleaned[] =
    "@ECHO OFF\r\n"
    "CALL CLSETUP.BAT\r\n"
    "MSCDEX /D:CD001\r\n";

namespace {

const char* const kProductFiles[] = {
    "PELLAM.dll", "ZAVENG.DLL", "NWCALLS.dll",  "VLSHEXT.DLL",        "ZAV.VXD",
    "MURVEX.EXE", "DEISL1.ISU", "VLUNINST.EXE", "DATA\\SIGNATUR.DAT", "DATA\\OLD\\SIGNATUR.BAK"};

// The keys of the product's own, removed with everything below them.
const char* const kProductClassKeys[] = {"VELDOR.DOCUMENT",
                                         "vld_auto_file",
                                         kClsid,
                                         "ZAV",
                                         ".VLD",
                                         "*\\shellex\\ContextMenuHandlers\\VeldorMenu",
                                         "Folder\\shellex\\ContextMenuHandlers\\VeldorMenu"};

bool copy_into_place(const std::string& host_path, const std::string& target,
                     std::string& failure) {
    if (CopyFileA(from_host_path(host_path).c_str(), target.c_str(), FALSE)) {
        return true;
    }
    failure = "cannot copy " + host_path + " to " + target;
    return false;
}

}  // namespace

std::string dos_start_path() {
    return windows_directory() + "\\DOSSTART.BAT";
}

bool lay_out_installation(const StandIns& stand_ins, std::string& failure) {
    const std::string dir = std::string(kInstallDir) + "\\";
    CreateDirectoryA(kInstallDir, NULL);
    if (!copy_into_place(stand_ins.tarnic, dir + "TARNIC.EXE", failure) ||
        !copy_into_place(stand_ins.veldor32, dir + "VELDOR32.EXE", failure) ||
        !copy_into_place(stand_ins.zav95, dir + "ZAV95.EXE", failure) ||
        !copy_into_place(stand_ins.uninst, windows_directory() + "\\Uninst.exe", failure)) {
        return false;
    }
    for (const char* name : kProductFiles) {
        write_file(dir + name, std::string("VELDOR ") + name + "\r\n");
    }
    write_file(dir + "README.TXT", "read me\r\n", FILE_ATTRIBUTE_HIDDEN);
    write_file("C:\\VELDOR.SYS", std::string(1024, 'Z'),
               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
    write_file(dos_start_path(), kDosStart);

    set_string(HKEY_LOCAL_MACHINE, kKnownVxds, "ZAV", dir + "ZAV.VXD");
    set_string(HKEY_LOCAL_MACHINE, kRunKey, "ZAV95", dir + "ZAV95.EXE");
    set_string(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", "VELDOR 95");
    set_string(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", dir + "VLUNINST.EXE");
    set_string(HKEY_CURRENT_USER, "Software\\Orvane\\Tarnic", "Interval", "60");
    set_string(HKEY_CURRENT_USER, "Software\\Orvane\\VELDOR32\\Settings", "Sound", "1");
    set_string(HKEY_CURRENT_USER, std::string(kCompanyKey) + "\\VELDOR Professional for Windows 95",
               "Version", "3.0");
    set_string(HKEY_CLASSES_ROOT, "VELDOR.DOCUMENT", "", "VELDOR Document");
    set_string(HKEY_CLASSES_ROOT, "vld_auto_file\\shell\\open\\command", "",
               dir + "VELDOR32.EXE %1");
    set_string(HKEY_CLASSES_ROOT, std::string(kClsid) + "\\InprocServer32", "",
               dir + "VLSHEXT.DLL");
    make_key(HKEY_CLASSES_ROOT, "ZAV");
    const std::string clsid_name = kClsid + 6;
    set_string(HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers\\VeldorMenu", "", clsid_name);
    set_string(HKEY_CLASSES_ROOT, "Folder\\shellex\\ContextMenuHandlers\\VeldorMenu", "",
               clsid_name);
    set_string(HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers", "", "VeldorMenu");
    set_string(HKEY_CLASSES_ROOT, "Folder\\shellex\\ContextMenuHandlers", "", "VeldorMenu");
    set_string(HKEY_CLASSES_ROOT, ".VLD", "", "vld_auto_file");
    return true;
}

void remove_installation() {
    remove_tree(kInstallDir);
    SetFileAttributesA("C:\\VELDOR.SYS", FILE_ATTRIBUTE_NORMAL);
    DeleteFileA("C:\\VELDOR.SYS");
    DeleteFileA((windows_directory() + "\\Uninst.exe").c_str());
    delete_tree(HKEY_CURRENT_USER, "Software\\Orvane");
    delete_tree(HKEY_CURRENT_USER, kCompanyKey);
    delete_value(HKEY_LOCAL_MACHINE, kKnownVxds, "ZAV");
    delete_value(HKEY_LOCAL_MACHINE, kRunKey, "ZAV95");
    delete_tree(HKEY_LOCAL_MACHINE, kUninstallKey);
    for (const char* key : kProductClassKeys) {
        delete_tree(HKEY_CLASSES_ROOT, key);
    }
    delete_value(HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers", "");
    delete_value(HKEY_CLASSES_ROOT, "Folder\\shellex\\ContextMenuHandlers", "");
}

std::vector<RegistryItem> installation_registry_items() {
    std::vector<RegistryItem> items = {
        {HKEY_LOCAL_MACHINE, "HKLM", kKnownVxds, "ZAV", false},
        {HKEY_LOCAL_MACHINE, "HKLM", kRunKey, "ZAV95", false},
        {HKEY_LOCAL_MACHINE, "HKLM", kUninstallKey, "", true},
        {HKEY_CURRENT_USER, "HKCU", "Software\\Orvane", "", true},
        {HKEY_CURRENT_USER, "HKCU", kCompanyKey, "", true},
    };
    for (const char* key : kProductClassKeys) {
        items.push_back({HKEY_CLASSES_ROOT, "HKCR", key, "", true});
    }
    items.push_back({HKEY_CLASSES_ROOT, "HKCR", "*\\shellex\\ContextMenuHandlers", "", false});
    items.push_back({HKEY_CLASSES_ROOT, "HKCR", "Folder\\shellex\\ContextMenuHandlers", "", false});
    return items;
}

}  // namespace e2e
