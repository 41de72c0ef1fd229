// The editor's window on Windows (Win32, GDI). Main (user-interface) thread only.
#include "Win32Window.hpp"

#include "ConsoleOutput.hpp"
#include "ExceptionGuard.hpp"
#include "Win32FileDialog.hpp"

#include <algorithm>
#include <windowsx.h>

namespace DISTRHO {

namespace {

// Puts a drawn editor inside a window owned by the host and feeds it input. windowProc finds the
// object stored with the HWND and passes each message to handle, which sends mouse and wheel
// events to the content, timer messages to the tick and WM_PAINT to paint. Drawing is deferred:
// repaint and setSize only mark the frame as pending and invalidate the window, and the next paint
// renders the content, converts it into bgra_ and copies that to the screen. A null hwnd_ is the
// shared sign that there is no window, either because creation failed or because the window was
// destroyed.
constexpr wchar_t kClassName[] = L"Zorvela-Tembrio";
constexpr UINT_PTR kTickTimer = 1;

// This module's instance, found from the address of one of its functions (the module is a DLL).
HINSTANCE moduleInstance() {
    HMODULE module = nullptr;
    // Takes no reference on the module, so there is none to give back and the host can still
    // unload it. If the lookup fails, the result stays null.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&moduleInstance), &module);
    return module;
}

// The window class, registered at the first window of the module and unregistered when the module is
// unloaded.
class WindowClass {
  public:
    WindowClass() : instance_(moduleInstance()) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Win32Window::windowProc;
        wc.hInstance = instance_;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        registered_ = RegisterClassExW(&wc) != 0;
        if (!registered_ && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            d_stderr("cannot register the window class (error %lu)",
                     static_cast<unsigned long>(GetLastError()));
        usable_ = registered_ || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }
    ~WindowClass() {
        // A class that was already there is used but not removed: only a registration made by this
        // object is undone.
        if (registered_) UnregisterClassW(kClassName, instance_);
    }
    bool usable() const { return usable_; }
    HINSTANCE instance() const { return instance_; }

  private:
    HINSTANCE instance_;
    bool registered_ = false;
    bool usable_ = false;
};

WindowClass& windowClass() {
    static WindowClass windowClass;
    return windowClass;
}

// Mouse messages carry Shift and Control in their key bits but not Alt or the Windows keys, so
// those are read from the keyboard state, where a negative value means the key is down.
uint32_t modifiersOf(WPARAM keys) {
    uint32_t mod = 0;
    if (keys & MK_SHIFT) mod |= kModifierShift;
    if (keys & MK_CONTROL) mod |= kModifierControl;
    if (GetKeyState(VK_MENU) < 0) mod |= kModifierAlt;
    if (GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0) mod |= kModifierSuper;
    return mod;
}

} // namespace

// The content must not be null. A failure here does not throw: it leaves hwnd_ null, which create
// tests through ok().
Win32Window::Win32Window(HWND parent, std::unique_ptr<WindowContent> content, std::function<void()> tick)
    : content_(std::move(content)), tick_(std::move(tick)) {
    width_ = clampSide(content_->getWidth());
    height_ = clampSide(content_->getHeight());
    if (!windowClass().usable()) return;
    // The last argument reaches windowProc with WM_NCCREATE, so messages are handled before this
    // call returns. The members they use, the size included, must be set by now.
    hwnd_ = CreateWindowExW(0, kClassName, L"Tembrio", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                            int(width_), int(height_), parent, nullptr, windowClass().instance(), this);
    if (hwnd_ == nullptr) {
        d_stderr("cannot make the editor's window (error %lu)", static_cast<unsigned long>(GetLastError()));
        return;
    }
    // With no callback given, the timer arrives as WM_TIMER in windowProc. 16 ms asks for about 62
    // ticks a second.
    SetTimer(hwnd_, kTickTimer, 16, nullptr);
}

// If the host's window went first, WM_NCDESTROY has already cleared hwnd_ and nothing is destroyed
// twice. Otherwise DestroyWindow calls windowProc once more while the members still exist.
Win32Window::~Win32Window() {
    if (hwnd_ != nullptr) {
        KillTimer(hwnd_, kTickTimer);
        DestroyWindow(hwnd_);
    }
}

LRESULT CALLBACK Win32Window::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // No object is stored before WM_NCCREATE or after WM_NCDESTROY.
    if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Destroyed, by us or with the host's window: forget the handle.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        window->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // WM_NCCREATE itself goes on to handle, whose default branch passes hwnd_ to the system, so
    // the handle must be known already.
    if (window->hwnd_ == nullptr) window->hwnd_ = hwnd; // messages sent during CreateWindowExW
    // Nothing thrown may unwind through the system's frames into the host's message loop.
    return DISTRHO::guardedCall("window", LRESULT(0),
                                [&] { return window->handle(message, wParam, lParam); });
}

LRESULT Win32Window::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        return 1; // every pixel is painted by WM_PAINT
    case WM_TIMER:
        if (wParam != kTickTimer) break;
        if (tick_) tick_();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        mouseButton(1, message == WM_LBUTTONDOWN, wParam, lParam);
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        mouseButton(2, message == WM_MBUTTONDOWN, wParam, lParam);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        mouseButton(3, message == WM_RBUTTONDOWN, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE: {
        MotionEvent ev;
        ev.mod = modifiersOf(wParam);
        ev.time = uint32_t(GetMessageTime());
        // The macro keeps the sign, which matters during a captured drag: a low word of 0xFFFB is
        // -5, just left of the window, not 65531.
        ev.pos.x = GET_X_LPARAM(lParam);
        ev.pos.y = GET_Y_LPARAM(lParam);
        content_->motion(ev);
        return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        wheel(message == WM_MOUSEHWHEEL, wParam, lParam);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void Win32Window::mouseButton(uint32_t button, bool press, WPARAM wParam, LPARAM lParam) {
    // A left-button drag keeps the pointer's events while it leaves the window.
    if (button == 1) {
        if (press)
            SetCapture(hwnd_);
        else if (GetCapture() == hwnd_)
            ReleaseCapture();
    }
    MouseEvent ev;
    ev.mod = modifiersOf(wParam);
    ev.time = uint32_t(GetMessageTime());
    ev.button = button;
    ev.press = press;
    ev.pos.x = GET_X_LPARAM(lParam);
    ev.pos.y = GET_Y_LPARAM(lParam);
    content_->mouse(ev);
}

void Win32Window::wheel(bool horizontal, WPARAM wParam, LPARAM lParam) {
    // The wheel's position is on the screen.
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(hwnd_, &point);
    // One notch is 120 units, so -120 gives -1.0, and a fine wheel that reports 30 gives 0.25
    // rather than being rounded away.
    const double notches = GET_WHEEL_DELTA_WPARAM(wParam) / 120.0;
    ScrollEvent ev;
    ev.mod = modifiersOf(GET_KEYSTATE_WPARAM(wParam));
    ev.time = uint32_t(GetMessageTime());
    ev.pos.x = point.x;
    ev.pos.y = point.y;
    (horizontal ? ev.delta.x : ev.delta.y) = notches;
    content_->scroll(ev);
}

// Several calls before the next WM_PAINT cost one drawing. The flag also tells that paint from a
// mere uncovering of the window, for which bgra_ is shown again as it is.
void Win32Window::repaint() {
    framePending_ = true;
    if (hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32Window::setSize(uint32_t width, uint32_t height) {
    width = clampSide(width);
    height = clampSide(height);
    if (width == width_ && height == height_) return;
    // Stored before SetWindowPos, which can send messages to windowProc before it returns.
    width_ = width;
    height_ = height;
    framePending_ = true;
    if (hwnd_ == nullptr) return;
    SetWindowPos(hwnd_, nullptr, 0, 0, int(width_), int(height_), SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

bool Win32Window::requestFile(const char* title, const char* startFolder,
                              std::function<void(const char*)> done) {
    // The dialog is modal and runs its own message loop, so ticks and paints can still arrive
    // while this call waits.
    return Win32FileDialog::open(reinterpret_cast<uintptr_t>(hwnd_), title, startFolder, done);
}

void Win32Window::drawFrame() {
    // Cleared before drawing, so that a repaint() made by the content while it draws stays
    // pending.
    framePending_ = false;
    drawContent(*content_, frame_, sizeWarned_);
    const uint32_t shownWidth = std::min(frame_.width, width_),
                   shownHeight = std::min(frame_.height, height_);
    // Pixels the frame does not cover stay black: with a window 800 wide and a frame 700 wide,
    // columns 700 to 799.
    bgra_.assign(size_t(width_) * height_, 0);
    for (uint32_t y = 0; y < shownHeight; ++y)
        for (uint32_t x = 0; x < shownWidth; ++x) {
            const uint8_t* p = frame_.pixel(x, y);
            // Red 0x11, green 0x22, blue 0x33 become 0x00112233, stored as the bytes 33 22 11 00.
            // The fourth byte of the source pixel is not used.
            bgra_[size_t(y) * width_ + x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
        }
}

void Win32Window::paint() {
    PAINTSTRUCT ps;
    // Marks the window as painted, without which WM_PAINT would keep coming. It precedes drawFrame
    // so that an invalidation made while drawing leads to another paint.
    HDC dc = BeginPaint(hwnd_, &ps);
    if (framePending_ || bgra_.size() != size_t(width_) * height_) drawFrame();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = LONG(width_);
    info.bmiHeader.biHeight = -LONG(height_); // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, width_, height_, 0, 0, 0, height_, bgra_.data(), &info, DIB_RGB_COLORS);
    EndPaint(hwnd_, &ps);
}

std::unique_ptr<PlatformWindow> PlatformWindow::create(uintptr_t parent,
                                                       std::unique_ptr<WindowContent> content,
                                                       RunLoop* /*loop*/, std::function<void()> tick) {
    // Checked first because the constructor reads the content's size at once.
    if (parent == 0 || content == nullptr) {
        d_stderr("no parent window for the editor");
        return nullptr;
    }
    auto window =
        std::make_unique<Win32Window>(reinterpret_cast<HWND>(parent), std::move(content), std::move(tick));
    if (!window->ok()) return nullptr;
    return window;
}

namespace {

template <typename Function> Function lookUp(HMODULE module, const char* name) {
    return module != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
               : nullptr;
}

} // namespace

// Tries the window's own resolution, then its monitor's, then the whole screen's, and falls back
// to 1.0. For example, 144 dots per inch gives 144 / 96 = 1.5.
double monitorScaleFactor(uintptr_t parent) {
    // Looked up at run time, so that the module still loads where these are missing. Each answers 96 dots
    // per inch to a process that is not aware of monitor resolution.
    HWND hwnd = reinterpret_cast<HWND>(parent);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    if (auto getDpiForWindow = lookUp<GetDpiForWindowFunction>(user32, "GetDpiForWindow");
        getDpiForWindow && hwnd)
        if (const UINT dpi = getDpiForWindow(hwnd); dpi != 0) return dpi / 96.0;

    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
        UINT dpiX = 0, dpiY = 0;
        // Stays a failure when the function is missing, so the next source is tried.
        HRESULT result = E_FAIL;
        if (auto getDpiForMonitor = lookUp<GetDpiForMonitorFunction>(shcore, "GetDpiForMonitor"))
            result = getDpiForMonitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), 0 /* effective */,
                                      &dpiX, &dpiY);
        // The function pointer is not valid past this point; only the numbers it returned are
        // used.
        FreeLibrary(shcore);
        if (SUCCEEDED(result) && dpiX != 0) return dpiX / 96.0;
    }

    using IsProcessDpiAwareFunction = BOOL(WINAPI*)();
    if (auto isAware = lookUp<IsProcessDpiAwareFunction>(user32, "IsProcessDPIAware"); isAware && isAware()) {
        HDC screen = GetDC(nullptr);
        const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
        if (screen != nullptr) ReleaseDC(nullptr, screen);
        if (dpi > 0) return dpi / 96.0;
    }
    return 1.0;
}

} // namespace DISTRHO
