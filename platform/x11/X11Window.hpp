// The editor's window on Linux: an X11 child window of the host's window (or, for a host that asks the
// editor to show itself, a top-level window) on a display connection of its own, its events and its 16 ms tick driven by the host's run loop (no thread of its own), the pixel buffer
// shown with XShmPutImage, or XPutImage where shared memory is not available. Main (user-interface) thread
// only.
#pragma once

#include "LinuxFileDialog.hpp"
#include "platform/PlatformWindow.hpp"

#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace DISTRHO {

class X11Window final : public PlatformWindow {
  public:
    // Use PlatformWindow::create or createTopLevel; the window is usable only when ok() after construction.
    // `title` null: a child of `parent`; else a top-level window with that title (`parent` unused).
    X11Window(::Window parent, std::unique_ptr<WindowContent> content, RunLoop& loop,
              std::function<void()> tick, const char* title = nullptr);
    ~X11Window() override;
    bool ok() const { return ok_; }

    void repaint() override;
    void setSize(uint32_t width, uint32_t height) override;
    bool requestFile(const char* title, const char* startFolder,
                     std::function<void(const char* path)> done) override;
    uintptr_t getNativeHandle() const override { return window_; }
    bool closeRequested() const override { return closeRequested_; }

  private:
    bool open(::Window parent);
    void setTopLevelProperties(); // title, close protocol, fixed size
    void setFixedSize();
    bool makeImage();
    void freeImage();
    void processEvents();
    void handle(XEvent& ev);
    void onTick();
    void drawFrame();
    void present();

    std::unique_ptr<WindowContent> content_;
    RunLoop& loop_;
    std::function<void()> tick_;
    LinuxFileDialog dialog_;

    // XEmbed: _XEMBED_INFO's version and flags (XEMBED_MAPPED: the embedder shows the window).
    static constexpr long kXEmbedVersion = 0;
    static constexpr long kXEmbedMapped = 1 << 0;

    Display* display_ = nullptr;
    ::Window window_ = 0;
    GC gc_ = nullptr;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    uint32_t width_ = 0, height_ = 0;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    bool useShm_ = false;
    bool shmAttached_ = false;
    // How a pixel is made from R, G, B: the visual's channel shifts and the bits none of them uses (set,
    // so that a 32-bit visual with alpha shows opaque), and whether the image's byte order is the reverse
    // of ours.
    int redShift_ = 16, greenShift_ = 8, blueShift_ = 0;
    uint32_t spareBits_ = 0;
    bool swapBytes_ = false;

    DGL::PixelBuffer frame_;
    bool framePending_ = true; // a repaint was asked for and not drawn yet
    bool fdWatched_ = false, timerStarted_ = false;
    bool sizeWarned_ = false;
    bool ok_ = false;
    std::string title_;  // empty for a child window
    Atom wmProtocols_ = 0, wmDeleteWindow_ = 0;
    bool closeRequested_ = false;
};

} // namespace DISTRHO
