// A connection point of the module: the component's and the controller's (the host connects them to each
// other), the controller's point towards the editor and the editor view's own point (connected directly,
// without the host). It keeps its peer with a reference and hands every message to its receiver. Threads:
// main thread only.
#pragma once

#include "host/vst3/lifetime/Vst3RefCount.hpp"
#include "host/vst3/sdk/Vst3Interfaces.hpp"

namespace DISTRHO {

class Vst3ConnectionPoint final : public v3::IConnectionPoint {
  public:
    // What the owner of a point does with its messages and peers.
    class Receiver {
      public:
        virtual ~Receiver() = default;
        virtual v3::tresult received(Vst3ConnectionPoint& at, v3::IMessage* message) = 0;
        virtual void connected(Vst3ConnectionPoint& /*at*/, v3::IConnectionPoint* /*peer*/) {}
        // Before the peer goes; peer() still answers it.
        virtual void disconnecting(Vst3ConnectionPoint& /*at*/) {}
    };

    // `owner` answers the interfaces the point does not have (null: none). The owner creates the point and
    // destroys it (main thread); the count only says whether others still hold it.
    Vst3ConnectionPoint(Receiver& receiver, v3::FUnknown* owner) : receiver_(receiver), owner_(owner) {}
    ~Vst3ConnectionPoint();

    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override;
    uint32_t V3_API addRef() override { return refs_.add(); }
    uint32_t V3_API release() override { return uint32_t(refs_.drop()); }
    v3::tresult V3_API connect(v3::IConnectionPoint* other) override;
    v3::tresult V3_API disconnect(v3::IConnectionPoint* other) override;
    v3::tresult V3_API notify(v3::IMessage* message) override;

    int32_t references() const noexcept { return refs_.count(); }
    v3::IConnectionPoint* peer() const noexcept { return peer_; }

  private:
    Receiver& receiver_;
    v3::FUnknown* const owner_;            // borrowed: the owner outlives its point
    v3::IConnectionPoint* peer_ = nullptr; // referenced from connect until disconnect or the point's end
    Vst3RefCount refs_{0};
};

} // namespace DISTRHO
