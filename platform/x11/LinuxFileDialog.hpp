// The open-file dialog on Linux: the desktop's dialog program (zenity, else kdialog) run as a child process
// without a shell, its answer read from a non-blocking pipe watched by the host's run loop, so the host
// stays responsive while the dialog is open. Main (user-interface) thread only.
#pragma once

#include "platform/PlatformWindow.hpp"

#include <string>
#include <sys/types.h>
#include <vector>

namespace DISTRHO {

class LinuxFileDialog {
  public:
    explicit LinuxFileDialog(RunLoop& loop) : loop_(loop) {}
    // A dialog still open is closed: its program killed and reaped, the pipe closed; `done` is not called.
    ~LinuxFileDialog();

    // Starts the dialog titled `title` in `startFolder` (may be empty). `done` gets the chosen path, or
    // null on cancel, from a later run-loop callback. False (with a "[dpf] " line) when no dialog program
    // is on PATH, one is already open or it could not be started.
    bool open(const char* title, const char* startFolder, std::function<void(const char* path)> done);
    // Every tick: finishes the request once the dialog program has exited. The answer is the path it wrote
    // when it exited with status 0, or, when its status is lost (a host that ignores SIGCHLD), when the path
    // arrived whole (with its closing new line).
    void poll();
    bool isOpen() const { return pid_ > 0; }

    // The program and arguments run for a request (argv[0] is the program's name); empty when neither
    // program is on PATH. `program` gets the full path of the program found.
    static std::vector<std::string> commandLine(const char* title, const char* startFolder,
                                                std::string& program);

  private:
    void onReadable();
    void closePipe();

    RunLoop& loop_;
    pid_t pid_ = -1;
    int pipe_ = -1;
    std::string output_;
    std::function<void(const char*)> done_;

    LinuxFileDialog(const LinuxFileDialog&) = delete;
    LinuxFileDialog& operator=(const LinuxFileDialog&) = delete;
};

} // namespace DISTRHO
