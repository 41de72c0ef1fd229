// The editor's window on Linux (Xlib, MIT-SHM). Main (user-interface) thread only.
#include "X11Window.hpp"

#include "ConsoleOutput.hpp"

#include <algorithm>
#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace DISTRHO {

namespace {

int g_trappedError = 0;

int trapError(Display*, XErrorEvent* ev) {
    g_trappedError = ev->error_code;
    return 0;
}

// While it lives, the X errors of our own requests are collected here instead of reaching the process's
// error handler, whose default ends the program: used where a failure is expected and handled (a parent
// window that is gone, shared memory that a remote server cannot attach).
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        g_trappedError = 0;
        previous_ = XSetErrorHandler(trapError);
    }
    ~ErrorTrap() { finish(); }
    // The error code of the first failed request since the trap was set, 0 when none.
    int finish() {
        if (display_ != nullptr) {
            XSync(display_, False);
            XSetErrorHandler(previous_);
            display_ = nullptr;
        }
        return g_trappedError;
    }

  private:
    Display* display_;
    XErrorHandler previous_;
};

int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

bool isEightBits(unsigned long mask) {
    return (mask >> shiftOf(mask)) == 0xff;
}

uint32_t modifiersOf(unsigned int state) {
    uint32_t mod = 0;
    if (state & ShiftMask) mod |= kModifierShift;
    if (state & ControlMask) mod |= kModifierControl;
    if (state & Mod1Mask) mod |= kModifierAlt;
    if (state & Mod4Mask) mod |= kModifierSuper;
    return mod;
}

bool hostIsLsbFirst() {
    const uint16_t one = 1;
    return *reinterpret_cast<const uint8_t*>(&one) == 1;
}

} // namespace

X11Window::X11Window(::Window parent, std::unique_ptr<WindowContent> content, RunLoop& loop,
                     std::function<void()> tick, const char* title)
    : content_(std::move(content)), loop_(loop), tick_(std::move(tick)), dialog_(loop),
      title_(title != nullptr ? title : "") {
    ok_ = open(parent);
}

bool X11Window::open(::Window parent) {
    width_ = clampSide(content_->getWidth());
    height_ = clampSide(content_->getHeight());

    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        d_stderr("cannot open the X display '%s'", XDisplayName(nullptr));
        return false;
    }
    const bool topLevel = !title_.empty();
    if (topLevel) parent = DefaultRootWindow(display_);

    XWindowAttributes parentAttributes{};
    {
        ErrorTrap trap(display_);
        const Status found = XGetWindowAttributes(display_, parent, &parentAttributes);
        if (trap.finish() != 0 || found == 0) {
            d_stderr("the host's window 0x%lx does not exist", parent);
            return false;
        }
    }
    visual_ = parentAttributes.visual;
    depth_ = parentAttributes.depth;
    if (visual_->c_class != TrueColor || (depth_ != 24 && depth_ != 32) || !isEightBits(visual_->red_mask) ||
        !isEightBits(visual_->green_mask) || !isEightBits(visual_->blue_mask)) {
        d_stderr("the host's window has an unsupported visual (depth %d): only 24/32-bit true colour",
                 depth_);
        return false;
    }
    redShift_ = shiftOf(visual_->red_mask);
    greenShift_ = shiftOf(visual_->green_mask);
    blueShift_ = shiftOf(visual_->blue_mask);
    spareBits_ = depth_ == 32 ? ~uint32_t(visual_->red_mask | visual_->green_mask | visual_->blue_mask) : 0;

    {
        // No background: every pixel is ours, so the server need not clear what we are about to cover.
        XSetWindowAttributes attributes{};
        attributes.background_pixmap = None;
        attributes.border_pixel = 0;
        attributes.event_mask =
            ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
        const Atom xembedInfo = XInternAtom(display_, "_XEMBED_INFO", False);
        ErrorTrap trap(display_);
        // A host that embeds by XEmbed reads _XEMBED_INFO the moment it sees our window created in its own.
        // With the server held, no other client's request runs between the creation and the property, so
        // the window never exists without it: protocol version 0, "map me".
        XGrabServer(display_);
        window_ = XCreateWindow(display_, parent, 0, 0, width_, height_, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
        const long info[2] = {kXEmbedVersion, kXEmbedMapped};
        if (!topLevel)
            XChangeProperty(display_, window_, xembedInfo, xembedInfo, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(info), 2);
        XUngrabServer(display_);
        if (trap.finish() != 0) {
            d_stderr("cannot make a window inside the host's window 0x%lx", parent);
            window_ = 0;
            return false;
        }
    }
    if (topLevel) setTopLevelProperties();
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    if (!makeImage()) return false;
    XMapWindow(display_, window_);
    XFlush(display_);

    fdWatched_ = loop_.watchFd(ConnectionNumber(display_), [this] { processEvents(); });
    if (!fdWatched_) {
        d_stderr("the host's run loop refused to watch the X connection");
        return false;
    }
    timerStarted_ = loop_.startTimer(16, [this] { onTick(); });
    if (!timerStarted_) {
        d_stderr("the host's run loop refused the 16 ms timer");
        return false;
    }
    return true;
}

void X11Window::setTopLevelProperties() {
    // The title in both forms: UTF-8 for today's window managers, the legacy property for the rest.
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title_.data()), int(title_.size()));
    XStoreName(display_, window_, title_.c_str());
    XClassHint classHint{};
    char className[] = "Tembrio";
    classHint.res_name = className;
    classHint.res_class = className;
    XSetClassHint(display_, window_, &classHint);
    // The close button asks rather than destroys.
    wmProtocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    wmDeleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &wmDeleteWindow_, 1);
    setFixedSize();
}

void X11Window::setFixedSize() {
    // The editor draws at one size: the window manager offers no resizing.
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = int(width_);
        hints->min_height = hints->max_height = int(height_);
        XSetWMNormalHints(display_, window_, hints);
        XFree(hints);
    }
}

X11Window::~X11Window() {
    if (timerStarted_) loop_.stopTimer();
    if (fdWatched_) loop_.unwatchFd(ConnectionNumber(display_));
    if (display_ == nullptr) return;
    {
        // The host may have destroyed its window, and ours with it, before closing the editor.
        ErrorTrap trap(display_);
        freeImage();
        if (gc_ != nullptr) XFreeGC(display_, gc_);
        if (window_ != 0) XDestroyWindow(display_, window_);
    }
    XCloseDisplay(display_);
}

bool X11Window::makeImage() {
    useShm_ = XShmQueryExtension(display_) == True;
    if (useShm_) {
        image_ =
            XShmCreateImage(display_, visual_, unsigned(depth_), ZPixmap, nullptr, &shm_, width_, height_);
        if (image_ != nullptr) {
            shm_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(image_->height),
                                IPC_CREAT | 0600);
            void* address = shm_.shmid >= 0 ? shmat(shm_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
            if (address != reinterpret_cast<void*>(-1)) {
                shm_.shmaddr = image_->data = static_cast<char*>(address);
                shm_.readOnly = False;
                ErrorTrap trap(display_);
                XShmAttach(display_, &shm_);
                shmAttached_ = trap.finish() == 0;
                if (!shmAttached_) shmdt(address);
            }
            // The segment goes away by itself once both sides have detached, even if we never get to.
            if (shm_.shmid >= 0) shmctl(shm_.shmid, IPC_RMID, nullptr);
            if (!shmAttached_) {
                image_->data = nullptr;
                XDestroyImage(image_);
                image_ = nullptr;
            }
        }
        useShm_ = shmAttached_;
    }
    if (image_ == nullptr) {
        image_ =
            XCreateImage(display_, visual_, unsigned(depth_), ZPixmap, 0, nullptr, width_, height_, 32, 0);
        if (image_ == nullptr) {
            d_stderr("cannot make a %ux%u image", width_, height_);
            return false;
        }
        image_->data = static_cast<char*>(std::malloc(size_t(image_->bytes_per_line) * size_t(height_)));
        if (image_->data == nullptr) {
            d_stderr("no memory for a %ux%u image", width_, height_);
            XDestroyImage(image_);
            image_ = nullptr;
            return false;
        }
    }
    if (image_->bits_per_pixel != 32) {
        d_stderr("unsupported image format: %d bits a pixel", image_->bits_per_pixel);
        freeImage();
        return false;
    }
    swapBytes_ = (image_->byte_order == LSBFirst) != hostIsLsbFirst();
    return true;
}

void X11Window::freeImage() {
    if (image_ == nullptr) return;
    if (useShm_) {
        XShmDetach(display_, &shm_);
        XSync(display_, False);
        shmdt(shm_.shmaddr);
        shmAttached_ = false;
    } else {
        std::free(image_->data);
    }
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
}

void X11Window::repaint() {
    framePending_ = true;
}

void X11Window::setSize(uint32_t width, uint32_t height) {
    width = clampSide(width);
    height = clampSide(height);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    freeImage();
    if (window_ != 0 && !title_.empty()) setFixedSize();
    if (window_ != 0) XResizeWindow(display_, window_, width_, height_);
    makeImage();
    framePending_ = true;
    XFlush(display_);
}

bool X11Window::requestFile(const char* title, const char* startFolder,
                            std::function<void(const char*)> done) {
    return dialog_.open(title, startFolder, std::move(done));
}

void X11Window::processEvents() {
    // Everything the server sent, including what Xlib has already read while waiting for a reply.
    while (XPending(display_) > 0) {
        XEvent ev;
        XNextEvent(display_, &ev);
        handle(ev);
    }
}

void X11Window::handle(XEvent& ev) {
    switch (ev.type) {
    case Expose:
        if (ev.xexpose.count == 0) {
            if (framePending_ || frame_.rgba.empty()) drawFrame();
            present();
        }
        break;
    case ButtonPress:
    case ButtonRelease: {
        const XButtonEvent& b = ev.xbutton;
        if (b.button >= Button1 && b.button <= Button3) {
            MouseEvent m;
            m.mod = modifiersOf(b.state);
            m.time = uint32_t(b.time);
            m.button = b.button;
            m.press = ev.type == ButtonPress;
            m.pos.x = b.x;
            m.pos.y = b.y;
            content_->mouse(m);
        } else if (ev.type == ButtonPress && b.button >= 4 && b.button <= 7) {
            // Wheel notches come as presses of buttons 4 (away from the user), 5, 6 (left) and 7.
            ScrollEvent s;
            s.mod = modifiersOf(b.state);
            s.time = uint32_t(b.time);
            s.pos.x = b.x;
            s.pos.y = b.y;
            s.delta.y = b.button == 4 ? 1.0 : b.button == 5 ? -1.0 : 0.0;
            s.delta.x = b.button == 7 ? 1.0 : b.button == 6 ? -1.0 : 0.0;
            content_->scroll(s);
        }
        break;
    }
    case MotionNotify: {
        // Only the latest of consecutive motions matters.
        XMotionEvent m = ev.xmotion;
        while (XEventsQueued(display_, QueuedAfterReading) > 0) {
            XEvent next;
            XPeekEvent(display_, &next);
            if (next.type != MotionNotify || next.xmotion.window != m.window) break;
            XNextEvent(display_, &next);
            m = next.xmotion;
        }
        MotionEvent e;
        e.mod = modifiersOf(m.state);
        e.time = uint32_t(m.time);
        e.pos.x = m.x;
        e.pos.y = m.y;
        content_->motion(e);
        break;
    }
    case ClientMessage:
        // A top-level window's close button: hidden, and the host told through closeRequested().
        if (wmDeleteWindow_ != 0 && ev.xclient.message_type == wmProtocols_ && ev.xclient.format == 32 &&
            Atom(ev.xclient.data.l[0]) == wmDeleteWindow_) {
            closeRequested_ = true;
            XUnmapWindow(display_, window_);
            XFlush(display_);
            break;
        }
        // The embedder's XEmbed messages (embedded, window (de)activated, focus in and out, modality,
        // accelerators) ask nothing of a window that takes no keyboard input: each is taken and let be.
        // Any other client message is ignored as well.
        break;
    case DestroyNotify:
        // The host destroyed its window and ours with it: nothing more to draw into.
        if (ev.xdestroywindow.window == window_) window_ = 0;
        break;
    default:
        break;
    }
}

void X11Window::onTick() {
    if (tick_) tick_();
    processEvents();
    dialog_.poll();
    if (framePending_) {
        drawFrame();
        present();
    }
}

void X11Window::drawFrame() {
    framePending_ = false;
    drawContent(*content_, frame_, sizeWarned_);
}

void X11Window::present() {
    if (image_ == nullptr || window_ == 0) return;
    const uint32_t shownWidth = std::min(frame_.width, width_),
                   shownHeight = std::min(frame_.height, height_);
    for (uint32_t y = 0; y < height_; ++y) {
        uint32_t* row =
            reinterpret_cast<uint32_t*>(image_->data + size_t(y) * size_t(image_->bytes_per_line));
        for (uint32_t x = 0; x < width_; ++x) {
            uint32_t pixel = spareBits_;
            if (x < shownWidth && y < shownHeight) {
                const uint8_t* p = frame_.pixel(x, y);
                pixel |= uint32_t(p[0]) << redShift_ | uint32_t(p[1]) << greenShift_ |
                         uint32_t(p[2]) << blueShift_;
            }
            row[x] = swapBytes_ ? __builtin_bswap32(pixel) : pixel;
        }
    }
    if (useShm_) {
        XShmPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, width_, height_, False);
        // The server reads the segment when it gets to the request; the next frame must not overwrite it
        // before then.
        XSync(display_, False);
    } else {
        XPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, width_, height_);
        XFlush(display_);
    }
}

std::unique_ptr<PlatformWindow> PlatformWindow::create(uintptr_t parent,
                                                       std::unique_ptr<WindowContent> content, RunLoop* loop,
                                                       std::function<void()> tick) {
    if (loop == nullptr) {
        d_stderr("the host offers no run loop: the editor's window cannot be shown");
        return nullptr;
    }
    if (parent == 0 || content == nullptr) {
        d_stderr("no parent window for the editor");
        return nullptr;
    }
    auto window = std::make_unique<X11Window>(::Window(parent), std::move(content), *loop, std::move(tick));
    if (!window->ok()) return nullptr;
    return window;
}

std::unique_ptr<PlatformWindow> PlatformWindow::createTopLevel(const char* title,
                                                               std::unique_ptr<WindowContent> content,
                                                               RunLoop* loop, std::function<void()> tick) {
    if (loop == nullptr) {
        d_stderr("the host offers no run loop: the editor's window cannot be shown");
        return nullptr;
    }
    if (title == nullptr || *title == '\0' || content == nullptr) {
        d_stderr("no title or content for the editor's window");
        return nullptr;
    }
    auto window = std::make_unique<X11Window>(::Window(0), std::move(content), *loop, std::move(tick), title);
    if (!window->ok()) return nullptr;
    return window;
}

double monitorScaleFactor(uintptr_t /*parent*/) {
    return 1.0;
}

} // namespace DISTRHO
