// The Win32 window in a Windows program of its own (run under wine): a top-level window stands in for the
// host's, real input (SendInput) clicks, drags and turns the wheel over the editor's window, and its pixels
// are read back from the window's device context. Prints one line a check and "N passed, N failed".
#include "platform/PlatformWindow.hpp"
#include "TestContent.hpp"
#include "WineTest.hpp"

#include <cstdio>
#include <string>
#include <windows.h>

using DISTRHO::PlatformWindow;
using winetest::pump;
using winetest::sendMouse;

namespace {

int passed = 0, failed = 0;

void check(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    std::fflush(stdout);
    (ok ? passed : failed)++;
}

void sendKey(WORD key, bool press) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = press ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(input));
    pump(20);
}

// Pixels of `window` that differ from the test pattern of `seed`, read through a DIB section.
int differingPixels(HWND window, uint32_t w, uint32_t h, uint8_t seed) {
    const std::vector<uint32_t> pixels = winetest::windowPixels(window, w, h);
    int differing = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = pixels[size_t(y) * w + x];
            uint8_t expected[4];
            TestContent::pattern(x, y, seed, expected);
            if (uint8_t(p >> 16) != expected[0] || uint8_t(p >> 8) != expected[1] ||
                uint8_t(p) != expected[2])
                ++differing;
        }
    return differing;
}

SIZE clientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

void dump(const std::vector<RecordedEvent>& events) {
    for (const RecordedEvent& e : events)
        std::printf("     event kind %d button %u press %d at (%g, %g) delta (%g, %g) mod %u time %u\n",
                    int(e.kind), e.button, int(e.press), e.x, e.y, e.dx, e.dy, e.mod, e.time);
}

bool isMouse(const RecordedEvent& e, uint32_t button, bool press, double x, double y) {
    return e.kind == RecordedEvent::Mouse && e.button == button && e.press == press && e.x == x && e.y == y;
}

} // namespace

int main() {
    HWND parent = winetest::hostWindow(50, 40, 600, 400);
    auto owned = std::make_unique<TestContent>(320, 200);
    TestContent& content = *owned;
    int ticks = 0;
    auto window = PlatformWindow::create(uintptr_t(parent), std::move(owned), nullptr, [&] { ++ticks; });
    check(window != nullptr, "the window opens");
    if (window == nullptr) return 1;
    HWND child = reinterpret_cast<HWND>(window->getNativeHandle());
    pump(300);

    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    check(std::wstring(className) == L"Zorvela-Tembrio", "window class Zorvela-Tembrio");
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    check((style & (WS_CHILD | WS_VISIBLE)) == (WS_CHILD | WS_VISIBLE) && GetParent(child) == parent,
          "a visible child of the host's window");
    const SIZE size = clientSize(child);
    check(size.cx == 320 && size.cy == 200, "at the editor's size");
    check(content.draws >= 1, "drawn");
    check(differingPixels(child, 320, 200, 0) == 0, "the window's pixels equal the drawn buffer");
    const int ticksBefore = ticks;
    pump(320);
    check(ticks - ticksBefore >= 8 && ticks - ticksBefore <= 24, "ticks about every 16 ms");

    // Repaints coalesce into one frame.
    int draws = content.draws;
    content.seed = 77;
    window->repaint();
    window->repaint();
    window->repaint();
    pump(100);
    check(content.draws == draws + 1, "three repaints draw one frame");
    check(differingPixels(child, 320, 200, 77) == 0, "the new frame is shown");

    // Press, drag out of the window, release: the capture keeps the events coming, in window pixels.
    content.events.clear();
    sendMouse(child, 10, 20, 0);
    sendMouse(child, 10, 20, MOUSEEVENTF_LEFTDOWN);
    sendMouse(child, 40, 30, 0);
    sendMouse(child, 400, 250, 0);
    sendMouse(child, 400, 250, MOUSEEVENTF_LEFTUP);
    {
        const auto& ev = content.events;
        size_t press = 0;
        while (press < ev.size() && ev[press].kind != RecordedEvent::Mouse)
            ++press;
        check(press < ev.size() && isMouse(ev[press], 1, true, 10, 20), "left press at (10, 20)");
        check(!ev.empty() && isMouse(ev.back(), 1, false, 400, 250),
              "release outside the window at (400, 250)");
        bool motionOutside = false, increasing = true;
        for (size_t i = 0; i < ev.size(); ++i) {
            if (ev[i].kind == RecordedEvent::Motion && ev[i].x == 400 && ev[i].y == 250) motionOutside = true;
            if (i > 0 && ev[i].time < ev[i - 1].time) increasing = false;
        }
        check(motionOutside, "drag motion outside the window reaches the editor");
        check(increasing && ev.size() > 1 && ev.back().time > ev.front().time, "time stamps increase");
        check(GetCapture() == nullptr, "capture released");
    }

    // Double click and the other buttons: each press and release as it comes.
    content.events.clear();
    for (DWORD flags :
         {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP,
          MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP})
        sendMouse(child, 200, 100, flags);
    {
        std::vector<RecordedEvent> clicks;
        for (const RecordedEvent& e : content.events)
            if (e.kind == RecordedEvent::Mouse) clicks.push_back(e);
        const uint32_t buttons[] = {1, 1, 1, 1, 3, 3, 2, 2};
        bool all = clicks.size() == 8;
        for (size_t i = 0; all && i < 8; ++i)
            all = isMouse(clicks[i], buttons[i], i % 2 == 0, 200, 100);
        check(all, "double click, right and middle buttons");
        check(all && clicks[2].time - clicks[0].time < 349, "the double click's presses within 349 ms");
    }

    // Shift-drag.
    content.events.clear();
    sendMouse(child, 50, 50, 0);
    sendKey(VK_SHIFT, true);
    sendMouse(child, 50, 50, MOUSEEVENTF_LEFTDOWN);
    sendMouse(child, 50, 20, 0);
    sendMouse(child, 50, 20, MOUSEEVENTF_LEFTUP);
    sendKey(VK_SHIFT, false);
    {
        // Only the press and the drag: at a button release wine takes the key state from the X server,
        // which never saw the Shift sent with SendInput.
        bool shiftOnDrag = true;
        int dragEvents = 0;
        for (const RecordedEvent& e : content.events) {
            if ((e.kind == RecordedEvent::Mouse && e.press) ||
                (e.kind == RecordedEvent::Motion && e.y == 20)) {
                ++dragEvents;
                shiftOnDrag = shiftOnDrag && (e.mod & DISTRHO::kModifierShift) != 0;
            }
            if (e.kind == RecordedEvent::Mouse && !e.press) break;
        }
        check(dragEvents >= 2 && shiftOnDrag, "Shift on the press and the drag");
        if (!(dragEvents >= 2 && shiftOnDrag)) dump(content.events);
    }

    // The wheel: notches of 120, the position turned from the screen into window pixels. The wheel goes to
    // the window with the keyboard focus.
    SetFocus(child);
    content.events.clear();
    sendMouse(child, 30, 60, MOUSEEVENTF_WHEEL, 120);
    sendMouse(child, 30, 60, MOUSEEVENTF_WHEEL, -240);
    sendMouse(child, 30, 60, MOUSEEVENTF_HWHEEL, 120);
    {
        std::vector<RecordedEvent> wheel;
        for (const RecordedEvent& e : content.events)
            if (e.kind == RecordedEvent::Scroll) wheel.push_back(e);
        const double deltas[3][2] = {{0, 1}, {0, -2}, {1, 0}};
        bool all = wheel.size() == 3;
        for (size_t i = 0; all && i < 3; ++i)
            all = wheel[i].dx == deltas[i][0] && wheel[i].dy == deltas[i][1];
        check(all, "wheel notches +1, -2, then +1 sideways");
        // Wine 8 gives the sideways wheel's position in window pixels rather than on the screen, so only
        // the vertical wheel's position is checked.
        all = all && wheel[0].x == 30 && wheel[0].y == 60 && wheel[1].x == 30 && wheel[1].y == 60;
        check(all, "the wheel's screen position turned into window pixels (30, 60)");
        if (!all) dump(content.events);
    }

    // Sizes follow the editor, absurd ones clamped.
    content.width = 200;
    content.height = 120;
    content.seed = 9;
    window->setSize(200, 120);
    pump(100);
    SIZE s = clientSize(child);
    check(s.cx == 200 && s.cy == 120 && differingPixels(child, 200, 120, 9) == 0,
          "resized to 200 x 120 and shown");
    window->setSize(0, 0);
    pump(50);
    s = clientSize(child);
    check(s.cx == 1 && s.cy == 1, "0 x 0 clamped to 1 x 1");
    window->setSize(5, 100000);
    pump(50);
    s = clientSize(child);
    check(s.cx == 5 && s.cy == LONG(PlatformWindow::kMaxSide), "100000 clamped to the largest side");

    check(DISTRHO::monitorScaleFactor(uintptr_t(parent)) == 1.0,
          "scale 1 for a process unaware of monitor dpi");

    // The file dialog: cancelled from the tick while it is open (the tick runs during the modal dialog).
    {
        bool called = false;
        const char* chosen = "unset";
        HWND dialog = nullptr;
        auto closeDialog = [&] {
            if (dialog == nullptr) dialog = FindWindowW(nullptr, L"Tembrio: próba");
            if (dialog != nullptr) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        };
        auto ticking = PlatformWindow::create(uintptr_t(parent), std::make_unique<TestContent>(50, 50),
                                              nullptr, closeDialog);
        const bool opened = ticking->requestFile("Tembrio: próba", "C:\\", [&](const char* path) {
            called = true;
            chosen = path;
        });
        check(opened && dialog != nullptr, "the dialog opens with its title in UTF-16");
        check(called && chosen == nullptr, "cancel gives null, before requestFile returns");
    }

    // A file chosen in the dialog: a bare name typed into it is found in the start folder, and the path with
    // Polish letters comes back in UTF-8.
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        const std::wstring folder = std::wstring(temp) + L"tembrio okno \u017c\u00f3\u0142w";
        CreateDirectoryW(folder.c_str(), nullptr);
        const std::wstring file = folder + L"\\g\u0142os \u0105\u015b.wav";
        CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        auto utf8 = [](const std::wstring& text) {
            std::string out(
                size_t(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr)),
                '\0');
            WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), int(out.size()), nullptr, nullptr);
            out.pop_back();
            return out;
        };
        bool typed = false;
        auto chooseFile = [&] {
            HWND dialog = FindWindowW(nullptr, L"Tembrio: poglos_wav");
            if (dialog == nullptr || typed) return;
            typed = true;
            SetDlgItemTextW(dialog, 0x47c /* the file name box */, L"g\u0142os \u0105\u015b.wav");
            SetDlgItemTextW(dialog, 0x480 /* the same in the older layout */, L"g\u0142os \u0105\u015b.wav");
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        };
        auto ticking = PlatformWindow::create(uintptr_t(parent), std::make_unique<TestContent>(50, 50),
                                              nullptr, chooseFile);
        std::string chosen = "(not called)";
        const bool opened =
            ticking->requestFile("Tembrio: poglos_wav", utf8(folder).c_str(),
                                 [&](const char* path) { chosen = path != nullptr ? path : "(null)"; });
        check(opened && chosen == utf8(file), "the chosen file's path comes back in UTF-8");
        if (chosen != utf8(file))
            std::printf("     got '%s', expected '%s'\n", chosen.c_str(), utf8(file).c_str());
        DeleteFileW(file.c_str());
        RemoveDirectoryW(folder.c_str());
    }

    // Closing: the window goes; a window whose host window was destroyed first closes quietly.
    window.reset();
    check(!IsWindow(child), "closing destroys the window");
    window =
        PlatformWindow::create(uintptr_t(parent), std::make_unique<TestContent>(100, 100), nullptr, nullptr);
    child = reinterpret_cast<HWND>(window->getNativeHandle());
    pump(50);
    DestroyWindow(parent);
    check(!IsWindow(child), "destroyed with the host's window");
    window.reset();
    check(true, "closed after its host window");

    check(PlatformWindow::create(0, std::make_unique<TestContent>(10, 10), nullptr, nullptr) == nullptr,
          "no parent: refused");

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
