// Test helpers for the renderer's program: running it with its error output (or standard output) sent to a
// descriptor, in a child process with a time limit, and looking at the files it leaves.
#pragma once

#include "tools/RenderOkna.hpp"
#include "tools/Renderer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testy {

// The program as main() runs it: the editor picture with --okno, else audio.
inline int uruchomProgram(const std::vector<std::string>& argumenty) {
    return render::czyTrybOkna(argumenty) ? render::uruchomOkno(argumenty) : render::uruchom(argumenty);
}

// Runs the program with the descriptor `cel` in place of `strumien` (1 or 2) for the time of the call.
inline int uruchomZDeskryptorem(int strumien, int cel, const std::vector<std::string>& argumenty) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int zapas = ::dup(strumien);
    ::dup2(cel, strumien);
    const int wynik = uruchomProgram(argumenty);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(zapas, strumien);
    ::close(zapas);
    return wynik;
}

inline std::string tresc(const std::string& sciezka) {
    std::ifstream plik(sciezka, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(plik)), std::istreambuf_iterator<char>());
}

// Runs the program with its error output in the file `plikBledow`, whose text goes to `bledy` when given.
inline int uruchomZBledami(const std::string& plikBledow, const std::vector<std::string>& argumenty,
                           std::string* bledy = nullptr) {
    FILE* f = std::fopen(plikBledow.c_str(), "w");
    const int wynik = uruchomZDeskryptorem(2, ::fileno(f), argumenty);
    std::fclose(f);
    if (bledy != nullptr) *bledy = tresc(plikBledow);
    return wynik;
}

// Runs the program in a child process, its error output in `plikBledow`: the exit status, or -1 when it
// had not ended after `sekundy` (it is then killed), so a hang fails a test instead of stopping the run.
inline int uruchomZLimitem(double sekundy, const std::string& plikBledow,
                           const std::vector<std::string>& argumenty, std::string* bledy = nullptr) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t dziecko = ::fork();
    if (dziecko == 0) {
        FILE* f = std::fopen(plikBledow.c_str(), "w");
        ::dup2(::fileno(f), 2);
        const int wynik = uruchomProgram(argumenty);
        std::fflush(stderr);
        ::_exit(wynik);
    }
    int status = 0;
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::duration<double>(sekundy);
    int wynik = -1;
    for (;;) {
        if (::waitpid(dziecko, &status, WNOHANG) == dziecko) {
            wynik = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > koniec) {
            ::kill(dziecko, SIGKILL);
            ::waitpid(dziecko, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (bledy != nullptr) *bledy = tresc(plikBledow);
    return wynik;
}

// A run with the error output on a pseudo-terminal: the exit status, the seconds it took and what the
// terminal received. `terminal` is false when the system offers no pseudo-terminal.
struct NaTerminalu {
    bool terminal = false;
    int kod = -1;
    double sekundy = 0.0;
    std::string wyjscie;
};

inline NaTerminalu uruchomNaTerminalu(const std::vector<std::string>& argumenty) {
    NaTerminalu wynik;
    const int glowny = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (glowny < 0 || ::grantpt(glowny) != 0 || ::unlockpt(glowny) != 0) return wynik;
    const int terminal = ::open(::ptsname(glowny), O_RDWR | O_NOCTTY);
    if (terminal < 0) return wynik;
    wynik.terminal = true;
    const auto start = std::chrono::steady_clock::now();
    wynik.kod = uruchomZDeskryptorem(2, terminal, argumenty);
    wynik.sekundy = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The terminal passes the bytes on asynchronously: read until it has been quiet for a while.
    pollfd czekaj = {glowny, POLLIN, 0};
    char bufor[4096];
    while (::poll(&czekaj, 1, 300) > 0) {
        const ssize_t n = ::read(glowny, bufor, sizeof bufor);
        if (n <= 0) break;
        wynik.wyjscie.append(bufor, size_t(n));
    }
    ::close(terminal);
    ::close(glowny);
    return wynik;
}

// Runs the program with its error output on a pseudo-terminal and checks the progress line: shown once the
// run took longer than the line's first delay (the render is most of a run this long), starting the output,
// rewritten in place without a new line, holding each of `fragmenty`, erased at the end (overwritten by as
// many spaces, the cursor back at its start). Skips the test without a pseudo-terminal.
inline void sprawdzLiniePostepu(const std::vector<std::string>& argumenty,
                                const std::vector<std::string>& fragmenty) {
    const NaTerminalu t = uruchomNaTerminalu(argumenty);
    if (!t.terminal) GTEST_SKIP() << "no pseudo-terminal";
    EXPECT_EQ(t.kod, 0);
    const std::string& w = t.wyjscie;
    if (t.sekundy > 1.2) {
        EXPECT_FALSE(w.empty()) << t.sekundy << " s without a progress line";
    }
    if (w.empty()) return;
    EXPECT_EQ(w.rfind("\rRenderowanie: ", 0), 0u) << w;
    for (const std::string& f : fragmenty)
        EXPECT_NE(w.find(f), std::string::npos) << f << " in " << w;
    EXPECT_EQ(w.find('\n'), std::string::npos) << w;
    const size_t ostatniaLinia = w.rfind("\rRenderowanie: ");
    const size_t zmazanie = w.find('\r', ostatniaLinia + 1);
    ASSERT_NE(zmazanie, std::string::npos) << w;
    EXPECT_EQ(w.substr(zmazanie), "\r" + std::string(zmazanie - ostatniaLinia - 1, ' ') + "\r");
}

// A listening Unix socket at `sciezka` (a file kind the renderer neither reads nor replaces); its descriptor.
inline int gniazdo(const std::string& sciezka) {
    const int g = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un adres = {};
    adres.sun_family = AF_UNIX;
    std::strncpy(adres.sun_path, sciezka.c_str(), sizeof adres.sun_path - 1);
    if (::bind(g, reinterpret_cast<sockaddr*>(&adres), sizeof adres) != 0) {
        ::close(g);
        return -1;
    }
    return g;
}

inline bool istnieje(const std::string& sciezka) {
    struct stat st;
    return ::lstat(sciezka.c_str(), &st) == 0;
}

// The names in a folder that start with `poczatek` (the renderer's temporary files start ".tembrio-").
inline std::vector<std::string> plikiZaczynajaceSie(const std::string& katalog, const std::string& poczatek) {
    std::vector<std::string> nazwy;
    if (DIR* d = ::opendir(katalog.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name).rfind(poczatek, 0) == 0) nazwy.push_back(e->d_name);
        ::closedir(d);
    }
    return nazwy;
}

} // namespace testy
