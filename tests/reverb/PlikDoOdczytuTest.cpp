/*
 * Exercises PlikDoOdczytu on real file system objects. The first test opens a table of paths, from
 * regular files and links to FIFOs, a socket, devices and a folder, and compares the outcome,
 * error kind, system code and size with what each row expects. The second reads one file to its
 * end in pieces and then reuses the same object for further opens. Both count the process's open
 * descriptors before and after, so a handle left behind shows up as a difference.
 */
#include "reverb/PlikDoOdczytu.hpp"
#include "tests/reverb/PomocnikWav.hpp"
#include "wspolne/PlikiNieregularne.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace testy;

namespace {

// The iterator's own descriptor is in the listing too, but equally in each count, so only
// differences between two counts mean anything.
size_t otwarteDeskryptory() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& wpis : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

} // namespace

class PlikDoOdczytuTest : public ::testing::Test {
  protected:
    KatalogTymczasowy katalog;
    // A fatal failure here makes gtest skip the test body, so no test runs without its folder.
    void SetUp() override { ASSERT_TRUE(katalog.gotowy()); }
};

// Only a regular file opens; everything else is refused at once and says what it is. A FIFO without a
// writer once made the open wait for ever; one with a writer that keeps it open made the read wait.
TEST_F(PlikDoOdczytuTest, TylkoZwyklyPlikSieOtwiera) {
    const std::string zwykly = katalog.zapisz("ir.wav", std::vector<uint8_t>(1000, 7));
    const std::string pusty = katalog.zapisz("pusty.wav", {});
    const std::string fifo = katalog.sciezka("fifo.wav"), fifoPisane = katalog.sciezka("fifo-pisane.wav");
    ASSERT_TRUE(utworzFifo(fifo));
    ASSERT_TRUE(utworzFifo(fifoPisane));
    // O_RDWR lets a non-blocking open succeed on Linux with no reader present; O_WRONLY would fail
    // with ENXIO. The 4096 bytes written next stay in the pipe, so this FIFO has data waiting as
    // well as a writer.
    const int pisarz = ::open(fifoPisane.c_str(), O_RDWR | O_NONBLOCK); // a writer that never closes
    ASSERT_GE(pisarz, 0);
    ASSERT_EQ(::write(pisarz, std::vector<char>(4096, 0).data(), 4096), 4096);
    GniazdoUnix gniazdo(katalog.sciezka("gniazdo.wav"));
    ASSERT_TRUE(gniazdo.gotowe());
    std::filesystem::create_directory(katalog.sciezka("katalog.wav"));
    std::filesystem::create_symlink(zwykly, katalog.sciezka("dowiazanie.wav"));
    std::filesystem::create_symlink(fifo, katalog.sciezka("dowiazanie-fifo.wav"));
    const std::string zamkniety = katalog.zapisz("zamkniety.wav", {1, 2, 3});
    ::chmod(zamkniety.c_str(), 0);

    struct Przypadek {
        std::string sciezka;
        BladOtwarcia blad;
        int kod; // the system's error, or 0
        uint64_t rozmiar;
    };
    // Links are judged by their target: the one to ir.wav opens with its 1000 bytes, the one to
    // the FIFO is refused. The socket is the only nieZwykly row with a system code, because open()
    // itself fails on it with ENXIO.
    std::vector<Przypadek> przypadki = {
        {zwykly, BladOtwarcia::brak, 0, 1000},
        {pusty, BladOtwarcia::brak, 0, 0},
        {katalog.sciezka("dowiazanie.wav"), BladOtwarcia::brak, 0, 1000},
        {katalog.sciezka("brak.wav"), BladOtwarcia::system, ENOENT, 0},
        {"", BladOtwarcia::sciezka, 0, 0},
        {katalog.sciezka("katalog.wav"), BladOtwarcia::katalog, 0, 0},
        {fifo, BladOtwarcia::nieZwykly, 0, 0},
        {fifoPisane, BladOtwarcia::nieZwykly, 0, 0},
        {katalog.sciezka("dowiazanie-fifo.wav"), BladOtwarcia::nieZwykly, 0, 0},
        {katalog.sciezka("gniazdo.wav"), BladOtwarcia::nieZwykly, ENXIO, 0},
        {"/dev/zero", BladOtwarcia::nieZwykly, 0, 0},
        {"/dev/null", BladOtwarcia::nieZwykly, 0, 0},
    };
    if (::geteuid() != 0) przypadki.push_back({zamkniety, BladOtwarcia::system, EACCES, 0}); // root reads it

    // Taken after pisarz and the socket exist and compared before pisarz is closed, so both cancel
    // out.
    const size_t deskryptory = otwarteDeskryptory();
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.sciezka);
        PlikDoOdczytu plik;
        bool otwarty = false;
        ASSERT_TRUE(konczySieSamo([&] { otwarty = plik.otworz(p.sciezka.c_str()); }, {fifo, fifoPisane}));
        EXPECT_EQ(otwarty, p.blad == BladOtwarcia::brak);
        EXPECT_EQ(plik.otwarty(), otwarty);
        EXPECT_EQ(plik.blad(), p.blad);
        EXPECT_EQ(plik.kodSystemu(), p.kod);
        EXPECT_EQ(plik.rozmiar(), p.rozmiar);
        if (!otwarty) {
            // With no file open the read must return 0 without touching the null buffer.
            EXPECT_EQ(plik.czytaj(nullptr, 10), 0u);
        }
    }
    PlikDoOdczytu brakSciezki;
    EXPECT_FALSE(brakSciezki.otworz(nullptr));
    EXPECT_EQ(brakSciezki.blad(), BladOtwarcia::sciezka);
    // Nothing refused is left open.
    EXPECT_EQ(otwarteDeskryptory(), deskryptory);
    ::close(pisarz);
}

TEST_F(PlikDoOdczytuTest, CzytaDoKoncaIZamyka) {
    std::vector<uint8_t> tresc(70000);
    for (size_t i = 0; i < tresc.size(); ++i)
        tresc[i] = uint8_t(i * 13);
    const std::string sciezka = katalog.zapisz("a.bin", tresc);
    const size_t deskryptory = otwarteDeskryptory();
    PlikDoOdczytu plik;
    ASSERT_TRUE(plik.otworz(sciezka.c_str()));
    EXPECT_EQ(otwarteDeskryptory(), deskryptory + 1);
    std::vector<uint8_t> wczytane(80000);
    EXPECT_EQ(plik.czytaj(wczytane.data(), 65536), 65536u);
    // Asks for the 80000 - 65536 = 14464 bytes of room left and gets the 70000 - 65536 = 4464 that
    // remain.
    EXPECT_EQ(plik.czytaj(wczytane.data() + 65536, 14464), 4464u); // the end
    // The target is the start of the buffer, so a read at the end that still wrote something would
    // spoil the comparison below.
    EXPECT_EQ(plik.czytaj(wczytane.data(), 10), 0u);
    wczytane.resize(70000);
    EXPECT_EQ(wczytane, tresc);

    // Opening another closes the first; a refused open leaves nothing open either.
    ASSERT_TRUE(plik.otworz(sciezka.c_str()));
    EXPECT_EQ(otwarteDeskryptory(), deskryptory + 1);
    EXPECT_FALSE(plik.otworz(katalog.sciezka("brak").c_str()));
    EXPECT_FALSE(plik.otwarty());
    EXPECT_EQ(otwarteDeskryptory(), deskryptory);
}
