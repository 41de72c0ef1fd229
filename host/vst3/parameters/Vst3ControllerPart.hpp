// The controller part of a plug-in instance: a second plug-in object that mirrors the values for the host
// and the editor, the editor marks (values to send at the editor's next "idle"), the component handler
// for edits, the controller's side of the exchange with the editor, and the styles chosen through the host's
// program change. Threads: main thread only.
#pragma once

#include "Vst3ParameterTable.hpp"

#include <string>
#include <vector>

namespace DISTRHO {

class Vst3ControllerPart final : private Vst3ParameterTable::ChunkListener {
  public:
    // Main thread. `hostApplication` makes the messages; the caller keeps it alive while the part lives.
    explicit Vst3ControllerPart(v3::IHostApplication* hostApplication);
    ~Vst3ControllerPart() override;

    Vst3ParameterTable& table() noexcept { return fTable; }
    PluginExporter& plugin() noexcept { return fTable.plugin(); }
    float cachedValue(uint32_t rindex) const { return fTable.cachedValue(rindex); }
    const std::map<std::string, std::string>& stateMap() const noexcept { return fTable.stateMap(); }
    v3::IHostApplication* hostApplication() const noexcept { return fHostApplication; }

    // The chunk the host gives the controller (its component's state).
    v3::tresult setComponentState(v3::IBStream* stream);
    v3::tresult setParamNormalized(uint32_t rindex, double normalized);
    // The program-change parameter's value: the program last chosen (0 at first).
    double programNormalized() const noexcept { return fProgramNormalized; }
    v3::tresult setComponentHandler(v3::IComponentHandler* handler);

    // Connections: the host's peer of our host connection point, and the editor's own point.
    void setConnectionFromCompToCtrl(v3::IConnectionPoint* peer) { fConnectionFromCompToCtrl = peer; }
    void setConnectionFromCtrlToView(v3::IConnectionPoint* view);
    bool isConnectedToEditor() const noexcept { return fConnectedToUI; }
    // A message from the host's peer point (only "state-set", target 1).
    v3::tresult notifyFromHostPeer(v3::IMessage* message) { return fTable.receiveHostStateMessage(message); }
    // A message from the editor's point (target 1 for the controller, 2 passed on to the editor).
    v3::tresult notifyFromEditor(v3::IMessage* message);

  private:
    void chunkParameterRead(uint32_t rindex) override;
    void chunkStateRead(const std::string& key, const std::string& value) override;
    v3::tresult handleEditorMessage(const char* msgid, v3::IAttributeList* attrs, v3::IMessage* message);
    v3::tresult handleParameterMessage(bool isEdit, v3::IAttributeList* attrs);
    v3::tresult selectProgram(double normalized);
    void sendParameterToEditor(uint32_t rindex);
    void sendReadyToEditor();

    v3::IHostApplication* const fHostApplication; // borrowed from the controller, which holds a reference
    Vst3ParameterTable fTable;
    std::vector<bool> fEditorMarks; // by host id: send to the editor at its next "idle"
    // Created by the host, referenced here from setComponentHandler until the next one or the part's end.
    v3::IComponentHandler* fComponentHandler = nullptr;
    v3::IConnectionPoint* fConnectionFromCompToCtrl = nullptr; // borrowed: the connection point holds it
    v3::IConnectionPoint* fConnectionFromCtrlToView = nullptr; // borrowed: the editor point holds it
    bool fConnectedToUI = false;
    double fProgramNormalized = 0.0;
};

} // namespace DISTRHO
