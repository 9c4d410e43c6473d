// Each status text of the progress window reaches the screen at once, while the program
// processes no messages: after every change the status control's pixels on the screen (read
// back from the display) are those the control draws for the new text. Under Wine only: the
// display is the X server's, which receives a window's drawing only when it is flushed.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "uninstall/CUninstallApp.h"
#include "uninstall/CUninstallDlg.h"
#include "uninstall/res/resource.h"

namespace {

// The pixels of a rectangle of a device context, as 32-bit colours.
std::vector<DWORD> Pixels(HDC source, int x, int y, int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    GdiFlush();
    std::vector<DWORD> pixels(static_cast<const DWORD*>(bits),
                              static_cast<const DWORD*>(bits) + width * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return pixels;
}

// What the status control draws for its present text, drawn by the control itself into a
// bitmap of its size.
std::vector<DWORD> ControlsOwnDrawing(HWND control, int width, int height) {
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory),
                 PRF_CLIENT | PRF_ERASEBKGND);
    std::vector<DWORD> pixels = Pixels(memory, 0, 0, width, height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    return pixels;
}

// The control's client area as the display shows it.
std::vector<DWORD> OnTheScreen(HWND control, int width, int height) {
    POINT origin = {0, 0};
    ClientToScreen(control, &origin);
    HDC screen = GetDC(NULL);
    std::vector<DWORD> pixels = Pixels(screen, origin.x, origin.y, width, height);
    ReleaseDC(NULL, screen);
    return pixels;
}

size_t Differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    size_t count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        count += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF) ? 1 : 0;
    }
    return count;
}

TEST(ProgressStatusOnScreen, EveryStatusTextIsOnTheScreenRightAfterItsChange) {
    CUninstallApp app;  // the dialog loads its icon through the application
    CUninstallDlg dlg(NULL);
    ASSERT_TRUE(dlg.Create(IDD_VL95UNST_DIALOG, NULL));
    HWND control = GetDlgItem(dlg.GetSafeHwnd(), IDC_STATUS_TEXT);
    ASSERT_NE(control, static_cast<HWND>(NULL));
    RECT client;
    ASSERT_TRUE(GetClientRect(control, &client));
    const int width = client.right, height = client.bottom;
    ASSERT_GT(width * height, 0);

    // The prefix's own processes (the desktop's helpers) start with the first window of a
    // session and may show and hide windows of their own over it for a moment; the window is
    // given a second with its messages processed to be on the screen whole first.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 1000;) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }

    // As in the program's sequence, no message is processed from here on.
    const UINT statuses[] = {IDS_STATUS_CLOSING_PROGRAMS, IDS_STATUS_REMOVING_REGISTRY,
                             IDS_STATUS_CLEANING_DOSSTART, IDS_STATUS_REMOVING_FILES};
    std::vector<DWORD> previous;
    for (UINT id : statuses) {
        char text[256] = "";
        LoadStringA(GetModuleHandleA(NULL), id, text, sizeof text);
        SCOPED_TRACE(text);
        dlg.SetStatusText(id);
        const std::vector<DWORD> expected = ControlsOwnDrawing(control, width, height);
        if (!previous.empty()) {
            ASSERT_GT(Differing(expected, previous), 0u) << "two statuses look the same";
        }
        // The display takes the drawing from another connection of Wine's than the one
        // that reads the screen back, so it may lag a few milliseconds: the screen is read
        // until it shows the text, for at most two seconds, with no message processed.
        size_t differing = 0;
        for (int attempt = 0; attempt < 200; ++attempt) {
            differing = Differing(OnTheScreen(control, width, height), expected);
            if (differing == 0) {
                break;
            }
            Sleep(10);
        }
        EXPECT_EQ(differing, 0u) << "the screen does not show the status text (" << width << " x "
                                 << height << ")";
        previous = expected;
    }
}

}  // namespace
