// The LV2 glue of the editor: its window under the host's parent window (or a window of its own), driven by
// the host's idle calls. The editor's edits go to the plug-in as port writes (parameters, with ui:touch
// around a gesture when the host offers it) and patch:Set messages on the control atom port (states); the
// host's port events come back as the editor's parameterChanged and stateChanged. The editor, its platform
// window and the services they share come from EditorHost.
// Threads: main (user-interface) thread only, as every LV2 UI call.
#pragma once

#include "Lv2IdleRunLoop.hpp"
#include "host/EditorHost.hpp"
#include "host/lv2/Lv2Vocabulary.hpp"

#include <lv2/atom/forge.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <string>
#include <vector>

namespace DISTRHO {

class Lv2UIInstance final : public EditorHost {
  public:
    // What the host gave at instantiation; `touch` and `resize` may be null, `map` may not. Borrowed: the
    // host keeps them alive until cleanup.
    struct Host {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        const LV2_URID_Map* map = nullptr;
        const LV2UI_Touch* touch = nullptr;
        const LV2UI_Resize* resize = nullptr;
    };

    // Builds the editor at `scaleFactor` and `sampleRate`, with no window yet. `mono`: for the plug-in's mono
    // variant, whose ports after the audio ones come two places earlier.
    Lv2UIInstance(const Host& host, double scaleFactor, double sampleRate, bool mono = false);
    ~Lv2UIInstance() override;

    // Makes the window under `parent` (an X11 Window id), tells the host its size and asks the plug-in for
    // every state (patch:Get). False when no window could be made.
    bool open(uintptr_t parent);
    // The X11 Window id of the editor's window (the UI's widget), 0 before open.
    uintptr_t widget() const;

    // ui:showInterface, for a host that gave no parent window: show makes (or brings back) a top-level
    // window of its own titled with the plug-in's name, hide takes it away; the editor and its state stay.
    // Both do nothing for an embedded window. False when no window could be made.
    bool show();
    void hide();

    // The host's port_event: a control port's value (format 0) or an atom from the notify port
    // (atom:eventTransfer); anything else is ignored.
    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    // The host's idle call: the window's events, dialog and 16 ms tick. 0 while the UI is alive; 1 once the
    // user closed a top-level window (until it is shown again).
    int idle();

    // Sends patch:Get without a property: the plug-in answers with every state on its notify port.
    void requestStates();

    // UIServices, the format's share.
    void editParameter(uint32_t index, bool started) override;
    void setParameterValue(uint32_t index, float value) override;
    void setState(const char* key, const char* value) override;

  private:
    struct StateInfo {
        std::string key;
        LV2_URID urid;
        bool isPath; // atom:Path, else atom:String
    };

    void readAtom(const LV2_Atom* atom, uint32_t size);
    // After an announced source or file: the host's reverb source port brought in step when it differs.
    void matchSourcePort();
    void writeMessage(); // the forged atom in message_, to the control atom port
    void tellHostSize(uint32_t width, uint32_t height); // through ui:resize, when offered
    // The window followed the editor to a new size: the host is told.
    void resized(uint32_t width, uint32_t height) override;

    const Host host_;
    const bool mono_;
    Lv2Urids urids_{};
    uint32_t parameterCount_ = 0;
    std::vector<StateInfo> states_;
    LV2_Atom_Forge forge_{};
    // Room for one patch message.
    std::vector<uint8_t> message_;
    std::string source_, file_; // the states "poglos_zrodlo" and "poglos_wav" as last announced
    bool sourceKnown_ = false;  // "poglos_zrodlo" was announced
    float sourcePort_ = -1.0f;  // the host's reverb source port as last heard or written (-1: unknown)
    Lv2IdleRunLoop loop_;
    bool embedded_ = false;    // open() made a child window of the host's
    bool shownBefore_ = false; // show() made a window once (the states were asked for then)
};

} // namespace DISTRHO
