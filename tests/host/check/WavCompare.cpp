/*
 * Decides whether two WAV files match, or differ enough, and reports the verdict as a line of text
 * and an exit status. Control runs from the argument parsing in run to load, which must accept
 * each file on its own before the pair is compared, and then to one pass over the samples. That
 * pass gathers the largest difference and the count of samples beyond the mode's limit; the mode
 * only decides how that count is judged. Unusable files and failed comparisons both leave through
 * fail, wrong command lines through usage.
 */
#include "WavCompare.hpp"

#include "WejscieWav.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wavcompare {

namespace {

// One file as load leaves it. The channel vectors have equal length, and peaks follows the same
// channel order; after a failed load the contents may be partial.
struct WavFile {
    std::string path;
    double rate = 0.0;
    unsigned channels = 0;
    std::vector<std::vector<float>> samples; // one vector per channel
    std::vector<double> peaks;
};

std::string number(double v) {
    char text[40];
    // Nine significant digits are enough to tell any two different floats apart in the messages.
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string layout(const WavFile& f) {
    return f.path + ": " + std::to_string(f.channels) + (f.channels == 1 ? " channel x " : " channels x ") +
           std::to_string(f.samples.empty() ? 0 : f.samples[0].size()) + " frames at " + number(f.rate) + " Hz";
}

// The first non-finite float sample of the file's data, as "channel C, frame F (nan)"; empty when there is
// none or the samples are integers. The renderer's reader turns such samples into 0, so they are looked for
// in the bytes themselves.
std::string firstNonFinite(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open it again to look at its bytes";
        return {};
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    CzytnikWav::BladWav status = CzytnikWav::BladWav::brak;
    CzytnikWav::OpisDanych description;
    double rate = 0.0;
    uint64_t start = 0;
    render::WejscieWav::czytajNaglowki(
        bytes.size(),
        [&](uint64_t at, uint8_t* to, size_t n) {
            // The offset is tested first because bytes.size() - at is unsigned and would wrap for
            // an offset past the end.
            if (at > bytes.size() || bytes.size() - at < n) return 1;
            std::memcpy(to, bytes.data() + at, n);
            return 0;
        },
        status, description, rate, start);
    // Only 32-bit float data (format 3) is scanned. A header that does not parse here also gives
    // an empty result, without setting error.
    if (status != CzytnikWav::BladWav::brak || description.format != 3 || description.bityProbki != 32) return {};
    for (size_t frame = 0; frame < description.ramki; ++frame)
        for (unsigned c = 0; c < description.kanaly; ++c) {
            float v;
            // Samples are interleaved: in a stereo file, channel 1 of frame 3 lies (3 * 2 + 1) * 4
            // = 28 bytes after start. The copy avoids reading a float through a possibly
            // misaligned pointer.
            std::memcpy(&v, bytes.data() + start + (frame * description.kanaly + c) * 4, 4);
            if (!std::isfinite(v))
                return "channel " + std::to_string(c) + ", frame " + std::to_string(frame) + " (" + number(v) + ")";
        }
    return {};
}

// Reads a whole file and judges it on its own. False with the reason.
bool load(const std::string& path, WavFile& f, std::string& why) {
    f.path = path;
    render::WejscieWav in;
    std::vector<std::string> warnings;
    std::string error;
    if (!in.otworz(path, error, &warnings)) {
        why = path + ": not readable as the renderer reads it: " + error;
        return false;
    }
    const CzytnikWav::OpisDanych& description = in.opis();
    // Without this, two files cut off at the same place could still compare as equal.
    if (description.ramki < description.ramkiZapowiedziane) {
        why = path + ": cut short: its header announces " + std::to_string(description.ramkiZapowiedziane) +
              " frames, the file holds " + std::to_string(description.ramki);
        return false;
    }
    if (description.kanaly > 2) {
        why = path + ": " + std::to_string(description.kanaly) +
              " channels; only mono and stereo files are compared";
        return false;
    }
    f.rate = in.czestotliwosc();
    f.channels = description.kanaly;
    const size_t frames = size_t(in.ramki());
    std::vector<float> left(frames), right(frames);
    if (!in.czytaj(left.data(), right.data(), frames, error)) {
        why = path + ": " + error;
        return false;
    }
    f.samples.push_back(std::move(left));
    // The read fills two buffers whatever the file holds; for mono the second is dropped, so
    // samples has one vector per channel.
    if (f.channels == 2) f.samples.push_back(std::move(right));

    const std::string nonFinite = firstNonFinite(path, error);
    // An empty result means both "nothing found" and "could not reopen", so error has to be looked
    // at before nonFinite.
    if (!error.empty()) {
        why = path + ": " + error;
        return false;
    }
    if (!nonFinite.empty()) {
        why = path + ": a sample that is not a finite number at " + nonFinite;
        return false;
    }
    for (unsigned c = 0; c < f.channels; ++c) {
        double peak = 0.0;
        for (const float v : f.samples[c])
            peak = std::max(peak, std::fabs(double(v)));
        f.peaks.push_back(peak);
        // A peak of 0.0005 is refused. A channel without frames has peak 0 and is refused too, so
        // the comparison can rely on frame 0 existing.
        if (!(peak >= kSignalThreshold)) {
            why = path + ": channel " + std::to_string(c) + " is silent: its peak " + number(peak) +
                  " is below the signal threshold " + number(kSignalThreshold) + " (-60 dBFS)";
            return false;
        }
    }
    return true;
}

bool sameBits(float a, float b) {
    // Unlike ==, this tells 0.0 from -0.0.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

enum class Mode { equalBits, tolerance, differ };

int usage() {
    std::fprintf(stderr, "usage: vst3_check --compare [--tolerance T | --differ D] A.wav B.wav\n");
    return 2;
}

int fail(const std::string& why) {
    std::printf("FAIL %s\n", why.c_str());
    return 1;
}

} // namespace

int run(int argc, char** argv) {
    Mode mode = Mode::equalBits;
    double limit = 0.0;
    int at = 1;
    // With an option, argv holds "--compare", the option, its number and the two paths, so the
    // files start at 3; without one they start at 1.
    if (argc == 5) {
        const std::string option = argv[1];
        if (option == "--tolerance")
            mode = Mode::tolerance;
        else if (option == "--differ")
            mode = Mode::differ;
        else
            return usage();
        char* end = nullptr;
        limit = std::strtod(argv[2], &end);
        // Refuses an empty number, trailing text such as "0.1x", negative values, and the "nan"
        // and "inf" that strtod accepts; the negated >= is what catches NaN.
        if (end == argv[2] || *end != '\0' || !(limit >= 0.0) || !std::isfinite(limit)) return usage();
        at = 3;
    } else if (argc != 3) {
        return usage();
    }

    WavFile a, b;
    std::string why;
    // The second file is not read when the first fails, so why holds the first reason met.
    if (!load(argv[at], a, why) || !load(argv[at + 1], b, why)) return fail(why);
    if (a.rate != b.rate || a.channels != b.channels || a.samples[0].size() != b.samples[0].size()) {
        // Only one mismatch is named, channel counts before rates before lengths; the two layouts
        // show the rest.
        const char* what = a.channels != b.channels ? "channel counts" : a.rate != b.rate ? "rates" : "lengths";
        return fail(std::string("the ") + what + " differ: " + layout(a) + "; " + layout(b));
    }

    // The largest difference and where; the samples beyond what the mode allows.
    double largest = 0.0;
    unsigned largestChannel = 0;
    size_t largestFrame = 0, beyond = 0, firstFrame = 0;
    unsigned firstChannel = 0;
    for (unsigned c = 0; c < a.channels; ++c)
        for (size_t i = 0; i < a.samples[c].size(); ++i) {
            const float x = a.samples[c][i], y = b.samples[c][i];
            const double d = std::fabs(double(x) - double(y));
            // Strictly greater, so among equal differences the earliest is kept. Channel 0 is
            // scanned to its end before channel 1, so "first" means channel order, not time.
            if (d > largest) {
                largest = d;
                largestChannel = c;
                largestFrame = i;
            }
            // A difference equal to the limit is not beyond it: with 0.5, a difference of 0.5
            // passes --tolerance and does not count for --differ. With --tolerance 0, 0.0 and -0.0
            // still match, though their bits differ.
            const bool out = mode == Mode::equalBits ? !sameBits(x, y) : d > limit;
            // The increment runs only for samples that are out, and its old value 0 marks the
            // first of them.
            if (out && beyond++ == 0) {
                firstChannel = c;
                firstFrame = i;
            }
        }
    auto sampleAt = [&](unsigned c, size_t i) {
        return "channel " + std::to_string(c) + ", frame " + std::to_string(i) + " (" +
               number(a.samples[c][i]) + " against " + number(b.samples[c][i]) + ")";
    };
    // When only signs of zero differ, this reports 0 at channel 0, frame 0, the starting values,
    // while the first differing sample may be elsewhere.
    const std::string where = "largest difference " + number(largest) + " at " +
                              sampleAt(largestChannel, largestFrame);
    const std::string shape = std::to_string(a.channels) + (a.channels == 1 ? " channel x " : " channels x ") +
                              std::to_string(a.samples[0].size()) + " frames at " + number(a.rate) +
                              " Hz, peaks " + number(*std::max_element(a.peaks.begin(), a.peaks.end())) +
                              " and " + number(*std::max_element(b.peaks.begin(), b.peaks.end()));
    switch (mode) {
    case Mode::equalBits:
        if (beyond > 0)
            return fail(std::to_string(beyond) + " samples differ in their bits, the first at " +
                        sampleAt(firstChannel, firstFrame) + "; " + where);
        std::printf("ok   equal bits: %s\n", shape.c_str());
        return 0;
    case Mode::tolerance:
        if (beyond > 0)
            return fail(std::to_string(beyond) + " samples differ by more than " + number(limit) + ", the first at " +
                        sampleAt(firstChannel, firstFrame) + "; " + where);
        std::printf("ok   equal within %s: %s; %s\n", number(limit).c_str(), where.c_str(), shape.c_str());
        return 0;
    case Mode::differ:
        // One sample beyond the limit is enough to pass.
        if (beyond == 0)
            return fail("not different: no sample differs by more than " + number(limit) + "; " + where);
        std::printf("ok   different beyond %s in %zu samples: %s; %s\n", number(limit).c_str(), beyond,
                    where.c_str(), shape.c_str());
        return 0;
    }
    return 1;
}

} // namespace wavcompare
