#include "PlikSystemowy.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

namespace {

RodzajPliku rodzaj(mode_t tryb) {
    if (S_ISREG(tryb)) return RodzajPliku::zwykly;
    if (S_ISDIR(tryb)) return RodzajPliku::katalog;
    if (S_ISLNK(tryb)) return RodzajPliku::dowiazanie;
    if (S_ISFIFO(tryb)) return RodzajPliku::potok;
    if (S_ISCHR(tryb) || S_ISBLK(tryb)) return RodzajPliku::urzadzenie;
    if (S_ISSOCK(tryb)) return RodzajPliku::gniazdo;
    return RodzajPliku::inny;
}

#ifdef O_PATH
constexpr int flagiKatalogu = O_PATH | O_DIRECTORY | O_CLOEXEC; // search permission is enough
#else
constexpr int flagiKatalogu = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// What `nazwa` in the folder is, without following a link; a missing name is RodzajPliku::brak.
int sprawdzCel(int katalog, const std::string& nazwa, RodzajPliku& wynik, struct stat& st) {
    if (::fstatat(katalog, nazwa.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return errno;
        wynik = RodzajPliku::brak;
        return 0;
    }
    wynik = rodzaj(st.st_mode);
    return 0;
}

} // namespace

std::vector<std::string> argumentyProgramu(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

RodzajPliku rodzajSciezki(const std::string& sciezka) {
    struct stat st;
    if (::stat(sciezka.c_str(), &st) != 0) return RodzajPliku::brak;
    return rodzaj(st.st_mode);
}

int kodBledu(int kodSystemu) {
    return kodSystemu;
}

int PlikWyjsciowy::otworz(const std::string& sciezka, RodzajPliku& rodzajPliku) {
    porzuc();
    if (sciezka == "-") {
        if (::isatty(1)) return ENOTTY;
        standardowe_ = true;
        uchwyt_ = 1;
        return 0;
    }
    // Everything below works on names inside the folder opened once, so the folder cannot be swapped
    // between the checks and the rename.
    const size_t ukosnik = sciezka.find_last_of('/');
    const std::string katalog = ukosnik == std::string::npos ? "." : sciezka.substr(0, ukosnik + 1);
    nazwa_ = ukosnik == std::string::npos ? sciezka : sciezka.substr(ukosnik + 1);
    if (nazwa_.empty() || nazwa_ == "." || nazwa_ == "..") {
        rodzajPliku = RodzajPliku::katalog;
        return niewlasciwyRodzaj;
    }
    const int k = ::open(katalog.c_str(), flagiKatalogu);
    if (k < 0) return errno;
    katalog_ = k;

    struct stat st;
    if (const int kod = sprawdzCel(k, nazwa_, rodzajPliku, st)) return kod;
    if (rodzajPliku != RodzajPliku::brak && rodzajPliku != RodzajPliku::zwykly) {
        if (rodzajPliku == RodzajPliku::dowiazanie) {
            char cel[4096];
            const ssize_t n = ::readlinkat(k, nazwa_.c_str(), cel, sizeof cel);
            if (n > 0) celDowiazania_.assign(cel, size_t(n));
        }
        return niewlasciwyRodzaj;
    }

    // O_EXCL with O_CREAT never follows a link and never opens what is there already; a taken name is
    // tried again with other random characters.
    for (int proba = 0; proba < 100; ++proba) {
        const std::string nazwa = nazwaTymczasowa();
        const int fd = ::openat(k, nazwa.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            uchwyt_ = fd;
            tymczasowa_ = nazwa;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int PlikWyjsciowy::zapisz(const void* dane, size_t n) {
    const char* p = static_cast<const char*>(dane);
    while (n > 0) {
        const ssize_t w = ::write(int(uchwyt_), p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += w;
        n -= size_t(w);
    }
    return 0;
}

int PlikWyjsciowy::zastapCel(RodzajPliku& rodzajPliku) {
    struct stat st;
    if (const int kod = sprawdzCel(int(katalog_), nazwa_, rodzajPliku, st)) return kod;
    if (rodzajPliku != RodzajPliku::brak && rodzajPliku != RodzajPliku::zwykly) return niewlasciwyRodzaj;
    if (rodzajPliku == RodzajPliku::zwykly) {
        // The owner first: a change of owner clears the set-user-ID bits the mode then restores. Only the
        // superuser may give a file away; a group change may be allowed alone.
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
            ::fchown(int(uchwyt_), st.st_uid, st.st_gid) != 0)
            (void)!::fchown(int(uchwyt_), uid_t(-1), st.st_gid);
        if (::fchmod(int(uchwyt_), st.st_mode & 07777) != 0) return errno;
    }
    const int fd = int(uchwyt_);
    uchwyt_ = -1;
    if (::close(fd) != 0) return errno; // some file systems report a failed write only here
    if (::renameat(int(katalog_), tymczasowa_.c_str(), int(katalog_), nazwa_.c_str()) != 0) return errno;
    tymczasowa_.clear();
    ::close(int(katalog_));
    katalog_ = -1;
    return 0;
}

void PlikWyjsciowy::porzuc() {
    zwolnijStandardowe();
    if (uchwyt_ >= 0) ::close(int(uchwyt_));
    uchwyt_ = -1;
    if (katalog_ >= 0) {
        if (!tymczasowa_.empty()) ::unlinkat(int(katalog_), tymczasowa_.c_str(), 0);
        ::close(int(katalog_));
    }
    katalog_ = -1;
    tymczasowa_.clear();
    nazwa_.clear();
    celDowiazania_.clear();
}

} // namespace render
