// The editor's window on Windows: a Win32 child window of the host's window (class "Zorvela-Tembrio"), the
// pixel buffer shown through GDI on WM_PAINT, a 16 ms SetTimer for the tick, the mouse captured during a
// left-button drag. Main (user-interface) thread only.
#pragma once

#include "platform/PlatformWindow.hpp"

#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace DISTRHO {

class Win32Window final : public PlatformWindow {
  public:
    // Use PlatformWindow::create; the window is usable only when ok() after construction.
    Win32Window(HWND parent, std::unique_ptr<WindowContent> content, std::function<void()> tick);
    ~Win32Window() override;
    bool ok() const { return hwnd_ != nullptr; }

    void repaint() override;
    void setSize(uint32_t width, uint32_t height) override;
    bool requestFile(const char* title, const char* startFolder,
                     std::function<void(const char* path)> done) override;
    uintptr_t getNativeHandle() const override { return reinterpret_cast<uintptr_t>(hwnd_); }

    // The window procedure of the class; dispatches to the window stored with the HWND.
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  private:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void paint();
    void drawFrame();
    void mouseButton(uint32_t button, bool press, WPARAM wParam, LPARAM lParam);
    void wheel(bool horizontal, WPARAM wParam, LPARAM lParam);

    std::unique_ptr<WindowContent> content_;
    std::function<void()> tick_;
    HWND hwnd_ = nullptr;
    uint32_t width_ = 0, height_ = 0;
    DGL::PixelBuffer frame_;
    std::vector<uint32_t> bgra_; // the frame as the DIB shows it: B, G, R, 0 in memory, top row first
    bool framePending_ = true;   // a repaint was asked for and not drawn yet
    bool sizeWarned_ = false;
};

} // namespace DISTRHO
