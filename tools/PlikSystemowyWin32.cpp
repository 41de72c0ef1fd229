/*
 * Turns UTF-8 paths into UTF-16 for the Win32 calls, and the system's error codes into the
 * errno-like values that powodBledu() words. An output begins in otworz(), which checks the
 * destination and creates a temporary file in its folder; zapisz() fills that file, and
 * zastapCel() closes it and moves it into place. uchwyt_ and tymczasowa_ carry the state between
 * these steps, and porzuc() undoes what they still hold. nazwa_ and tymczasowa_ keep the folder
 * part of the path here, so katalog_ stays unused.
 */
#include "PlikSystemowy.hpp"

#include <cerrno>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>

namespace render {

namespace {

// UTF-8 → UTF-16, strictly: a path that is not valid UTF-8 names no file.
bool szerokie(const std::string& tekst, std::wstring& wynik) {
    wynik.clear();
    // MultiByteToWideChar fails on a length of 0, so empty text is answered before it.
    if (tekst.empty()) return true;
    // The first call only counts the UTF-16 units, the second fills the buffer: "ż.wav" is 6 bytes
    // but 5 units.
    const int n =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, tekst.data(), int(tekst.size()), nullptr, 0);
    if (n <= 0) return false;
    wynik.resize(size_t(n));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, tekst.data(), int(tekst.size()), wynik.data(),
                               n) == n;
}

int kodBleduWindows(DWORD blad) {
    switch (blad) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        // Code 21, for instance, becomes 10021, which powodBledu() shows as Windows error 21. A
        // code of 0 must not pass for success, so it becomes EIO.
        return int(blad) > 0 ? 10000 + int(blad) : EIO; // shown by number
    }
}

// Call it straight after the failed call, since another system call may overwrite the code.
int ostatniBlad() {
    return kodBleduWindows(GetLastError());
}

// What an open handle is: a file on a disk, a folder, a link, or something else (console, pipe, device).
RodzajPliku rodzajUchwytu(HANDLE h) {
    const DWORD typ = GetFileType(h);
    if (typ == FILE_TYPE_PIPE) return RodzajPliku::potok;
    if (typ == FILE_TYPE_CHAR) return RodzajPliku::urzadzenie;
    if (typ != FILE_TYPE_DISK) return RodzajPliku::inny;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return RodzajPliku::inny;
    // Tested before the folder attribute, because a link to a folder carries both.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return RodzajPliku::dowiazanie;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return RodzajPliku::katalog;
    return RodzajPliku::zwykly;
}

// What the path names, without following a link; a missing name is RodzajPliku::brak.
int sprawdzCel(const std::wstring& sciezka, RodzajPliku& wynik) {
    // Access 0 asks for attributes only. Backup semantics let a folder be opened, and the reparse
    // flag opens a link itself instead of its target.
    const HANDLE h =
        CreateFileW(sciezka.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD blad = GetLastError();
        // Only a missing last name counts as brak; a missing folder (ERROR_PATH_NOT_FOUND) is an
        // error, as nothing could be created there.
        if (blad != ERROR_FILE_NOT_FOUND) return kodBleduWindows(blad);
        wynik = RodzajPliku::brak;
        return 0;
    }
    wynik = rodzajUchwytu(h);
    CloseHandle(h);
    return 0;
}

} // namespace

std::vector<std::string> argumentyProgramu(int argc, char** argv) {
    int n = 0;
    // argv serves only as the fallback when the UTF-16 command line cannot be split. The local
    // array hides the function szerokie() here.
    LPWSTR* szerokie = CommandLineToArgvW(GetCommandLineW(), &n);
    if (szerokie == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> wynik;
    for (int i = 1; i < n; ++i) {
        // Length -1 makes the count include the terminating zero: "--okno" gives 7, and the resize
        // below cuts it to 6.
        const int dlugosc = WideCharToMultiByte(CP_UTF8, 0, szerokie[i], -1, nullptr, 0, nullptr, nullptr);
        std::string tekst(size_t(dlugosc > 0 ? dlugosc : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, szerokie[i], -1, tekst.data(), dlugosc, nullptr, nullptr);
        tekst.resize(tekst.size() - 1);
        wynik.push_back(tekst);
    }
    LocalFree(szerokie);
    return wynik;
}

RodzajPliku rodzajSciezki(const std::string& sciezka) {
    std::wstring w;
    if (!szerokie(sciezka, w)) return RodzajPliku::brak;
    // Without the reparse flag the open follows links, unlike sprawdzCel(). Every failure to open
    // is reported as brak.
    const HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return RodzajPliku::brak;
    const RodzajPliku wynik = rodzajUchwytu(h);
    CloseHandle(h);
    return wynik;
}

int kodBledu(int kodSystemu) {
    return kodBleduWindows(DWORD(kodSystemu));
}

int PlikWyjsciowy::otworz(const std::string& sciezka, RodzajPliku& rodzajPliku) {
    porzuc();
    if (sciezka == "-") {
        const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
        // A null handle means the process has no standard output.
        if (h == nullptr || h == INVALID_HANDLE_VALUE) return EBADF;
        if (GetFileType(h) == FILE_TYPE_CHAR) return ENOTTY;
        standardowe_ = true;
        uchwyt_ = intptr_t(h);
        return 0;
    }
    std::wstring cel;
    if (!szerokie(sciezka, cel)) return EILSEQ;
    if (const int kod = sprawdzCel(cel, rodzajPliku)) return kod;
    if (rodzajPliku != RodzajPliku::brak && rodzajPliku != RodzajPliku::zwykly) return niewlasciwyRodzaj;
    nazwa_ = sciezka;

    // The separator stays in the folder part, so "D:\a\b.png" gives "D:\a\" and "D:b.png" gives
    // "D:". Without one the part is empty and the temporary file lands in the current folder.
    const size_t ukosnik = sciezka.find_last_of("/\\:");
    const std::string katalog = ukosnik == std::string::npos ? "" : sciezka.substr(0, ukosnik + 1);
    // CREATE_NEW never opens what is there already; a taken name is tried again.
    for (int proba = 0; proba < 100; ++proba) {
        const std::string nazwa = katalog + nazwaTymczasowa();
        std::wstring w;
        if (!szerokie(nazwa, w)) return EILSEQ;
        const HANDLE h =
            CreateFileW(w.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            uchwyt_ = intptr_t(h);
            tymczasowa_ = nazwa;
            return 0;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return ostatniBlad();
    }
    return EEXIST;
}

int PlikWyjsciowy::zapisz(const void* dane, size_t n) {
    const char* p = static_cast<const char*>(dane);
    while (n > 0) {
        // WriteFile takes a 32-bit count, so a larger block goes out in pieces of at most 1 GiB;
        // the loop advances by what was really written.
        const DWORD porcja = DWORD(n < 0x40000000u ? n : 0x40000000u);
        DWORD w = 0;
        if (!WriteFile(HANDLE(uchwyt_), p, porcja, &w, nullptr)) return ostatniBlad();
        p += w;
        n -= w;
    }
    return 0;
}

int PlikWyjsciowy::zastapCel(RodzajPliku& rodzajPliku) {
    std::wstring cel, tymczasowa;
    if (!szerokie(nazwa_, cel) || !szerokie(tymczasowa_, tymczasowa)) return EILSEQ;
    if (const int kod = sprawdzCel(cel, rodzajPliku)) return kod;
    if (rodzajPliku != RodzajPliku::brak && rodzajPliku != RodzajPliku::zwykly) return niewlasciwyRodzaj;
    const HANDLE h = HANDLE(uchwyt_);
    // Forgotten before the close, so porzuc() cannot close the handle a second time. The close
    // itself must precede the move, since the file was opened without sharing.
    uchwyt_ = -1;
    if (!CloseHandle(h)) return ostatniBlad();
    // ReplaceFileW keeps the replaced file's attributes and security descriptor.
    const bool zastapiony =
        rodzajPliku == RodzajPliku::zwykly
            ? ReplaceFileW(cel.c_str(), tymczasowa.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                           nullptr) != 0
            : MoveFileExW(tymczasowa.c_str(), cel.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    // On failure tymczasowa_ keeps its path, so porzuc() still deletes the file.
    if (!zastapiony) return ostatniBlad();
    tymczasowa_.clear();
    return 0;
}

void PlikWyjsciowy::porzuc() {
    // This resets uchwyt_ for standard output, which keeps the close below from touching it. A
    // real file is closed first because an unshared open handle would block its deletion.
    zwolnijStandardowe();
    if (uchwyt_ != -1) CloseHandle(HANDLE(uchwyt_));
    uchwyt_ = -1;
    if (!tymczasowa_.empty()) {
        std::wstring w;
        if (szerokie(tymczasowa_, w)) DeleteFileW(w.c_str());
    }
    tymczasowa_.clear();
    nazwa_.clear();
    celDowiazania_.clear();
}

} // namespace render
