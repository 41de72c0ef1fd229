// The X server's time stamps of the test's own pointer input, read back on the test's connection. The host's
// window belongs to the test: a motion to a point of it that no child covers comes back to the test as
// MotionNotify, with the time the server stamped on it. Input sent between two such motions was stamped
// between their times, so a gesture whose timing the editor judges by the server's stamps (a double click)
// is checked on the same clock, whatever the test's own process was doing meanwhile. Main thread.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdint>
#include <thread>

class PointerStamps {
  public:
    // `host`: a window of the connection `x`, its top-left corner at (`left`, `top`) of the screen.
    PointerStamps(Display* x, ::Window host, int left, int top) : x_(x), host_(host), left_(left), top_(top) {
        XSelectInput(x_, host_, PointerMotionMask);
        XSync(x_, False);
    }

    // Moves the pointer to (`hx`, `hy`) of the host's window, a point that no child covers and that is not
    // where the pointer is (else there is no motion), and waits for that motion to come back. True with the
    // server's time of it in `time`; false when it had not come within `milliseconds`.
    bool motionTo(int hx, int hy, uint32_t& time, int milliseconds = 20000) {
        XEvent ev;
        XSync(x_, False);
        while (XCheckTypedWindowEvent(x_, host_, MotionNotify, &ev)) {
        } // motions of earlier moves
        XTestFakeMotionEvent(x_, -1, left_ + hx, top_ + hy, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            // After the round trip, what the server sent before its reply is in the queue.
            XSync(x_, False);
            while (XCheckTypedWindowEvent(x_, host_, MotionNotify, &ev)) {
                if (ev.xmotion.x == hx && ev.xmotion.y == hy) {
                    time = uint32_t(ev.xmotion.time);
                    return true;
                }
            }
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Whether the server time `t` lies from `first` to `last` (the clock is 32 bits of milliseconds and
    // wraps).
    static bool between(uint32_t t, uint32_t first, uint32_t last) { return t - first <= last - first; }

  private:
    Display* x_;
    ::Window host_;
    int left_, top_;
};
