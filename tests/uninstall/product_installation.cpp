#include "product_installation.h"

namespace product {

const char kInstallDir[] = "C:\\VELDOR\\";
const char kWindowsDir[] = "C:\\WINDOWS";
const char kDosStartBat[] = "C:\\WINDOWS\\DOSSTART.BAT";
const char kVeldorSys[] = "C:\\VELDOR.SYS";

const char kDosStartWithMurvex[] =
    "@ECHO OFF\r\n"
    "C:\\VELDOR\\MURVEX.EXE /Q\r\n"
    "CLS\r\n"
    "CALL CLSETUP.BAT\r\n"
    "MSCDEX /D:CD001\r\n";
const char kDosStartCleaned[] =
    "@ECHO OFF\r\n"
    "CALL CLSETUP.BAT\r\n"
    "MSCDEX /D:CD001\r\n";

namespace {
const char kKnownVxds[] = "System\\CurrentControlSet\\Control\\SessionManager\\KnownVxds";
const char kClsid[] = "CLSID\\{6f81c2a7-94de-4b3c-a5f0-2e7d13c8b946}";
}  // namespace

void register_location() {
    win32sim::set_string(HKEY_LOCAL_MACHINE, kKnownVxds, "ZAV", "C:\\VELDOR\\ZAV.VXD");
    win32sim::set_string(HKEY_CLASSES_ROOT, "vld_auto_file\\shell\\open\\command", "",
                         "C:\\VELDOR\\VELDOR32.EXE %1");
    win32sim::set_string(HKEY_LOCAL_MACHINE,
                         "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VELDOR 95",
                         "UninstallString", "C:\\WINDOWS\\Uninst.exe -fC:\\VELDOR\\DEISL1.ISU");
}

void register_product_keys() {
    win32sim::set_string(HKEY_CURRENT_USER, "Software\\Orvane\\Tarnic", "Interval", "60");
    win32sim::set_string(HKEY_CURRENT_USER, "Software\\Orvane\\VELDOR32\\Settings", "Sound", "1");
    win32sim::set_string(HKEY_CURRENT_USER,
                         "Software\\Orvane Systems, Inc.\\VELDOR Professional for Windows 95",
                         "Version", "3.0");
    win32sim::set_string(HKEY_LOCAL_MACHINE, kKnownVxds, "ZAV", "C:\\VELDOR\\ZAV.VXD");
    win32sim::set_string(HKEY_LOCAL_MACHINE, kKnownVxds, "VMOUSE", "C:\\WINDOWS\\VMOUSE.VXD");
    win32sim::set_string(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                         "ZAV95", "C:\\VELDOR\\ZAV95.EXE");
    win32sim::set_string(HKEY_CLASSES_ROOT, "VELDOR.DOCUMENT", "", "VELDOR Document");
    win32sim::set_string(HKEY_CLASSES_ROOT, "VELDOR.DOCUMENT\\DefaultIcon", "",
                         "C:\\VELDOR\\VELDOR32.EXE,1");
    win32sim::set_string(HKEY_CLASSES_ROOT, std::string(kClsid) + "\\InprocServer32", "",
                         "C:\\VELDOR\\VLSHEXT.DLL");
    win32sim::make_key(HKEY_CLASSES_ROOT, "ZAV");
    win32sim::set_string(HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers\\VeldorMenu", "",
                         "{6f81c2a7-94de-4b3c-a5f0-2e7d13c8b946}");
    win32sim::set_string(HKEY_CLASSES_ROOT, "Folder\\shellex\\ContextMenuHandlers\\VeldorMenu", "",
                         "{6f81c2a7-94de-4b3c-a5f0-2e7d13c8b946}");
    win32sim::set_string(HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers", "", "VeldorMenu");
    win32sim::set_string(HKEY_CLASSES_ROOT, "Folder\\shellex\\ContextMenuHandlers", "",
                         "VeldorMenu");
    win32sim::set_string(HKEY_CLASSES_ROOT, ".VLD", "", "vld_auto_file");
    register_location();
}

void lay_out_files() {
    const std::string dir = kInstallDir;
    for (const char* name : {"TARNIC.EXE", "PELLAM.dll", "VELDOR32.EXE", "ZAV95.EXE", "ZAVENG.DLL",
                             "NWCALLS.dll", "VLSHEXT.DLL", "ZAV.VXD", "MURVEX.EXE", "DEISL1.ISU",
                             "VLUNINST.EXE", "DATA\\SIGNATUR.DAT", "DATA\\OLD\\SIGNATUR.BAK"}) {
        win32sim::make_file(dir + name, std::string("VELDOR ") + name);
    }
    win32sim::make_file(dir + "README.TXT", "read me", FILE_ATTRIBUTE_HIDDEN);
    win32sim::make_file(kVeldorSys, std::string(1024, 'Z'),
                        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
    win32sim::make_file(kDosStartBat, kDosStartWithMurvex);
}

void install() {
    register_product_keys();
    lay_out_files();
}

std::vector<std::string> kept_files() {
    return {"DEISL1.ISU", "VLUNINST.EXE"};
}

std::vector<RegistryItem> removed_items() {
    return {
        {HKEY_CURRENT_USER, "Software\\Orvane", NULL},
        {HKEY_CURRENT_USER, "Software\\Orvane Systems, Inc.", NULL},
        {HKEY_LOCAL_MACHINE, kKnownVxds, "ZAV"},
        {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "ZAV95"},
        {HKEY_CLASSES_ROOT, "VELDOR.DOCUMENT", NULL},
        {HKEY_CLASSES_ROOT, "vld_auto_file", NULL},
        {HKEY_CLASSES_ROOT, kClsid, NULL},
        {HKEY_CLASSES_ROOT, "ZAV", NULL},
        {HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers\\VeldorMenu", NULL},
        {HKEY_CLASSES_ROOT, "Folder\\shellex\\ContextMenuHandlers\\VeldorMenu", NULL},
        {HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers", ""},
        {HKEY_CLASSES_ROOT, "Folder\\shellex\\ContextMenuHandlers", ""},
        {HKEY_CLASSES_ROOT, ".VLD", NULL},
    };
}

bool exists(const RegistryItem& item) {
    if (item.value == NULL) {
        return win32sim::key_exists(item.root, item.key);
    }
    return win32sim::value_exists(item.root, item.key, item.value);
}

}  // namespace product
