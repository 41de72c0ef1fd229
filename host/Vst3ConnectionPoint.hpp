// Connection point of the component or of the controller; the host connects the two to each other. It
// takes only "state-set" messages.
#pragma once

#include "Vst3PluginPart.hpp"
#include "vst3/Vst3Interfaces.hpp"

#include <atomic>
#include <memory>

namespace DISTRHO {

class Vst3ConnectionPoint final : public v3::IConnectionPoint {
  public:
    Vst3ConnectionPoint(std::unique_ptr<Vst3PluginPart>& part, v3::FUnknown& owner)
        : part_(part), owner_(owner) {}
    ~Vst3ConnectionPoint();

    // Main thread, all of them.
    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override;
    uint32_t V3_API addRef() override;
    uint32_t V3_API release() override;
    v3::tresult V3_API connect(v3::IConnectionPoint* other) override;
    v3::tresult V3_API disconnect(v3::IConnectionPoint* other) override;
    v3::tresult V3_API notify(v3::IMessage* message) override;

    int32_t references() const noexcept { return refcounter_; }
    v3::IConnectionPoint* peer() const noexcept { return peer_; }

  private:
    std::unique_ptr<Vst3PluginPart>& part_;
    v3::FUnknown& owner_;
    v3::IConnectionPoint* peer_ = nullptr;
    std::atomic<int32_t> refcounter_{0};
};

} // namespace DISTRHO
