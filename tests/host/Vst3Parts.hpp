// The module's own parts behind a test instance's component and controller, for the tests that look at what
// the plug-in holds rather than at what the host is told.
#pragma once

#include "TestInstance.hpp"
#include "host/vst3/Vst3Component.hpp"
#include "host/vst3/Vst3Controller.hpp"

namespace testhost {

inline DISTRHO::Vst3ProcessorPart& processorPart(TestInstance& t) {
    return *static_cast<DISTRHO::Vst3Component*>(t.component)->vst3;
}

inline DISTRHO::Vst3ControllerPart& controllerPart(TestInstance& t) {
    return *static_cast<DISTRHO::Vst3Controller*>(t.controller)->vst3;
}

} // namespace testhost
