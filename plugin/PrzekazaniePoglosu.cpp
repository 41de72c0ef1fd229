#include "PrzekazaniePoglosu.hpp"

#include "ExceptionGuard.hpp"
#include "reverb/OdpowiedzKoscielna.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {
constexpr float brak = std::numeric_limits<float>::quiet_NaN();
}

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
    if (dziala_.load() && !sygnal_.exchange(true)) semafor_->podnies();
}

void PrzekazaniePoglosu::uruchomWatek() {
    if (watek_.joinable()) return;
    semafor_ = std::make_unique<Semafor>();
    watek_ = std::thread([this] {
        DISTRHO::guardedCall("reverb worker", [this] { petla(); });
        DISTRHO::guardedCall("reverb worker", [this] {
            std::lock_guard<std::mutex> blokada(mutex_);
            zakonczony_ = true;
        });
        bezczynny_.notify_all();
    });
    dziala_.store(true);
}

void PrzekazaniePoglosu::wstrzymaj() {
    std::unique_lock<std::mutex> blokada(mutex_);
    wstrzymany_ = true;
    bezczynny_.wait(blokada, [this] { return !zajety_; });
}

void PrzekazaniePoglosu::dokonczIWstrzymaj() {
    std::unique_lock<std::mutex> blokada(mutex_);
    wstrzymany_ = false;
    const uint64_t epoka = ++epoka_;
    blokada.unlock();
    obudz();
    blokada.lock();
    // A look that began after the epoch was raised and found nothing to do: everything posted before this
    // call is built (or failed and was reported).
    bezczynny_.wait(blokada, [&] { return przejrzana_ >= epoka || zakonczony_; });
    wstrzymany_ = true;
    bezczynny_.wait(blokada, [this] { return !zajety_; });
}

bool PrzekazaniePoglosu::czekajNaBezczynnosc(double sekundy) {
    if (!watek_.joinable()) return true;
    std::unique_lock<std::mutex> blokada(mutex_);
    if (wstrzymany_) return true;
    const uint64_t epoka = ++epoka_;
    blokada.unlock();
    obudz();
    blokada.lock();
    return bezczynny_.wait_for(blokada, std::chrono::duration<double>(sekundy),
                               [&] { return przejrzana_ >= epoka || zakonczony_; });
}

void PrzekazaniePoglosu::przejmij(Tor& tor, Gotowa& g) noexcept {
    tor.splot.zamien(g.widma); // g now carries the engine's previous state
    tor.odpowiedzZaladowana = g.nagrana;
    if (!g.nagrana) tor.pamiecWielkosci = g.wielkosc;
}

void PrzekazaniePoglosu::wyrownaj(Tor& tor, bool wTle) {
    if (wTle) {
        uruchomWatek();
        wstrzymaj();
        // A recording is prepared by the worker while this thread waits. A church request needs nothing
        // here: the restart that follows computes the church response.
        const OdpowiedzImpulsowa* czeka = nowa_.load();
        if (czeka != nullptr && !czeka->pusta()) dokonczIWstrzymaj();
    } else if (watek_.joinable()) {
        wstrzymaj();
    }
    delete zuzyta_.exchange(nullptr);
    if (Gotowa* g = gotowa_.exchange(nullptr)) {
        przejmij(tor, *g);
        delete g;
    }
    if (!wTle) return; // offline, the first block takes a posted record, as every later one does
    if (std::unique_ptr<OdpowiedzImpulsowa> p{nowa_.exchange(nullptr)}) {
        // Only a church request can still wait (the worker took every recording).
        tor.odpowiedzZaladowana = false;
        tor.pamiecWielkosci = -1.0f;
    }
}

void PrzekazaniePoglosu::uruchom(Tor& tor, bool wTle) {
    tor.liczKoscielna = !wTle;
    if (!wTle) return; // a worker started earlier stays held by `wyrownaj`
    opiszSilnik(tor);
    {
        std::lock_guard<std::mutex> blokada(mutex_);
        wstrzymany_ = false;
    }
    obudz(); // a record may have been posted while the worker was held
}

void PrzekazaniePoglosu::wrocWTle(Tor& tor) noexcept {
    if (!dziala_.load()) return;
    tor.liczKoscielna = false;
    opiszSilnik(tor);
    wstrzymany_.store(false);
    obudz();
}

// While the worker is held: what the engine runs now, as the worker's view.
void PrzekazaniePoglosu::opiszSilnik(const Tor& tor) noexcept {
    koscielna_ = !tor.odpowiedzZaladowana;
    czestotliwosc_ = tor.czestotliwosc;
    zbudowana_ = Opis{true, tor.odpowiedzZaladowana, tor.pamiecWielkosci, tor.czestotliwosc};
    nieudana_ = Opis{};
    wielkoscZbudowana_.store(koscielna_ ? tor.pamiecWielkosci : brak);
    ostatniaZadana_ = tor.ustawienia.wielkosc;
    zadanaWielkosc_.store(ostatniaZadana_);
    dokladnie_.store(false);
}

// Any thread, while no block runs.
void PrzekazaniePoglosu::wznow(const Tor& tor) noexcept {
    ostatniaZadana_ = tor.ustawienia.wielkosc;
    zadanaWielkosc_.store(ostatniaZadana_);
    dokladnie_.store(true);
    obudz();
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
    if (w != ostatniaZadana_) {
        ostatniaZadana_ = w;
        zadanaWielkosc_.store(w);
        // The size is stored before the newest church size is read, and the worker posts a state before it
        // reads the size again: one of the two always sees the other's write.
        if (std::fabs(w - wielkoscZbudowana_.load()) > 0.5f) obudz();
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

// Worker thread: sleeps until woken, then works until nothing is left or the main thread holds it. A piece
// of work that throws (out of memory) is reported in one line; the engine keeps its response.
void PrzekazaniePoglosu::petla() {
    for (;;) {
        semafor_->czekaj();
        sygnal_.store(false); // wake-ups from here on are new ones: the slots are read below
        for (;;) {
            uint64_t epoka;
            {
                std::lock_guard<std::mutex> blokada(mutex_);
                if (koniec_) return;
                if (wstrzymany_) break;
                zajety_ = true;
                epoka = epoka_;
            }
            const bool dalej = DISTRHO::guardedCall("reverb worker", true, [this] { return krok(); });
            {
                std::lock_guard<std::mutex> blokada(mutex_);
                zajety_ = false;
                if (!dalej) przejrzana_ = epoka;
            }
            bezczynny_.notify_all();
            if (!dalej) break;
        }
    }
}

// Worker thread.
bool PrzekazaniePoglosu::krok() {
    delete zuzyta_.exchange(nullptr);
    bool dokladnie = dokladnie_.exchange(false);
    if (std::unique_ptr<OdpowiedzImpulsowa> p{nowa_.exchange(nullptr)}) {
        if (!p->pusta()) {
            auto g = std::make_unique<Gotowa>();
            g->widma = Splot::zbuduj(p->lewa.data(), p->prawa.data(),
                                     std::min(p->lewa.size(), p->prawa.size()), 1.0, p->czestotliwosc);
            g->nagrana = true;
            koscielna_ = false;
            czestotliwosc_ = p->czestotliwosc;
            const Opis opis{true, true, -1.0f, p->czestotliwosc};
            p.reset();
            opublikuj(std::move(g), opis);
            return true;
        }
        // Back to the church, for exactly the current size as an offline block computes it; kept when the
        // newest state already is that church (a file that could not be used while the church played). A
        // new request: a church that failed before is tried again.
        nieudana_ = Opis{};
        koscielna_ = true;
        czestotliwosc_ = p->czestotliwosc;
        dokladnie = true;
    }
    if (!koscielna_) return false;
    const float w = zadanaWielkosc_.load();
    const bool maKoscielna =
        zbudowana_.znany && !zbudowana_.nagrana && zbudowana_.czestotliwosc == czestotliwosc_;
    if (maKoscielna && (dokladnie ? zbudowana_.wielkosc == w : std::fabs(w - zbudowana_.wielkosc) <= 0.5f))
        return false;
    const Opis opis{true, false, w, czestotliwosc_};
    if (opis == nieudana_) return false;
    nieudana_ = opis; // stays when the build throws
    auto g = std::make_unique<Gotowa>();
    g->widma = przygotujKoscielna(w, czestotliwosc_);
    g->wielkosc = w;
    nieudana_ = Opis{};
    opublikuj(std::move(g), opis);
    return true;
}

// Worker thread. A state is dropped when a newer record waits: it would only be replaced. Only a state
// really posted counts as built.
void PrzekazaniePoglosu::opublikuj(std::unique_ptr<Gotowa> g, const Opis& opis) {
    if (nowa_.load() != nullptr) return;
    zbudowana_ = opis;
    wielkoscZbudowana_.store(opis.nagrana ? brak : opis.wielkosc);
    delete gotowa_.exchange(g.release());
}
