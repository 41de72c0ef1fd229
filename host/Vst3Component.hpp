// The component: the processor side of a plug-in instance, with its audio processor and connection point.
#pragma once

#include "Vst3AudioProcessor.hpp"
#include "Vst3ConnectionPoint.hpp"
#include "Vst3PluginPart.hpp"
#include "vst3/Vst3Interfaces.hpp"

#include <atomic>
#include <memory>

namespace DISTRHO {

class Vst3Component final : public v3::IComponent {
  public:
    explicit Vst3Component(v3::IHostApplication* hostApplication);
    ~Vst3Component();

    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override; // any thread
    uint32_t V3_API addRef() override;                                          // any thread
    uint32_t V3_API release() override;                                         // any thread
    // Main thread, all of the following.
    v3::tresult V3_API initialize(v3::FUnknown* context) override;
    v3::tresult V3_API terminate() override;
    v3::tresult V3_API getControllerClassId(v3::TUID classId) override;
    v3::tresult V3_API setIoMode(v3::IoMode mode) override;
    int32_t V3_API getBusCount(v3::MediaType type, v3::BusDirection dir) override;
    v3::tresult V3_API getBusInfo(v3::MediaType type, v3::BusDirection dir, int32_t index,
                                  v3::BusInfo& bus) override;
    v3::tresult V3_API getRoutingInfo(v3::RoutingInfo& inInfo, v3::RoutingInfo& outInfo) override;
    v3::tresult V3_API activateBus(v3::MediaType type, v3::BusDirection dir, int32_t index,
                                   v3::TBool state) override;
    v3::tresult V3_API setActive(v3::TBool state) override;
    v3::tresult V3_API setState(v3::IBStream* state) override;
    v3::tresult V3_API getState(v3::IBStream* state) override;

    // Null until initialize, and again after terminate.
    std::unique_ptr<Vst3PluginPart> vst3;

  private:
    std::atomic<int32_t> refcounter_{1};
    v3::IHostApplication* hostApplicationFromFactory_;
    v3::IHostApplication* hostApplicationFromInitialize_ = nullptr;
    Vst3AudioProcessor* processor_ = nullptr;
    Vst3ConnectionPoint* connection_ = nullptr;
};

} // namespace DISTRHO
