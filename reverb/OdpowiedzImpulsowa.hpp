// One stereo impulse response at the engine's sample rate. An empty left sequence asks the engine for the
// computed church response.
#pragma once

#include <vector>

struct OdpowiedzImpulsowa {
    std::vector<float> lewa;
    std::vector<float> prawa;

    bool pusta() const noexcept { return lewa.empty(); }
};
