/*
 * Formats and draws a one-line progress display that overwrites itself with carriage returns. Each
 * report passes through a start delay and a rate limit, and the width of the shown line tells the
 * next write how much to cover and the clearing how much to blank.
 */
#include "WskaznikPostepu.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace render {

std::string czasNagrania(double sekundy) {
    // NaN, infinite and negative times become 0; 3725.9 gives "1:02:05".
    const long long s = std::isfinite(sekundy) && sekundy > 0.0 ? (long long)(std::floor(sekundy)) : 0;
    char tekst[40];
    if (s >= 3600)
        std::snprintf(tekst, sizeof tekst, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(tekst, sizeof tekst, "%lld:%02lld", s / 60, s % 60);
    return tekst;
}

std::string liniaPostepu(double ulamek, double sekundyRazem, size_t gotowePliki, size_t wszystkiePliki) {
    const double u = std::isfinite(ulamek) ? std::clamp(ulamek, 0.0, 1.0) : 0.0;
    std::string linia = "Renderowanie: " + std::to_string(int(std::floor(u * 100.0))) + " % (" +
                        czasNagrania(u * sekundyRazem) + " z " + czasNagrania(sekundyRazem) + ")";
    if (wszystkiePliki > 1)
        linia += ", pliki: " + std::to_string(gotowePliki) + " z " + std::to_string(wszystkiePliki);
    return linia;
}

WskaznikPostepu::WskaznikPostepu(std::FILE* strumien, bool terminal, double sekundyRazem, Zegar zegar)
    : strumien_(strumien), terminal_(terminal), sekundyRazem_(sekundyRazem), zegar_(std::move(zegar)) {
    if (!zegar_) {
        zegar_ = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    }
    // Taken after the default clock is set, since calling an empty std::function throws.
    start_ = zegar_();
}

void WskaznikPostepu::pokaz(double ulamek, size_t gotowePliki, size_t wszystkiePliki) {
    if (!terminal_) return;
    const double teraz = zegar_();
    if (teraz - start_ < opoznienie) return;
    // The limit holds while a line is shown; after wyczysc the next report redraws at once.
    if (szerokoscLinii_ > 0 && teraz - ostatni_ < odstep) return;
    ostatni_ = teraz;
    std::string linia = liniaPostepu(ulamek, sekundyRazem_, gotowePliki, wszystkiePliki);
    const size_t szerokosc = linia.size(); // ASCII only
    // Spaces cover the tail of a longer earlier line, as "\r" alone erases nothing.
    if (szerokosc < szerokoscLinii_) linia.append(szerokoscLinii_ - szerokosc, ' ');
    szerokoscLinii_ = std::max(szerokoscLinii_, szerokosc);
    std::fprintf(strumien_, "\r%s", linia.c_str());
    std::fflush(strumien_);
}

void WskaznikPostepu::wyczysc() {
    if (szerokoscLinii_ == 0) return;
    std::fprintf(strumien_, "\r%s\r", std::string(szerokoscLinii_, ' ').c_str());
    std::fflush(strumien_);
    szerokoscLinii_ = 0;
}

} // namespace render
