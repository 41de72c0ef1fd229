// The mono variant ("Tembrio (mono)"): its one input feeds both sides of the chain and its output is the mean
// of the two sides, 0.5f * (l + r); it equals the renderer's --mono bit for bit, with a host's blocks of any
// size, one buffer for input and output, states, presets' source port and freewheeling.
#include "Lv2TestHost.hpp"
#include "Lv2TestSignals.hpp"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <cstring>

namespace {

using lv2test::kSource;
using lv2test::kWav;

// A mono recording: the demo phrase's left side on both sides, as the renderer reads a mono file.
render::Sygnal monoInput() {
    render::Sygnal s = lv2test::input();
    s.prawy = s.lewy;
    return s;
}

TEST(Lv2Mono, EqualsTheRenderersMonoOutput) {
    lv2test::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    lv2test::writeResponse(folder.file("odpowiedz.wav"));
    const render::Sygnal in = monoInput();
    struct Case {
        const char* what;
        std::string source, file;
        uint32_t block;
        bool inPlace;    // the host gives one buffer for input and output
        bool portSource; // the source on the "zrodlo" port (as a host applying a preset's ports), not a state
    } const cases[] = {
        {"defaults, blocks of 512", "", "", 512, false, false},
        {"Hall as a state, Audacity's blocks of 8192", "hall", "", 8192, false, false},
        {"a file, blocks of 1000, one buffer", "plik", folder.file("odpowiedz.wav"), 1000, true, false},
        {"Hall on the source port, blocks of 3000", "hall", "", 3000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        render::Opcje options;
        options.mono = true;
        options.zrodlo = c.source;
        options.ir = c.file;
        const render::Sygnal expected = lv2test::rendered(in, options);
        ASSERT_TRUE(expected.mono);

        Lv2TestHost host(48000.0, true, "", true);
        if (c.portSource) {
            host.setControl("zrodlo", 1.0f);
        } else {
            Lv2TestHost::SavedState state = {{kSource, {LV2_ATOM__String, c.source + '\0'}}};
            if (!c.file.empty()) state[kWav] = {LV2_ATOM__Path, c.file + '\0'};
            ASSERT_EQ(host.restore(state), LV2_STATE_SUCCESS);
        }
        host.activate();
        render::Sygnal got;
        if (c.inPlace) {
            got = in;
            got.prawy = got.lewy;
            for (size_t done = 0; done < got.lewy.size(); done += c.block) {
                const uint32_t n = uint32_t(std::min<size_t>(c.block, got.lewy.size() - done));
                host.runBlock(got.lewy.data() + done, nullptr, got.lewy.data() + done, nullptr, n);
            }
            got.prawy = got.lewy;
        } else {
            got = host.process(in, c.block);
        }
        EXPECT_TRUE(lv2test::sameBits(got, expected));
        EXPECT_EQ(host.save().at(kSource).bytes, c.source + '\0');
    }
}

// The output is the mean of the stereo chain's two sides fed with the one input on both: the stereo plug-in
// with that input gives sides whose mean is the mono output, sample for sample.
TEST(Lv2Mono, IsTheMeanOfTheStereoSides) {
    const render::Sygnal in = monoInput();
    Lv2TestHost stereo(48000.0, true);
    stereo.activate();
    const render::Sygnal sides = stereo.process(in);
    Lv2TestHost mono(48000.0, true, "", true);
    mono.activate();
    const render::Sygnal out = mono.process(in);
    ASSERT_EQ(out.lewy.size(), sides.lewy.size());
    size_t apart = 0;
    for (size_t i = 0; i < out.lewy.size(); ++i) {
        const float mean = 0.5f * (sides.lewy[i] + sides.prawy[i]);
        ASSERT_EQ(std::memcmp(&out.lewy[i], &mean, sizeof mean), 0) << "frame " << i;
        apart += sides.lewy[i] != sides.prawy[i];
    }
    EXPECT_GT(apart, out.lewy.size() / 2); // the doubler spreads the sides: the mean is no copy of one
}

} // namespace
