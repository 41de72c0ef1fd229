#include "Splot.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

// The hot loops live in JadraSplotu: one set per instruction set, all giving the same bits. A preparation
// picks the set for this machine and lays its spectra out for that set's block of bins.

namespace {

std::atomic<int> limitSciezki{jadra::NAJWYZSZY};

int dostepnaSciezka() {
    return std::min(jadra::dostepny(), limitSciezki.load(std::memory_order_relaxed));
}

} // namespace

int Splot::ograniczSciezke(int poziom) {
    limitSciezki.store(std::clamp(poziom, 0, jadra::NAJWYZSZY), std::memory_order_relaxed);
    return dostepnaSciezka();
}

std::unique_ptr<Splot::Przygotowanie> Splot::zbuduj(const float* lewa, const float* prawa, size_t a,
                                                    double skala, double czestotliwosc) {
    auto wynik = std::make_unique<Przygotowanie>();
    Przygotowanie& r = *wynik;
    r.czestotliwosc = czestotliwosc;
    r.jadra = &jadra::zestaw(dostepnaSciezka());

    r.P = a <= static_cast<size_t>(N) ? 1 : static_cast<int32_t>((a - 1) / B);
    const size_t nP = static_cast<size_t>(r.P);
    const jadra::Uklad ukladWidm{r.jadra->K, 2, r.P}, ukladLinii{r.jadra->K, 1, r.P};
    r.widma.resize(ukladWidm.rozmiar()); // every element is written below
    r.linia.assign(ukladLinii.rozmiar(), 0.0);

    double eL = 0.0, eR = 0.0;
    for (size_t i = 0; i < a; ++i) {
        eL += static_cast<double>(lewa[i]) * static_cast<double>(lewa[i]);
        eR += static_cast<double>(prawa[i]) * static_cast<double>(prawa[i]);
    }
    const double E = eL + eR;
    const double m = a < 1 ? 0.0 : E * 0.5 / static_cast<double>(a);
    const double K = (a < 1 || m < 1.5625e-8) ? 8000.0 : 1.0 / std::sqrt(m);
    const double J = (44100.0 / czestotliwosc) * skala * K * 0.0012589254117941662;
    // A finite energy means every tap is finite, and so is every partition spectrum.
    r.pomijajCiche = std::isfinite(E) && std::isfinite(J);
    r.cichySlot.assign(nP, 1); // the delay line starts as zeros
    r.odcinki.resize(nP + 1);  // runs alternate with silent slots; one more where they wrap

    const size_t naGlowe = std::min<size_t>(a, B);
    for (size_t i = 0; i < naGlowe; ++i) {
        r.glowaL[i] = static_cast<float>(lewa[i] * J);
        r.glowaR[i] = static_cast<float>(prawa[i] * J);
    }
    for (int32_t i = 0; i < B; ++i)
        r.glowaAktywna = r.glowaAktywna || r.glowaL[i] != 0.0f || r.glowaR[i] != 0.0f;

    alignas(64) double wejscie[N];
    alignas(64) double roboczeRe[N];
    alignas(64) double roboczeIm[N];
    const float* strony[2] = {lewa, prawa};
    for (int32_t strona = 0; strona < 2; ++strona) {
        for (int32_t p = 0; p < r.P; ++p) {
            // Taps 512(p+1) … 512(p+1)+511 scaled, zeros after them; all imaginary parts zero.
            const size_t poczatek = B * (static_cast<size_t>(p) + 1);
            const size_t ile = poczatek < a ? std::min<size_t>(B, a - poczatek) : 0;
            r.jadra->skaluj(ile > 0 ? strony[strona] + poczatek : nullptr, ile, J, wejscie);
            const jadra::CelWidma cel{r.widma.data() + ukladWidm.bloki(p, strona), ukladWidm.krokBloku(),
                                      r.widma.data() + ukladWidm.ostatni(p, strona)};
            r.jadra->naprzod(wejscie, roboczeRe, roboczeIm, cel);
        }
    }
    return wynik;
}

void Splot::zamien(std::unique_ptr<Przygotowanie>& p) noexcept {
    if (!p) return;
    p_.swap(p);
    P_ = p_->P;
    wyczyscBiezacy();
}

void Splot::wyczysc() noexcept {
    if (!p_) return;
    // Every slot counts as an input frame of zeros again; where silent slots cannot be left out, the delay
    // line is zeroed for real.
    std::fill(p_->cichySlot.begin(), p_->cichySlot.end(), uint8_t(1));
    if (!p_->pomijajCiche) std::fill(p_->linia.begin(), p_->linia.end(), 0.0);
    wyczyscBiezacy();
}

void Splot::wyczyscBiezacy() noexcept {
    std::fill(std::begin(historia_), std::end(historia_), 0.0f);
    pozycjaLinii_ = 0;
    std::fill(std::begin(ramka_), std::end(ramka_), 0.0);
    std::fill(std::begin(wyjscieL_), std::end(wyjscieL_), 0.0f);
    std::fill(std::begin(wyjscieR_), std::end(wyjscieR_), 0.0f);
    pozycja_ = 0;
}

void Splot::przygotuj(const float* lewa, const float* prawa, size_t a, double skala, double czestotliwosc) {
    std::unique_ptr<Przygotowanie> p = zbuduj(lewa, prawa, a, skala, czestotliwosc);
    zamien(p);
}

// A frame of zeros transforms to a spectrum of zeros, whose products with finite partition spectra are ±0.
// Every sum starts from +0, and in round-to-nearest a sum is −0 only when both terms are, so a sum is never
// −0 and adding ±0 leaves it unchanged: such slots can be left out without changing a bit. Lists the
// partitions to sum, ascending, in runs of consecutive partitions and slots (a run ends where the slots wrap
// to 0); returns how many runs.
int32_t Splot::zbierzOdcinki(bool najnowszaCicha) noexcept {
    Przygotowanie& r = *p_;
    r.cichySlot[static_cast<size_t>(pozycjaLinii_)] = najnowszaCicha;
    int32_t ile = 0;
    int32_t slot = pozycjaLinii_;
    bool ciagly = false; // the previous partition was summed and its slot was not the last
    for (int32_t p = 0; p < P_; ++p) {
        if (r.pomijajCiche && r.cichySlot[static_cast<size_t>(slot)]) {
            ciagly = false;
        } else if (ciagly) {
            ++r.odcinki[static_cast<size_t>(ile - 1)].ile;
        } else {
            r.odcinki[static_cast<size_t>(ile++)] = {p, slot, 1};
            ciagly = true;
        }
        if (++slot == P_) {
            slot = 0;
            ciagly = false;
        }
    }
    return ile;
}

void Splot::krokBlokowy() noexcept {
    Przygotowanie& r = *p_;
    const jadra::Zestaw& j = *r.jadra;
    // The newest spectrum goes straight into the slot of the oldest one.
    pozycjaLinii_ = (pozycjaLinii_ + P_ - 1) % P_;
    const jadra::Uklad ukladLinii{j.K, 1, P_};
    const jadra::CelWidma cel{r.linia.data() + ukladLinii.bloki(pozycjaLinii_, 0), ukladLinii.krokBloku(),
                              r.linia.data() + ukladLinii.ostatni(pozycjaLinii_, 0)};
    j.naprzod(ramka_, roboczeRe_, roboczeIm_, cel);
    bool cicha = true;
    for (int32_t i = 0; i < N; ++i)
        cicha &= ramka_[i] == 0.0;
    std::memcpy(ramka_, ramka_ + B, sizeof(double) * B);

    j.mnozWidma(sumy_, r.widma.data(), r.linia.data(), P_, r.odcinki.data(), zbierzOdcinki(cicha));

    float* wyjscia[2] = {wyjscieL_, wyjscieR_};
    for (int32_t strona = 0; strona < 2; ++strona) {
        const double* sRe = sumy_ + strona * 2 * S;
        const double* sIm = sRe + S;
        // Bins 513…1023 mirror 511…1 conjugated.
        std::memcpy(widmoRe_, sRe, sizeof(double) * (B + 1));
        std::memcpy(widmoIm_, sIm, sizeof(double) * (B + 1));
        for (int32_t k = B + 1; k < N; ++k) {
            widmoRe_[k] = sRe[N - k];
            widmoIm_[k] = -sIm[N - k];
        }
        j.wstecz(widmoRe_, widmoIm_, roboczeRe_, roboczeIm_, widmoRe_);
        float* wy = wyjscia[strona];
        for (int32_t e = 0; e < B; ++e)
            wy[e] = static_cast<float>(widmoRe_[e] * 0.0009765625);
    }
}

// Runs up to the next block edge at a time. A send depends only on its own sample, so all sends of a run
// are taken before any wet sample is added, and the head computes the run's outputs together. The block
// position also serves as the history position: both start at 0 at preparation and advance together.
void Splot::przetworz(float* L, float* R, uint32_t n, float wysylka) noexcept {
    if (P_ == 0) return; // nothing prepared yet: the reverb is silent and nothing moves
    const Przygotowanie& r = *p_;
    float sumaL[B + PAS];
    float sumaR[B + PAS];
    while (n > 0) {
        const int32_t m = static_cast<int32_t>(std::min<uint32_t>(n, static_cast<uint32_t>(B - pozycja_)));
        if (r.glowaAktywna) {
            float* h = historia_ + (B - 1) + pozycja_;
            for (int32_t i = 0; i < m; ++i) {
                const float wys = 0.5f * wysylka * (L[i] + R[i]);
                ramka_[B + pozycja_ + i] = wys;
                h[i] = wys;
            }
            r.jadra->glowa(h, r.glowaL, r.glowaR, sumaL, sumaR, m);
            for (int32_t i = 0; i < m; ++i) {
                L[i] = L[i] + (wyjscieL_[pozycja_ + i] + sumaL[i]);
                R[i] = R[i] + (wyjscieR_[pozycja_ + i] + sumaR[i]);
            }
        } else {
            for (int32_t i = 0; i < m; ++i) {
                ramka_[B + pozycja_ + i] = 0.5f * wysylka * (L[i] + R[i]);
                L[i] = L[i] + wyjscieL_[pozycja_ + i];
                R[i] = R[i] + wyjscieR_[pozycja_ + i];
            }
        }
        L += m;
        R += m;
        n -= static_cast<uint32_t>(m);
        pozycja_ += m;
        if (pozycja_ == B) {
            pozycja_ = 0;
            if (r.glowaAktywna) std::memcpy(historia_, historia_ + B, sizeof(float) * (B - 1));
            krokBlokowy();
        }
    }
}
