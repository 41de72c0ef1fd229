// The command-line renderer: options, exit status and messages, output files, and that what it renders is
// the plug-in's output whatever the block size.
#include "tools/Renderer.hpp"

#include "OpisParametru.hpp"
#include "PluginExporter.hpp"

#include "reverb/CzytnikWav.hpp"
#include "tests/reverb/PomocnikWav.hpp"
#include "tests/tools/PomocnikRenderera.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace render;

namespace {

class Renderer : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the X
        // characters in place.
        char wzor[] = "/tmp/tembrio-render-XXXXXX";
        ASSERT_NE(::mkdtemp(wzor), nullptr);
        katalog = wzor;
    }
    // Runs after a failed test as well. The read-only folder that one test makes goes too: it is
    // empty, and removing it needs write permission only on its parent.
    void TearDown() override { std::system(("rm -rf '" + katalog + "'").c_str()); }

    std::string sciezka(const char* nazwa) const { return katalog + "/" + nazwa; }

    std::string zapiszPlik(const char* nazwa, const std::vector<uint8_t>& bajty) const {
        const std::string plik = sciezka(nazwa);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(plik, std::ios::binary)
            .write(reinterpret_cast<const char*>(bajty.data()), std::streamsize(bajty.size()));
        return plik;
    }

    // Runs the program with stderr captured.
    int uruchomZ(std::vector<std::string> argumenty, std::string* bledy = nullptr) {
        // The same file is truncated on every call, so bledy holds the messages of the latest run
        // only. It stays in the test's folder, which the test that lists the folder has to allow
        // for.
        const std::string plik = sciezka("stderr.txt");
        FILE* f = std::fopen(plik.c_str(), "w");
        // Only the descriptor of f is used; the messages are written through stderr, never through
        // f itself.
        const int wynik = uruchomZBledamiDo(::fileno(f), argumenty);
        std::fclose(f);
        // Callers that check only the exit status pass no string.
        if (bledy) {
            std::ifstream we(plik);
            std::stringstream s;
            s << we.rdbuf();
            *bledy = s.str();
        }
        return wynik;
    }

    // Runs the program with its stderr on the descriptor `cel`.
    static int uruchomZBledamiDo(int cel, const std::vector<std::string>& argumenty) {
        // Whatever is buffered belongs to the old stderr and is flushed there before descriptor 2
        // changes hands.
        std::fflush(stderr);
        // Keeps the real stderr open under another number, so that it can be put back after the
        // run and the copy closed.
        const int zapas = ::dup(2);
        ::dup2(cel, 2);
        const int wynik = uruchom(argumenty);
        // Flushed while descriptor 2 still points at cel; later the text would appear on the real
        // stderr and be missing from the capture.
        std::fflush(stderr);
        ::dup2(zapas, 2);
        ::close(zapas);
        return wynik;
    }

    // Makes a signal with different sides, so that swapped or merged channels show. The left is
    // gated, 2000 frames on and 2000 off, and the right is steady at another pitch. The pitch is
    // set per frame, so the samples are the same at every rate; with mono the right side copies
    // the left.
    static Sygnal krotkiSygnal(double fs, size_t n, bool mono = false) {
        Sygnal s;
        s.czestotliwosc = fs;
        s.lewy.resize(n);
        s.prawy.resize(n);
        for (size_t i = 0; i < n; ++i) {
            s.lewy[i] = 0.3f * std::sin(0.02f * float(i)) * (i % 4000 < 2000 ? 1.0f : 0.0f);
            s.prawy[i] = mono ? s.lewy[i] : 0.2f * std::sin(0.013f * float(i));
        }
        return s;
    }

    // Empty until SetUp has made the directory.
    std::string katalog;
};

bool istniejePlik(const std::string& p) {
    // stat follows links and accepts entries of any type, so a folder counts as existing and a
    // link to nowhere does not.
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

} // namespace

TEST(RendererOpcje, Poprawne) {
    Opcje o;
    std::string blad;
    // One call covers every option with a value, and --ustaw twice with others in between: the
    // settings must add up in the order given instead of replacing one another.
    ASSERT_TRUE(
        parsujOpcje({"--ustaw", "niskie=12.5", "--blok", "64", "--ogon", "0", "--format", "s24", "--ustaw",
                     "echo_wl=1", "--styl", "Rock", "--zrodlo", "hall", "--ir", "/x.wav", "a.wav", "b.wav"},
                    o, blad))
        << blad;
    EXPECT_EQ(o.wejscie, "a.wav");
    EXPECT_EQ(o.wyjscie, "b.wav");
    ASSERT_EQ(o.ustawienia.size(), 2u);
    EXPECT_EQ(o.ustawienia[0].first, "niskie");
    // Compared exactly, since 12.5 has an exact float representation.
    EXPECT_EQ(o.ustawienia[0].second, 12.5f);
    EXPECT_EQ(o.ustawienia[1].first, "echo_wl");
    EXPECT_EQ(o.blok, 64u);
    // Zero is a real tail length, not a sign that the option was left out.
    EXPECT_EQ(o.ogon, 0.0);
    EXPECT_EQ(o.format, FormatProbek::s24);
    EXPECT_EQ(o.styl, "Rock");
    EXPECT_EQ(o.zrodlo, "hall");
    EXPECT_EQ(o.ir, "/x.wav");

    Opcje w;
    // Options may also follow the file names, and -j is accepted with its number apart or
    // attached. It is given twice here, and the later -j3 wins over -j 4.
    ASSERT_TRUE(parsujOpcje({"-j", "4", "--ogon", "1", "--do", "wyniki", "a.wav", "k/b.wav", "-j3"}, w, blad))
        << blad;
    EXPECT_EQ(w.katalogWyjsciowy, "wyniki");
    EXPECT_EQ(w.wejscia, (std::vector<std::string>{"a.wav", "k/b.wav"}));
    EXPECT_EQ(w.watki, 3u);
    EXPECT_EQ(w.ogon, 1.0);
    EXPECT_EQ(o.watki, 0u) << "every core unless told";
    EXPECT_FALSE(o.mono);
    Opcje m;
    ASSERT_TRUE(parsujOpcje({"--mono", "a.wav", "b.wav"}, m, blad)) << blad;
    EXPECT_TRUE(m.mono);
    EXPECT_TRUE(m.zmiany.empty());

    Opcje z;
    // The parser keeps the changes in the order given, 2.5 s before 0 s; putting them in order of
    // time is left to the rendering.
    ASSERT_TRUE(parsujOpcje({"--od", "2.5:zrodlo=hall", "--od", "0:poglos=40", "a.wav", "b.wav"}, z, blad))
        << blad;
    ASSERT_EQ(z.zmiany.size(), 2u);
    EXPECT_EQ(z.zmiany[0].sekundy, 2.5);
    EXPECT_EQ(z.zmiany[0].symbol, "zrodlo");
    // The source is chosen by a word, kept in slowo, while ordinary parameters have their number
    // in wartosc.
    EXPECT_EQ(z.zmiany[0].slowo, "hall");
    EXPECT_EQ(z.zmiany[1].sekundy, 0.0);
    EXPECT_EQ(z.zmiany[1].symbol, "poglos");
    EXPECT_EQ(z.zmiany[1].wartosc, 40.0f);

    Opcje d;
    // With --demo the single file name is the output, not an input lacking its output.
    ASSERT_TRUE(parsujOpcje({"--demo", "wy.wav"}, d, blad));
    EXPECT_TRUE(d.demo);
    EXPECT_EQ(d.wyjscie, "wy.wav");
    // The defaults for a call that names neither option; the digest table relies on f32 being the
    // default format as well.
    EXPECT_EQ(d.blok, 512u);
    EXPECT_EQ(d.format, FormatProbek::f32);
}

// Each row is refused by the parser alone, so the names a, b and k need not exist on disk. The
// fragment ties the refusal to its reason: being turned down for something else would fail the
// row.
TEST(RendererOpcje, BledyMowiaCoJestNieTak) {
    struct Przypadek {
        std::vector<std::string> argumenty;
        const char* fragment;
    };
    // The number rows cover what a lenient conversion lets through: an empty value, trailing
    // characters as in "3x", "nan", and a decimal comma in "2,5". The -j rows test just outside
    // both ends of the range, 0 and 1025.
    const Przypadek przypadki[] = {
        {{"--ustaw", "glosnik=3", "a", "b"}, "nieznany parametr \"glosnik\""},
        {{"--ustaw", "niskie=abc", "a", "b"}, "nie jest liczbą"},
        {{"--ustaw", "niskie=", "a", "b"}, "nie jest liczbą"},
        {{"--ustaw", "niskie=3x", "a", "b"}, "nie jest liczbą"},
        {{"--ustaw", "niskie=nan", "a", "b"}, "nie jest liczbą"},
        {{"--ustaw", "niskie", "a", "b"}, "SYMBOL=WARTOSC"},
        {{"--blok", "0", "a", "b"}, "--blok"},
        {{"--blok", "-3", "a", "b"}, "--blok"},
        {{"--ogon", "-1", "a", "b"}, "--ogon"},
        {{"--format", "mp3", "a", "b"}, "nieznany format"},
        {{"--styl", "Jazz", "a", "b"}, "nieznany styl"},
        {{"--zrodlo", "kosciol", "a", "b"}, "nieznane źródło"},
        {{"--bzdura", "a", "b"}, "nieznana opcja"},
        {{"a"}, "podaj plik wejściowy i plik wyjściowy"},
        {{"--demo"}, "z --demo"},
        {{"a", "b", "--ustaw"}, "wymaga wartości"},
        {{"a", "b", "c"}, "podaj plik wejściowy i plik wyjściowy"},
        {{"-j", "0", "--do", "k", "a"}, "-j oczekuje liczby plików od 1 do 1024, a dostało \"0\""},
        {{"-j2x", "--do", "k", "a"}, "-j oczekuje liczby plików"},
        {{"-j", "1025", "--do", "k", "a"}, "-j oczekuje"},
        {{"--do", "k"}, "z --do podaj co najmniej jeden plik wejściowy"},
        {{"--do", "k", "--demo"}, "--demo nie łączy się z --do"},
        {{"--do", "", "a"}, "--do wymaga ścieżki katalogu"},
        {{"a", "--do"}, "opcja --do wymaga wartości"},
        {{"--od", "2:glosnik=3", "a", "b"}, "nieznany parametr \"glosnik\""},
        {{"--od", "2:zrodlo=kosciol", "a", "b"}, "nieznane źródło"},
        {{"--od", "2:poglos=x", "a", "b"}, "nie jest liczbą"},
        {{"--od", "poglos=40", "a", "b"}, "--od oczekuje SEKUNDY:SYMBOL=WARTOSC"},
        {{"--od", "-1:poglos=40", "a", "b"}, "--od oczekuje"},
        {{"--od", "2,5:poglos=40", "a", "b"}, "--od oczekuje"},
        {{"--od", "2:poglos", "a", "b"}, "--od oczekuje"},
    };
    for (const Przypadek& p : przypadki) {
        // A fresh object for each row, so nothing parsed from one row can influence the next.
        Opcje o;
        std::string blad;
        EXPECT_FALSE(parsujOpcje(p.argumenty, o, blad)) << p.argumenty[0];
        EXPECT_NE(blad.find(p.fragment), std::string::npos) << blad;
    }
}

TEST_F(Renderer, WynikNieZalezyOdRozmiaruBloku) {
    const Sygnal we = krotkiSygnal(48000.0, 20000);
    Opcje o;
    o.ogon = 0.5;
    // The echo is switched on because an effect with memory across frames is where a dependence on
    // the block size would show up.
    o.ustawienia = {{"echo_wl", 1.0f}, {"ciep_wl", 1.0f}};
    Sygnal wzorzec;
    std::string blad;
    std::vector<std::string> ostrzezenia;
    o.blok = 512;
    ASSERT_TRUE(renderuj(we, o, wzorzec, blad, ostrzezenia));
    // 20000 input frames plus a tail of 0.5 s at 48 kHz, which is 24000 frames.
    ASSERT_EQ(wzorzec.lewy.size(), 20000u + 24000u);
    // One frame at a time, a size that does not divide the 44000 frames (37), one that does
    // (1000), and others both below and above the reference's 512.
    for (uint32_t blok : {1u, 37u, 64u, 1000u, 4096u}) {
        o.blok = blok;
        Sygnal wy;
        ASSERT_TRUE(renderuj(we, o, wy, blad, ostrzezenia));
        ASSERT_EQ(wy.lewy.size(), wzorzec.lewy.size());
        // Compares bits, not values: four bytes per float, with no tolerance and with 0 and -0
        // counted as different.
        EXPECT_EQ(0, std::memcmp(wy.lewy.data(), wzorzec.lewy.data(), wy.lewy.size() * 4)) << blok;
        EXPECT_EQ(0, std::memcmp(wy.prawy.data(), wzorzec.prawy.data(), wy.prawy.size() * 4)) << blok;
    }
}

// --od: each change from the frame nearest its time, whatever the block size, exactly as the plug-in object
// given the change between two of its blocks; before the first change the plain render.
TEST_F(Renderer, ZmianaOdChwiliWSwojejRamce) {
    const Sygnal we = krotkiSygnal(48000.0, 30000);
    Opcje o;
    o.ogon = 0.25;
    o.ustawienia = {{"echo_wl", 1.0f}};
    Zmiana zrodlo; // frame 14400
    // 0.3 * 48000 is 14400, but 0.3 has no exact double, so the frame must be found by rounding
    // and not by truncation.
    zrodlo.sekundy = 0.3;
    zrodlo.symbol = "zrodlo";
    zrodlo.slowo = "hall";
    Zmiana poglos; // frame 24001
    // Neither 24001 nor 14400 is a multiple of 512, 37 or 4096, so at every tested block size both
    // changes fall inside a block and force it to be cut.
    poglos.sekundy = 24001.0 / 48000.0;
    poglos.symbol = "poglos";
    poglos.wartosc = 70.0f;
    // Listed against the order of time on purpose: the renderer must apply the source at frame
    // 14400 first and the reverb at 24001 after it.
    o.zmiany = {poglos, zrodlo};

    // The plug-in object itself, offline, 512-frame blocks cut at the changes.
    const size_t razem = 30000 + 12000;
    // The inputs are copied and then lengthened with zeros, so the tail is the plug-in running on
    // silence for 0.25 s, or 12000 frames.
    std::vector<float> l(we.lewy), r(we.prawy), wyL(razem), wyP(razem);
    l.resize(razem);
    r.resize(razem);
    DISTRHO::PluginExporter wtyczka(48000.0, 512);
    // The starting settings and the offline mode are in place before activate, so the first block
    // already runs with them.
    wtyczka.setParameterValue(uint32_t(indeksParametru("echo_wl")), 1.0f);
    wtyczka.setOfflineProcessing(true);
    wtyczka.activate();
    for (size_t at = 0; at < razem;) {
        // A change is applied just before the block that starts at its frame. The comparison with
        // == is enough because the cut below makes some block start exactly there.
        if (at == 14400) wtyczka.setState("poglos_zrodlo", "hall");
        if (at == 24001) wtyczka.setParameterValue(uint32_t(indeksParametru("poglos")), 70.0f);
        size_t n = std::min<size_t>(512, razem - at);
        // Shortens the block so that it ends at the next change. At frame 14336 the usual 512
        // become 64, which lands on 14400; from there 18 full blocks and one of 385 reach 24001.
        for (const size_t granica : {size_t(14400), size_t(24001)})
            if (at < granica) n = std::min(n, granica - at);
        const float* wejscia[2] = {l.data() + at, r.data() + at};
        float* wyjscia[2] = {wyL.data() + at, wyP.data() + at};
        wtyczka.run(wejscia, wyjscia, uint32_t(n));
        at += n;
    }
    wtyczka.deactivate();

    std::string blad;
    std::vector<std::string> ostrzezenia;
    for (const uint32_t blok : {512u, 37u, 4096u}) {
        o.blok = blok;
        Sygnal wy;
        ASSERT_TRUE(renderuj(we, o, wy, blad, ostrzezenia)) << blad;
        ASSERT_EQ(wy.lewy.size(), razem);
        // The reference is computed once, with blocks of 512, and has to match for every blok.
        EXPECT_EQ(0, std::memcmp(wy.lewy.data(), wyL.data(), razem * 4)) << blok;
        EXPECT_EQ(0, std::memcmp(wy.prawy.data(), wyP.data(), razem * 4)) << blok;
    }
    o.zmiany.clear();
    Sygnal bezZmian;
    ASSERT_TRUE(renderuj(we, o, bezZmian, blad, ostrzezenia)) << blad;
    // Without changes the output agrees with the reference only up to frame 14400. The second
    // check makes sure that the changes are audible at all; otherwise the comparisons above would
    // pass with --od ignored.
    EXPECT_EQ(0, std::memcmp(bezZmian.lewy.data(), wyL.data(), 14400 * 4));
    EXPECT_NE(0, std::memcmp(bezZmian.lewy.data() + 14400, wyL.data() + 14400, (razem - 14400) * 4));
}

TEST_F(Renderer, OgonZeroDajeDlugoscWejscia) {
    const Sygnal we = krotkiSygnal(44100.0, 12345);
    Opcje o;
    o.ogon = 0.0;
    Sygnal wy;
    std::string blad;
    std::vector<std::string> ostrzezenia;
    ASSERT_TRUE(renderuj(we, o, wy, blad, ostrzezenia));
    // No tail and no rounding up to whole blocks: 12345 is not a multiple of the default 512, and
    // the last, partial block must not be padded in the result.
    EXPECT_EQ(wy.lewy.size(), 12345u);
    EXPECT_EQ(wy.czestotliwosc, 44100.0);
}

TEST_F(Renderer, StylIZrodlo) {
    const Sygnal we = krotkiSygnal(48000.0, 8000);
    std::string blad;
    std::vector<std::string> ostrzezenia;
    // Renders the same input with a style and a source and returns the left side. EXPECT_TRUE is
    // used because the ASSERT macros cannot stand in a function that returns a value.
    auto render = [&](const char* styl, const char* zrodlo) {
        Opcje o;
        o.ogon = 0.2;
        o.styl = styl;
        o.zrodlo = zrodlo;
        Sygnal wy;
        EXPECT_TRUE(renderuj(we, o, wy, blad, ostrzezenia)) << blad;
        return wy.lewy;
    };
    // "Ballada" brings the hall; naming it explicitly changes nothing, the church does.
    EXPECT_EQ(render("Ballada", ""), render("Ballada", "hall"));
    // A source named explicitly wins over the one the style brings.
    EXPECT_NE(render("Ballada", ""), render("Ballada", "serafa"));
    // "Domyślne" is the defaults with the church.
    Opcje domyslne;
    // The same tail as in the lambda; a different length alone would make the vectors unequal.
    domyslne.ogon = 0.2;
    Sygnal wy;
    ASSERT_TRUE(renderuj(we, domyslne, wy, blad, ostrzezenia));
    EXPECT_EQ(render("Domyślne", ""), wy.lewy);
}

TEST_F(Renderer, ZapisanyWavOdczytujeSieZPowrotem) {
    Sygnal s = krotkiSygnal(44100.0, 1000);
    s.lewy[3] = 1.5f; // beyond full scale: kept in f32, clipped in integers
    s.prawy[5] = -2.0f;
    struct Przypadek {
        FormatProbek format;
        // The largest allowed difference: none for float, one quantization step for the integer
        // formats, 2^-23 and 2^-15.
        float tolerancja;
    };
    for (const Przypadek& p :
         {Przypadek{FormatProbek::f32, 0.0f}, Przypadek{FormatProbek::s24, 1.0f / 8388608.0f},
          Przypadek{FormatProbek::s16, 1.0f / 32768.0f}}) {
        // The same path is used for every format, so each pass also writes over an existing file.
        const std::string plik = sciezka("wy.wav");
        std::string blad;
        ASSERT_TRUE(zapiszWav(plik, s, p.format, blad)) << blad;
        std::vector<float> l, r;
        double fs = 0;
        ASSERT_TRUE(CzytnikWav::wczytajPlik(plik.c_str(), l, r, fs));
        EXPECT_EQ(fs, 44100.0);
        ASSERT_EQ(l.size(), 1000u);
        for (size_t i = 0; i < 1000; ++i) {
            // The integer formats are compared with the clipped value. 1.5 becomes 1.0, but the
            // highest 16-bit code stands for 32767/32768, one step lower, which the tolerance
            // still admits.
            const float ol = p.tolerancja == 0.0f ? s.lewy[i] : std::clamp(s.lewy[i], -1.0f, 1.0f);
            const float op = p.tolerancja == 0.0f ? s.prawy[i] : std::clamp(s.prawy[i], -1.0f, 1.0f);
            ASSERT_NEAR(l[i], ol, p.tolerancja) << i;
            ASSERT_NEAR(r[i], op, p.tolerancja) << i;
        }
    }
}

TEST_F(Renderer, MonoZasilaObieStrony) {
    // A mono 16-bit file.
    const std::string wejscie = sciezka("mono.wav");
    Sygnal mono = krotkiSygnal(22050.0, 500, true);
    std::string blad;
    {
        // Write stereo with equal sides, then rewrite the header as mono by hand is fiddly: build it
        // directly.
        std::string d = "RIFF";
        // Appends the value lowest byte first, the order that WAV headers use.
        auto u32 = [&d](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                d += char((v >> (8 * i)) & 0xFF);
        };
        auto u16 = [&d](uint16_t v) { d.append({char(v & 0xFF), char(v >> 8)}); };
        // The RIFF size counts everything after its own field: 4 bytes of "WAVE", 24 of the format
        // chunk, 8 of the data chunk's header and 1000 of data, which is 500 frames of 2 bytes.
        u32(36 + 1000);
        d += "WAVEfmt ";
        u32(16);
        // The format fields in order: PCM, one channel, 22050 frames a second, 44100 bytes a
        // second, 2 bytes a frame, 16 bits a sample. The byte rate and frame size must agree with
        // the others.
        u16(1);
        u16(1);
        u32(22050);
        u32(44100);
        u16(2);
        u16(16);
        d += "data";
        u32(1000);
        for (float x : mono.lewy)
            u16(uint16_t(int16_t(std::lround(x * 32767.0f))));
        std::ofstream(wejscie, std::ios::binary) << d;
    }
    Sygnal s;
    ASSERT_TRUE(wczytajWejscie(wejscie, s, blad)) << blad;
    EXPECT_EQ(s.czestotliwosc, 22050.0);
    // Equal element by element: the reader copies the single channel to both sides without
    // changing its level.
    EXPECT_EQ(s.lewy, s.prawy);

    const std::string wyjscie = sciezka("wy.wav");
    ASSERT_EQ(uruchomZ({"--ogon", "0", "--ustaw", "dub_wl=0", wejscie, wyjscie}), 0);
    std::vector<float> l, r;
    double fs = 0;
    ASSERT_TRUE(CzytnikWav::wczytajPlik(wyjscie.c_str(), l, r, fs));
    // The output keeps the input's rate, and with --ogon 0 also its 500 frames.
    EXPECT_EQ(fs, 22050.0);
    EXPECT_EQ(l.size(), 500u);
}

TEST_F(Renderer, BledneWejsciaKonczaSieKodem1IBezPlikuWyjsciowego) {
    const std::string zlyWav = sciezka("zly.wav");
    // Longer than a 44-byte WAV header, so the file is refused for its content and not merely for
    // being too short.
    std::ofstream(zlyWav) << "to nie jest plik dzwiekowy, tylko tekst wystarczajaco dlugi, by miec 44 bajty";
    const std::string katalogTylkoDoOdczytu = sciezka("ro");
    ::mkdir(katalogTylkoDoOdczytu.c_str(), 0555);
    const bool root = ::geteuid() == 0; // root writes anywhere; skip that case then

    struct Przypadek {
        std::vector<std::string> argumenty;
        // Kept apart from the arguments so that the test can check that this path was not created.
        std::string wyjscie;
        const char* fragment;
    };
    const std::string wy = sciezka("wy.wav");
    // Widths the reader turns into silence: refused rather than rendered as silence.
    const std::string osmioBitowy = zapiszPlik(
        "8bit.wav", testy::obrazWav(testy::trescFormatu(1, 1, 44100, 8), std::vector<uint8_t>(64, 9)));
    const std::string float64 = zapiszPlik(
        "f64.wav", testy::obrazWav(testy::trescFormatu(3, 2, 44100, 64), std::vector<uint8_t>(64, 0x3F)));
    std::vector<Przypadek> przypadki = {
        {{sciezka("brak.wav"), wy}, wy, "nie można otworzyć pliku wejściowego"},
        {{zlyWav, wy}, wy, "nie jest obsługiwanym plikiem WAV"},
        {{osmioBitowy, wy},
         wy,
         "ma nieobsługiwany format próbek (PCM 8 bitów); obsługiwane: PCM 16, 24 i 32 bity oraz float 32 "
         "bity"},
        {{float64, wy}, wy, "ma nieobsługiwany format próbek (float 64 bity); obsługiwane: PCM 16, 24"},
        {{katalog, wy}, wy, "jest katalogiem"},
        {{"--ustaw", "xyz=1", "--demo", wy}, wy, "nieznany parametr"},
        {{"--ustaw", "niskie=dużo", "--demo", wy}, wy, "nie jest liczbą"},
        {{"--demo", sciezka("nie/ma/katalogu.wav")},
         sciezka("nie/ma/katalogu.wav"),
         "nie można zapisać pliku"},
    };
    if (!root)
        przypadki.push_back({{"--demo", katalogTylkoDoOdczytu + "/x.wav"},
                             katalogTylkoDoOdczytu + "/x.wav",
                             "nie można zapisać pliku"});
    // Sorted, because a directory is listed in no particular order; the dot entries are part of
    // the result.
    const auto nazwy = [](const std::string& k) {
        std::vector<std::string> n = testy::plikiZaczynajaceSie(k, "");
        std::sort(n.begin(), n.end());
        return n;
    };
    // Taken after all the inputs are written and before the first run, so any name that appears
    // later came from the renderer or from the capture.
    std::vector<std::string> pozostaja = nazwy(katalog);
    // The capture file appears only with the first run, so it is added to the expected names
    // beforehand; the list then has to be sorted again to compare equal.
    if (std::find(pozostaja.begin(), pozostaja.end(), "stderr.txt") == pozostaja.end())
        pozostaja.push_back("stderr.txt"); // the captured messages
    std::sort(pozostaja.begin(), pozostaja.end());
    for (const Przypadek& p : przypadki) {
        std::string bledy;
        EXPECT_EQ(uruchomZ(p.argumenty, &bledy), 1) << p.fragment;
        EXPECT_NE(bledy.find("tembrio: błąd: "), std::string::npos) << bledy;
        EXPECT_NE(bledy.find(p.fragment), std::string::npos) << bledy;
        // Checked after each row, since most rows share the path wy.wav and a file left by one
        // would be blamed on the next.
        EXPECT_FALSE(istniejePlik(p.wyjscie)) << p.wyjscie;
    }
    // Nothing but the captured messages is left behind: no temporary file (".tembrio-" and twelve random
    // characters) nor anything else, in the folder or the read-only one.
    EXPECT_TRUE(testy::plikiZaczynajaceSie(katalog, ".tembrio-").empty());
    EXPECT_EQ(nazwy(katalog), pozostaja);
    // Holds for root as well, since the row that writes here is then left out.
    EXPECT_EQ(nazwy(katalogTylkoDoOdczytu), (std::vector<std::string>{".", ".."}));
}

TEST_F(Renderer, NieudanyPlikPoglosuGraSerafeZOstrzezeniem) {
    const std::string wy = sciezka("wy.wav");
    // Never created. Unlike a bad input, an unusable response is no reason to stop: the run ends
    // with status 0 and a warning.
    const std::string ir = sciezka("nie-ma.wav");
    std::string bledy;
    ASSERT_EQ(uruchomZ({"--ogon", "0", "--ir", ir, "--zrodlo", "plik", "--demo", wy}, &bledy), 0);
    EXPECT_NE(bledy.find("tembrio: ostrzeżenie: plik pogłosu \"" + ir + "\""), std::string::npos) << bledy;
    EXPECT_NE(bledy.find("Serafa"), std::string::npos) << bledy;

    // Same output as the church source.
    const std::string wy2 = sciezka("wy2.wav");
    // Choosing the fallback openly must give the same samples as falling back to it, compared
    // exactly on both sides.
    ASSERT_EQ(uruchomZ({"--ogon", "0", "--zrodlo", "serafa", "--demo", wy2}), 0);
    std::vector<float> l1, r1, l2, r2;
    double fs;
    ASSERT_TRUE(CzytnikWav::wczytajPlik(wy.c_str(), l1, r1, fs));
    ASSERT_TRUE(CzytnikWav::wczytajPlik(wy2.c_str(), l2, r2, fs));
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
}

TEST_F(Renderer, DemoIPomoc) {
    const Sygnal demo = frazaDemo();
    EXPECT_EQ(demo.czestotliwosc, 48000.0);
    // More than three seconds, that is over 144000 frames at 48 kHz.
    EXPECT_GT(demo.lewy.size(), 48000u * 3);
    float szczyt = 0.0f;
    for (float x : demo.lewy)
        szczyt = std::max(szczyt, std::fabs(x));
    // The phrase is scaled to a peak of one half, measured on the left side; EXPECT_FLOAT_EQ
    // allows only the last few bits of rounding.
    EXPECT_FLOAT_EQ(szczyt, 0.5f);
    const std::string pomoc = tekstPomocy();
    // Looks for the usage line, one parameter symbol and one style name, which shows that the help
    // includes the lists of parameters and styles.
    EXPECT_NE(pomoc.find("Użycie: tembrio"), std::string::npos);
    EXPECT_NE(pomoc.find("czas_echa"), std::string::npos);
    EXPECT_NE(pomoc.find("Schola / kościół"), std::string::npos);
    EXPECT_EQ(uruchomZ({"--pomoc"}), 0);
}

TEST_F(Renderer, PlikPoglosuKtoregoNieDaSieUzycMowiDlaczego) {
    // The common ending of the three messages about sample formats; each row supplies only the
    // part that names the format found.
    const char* const formaty = "; obsługiwane: PCM 16, 24 i 32 bity oraz float 32 bity)";
    const struct {
        const char* nazwa;
        std::vector<uint8_t> bajty; // empty: the file is not created
        // The rows with a refused format hold bytes other than zero, so they cannot be reported as
        // silent, while the silent row uses a supported format. A format code that is neither PCM
        // nor float is reported by its number, as with 2 here.
        std::string powod;
    } przypadki[] = {
        {"8bit.wav", testy::obrazWav(testy::trescFormatu(1, 1, 44100, 8), std::vector<uint8_t>(4000, 0xC0)),
         std::string("ma nieobsługiwany format próbek (PCM 8 bitów") + formaty},
        {"f64.wav", testy::obrazWav(testy::trescFormatu(3, 2, 44100, 64), std::vector<uint8_t>(4000, 0x3F)),
         std::string("ma nieobsługiwany format próbek (float 64 bity") + formaty},
        {"adpcm.wav", testy::obrazWav(testy::trescFormatu(2, 1, 44100, 4), std::vector<uint8_t>(64, 0x11)),
         std::string("ma nieobsługiwany format próbek (kod formatu 2, 4 bity") + formaty},
        {"cisza.wav", testy::obrazWav(testy::trescFormatu(1, 2, 44100, 16), std::vector<uint8_t>(4000, 0)),
         "nie nadaje się do użycia (nagranie jest ciche)"},
        {"brak.wav", {}, "nie nadaje się do użycia (nie można otworzyć pliku)"},
    };
    const Sygnal we = krotkiSygnal(48000.0, 256);
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        Opcje o;
        o.ogon = 0.0;
        // The path is passed on even when no file was made, which is the case of the file that
        // cannot be opened.
        o.ir = p.bajty.empty() ? sciezka(p.nazwa) : zapiszPlik(p.nazwa, p.bajty);
        o.zrodlo = "plik";
        Sygnal wy;
        std::string blad;
        std::vector<std::string> ostrzezenia;
        // Rendering succeeds in every row; the trouble with the response is told in ostrzezenia,
        // while blad is for failures.
        ASSERT_TRUE(renderuj(we, o, wy, blad, ostrzezenia)) << blad;
        ASSERT_EQ(ostrzezenia.size(), 1u);
        // The text is compared whole, so the path, the reason and the name of the reverb that
        // plays instead must all be there, once.
        EXPECT_EQ(ostrzezenia[0], "plik pogłosu \"" + o.ir + "\" " + p.powod + "; gra pogłos Serafa");
    }
}

// The file is judged by whether it can be used whenever it was asked for, not by the source at the end: a
// usable file left by a timed change earns no warning, an unusable one chosen only by a timed change earns
// one.
TEST_F(Renderer, PlikPoglosuZmienionyWCzasieOcenianyPoTymCzyDaSieGoUzyc) {
    // A response from the source tree, whose root comes from the TEMBRIO_ZRODLA macro; the test
    // needs that file to be present.
    const std::string dobry = std::string(TEMBRIO_ZRODLA) + "/resources/hall.wav";
    // 64 bytes of the letter A: a file that opens but has no RIFF header, hence the reason
    // expected below.
    const std::string zly = zapiszPlik("zly.wav", std::vector<uint8_t>(64, 0x41));
    // In the last row neither the start nor the change asks for the file, so even the bad one must
    // pass without a word. The other two bad rows ask for it at one of the two moments.
    const struct {
        const std::string* plik;
        const char* zrodlo; // at the start
        const char* potem;  // at 0.5 s
        bool ostrzezenie;
    } przypadki[] = {
        {&dobry, "plik", "serafa", false}, {&dobry, "serafa", "plik", false}, {&dobry, "plik", "hall", false},
        {&zly, "plik", "serafa", true},    {&zly, "serafa", "plik", true},    {&zly, "serafa", "hall", false},
    };
    // One second long, so the change at 0.5 s takes place in the middle of the render and not
    // after its end.
    const Sygnal we = krotkiSygnal(48000.0, 48000);
    for (const auto& p : przypadki) {
        // Compares addresses, which is enough because each row points at one of the two strings
        // above.
        SCOPED_TRACE(std::string(p.plik == &dobry ? "dobry " : "zly ") + p.zrodlo + " -> " + p.potem);
        Opcje o;
        o.ogon = 0.0;
        o.ir = *p.plik;
        o.zrodlo = p.zrodlo;
        Zmiana z;
        z.sekundy = 0.5;
        z.symbol = "zrodlo";
        z.slowo = p.potem;
        o.zmiany.push_back(z);
        Sygnal wy;
        std::string blad;
        std::vector<std::string> ostrzezenia;
        ASSERT_TRUE(renderuj(we, o, wy, blad, ostrzezenia)) << blad;
        if (p.ostrzezenie) {
            ASSERT_EQ(ostrzezenia.size(), 1u);
            EXPECT_EQ(ostrzezenia[0],
                      "plik pogłosu \"" + zly +
                          "\" nie nadaje się do użycia (to nie jest plik WAV); gra pogłos Serafa");
        } else {
            // GoogleTest evaluates the streamed part only when the check fails, and then the list
            // has a first element.
            EXPECT_TRUE(ostrzezenia.empty()) << ostrzezenia[0];
        }
    }
}

TEST_F(Renderer, UcietyPlikWejsciowyRenderujeSieZOstrzezeniem) {
    // Six samples of 2 bytes, so 12 bytes of data and 4 bytes to a frame.
    const auto dane = testy::probki16({100, -100, 200, -200, 300, -300}); // three stereo frames
    const struct {
        // Only whole frames count. 4 * 3 + 2 is 14 bytes, three and a half frames, which rounds
        // down to the three present and gives no warning. The first two rows also check the Polish
        // plural: "22 ramki" but "1000 ramek".
        uint32_t zapowiedzianeBajty; // the data chunk's size field
        const char* ostrzezenie;     // nullptr: none
    } przypadki[] = {
        {4 * 22, "nagłówek zapowiada 22 ramki, w pliku jest 3; renderuję to, co jest"},
        {4 * 1000, "nagłówek zapowiada 1000 ramek, w pliku jest 3; renderuję to, co jest"},
        {4 * 3 + 2, nullptr}, // half a frame more than present is no promise of a frame
        {4 * 3, nullptr},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.zapowiedzianeBajty);
        // Built anew for each row, since the next line patches the size in place.
        auto bajty = testy::obrazWav(testy::trescFormatu(1, 2, 44100, 16), dane);
        // Offset 40 is where the size of "data" lies with a plain 16-byte format: 12 bytes of RIFF
        // header, 24 of the format chunk and 4 of the chunk's name.
        std::memcpy(bajty.data() + 40, &p.zapowiedzianeBajty, 4);
        const std::string we = zapiszPlik("uciety.wav", bajty);
        const std::string wy = sciezka("wy.wav");
        std::string bledy;
        ASSERT_EQ(uruchomZ({"--ogon", "0", we, wy}, &bledy), 0);
        const std::string oczekiwane =
            p.ostrzezenie != nullptr
                ? "tembrio: ostrzeżenie: plik wejściowy \"" + we + "\" jest ucięty: " + p.ostrzezenie + "\n"
                : "";
        EXPECT_EQ(bledy, oczekiwane);
        std::vector<float> l, r;
        double fs = 0;
        ASSERT_TRUE(CzytnikWav::wczytajPlik(wy.c_str(), l, r, fs));
        // The output is as long as what was found, not as long as the header claimed.
        EXPECT_EQ(l.size(), 3u);
    }
}

// Each run is held stopped in the middle of its work for longer than the line's first delay, so the line
// is due whatever the machine's speed: shown on a terminal, and nothing written elsewhere.
TEST_F(Renderer, PostepTylkoNaTerminalu) {
    // The demo's 4 s and a tail of 60 s make 64 s, shown as "1:04" in the fragment expected at the
    // end.
    const std::vector<std::string> argumenty = {"--ogon", "60", "--demo", sciezka("wy.wav")}; // 64 s

    std::string bledy;
    // This run has its stderr in a regular file, where even a single progress update would make
    // the text non-empty.
    ASSERT_EQ(uruchomZ(argumenty, &bledy), 0);
    EXPECT_EQ(bledy, "") << "not a terminal: nothing but messages";
    testy::sprawdzBezLiniiPozaTerminalem(argumenty);

    testy::sprawdzLiniePostepu(argumenty, {" % (", " z 1:04)"});
}

// --mono renders as the LV2 mono variant: the input's sides mixed to one, 0.5f * (L + R), feed both sides of
// the chain, and the output is one channel, 0.5f * (l + r) of the chain's sides, written as a mono WAV that
// reads back sample for sample.
TEST_F(Renderer, MonoToSredniaStronWPlikuJednokanalowym) {
    Sygnal we = krotkiSygnal(48000.0, 4000);
    // The right side takes every seventh sample of the left, wrapping round, at a quarter of the
    // level. The mix then differs from either side, so using one side alone instead of the mean
    // would be noticed.
    for (size_t i = 0; i < we.prawy.size(); ++i)
        we.prawy[i] = 0.25f * we.lewy[(i * 7) % we.lewy.size()]; // sides apart
    Opcje mono;
    mono.mono = true;
    mono.ogon = 0.1;
    mono.zrodlo = "hall";
    Sygnal wy;
    std::string blad;
    std::vector<std::string> ostrzezenia;
    ASSERT_TRUE(renderuj(we, mono, wy, blad, ostrzezenia)) << blad;
    EXPECT_TRUE(wy.mono);

    Sygnal zmiksowane = we;
    // The mix done by hand and put on both sides. A stereo render of it must pass through the same
    // chain as the mono render of the original.
    for (size_t i = 0; i < we.lewy.size(); ++i)
        zmiksowane.lewy[i] = zmiksowane.prawy[i] = 0.5f * (we.lewy[i] + we.prawy[i]);
    // A copy of the mono options with only the switch turned off, so tail and source cannot drift
    // apart.
    Opcje stereo = mono;
    stereo.mono = false;
    Sygnal strony;
    ASSERT_TRUE(renderuj(zmiksowane, stereo, strony, blad, ostrzezenia)) << blad;
    ASSERT_EQ(wy.lewy.size(), strony.lewy.size());
    for (size_t i = 0; i < wy.lewy.size(); ++i) {
        const float srednia = 0.5f * (strony.lewy[i] + strony.prawy[i]);
        // Compared bit for bit. In memory a mono result still has both sides filled, and each must
        // hold the mean.
        ASSERT_EQ(std::memcmp(&wy.lewy[i], &srednia, 4), 0) << i;
        ASSERT_EQ(std::memcmp(&wy.prawy[i], &srednia, 4), 0) << i;
    }

    const std::string plik = sciezka("mono-wy.wav");
    // Written as f32, which stores the samples without rounding, so the read-back below can be
    // compared exactly.
    ASSERT_TRUE(zapiszWav(plik, wy, FormatProbek::f32, blad)) << blad;
    CzytnikWav::OpisDanych opis;
    std::vector<float> l, r;
    double fs = 0;
    ASSERT_TRUE(CzytnikWav::wczytajPlik(plik.c_str(), l, r, fs, nullptr, &opis));
    // The channel count is taken from the file's description, because the reader fills both l and
    // r even for one channel and the vectors alone would not show it.
    EXPECT_EQ(opis.kanaly, 1u);
    EXPECT_EQ(l, wy.lewy);
    EXPECT_EQ(r, wy.lewy);
}
