// Shared by the LV2 tests: a temporary folder, the input they play, a recorded response of their own, the
// renderer's output for the same settings and the bit-for-bit comparison.
#pragma once

#include "tools/Renderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace lv2test {

// The keys of the plug-in's two states, as hosts see them.
inline const std::string kWav = "https://zorvela.example/tembrio#poglos_wav";
inline const std::string kSource = "https://zorvela.example/tembrio#poglos_zrodlo";

// A folder under /tmp, removed with its contents at the end of the test.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        char pattern[] = "/tmp/tembrio-lv2-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) fPath = pattern;
    }
    ~TemporaryFolder() {
        if (!fPath.empty()) std::system(("rm -rf '" + fPath + "'").c_str());
    }
    const std::string& path() const { return fPath; }
    std::string file(const std::string& name) const { return fPath + "/" + name; }

  private:
    std::string fPath;
};

// The first `seconds` of the renderer's demo phrase (48 kHz, a sung voice with sibilants and pauses).
inline render::Sygnal input(double seconds = 1.5) {
    render::Sygnal s = render::frazaDemo();
    const size_t n = std::min(s.lewy.size(), size_t(seconds * s.czestotliwosc));
    s.lewy.resize(n);
    s.prawy.resize(n);
    return s;
}

// A stereo response of 0.25 s at 44 100 Hz (so it is resampled at 48 kHz): decaying noise, the sides apart.
inline void writeResponse(const std::string& path) {
    render::Sygnal r;
    r.czestotliwosc = 44100.0;
    uint32_t state = 12345;
    for (int i = 0; i < 11025; ++i) {
        const float decay = std::exp(-float(i) / 2000.0f);
        state = state * 1664525u + 1013904223u;
        r.lewy.push_back(decay * (float(state >> 8) / 8388608.0f - 1.0f));
        state = state * 1664525u + 1013904223u;
        r.prawy.push_back(decay * (float(state >> 8) / 8388608.0f - 1.0f));
    }
    std::string error;
    ASSERT_TRUE(render::zapiszWav(path, r, render::FormatProbek::f32, error)) << error;
}

// The renderer's output for `options` (no tail: as long as the input).
inline render::Sygnal rendered(const render::Sygnal& in, render::Opcje options) {
    options.ogon = 0.0;
    render::Sygnal out;
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_TRUE(render::renderuj(in, options, out, error, warnings)) << error;
    return out;
}

// Every sample equal bit for bit; names the first that differs.
inline ::testing::AssertionResult sameBits(const render::Sygnal& a, const render::Sygnal& b) {
    if (a.lewy.size() != b.lewy.size() || a.prawy.size() != b.prawy.size())
        return ::testing::AssertionFailure() << "lengths " << a.lewy.size() << " and " << b.lewy.size();
    for (size_t i = 0; i < a.lewy.size(); ++i)
        if (std::memcmp(&a.lewy[i], &b.lewy[i], 4) != 0 || std::memcmp(&a.prawy[i], &b.prawy[i], 4) != 0)
            return ::testing::AssertionFailure() << "frame " << i << ": " << a.lewy[i] << " " << a.prawy[i]
                                                 << " against " << b.lewy[i] << " " << b.prawy[i];
    return ::testing::AssertionSuccess();
}

} // namespace lv2test
