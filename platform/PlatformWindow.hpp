// A native child window that shows one editor: the X11 window on Linux, the Win32 window on Windows. It
// draws the editor into its pixel buffer and shows it, turns native input into editor events, runs the 16 ms
// idle tick and opens the system's file dialog. Main (user-interface) thread only.
#pragma once

#include "UIExporter.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace DISTRHO {

// What a host offers to drive a window's events on Linux (the VST3 IRunLoop of the host's plug-in frame, an
// LV2 host's idle calls): file-descriptor watches and one periodic timer. Main thread only.
class RunLoop {
  public:
    virtual ~RunLoop() = default;
    virtual bool watchFd(int fd, std::function<void()> onReadable) = 0; // false: refused
    virtual void unwatchFd(int fd) = 0;
    virtual bool startTimer(uint32_t milliseconds, std::function<void()> onTick) = 0;
    virtual void stopTimer() = 0;
};

// What a window shows and where its input goes: the editor through UIExporter, or a stand-in in the
// window tests. Main thread only.
class WindowContent {
  public:
    virtual ~WindowContent() = default;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
    // Resizes `target` to the content's size and draws one whole frame into it.
    virtual void draw(DGL::PixelBuffer& target) = 0;
    virtual void mouse(const MouseEvent& ev) = 0;
    virtual void motion(const MotionEvent& ev) = 0;
    virtual void scroll(const ScrollEvent& ev) = 0;
};

class PlatformWindow {
  public:
    virtual ~PlatformWindow() = default;

    // Schedules a redraw of the whole editor (coalesced; drawn on the next expose/paint).
    virtual void repaint() = 0;
    // The editor changed its size: the child window and its buffer follow.
    virtual void setSize(uint32_t width, uint32_t height) = 0;
    // Opens the open-file dialog titled `title`, starting in `startFolder` (may be empty). `done` gets
    // the chosen path (UTF-8) or null on cancel, later, on the main thread. False when no dialog could be
    // opened (with a "[dpf] " line).
    virtual bool requestFile(const char* title, const char* startFolder,
                             std::function<void(const char* path)> done) = 0;
    // The editor's file request for a state key: the dialog titled "Tembrio: KEY", starting in the folder
    // last chosen for that key in `lastFolders`. A choice is remembered there, then handed to `chosen`; a
    // cancel is dropped. False (with a "[dpf] " line) when no dialog could be opened.
    bool requestStateFile(const char* key, std::map<std::string, std::string>& lastFolders,
                          std::function<void(const char* key, const char* path)> chosen);

    // Native handle of the child window (X11 Window id or HWND).
    virtual uintptr_t getNativeHandle() const = 0;
    // A window of its own (createTopLevel) that the user closed; it is hidden then. Always false for a child.
    virtual bool closeRequested() const { return false; }

    // Makes the child window under `parent` (an X11 Window id, or an HWND) and shows `ui` in it; `tick` runs
    // every 16 ms (the caller runs the editor's idle hook and its messages in it). On Linux `loop` must not
    // be null. Null with a "[dpf] " line on failure.
    static std::unique_ptr<PlatformWindow> create(uintptr_t parent, UIExporter& ui, RunLoop* loop,
                                                  std::function<void()> tick);
    // The same for any content; the window owns it.
    static std::unique_ptr<PlatformWindow> create(uintptr_t parent, std::unique_ptr<WindowContent> content,
                                                  RunLoop* loop, std::function<void()> tick);

    // Linux only: the same editor in a top-level window of its own, titled `title` (UTF-8), for a host that
    // cannot embed a window and asks the editor to show itself. Its size is fixed to the editor's; the
    // window manager's close button hides it and sets closeRequested().
    static std::unique_ptr<PlatformWindow> createTopLevel(const char* title, UIExporter& ui, RunLoop* loop,
                                                          std::function<void()> tick);
    static std::unique_ptr<PlatformWindow> createTopLevel(const char* title,
                                                          std::unique_ptr<WindowContent> content,
                                                          RunLoop* loop, std::function<void()> tick);
    // Largest width or height a window takes; larger sizes, and 0, are clamped to 1…kMaxSide.
    static constexpr uint32_t kMaxSide = 8192;
    static constexpr uint32_t clampSide(uint32_t side) {
        return side < 1 ? 1 : side > kMaxSide ? kMaxSide : side;
    }

  protected:
    // Draws `content` into `frame`; when the content's size is 0 or above kMaxSide, empties `frame`
    // instead and says so once (`sizeWarned`).
    static void drawContent(WindowContent& content, DGL::PixelBuffer& frame, bool& sizeWarned);
};

// Scale factor of the monitor that shows `parent` (an HWND) when the process is aware of monitor
// resolution, else 1. Always 1 on Linux. Main thread.
double monitorScaleFactor(uintptr_t parent);

} // namespace DISTRHO
