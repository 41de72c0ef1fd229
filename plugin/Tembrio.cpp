#include "Tembrio.hpp"

#include "StronaDomowa.hpp"
#include "reverb/Ladowanie.hpp"

#include <algorithm>
#include <cmath>

using namespace DISTRHO;

Tembrio::Tembrio() : Plugin(liczbaParametrow, 0, 2) {
    for (uint32_t i = 0; i < liczbaParametrow; ++i) {
        const OpisParametru& opis = opisyParametrow[i];
        if (opis.czyPrzelacznik)
            tor_.ustawienia.*opis.polePrzelacznika = opis.domyslna > 0.5f;
        else
            tor_.ustawienia.*opis.poleWartosci = opis.domyslna;
    }
    for (uint32_t i = 0; i < liczbaParametrow; ++i)
        wartosci[i].exchange(opisyParametrow[i].domyslna);
}

Tembrio::~Tembrio() {
    delete nowaOdpowiedz.exchange(nullptr);
    delete zuzytaOdpowiedz.exchange(nullptr);
}

const char* Tembrio::getLabel() const {
    return "Tembrio";
}
const char* Tembrio::getDescription() const {
    return "Tembrio: korektor, de-esser, kompresor, ciepło, dubler, echo i pogłos.";
}
const char* Tembrio::getMaker() const {
    return "Zorvela";
}
const char* Tembrio::getHomePage() const {
    return stronaDomowa;
}
const char* Tembrio::getLicense() const {
    return "Zorvela";
}
uint32_t Tembrio::getVersion() const {
    return 0x10200;
}

void Tembrio::initParameter(uint32_t index, Parameter& parameter) {
    if (index >= liczbaParametrow) return;
    const OpisParametru& opis = opisyParametrow[index];
    parameter.hints = opis.wskazowki;
    parameter.name = opis.nazwa;
    parameter.symbol = opis.symbol;
    parameter.ranges.min = opis.minimum;
    parameter.ranges.max = opis.maksimum;
    parameter.ranges.def = opis.domyslna;
}

void Tembrio::initState(uint32_t index, State& state) {
    if (index == 0) {
        state.hints = 7;
        state.key = "poglos_wav";
        state.label = "Nagranie pogłosu (WAV)";
    } else {
        state.hints = 0;
        state.key = "poglos_zrodlo";
        state.label = "Pogłos: serafa / hall / plik";
    }
    state.defaultValue.clear();
}

float Tembrio::getParameterValue(uint32_t index) const {
    return index < liczbaParametrow ? wartosci[index].load() : 0.0f;
}

// Audio thread for automation within a block, main thread otherwise. Values are kept inside their
// parameter's range and NaN falls back to the default, whatever path they came by.
void Tembrio::setParameterValue(uint32_t index, float value) {
    if (index >= liczbaParametrow) return;
    const OpisParametru& opis = opisyParametrow[index];
    if (std::isnan(value)) value = opis.domyslna;
    value = std::clamp(value, 0.0f, opis.czyPrzelacznik ? 1.0f : 100.0f);
    wartosci[index].exchange(value);
    zmianaParametrow.exchange(true);
}

void Tembrio::setState(const char* key, const char* value) {
    const std::string tekst = value != nullptr ? value : "";
    if (std::string_view(key) == "poglos_wav") {
        sciezkaWav = tekst;
        zaladujOdpowiedz(false);
    } else if (std::string_view(key) == "poglos_zrodlo") {
        zrodlo = tekst;
        zaladujOdpowiedz(false);
    }
}

void Tembrio::zaladujOdpowiedz(bool wymus) {
    const ZrodloPoglosu wybrane = zrodloEfektywne(zrodlo, sciezkaWav);
    std::string klucz = kluczZrodla(wybrane, sciezkaWav);
    if (!wymus && klucz == kluczOdpowiedzi) return;
    kluczOdpowiedzi = std::move(klucz);

    delete zuzytaOdpowiedz.exchange(nullptr);
    auto* odpowiedz = new OdpowiedzImpulsowa;
    if (wybrane != ZrodloPoglosu::koscielna)
        zbudujOdpowiedz(wybrane, sciezkaWav, getSampleRate(), *odpowiedz);
    delete nowaOdpowiedz.exchange(odpowiedz);
}

void Tembrio::zastosujParametry() noexcept {
    for (uint32_t i = 0; i < liczbaParametrow; ++i) {
        const OpisParametru& opis = opisyParametrow[i];
        const float v = wartosci[i].load();
        if (opis.czyPrzelacznik)
            tor_.ustawienia.*opis.polePrzelacznika = v > 0.5f;
        else
            tor_.ustawienia.*opis.poleWartosci = v;
    }
}

void Tembrio::przygotuj() {
    zastosujParametry();
    tor_.czestotliwosc = getSampleRate();
    tor_.zrestartuj();
}

void Tembrio::activate() {
    przygotuj();
}

void Tembrio::sampleRateChanged(double) {
    przygotuj();
    zaladujOdpowiedz(true);
}

// Audio thread.
void Tembrio::run(const float** inputs, float** outputs, uint32_t frames) {
    if (OdpowiedzImpulsowa* p = nowaOdpowiedz.exchange(nullptr)) {
        if (p->pusta()) {
            // Back to the computed church response; allocates while it is computed.
            tor_.odpowiedzZaladowana = false;
            tor_.pamiecWielkosci = -1.0f;
            tor_.aktualizuj();
        } else {
            // Preparing the convolution for the new response allocates.
            tor_.splot.czestotliwosc = tor_.czestotliwosc;
            tor_.splot.ustawTablice();
            tor_.splot.przygotuj(p->lewa.data(), p->prawa.data(), std::min(p->lewa.size(), p->prawa.size()),
                                 1.0);
            tor_.odpowiedzZaladowana = true;
        }
        delete zuzytaOdpowiedz.exchange(p);
    }
    if (zmianaParametrow.exchange(false)) {
        zastosujParametry();
        tor_.aktualizuj();
    }
    tor_.przetwarzaj(inputs[0], inputs[1], outputs[0], outputs[1], frames);
}

Plugin* DISTRHO::createPlugin() {
    return new Tembrio();
}
