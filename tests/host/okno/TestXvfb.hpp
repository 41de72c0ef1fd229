// One Xvfb server for the window tests, on a display number it picks itself (-displayfd), and the host's
// window on it. Main thread.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Started with the object, stopped with it.
class XvfbServer {
  public:
    explicit XvfbServer(bool withSharedMemory) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            dup2(null, STDOUT_FILENO);
            const std::string fd = std::to_string(fds[1]);
            // -noreset: a test that closes every connection leaves the server as it was for the next.
            if (withSharedMemory)
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
                       "tcp", "-noreset", static_cast<char*>(nullptr));
            else
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
                       "tcp", "-noreset", "-extension", "MIT-SHM", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XvfbServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; } // empty: not running

  private:
    pid_t pid_ = -1;
    std::string display_;
};

inline bool xvfbInstalled() {
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

inline bool hasTestExtension(Display* x) {
    int event, error, major, minor;
    return XTestQueryExtension(x, &event, &error, &major, &minor) != 0;
}

// A host's top-level window: black, left alone by any window manager (override-redirect), mapped.
inline ::Window makeHostWindow(Display* x, int left, int top, unsigned int width, unsigned int height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0;
    const ::Window window =
        XCreateWindow(x, DefaultRootWindow(x), left, top, width, height, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(x, window);
    XSync(x, False);
    return window;
}
