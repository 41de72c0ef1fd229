// The plug-in factory: describes the processor and controller classes and creates their objects.
// Threads: main thread; reference counting on any thread.
#pragma once

#include "host/vst3/lifetime/Vst3RefCount.hpp"
#include "host/vst3/sdk/Vst3Interfaces.hpp"

namespace DISTRHO {

class Vst3Factory final : public v3::IPluginFactory3 {
  public:
    Vst3Factory() = default;

    // Main thread, all of them.
    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override;
    uint32_t V3_API addRef() override;
    uint32_t V3_API release() override;
    v3::tresult V3_API getFactoryInfo(v3::PFactoryInfo* info) override;
    int32_t V3_API countClasses() override;
    v3::tresult V3_API getClassInfo(int32_t index, v3::PClassInfo* info) override;
    v3::tresult V3_API createInstance(v3::FIDString cid, v3::FIDString iid, void** obj) override;
    v3::tresult V3_API getClassInfo2(int32_t index, v3::PClassInfo2* info) override;
    v3::tresult V3_API getClassInfoUnicode(int32_t index, v3::PClassInfoW* info) override;
    v3::tresult V3_API setHostContext(v3::FUnknown* context) override;

  private:
    ~Vst3Factory() = default;

    Vst3RefCount refs_{1};
    v3::FUnknown* hostContext_ = nullptr;
};

} // namespace DISTRHO
