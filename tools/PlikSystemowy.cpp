// What the renderer's files do alike on every platform: the words for a failure, and standard output's part
// of zatwierdz() and porzuc().
#include "PlikSystemowy.hpp"

#include <cerrno>

namespace render {

std::string powodBledu(int kod) {
    switch (kod) {
    case ENOENT:
        return "nie ma takiego pliku ani katalogu";
    case EACCES:
    case EPERM:
        return "brak uprawnień";
    case EISDIR:
        return "to jest katalog";
    case ENOTDIR:
        return "część ścieżki nie jest katalogiem";
    case ENOSPC:
        return "brak miejsca na dysku";
    case EROFS:
        return "system plików tylko do odczytu";
    case ENAMETOOLONG:
        return "za długa nazwa pliku";
    case EFBIG:
        return "plik byłby za duży";
    case EIO:
        return "błąd wejścia/wyjścia";
    case ELOOP:
        return "za dużo dowiązań symbolicznych w ścieżce";
    case EILSEQ:
        return "nazwa nie jest poprawnym tekstem UTF-8";
    default:
        // Windows errors are passed on as 10000 + their number (PlikSystemowyWin32.cpp).
        return kod > 10000 ? "błąd systemu Windows nr " + std::to_string(kod - 10000)
                           : "błąd systemu nr " + std::to_string(kod);
    }
}

int PlikWyjsciowy::zatwierdz(RodzajPliku& rodzaj) {
    if (zwolnijStandardowe()) return 0;
    return zastapCel(rodzaj);
}

bool PlikWyjsciowy::zwolnijStandardowe() noexcept {
    if (!standardowe_) return false;
    uchwyt_ = -1;
    standardowe_ = false;
    return true;
}

} // namespace render
