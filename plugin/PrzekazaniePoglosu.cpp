#include "PrzekazaniePoglosu.hpp"

#include "reverb/OdpowiedzKoscielna.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

PrzekazaniePoglosu::~PrzekazaniePoglosu() {
    if (watek_.joinable()) {
        {
            std::lock_guard<std::mutex> blokada(mutex_);
            koniec_ = true;
        }
        semafor_->podnies();
        watek_.join();
    }
    delete nowa_.exchange(nullptr);
    delete gotowa_.exchange(nullptr);
    delete zuzyta_.exchange(nullptr);
}

void PrzekazaniePoglosu::wyslij(std::unique_ptr<OdpowiedzImpulsowa> odpowiedz) {
    delete nowa_.exchange(odpowiedz.release());
    obudz();
}

void PrzekazaniePoglosu::obudz() noexcept {
    if (dziala_ && !sygnal_.exchange(true)) semafor_->podnies();
}

void PrzekazaniePoglosu::wstrzymaj() {
    std::unique_lock<std::mutex> blokada(mutex_);
    wstrzymany_ = true;
    bezczynny_.wait(blokada, [this] { return !zajety_; });
}

void PrzekazaniePoglosu::przejmij(Tor& tor, Gotowa& g) noexcept {
    tor.splot.zamien(g.widma); // g now carries the engine's previous state
    tor.odpowiedzZaladowana = g.nagrana;
    if (!g.nagrana) tor.pamiecWielkosci = g.wielkosc;
}

void PrzekazaniePoglosu::wyrownaj(Tor& tor, bool wTle) {
    if (watek_.joinable()) wstrzymaj();
    delete zuzyta_.exchange(nullptr);
    if (Gotowa* g = gotowa_.exchange(nullptr)) {
        przejmij(tor, *g);
        delete g;
    }
    if (!wTle) return; // offline, the first block takes a posted record, as every later one does
    std::unique_ptr<OdpowiedzImpulsowa> p(nowa_.exchange(nullptr));
    if (!p) return;
    if (p->pusta()) {
        tor.odpowiedzZaladowana = false;
        tor.pamiecWielkosci = -1.0f;
    } else {
        tor.splot.przygotuj(p->lewa.data(), p->prawa.data(), std::min(p->lewa.size(), p->prawa.size()), 1.0,
                            tor.czestotliwosc);
        tor.odpowiedzZaladowana = true;
    }
}

void PrzekazaniePoglosu::uruchom(Tor& tor, bool wTle) {
    tor.liczKoscielna = !wTle;
    if (!wTle) return; // a worker started earlier stays held by `wyrownaj`
    koscielna_ = !tor.odpowiedzZaladowana;
    wielkoscZbudowana_ = koscielna_ ? tor.pamiecWielkosci : std::numeric_limits<float>::quiet_NaN();
    czestotliwosc_ = tor.czestotliwosc;
    ostatniaZadana_ = tor.ustawienia.wielkosc;
    zadanaWielkosc_.store(ostatniaZadana_);
    if (!watek_.joinable()) {
        semafor_ = std::make_unique<Semafor>();
        watek_ = std::thread([this] { petla(); });
        dziala_ = true;
    } else {
        std::lock_guard<std::mutex> blokada(mutex_);
        wstrzymany_ = false;
    }
    obudz(); // a record may have been posted while the worker was held
}

// Audio thread.
void PrzekazaniePoglosu::odbierz(Tor& tor) noexcept {
    if (zuzyta_.load() == nullptr) {
        if (Gotowa* g = gotowa_.exchange(nullptr)) {
            przejmij(tor, *g);
            zuzyta_.exchange(g);
            obudz();
        }
    }
    const float w = tor.ustawienia.wielkosc;
    if (std::fabs(w - ostatniaZadana_) > 0.5f) {
        ostatniaZadana_ = w;
        zadanaWielkosc_.store(w);
        obudz();
    }
}

// Audio thread, offline processing.
void PrzekazaniePoglosu::odbierzOffline(Tor& tor) {
    std::unique_ptr<OdpowiedzImpulsowa> p(nowa_.exchange(nullptr));
    if (!p) return;
    if (p->pusta()) {
        // Back to the computed church response.
        tor.odpowiedzZaladowana = false;
        tor.pamiecWielkosci = -1.0f;
        tor.aktualizuj();
    } else {
        tor.splot.przygotuj(p->lewa.data(), p->prawa.data(), std::min(p->lewa.size(), p->prawa.size()), 1.0,
                            tor.czestotliwosc);
        tor.odpowiedzZaladowana = true;
    }
}

// Worker thread: sleeps until woken, then works until nothing is left or the main thread holds it.
void PrzekazaniePoglosu::petla() {
    for (;;) {
        semafor_->czekaj();
        sygnal_.store(false); // wake-ups from here on are new ones: the slots are read below
        for (;;) {
            {
                std::lock_guard<std::mutex> blokada(mutex_);
                if (koniec_) return;
                if (wstrzymany_) break;
                zajety_ = true;
            }
            const bool dalej = krok();
            {
                std::lock_guard<std::mutex> blokada(mutex_);
                zajety_ = false;
            }
            bezczynny_.notify_all();
            if (!dalej) break;
        }
    }
}

// Worker thread.
bool PrzekazaniePoglosu::krok() {
    delete zuzyta_.exchange(nullptr);
    if (std::unique_ptr<OdpowiedzImpulsowa> p{nowa_.exchange(nullptr)}) {
        const bool bylaKoscielna = koscielna_ && czestotliwosc_ == p->czestotliwosc;
        czestotliwosc_ = p->czestotliwosc;
        koscielna_ = p->pusta();
        if (koscielna_) {
            // Back to the church: built anew unless the engine already runs it at this rate (a file that
            // could not be used while the church played); rebuilding it would only cut the running tail.
            if (!bylaKoscielna) wielkoscZbudowana_ = std::numeric_limits<float>::quiet_NaN();
        } else {
            auto g = std::make_unique<Gotowa>();
            g->widma = Splot::zbuduj(p->lewa.data(), p->prawa.data(),
                                     std::min(p->lewa.size(), p->prawa.size()), 1.0, p->czestotliwosc);
            g->nagrana = true;
            p.reset();
            opublikuj(std::move(g));
            return true;
        }
    }
    if (!koscielna_) return false;
    const float w = zadanaWielkosc_.load();
    if (w == wielkoscZbudowana_) return false;
    wielkoscZbudowana_ = w;
    auto g = std::make_unique<Gotowa>();
    g->widma = przygotujKoscielna(w, czestotliwosc_);
    g->wielkosc = w;
    opublikuj(std::move(g));
    return true;
}

// Worker thread.
void PrzekazaniePoglosu::opublikuj(std::unique_ptr<Gotowa> g) {
    if (nowa_.load() != nullptr) return; // a newer source waits: this state would only be replaced
    delete gotowa_.exchange(g.release());
}
