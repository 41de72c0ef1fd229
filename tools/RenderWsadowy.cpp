// Many files in one call: each input rendered into the output folder under its own file name, several at
// once (one per core unless -j says otherwise), under one progress line. Each output is the file a render
// of that input alone gives; a file that fails is named and the others go on.
#include "Renderer.hpp"
#include "WskaznikPostepu.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <thread>
#include <unistd.h>

namespace render {

namespace {

namespace fs = std::filesystem;

struct Raport {
    bool udane = false;
    const char* wyjatek = nullptr; // a render ended by an exception: why (a constant, nothing to allocate)
    std::string blad;
    std::vector<std::string> ostrzezenia;
};

// The output of each input: its file name in the folder. False with a Polish message when the folder is not
// one, an input names no file, two inputs would give one output or an output would replace an input.
bool nazwyWynikow(const std::string& katalog, const std::vector<std::string>& wejscia,
                  std::vector<std::string>& wyjscia, std::string& blad) {
    std::error_code kod;
    const fs::path folder = fs::u8path(katalog);
    if (!fs::is_directory(folder, kod)) {
        blad = "katalog wyjściowy \"" + katalog + "\" " +
               (fs::exists(folder, kod) ? "nie jest katalogiem" : "nie istnieje");
        return false;
    }
    std::map<std::string, size_t> zajete; // output → the input that gives it
    for (size_t i = 0; i < wejscia.size(); ++i) {
        const std::string nazwa = fs::u8path(wejscia[i]).filename().u8string();
        if (nazwa.empty() || nazwa == "." || nazwa == ".." || wejscia[i] == "-") {
            blad = "\"" + wejscia[i] + "\" nie jest nazwą pliku wejściowego";
            return false;
        }
        const std::string wyjscie = (folder / fs::u8path(nazwa)).u8string();
        const auto [miejsce, nowe] = zajete.emplace(wyjscie, i);
        if (!nowe) {
            blad = "pliki \"" + wejscia[miejsce->second] + "\" i \"" + wejscia[i] +
                   "\" dałyby ten sam plik wyjściowy \"" + wyjscie + "\"";
            return false;
        }
        wyjscia.push_back(wyjscie);
    }
    // An output that exists already must not be one of the inputs (also through another path or a link).
    for (size_t i = 0; i < wyjscia.size(); ++i) {
        if (!fs::exists(fs::u8path(wyjscia[i]), kod)) continue;
        for (const std::string& we : wejscia)
            if (fs::equivalent(fs::u8path(wyjscia[i]), fs::u8path(we), kod)) {
                blad = "plik wyjściowy \"" + wyjscia[i] + "\" zastąpiłby plik wejściowy \"" + we +
                       "\"; wybierz inny katalog wyjściowy";
                return false;
            }
    }
    return true;
}

} // namespace

int uruchomWsadowo(const Opcje& opcje) {
    const std::vector<std::string>& wejscia = opcje.wejscia;
    const size_t liczba = wejscia.size();
    std::vector<std::string> wyjscia;
    std::string blad;
    try {
        if (!nazwyWynikow(opcje.katalogWyjsciowy, wejscia, wyjscia, blad)) {
            std::fprintf(stderr, "tembrio: błąd: %s\n", blad.c_str());
            return 1;
        }
    } catch (const std::exception&) { // a name the platform cannot convert
        std::fputs("tembrio: błąd: nieprawidłowa nazwa pliku lub katalogu\n", stderr);
        return 1;
    }

    // The length of each render from its headers, for the progress line (0 for a file that will fail).
    std::vector<uint64_t> szacunek(liczba, 0);
    double sekundyRazem = 0.0;
    for (size_t i = 0; i < liczba; ++i) {
        WejscieWav wejscie;
        std::string pominiety;
        if (!wejscie.otworz(wejscia[i], pominiety)) continue;
        szacunek[i] = ramkiWyniku(wejscie.ramki(), wejscie.czestotliwosc(), opcje.ogon);
        sekundyRazem += double(szacunek[i]) / wejscie.czestotliwosc();
    }
    uint64_t ramkiRazem = 0;
    for (uint64_t r : szacunek)
        ramkiRazem += r;

    std::vector<std::optional<Raport>> raporty(liczba);
    std::mutex zamek;
    std::condition_variable zmiana;
    std::atomic<size_t> nastepny{0}, ukonczone{0};
    std::atomic<int64_t> zrobione{0}; // frames, counted against the estimates

    auto pracuj = [&] {
        for (;;) {
            const size_t i = nastepny.fetch_add(1);
            if (i >= liczba) return;
            Raport raport;
            uint64_t dodane = 0;
            try {
                raport.udane = renderujPlik(wejscia[i], wyjscia[i], opcje, raport.blad, raport.ostrzezenia,
                                            [&](uint64_t z, uint64_t) {
                                                zrobione.fetch_add(int64_t(z) - int64_t(dodane));
                                                dodane = z;
                                            });
            } catch (const std::bad_alloc&) {
                raport.udane = false;
                raport.wyjatek = "za mało pamięci";
            } catch (...) {
                raport.udane = false;
                raport.wyjatek = "nieoczekiwany błąd";
            }
            zrobione.fetch_add(int64_t(szacunek[i]) - int64_t(dodane));
            {
                std::lock_guard<std::mutex> z(zamek);
                raporty[i] = std::move(raport);
            }
            ukonczone.fetch_add(1);
            zmiana.notify_one();
        }
    };

    // Joined before the shared state above goes, however this function is left.
    struct Watki {
        std::vector<std::thread> w;
        ~Watki() {
            for (std::thread& t : w)
                t.join();
        }
    } watki;
    const size_t ileWatkow = std::min<size_t>(
        liczba, opcje.watki != 0 ? opcje.watki : std::max(1u, std::thread::hardware_concurrency()));
    try {
        for (size_t k = 0; k < ileWatkow; ++k)
            watki.w.emplace_back(pracuj);
    } catch (const std::system_error&) { // fewer threads than asked: those there are do the work
    }
    if (watki.w.empty()) pracuj();

    // Reports in the order of the inputs, each as soon as it and those before it are done.
    WskaznikPostepu wskaznik(stderr, ::isatty(2) != 0, sekundyRazem);
    std::set<std::string> ostrzezeniaPokazane; // a warning for every file (a value out of range) once
    std::vector<std::string> nieudane;
    size_t wypisane = 0;
    std::unique_lock<std::mutex> z(zamek);
    while (wypisane < liczba) {
        zmiana.wait_for(z, std::chrono::milliseconds(100));
        while (wypisane < liczba && raporty[wypisane]) {
            const Raport raport = std::move(*raporty[wypisane]);
            const std::string& wejscie = wejscia[wypisane];
            ++wypisane;
            z.unlock();
            wskaznik.wyczysc();
            for (const std::string& o : raport.ostrzezenia)
                if (ostrzezeniaPokazane.insert(o).second)
                    std::fprintf(stderr, "tembrio: ostrzeżenie: %s\n", o.c_str());
            if (!raport.udane) {
                std::fprintf(stderr, "tembrio: błąd: %s: %s\n", wejscie.c_str(),
                             raport.wyjatek != nullptr ? raport.wyjatek : raport.blad.c_str());
                nieudane.push_back(wejscie);
            }
            z.lock();
        }
        const int64_t gotowe = zrobione.load();
        const double ulamek =
            ramkiRazem == 0 ? 1.0 : double(std::max<int64_t>(gotowe, 0)) / double(ramkiRazem);
        z.unlock();
        wskaznik.pokaz(ulamek, ukonczone.load(), liczba);
        z.lock();
    }
    z.unlock();
    wskaznik.wyczysc();

    if (nieudane.empty()) return 0;
    std::string lista;
    for (const std::string& n : nieudane)
        lista += (lista.empty() ? "\"" : ", \"") + n + "\"";
    std::fprintf(stderr, "tembrio: błąd: nie udało się wyrenderować %zu z %zu %s: %s\n", nieudane.size(),
                 liczba, liczba == 1 ? "pliku" : "plików", lista.c_str());
    return 1;
}

} // namespace render
