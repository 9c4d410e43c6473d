/*
 * Gives the driver its basic operations on the Wine machine: registry keys, files, Unix links,
 * processes and the message boxes they raise. Registry and file operations open what they need and
 * close it again, and failure shows as false, an empty result or nothing at all. Process handles
 * are different: start() passes one to its caller, and the waiting functions use it without
 * closing it. Unix links are made by Unix programs run through start(), after which the Win32 view
 * is polled until it shows the change.
 */
#include "testbed/win/wine_installation.h"

#include <tlhelp32.h>

#include <algorithm>
#include <map>

namespace e2e {

// ---- Registry -----------------------------------------------------------------------------

void make_key(HKEY root, const std::string& key) {
    HKEY handle = NULL;
    // Opens the key when it is already there and makes missing parents on the way, so calling it
    // twice does no harm.
    if (RegCreateKeyExA(root, key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &handle, NULL) ==
        ERROR_SUCCESS) {
        RegCloseKey(handle);
    }
}

void set_string(HKEY root, const std::string& key, const std::string& name,
                const std::string& text) {
    HKEY handle = NULL;
    if (RegCreateKeyExA(root, key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &handle, NULL) !=
        ERROR_SUCCESS) {
        return;
    }
    // An empty name means the key's default value, which the API knows as NULL. The size counts
    // the closing zero: "abc" is stored as 4 bytes.
    RegSetValueExA(handle, name.empty() ? NULL : name.c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(handle);
}

bool key_exists(HKEY root, const std::string& key) {
    HKEY handle = NULL;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(handle);
    return true;
}

bool value_exists(HKEY root, const std::string& key, const std::string& name) {
    HKEY handle = NULL;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return false;
    }
    // With no buffer for type or data this asks only whether the value is there, whatever its type
    // or size.
    LONG status =
        RegQueryValueExA(handle, name.empty() ? NULL : name.c_str(), NULL, NULL, NULL, NULL);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

std::string read_string(HKEY root, const std::string& key, const std::string& name) {
    HKEY handle = NULL;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return std::string();
    }
    char buffer[1024] = "";
    // One byte is held back so that text stored without its closing zero still ends inside the
    // zeroed buffer. Data longer than 1023 bytes makes the query fail, and the answer is then
    // empty, just as for a missing value.
    DWORD size = sizeof buffer - 1;
    LONG status = RegQueryValueExA(handle, name.empty() ? NULL : name.c_str(), NULL, NULL,
                                   reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS ? std::string(buffer) : std::string();
}

void delete_tree(HKEY root, const std::string& key) {
    HKEY handle = NULL;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS) {
        return;
    }
    for (;;) {
        char name[512] = "";
        DWORD size = sizeof name;
        // The index stays 0 because each round deletes the subkey it found, and the next one then
        // moves to the front. Counting upwards would skip keys.
        if (RegEnumKeyExA(handle, 0, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) {
            break;
        }
        delete_tree(root, key + "\\" + name);
        if (key_exists(root, key + "\\" + name)) {
            break;  // cannot be removed: give up rather than loop
        }
    }
    RegCloseKey(handle);
    // RegDeleteKeyA refuses a key that still has subkeys, which is why the children go first. The
    // key's values go with it.
    RegDeleteKeyA(root, key.c_str());
}

void delete_value(HKEY root, const std::string& key, const std::string& name) {
    HKEY handle = NULL;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS) {
        return;
    }
    RegDeleteValueA(handle, name.empty() ? NULL : name.c_str());
    RegCloseKey(handle);
}

// ---- Files --------------------------------------------------------------------------------

namespace {

void make_parents(const std::string& path) {
    // The search begins behind the drive's "C:\". For "C:\a\b.txt" it makes "C:\a" and leaves the
    // last part alone, as that is the file itself. Folders that exist already just make the call
    // fail, which does not matter.
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
        CreateDirectoryA(path.substr(0, at).c_str(), NULL);
    }
}

void list_into(const std::string& root, const std::string& relative,
               std::vector<std::string>& out) {
    WIN32_FIND_DATAA entry;
    // `relative` is empty or ends in a backslash, so a name can be put straight behind it.
    HANDLE search = FindFirstFileA((root + relative + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") {
            continue;
        }
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // The trailing backslash is what marks a directory in the list; remove_tree relies on
            // it to choose how to delete an entry.
            out.push_back(relative + name + "\\");
            list_into(root, relative + name + "\\", out);
        } else {
            out.push_back(relative + name);
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

}  // namespace

void write_file(const std::string& path, const std::string& contents, DWORD attributes) {
    make_parents(path);
    // CREATE_ALWAYS is refused on an existing file that is read-only, hidden or system, so the old
    // attributes are cleared first. The wanted ones are set once the contents are written.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, NULL);
    CloseHandle(file);
    SetFileAttributesA(path.c_str(), attributes);
}

std::string read_file(const std::string& path) {
    // Sharing for writing lets a file be read while another program still has it open to write. A
    // missing file and an empty one both give an empty string.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return std::string();
    }
    std::string contents;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0) {
        contents.append(buffer, got);
    }
    CloseHandle(file);
    return contents;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\r\n\nb\n" gives "a", "" and "b": empty lines in the middle count, but a final newline
    // adds none.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool file_exists(const std::string& path) {
    // True for folders as well as files.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void remove_tree(const std::string& path) {
    std::vector<std::string> entries;
    list_into(path + "\\", "", entries);
    // Deepest first, so that each directory is empty when its turn comes.
    std::sort(entries.begin(), entries.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    // Sorting by length is enough for this, since whatever lies in a directory has a longer path
    // than the directory: "a\b.txt" comes before "a\".
    for (const std::string& entry : entries) {
        std::string full = path + "\\" + entry;
        if (entry.back() == '\\') {
            RemoveDirectoryA(full.substr(0, full.size() - 1).c_str());
        } else {
            // A read-only file cannot be deleted until that attribute is gone, and its directory
            // would then stay too.
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(full.c_str());
        }
    }
    RemoveDirectoryA(path.c_str());
}

std::vector<std::string> list_tree(const std::string& path) {
    std::vector<std::string> entries;
    list_into(path + "\\", "", entries);
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string from_host_path(const std::string& host_path) {
    // Wine shows the Unix root as drive Z:, so "/tmp/x" becomes "Z:\tmp\x". The path must be
    // absolute.
    std::string path = "Z:" + host_path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string windows_directory() {
    char buffer[MAX_PATH] = "";
    GetWindowsDirectoryA(buffer, MAX_PATH);
    std::string path = buffer;
    // Windows ends this path in a backslash only when it is a drive's root; without it, callers
    // can add "\name" in either case.
    while (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    return path;
}

// ---- Unix links ----------------------------------------------------------------------------

namespace {

// Runs a Unix program through Wine and waits for it.
void run_unix(const std::string& command_line) {
    Started program = start(command_line, "C:\\");
    if (program.process != NULL) {
        // Waits 10 seconds at most and tells nothing of the outcome, so callers look for the
        // effect themselves.
        WaitForSingleObject(program.process, 10000);
        CloseHandle(program.process);
    }
}

}  // namespace

std::string unix_path_of(const std::string& windows_path) {
    typedef char*(CDECL * UnixName)(LPCWSTR);
    // Only Wine's KERNEL32 exports this function. Looking it up at run time lets the program load
    // without it, and the answer is then an empty path.
    FARPROC proc = GetProcAddress(GetModuleHandleA("KERNEL32.DLL"), "wine_get_unix_file_name");
    if (proc == NULL) {
        return std::string();
    }
    UnixName unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(proc));
    // Widens byte by byte, which is right for plain ASCII paths only.
    std::wstring wide(windows_path.begin(), windows_path.end());
    char* name = unix_name(wide.c_str());
    if (name == NULL) {
        return std::string();
    }
    std::string result = name;
    // The name was allocated on the process heap for the caller, who has to free it.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

bool make_unix_link(const std::string& windows_path, const std::string& unix_target) {
    const std::string link = unix_path_of(windows_path);
    if (link.empty()) {
        return false;
    }
    run_unix("Z:\\bin\\ln -s \"" + unix_target + "\" \"" + link + "\"");
    // The Unix program's process may be seen as ended before its work is: look a while.
    for (int tries = 0; tries < 100; ++tries) {
        if (GetFileAttributesA(windows_path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return true;
        }
        // 100 looks, 50 ms apart, give the link about 5 seconds to appear.
        Sleep(50);
    }
    return false;
}

void remove_unix_link(const std::string& windows_path) {
    const std::string link = unix_path_of(windows_path);
    if (!link.empty()) {
        run_unix("Z:\\bin\\rm -f \"" + link + "\"");
        for (int tries = 0; tries < 100; ++tries) {
            WIN32_FIND_DATAA data;
            HANDLE search = FindFirstFileA(windows_path.c_str(), &data);
            // Done as soon as the name can no longer be found. If it is still there after about 5
            // seconds, the function returns without saying so.
            if (search == INVALID_HANDLE_VALUE) {
                return;
            }
            FindClose(search);
            Sleep(50);
        }
    }
}

// ---- Programs and windows -----------------------------------------------------------------

Started start(const std::string& command_line, const std::string& directory) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // CreateProcessA takes a writable command line, so it gets a copy of its own with a closing
    // zero.
    std::vector<char> line(command_line.begin(), command_line.end());
    line.push_back('\0');
    Started started;
    if (CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, directory.c_str(), &startup,
                       &info)) {
        // The thread handle is not needed, but the process handle now belongs to the caller, who
        // must close it. When the launch fails, `started` keeps its initial values.
        CloseHandle(info.hThread);
        started.process = info.hProcess;
        started.process_id = info.dwProcessId;
    }
    return started;
}

HWND wait_for_window(const char* window_class, const char* title, DWORD ms) {
    for (DWORD waited = 0;; waited += 50) {
        HWND window = FindWindowA(window_class, title);
        // Looks before it checks the time, so even 0 ms gives one look. With 120 ms it looks at 0,
        // 50, 100 and 150, then returns NULL.
        if (window != NULL || waited >= ms) {
            return window;
        }
        Sleep(50);
    }
}

void close_windows(const char* title) {
    for (int round = 0; round < 20; ++round) {
        HWND window = FindWindowA(NULL, title);
        if (window == NULL) {
            return;
        }
        // One window is asked in each round, so several with the same title close in turn and a
        // slow one is asked again. The time limit keeps a hung window from blocking the driver.
        SendMessageTimeoutA(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 2000, NULL);
        Sleep(50);
    }
}

namespace {

struct BoxSearch {
    std::vector<HWND> boxes;
};

BOOL CALLBACK collect_box(HWND window, LPARAM context) {
    char window_class[64] = "";
    GetClassNameA(window, window_class, sizeof window_class);
    // Message boxes are dialogs whose text sits in the static control 0xFFFF; the program's
    // own progress dialog has none.
    if (std::string(window_class) == "#32770" && IsWindowVisible(window) &&
        GetDlgItem(window, 0xFFFF) != NULL) {
        reinterpret_cast<BoxSearch*>(context)->boxes.push_back(window);
    }
    // TRUE keeps the enumeration going, so that all open boxes are gathered and not just the
    // first.
    return TRUE;
}

// The progress window's status control.
const int kProgressStatusControl = 1001;

Box read_box(HWND window) {
    char caption[512] = "";
    char text[2048] = "";
    GetWindowTextA(window, caption, sizeof caption);
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
    return Box{caption, text};
}

// The status text of VL95UNST's progress window, or "" while there is none. The control's text
// is read without a message to it: a program that hangs cannot hang the driver too.
std::string progress_status() {
    HWND window = FindWindowA("#32770", "  VELDOR Uninstall");
    char text[512] = "";
    if (window != NULL) {
        HWND status = GetDlgItem(window, kProgressStatusControl);
        if (status != NULL) {
            GetWindowTextA(status, text, sizeof text);
        }
    }
    return text;
}

}  // namespace

bool run_answering(const Started& program, BoxAnswer answer, DWORD timeout_ms,
                   std::vector<Box>& boxes) {
    // An empty StatusWatch tests as false, so the progress window is never read.
    return run_answering(program, answer, timeout_ms, boxes, StatusWatch());
}

bool run_answering(const Started& program, BoxAnswer answer, DWORD timeout_ms,
                   std::vector<Box>& boxes, const StatusWatch& on_status) {
    std::map<HWND, DWORD> answered;  // box -> tick of the answer
    std::string status;
    DWORD start_tick = GetTickCount();
    // Status texts are sampled, not announced, so a watcher gets the shorter interval; a text
    // shown for less than that can still be missed.
    while (WaitForSingleObject(program.process, on_status ? 10 : 50) == WAIT_TIMEOUT) {
        if (on_status) {
            std::string now = progress_status();
            // Reports changes only: "A", "A", "", "A" leads to a single call, because an empty
            // reading does not reset the last status.
            if (!now.empty() && now != status) {
                status = now;
                on_status(status);
            }
        }
        // The unsigned difference stays right when the tick counter wraps round to 0.
        if (GetTickCount() - start_tick > timeout_ms) {
            TerminateProcess(program.process, 99);
            WaitForSingleObject(program.process, 5000);
            return false;
        }
        BoxSearch search;
        // Takes in the boxes of every process, so one raised by a child of `program` is answered
        // too.
        EnumWindows(collect_box, reinterpret_cast<LPARAM>(&search));
        for (HWND window : search.boxes) {
            auto seen = answered.find(window);
            // A box answered at tick 1000 is left alone until 4000. If it is still open then, it
            // is answered again, but it was added to `boxes` only the first time.
            if (seen != answered.end() && GetTickCount() - seen->second < 3000) {
                continue;  // answered just now: give it time to close
            }
            Box box = read_box(window);
            if (seen == answered.end()) {
                boxes.push_back(box);
            }
            int button = answer(box);
            // Imitates a click on the button: its id and BN_CLICKED in one parameter, its handle
            // in the other. Posting returns at once, so a hung program cannot stop the loop or its
            // timeout.
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
            answered[window] = GetTickCount();
        }
    }
    return true;
}

namespace {

// Ends every running program of these names; answers how many there were.
int end_running(const std::vector<std::string>& exe_names) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int found = 0;
    PROCESSENTRY32 entry = {};
    // Process32First fails unless the size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        for (const std::string& name : exe_names) {
            if (lstrcmpiA(entry.szExeFile, name.c_str()) != 0) {
                continue;
            }
            // Counted before the attempt to end it, so a program that cannot be opened still
            // counts as running.
            ++found;
            HANDLE process =
                OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
            if (process != NULL) {
                TerminateProcess(process, 1);
                WaitForSingleObject(process, 5000);
                CloseHandle(process);
            }
        }
    }
    CloseHandle(snapshot);
    return found;
}

}  // namespace

void end_programs(const std::vector<std::string>& exe_names) {
    end_running(exe_names);
}

bool end_programs_until_none_run(const std::vector<std::string>& exe_names, DWORD ms) {
    const DWORD start = GetTickCount();
    // A snapshot misses whatever starts after it, so only a pass that finds nothing counts as
    // success. A program that cannot be ended keeps the loop going until `ms` has passed.
    while (end_running(exe_names) > 0) {
        if (GetTickCount() - start > ms) {
            return false;
        }
    }
    return true;
}

bool wait_for_exit(const Started& program, DWORD ms) {
    // False covers a failed wait, such as on a NULL handle, as well as a program still running.
    return WaitForSingleObject(program.process, ms) == WAIT_OBJECT_0;
}

}  // namespace e2e
