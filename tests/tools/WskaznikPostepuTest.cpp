// The progress line: its text, how often it is rewritten, that it is erased, and that it stays silent when
// the stream is not a terminal.
#include "tools/WskaznikPostepu.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using namespace render;

namespace {

// What a stream has received so far.
std::string tresc(std::FILE* f) {
    std::fflush(f);
    const long koniec = std::ftell(f);
    std::string t(size_t(koniec), '\0');
    std::rewind(f);
    EXPECT_EQ(std::fread(t.data(), 1, t.size(), f), t.size());
    std::fseek(f, 0, SEEK_END);
    return t;
}

} // namespace

TEST(WskaznikPostepu, TekstLinii) {
    const struct {
        double ulamek, sekundyRazem;
        const char* linia;
        size_t gotowe = 0, wszystkie = 1; // files of a batch
    } przypadki[] = {
        {0.42, 197.0, "Renderowanie: 42 % (1:22 z 3:17)"},
        {0.0, 0.0, "Renderowanie: 0 % (0:00 z 0:00)"},
        {0.999, 60.0, "Renderowanie: 99 % (0:59 z 1:00)"},
        {1.0, 3725.5, "Renderowanie: 100 % (1:02:05 z 1:02:05)"},
        {0.5, 7200.0, "Renderowanie: 50 % (1:00:00 z 2:00:00)"},
        {1.5, 10.0, "Renderowanie: 100 % (0:10 z 0:10)"},
        {-0.5, 10.0, "Renderowanie: 0 % (0:00 z 0:10)"},
        {std::numeric_limits<double>::quiet_NaN(), 10.0, "Renderowanie: 0 % (0:00 z 0:10)"},
        // A batch names the files done; a single file does not.
        {0.42, 197.0, "Renderowanie: 42 % (1:22 z 3:17), pliki: 3 z 10", 3, 10},
        {0.0, 30.0, "Renderowanie: 0 % (0:00 z 0:30), pliki: 0 z 2", 0, 2},
        {1.0, 30.0, "Renderowanie: 100 % (0:30 z 0:30)", 1, 1},
    };
    for (const auto& p : przypadki)
        EXPECT_EQ(liniaPostepu(p.ulamek, p.sekundyRazem, p.gotowe, p.wszystkie), p.linia)
            << p.ulamek << " " << p.sekundyRazem;
}

TEST(WskaznikPostepu, NaTerminaluRzadkoIZmazanaNaKoniec) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    double teraz = 100.0;
    {
        WskaznikPostepu w(f, true, 200.0, [&teraz] { return teraz; });
        w.pokaz(0.1); // too early: a short render shows nothing
        teraz += WskaznikPostepu::opoznienie;
        w.pokaz(0.25);
        const std::string pierwsza = "\rRenderowanie: 25 % (0:50 z 3:20)";
        EXPECT_EQ(tresc(f), pierwsza);
        teraz += WskaznikPostepu::odstep / 2;
        w.pokaz(0.3); // too soon after the last one
        EXPECT_EQ(tresc(f), pierwsza);
        teraz += WskaznikPostepu::odstep;
        w.pokaz(0.05); // a shorter line covers all of the previous one
        const std::string druga = "\rRenderowanie: 5 % (0:10 z 3:20) ";
        EXPECT_EQ(tresc(f), pierwsza + druga);
        w.wyczysc();
        const std::string zmazanie = "\r" + std::string(pierwsza.size() - 1, ' ') + "\r";
        EXPECT_EQ(tresc(f), pierwsza + druga + zmazanie);
        w.wyczysc();  // nothing shown: nothing written
        w.pokaz(0.5); // after a message the line comes back at once
        EXPECT_EQ(tresc(f), pierwsza + druga + zmazanie + "\rRenderowanie: 50 % (1:40 z 3:20)");
    } // and the destructor erases it
    const std::string t = tresc(f);
    EXPECT_EQ(t.substr(t.size() - 2), " \r");
    EXPECT_EQ(t.find('\n'), std::string::npos);
    std::fclose(f);
}

TEST(WskaznikPostepu, PozaTerminalemNicNiePisze) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    double teraz = 0.0;
    {
        WskaznikPostepu w(f, false, 60.0, [&teraz] { return teraz; });
        for (int i = 0; i <= 100; ++i) {
            teraz += 1.0;
            w.pokaz(i / 100.0);
        }
        w.wyczysc();
    }
    EXPECT_EQ(tresc(f), "");
    std::fclose(f);
}
