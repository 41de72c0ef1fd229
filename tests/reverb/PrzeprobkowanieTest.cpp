#include "reverb/Przeprobkowanie.hpp"

#include <gtest/gtest.h>

TEST(Przeprobkowanie, PodwojeniePowtarzaOstatniaProbke) {
    std::vector<float> x = {0.0f, 1.0f, -2.0f, 3.0f};
    przeprobkuj(x, 22050.0, 44100.0);
    EXPECT_EQ(x, (std::vector<float>{0.0f, 0.5f, 1.0f, -0.5f, -2.0f, 0.5f, 3.0f, 3.0f}));
}

TEST(Przeprobkowanie, PolowienieBierzeCoDrugaProbke) {
    std::vector<float> x = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    przeprobkuj(x, 44100.0, 22050.0);
    EXPECT_EQ(x, (std::vector<float>{0.0f, 2.0f})); // ⌊5 × 0.5⌋ samples
}

TEST(Przeprobkowanie, Dlugosci) {
    const struct {
        size_t stara;
        double plik, silnik;
        size_t nowa;
    } przypadki[] = {
        {94172, 44100.0, 48000.0, 102500}, // the stored hall at 48 kHz
        {48000, 48000.0, 44100.0, 44100},
        {1, 8000.0, 192000.0, 24},
        {1000, 0.0, 48000.0, 0}, // no rate: nothing left
        {0, 0.0, 48000.0, 0},
        {200000, 1.0, 48000.0, 0}, // would need 9.6e9 samples: refused
    };
    for (const auto& p : przypadki) {
        std::vector<float> x(p.stara, 0.25f);
        przeprobkuj(x, p.plik, p.silnik);
        EXPECT_EQ(x.size(), p.nowa) << p.stara << " @ " << p.plik << " -> " << p.silnik;
        for (float v : x)
            ASSERT_EQ(v, 0.25f); // a constant stays constant
    }
}
