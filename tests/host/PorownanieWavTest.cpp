// The comparison every host check makes of two renders (vst3_check --compare), run as the scripts run it, on
// small files made for each case: it passes only on whole, equally shaped files with signal, and says why
// it fails.
#include "reverb/PomocnikWav.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// A status of -1 means that the pipe could not be opened or the command did not exit normally. The
// tests expect only 0, 1 or 2, so -1 fails whichever case it turns up in.
struct CompareRun {
    int status = -1;
    std::string output;
};

// The arguments go to the shell unquoted and are split at spaces, so a path given here must hold
// no space or shell character. popen's pipe carries standard output only; 2>&1 adds the error
// stream, so a phrase is found whichever stream the tool prints it to.
CompareRun compare(const std::string& arguments) {
    CompareRun run;
    const std::string command = std::string(TEMBRIO_VST3_CHECK) + " --compare " + arguments + " 2>&1";
    FILE* const pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        run.output += buffer;
    // pclose returns a wait status, not the exit code, hence the two macros. The loop above reads
    // to the end of the output first, so the tool is not stopped by a pipe closed while it still
    // writes.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

using Channels = std::vector<std::vector<float>>;

// 480 frames of two tones, the right side quieter; `scale` multiplies both.
Channels voice(float scale = 1.0f, size_t frames = 480) {
    // A shorter voice is the exact beginning of a longer one, so a 400-frame file differs from the
    // 480-frame one in length alone. With scale 0 every sample is zero.
    Channels c(2, std::vector<float>(frames));
    for (size_t i = 0; i < frames; ++i) {
        c[0][i] = scale * 0.5f * float(std::sin(0.05 * double(i)));
        c[1][i] = scale * 0.3f * float(std::sin(0.13 * double(i) + 1.0));
    }
    return c;
}

// Interleaves frame by frame: 2 channels of 480 frames become 960 floats. The first channel sets
// the frame count, so there must be at least one channel and none may be shorter than the first.
std::vector<uint8_t> floatWav(const Channels& c, uint32_t rate = 48000) {
    std::vector<float> interleaved;
    for (size_t i = 0; i < c[0].size(); ++i)
        for (const auto& channel : c)
            interleaved.push_back(channel[i]);
    return testy::obrazWav(testy::trescFormatu(3, uint16_t(c.size()), rate, 32), testy::probkiFloat(interleaved));
}

std::vector<uint8_t> pcm16Wav(const Channels& c) {
    std::vector<int16_t> interleaved;
    // Samples must stay within -1 to 1 to fit 16 bits; 0.5 becomes 16383.5, which lround takes to
    // 16384.
    for (size_t i = 0; i < c[0].size(); ++i)
        for (const auto& channel : c)
            interleaved.push_back(int16_t(std::lround(channel[i] * 32767.0f)));
    return testy::obrazWav(testy::trescFormatu(1, uint16_t(c.size()), 48000, 16), testy::probki16(interleaved));
}

// Takes the channels by value, so the caller's stay as they were; channel and frame must exist, as
// nothing checks them.
Channels with(Channels c, size_t channel, size_t frame, float value) {
    c[channel][frame] = value;
    return c;
}

// The right side nearly silent: its loudest sample `peak`.
Channels faint(float peak) {
    Channels c = voice();
    // The pattern repeats -0.25, 0.25 and 0.75 times the peak. Frame 240 then gets the full peak
    // with a minus sign, so a check that ignored negative samples would see only 0.00075 for a
    // peak of 0.001 and call the channel silent.
    for (size_t i = 0; i < c[1].size(); ++i)
        c[1][i] = peak * 0.5f * float(i % 3) - peak * 0.25f;
    c[1][240] = -peak;
    return c;
}

struct Case {
    const char* name;
    std::vector<uint8_t> a, b;
    const char* options; // before the two files
    int status;
    const char* said; // a phrase the one line must hold
};

// Each case is written out as two files and compared by a fresh run of the tool; the exit status,
// the phrase and the single line of output are checked separately.
TEST(PorownanieWav, TabelaPrzypadkow) {
    testy::KatalogTymczasowy folder;
    ASSERT_TRUE(folder.gotowy());
    const std::vector<uint8_t> base = floatWav(voice());
    std::vector<uint8_t> cut = base;
    // At 8 bytes a frame, 100 bytes are twelve and a half frames, so the cut also splits a frame.
    cut.resize(cut.size() - 100); // the header still announces every frame
    Channels quiet = voice();
    quiet[1].assign(quiet[1].size(), 0.0f);
    // The sample is about -0.479, where neighbouring floats lie some 3e-8 apart: enough to break
    // bit equality, yet well inside the 1e-6 tolerance used below.
    const float oneBitOff = std::nextafter(voice()[0][100], 1.0f);
    Channels mono{voice()[0]};
    Channels three = voice();
    three.push_back(voice()[0]);
    std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'};
    text.resize(200, ' ');

    // No two samples of these voices are 1 apart, so the cases with "--tolerance 1" can fail only
    // on length, silence or rate. For --differ 1e-3, scaling by 0.9 moves the loudest samples by
    // about 0.05, which is enough, while 1e-4 on one sample is not.
    const std::vector<Case> cases = {
        {"equal", base, base, "", 0, "ok   equal bits: 2 channels x 480 frames at 48000 Hz"},
        {"equal 16-bit", pcm16Wav(voice()), pcm16Wav(voice()), "", 0, "equal bits"},
        {"cut short", base, floatWav(voice(1.0f, 400)), "", 1, "the lengths differ"},
        {"cut short within tolerance", base, floatWav(voice(1.0f, 400)), "--tolerance 1", 1, "the lengths differ"},
        {"cut off after its header", base, cut, "", 1, "cut short: its header announces 480 frames"},
        {"one silent", base, floatWav(voice(0.0f)), "", 1, "channel 0 is silent"},
        {"the first silent", floatWav(voice(0.0f)), base, "--tolerance 1", 1, "channel 0 is silent"},
        {"one channel silent in both", floatWav(quiet), floatWav(quiet), "", 1, "channel 1 is silent"},
        {"below the threshold", floatWav(faint(0.000999f)), floatWav(faint(0.000999f)), "", 1,
         "channel 1 is silent: its peak 0.000999"},
        {"at the threshold", floatWav(faint(0.001f)), floatWav(faint(0.001f)), "", 0, "equal bits"},
        {"one bit off", base, floatWav(with(voice(), 0, 100, oneBitOff)), "", 1,
         "1 samples differ in their bits, the first at channel 0, frame 100"},
        {"one bit off within tolerance", base, floatWav(with(voice(), 0, 100, oneBitOff)), "--tolerance 1e-6", 0,
         "ok   equal within 1e-06"},
        {"minus zero against zero", floatWav(with(voice(), 1, 0, -0.0f)), floatWav(with(voice(), 1, 0, 0.0f)), "",
         1, "differ in their bits, the first at channel 1, frame 0"},
        {"beyond the tolerance", base, floatWav(with(voice(), 1, 200, voice()[1][200] + 1e-5f)),
         "--tolerance 1e-6", 1, "1 samples differ by more than 1e-06, the first at channel 1, frame 200"},
        {"another channel count", floatWav(mono), base, "", 1, "the channel counts differ"},
        {"another rate", base, floatWav(voice(), 44100), "--tolerance 1", 1, "the rates differ"},
        {"not a number", base, floatWav(with(voice(), 1, 7, std::numeric_limits<float>::quiet_NaN())), "", 1,
         "not a finite number at channel 1, frame 7"},
        {"infinity", floatWav(with(voice(), 0, 3, std::numeric_limits<float>::infinity())), base, "", 1,
         "not a finite number at channel 0, frame 3"},
        {"three channels", floatWav(three), floatWav(three), "", 1, "only mono and stereo"},
        {"not a WAV", base, text, "", 1, "not readable as the renderer reads it"},
        {"different", base, floatWav(voice(0.9f)), "--differ 1e-3", 0, "ok   different beyond 0.001"},
        {"not different", base, base, "--differ 1e-3", 1, "not different"},
        {"only a little different", base, floatWav(with(voice(), 0, 5, voice()[0][5] + 1e-4f)), "--differ 1e-3", 1,
         "not different"},
        {"a silent one is not a different one", base, floatWav(voice(0.0f)), "--differ 1e-3", 1, "is silent"},
        {"cut short is not different", base, floatWav(voice(1.0f, 400)), "--differ 1e-3", 1, "the lengths differ"},
    };
    for (const Case& c : cases) {
        const std::string a = folder.zapisz("a.wav", c.a), b = folder.zapisz("b.wav", c.b);
        const CompareRun run = compare(std::string(c.options) + " " + a + " " + b);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << c.name << ": " << run.output;
        // The first newline must be the last character. Empty output would pass here, as npos
        // equals the wrapped size() - 1, but it fails the phrase check above.
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << c.name << ": one line\n" << run.output;
    }
}

TEST(PorownanieWav, BrakujacyPlikIZlePolecenie) {
    testy::KatalogTymczasowy folder;
    ASSERT_TRUE(folder.gotowy());
    const std::string a = folder.zapisz("a.wav", floatWav(voice()));
    const CompareRun missing = compare(a + " " + folder.sciezka("brak.wav"));
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("brak.wav: not readable"), std::string::npos) << missing.output;
    // Both files are the same one, so a tool that ignored the bad option would exit with 0 instead
    // of 2. The nan case matters because it can parse as a number, and no difference ever compares
    // greater than it.
    for (const std::string& wrong : {a, "--tolerance x " + a + " " + a, "--tolerance -1 " + a + " " + a,
                                    "--sideways 1 " + a + " " + a, "--tolerance nan " + a + " " + a}) {
        const CompareRun run = compare(wrong);
        EXPECT_EQ(run.status, 2) << wrong << ": " << run.output;
        EXPECT_NE(run.output.find("usage"), std::string::npos) << wrong << ": " << run.output;
    }
}

} // namespace
