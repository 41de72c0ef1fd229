#include "dsp/OdczytLinii.hpp"
#include "PomocnikDsp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace dsp_testy;

namespace {

// A line of n samples followed by a NaN guard slot: a read one past the end shows as NaN.
struct LiniaZeStraznikiem {
    std::vector<float> bufor;
    size_t n;
    explicit LiniaZeStraznikiem(size_t dlugosc) : bufor(szum(dlugosc, 1.0f, 7)), n(dlugosc) {
        bufor.push_back(std::numeric_limits<float>::quiet_NaN());
    }
    float operator[](size_t i) const { return bufor[i]; }
    float czytaj(double p) const { return odczytajLinie(bufor.data(), n, p); }
};

// The sample x[i] + (x[next] − x[i]) × f with the difference in single precision.
float interpolacja(float a, float b, double f) {
    return float(double(a) + double(b - a) * f);
}

} // namespace

struct PrzypadekOdczytu {
    size_t n;
    double p;
    size_t i;      // slot the position lands on after wrapping
    size_t nastep; // the slot it interpolates towards
    double f;
};

class OdczytLinii : public ::testing::TestWithParam<PrzypadekOdczytu> {};

TEST_P(OdczytLinii, CzytaWlasciweSlotyZUlamkiem) {
    const PrzypadekOdczytu c = GetParam();
    const LiniaZeStraznikiem x(c.n);
    const float wynik = x.czytaj(c.p);
    ASSERT_FALSE(std::isnan(wynik));
    EXPECT_TRUE(jednakoweBity(wynik, interpolacja(x[c.i], x[c.nastep], c.f)))
        << wynik << " vs " << interpolacja(x[c.i], x[c.nastep], c.f);
}

INSTANTIATE_TEST_SUITE_P(
    Pozycje, OdczytLinii,
    ::testing::Values(PrzypadekOdczytu{100, 10.0, 10, 11, 0.0}, PrzypadekOdczytu{100, 10.25, 10, 11, 0.25},
                      // the last slot interpolates towards slot 0
                      PrzypadekOdczytu{100, 99.5, 99, 0, 0.5},
                      PrzypadekOdczytu{12000, 11999.75, 11999, 0, 0.75},
                      // below zero: moved into the line by adding n, as many times as needed
                      PrzypadekOdczytu{100, -0.5, 99, 0, 0.5}, PrzypadekOdczytu{100, -1.0, 99, 0, 0.0},
                      PrzypadekOdczytu{100, -150.25, 49, 50, 0.75}));

// A position a hair below zero becomes exactly n once n is added; the read must wrap to slot 0 and never
// touch the slot past the end.
TEST(OdczytLiniiKraniec, PozycjaZaokraglonaDoDlugosciCzytaSlotZero) {
    for (size_t n : {size_t(20000), size_t(76800), size_t(70560), size_t(153600)}) {
        const double p = -1e-12;
        ASSERT_EQ(p + double(n), double(n)) << n; // the case under test really occurs for this length
        const LiniaZeStraznikiem x(n);
        const float wynik = x.czytaj(p);
        EXPECT_TRUE(jednakoweBity(wynik, x[0])) << n << ": " << wynik;
    }
}
