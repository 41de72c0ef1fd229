// What every plug-in format does to show the editor: the editor itself (through UIExporter), built once the
// format's glue can take its calls; the platform window that shows it, made under the host's window (or, on
// Linux, as a window of its own) and taken away before the editor; the 16 ms tick; the open-file dialog of a
// state, starting in the folder last chosen for its key; repaints and size changes passed to the window. A
// format derives from it and keeps only its own glue: where the editor's edits go (parameter values,
// gestures, states) and how the host's values reach the editor.
// Threads: the thread that built it (the host's main, user-interface thread) only; debug builds check.
#pragma once

#include "ThreadCheck.hpp"
#include "UIExporter.hpp"
#include "platform/PlatformWindow.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace DISTRHO {

class EditorHost : public UIServices {
  public:
    // The platform window for an editor; PlatformWindow::create unless a test installs its own.
    using WindowMaker = std::unique_ptr<PlatformWindow> (*)(uintptr_t parent, UIExporter& ui, RunLoop* loop,
                                                            std::function<void()> tick);
    static void setWindowMaker(WindowMaker maker) noexcept;

    // The window goes first, then the editor.
    ~EditorHost() override;

    UIExporter& exporter() noexcept { return *exporter_; }

    // Every 16 ms while a window is open: the editor's idle hook, then the format's (ticked).
    void tick();

    // UIServices, the window's share. A file chosen in a state's dialog sets the state, then tells the
    // editor, unless the format refuses it (acceptsStateFile).
    bool requestStateFile(const char* key) override;
    void repaint() override;
    void setSize(uint32_t width, uint32_t height) override;

  protected:
    // `lastFolders`: per state key, the folder its next dialog starts in, kept by the caller beyond this
    // editor (the VST3 controller keeps it for its views); null keeps it here, for this editor's life.
    explicit EditorHost(std::map<std::string, std::string>* lastFolders = nullptr);

    // Builds the editor at `scaleFactor` and `sampleRate`: the format calls it last in its constructor,
    // when its glue can take the editor's calls.
    void buildEditor(double scaleFactor, double sampleRate);

    // Makes the child window under `parent` (an X11 Window id or an HWND), driven by `loop` on Linux; false
    // when none could be made.
    bool openWindow(uintptr_t parent, RunLoop* loop);
    void closeWindow();
    PlatformWindow* window() const noexcept { return window_.get(); }

    // The calling thread is the one that built this editor (for the format's own checks).
    bool onEditorThread() const noexcept { return thread_.isHeldByCaller(); }

    // The format's share of a tick, after the editor's idle hook.
    virtual void ticked() {}
    // A file chosen in a state's dialog: false refuses it, and the editor keeps showing the state it had.
    virtual bool acceptsStateFile(const char* /*key*/, const char* /*path*/) { return true; }
    // The window followed the editor to a new size.
    virtual void resized(uint32_t /*width*/, uint32_t /*height*/) {}

#ifndef _WIN32
    // Linux only: the editor in a top-level window of its own titled `title` (UTF-8), in place of any window
    // before; false when none could be made.
    bool openTopLevelWindow(const char* title, RunLoop* loop);
#endif

  private:
    ThreadRole thread_; // the thread that built this editor (taken in debug builds only)
    std::map<std::string, std::string> ownFolders_;
    std::map<std::string, std::string>& lastFolders_;
    // Declared before the editor: it may set its size while it is built, before any window exists. Made by
    // openWindow, destroyed before the editor.
    std::unique_ptr<PlatformWindow> window_;
    std::optional<UIExporter> exporter_;
};

} // namespace DISTRHO
