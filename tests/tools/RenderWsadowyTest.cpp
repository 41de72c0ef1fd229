// Many files in one call (--do): each output equals the render of its input alone, a failing file is named
// and does not stop the others, the output names are checked before any work, and one progress line covers
// the whole batch.
#include "tools/Renderer.hpp"

#include "tests/reverb/PomocnikWav.hpp"
#include "tests/tools/PomocnikRenderera.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <poll.h>

using namespace render;

namespace {

// `sekundy` of a voiced tone with syllables, as 16-bit PCM.
std::vector<uint8_t> glos(uint32_t fs, uint16_t kanaly, double sekundy, double ton) {
    // Samples are interleaved frame by frame: the inner loop pushes one value per channel before t
    // moves on.
    std::vector<int16_t> probki;
    const size_t n = size_t(sekundy * fs);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / fs;
        // The envelope rises from 0 to 1 and back three times a second, so x stays within ±0.3.
        // Channel k is scaled by (k + 1) * 20000, which peaks at 6000 for the first channel and
        // 12000 for the second, both inside int16_t; a sixth channel would reach 36000 and no
        // longer fit.
        const double x = 0.3 * std::sin(2.0 * M_PI * ton * t) * (0.5 - 0.5 * std::cos(2.0 * M_PI * 3.0 * t));
        for (uint16_t k = 0; k < kanaly; ++k)
            probki.push_back(int16_t(std::lround(x * (k + 1) * 20000.0)));
    }
    return testy::obrazWav(testy::trescFormatu(1, kanaly, fs, 16), testy::probki16(probki));
}

// Inputs live in "we" and results in "wy", so an output can carry the same name as its input.
// GoogleTest builds a new fixture object for each test, so no test sees another's files.
class RenderWsadowy : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests may take the
        // directory and both subfolders for granted.
        ASSERT_TRUE(katalog.gotowy());
        ASSERT_EQ(::mkdir(katalog.sciezka("we").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(katalog.sciezka("wy").c_str(), 0755), 0);
    }
    int uruchomZ(const std::vector<std::string>& argumenty, std::string* bledy = nullptr) {
        // The captured messages go to the top of the temporary directory, outside "wy", so that a
        // listing of the output folder shows only what the renderer left there.
        return testy::uruchomZBledami(katalog.sciezka("bledy.txt"), argumenty, bledy);
    }
    std::string wejscie(const std::string& nazwa, const std::vector<uint8_t>& bajty) {
        // Returns the full path, ready to be used as an argument; the "we" folder has to exist
        // already, which SetUp sees to.
        return katalog.zapisz("we/" + nazwa, bajty);
    }
    std::string wynik(const std::string& nazwa) const { return katalog.sciezka("wy/" + nazwa); }

    testy::KatalogTymczasowy katalog;
};

} // namespace

TEST_F(RenderWsadowy, KazdyWynikJakRenderTegoPlikuOsobno) {
    // The four inputs differ in rate, channel count, length and pitch, so anything carried over
    // from one file to the next, or swapped between two, changes some output.
    const std::vector<std::string> wejscia = {
        wejscie("a.wav", glos(44100, 2, 1.5, 220.0)), wejscie("b.wav", glos(48000, 1, 0.7, 330.0)),
        wejscie("c.wav", glos(96000, 2, 0.5, 150.0)), wejscie("d.wav", glos(22050, 1, 1.1, 180.0))};
    const std::vector<std::string> opcje = {"--styl",   "Rock", "--ogon", "0.4",
                                            "--format", "s24",  "--blok", "300"};
    // With -j3 four files cannot all be in work at once, so one has to wait for a free place; -j1
    // takes them one after another. Both must give the same bytes.
    for (const char* watki : {"-j3", "-j1"}) {
        SCOPED_TRACE(watki);
        std::vector<std::string> argumenty = opcje;
        argumenty.insert(argumenty.end(), {watki, "--do", katalog.sciezka("wy")});
        argumenty.insert(argumenty.end(), wejscia.begin(), wejscia.end());
        std::string bledy;
        ASSERT_EQ(uruchomZ(argumenty, &bledy), 0) << bledy;
        EXPECT_EQ(bledy, "");
        for (const std::string& we : wejscia) {
            // The batch names an output after the last component of the input's path, so
            // ".../we/a.wav" is looked for as "wy/a.wav".
            const std::string nazwa = we.substr(we.rfind('/') + 1);
            std::vector<std::string> pojedynczy = opcje;
            // The reference render uses the same options but writes outside "wy" under another
            // name, so it cannot touch the batch result it is compared with. It is overwritten for
            // every input.
            pojedynczy.insert(pojedynczy.end(), {we, katalog.sciezka("sam.wav")});
            ASSERT_EQ(uruchomZ(pojedynczy), 0);
            const std::string oczekiwane = testy::tresc(katalog.sciezka("sam.wav"));
            // A floor on the size, so that two empty or header-only contents do not pass as a
            // match.
            EXPECT_GT(oczekiwane.size(), 1000u);
            // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, which would print both
            // binary files on a mismatch.
            EXPECT_TRUE(testy::tresc(wynik(nazwa)) == oczekiwane) << nazwa;
            // Removed so that the -j1 round has to create the file itself and cannot pass on what
            // -j3 left behind.
            std::remove(wynik(nazwa).c_str());
        }
    }
}

// Bad inputs stand between good ones and each fails in its own way: content that is not WAV, a
// path that does not exist, and a sound input whose output cannot be put in place. dobry2 comes
// after two failures, so its output shows that the batch went on.
TEST_F(RenderWsadowy, BlednyPlikNieZatrzymujePozostalych) {
    const std::string dobry1 = wejscie("dobry1.wav", glos(48000, 1, 0.5, 200.0));
    const std::string tekst = wejscie("tekst.wav", std::vector<uint8_t>(100, 'x'));
    const std::string brak = katalog.sciezka("we/brak.wav");
    const std::string dobry2 = wejscie("dobry2.wav", glos(48000, 2, 0.5, 250.0));
    const std::string zajety = wejscie("zajety.wav", glos(48000, 2, 0.3, 250.0));
    // The link's target does not exist in "wy". The expected message quotes the target as it is
    // stored in the link, and the renderer must refuse the name instead of replacing the link or
    // writing through it.
    ASSERT_EQ(::symlink("gdzies.wav", wynik("zajety.wav").c_str()), 0); // the output name holds a link
    std::string bledy;
    // The exit status is 1 as soon as one file fails, even though two of the five are rendered.
    // The value 150 lies outside 0…100 on purpose, to bring out a warning that concerns the whole
    // batch.
    EXPECT_EQ(uruchomZ({"--ogon", "0", "--ustaw", "niskie=150", "--do", katalog.sciezka("wy"), dobry1, tekst,
                        brak, dobry2, zajety},
                       &bledy),
              1);
    // In the order of the inputs; a warning that applies to every file once.
    const std::string oczekiwane =
        "tembrio: ostrzeżenie: wartość 150 parametru niskie leży poza zakresem 0…100 i zostanie przycięta\n"
        "tembrio: błąd: " +
        tekst + ": \"" + tekst +
        "\" nie jest obsługiwanym plikiem WAV (potrzebny RIFF/WAVE z próbkami PCM 16, 24 lub 32 bity albo "
        "float 32 "
        "bity i co najmniej jedną pełną ramką)\n"
        "tembrio: błąd: " +
        brak + ": nie można otworzyć pliku wejściowego \"" + brak +
        "\": nie ma takiego pliku ani katalogu\n"
        "tembrio: błąd: " +
        zajety + ": nie można zapisać pliku \"" + wynik("zajety.wav") +
        "\": to dowiązanie symboliczne do \"gdzies.wav\"; nie zastępuję dowiązań, podaj ścieżkę pliku, na "
        "który "
        "wskazuje\n"
        "tembrio: błąd: nie udało się wyrenderować 3 z 5 plików: \"" +
        tekst + "\", \"" + brak + "\", \"" + zajety + "\"\n";
    // The whole of stderr is compared, so a warning repeated per file, errors listed in order of
    // completion or a stray progress line would all fail here. The closing line counts tekst, brak
    // and zajety: 3 of 5.
    EXPECT_EQ(bledy, oczekiwane);
    std::vector<float> l, p;
    double fs;
    EXPECT_TRUE(CzytnikWav::wczytajPlik(wynik("dobry1.wav").c_str(), l, p, fs));
    EXPECT_TRUE(CzytnikWav::wczytajPlik(wynik("dobry2.wav").c_str(), l, p, fs));
    EXPECT_FALSE(testy::istnieje(wynik("tekst.wav")));
    EXPECT_FALSE(testy::istnieje(wynik("brak.wav")));
    // Temporary files carry the prefix ".tembrio-"; the failed files must not leave one behind any
    // more than the good ones.
    EXPECT_TRUE(testy::plikiZaczynajaceSie(katalog.sciezka("wy"), ".tembrio-").empty());
}

TEST_F(RenderWsadowy, NazwyWynikowSprawdzaneZanimCokolwiekPowstanie) {
    const std::string a = wejscie("a.wav", glos(48000, 1, 0.2, 200.0));
    ASSERT_EQ(::mkdir(katalog.sciezka("inny").c_str(), 0755), 0);
    // Same file name as a, different folder and different tone: two distinct inputs that would
    // both become "wy/a.wav".
    const std::string innyA = katalog.zapisz("inny/a.wav", glos(48000, 1, 0.2, 300.0));
    const std::string wy = katalog.sciezka("wy");
    const std::string we = katalog.sciezka("we");
    // A second path to the input folder. Comparing path texts would not notice that
    // "link-do-we/a.wav" is the input itself, so this row needs the files' identity to be checked.
    const std::string linkDoWe = katalog.sciezka("link-do-we");
    ASSERT_EQ(::symlink(we.c_str(), linkDoWe.c_str()), 0);
    // A row gives either the complete end of the message or only a fragment of it; the check below
    // tells them apart by the closing quotation mark.
    const struct {
        std::vector<std::string> argumenty;
        std::string komunikat;
    } przypadki[] = {
        {{"--do", wy, a, innyA},
         "pliki \"" + a + "\" i \"" + innyA + "\" dałyby ten sam plik wyjściowy \"" + wy + "/a.wav\""},
        {{"--do", wy, a, a}, "dałyby ten sam plik wyjściowy"},
        {{"--do", we, a},
         "plik wyjściowy \"" + we + "/a.wav\" zastąpiłby plik wejściowy \"" + a +
             "\"; wybierz inny katalog wyjściowy"},
        {{"--do", linkDoWe, a}, "zastąpiłby plik wejściowy"},
        {{"--do", katalog.sciezka("nie-ma"), a},
         "katalog wyjściowy \"" + katalog.sciezka("nie-ma") + "\" nie istnieje"},
        {{"--do", a, a}, "katalog wyjściowy \"" + a + "\" nie jest katalogiem"},
        {{"--do", wy, a, "-"}, "\"-\" nie jest nazwą pliku wejściowego"},
        {{"--do", wy, a, we + "/"}, "\"" + we + "/\" nie jest nazwą pliku wejściowego"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.komunikat);
        std::string bledy;
        EXPECT_EQ(uruchomZ(p.argumenty, &bledy), 1);
        // rfind with position 0 can match only at the very start, so nothing may be printed before
        // the error.
        EXPECT_EQ(bledy.rfind("tembrio: błąd: ", 0), 0u) << bledy;
        // A text that ends in a quotation mark must also end the line, hence the added newline;
        // others, such as "dałyby ten sam plik wyjściowy", may be followed by more words.
        EXPECT_NE(bledy.find(p.komunikat + (p.komunikat.back() == '"' ? "\n" : "")), std::string::npos)
            << bledy;
        // Exactly one newline means one message: the run stops at the first objection and adds no
        // summary of failed files.
        EXPECT_EQ(std::count(bledy.begin(), bledy.end(), '\n'), 1) << bledy;
        // The empty prefix matches every entry, the two dot entries included, so a count of 2 is
        // an empty folder. It is checked after each row, so even the valid first input of a pair
        // must not have been rendered.
        EXPECT_TRUE(testy::plikiZaczynajaceSie(wy, "").size() == 2) << "only . and .. in the output folder";
    }
    EXPECT_EQ(testy::tresc(a), testy::tresc(katalog.sciezka("we/a.wav")));
    std::vector<float> l, p;
    double fs;
    // Two rows aim the output at this very path, directly and through the link, so the input is
    // read once more after all rows have run.
    EXPECT_TRUE(CzytnikWav::wczytajPlik(a.c_str(), l, p, fs)) << "the input is untouched";
}

// With --ogon 0 nothing is added to the inputs, so the total is 20 s + 20 s, the "0:40" looked for
// below. Both files fit into -j 2 and still have to share one line, whose last fragment counts
// files out of 2.
TEST_F(RenderWsadowy, JednaLiniaPostepuNaTerminalu) {
    // Two files of 20 s each, the run held stopped in the middle of its work for longer than the line's first
    // delay.
    const std::vector<std::string> argumenty = {"-j",
                                                "2",
                                                "--ogon",
                                                "0",
                                                "--do",
                                                katalog.sciezka("wy"),
                                                wejscie("a.wav", glos(48000, 1, 20.0, 200.0)),
                                                wejscie("b.wav", glos(48000, 1, 20.0, 300.0))};
    // One line for both files, counting the files done.
    testy::sprawdzLiniePostepu(argumenty, {" z 0:40), pliki: ", " z 2"});
}
