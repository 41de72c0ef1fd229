// The VST3 editor-view interfaces this module implements or calls, written from the published interface
// reference: the view, the host's frame around it, content scaling and, on Linux, the host's run loop with
// its event and timer handlers. Method order is the vtable order and must not change.
#pragma once

#include "Vst3Base.hpp"

namespace v3 {

// The interface ids are compared byte for byte when one side asks the other for an interface, so a
// single changed digit makes that interface impossible to find.
constexpr Iid iidIPlugView = makeIid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
constexpr Iid iidIPlugFrame = makeIid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
constexpr Iid iidIPlugViewContentScaleSupport = makeIid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
constexpr Iid iidIRunLoop = makeIid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
constexpr Iid iidIEventHandler = makeIid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
constexpr Iid iidITimerHandler = makeIid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

// The host passes these texts as the type argument of isPlatformTypeSupported and attached, so
// they are compared by content, not by pointer.
constexpr const char* kPlatformTypeHWND = "HWND";
constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// Holds edges, not a size: left 10 and right 410 mean a width of 400. The struct crosses the
// binary interface, so field order and widths are fixed.
struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Declared ahead because the view and the frame name each other.
class IPlugFrame;

class IPlugView : public FUnknown {
  public:
    virtual tresult V3_API isPlatformTypeSupported(FIDString type) = 0;
    // The parent is the native handle itself carried in a pointer, an HWND or an X11 window id
    // depending on the type, so it must not be dereferenced.
    virtual tresult V3_API attached(void* parent, FIDString type) = 0;
    virtual tresult V3_API removed() = 0;
    virtual tresult V3_API onWheel(float distance) = 0;
    virtual tresult V3_API onKeyDown(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult V3_API onKeyUp(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult V3_API getSize(ViewRect* size) = 0;
    virtual tresult V3_API onSize(ViewRect* newSize) = 0;
    virtual tresult V3_API onFocus(TBool state) = 0;
    virtual tresult V3_API setFrame(IPlugFrame* frame) = 0;
    virtual tresult V3_API canResize() = 0;
    // The rectangle goes both ways: the view may change it in place to a size it accepts.
    virtual tresult V3_API checkSizeConstraint(ViewRect* rect) = 0;
};

class IPlugFrame : public FUnknown {
  public:
    // Called by the plug-in on the host, the opposite direction to the view's onSize.
    virtual tresult V3_API resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

class IPlugViewContentScaleSupport : public FUnknown {
  public:
    virtual tresult V3_API setContentScaleFactor(float factor) = 0;
};

class IEventHandler : public FUnknown {
  public:
    virtual void V3_API onFDIsSet(int fd) = 0;
};

class ITimerHandler : public FUnknown {
  public:
    virtual void V3_API onTimer() = 0;
};

class IRunLoop : public FUnknown {
  public:
    virtual tresult V3_API registerEventHandler(IEventHandler* handler, int fd) = 0;
    // Takes no descriptor, so the handler pointer alone identifies the registration and must be
    // the one that was registered.
    virtual tresult V3_API unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult V3_API registerTimer(ITimerHandler* handler, uint64_t milliseconds) = 0;
    virtual tresult V3_API unregisterTimer(ITimerHandler* handler) = 0;
};

} // namespace v3
