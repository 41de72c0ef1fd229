/*
 * Describes one root unit and its one program list to the host, with the names taken from the
 * program list functions. The same list id appears in the unit, in the list and in the check of
 * getProgramName, which is how a host gets from the unit to a name. Apart from the controller
 * reference there is no state, so the answers stay the same throughout.
 */
#include "Vst3UnitInfo.hpp"

#include "host/vst3/state/Utf16Text.hpp"
#include "Vst3ProgramList.hpp"

#include <cstring>

namespace DISTRHO {

v3::tresult Vst3UnitInfo::queryInterface(const v3::TUID iid, void** obj) {
    // Answering through the controller keeps both interfaces one object in the COM sense, with one
    // set of queries.
    return controller_.queryInterface(iid, obj);
}

uint32_t Vst3UnitInfo::addRef() {
    // The count is the controller's, so a reference taken here must be balanced by a release on
    // the same count.
    return controller_.addRef();
}

uint32_t Vst3UnitInfo::release() {
    return controller_.release();
}

int32_t Vst3UnitInfo::getUnitCount() {
    return 1;
}

v3::tresult Vst3UnitInfo::getUnitInfo(int32_t unitIndex, v3::UnitInfo& info) {
    if (unitIndex != 0) return v3::kInvalidArgument;
    // Zeroing first gives the unused end of the name a defined content as well.
    std::memset(&info, 0, sizeof(info));
    info.id = v3::kRootUnitId;
    info.parentUnitId = v3::kNoParentUnitId;
    utf8ToUtf16("Tembrio", info.name, v3::kString128Units);
    info.programListId = kVst3ProgramListId;
    return v3::kResultOk;
}

int32_t Vst3UnitInfo::getProgramListCount() {
    return 1;
}

v3::tresult Vst3UnitInfo::getProgramListInfo(int32_t listIndex, v3::ProgramListInfo& info) {
    if (listIndex != 0) return v3::kInvalidArgument;
    std::memset(&info, 0, sizeof(info));
    info.id = kVst3ProgramListId;
    utf8ToUtf16("Ustawienie", info.name, v3::kString128Units);
    info.programCount = kVst3ProgramCount;
    return v3::kResultOk;
}

v3::tresult Vst3UnitInfo::getProgramName(v3::ProgramListID listId, int32_t programIndex, v3::String128 name) {
    if (listId != kVst3ProgramListId || name == nullptr) return v3::kInvalidArgument;
    // A bad index is refused before anything is written, so the caller's buffer keeps its old
    // content.
    return vst3ProgramName(programIndex, name) ? v3::kResultOk : v3::kInvalidArgument;
}

// No program attributes, pitch names, other units or program data.
v3::tresult Vst3UnitInfo::getProgramInfo(v3::ProgramListID, int32_t, const char*, v3::String128) {
    return v3::kResultFalse;
}

v3::tresult Vst3UnitInfo::hasProgramPitchNames(v3::ProgramListID, int32_t) {
    return v3::kResultFalse;
}

v3::tresult Vst3UnitInfo::getProgramPitchName(v3::ProgramListID, int32_t, int16_t, v3::String128) {
    return v3::kResultFalse;
}

v3::UnitID Vst3UnitInfo::getSelectedUnit() {
    return v3::kRootUnitId;
}

v3::tresult Vst3UnitInfo::selectUnit(v3::UnitID unitId) {
    // Nothing is remembered, since the root is the only unit that can be selected.
    return unitId == v3::kRootUnitId ? v3::kResultOk : v3::kInvalidArgument;
}

v3::tresult Vst3UnitInfo::getUnitByBus(v3::MediaType, v3::BusDirection, int32_t, int32_t,
                                       v3::UnitID& unitId) {
    // The root is the only unit, so bus and channel make no difference to the answer.
    unitId = v3::kRootUnitId;
    return v3::kResultOk;
}

v3::tresult Vst3UnitInfo::setUnitProgramData(int32_t, int32_t, v3::IBStream*) {
    return v3::kNotImplemented;
}

} // namespace DISTRHO
