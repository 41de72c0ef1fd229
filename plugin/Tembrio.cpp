#include "Tembrio.hpp"

#include "DistrhoPluginInfo.h"
#include "OpisStanu.hpp"
#include "StronaDomowa.hpp"
#include "reverb/Ladowanie.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace DISTRHO;

Tembrio::Tembrio() : Plugin(liczbaParametrow, liczbaStanow) {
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

Tembrio::~Tembrio() = default;

const char* Tembrio::getName() const {
    return DISTRHO_PLUGIN_NAME;
}
int64_t Tembrio::getUniqueId() const {
    return DISTRHO_PLUGIN_UNIQUE_ID;
}
int64_t Tembrio::getBrandId() const {
    return DISTRHO_PLUGIN_BRAND_ID;
}
uint32_t Tembrio::getAudioPortCount(bool input) const {
    return input ? DISTRHO_PLUGIN_NUM_INPUTS : DISTRHO_PLUGIN_NUM_OUTPUTS;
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
    if (index >= liczbaStanow) return;
    const OpisStanu& opis = opisyStanow[index];
    state.hints = opis.wskazowki;
    state.key = opis.klucz;
    state.label = opis.etykieta;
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

// Main thread: the user's file or the stored hall, as the last load gave it.
bool Tembrio::isRecordingLoaded() const {
    return czyNagranie();
}

void Tembrio::zaladujOdpowiedz(bool wymus) {
    const ZrodloPoglosu wybrane = zrodloEfektywne(zrodlo, sciezkaWav);
    std::string klucz = kluczZrodla(wybrane, sciezkaWav);
    if (!wymus && klucz == kluczOdpowiedzi) return;
    kluczOdpowiedzi = std::move(klucz);

    auto odpowiedz = std::make_unique<OdpowiedzImpulsowa>();
    odpowiedz->czestotliwosc = getSampleRate();
    nagranie_ = wybrane != ZrodloPoglosu::koscielna &&
                zbudujOdpowiedz(wybrane, sciezkaWav, odpowiedz->czestotliwosc, *odpowiedz);
    przekazanie_.wyslij(std::move(odpowiedz));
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

// Main thread, while no block runs. The restart computes the church response here when that is the source.
void Tembrio::przygotuj() {
    zastosujParametry();
    tor_.czestotliwosc = getSampleRate();
    // The engine computes the church itself during the restart, and goes back to what it did before even
    // when the restart throws (out of memory).
    struct Przywroc {
        Tor& tor;
        const bool liczKoscielna = tor.liczKoscielna;
        ~Przywroc() { tor.liczKoscielna = liczKoscielna; }
    } przywroc{tor_};
    tor_.liczKoscielna = true;
    tor_.zrestartuj();
}

// Main thread. Whatever response is pending is prepared here, so the first blocks prepare nothing.
void Tembrio::activate() {
    const bool wTle = !isOfflineProcessing();
    przekazanie_.wyrownaj(tor_, wTle);
    przygotuj();
    przekazanie_.uruchom(tor_, wTle);
}

// A processing start after a stop, with rate and block size unchanged: the running state is cleared as an
// activation clears it, without allocating. In real time the worker brings the church for exactly the
// current size when the engine's is slightly off; offline the engine computes it here, as a block would.
void Tembrio::restart() {
    zastosujParametry();
    const bool wTle = !isOfflineProcessing();
    if (!wTle && !tor_.odpowiedzZaladowana && tor_.pamiecWielkosci != tor_.ustawienia.wielkosc)
        tor_.pamiecWielkosci = -1.0f;
    tor_.wyczysc();
    if (wTle) przekazanie_.wznow(tor_);
}

// The host switched modes while active. Into offline processing: the worker is held once idle and what it
// built is taken (the wait is bounded by one build, and offline there is no deadline); from here each block
// prepares what is posted, as a renderer does. Back into real time: the worker works again, lock-free.
void Tembrio::offlineProcessingChanged() {
    if (isOfflineProcessing()) {
        przekazanie_.wyrownaj(tor_, false);
        przekazanie_.uruchom(tor_, false);
    } else {
        przekazanie_.wrocWTle(tor_);
    }
}

void Tembrio::sampleRateChanged(double) {
    przygotuj();
    zaladujOdpowiedz(true);
}

// Audio thread. Offline, a new response is prepared right at the block start where it appears; in real
// time it is prepared off this thread and taken over a few blocks later.
void Tembrio::run(const float** inputs, float** outputs, uint32_t frames) {
    const bool offline = isOfflineProcessing();
    if (offline) przekazanie_.odbierzOffline(tor_);
    if (zmianaParametrow.exchange(false)) {
        zastosujParametry();
        tor_.aktualizuj();
    }
    if (!offline) przekazanie_.odbierz(tor_);
    tor_.przetwarzaj(inputs[0], inputs[1], outputs[0], outputs[1], frames);
}

Plugin* DISTRHO::createPlugin() {
    return new Tembrio();
}
