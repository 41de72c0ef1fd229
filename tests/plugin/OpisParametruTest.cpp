// The parameter table's listing for tools: one line per row that reads back to the row's exact values.
#include "OpisParametru.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits at tabs. An empty field between two tabs is kept, but nothing is added after a final tab,
// so a row with an empty name gives six fields and fails the count of seven below.
std::vector<std::string> pola(const std::string& linia) {
    std::vector<std::string> wynik;
    std::istringstream strumien(linia);
    std::string pole;
    while (std::getline(strumien, pole, '\t'))
        wynik.push_back(pole);
    return wynik;
}

} // namespace

TEST(OpisParametru, SpisCzytaSieZPowrotemJakTabela) {
    std::istringstream spis(spisParametrow());
    std::string linia;
    uint32_t i = 0;
    for (; std::getline(spis, linia); ++i) {
        // Must come before the table access: a surplus line would otherwise index past the last
        // row.
        ASSERT_LT(i, liczbaParametrow) << linia;
        const OpisParametru& p = opisyParametrow[i];
        SCOPED_TRACE(p.symbol);
        const std::vector<std::string> w = pola(linia);
        ASSERT_EQ(w.size(), 7u) << linia;
        EXPECT_EQ(std::stoul(w[0]), i);
        EXPECT_EQ(w[1], p.symbol);
        // Exact float equality on purpose: the printed text must carry enough digits to parse back
        // to the same value.
        EXPECT_EQ(std::strtof(w[2].c_str(), nullptr), p.minimum);
        EXPECT_EQ(std::strtof(w[3].c_str(), nullptr), p.maksimum);
        EXPECT_EQ(std::strtof(w[4].c_str(), nullptr), p.domyslna);
        EXPECT_EQ(std::stoul(w[5]), p.wskazowki);
        EXPECT_EQ(w[6], p.nazwa);
    }
    // The loop alone would pass on a listing that ends early; the final count catches missing
    // rows.
    EXPECT_EQ(i, liczbaParametrow);

    // A knob and a switch as a tool sees them.
    const std::string tekst = spisParametrow();
    EXPECT_NE(tekst.find("1\tniskie\t0\t100\t30\t1\tDół (wycięcie)\n"), std::string::npos);
    EXPECT_NE(tekst.find("23\tsuchy\t0\t1\t0\t3\tSuchy\n"), std::string::npos);
}

TEST(OpisParametru, IndeksPoSymbolu) {
    // Being in a static_assert, the lookup must also work at compile time.
    static_assert(indeksParametru("eq_wl") == 0 && indeksParametru("efekt") == 24);
    for (uint32_t i = 0; i < liczbaParametrow; ++i)
        EXPECT_EQ(indeksParametru(opisyParametrow[i].symbol), int(i));
    // A prefix of "eq_wl" must not match; only whole symbols do.
    EXPECT_EQ(indeksParametru("eq"), -1);
    EXPECT_EQ(indeksParametru(""), -1);
}
