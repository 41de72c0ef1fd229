// The renderer's files at the platform's edge (its input is opened by PlikDoOdczytu, which reads regular
// files only). An output never overwrites in place: the bytes go to a new temporary file created exclusively
// in the destination's folder, which replaces the destination only when everything is written; a
// destination that exists and is not a regular file (a device, a FIFO, a folder, a symbolic link) is
// refused. "-" names standard output. Failures are errno values (0: success), worded by powodBledu().
// One implementation per platform: PlikSystemowyPosix.cpp, PlikSystemowyWin32.cpp (paths in UTF-8, opened
// through UTF-16 there); what is the same on both is in PlikSystemowy.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace render {

// The program's arguments as UTF-8 texts (on Windows from the UTF-16 command line, not the code page).
std::vector<std::string> argumentyProgramu(int argc, char** argv);

enum class RodzajPliku {
    brak,       // nothing by that name
    zwykly,     // a regular file
    katalog,    // a folder
    dowiazanie, // a symbolic link (or another reparse point on Windows)
    potok,      // a FIFO
    urzadzenie, // a character or block device
    gniazdo,    // a socket
    inny,
};

// A temporary file's name nobody can guess: ".tembrio-", twelve random letters and digits, ".tmp".
inline std::string nazwaTymczasowa() {
    static const char znaki[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device zrodlo;
    std::string nazwa = ".tembrio-";
    for (int i = 0; i < 12; ++i)
        nazwa += znaki[zrodlo() % 36];
    return nazwa + ".tmp";
}

// Opening failed because of what the path names, not because of the system: a kind we do not read or
// replace. Distinct from every errno value.
constexpr int niewlasciwyRodzaj = -1;

// What `sciezka` names, following links: words a refusal of a file PlikDoOdczytu would not open.
RodzajPliku rodzajSciezki(const std::string& sciezka);

// A system's error code (errno; GetLastError() on Windows) as the errno-like value the messages word.
int kodBledu(int kodSystemu);

// The reason for a failed file operation (an errno value), in Polish.
std::string powodBledu(int kod);

class PlikWyjsciowy {
  public:
    PlikWyjsciowy() = default;
    ~PlikWyjsciowy() { porzuc(); }
    PlikWyjsciowy(const PlikWyjsciowy&) = delete;
    PlikWyjsciowy& operator=(const PlikWyjsciowy&) = delete;

    // Checks the destination and creates the temporary file beside it ("-": standard output, refused with
    // ENOTTY on a terminal). On niewlasciwyRodzaj `rodzaj` says what the destination is, and for a link
    // celDowiazania() where it points.
    int otworz(const std::string& sciezka, RodzajPliku& rodzaj);
    // Writes all `n` bytes.
    int zapisz(const void* dane, size_t n);
    // Puts the written file in place of the destination, with the mode (and, where allowed, the owner) of
    // the file it replaces. The destination is checked again first, as in otworz().
    int zatwierdz(RodzajPliku& rodzaj);
    // Removes the temporary file unless zatwierdz() succeeded; safe to call at any time.
    void porzuc();

    bool standardoweWyjscie() const { return standardowe_; }
    const std::string& celDowiazania() const { return celDowiazania_; }

  private:
    // Lets go of standard output, which stays open (nothing to close or rename); true when the output was
    // standard output.
    bool zwolnijStandardowe() noexcept;
    // zatwierdz() for a file: the destination checked again, the temporary file closed and renamed into
    // place.
    int zastapCel(RodzajPliku& rodzaj);

    intptr_t uchwyt_ = -1;
    intptr_t katalog_ = -1;  // the destination's folder (POSIX)
    std::string nazwa_;      // the destination, in its folder
    std::string tymczasowa_; // the temporary file, in the same folder
    std::string celDowiazania_;
    bool standardowe_ = false;
};

} // namespace render
