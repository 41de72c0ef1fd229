/*
 * Keeps the open state and error details of a file reader, leaving opening, closing and single
 * reads to platform code.
 */
#include "PlikDoOdczytu.hpp"

PlikDoOdczytu::~PlikDoOdczytu() {
    zamknij();
}

bool PlikDoOdczytu::otworz(const char* sciezka) noexcept {
    zamknij();
    blad_ = BladOtwarcia::brak;
    kodSystemu_ = 0;
    rozmiar_ = 0;
    if (sciezka == nullptr || sciezka[0] == '\0') return porazka(BladOtwarcia::sciezka, 0);
    return otworzWSystemie(sciezka);
}

bool PlikDoOdczytu::porazka(BladOtwarcia blad, int kod) noexcept {
    blad_ = blad;
    kodSystemu_ = kod;
    return false;
}

void PlikDoOdczytu::zamknij() noexcept {
    // The flag lets the destructor follow an explicit close without releasing the handle twice.
    if (otwarty_) zamknijUchwyt();
    otwarty_ = false;
    uchwyt_ = -1;
}

size_t PlikDoOdczytu::czytaj(void* dokad, size_t ile) noexcept {
    if (!otwarty_) return 0;
    size_t razem = 0;
    // One system read may deliver less than asked, so reading repeats.
    while (razem < ile) {
        const size_t n = czytajRaz(static_cast<char*>(dokad) + razem, ile - razem);
        if (n == 0) break; // end of file, or an error: what arrived so far
        razem += n;
    }
    return razem;
}
