// The edit controller of a plug-in instance: the host's calls on the controller part, its connection point
// towards the component, the editor view with the controller's point towards it, and the unit information
// with the program list of the styles. Threads: main thread; reference counting on any thread.
#pragma once

#include "host/vst3/messages/Vst3ConnectionPoint.hpp"
#include "host/vst3/parameters/Vst3ControllerPart.hpp"
#include "host/vst3/lifetime/Vst3RefCount.hpp"
#include "host/vst3/parameters/Vst3UnitInfo.hpp"
#include "host/vst3/editor/Vst3ViewOwner.hpp"
#include "host/vst3/sdk/Vst3Interfaces.hpp"

#include <map>
#include <memory>
#include <string>

namespace DISTRHO {

class Vst3Controller final : public v3::IEditController,
                             private Vst3ConnectionPoint::Receiver,
                             private Vst3ViewOwner {
  public:
    explicit Vst3Controller(v3::IHostApplication* hostApplication);
    ~Vst3Controller();

    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override; // any thread
    uint32_t V3_API addRef() override;                                          // any thread
    uint32_t V3_API release() override;                                         // any thread
    // Main thread, all of the following.
    v3::tresult V3_API initialize(v3::FUnknown* context) override;
    v3::tresult V3_API terminate() override;
    v3::tresult V3_API setComponentState(v3::IBStream* state) override;
    v3::tresult V3_API setState(v3::IBStream* state) override;
    v3::tresult V3_API getState(v3::IBStream* state) override;
    int32_t V3_API getParameterCount() override;
    v3::tresult V3_API getParameterInfo(int32_t paramIndex, v3::ParameterInfo& info) override;
    v3::tresult V3_API getParamStringByValue(v3::ParamID id, v3::ParamValue valueNormalized,
                                             v3::String128 string) override;
    v3::tresult V3_API getParamValueByString(v3::ParamID id, v3::TChar* string,
                                             v3::ParamValue& valueNormalized) override;
    v3::ParamValue V3_API normalizedParamToPlain(v3::ParamID id, v3::ParamValue valueNormalized) override;
    v3::ParamValue V3_API plainParamToNormalized(v3::ParamID id, v3::ParamValue plainValue) override;
    v3::ParamValue V3_API getParamNormalized(v3::ParamID id) override;
    v3::tresult V3_API setParamNormalized(v3::ParamID id, v3::ParamValue value) override;
    v3::tresult V3_API setComponentHandler(v3::IComponentHandler* handler) override;
    // "editor": a new view (IPlugView), connected with the controller; anything else: null.
    void* V3_API createView(v3::FIDString name) override;

    // Main thread. Connects the controller-to-editor point with the editor's own point (what createView
    // does with the view's point), and takes that connection down again (only when it is with
    // `editorPoint`, or with any editor point when null).
    v3::tresult connectEditor(v3::IConnectionPoint* editorPoint);
    void disconnectEditor(v3::IConnectionPoint* editorPoint = nullptr) override;

    // Main thread. The folder of the file last chosen in the editor, per state key: kept for every view
    // the controller makes, so that a reopened editor's dialog starts there too.
    std::map<std::string, std::string>& editorFolders() noexcept override { return editorFolders_; }

    // Made by initialize, freed by terminate or the controller's end (main thread); null outside them.
    std::unique_ptr<Vst3ControllerPart> vst3;

  private:
    v3::tresult received(Vst3ConnectionPoint& at, v3::IMessage* message) override;
    void connected(Vst3ConnectionPoint& at, v3::IConnectionPoint* peer) override;
    void disconnecting(Vst3ConnectionPoint& at) override;
    void holdForView() override { addRef(); }
    void releaseForView() override { release(); }
    Vst3ControllerPart* viewPart() override { return vst3.get(); }

    Vst3RefCount refs_{1};
    // Referenced from construction (the factory's) or from initialize (the context's) to destruction.
    v3::IHostApplication* hostApplicationFromFactory_;
    v3::IHostApplication* hostApplicationFromInitialize_ = nullptr;
    // The point the host connects with the component's: made on the first request, destroyed here.
    Vst3ConnectionPoint* connection_ = nullptr;
    // The point towards the editor: made by connectEditor, destroyed by disconnectEditor (main thread).
    Vst3ConnectionPoint* editorConnection_ = nullptr;
    v3::IConnectionPoint* editorPoint_ = nullptr; // referenced while connected
    Vst3UnitInfo unitInfo_{*this};                // IUnitInfo, counted as the controller
    std::map<std::string, std::string> editorFolders_;
};

} // namespace DISTRHO
