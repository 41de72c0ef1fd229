// Helpers of the Windows test programs run under wine: the message loop run for a while, a top-level window
// standing in for a host's, real mouse input through SendInput (wine turns it into X events and back, as a
// user's mouse would come) and a window's pixels read back from its device context.
#pragma once

#include <cstdint>
#include <vector>
#include <windows.h>

namespace winetest {

// Runs the message loop for `milliseconds`.
inline void pump(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const DWORD now = GetTickCount();
        if (int(end - now) <= 0) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
    }
}

// Runs the message loop until `done()` holds, for at most `milliseconds`; answers whether it held.
template <class Done> bool pumpUntil(Done done, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= milliseconds) return false;
        pump(10);
    }
    return true;
}

// A visible, black top-level window without a frame, in the foreground.
inline HWND hostWindow(int x, int y, int width, int height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"TembrioTestHost";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y,
                                  width, height, nullptr, nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(window);
    pump(200);
    return window;
}

// Real input at a point of `window`'s client area, then 30 ms of the message loop.
inline void sendMouse(HWND window, int x, int y, DWORD flags, int wheel = 0) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = LONG((p.x * 65535.0) / (GetSystemMetrics(SM_CXSCREEN) - 1) + 0.5);
    input.mi.dy = LONG((p.y * 65535.0) / (GetSystemMetrics(SM_CYSCREEN) - 1) + 0.5);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    input.mi.mouseData = DWORD(wheel);
    SendInput(1, &input, sizeof(input));
    pump(30);
}

// The top-left w × h pixels of `window` as 0xXXRRGGBB words, row after row from the top.
inline std::vector<uint32_t> windowPixels(HWND window, uint32_t w, uint32_t h) {
    HDC windowDc = GetDC(window);
    HDC memory = CreateCompatibleDC(windowDc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = LONG(w);
    info.bmiHeader.biHeight = -LONG(h);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, int(w), int(h), windowDc, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* const words = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t> pixels(words, words + size_t(w) * h);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, windowDc);
    return pixels;
}

} // namespace winetest
