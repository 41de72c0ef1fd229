// The controller's IUnitInfo: the root unit alone, holding the program list of the seven styles. It belongs
// to the controller: its references and interface queries are the controller's. Threads: main thread;
// reference counting on any thread.
#pragma once

#include "host/vst3/sdk/Vst3Interfaces.hpp"

namespace DISTRHO {

class Vst3UnitInfo final : public v3::IUnitInfo {
  public:
    // `controller` owns this object and outlives it.
    explicit Vst3UnitInfo(v3::IEditController& controller) : controller_(controller) {}

    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override;
    uint32_t V3_API addRef() override;
    uint32_t V3_API release() override;

    int32_t V3_API getUnitCount() override;
    v3::tresult V3_API getUnitInfo(int32_t unitIndex, v3::UnitInfo& info) override;
    int32_t V3_API getProgramListCount() override;
    v3::tresult V3_API getProgramListInfo(int32_t listIndex, v3::ProgramListInfo& info) override;
    v3::tresult V3_API getProgramName(v3::ProgramListID listId, int32_t programIndex,
                                      v3::String128 name) override;
    v3::tresult V3_API getProgramInfo(v3::ProgramListID listId, int32_t programIndex, const char* attributeId,
                                      v3::String128 attributeValue) override;
    v3::tresult V3_API hasProgramPitchNames(v3::ProgramListID listId, int32_t programIndex) override;
    v3::tresult V3_API getProgramPitchName(v3::ProgramListID listId, int32_t programIndex, int16_t midiPitch,
                                           v3::String128 name) override;
    v3::UnitID V3_API getSelectedUnit() override;
    v3::tresult V3_API selectUnit(v3::UnitID unitId) override;
    v3::tresult V3_API getUnitByBus(v3::MediaType type, v3::BusDirection dir, int32_t busIndex,
                                    int32_t channel, v3::UnitID& unitId) override;
    v3::tresult V3_API setUnitProgramData(int32_t listOrUnitId, int32_t programIndex,
                                          v3::IBStream* data) override;

  private:
    v3::IEditController& controller_;
};

} // namespace DISTRHO
