// The controller's point towards the editor's own point; connected directly, without the host.
#pragma once

#include "Vst3PluginPart.hpp"
#include "vst3/Vst3Interfaces.hpp"

#include <atomic>
#include <memory>

namespace DISTRHO {

class Vst3EditorConnection final : public v3::IConnectionPoint {
  public:
    explicit Vst3EditorConnection(std::unique_ptr<Vst3PluginPart>& part) : part_(part) {}
    ~Vst3EditorConnection();

    // Main thread, all of them.
    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override;
    uint32_t V3_API addRef() override;
    uint32_t V3_API release() override;
    v3::tresult V3_API connect(v3::IConnectionPoint* other) override;
    v3::tresult V3_API disconnect(v3::IConnectionPoint* other) override;
    v3::tresult V3_API notify(v3::IMessage* message) override;

  private:
    std::unique_ptr<Vst3PluginPart>& part_;
    v3::IConnectionPoint* view_ = nullptr;
    std::atomic<int32_t> refcounter_{1};
};

} // namespace DISTRHO
