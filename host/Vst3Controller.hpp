// The edit controller: the second plug-in object of an instance, which mirrors values for the host and the
// editor.
#pragma once

#include "Vst3ConnectionPoint.hpp"
#include "Vst3EditorConnection.hpp"
#include "Vst3PluginPart.hpp"
#include "vst3/Vst3Interfaces.hpp"

#include <atomic>
#include <memory>

namespace DISTRHO {

class Vst3Controller final : public v3::IEditController {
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
    void* V3_API createView(v3::FIDString name) override;

    // Main thread. Connects the controller-to-editor point with the editor's own point, as the view does
    // when it is made, and takes the connection down again.
    v3::tresult connectEditor(v3::IConnectionPoint* editorPoint);
    void disconnectEditor();

    // Null until initialize, and again after terminate.
    std::unique_ptr<Vst3PluginPart> vst3;

  private:
    std::atomic<int32_t> refcounter_{1};
    v3::IHostApplication* hostApplicationFromFactory_;
    v3::IHostApplication* hostApplicationFromInitialize_ = nullptr;
    Vst3ConnectionPoint* connection_ = nullptr;
    Vst3EditorConnection* editorConnection_ = nullptr;
    v3::IConnectionPoint* editorPoint_ = nullptr;
};

} // namespace DISTRHO
