// The style table: "Domyślne" is exactly the parameter defaults with the church, and every row is usable.
#include "plugin/Styl.hpp"
#include "OpisParametru.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(Style, DomyslneToWartosciDomyslneZSerafa) {
    const Styl& d = style[0];
    EXPECT_STREQ(d.nazwa, "Domyślne");
    EXPECT_STREQ(d.zrodlo, "serafa");
    for (uint32_t i = 0; i < 22; ++i)
        EXPECT_EQ(d.wartosci[i], opisyParametrow[i].domyslna) << opisyParametrow[i].symbol;
}

TEST(Style, KolejnoscZrodlaIZakresy) {
    const char* const nazwy[] = {"Domyślne", "Hip-hop", "Disco / pop",     "Opera",
                                 "Ballada",  "Rock",    "Schola / kościół"};
    const char* const zrodla[] = {"serafa", "hall", "hall", "serafa", "hall", "hall", "serafa"};
    ASSERT_EQ(liczbaStylow, 7u);
    for (uint32_t k = 0; k < liczbaStylow; ++k) {
        EXPECT_STREQ(style[k].nazwa, nazwy[k]);
        EXPECT_STREQ(style[k].zrodlo, zrodla[k]);
        EXPECT_EQ(indeksStylu(nazwy[k]), int(k));
        for (uint32_t i = 0; i < 22; ++i) {
            const float v = style[k].wartosci[i];
            if (opisyParametrow[i].czyPrzelacznik)
                EXPECT_TRUE(v == 0.0f || v == 1.0f) << nazwy[k] << " " << i;
            else
                EXPECT_TRUE(v >= 0.0f && v <= 100.0f) << nazwy[k] << " " << i;
        }
    }
    // Rows that differ from each other where the styles are told apart.
    EXPECT_EQ(style[1].wartosci[20], 15.0f);  // Hip-hop: small room
    EXPECT_EQ(style[6].wartosci[11], 100.0f); // Schola: full width
    EXPECT_EQ(indeksStylu("Jazz"), -1);
}
