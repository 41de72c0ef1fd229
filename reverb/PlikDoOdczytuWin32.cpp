// PlikDoOdczytu on Windows: the UTF-8 path strictly converted to UTF-16 and opened with CreateFileW, then
// judged by the opened handle's type (a pipe, a console or another device is refused).
#if defined(_WIN32)

#include "PlikDoOdczytu.hpp"
#include "Utf16.hpp"

#include <string>
#include <windows.h>

bool PlikDoOdczytu::otworzWSystemie(const char* sciezka) noexcept {
    std::wstring szeroka;
    try {
        std::u16string utf16;
        if (!Utf16::zUtf8(sciezka, utf16)) return porazka(BladOtwarcia::sciezka, 0);
        szeroka.assign(utf16.begin(), utf16.end());
    } catch (...) { // out of memory for the path
        return porazka(BladOtwarcia::system, int(ERROR_NOT_ENOUGH_MEMORY));
    }

    HANDLE const h =
        CreateFileW(szeroka.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD kod = GetLastError();
        // A folder cannot be opened this way at all; say what it is rather than "access denied".
        const DWORD atrybuty = GetFileAttributesW(szeroka.c_str());
        if (atrybuty != INVALID_FILE_ATTRIBUTES && (atrybuty & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return porazka(BladOtwarcia::katalog, int(kod));
        return porazka(BladOtwarcia::system, int(kod));
    }
    BY_HANDLE_FILE_INFORMATION informacje{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &informacje) ||
        (informacje.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        const bool katalog = (informacje.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        CloseHandle(h);
        return porazka(katalog ? BladOtwarcia::katalog : BladOtwarcia::nieZwykly, 0);
    }
    uchwyt_ = reinterpret_cast<intptr_t>(h);
    otwarty_ = true;
    rozmiar_ = (uint64_t(informacje.nFileSizeHigh) << 32) | informacje.nFileSizeLow;
    return true;
}

void PlikDoOdczytu::zamknijUchwyt() noexcept {
    CloseHandle(reinterpret_cast<HANDLE>(uchwyt_));
}

size_t PlikDoOdczytu::czytajRaz(char* dokad, size_t ile) noexcept {
    DWORD przeczytane = 0;
    const DWORD porcja = ile < 0x40000000u ? DWORD(ile) : 0x40000000u;
    return ReadFile(reinterpret_cast<HANDLE>(uchwyt_), dokad, porcja, &przeczytane, nullptr) ? przeczytane
                                                                                             : 0;
}

#endif
