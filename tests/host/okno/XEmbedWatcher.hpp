// What a host that embeds a plug-in's window by XEmbed does: on a display connection and a thread of its
// own it watches its window for children created in it (SubstructureNotify) and reads a new child's
// _XEMBED_INFO in the CreateNotify handler, at once, while the plug-in goes on; later it sends the XEmbed
// client messages. For the window tests under Xvfb.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <poll.h>
#include <thread>

class XEmbedWatcher {
  public:
    // XEmbed messages (data.l[1] of a _XEMBED client message).
    enum Message : long {
        kEmbeddedNotify = 0,
        kWindowActivate = 1,
        kWindowDeactivate = 2,
        kRequestFocus = 3,
        kFocusIn = 4,
        kFocusOut = 5,
        kFocusNext = 6,
        kFocusPrev = 7,
        kModalityOn = 10,
        kModalityOff = 11,
        kRegisterAccelerator = 12,
        kUnregisterAccelerator = 13,
        kActivateAccelerator = 14,
    };

    // Main thread: watches `parent` from now on (the request is through before this returns).
    explicit XEmbedWatcher(::Window parent) : parent_(parent) {
        x_ = XOpenDisplay(nullptr);
        if (x_ == nullptr) return;
        info_ = XInternAtom(x_, "_XEMBED_INFO", False);
        XSelectInput(x_, parent_, SubstructureNotifyMask);
        XSync(x_, False);
        thread_ = std::thread([this] { watch(); });
    }
    ~XEmbedWatcher() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        if (x_ != nullptr) XCloseDisplay(x_);
    }

    // Main thread: waits up to `milliseconds` for the first child's creation; true when it was seen. The
    // fields below hold what the handler found then.
    bool wait(int milliseconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!seen_.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        return seen_.load();
    }

    ::Window child = 0;
    bool hadInfo = false; // _XEMBED_INFO of type _XEMBED_INFO, format 32, at least two items
    long version = -1, flags = -1;

    // Any connection: one XEmbed message to `window`, as an embedder sends it.
    static void send(Display* x, ::Window window, long message, long detail = 0, long data1 = 0,
                     long data2 = 0) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = window;
        ev.xclient.message_type = XInternAtom(x, "_XEMBED", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = CurrentTime;
        ev.xclient.data.l[1] = message;
        ev.xclient.data.l[2] = detail;
        ev.xclient.data.l[3] = data1;
        ev.xclient.data.l[4] = data2;
        XSendEvent(x, window, False, NoEventMask, &ev);
        XFlush(x);
    }

  private:
    void watch() {
        while (!stop_.load()) {
            while (XPending(x_) > 0) {
                XEvent ev;
                XNextEvent(x_, &ev);
                if (ev.type == CreateNotify && ev.xcreatewindow.parent == parent_) {
                    child = ev.xcreatewindow.window;
                    readInfo();
                    seen_.store(true);
                    return;
                }
            }
            pollfd p{ConnectionNumber(x_), POLLIN, 0};
            poll(&p, 1, 5);
        }
    }
    void readInfo() {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x_, child, info_, 0, 2, False, info_, &type, &format, &items, &after, &data) ==
                Success &&
            type == info_ && format == 32 && items >= 2 && data != nullptr) {
            const long* values = reinterpret_cast<const long*>(data);
            hadInfo = true;
            version = values[0];
            flags = values[1];
        }
        if (data != nullptr) XFree(data);
    }

    const ::Window parent_;
    Display* x_ = nullptr;
    Atom info_ = 0;
    std::atomic<bool> stop_{false}, seen_{false};
    std::thread thread_;
};
