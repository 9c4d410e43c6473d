// Placeholders of the user side that are not served yet: each fails as Windows fails.
#include "win32/sim/win_user.h"

ATOM WINAPI RegisterClassA(const WNDCLASSA*) {
    return 0;
}
BOOL WINAPI UnregisterClassA(LPCSTR, HINSTANCE) {
    return 0;
}
HWND WINAPI CreateWindowExA(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU,
                            HINSTANCE, LPVOID) {
    return 0;
}
BOOL WINAPI DestroyWindow(HWND) {
    return 0;
}
BOOL WINAPI IsWindow(HWND) {
    return 0;
}
BOOL WINAPI IsWindowVisible(HWND) {
    return 0;
}
BOOL WINAPI IsWindowEnabled(HWND) {
    return 0;
}
BOOL WINAPI EnableWindow(HWND, BOOL) {
    return 0;
}
BOOL WINAPI ShowWindow(HWND, int) {
    return 0;
}
BOOL WINAPI IsIconic(HWND) {
    return 0;
}
BOOL WINAPI IsZoomed(HWND) {
    return 0;
}
BOOL WINAPI SetWindowPos(HWND, HWND, int, int, int, int, UINT) {
    return 0;
}
BOOL WINAPI MoveWindow(HWND, int, int, int, int, BOOL) {
    return 0;
}
BOOL WINAPI BringWindowToTop(HWND) {
    return 0;
}
BOOL WINAPI SetForegroundWindow(HWND) {
    return 0;
}
HWND WINAPI GetForegroundWindow(void) {
    return 0;
}
HWND WINAPI SetActiveWindow(HWND) {
    return 0;
}
HWND WINAPI GetActiveWindow(void) {
    return 0;
}
HWND WINAPI SetFocus(HWND) {
    return 0;
}
HWND WINAPI GetFocus(void) {
    return 0;
}
HWND WINAPI FindWindowA(LPCSTR, LPCSTR) {
    return 0;
}
HWND WINAPI GetDesktopWindow(void) {
    return 0;
}
HWND WINAPI GetParent(HWND) {
    return 0;
}
HWND WINAPI GetWindow(HWND, UINT) {
    return 0;
}
HWND WINAPI GetTopWindow(HWND) {
    return 0;
}
BOOL WINAPI EnumWindows(WNDENUMPROC, LPARAM) {
    return 0;
}
BOOL WINAPI EnumThreadWindows(DWORD, WNDENUMPROC, LPARAM) {
    return 0;
}
BOOL WINAPI SetWindowTextA(HWND, LPCSTR) {
    return 0;
}
DWORD WINAPI GetWindowThreadProcessId(HWND, LPDWORD) {
    return 0;
}
BOOL WINAPI GetWindowRect(HWND, LPRECT) {
    return 0;
}
BOOL WINAPI GetClientRect(HWND, LPRECT) {
    return 0;
}
BOOL WINAPI ClientToScreen(HWND, LPPOINT) {
    return 0;
}
BOOL WINAPI ScreenToClient(HWND, LPPOINT) {
    return 0;
}
BOOL WINAPI SystemParametersInfoA(UINT, UINT, PVOID, UINT) {
    return 0;
}
LONG_PTR WINAPI GetWindowLongPtrA(HWND, int) {
    return 0;
}
LONG_PTR WINAPI SetWindowLongPtrA(HWND, int, LONG_PTR) {
    return 0;
}
LONG WINAPI GetWindowLongA(HWND, int) {
    return 0;
}
LONG WINAPI SetWindowLongA(HWND, int, LONG) {
    return 0;
}
LRESULT WINAPI SendMessageA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
BOOL WINAPI PostMessageA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
LRESULT WINAPI DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
LRESULT WINAPI CallWindowProcA(WNDPROC, HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
BOOL WINAPI PeekMessageA(LPMSG, HWND, UINT, UINT, UINT) {
    return 0;
}
BOOL WINAPI GetMessageA(LPMSG, HWND, UINT, UINT) {
    return 0;
}
BOOL WINAPI TranslateMessage(const MSG*) {
    return 0;
}
LRESULT WINAPI DispatchMessageA(const MSG*) {
    return 0;
}
BOOL WINAPI IsDialogMessageA(HWND, LPMSG) {
    return 0;
}
HWND WINAPI CreateDialogParamA(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) {
    return 0;
}
HWND WINAPI CreateDialogIndirectParamA(HINSTANCE, LPCDLGTEMPLATEA, HWND, DLGPROC, LPARAM) {
    return 0;
}
BOOL WINAPI EndDialog(HWND, INT_PTR) {
    return 0;
}
LRESULT WINAPI DefDlgProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
HWND WINAPI GetDlgItem(HWND, int) {
    return 0;
}
BOOL WINAPI SetDlgItemTextA(HWND, int, LPCSTR) {
    return 0;
}
UINT WINAPI GetDlgItemTextA(HWND, int, LPSTR, int) {
    return 0;
}
LRESULT WINAPI SendDlgItemMessageA(HWND, int, UINT, WPARAM, LPARAM) {
    return 0;
}
BOOL WINAPI MapDialogRect(HWND, LPRECT) {
    return 0;
}
LONG WINAPI GetDialogBaseUnits(void) {
    return 0;
}
BOOL WINAPI UpdateWindow(HWND) {
    return 0;
}
BOOL WINAPI InvalidateRect(HWND, const RECT*, BOOL) {
    return 0;
}
BOOL WINAPI ValidateRect(HWND, const RECT*) {
    return 0;
}
BOOL WINAPI RedrawWindow(HWND, const RECT*, HANDLE, UINT) {
    return 0;
}
BOOL WINAPI GetUpdateRect(HWND, LPRECT, BOOL) {
    return 0;
}
HDC WINAPI BeginPaint(HWND, LPPAINTSTRUCT) {
    return 0;
}
BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT*) {
    return 0;
}
HDC WINAPI GetDC(HWND) {
    return 0;
}
BOOL WINAPI DrawIcon(HDC, int, int, HICON) {
    return 0;
}
DWORD WINAPI GetSysColor(int) {
    return 0;
}
HBRUSH WINAPI GetSysColorBrush(int) {
    return 0;
}
HGDIOBJ WINAPI GetStockObject(int) {
    return 0;
}
HGDIOBJ WINAPI SelectObject(HDC, HGDIOBJ) {
    return 0;
}
BOOL WINAPI DeleteObject(HGDIOBJ) {
    return 0;
}
HBRUSH WINAPI CreateSolidBrush(COLORREF) {
    return 0;
}
COLORREF WINAPI SetBkColor(HDC, COLORREF) {
    return 0;
}
COLORREF WINAPI SetTextColor(HDC, COLORREF) {
    return 0;
}
BOOL WINAPI TextOutA(HDC, int, int, LPCSTR, int) {
    return 0;
}
int WINAPI MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) {
    return 0;
}
int WINAPI GetClassNameA(HWND, LPSTR, int) {
    return 0;
}
int WINAPI GetWindowTextA(HWND, LPSTR, int) {
    return 0;
}
int WINAPI GetWindowTextLengthA(HWND) {
    return 0;
}
int WINAPI GetSystemMetrics(int) {
    return 0;
}
void WINAPI PostQuitMessage(int) {}
int WINAPI GetDlgCtrlID(HWND) {
    return 0;
}
int WINAPI ReleaseDC(HWND, HDC) {
    return 0;
}
int WINAPI FillRect(HDC, const RECT*, HBRUSH) {
    return 0;
}
int WINAPI SetBkMode(HDC, int) {
    return 0;
}

#include "win32/sim/user_machine.h"

namespace win32sim {
void queue_message_box_answer(int) {}
void set_message_box_handler(MessageBoxHandler) {}
const std::vector<MessageBoxSeen>& message_boxes() {
    static std::vector<MessageBoxSeen> none;
    return none;
}
HWND create_top_level_window(DWORD, const std::string&, WindowHandler) {
    return nullptr;
}
HWND create_top_level_window(DWORD, DWORD, const std::string&, const std::string&, WindowHandler) {
    return nullptr;
}
std::vector<HWND> z_order() {
    return {};
}
bool is_topmost(HWND) {
    return false;
}
std::string window_title(HWND) {
    return {};
}
std::string window_class(HWND) {
    return {};
}
int paint_count(HWND) {
    return 0;
}
const std::vector<std::string>& gdi_log() {
    static std::vector<std::string> none;
    return none;
}
}  // namespace win32sim
