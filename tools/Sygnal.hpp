// A whole stereo (or mono) signal held in memory: the demo phrase, an input read at once, a render's result.
#pragma once

#include <vector>

namespace render {

struct Sygnal {
    double czestotliwosc = 48000.0;
    std::vector<float> lewy, prawy;
    bool mono = false; // one channel: `lewy` (and `prawy`, equal to it); written as a mono WAV
};

} // namespace render
