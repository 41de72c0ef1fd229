// Choosing a style by a loosely typed name: case, diacritics, punctuation, a unique beginning, and the
// messages for an ambiguous or unknown name.
#include "tools/WyborStylu.hpp"
#include "tools/Renderer.hpp"

#include <gtest/gtest.h>

using namespace render;

TEST(WyborStylu, TekstWybieraStylAlboMowiDlaczegoNie) {
    const struct {
        const char* tekst;
        const char* styl;     // the style chosen, or nullptr when the text is refused
        const char* fragment; // part of the message when refused
    } przypadki[] = {
        {"Schola / kościół", "Schola / kościół", nullptr},
        {"schola", "Schola / kościół", nullptr},
        {"SCHOLA KOŚCIÓŁ", "Schola / kościół", nullptr},
        {"schola-kosciol", "Schola / kościół", nullptr},
        {"hip", "Hip-hop", nullptr},
        {"Hip Hop", "Hip-hop", nullptr},
        {"HIPHOP", "Hip-hop", nullptr},
        {"domyslne", "Domyślne", nullptr},
        {"DOMYŚLNE", "Domyślne", nullptr},
        {"dom", "Domyślne", nullptr},
        {"disco", "Disco / pop", nullptr},
        {"disco/pop", "Disco / pop", nullptr},
        {"o", "Opera", nullptr},
        {" rock ", "Rock", nullptr},
        {"ŻÓŁĆ", nullptr, "nieznany styl \"ŻÓŁĆ\""},
        {"d", nullptr, "styl \"d\" jest niejednoznaczny, pasuje do: \"Domyślne\", \"Disco / pop\""},
        {"rokc", nullptr, "nieznany styl \"rokc\"; czy chodziło o \"Rock\"?"},
        {"balada", nullptr, "czy chodziło o \"Ballada\"?"},
        {"operra", nullptr, "czy chodziło o \"Opera\"?"},
        {"skola", nullptr, "czy chodziło o \"Schola / kościół\"?"},
        {"jazz", nullptr, "nieznany styl \"jazz\"; dostępne style: \"Domyślne\", \"Hip-hop\""},
        {"", nullptr, "dostępne style"},
        {" / ", nullptr, "dostępne style"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.tekst);
        Opcje o;
        std::string blad;
        const bool ok = parsujOpcje({"--styl", p.tekst, "a.wav", "b.wav"}, o, blad);
        if (p.styl != nullptr) {
            EXPECT_TRUE(ok) << blad;
            EXPECT_EQ(o.styl, p.styl); // the renderer gets the style's own name
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(blad.find(p.fragment), std::string::npos) << blad;
            // An unknown name gets either suggestions or the whole list, never both.
            if (blad.find("nieznany") != std::string::npos) {
                EXPECT_NE(blad.find("dostępne") != std::string::npos,
                          blad.find("czy chodziło") != std::string::npos)
                    << blad;
            }
        }
    }
}

TEST(WyborStylu, ZlozenieNazwyIOdleglosc) {
    EXPECT_EQ(zlozNazwe("Schola / kościół"), "scholakosciol");
    EXPECT_EQ(zlozNazwe("ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż"), "acelnoszzacelnoszz");
    EXPECT_EQ(zlozNazwe("Grüß 2"), "gr\xc3\xbc\xc3\x9f"
                                   "2"); // other letters are kept, not dropped

    const struct {
        const char* a;
        const char* b;
        size_t odleglosc;
    } pary[] = {
        {"", "", 0},         {"", "abc", 3},           {"abc", "", 3},           {"rock", "rock", 0},
        {"rokc", "rock", 1}, {"kitten", "sitting", 3}, {"ballada", "balada", 1}, {"ca", "abc", 3},
    };
    for (const auto& p : pary) {
        EXPECT_EQ(odlegloscEdycyjna(p.a, p.b), p.odleglosc) << p.a << " / " << p.b;
        EXPECT_EQ(odlegloscEdycyjna(p.b, p.a), p.odleglosc) << p.b << " / " << p.a;
    }
}
