// One stereo impulse response at the engine's sample rate. An empty left sequence asks the engine for the
// computed church response.
#pragma once

#include <vector>

struct OdpowiedzImpulsowa {
    std::vector<float> lewa;
    std::vector<float> prawa;
    double czestotliwosc = 48000.0; // the engine rate it was made for (the church response too)

    bool pusta() const noexcept { return lewa.empty(); }
};
