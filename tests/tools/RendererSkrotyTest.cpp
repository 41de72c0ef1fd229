// The renderer's output files, byte for byte, against a table of SHA-256 digests: the demo in every style,
// the three reverb sources at 44.1, 48 and 96 kHz, every output format, mono, stereo and six-channel input of
// every sample width, odd block sizes, a truncated input and the tail options. A change in how files are
// read, rendered or written that alters a single bit shows here.
#include "tools/Renderer.hpp"

#include "tests/reverb/PomocnikWav.hpp"
#include "tests/tools/Sha256.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// A speech-like test signal: a voiced tone gliding around 180 Hz with syllables, noise bursts for the
// sibilants; the second channel a delayed, quieter copy and the further ones small variations. Computed in
// double, the same bits on every run.
std::vector<std::vector<double>> mowa(uint32_t fs, double sekundy, uint16_t kanaly) {
    // Rounded rather than truncated, so that 1.0 / 48000 s at 48 kHz gives one frame even if the
    // product falls a hair short of 1. The truncated case below works out its data size with the
    // same formula; the two must stay alike.
    const size_t n = size_t(std::llround(sekundy * fs));
    std::vector<std::vector<double>> k(kanaly, std::vector<double>(n));
    // A fixed seed, restarted on every call. The generator relies on uint32_t wrapping modulo
    // 2^32, so the type must not be widened.
    uint32_t los = 12345;
    double faza = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / fs;
        const double sylaba = 0.5 - 0.5 * std::cos(2.0 * M_PI * 3.1 * t);
        // The phase is accumulated because the frequency moves, between 140 and 220 Hz;
        // multiplying the current frequency by t would give a different glide.
        faza += 2.0 * M_PI * (180.0 + 40.0 * std::sin(2.0 * M_PI * 0.7 * t)) / fs;
        double glos = 0.0;
        // Eight harmonics, each at 1/h of the fundamental's level.
        for (int h = 1; h <= 8; ++h)
            glos += std::sin(double(h) * faza) / double(h);
        los = los * 1664525u + 1013904223u;
        // The upper 24 bits of los, divided by 2^23 and shifted by 1, lie in [-1, 1). The noise is
        // loud, at 0.3, in the last 0.15 s of each 0.9 s and 0.01 elsewhere, so a signal shorter
        // than 0.75 s has no burst at all.
        const double szum = (double(los >> 8) / 8388608.0 - 1.0) * (std::fmod(t, 0.9) > 0.75 ? 0.3 : 0.01);
        k[0][i] = 0.35 * sylaba * glos + szum;
    }
    // Runs after channel 0 is complete, since the others are copied from it. Channel c lags by 7 *
    // c frames at a gain of 0.6 - 0.05 * c: 7 frames and 0.55 for the second, 35 frames and 0.35
    // for the sixth. The test on i gives zeros at the start and keeps the unsigned index from
    // wrapping.
    for (uint16_t c = 1; c < kanaly; ++c)
        for (size_t i = 0; i < n; ++i)
            k[c][i] = (0.6 - 0.05 * c) * (i >= 7u * c ? k[0][i - 7u * c] : 0.0);
    return k;
}

// The channels as a WAV image: format 1 (PCM 16/24/32) or 3 (float 32), plain or extensible.
std::vector<uint8_t> wav(const std::vector<std::vector<double>>& k, uint32_t fs, uint16_t format,
                         uint16_t bity, bool rozszerzony) {
    // Interleaves the channels. There must be at least one, and each must be as long as the first,
    // whose size alone sets the number of frames.
    std::vector<uint8_t> dane;
    const size_t bajty = bity / 8;
    for (size_t i = 0; i < k[0].size(); ++i)
        for (const auto& kanal : k) {
            const double x = kanal[i];
            if (format == 3) {
                const float f = float(x);
                uint32_t u;
                // Copies the float's bits as they are; a cast to uint32_t would convert the value
                // instead.
                std::memcpy(&u, &f, 4);
                testy::dopisz32(dane, u);
            } else {
                // Full scale is 2^(bity - 1). At 16 bits 1.0 becomes 32768 and is clamped to
                // 32767, while -1.0 fits exactly as -32768. The arithmetic is in int64_t so that
                // the 32-bit width has room before clamping.
                const double skala = std::ldexp(1.0, int(bity) - 1);
                const int64_t v =
                    std::clamp<int64_t>(std::llround(x * skala), int64_t(-skala), int64_t(skala) - 1);
                // Lowest byte first, as WAV stores samples. The cast to an unsigned type makes the
                // shift work on the two's complement bits: -2 at 16 bits gives FE, FF.
                for (size_t b = 0; b < bajty; ++b)
                    dane.push_back(uint8_t(uint64_t(v) >> (8 * b)));
            }
        }
    // The last argument repeats the format code for an extensible header; 0 asks for the plain
    // one.
    return testy::obrazWav(
        testy::trescFormatu(format, uint16_t(k.size()), fs, bity, rozszerzony ? format : uint16_t(0)), dane);
}

// An impulse response: decaying noise with an early reflection.
std::vector<std::vector<double>> odpowiedz(uint32_t fs, double sekundy, uint16_t kanaly) {
    const size_t n = size_t(std::llround(sekundy * fs));
    std::vector<std::vector<double>> k(kanaly, std::vector<double>(n));
    // Seeded once, outside the channel loop, so the second channel continues the sequence and gets
    // noise different from the first.
    uint32_t los = 777;
    for (uint16_t c = 0; c < kanaly; ++c)
        for (size_t i = 0; i < n; ++i) {
            los = los * 1664525u + 1013904223u;
            // The decay is tied to the length, not to time: from 0.8 at the first frame down to
            // about 0.8 * e^-5 = 0.005 at the last, whatever the rate and duration.
            k[c][i] = (double(los >> 8) / 8388608.0 - 1.0) * 0.8 * std::exp(-5.0 * double(i) / double(n));
        }
    // Lifts the first frame of the first channel above the 0.8 that the noise can reach. It has to
    // come after the loop, which would overwrite it.
    k[0][0] = 0.9;
    return k;
}

// The tables fill this by position, so the order of the fields matters: {48000, 2, 1, 16, false,
// 0.7, 96000} is rate, channels, format, bits, extensible, seconds, claimed frames. A new field
// belongs at the end, with a default.
struct Wejscie {
    uint32_t fs = 0; // 0: the demo phrase
    uint16_t kanaly = 2;
    uint16_t format = 3;
    uint16_t bity = 32;
    bool rozszerzony = false;
    double sekundy = 1.0;
    uint32_t obiecaneRamki = 0; // non-zero: the data chunk's size field claims this many frames
};

struct PrzypadekSkrotu {
    const char* nazwa;
    Wejscie wejscie;
    // Only the options: the input, or --demo, and the output path are appended by the test itself.
    std::vector<std::string> opcje; // "IR44" and "IR96" stand for the two response files
    // Hexadecimal digits in lower case, compared as text with what testy::sha256 returns.
    const char* skrot;
};

const Wejscie demo{};
// Each of these is one second long with a plain header, from the defaults of Wejscie. Changing one
// changes the digest of every row that uses it.
const Wejscie stereo44{44100, 2, 1, 24};
const Wejscie mono48{48000, 1, 1, 16};
const Wejscie stereo96{96000, 2, 3, 32};
const Wejscie mono44{44100, 1, 3, 32};
const Wejscie stereo48{48000, 2, 1, 24};
const Wejscie mono96{96000, 1, 1, 24};

// The demo in each style, its tail cut to one second: --styl NAZWA --ogon 1 [--format FORMAT].
const struct {
    const char* nazwa;
    const char* styl;
    const char* format; // nullptr: f32
    const char* skrot;
} demoWStylach[] = {
    {"demo Domyślne s16", "Domyślne", "s16",
     "3d518742bfc03e907fd1158ca27e5cec0b42ebb05f97c74313a574056618057d"},
    {"demo Hip-hop", "Hip-hop", nullptr, "a5324497e05ca6e086b31538ff7533a8994e20247df68167fac24caa14278833"},
    {"demo Disco s24", "Disco / pop", "s24",
     "df122e245b4065393a72879d86a6f8b9faf492451c87ed0bc1e4972d25d7f392"},
    {"demo Opera s16", "Opera", "s16", "d1a3da10c0a4b847743ef0cb3e95a035e3d1442894dc70a43982e735ce9f7d9a"},
    {"demo Ballada", "Ballada", nullptr, "98a290582f963409c71958a80c9ba35ae7ded37d23bd7d7d28563e8d4f92f3c9"},
    {"demo Rock s24", "Rock", "s24", "f31194cdf588f7f61319a50688cd621ad4c2f41a9bbeb075e7db21937df26e6c"},
    {"demo Schola", "Schola / kościół", nullptr,
     "f5480550d1efa7d47d3940c8b6cfa21c28c765925113dc4e3f8db307f2527b43"},
};

// Each source at each rate, each rate in each output format: [--ir IR] --zrodlo ZRODLO [--format FORMAT]
// [--ustaw USTAW].
const struct {
    const char* nazwa;
    Wejscie wejscie;
    // The response is also used at rates other than its own: the 96 kHz one with 48 kHz input and
    // the 44.1 kHz one with 96 kHz input. Only the row at 44.1 kHz has matching rates.
    const char* ir; // "IR44", "IR96" or nullptr
    const char* zrodlo;
    const char* format; // nullptr: f32
    const char* ustaw;  // nullptr: none
    const char* skrot;
} zrodla[] = {
    {"serafa 44.1 f32", stereo44, nullptr, "serafa", nullptr, nullptr,
     "d7df93ccef197568427acea127138da8ee2ef6a8213ef8893313dad71eb67856"},
    {"serafa 48 s24 mono", mono48, nullptr, "serafa", "s24", "wielkosc=90",
     "b213d962d86e3ef3373c65bb048f22cab6c72e2f727846440b8901da2038c81f"},
    {"serafa 96 s16", stereo96, nullptr, "serafa", "s16", "wielkosc=10",
     "d24be0beebb4c786b788ca2509cad61cfe19781d2c07ffa6665f1c89af8d9c7e"},
    {"hall 44.1 s24 mono", mono44, nullptr, "hall", "s24", nullptr,
     "9c5c6dae7e790fd8e7f0c64bc4b3ccea37a0a3877dca499f1834176679863bed"},
    {"hall 48 s16", stereo48, nullptr, "hall", "s16", nullptr,
     "26d2d94dbe2b5a2860fc0d53b59ebfdc0d2412fb3e6da87225be5dbfa41a0b9d"},
    {"hall 96 f32 mono", mono96, nullptr, "hall", nullptr, nullptr,
     "53c4a0a879d6049cffefc3c3cbd5dca3c4f2c6641a04b06e33f9067a11c75fe6"},
    {"plik 44.1 s16", stereo44, "IR44", "plik", "s16", nullptr,
     "bdd8ac05d2e6f6614c268e955b436c36d1d93bc491d5f191e54312bd6bb5ac7e"},
    {"plik 48 f32 mono", mono48, "IR96", "plik", nullptr, nullptr,
     "364772385fc257e280d3901ed6a414ec1c32d23c43b8e8e24943277da5b7fc75"},
    {"plik 96 s24", stereo96, "IR44", "plik", "s24", nullptr,
     "d413b35da05edfeb3cc72024c73ef70495e0efc52cdea18ce33286e3d87fbf27"},
};

// Blocks, tails and inputs of every shape.
const PrzypadekSkrotu ksztalty[] = {
    {"blok 37, everything on",
     stereo48,
     {"--blok", "37", "--ustaw", "echo_wl=1", "--ustaw", "ciep_wl=1", "--ustaw", "efekt=80", "--ogon", "2"},
     "c453eab80429f801f46f597f37a8599c9544c8f4184a540fee35cda37a9cc6ff"},
    {"blok 1",
     {48000, 2, 1, 16, false, 0.25},
     {"--blok", "1", "--ogon", "0.2"},
     "3a7fffc75fecb007440e6209246c33f31a1e7494a122d915a640bca24fc2b50b"},
    {"blok 65536 above the length",
     {44100, 1, 1, 16, false, 0.5},
     {"--blok", "65536", "--ogon", "0.3"},
     "ff75a175573acdfc16948790ac8a51f8ad0d5e0bff55dbf8cfd87f5d68b55b74"},
    {"ogon 0, PCM 32",
     {48000, 2, 1, 32},
     {"--ogon", "0", "--format", "s24"},
     "f4741d28132164b70fbd649c1757b207ab882b91a1ddb0d0d42a47e5bb503ec9"},
    {"one frame, ogon 0",
     {48000, 2, 3, 32, false, 1.0 / 48000},
     {"--ogon", "0"},
     "743ad04d4cf3d4dc1d2351b821695d40716909b32aa838f7b09d6282476de1f1"},
    {"six channels, extensible",
     {48000, 6, 1, 24, true, 0.8},
     {"--ogon", "0.5"},
     "760ea9e9bc90c15b34686d672033b140f762f641a64ecbe2ed57cb5a21d56974"},
    {"extensible float mono",
     {44100, 1, 3, 32, true, 0.6},
     {"--ogon", "0.5", "--format", "s16"},
     "cc9c30f8de40a33a21d9f50a5ebeb650730e3534177fbdcad02391febcfc55a3"},
    {"truncated",
     {48000, 2, 1, 16, false, 0.7, 96000},
     {"--ogon", "0.4"},
     "8c0d0c76eff67356e31728fc8c90ee8f461d6ee3d46bfd8580ee6e6feed1daa6"},
    {"22.05 kHz",
     {22050, 1, 1, 16, false, 1.0},
     {"--styl", "Rock", "--ogon", "1.5"},
     "1b06e64bde0c7dc9e0f95a5d77a745d908a450035ffff375b2d04cfa467c932e"},
};

// Every case: the plain demo, the demo in each style, the sources, the shapes.
std::vector<PrzypadekSkrotu> przypadki() {
    // The first case passes no options at all, so it pins the defaults, the full tail included.
    std::vector<PrzypadekSkrotu> wszystkie = {
        {"demo", demo, {}, "c3f4b61346d1b45e5ed577432a1ab290799a34cee5c0959210e12576c64d5cad"}};
    for (const auto& d : demoWStylach) {
        PrzypadekSkrotu p{d.nazwa, demo, {"--styl", d.styl, "--ogon", "1"}, d.skrot};
        // A missing format leaves the option out instead of naming f32, so these rows also cover
        // the default output format.
        if (d.format != nullptr) p.opcje.insert(p.opcje.end(), {"--format", d.format});
        wszystkie.push_back(p);
    }
    for (const auto& z : zrodla) {
        // Starts without options and adds only those the row sets; --zrodlo is present in every
        // one of them.
        PrzypadekSkrotu p{z.nazwa, z.wejscie, {}, z.skrot};
        if (z.ir != nullptr) p.opcje.insert(p.opcje.end(), {"--ir", z.ir});
        p.opcje.insert(p.opcje.end(), {"--zrodlo", z.zrodlo});
        if (z.format != nullptr) p.opcje.insert(p.opcje.end(), {"--format", z.format});
        if (z.ustaw != nullptr) p.opcje.insert(p.opcje.end(), {"--ustaw", z.ustaw});
        wszystkie.push_back(p);
    }
    // The shapes are already complete cases and are taken over unchanged.
    wszystkie.insert(wszystkie.end(), std::begin(ksztalty), std::end(ksztalty));
    return wszystkie;
}

} // namespace

TEST(RendererSkroty, WyjsciaZgodneZTablica) {
    testy::KatalogTymczasowy katalog;
    ASSERT_TRUE(katalog.gotowy());
    // One stereo response in 24-bit PCM and one mono in float 32, so both sample formats and both
    // channel counts are read as responses. They are written once and shared by all cases.
    const std::string ir44 = katalog.zapisz("ir44.wav", wav(odpowiedz(44100, 0.6, 2), 44100, 1, 24, false));
    const std::string ir96 = katalog.zapisz("ir96.wav", wav(odpowiedz(96000, 0.4, 1), 96000, 3, 32, false));
    const std::string bledy = katalog.sciezka("stderr.txt");
    for (const PrzypadekSkrotu& p : przypadki()) {
        SCOPED_TRACE(p.nazwa);
        std::vector<std::string> argumenty;
        for (const std::string& o : p.opcje)
            argumenty.push_back(o == "IR44" ? ir44 : o == "IR96" ? ir96 : o);
        const Wejscie& w = p.wejscie;
        // The demo brings its own signal, so no input file is written and only the output path
        // follows.
        if (w.fs == 0) {
            argumenty.push_back("--demo");
        } else {
            std::vector<uint8_t> obraz =
                wav(mowa(w.fs, w.sekundy, w.kanaly), w.fs, w.format, w.bity, w.rozszerzony);
            if (w.obiecaneRamki != 0) { // the size field of "data", the last chunk
                // The bytes really present, from the same rounding as in mowa. In the truncated
                // case 0.7 s is 33600 frames, or 134400 bytes, while the header will claim 96000
                // frames, or 384000 bytes.
                const size_t obecne = size_t(std::llround(w.sekundy * w.fs)) * w.kanaly * (w.bity / 8);
                const uint32_t obiecane = w.obiecaneRamki * w.kanaly * (w.bity / 8);
                // Found from the end of the image: back over the data, over the pad byte that
                // follows an odd length, then over the 4 bytes of the field itself. This works
                // whatever the length of the format chunk.
                std::memcpy(obraz.data() + obraz.size() - obecne - (obecne & 1) - 4, &obiecane, 4);
            }
            argumenty.push_back(katalog.zapisz("we.wav", obraz));
        }
        const std::string wyjscie = katalog.sciezka("wy.wav");
        argumenty.push_back(wyjscie);

        // Empties the buffer while descriptor 2 is still the real stderr, so earlier text does not
        // land in the capture file.
        std::fflush(stderr);
        const int zapas = ::dup(2);
        FILE* f = std::fopen(bledy.c_str(), "w");
        ::dup2(::fileno(f), 2);
        // Nothing between the two dup2 calls may leave the test early, or stderr would stay
        // redirected for all that follows; the status is therefore kept and checked only after the
        // restore.
        const int kod = render::uruchom(argumenty);
        // Text still buffered has to reach the capture file before descriptor 2 is switched back.
        std::fflush(stderr);
        ::dup2(zapas, 2);
        ::close(zapas);
        std::fclose(f);
        // A failed run ends the whole test, since there is no output to judge. A wrong digest
        // below is only recorded, so one run reports every row that has changed.
        ASSERT_EQ(kod, 0);

        std::ifstream plik(wyjscie, std::ios::binary);
        // The entire file is hashed, header included, so a change in the header counts as much as
        // one in the samples.
        const std::string bajty((std::istreambuf_iterator<char>(plik)), std::istreambuf_iterator<char>());
        // The byte count in the message tells a change of length or format from a change in the
        // samples alone.
        EXPECT_EQ(testy::sha256(bajty.data(), bajty.size()), p.skrot) << bajty.size() << " bytes";
        // Without this a later case that wrote nothing would be judged on the previous case's
        // file.
        std::remove(wyjscie.c_str());
    }
}

// Checks the digest helper by itself, so that a failure in the table above can be put down to the
// renderer and not to the hashing.
TEST(RendererSkroty, Sha256ZnaneWartosci) {
    const struct {
        // The lengths sit around the 64-byte block. Padding takes at least 9 bytes, so 55 is the
        // longest text that fits in one block, 56 already needs a second, 64 fills one exactly,
        // and 1000 is 15 blocks and 40 bytes.
        std::string tekst;
        const char* skrot;
    } przypadki[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    // The failure message gives the length, which identifies the row without printing a thousand
    // letters.
    for (const auto& p : przypadki)
        EXPECT_EQ(testy::sha256(p.tekst.data(), p.tekst.size()), p.skrot) << p.tekst.size();
}
