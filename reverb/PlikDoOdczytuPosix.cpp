// PlikDoOdczytu on POSIX systems: opened without blocking, then judged by fstat on the opened descriptor, so
// nothing can swap the file between the check and the read.
#if !defined(_WIN32)

#include "PlikDoOdczytu.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PlikDoOdczytu::otworzWSystemie(const char* sciezka) noexcept {
    // O_NONBLOCK: opening a FIFO with no writer, or a terminal or modem line, returns at once.
    int fd;
    do {
        fd = ::open(sciezka, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int kod = errno;
        // A socket cannot be opened at all (ENXIO); say what it is rather than what the system said.
        struct stat st;
        if (kod == ENXIO && ::stat(sciezka, &st) == 0 && S_ISSOCK(st.st_mode))
            return porazka(BladOtwarcia::nieZwykly, kod);
        return porazka(BladOtwarcia::system, kod);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int kod = errno;
        ::close(fd);
        return porazka(BladOtwarcia::system, kod);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return porazka(S_ISDIR(st.st_mode) ? BladOtwarcia::katalog : BladOtwarcia::nieZwykly, 0);
    }
    // Reads of a regular file never wait anyway; the flag is cleared so the descriptor is an ordinary one.
    const int flagi = ::fcntl(fd, F_GETFL);
    if (flagi >= 0) ::fcntl(fd, F_SETFL, flagi & ~O_NONBLOCK);

    uchwyt_ = fd;
    otwarty_ = true;
    rozmiar_ = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    return true;
}

void PlikDoOdczytu::zamknijUchwyt() noexcept {
    ::close(int(uchwyt_));
}

size_t PlikDoOdczytu::czytajRaz(char* dokad, size_t ile) noexcept {
    for (;;) {
        const ssize_t n = ::read(int(uchwyt_), dokad, ile);
        if (n >= 0) return size_t(n);
        if (errno != EINTR) return 0;
    }
}

#endif
