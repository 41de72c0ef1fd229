// A file a user named (an impulse response, the renderer's input), opened for reading. Only a regular file
// is opened: a FIFO, a device, a socket or a folder is refused at once, without waiting for a writer or a
// device, and the size is known from the opened file before anything is read, so an endless source can
// never be read. On Windows the path goes through UTF-16. The platform code is in PlikDoOdczytuPosix.cpp and
// PlikDoOdczytuWin32.cpp. Any thread, one at a time per object.
#pragma once

#include <cstddef>
#include <cstdint>

enum class BladOtwarcia {
    brak,      // opened
    sciezka,   // no path, an empty one, or (Windows) one that is not well-formed UTF-8
    system,    // the system refused to open it (missing, no permission, a socket): see kodSystemu()
    katalog,   // a folder
    nieZwykly, // a FIFO, a device or anything else that is not a regular file
};

class PlikDoOdczytu {
  public:
    PlikDoOdczytu() = default;
    ~PlikDoOdczytu(); // closes the file
    PlikDoOdczytu(const PlikDoOdczytu&) = delete;
    PlikDoOdczytu& operator=(const PlikDoOdczytu&) = delete;

    // Opens `sciezka` (UTF-8 on Windows; the bytes as they are elsewhere), closing what was open before.
    // False when it is not a regular file that can be read; blad() and kodSystemu() say why.
    bool otworz(const char* sciezka) noexcept;
    void zamknij() noexcept;

    bool otwarty() const noexcept { return otwarty_; }
    BladOtwarcia blad() const noexcept { return blad_; }
    int kodSystemu() const noexcept { return kodSystemu_; } // errno, or GetLastError() on Windows; 0 if none
    uint64_t rozmiar() const noexcept { return rozmiar_; }  // the size when it was opened

    // Reads up to `ile` bytes into `dokad`; fewer only at the end of the file or on a read error, 0 then.
    size_t czytaj(void* dokad, size_t ile) noexcept;

  private:
    // The platform's parts: opening a non-empty path, closing, and one read (0 at the end or on an error).
    bool otworzWSystemie(const char* sciezka) noexcept;
    void zamknijUchwyt() noexcept;
    size_t czytajRaz(char* dokad, size_t ile) noexcept;
    bool porazka(BladOtwarcia blad, int kod) noexcept;

    bool otwarty_ = false;
    intptr_t uchwyt_ = -1; // a file descriptor, or a HANDLE on Windows; owned, closed by zamknij()
    uint64_t rozmiar_ = 0;
    BladOtwarcia blad_ = BladOtwarcia::brak;
    int kodSystemu_ = 0;
};
