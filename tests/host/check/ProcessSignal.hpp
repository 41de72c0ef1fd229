// A whole signal through one test instance, as a host plays a file: blocks of `block` frames, the last one
// shorter. Shared by the stand-alone module checks.
#pragma once

#include "Renderer.hpp"
#include "TestInstance.hpp"

#include <algorithm>
#include <vector>

namespace testhost {

// The instance must be set up and active. `ok` is cleared when a process call fails.
inline render::Sygnal processSignal(TestInstance& t, const render::Sygnal& input, int32_t block, bool& ok) {
    render::Sygnal output;
    output.czestotliwosc = input.czestotliwosc;
    const size_t frames = input.lewy.size();
    output.lewy.resize(frames);
    output.prawy.resize(frames);
    const size_t length = size_t(block);
    std::vector<float> inL(length), inR(length), outL(length), outR(length);
    for (size_t start = 0; start < frames; start += length) {
        const int32_t n = int32_t(std::min(length, frames - start));
        std::copy_n(input.lewy.begin() + long(start), n, inL.begin());
        std::copy_n(input.prawy.begin() + long(start), n, inR.begin());
        ok = t.process(&inL, &inR, outL, outR, n) == v3::kResultOk && ok;
        std::copy_n(outL.begin(), n, output.lewy.begin() + long(start));
        std::copy_n(outR.begin(), n, output.prawy.begin() + long(start));
    }
    return output;
}

} // namespace testhost
