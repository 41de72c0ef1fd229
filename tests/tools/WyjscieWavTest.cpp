// The renderer's output: only a regular file is ever replaced, and only once everything is written, through a
// temporary file nobody can guess or plant; the replaced file keeps its mode and owner; "-" streams the same
// bytes to standard output and is refused on a terminal; the editor picture goes the same way.
#include "tools/WyjscieWav.hpp"

#include "tests/reverb/PomocnikWav.hpp"
#include "tests/tools/PomocnikRenderera.hpp"
#include "tools/Renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <thread>

using namespace render;

namespace {

// googletest builds a new fixture for each test, so each one works in a directory object of its
// own. Both helpers look only there, which keeps leftovers of one test out of the checks of
// another.
class BezpieczneWyjscie : public ::testing::Test {
  protected:
    // A fatal failure here makes googletest skip the test body, so no test runs without its
    // directory.
    void SetUp() override { ASSERT_TRUE(katalog.gotowy()); }

    // Returns the program's exit status. The error text goes through bledy.txt in the test's
    // directory, so a test must not use that name for its own files; bledy may be left null when
    // only the status matters.
    int uruchomZ(const std::vector<std::string>& argumenty, std::string* bledy = nullptr) {
        return testy::uruchomZBledami(katalog.sciezka("bledy.txt"), argumenty, bledy);
    }
    // Temporary files of the writer are recognised by this prefix. NieudanyZapisZostawiaStaryPlik
    // sees exactly one of them during a write, which shows that the prefix matches and that an
    // empty list elsewhere means something.
    std::vector<std::string> pozostalosci() const {
        return testy::plikiZaczynajaceSie(katalog.sciezka(""), ".tembrio-");
    }

    testy::KatalogTymczasowy katalog;
};

// A short render whose output the tests compare.
const std::vector<std::string> opcjeDemo = {"--ogon", "0", "--ustaw", "poglos_wl=0", "--demo"};

// Takes the list by value, so the shared opcjeDemo stays unchanged and the destination becomes the
// last argument.
std::vector<std::string> z(std::vector<std::string> a, const std::string& b) {
    a.push_back(b);
    return a;
}

} // namespace

// Every destination here must be refused with status 1 and a one-line message, and must afterwards
// be the same object with the same mode.
TEST_F(BezpieczneWyjscie, NieZastepujeTegoCoNieJestZwyklymPlikiem) {
    const std::string cel = katalog.zapisz("cel.wav", {'c', 'e', 'l'});
    const std::string link = katalog.sciezka("link.wav");
    ASSERT_EQ(::symlink(cel.c_str(), link.c_str()), 0);
    // The target of this link does not exist. A check that followed links would take the
    // destination for a missing file and go on to create it.
    const std::string wiszacy = katalog.sciezka("wiszacy.wav");
    ASSERT_EQ(::symlink("nie-ma.wav", wiszacy.c_str()), 0);
    const std::string fifo = katalog.sciezka("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string gniazdo = katalog.sciezka("gniazdo.wav");
    const int g = testy::gniazdo(gniazdo);
    ASSERT_GE(g, 0);
    const std::string podkatalog = katalog.sciezka("podkatalog");
    ASSERT_EQ(::mkdir(podkatalog.c_str(), 0755), 0);
    const std::string png = "--okno";

    // The field cel is the path inspected before and after the run. It can differ from the
    // argument: the directory is also passed with a trailing slash but inspected without it.
    const struct {
        std::vector<std::string> argumenty;
        std::string cel;
        std::string komunikat;
    } przypadki[] = {
        {z(opcjeDemo, link), link,
         "nie można zapisać pliku \"" + link + "\": to dowiązanie symboliczne do \"" + cel +
             "\"; nie zastępuję dowiązań, podaj ścieżkę pliku, na który wskazuje"},
        {z(opcjeDemo, wiszacy), wiszacy, "to dowiązanie symboliczne do \"nie-ma.wav\""},
        {z(opcjeDemo, fifo), fifo,
         "nie można zapisać pliku \"" + fifo + "\": to potok FIFO, a nie zwykły plik; nie zastępuję go"},
        {z(opcjeDemo, gniazdo), gniazdo, "to gniazdo, a nie zwykły plik; nie zastępuję go"},
        {z(opcjeDemo, podkatalog), podkatalog, "nie można zapisać pliku \"" + podkatalog + "\": to jest katalog"},
        {z(opcjeDemo, podkatalog + "/"), podkatalog, "to jest katalog"},
        {{"--okno", link}, link, "to dowiązanie symboliczne do \"" + cel + "\""},
        {{"--okno", fifo}, fifo, "to potok FIFO, a nie zwykły plik"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.argumenty.back());
        struct stat przed, po;
        // lstat describes the link itself, not its target. A link replaced by a new file would
        // show up as another mode and inode.
        ASSERT_EQ(::lstat(p.cel.c_str(), &przed), 0);
        std::string bledy;
        EXPECT_EQ(uruchomZ(p.argumenty, &bledy), 1);
        EXPECT_EQ(bledy.rfind("tembrio: błąd: nie można zapisać pliku \"", 0), 0u) << bledy;
        EXPECT_NE(bledy.find(p.komunikat), std::string::npos) << bledy;
        EXPECT_EQ(std::count(bledy.begin(), bledy.end(), '\n'), 1) << bledy;
        ASSERT_EQ(::lstat(p.cel.c_str(), &po), 0);
        EXPECT_EQ(po.st_mode, przed.st_mode) << "still what it was";
        EXPECT_EQ(po.st_ino, przed.st_ino);
        EXPECT_TRUE(pozostalosci().empty());
    }
    EXPECT_EQ(testy::tresc(cel), "cel") << "the link's target is untouched";
    ::close(g);
}

TEST_F(BezpieczneWyjscie, ZastapionyPlikZachowujePrawaIWlasciciela) {
    // Giving a file to another user needs root, so the ownership checks run only then; the mode
    // checks run for everyone.
    const bool root = ::geteuid() == 0;
    const std::string wzor = katalog.sciezka("wzor.wav");
    ASSERT_EQ(uruchomZ(z(opcjeDemo, wzor)), 0);
    const std::string oczekiwane = testy::tresc(wzor);
    // The modes differ from what a common umask gives a new file, so keeping them takes a
    // deliberate step. 0444 has no write bit at all, and the replacement must still succeed.
    for (const mode_t tryb : {mode_t(0640), mode_t(0604), mode_t(0444), mode_t(0751)}) {
        SCOPED_TRACE(tryb);
        const std::string wy = katalog.zapisz("wy.wav", {'s', 't', 'a', 'r', 'y'});
        ASSERT_EQ(::chmod(wy.c_str(), tryb), 0);
        if (root) {
            ASSERT_EQ(::chown(wy.c_str(), 4321, 4322), 0); // a user and group of no one here
        }
        std::string bledy;
        ASSERT_EQ(uruchomZ(z(opcjeDemo, wy), &bledy), 0) << bledy;
        struct stat st;
        ASSERT_EQ(::lstat(wy.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, tryb);
        if (root) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 4322u);
        }
        EXPECT_EQ(testy::tresc(wy), oczekiwane);
    }
    // A new file gets the mode the user's umask gives, as any program's new file does.
    const mode_t maska = ::umask(027);
    const std::string nowy = katalog.sciezka("nowy.wav");
    // EXPECT and not ASSERT: a fatal failure would return before the process-wide umask is put
    // back and would affect later tests.
    EXPECT_EQ(uruchomZ(z(opcjeDemo, nowy)), 0);
    ::umask(maska);
    struct stat st;
    ASSERT_EQ(::lstat(nowy.c_str(), &st), 0);
    // A new file asks for 0666, and the umask 027 removes group write and everything for others:
    // 0666 & ~027 = 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(pozostalosci().empty());
}

// The temporary file is new and unpredictable: links planted under the old guessable names lead nowhere.
TEST_F(BezpieczneWyjscie, PodlozoneDowiazaniaNicNieZmieniaja) {
    const std::string ofiara = katalog.zapisz("ofiara.txt", {'n', 'i', 'e', 'r', 'u', 's', 'z'});
    const std::string wy = katalog.sciezka("wy.wav");
    for (const std::string& nazwa : {wy + ".tmp-" + std::to_string(::getpid()), wy + ".tmp", wy + "~"})
        ASSERT_EQ(::symlink(ofiara.c_str(), nazwa.c_str()), 0);
    std::string bledy;
    ASSERT_EQ(uruchomZ(z(opcjeDemo, wy), &bledy), 0) << bledy;
    // All three planted links point at this file, so a write through any of them would have
    // changed its text.
    EXPECT_EQ(testy::tresc(ofiara), "nierusz");
    std::vector<float> l, p;
    double fs;
    EXPECT_TRUE(CzytnikWav::wczytajPlik(wy.c_str(), l, p, fs));
    EXPECT_TRUE(pozostalosci().empty());
}

// A render that cannot be written whole leaves the old file as it was and nothing else behind.
TEST_F(BezpieczneWyjscie, NieudanyZapisZostawiaStaryPlik) {
    const std::string wy = katalog.zapisz("wy.wav", {'s', 't', 'a', 'r', 'y'});
    {
        // Dropped half-way (a failed render), and finished with frames missing.
        WyjscieWav w;
        std::string blad;
        // The frame count is announced at opening: 1000 here, of which only 600 are written.
        ASSERT_TRUE(w.otworz(wy, FormatProbek::s16, 48000.0, 1000, blad)) << blad;
        const std::vector<float> cisza(600, 0.0f);
        ASSERT_TRUE(w.zapisz(cisza.data(), cisza.data(), 600, blad));
        EXPECT_EQ(pozostalosci().size(), 1u) << "written beside the destination";
        // Finishing fails because 600 of 1000 frames are there, and the old file must not be
        // replaced by the short one.
        EXPECT_FALSE(w.zakoncz(blad));
        EXPECT_NE(blad.find("zapisano mniej ramek"), std::string::npos) << blad;
        // Another 600 frames would make 1200, more than the 1000 announced.
        EXPECT_FALSE(w.zapisz(cisza.data(), cisza.data(), 600, blad)) << "more than announced";
        w.porzuc();
        EXPECT_EQ(testy::tresc(wy), "stary");
        EXPECT_TRUE(pozostalosci().empty());
    }
    // The disk refusing more bytes part-way (a file size limit in a child process).
    std::fflush(nullptr);
    // The limit is set in a child because it holds for the whole process, and a lowered hard limit
    // cannot be raised again without privileges. The child leaves through _exit, so it never runs
    // the parent's test teardown or destructors.
    const pid_t dziecko = ::fork();
    if (dziecko == 0) {
        // By default this signal kills the process at the limit. Ignored, it lets the write fail
        // with EFBIG, which the program can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int b = ::open(katalog.sciezka("bledy.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(b, 2);
        ::_exit(testy::uruchomProgram(z(opcjeDemo, wy)));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(dziecko, &status, 0), dziecko);
    // Tells a normal exit with an error status from death by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string bledy = testy::tresc(katalog.sciezka("bledy.txt"));
    EXPECT_EQ(bledy, "tembrio: błąd: nie można zapisać pliku \"" + wy + "\": plik byłby za duży\n");
    EXPECT_EQ(testy::tresc(wy), "stary");
    EXPECT_TRUE(pozostalosci().empty());
}

// "-": the bytes a file gets, to standard output whether it is a file or a pipe.
TEST_F(BezpieczneWyjscie, MinusToStandardoweWyjscie) {
    for (const std::vector<std::string>& opcje :
         {z(opcjeDemo, ""), std::vector<std::string>{"--ogon", "0.3", "--format", "s24", "--demo", ""},
          std::vector<std::string>{"--okno", "", "--styl", "Rock"}}) {
        // Each option list has a slot for the destination, index 1 after "--okno" and the last
        // place otherwise. One copy gets a file path there and the other "-", so the two runs
        // differ in nothing else.
        std::vector<std::string> doPliku = opcje, naWyjscie = opcje;
        const bool okno = opcje[0] == "--okno";
        const std::string plik = katalog.sciezka(okno ? "wzor.png" : "wzor.wav");
        (okno ? doPliku[1] : doPliku.back()) = plik;
        (okno ? naWyjscie[1] : naWyjscie.back()) = "-";
        SCOPED_TRACE(opcje[0] + " " + opcje[1]);
        ASSERT_EQ(uruchomZ(doPliku), 0);
        const std::string oczekiwane = testy::tresc(plik);
        // Guards the comparisons below: two empty outputs would also be equal.
        ASSERT_GT(oczekiwane.size(), 1000u);

        // A regular file that can seek.
        const std::string przekierowanie = katalog.sciezka("stdout.bin");
        const int f = ::open(przekierowanie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(testy::uruchomZDeskryptorem(1, f, naWyjscie), 0);
        ::close(f);
        EXPECT_TRUE(testy::tresc(przekierowanie) == oczekiwane);

        // A pipe that cannot.
        int rura[2];
        ASSERT_EQ(::pipe(rura), 0);
        std::string odebrane;
        // The pipe must be drained while the program writes. It holds a limited amount, so reading
        // only after the run could leave the writer blocked forever.
        std::thread czytelnik([&] {
            char bufor[65536];
            ssize_t n;
            while ((n = ::read(rura[0], bufor, sizeof bufor)) > 0)
                odebrane.append(bufor, size_t(n));
        });
        const int kod = testy::uruchomZDeskryptorem(1, rura[1], naWyjscie);
        ::close(rura[1]);
        // The reader ends when read returns 0, which needs every write end closed; joining before
        // the close above would hang. Only after the join may this thread look at odebrane.
        czytelnik.join();
        ::close(rura[0]);
        EXPECT_EQ(kod, 0);
        EXPECT_TRUE(odebrane == oczekiwane) << odebrane.size() << " bytes against " << oczekiwane.size();
    }
    EXPECT_FALSE(testy::istnieje(katalog.sciezka("-")));
    EXPECT_TRUE(pozostalosci().empty());
}

TEST_F(BezpieczneWyjscie, MinusNaTerminalOdmowiony) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    const int glowny = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (glowny < 0 || ::grantpt(glowny) != 0 || ::unlockpt(glowny) != 0) GTEST_SKIP() << "no pseudo-terminal";
    const int terminal = ::open(::ptsname(glowny), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    const std::string plikBledow = katalog.sciezka("bledy.txt");
    const int b = ::open(plikBledow.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::fflush(stderr);
    // Keeps the real stderr while descriptor 2 points at the file. No assertion stands between the
    // two dup2 calls, so no early return can leave it redirected.
    const int zapas = ::dup(2);
    ::dup2(b, 2);
    const int kod = testy::uruchomZDeskryptorem(1, terminal, z(opcjeDemo, "-"));
    ::dup2(zapas, 2);
    ::close(zapas);
    ::close(b);
    EXPECT_EQ(kod, 1);
    EXPECT_EQ(testy::tresc(plikBledow),
              "tembrio: błąd: nie wypisuję pliku na terminal; przekieruj standardowe wyjście do pliku lub do "
              "programu\n");
    // Nothing reached the terminal.
    ::fcntl(glowny, F_SETFL, O_NONBLOCK);
    char bajt;
    // With O_NONBLOCK an empty terminal gives -1 at once, where a blocking read would wait
    // forever; a result of 1 would mean that some output got through.
    EXPECT_LT(::read(glowny, &bajt, 1), 1);
    ::close(terminal);
    ::close(glowny);
}
