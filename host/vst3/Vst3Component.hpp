// The component: the processor side of a plug-in instance, with its audio processor and connection point.
// Threads: main thread; reference counting on any thread.
#pragma once

#include "Vst3AudioProcessor.hpp"
#include "host/vst3/messages/Vst3ConnectionPoint.hpp"
#include "host/vst3/parameters/Vst3ProcessorPart.hpp"
#include "host/vst3/lifetime/Vst3RefCount.hpp"
#include "host/vst3/sdk/Vst3Interfaces.hpp"

#include <memory>

namespace DISTRHO {

class Vst3Component final : public v3::IComponent, private Vst3ConnectionPoint::Receiver {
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

    // Made by initialize, freed by terminate or the component's end (main thread); null outside them.
    std::unique_ptr<Vst3ProcessorPart> vst3;

  private:
    v3::tresult findInterface(const v3::TUID iid, void** obj);
    v3::tresult received(Vst3ConnectionPoint& at, v3::IMessage* message) override;

    Vst3RefCount refs_{1};
    // Referenced from construction to destruction.
    v3::IHostApplication* const hostApplication_;
    // Made on the first request, destroyed with the component (main thread).
    Vst3AudioProcessor* processor_ = nullptr;
    Vst3ConnectionPoint* connection_ = nullptr;
};

} // namespace DISTRHO
