// A native child window that shows one editor: the X11 window on Linux, the Win32 window on Windows. It
// draws the editor into its pixel buffer and shows it, turns native input into editor events, runs the 16 ms
// idle tick and opens the system's file dialog. Main (user-interface) thread only.
#pragma once

#include "UIExporter.hpp"

#include <cstdint>
#include <functional>
#include <memory>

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
    // Native handle of the child window (X11 Window id or HWND).
    virtual uintptr_t getNativeHandle() const = 0;

    // Makes the child window under `parent` (an X11 Window id, or an HWND) and shows `ui` in it; `tick` runs
    // every 16 ms (the caller runs the editor's idle hook and its messages in it). On Linux `loop` must not
    // be null. Null with a "[dpf] " line on failure.
    static std::unique_ptr<PlatformWindow> create(uintptr_t parent, UIExporter& ui, RunLoop* loop,
                                                  std::function<void()> tick);
};

// The scale factor of the monitor that shows `parent` (its percentage / 100) when the process is aware of
// monitor resolution, else 1. Windows; 1 elsewhere. Main thread.
double monitorScaleFactor(uintptr_t parent);

} // namespace DISTRHO
